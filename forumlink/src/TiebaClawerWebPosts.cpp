// The post-page reader: the floors of one page of a thread.

#include <forumlink/TiebaClawerWeb.h>

#include "JsonReader.h"
#include "TiebaClawerWebRecord.h"

#include <helper/Encoding.h>
#include <helper/StringHelper.h>

#include <QRegularExpression>
#include <QStringList>

namespace {

const QString POST_MARKER = QStringLiteral("<div class=\"l_post");

// Newer pages put the floor time in the tail-info span after the floor
// number, older ones in a list item of the p_tail list.
int64_t ReadFloorTime(const QString& piece)
{
    const QString tail =
        GetStringBetween(piece, QStringLiteral("楼</span><span class=\"tail-info\">"), QStringLiteral("</span>"));
    if (!tail.isEmpty())
        return TiebaClawerWebRecord::ServiceTime(tail, true);
    return TiebaClawerWebRecord::ServiceTime(
        GetStringBetween(piece, QStringLiteral("<ul class=\"p_tail\">"), QStringLiteral("</ul>")), false);
}

// The body is the content element inside <cc>…</cc>: skip the element's
// opening tag and the blanks after it, and drop its closing tag.
QString ReadPostBody(const QString& piece)
{
    const qsizetype cc = piece.indexOf(QStringLiteral("<cc>"));
    if (cc < 0)
        return {};
    qsizetype start = piece.indexOf(QLatin1Char('>'), cc + 4);
    if (start < 0)
        return {};
    ++start;
    while (start < piece.size() && piece[start] == QLatin1Char(' '))
        ++start;
    const qsizetype end = piece.indexOf(QStringLiteral("</cc>"), start);
    if (end < 0)
        return {};

    QStringView body = QStringView(piece).mid(start, end - start);
    const qsizetype close = body.lastIndexOf(QStringLiteral("</div>"), -1, Qt::CaseInsensitive);
    if (close >= 0) {
        body = body.left(close);
        while (body.endsWith(QLatin1Char(' ')))
            body.chop(1);
    }
    return body.toString();
}

// False when the post's data record is unreadable or names no post.
bool ReadPost(const QString& piece, const QString& tid, PostInfo& post)
{
    rapidjson::Document record;
    if (!TiebaClawerWebRecord::Read(piece, record))
        return false;
    const rapidjson::Value& author = JsonReader::Get(record, "author");
    const rapidjson::Value& content = JsonReader::Get(record, "content");
    post.pid = TiebaClawerWebRecord::Id(content, "post_id");
    if (post.pid.isEmpty())
        return false;

    post.rawSource = piece;
    post.tid = tid;
    post.authorName = TiebaClawerWebRecord::String(author, "user_name");
    post.authorNameShow =
        GetStringBetween(GetStringBetween(piece, QStringLiteral("class=\"p_author_name"), QStringLiteral("</li>")),
                         QStringLiteral(" target=\"_blank\">"), QStringLiteral("</a>"));
    post.authorId = TiebaClawerWebRecord::Id(author, "user_id");
    if (post.authorId.isEmpty())
        post.authorId = QStringLiteral("null");
    post.authorPortraitUrl = GetStringBetween(piece, QStringLiteral("data-tb-lazyload=\""), QStringLiteral("\""));
    if (post.authorPortraitUrl.isEmpty())
        post.authorPortraitUrl = GetStringBetween(piece, QStringLiteral("src=\""), QStringLiteral("\""));
    post.createTime = ReadFloorTime(piece);

    post.floor = TiebaClawerWebRecord::Count(content, "post_no");
    post.levelId = GetStringBetween(piece, QStringLiteral("<div class=\"d_badge_lv\">"), QStringLiteral("</div>"));
    // Rules and the confirm dialog see the characters the page shows, not
    // the numeric references the page writes some of them as.
    post.content = HTMLDecodeCharRefs(ReadPostBody(piece)) + QStringLiteral("\r\n")
                   + GetStringBetween2(piece, QStringLiteral("<img class=\"j_user_sign\""), QStringLiteral("/>"));
    return true;
}

// The page's own facts: its forum id and the thread's page count.
void ReadPageFacts(const QString& source, AdditionalThreadInfo& addition)
{
    // Older pages quote the keys of PageData.forum ("id": …), newer ones
    // write a script object (id: "…"); the forum id is the first "id" key.
    static const QRegularExpression FORUM_ID = [] {
        QRegularExpression forumId(
            QStringLiteral(R"(\bid['"]?:\s*['"]?(\d+)['"]?,.*?\bname['"]?:\s*['"](.*?)['"])"),
            QRegularExpression::DotMatchesEverythingOption);
        forumId.optimize();
        return forumId;
    }();

    addition.pageSource = source;
    const QRegularExpressionMatch match =
        FORUM_ID.match(GetStringBetween(source, QStringLiteral("PageData.forum"), QStringLiteral("}")));
    if (match.hasMatch())
        addition.fid = match.captured(1);
    addition.totalPage = GetStringBetween(source, QStringLiteral(",\"total_page\":"), QStringLiteral("}"));
}

} // namespace

TiebaClawer::GetPostsResult TiebaClawerWeb::GetPosts(const QString& tid, const QString& page, const QString& src,
                                                     std::vector<PostInfo>& posts, AdditionalThreadInfo* addition)
{
    QStringList pieces;
    SplitString(pieces, src, POST_MARKER);
    if (pieces.size() < 2)
        return POSTS_UNAVAILABLE;

    std::vector<PostInfo> read;
    read.reserve(static_cast<size_t>(pieces.size() - 1));
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        PostInfo post;
        if (ReadPost(pieces[i], tid, post))
            read.push_back(std::move(post));
    }
    // Floors none of which reads are a layout this reader does not know, not
    // a thread without posts: taken as read, the thread would be remembered
    // as seen and its spam never judged.
    if (read.empty())
        return POSTS_UNAVAILABLE;
    posts = std::move(read);
    if (addition)
        ReadPageFacts(src, *addition);
    return POSTS_OK;
}
