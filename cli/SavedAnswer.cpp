/*
 * Turns a saved answer into items in three steps: the bytes are decoded to text, the kind is taken
 * from a name or from marker strings in that text, and ReadAnswer passes the text to the web or
 * client reader for the kind. Readers append their results to the caller's lists, and the outcome
 * is reduced to a bool with an error text.
 */
#include "SavedAnswer.h"

#include <forumlink/TiebaClawerClient.h>
#include <forumlink/TiebaClawerWeb.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

namespace {

// Name lookup and the list of names shown to the user both come from this table. A new kind needs
// a row here and a case in ReadAnswer.
const struct {
    const char* name;
    AnswerKind kind;
} KINDS[] = {
    {"web-threads", AnswerKind::WEB_THREADS}, {"web-posts", AnswerKind::WEB_POSTS},
    {"web-lzl", AnswerKind::WEB_LZL},         {"client-threads", AnswerKind::CLIENT_THREADS},
    {"client-posts", AnswerKind::CLIENT_POSTS},
};

// The thread id an answer names of itself: a post page's script data, a
// sub-post's record, a client page's thread object.
QString FindTid(const QString& text)
{
    // Tried in order, and the first pattern with a match wins. For "thread_id":"123" the first one
    // fails, because a quote stands between the name and the colon; the second one captures 123.
    static const QRegularExpression PATTERNS[] = {
        QRegularExpression(QStringLiteral("thread_id\\s*:\\s*\"?(\\d+)")),
        QRegularExpression(QStringLiteral("\"thread_id\"\\s*:\\s*\"?(\\d+)")),
        QRegularExpression(QStringLiteral("\"thread\"\\s*:\\s*\\{\\s*\"id\"\\s*:\\s*\"?(\\d+)")),
    };
    for (const QRegularExpression& pattern : PATTERNS) {
        const QRegularExpressionMatch match = pattern.match(text);
        if (match.hasMatch())
            return match.captured(1);
    }
    return {};
}

}  // namespace

std::optional<AnswerKind> ParseAnswerKind(const QString& name)
{
    for (const auto& kind : KINDS) {
        if (name == QLatin1String(kind.name))
            return kind.kind;
    }
    return std::nullopt;
}

QString AnswerKindNames()
{
    QStringList names;
    for (const auto& kind : KINDS)
        names << QString::fromLatin1(kind.name);
    return names.join(QLatin1Char('|'));
}

std::optional<AnswerKind> DetectAnswerKind(const QString& text)
{
    // Only the first 64 characters are examined for the opening brace, so a few leading blanks do
    // no harm. The brace separates JSON answers from HTML pages.
    const QString start = text.left(64).trimmed();
    if (start.startsWith(QLatin1Char('{'))) {
        // The order decides for a text with several of these keys: one holding both a thread list
        // and a post list counts as client threads.
        if (text.contains(QLatin1String("\"thread_list\"")))
            return AnswerKind::CLIENT_THREADS;
        if (text.contains(QLatin1String("\"post_list\"")))
            return AnswerKind::CLIENT_POSTS;
        if (text.contains(QLatin1String("\"comment_list\"")))
            return AnswerKind::WEB_LZL;
        return std::nullopt;
    }
    if (text.contains(QLatin1String("j_thread_list")))
        return AnswerKind::WEB_THREADS;
    if (text.contains(QLatin1String("l_post")))
        return AnswerKind::WEB_POSTS;
    return std::nullopt;
}

std::optional<QString> ReadAnswerFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read \"") + path + QLatin1Char('"');
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    // One invalid sequence is enough to decode the whole file again as GB18030, which includes
    // GBK.
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GB18030");
    return QString(gbk(bytes));
}

bool ReadAnswer(AnswerKind kind, const QString& text, const AnswerContext& context, AnswerItems& items,
                QString* error)
{
    const QString tid = context.tid.isEmpty() ? FindTid(text) : context.tid;
    bool read = false;
    switch (kind) {
    case AnswerKind::WEB_THREADS:
        read = TiebaClawerWeb::ParseThreadList(text, items.threads);
        break;
    case AnswerKind::WEB_POSTS:
        read = TiebaClawerWeb::GetInstance().GetPosts(tid, context.page, text, items.posts) == TiebaClawer::POSTS_OK;
        break;
    case AnswerKind::WEB_LZL: {
        std::vector<PostInfo> posts;
        if (!context.postPageFile.isEmpty()) {
            const std::optional<QString> page = ReadAnswerFile(context.postPageFile, error);
            if (!page)
                return false;
            // The result is not looked at: the page only supplies posts to match against, and the
            // sub-posts are read without them too.
            TiebaClawerWeb::GetInstance().GetPosts(tid, context.page, *page, posts);
        }
        TiebaClawerWeb::ParseLzls(text, tid, posts, items.lzls);
        // An answer with the key but no sub-posts is a valid, empty one.
        read = !items.lzls.empty() || text.contains(QLatin1String("\"comment_list\""));
        break;
    }
    case AnswerKind::CLIENT_THREADS:
        // An error answer reads as an empty list: nothing this kind can show.
        read = TiebaClawerClient::ParseThreadList(text, items.threads) && !items.threads.empty();
        break;
    case AnswerKind::CLIENT_POSTS:
        read = TiebaClawerClient::GetInstance().GetPosts(QString(), tid, context.page, text, items.posts,
                                                         items.lzls) == TiebaClawer::POSTS_OK;
        break;
    }
    if (!read)
        *error = QStringLiteral("the file holds no answer the reader takes for this kind");
    return read;
}
