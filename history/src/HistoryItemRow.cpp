/*
 * Turns forum objects into encoded columns and stored rows back into objects. On the way in,
 * EncodeHistoryRecord fills a record's fields through EncodeItemFields, which converts text to
 * UTF-8 and compresses a long body, and BindItemFields puts those fields on a statement. On the
 * way out, ReadItem rebuilds the object and its verdict from a row. The two directions share no
 * state but must agree on the column order and on how a packed body is marked. RuleNameOfMessage
 * stands apart and derives a rule name from a log message.
 */
#include "HistoryItemRow.h"

#include <helper/Encoding.h>

#include <QRegularExpression>
#include <QStringLiteral>

#include <memory>
#include <type_traits>

#include <zlib.h>

namespace {

// Bodies are stored compressed: posts repeat themselves, and a spam flood
// repeats itself most of all. Short ones stay text, which compression would
// not make smaller; a column's type tells the two apart.
constexpr qsizetype SHORTEST_PACKED = 256;

// qCompress's format (the length, big-endian, then a zlib stream), from one
// stream per thread: setting a stream up clears a quarter megabyte, which
// would cost more than compressing a post.
class Deflater {
public:
    Deflater() { m_ready = deflateInit(&m_stream, 1) == Z_OK; }
    ~Deflater() { deflateEnd(&m_stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Returns bytes that qUncompress can read. When the stream was never set up, or a step of it
    // fails, qCompress does the work instead, so the caller gets the same format either way.
    QByteArray Pack(const QByteArray& data)
    {
        // The stream still holds the end of the previous body; the reset starts a new one, sets
        // total_out back to zero and keeps the allocated memory.
        if (!m_ready || deflateReset(&m_stream) != Z_OK)
            return qCompress(data, 1);
        // deflateBound gives the worst case for this input, so the single Z_FINISH call below has
        // room to complete; the 4 extra bytes hold the length.
        QByteArray packed(4 + qsizetype(deflateBound(&m_stream, uLong(data.size()))), Qt::Uninitialized);
        const auto size = uint32_t(data.size());
        // A body of 300 bytes (0x012C) gets the header 00 00 01 2C.
        packed[0] = char(size >> 24);
        packed[1] = char(size >> 16);
        packed[2] = char(size >> 8);
        packed[3] = char(size);
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        m_stream.avail_in = uInt(data.size());
        m_stream.next_out = reinterpret_cast<Bytef*>(packed.data() + 4);
        m_stream.avail_out = uInt(packed.size() - 4);
        if (deflate(&m_stream, Z_FINISH) != Z_STREAM_END)
            return qCompress(data, 1);
        // total_out counts the zlib stream alone, hence the 4 header bytes are added again.
        packed.truncate(4 + qsizetype(m_stream.total_out));
        return packed;
    }

private:
    // Zeroed because deflateInit reads the allocator fields, where null selects zlib's own
    // allocator.
    z_stream m_stream{};
    bool m_ready = false;
};

QString ReadBody(const CSqliteStatement& row, int column)
{
    if (row.IsBlob(column))
        return QString::fromUtf8(qUncompress(row.Blob(column)));
    return row.Text(column);
}

}  // namespace

// The casts rely on objectType naming the object's real class. Fields that a kind doesn't have,
// such as pid for a thread, keep their defaults.
std::shared_ptr<const HistoryItemFields> EncodeItemFields(const TBObject& object, const QString& threadTitle)
{
    auto fields = std::make_shared<HistoryItemFields>();
    fields->kind = int64_t(object.objectType);
    fields->tid = object.tid.toUtf8();
    QString body;
    QString title = threadTitle;
    switch (object.objectType) {
    case TBObject::THREAD_OBJECT: {
        const auto& thread = static_cast<const ThreadInfo&>(object);
        // A thread is its own title, whatever the caller knew of it.
        title = thread.title;
        fields->replyNum = thread.replyNum.toUtf8();
        fields->lastReplyer = thread.lastReplyer.toUtf8();
        body = thread.summary;
        break;
    }
    case TBObject::POST_OBJECT: {
        const auto& post = static_cast<const PostInfo&>(object);
        fields->pid = post.pid.toUtf8();
        fields->floor = post.floor.toUtf8();
        fields->level = post.levelId.toUtf8();
        body = post.content;
        break;
    }
    case TBObject::LZL_OBJECT: {
        const auto& lzl = static_cast<const LzlInfo&>(object);
        fields->cid = lzl.commentId.toUtf8();
        fields->floor = lzl.floor.toUtf8();
        body = lzl.content;
        break;
    }
    }
    fields->title = title.toUtf8();
    fields->authorName = object.authorName.toUtf8();
    fields->authorShow = object.authorNameShow.toUtf8();
    fields->authorId = object.authorId.toUtf8();
    fields->authorPortrait = object.authorPortraitUrl.toUtf8();
    fields->created = object.createTime;
    fields->body = body.toUtf8();
    // The limit is in UTF-8 bytes, not characters: 100 Chinese characters of three bytes each make
    // 300 and are packed, 100 ASCII letters stay text.
    if (fields->body.size() >= SHORTEST_PACKED) {
        // Listeners and the writer may encode at the same time; a stream per thread needs no lock.
        thread_local Deflater deflater;
        fields->body = deflater.Pack(fields->body);
        fields->bodyPacked = true;
    }
    return fields;
}

// Parameter n here is column n in ReadItem, whose column 0 is the row's id. Moving a field means
// changing both functions and the SQL they are used with.
void BindItemFields(CSqliteStatement& statement, const QByteArray& forum, const HistoryItemFields& fields)
{
    statement.BindUtf8(1, forum)
        .Bind(2, fields.kind)
        .BindUtf8(3, fields.tid)
        .BindUtf8(4, fields.pid)
        .BindUtf8(5, fields.cid)
        .BindUtf8(6, fields.floor)
        .BindUtf8(7, fields.title)
        .BindUtf8(8, fields.authorName)
        .BindUtf8(9, fields.authorShow)
        .BindUtf8(10, fields.authorId)
        .BindUtf8(11, fields.authorPortrait)
        .BindUtf8(12, fields.level)
        .BindUtf8(13, fields.replyNum)
        .BindUtf8(14, fields.lastReplyer)
        .Bind(15, fields.created);
    // ReadBody has only the column's type to go by, so packed bytes must be bound as a blob and
    // plain ones as text.
    if (fields.bodyPacked)
        statement.Bind(16, fields.body);
    else
        statement.BindUtf8(16, fields.body);
}

// Expects the id in column 0, the item's fields in 1 to 16 and the verdict in 17 to 24.
HistoryItem ReadItem(const CSqliteStatement& row)
{
    HistoryItem item;
    item.id = row.Int(0);
    item.forum = row.Text(1);
    const int kind = int(row.Int(2));
    const QString body = ReadBody(row, 16);
    item.threadTitle = row.Text(7);
    std::shared_ptr<TBObject> object;
    if (kind == TBObject::THREAD_OBJECT) {
        auto thread = std::make_shared<ThreadInfo>();
        thread->title = item.threadTitle;
        thread->summary = body;
        thread->replyNum = row.Text(13);
        thread->lastReplyer = row.Text(14);
        object = thread;
    } else if (kind == TBObject::POST_OBJECT) {
        auto post = std::make_shared<PostInfo>();
        post->pid = row.Text(4);
        post->floor = row.Text(6);
        post->levelId = row.Text(12);
        post->content = body;
        object = post;
    } else {
        // Any kind other than thread or post is read as a sub-post.
        auto lzl = std::make_shared<LzlInfo>();
        lzl->commentId = row.Text(5);
        lzl->floor = row.Text(6);
        lzl->content = body;
        object = lzl;
    }
    object->tid = row.Text(3);
    object->authorName = row.Text(8);
    object->authorNameShow = row.Text(9);
    object->authorId = row.Text(10);
    object->authorPortraitUrl = row.Text(11);
    object->createTime = row.Int(15);
    item.object = std::move(object);

    HistoryVerdict& verdict = item.verdict;
    verdict.judgedAt = row.Int(17);
    verdict.flagged = row.Int(18) != 0;
    verdict.ruleName = row.Text(19);
    verdict.message = row.Text(20);
    verdict.forceToConfirm = row.Int(21) != 0;
    verdict.pos = int(row.Int(22));
    verdict.length = int(row.Int(23));
    verdict.matchedText = row.Text(24);
    return item;
}

void EncodeHistoryRecord(HistoryRecord& record)
{
    std::visit(
        [](auto& about) {
            // A pass has no object or fields member, so the test must be made at compile time for
            // the lambda to build for it.
            if constexpr (!std::is_same_v<std::decay_t<decltype(about)>, HistoryPass>) {
                if (about.object && !about.fields)
                    about.fields = EncodeItemFields(*about.object, about.threadTitle);
            }
        },
        record);
}

// A core message made of the prefix and "spam" gives "spam"; a plug-in's "<b>Bad</b> link" gives
// "Bad link".
QString RuleNameOfMessage(const QString& message)
{
    // The core listeners' own words; anything else is a plug-in's, kept as
    // the text it shows.
    static const QString CORE_PREFIX = QStringLiteral("<font color=red> 触发违规规则 </font>");
    if (message.startsWith(CORE_PREFIX))
        return HTMLUnescape(message.mid(CORE_PREFIX.size()));
    static const QRegularExpression TAG(QStringLiteral("<[^>]*>"));
    // Tags go before unescaping; the other way round, an escaped "&lt;b&gt;" in the text would
    // turn into a tag and be removed.
    return HTMLUnescape(QString(message).remove(TAG)).trimmed();
}
