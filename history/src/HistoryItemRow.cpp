#include "HistoryItemRow.h"

#include <helper/Encoding.h>

#include <QRegularExpression>
#include <QStringLiteral>

#include <memory>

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

    QByteArray Pack(const QByteArray& data)
    {
        if (!m_ready || deflateReset(&m_stream) != Z_OK)
            return qCompress(data, 1);
        QByteArray packed(4 + qsizetype(deflateBound(&m_stream, uLong(data.size()))), Qt::Uninitialized);
        const auto size = uint32_t(data.size());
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
        packed.truncate(4 + qsizetype(m_stream.total_out));
        return packed;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

void BindBody(CSqliteStatement& statement, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() < SHORTEST_PACKED) {
        statement.Bind(index, text);
        return;
    }
    thread_local Deflater deflater;
    statement.Bind(index, deflater.Pack(utf8));
}

QString ReadBody(const CSqliteStatement& row, int column)
{
    if (row.IsBlob(column))
        return QString::fromUtf8(qUncompress(row.Blob(column)));
    return row.Text(column);
}

}  // namespace

HistoryItemKey HistoryKeyOf(const TBObject& object)
{
    HistoryItemKey key;
    key.kind = int(object.objectType);
    key.tid = object.tid;
    if (object.objectType == TBObject::POST_OBJECT)
        key.pid = static_cast<const PostInfo&>(object).pid;
    else if (object.objectType == TBObject::LZL_OBJECT)
        key.cid = static_cast<const LzlInfo&>(object).commentId;
    return key;
}

void BindItemFields(CSqliteStatement& statement, const QString& forum, const TBObject& object,
                    const QString& threadTitle)
{
    const HistoryItemKey key = HistoryKeyOf(object);
    statement.Bind(1, forum).Bind(2, int64_t(key.kind)).Bind(3, key.tid).Bind(4, key.pid).Bind(5, key.cid);
    QString floor;
    QString level;
    QString replyNum;
    QString lastReplyer;
    QString body;
    QString title = threadTitle;
    switch (object.objectType) {
    case TBObject::THREAD_OBJECT: {
        const auto& thread = static_cast<const ThreadInfo&>(object);
        // A thread is its own title, whatever the caller knew of it.
        title = thread.title;
        replyNum = thread.replyNum;
        lastReplyer = thread.lastReplyer;
        body = thread.summary;
        break;
    }
    case TBObject::POST_OBJECT: {
        const auto& post = static_cast<const PostInfo&>(object);
        floor = post.floor;
        level = post.levelId;
        body = post.content;
        break;
    }
    case TBObject::LZL_OBJECT: {
        const auto& lzl = static_cast<const LzlInfo&>(object);
        floor = lzl.floor;
        body = lzl.content;
        break;
    }
    }
    statement.Bind(6, floor)
        .Bind(7, title)
        .Bind(8, object.authorName)
        .Bind(9, object.authorNameShow)
        .Bind(10, object.authorId)
        .Bind(11, object.authorPortraitUrl)
        .Bind(12, level)
        .Bind(13, replyNum)
        .Bind(14, lastReplyer)
        .Bind(15, object.createTime);
    BindBody(statement, 16, body);
}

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

QString RuleNameOfMessage(const QString& message)
{
    // The core listeners' own words; anything else is a plug-in's, kept as
    // the text it shows.
    static const QString CORE_PREFIX = QStringLiteral("<font color=red> 触发违规规则 </font>");
    if (message.startsWith(CORE_PREFIX))
        return HTMLUnescape(message.mid(CORE_PREFIX.size()));
    static const QRegularExpression TAG(QStringLiteral("<[^>]*>"));
    return HTMLUnescape(QString(message).remove(TAG)).trimmed();
}
