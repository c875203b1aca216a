#pragma once
// How the windows name a forum item in their tables.

#include <forumlink/TBObject.h>

#include <QString>

// "主题", "帖子" or "楼中楼".
QString ItemKindText(const TBObject& item);
// The thread's title, with the floor for a post or a sub-post.
QString ItemTitle(const TBObject& item, const QString& threadTitle);
