/*
 * Gives the item type and title texts for the tables, chosen by objectType; whatever is neither a
 * thread nor a post counts as a sub-post.
 */
#include <stats/ItemNames.h>

QString ItemKindText(const TBObject& item)
{
    switch (item.objectType) {
    case TBObject::THREAD_OBJECT:
        return QStringLiteral("主题");
    case TBObject::POST_OBJECT:
        return QStringLiteral("帖子");
    default:
        return QStringLiteral("楼中楼");
    }
}

QString ItemTitle(const TBObject& item, const QString& threadTitle)
{
    switch (item.objectType) {
    case TBObject::THREAD_OBJECT:
        return threadTitle;
    case TBObject::POST_OBJECT:
        // The cast is unchecked, so objectType must agree with the object's real class.
        return threadTitle + QStringLiteral(" ") + static_cast<const PostInfo&>(item).floor + QStringLiteral("楼");
    default:
        return threadTitle + QStringLiteral(" ") + static_cast<const LzlInfo&>(item).floor + QStringLiteral("楼回复");
    }
}
