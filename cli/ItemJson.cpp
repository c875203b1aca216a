/*
 * Writes a forum object as one JSON line: the members common to all objects first, then those of
 * its concrete type, then the raw source on request.
 */
#include "ItemJson.h"

#include "JsonText.h"

QString ItemJson(const TBObject& item, bool raw)
{
    CJsonLine line;
    // The cast picks the number overload of Add; a bare enum value would fit the bool overload
    // equally well and not compile. Readers need this number to know which members follow.
    line.Add(QStringLiteral("objectType"), int64_t(item.objectType))
        .Add(QStringLiteral("tid"), item.tid)
        .Add(QStringLiteral("authorName"), item.authorName)
        .Add(QStringLiteral("authorNameShow"), item.authorNameShow)
        .Add(QStringLiteral("authorId"), item.authorId)
        .Add(QStringLiteral("authorPortraitUrl"), item.authorPortraitUrl)
        .Add(QStringLiteral("createTime"), item.createTime);
    // objectType decides the static_cast, so it must match the object's real class. A type without
    // a case gets the common members only.
    switch (item.objectType) {
    case TBObject::THREAD_OBJECT: {
        const auto& thread = static_cast<const ThreadInfo&>(item);
        line.Add(QStringLiteral("replyNum"), thread.replyNum)
            .Add(QStringLiteral("title"), thread.title)
            .Add(QStringLiteral("summary"), thread.summary)
            .Add(QStringLiteral("lastReplyer"), thread.lastReplyer);
        break;
    }
    case TBObject::POST_OBJECT: {
        const auto& post = static_cast<const PostInfo&>(item);
        line.Add(QStringLiteral("pid"), post.pid)
            .Add(QStringLiteral("floor"), post.floor)
            .Add(QStringLiteral("levelId"), post.levelId)
            .Add(QStringLiteral("content"), post.content);
        break;
    }
    case TBObject::LZL_OBJECT: {
        const auto& lzl = static_cast<const LzlInfo&>(item);
        line.Add(QStringLiteral("commentId"), lzl.commentId)
            .Add(QStringLiteral("floor"), lzl.floor)
            .Add(QStringLiteral("content"), lzl.content);
        break;
    }
    }
    if (raw)
        line.Add(QStringLiteral("rawSource"), item.rawSource);
    return line.Text();
}
