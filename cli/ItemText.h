#pragma once
// How an item is shown when a rule caught it: the text the rules' positions
// point into, one line around the match, and a short name of the item.

#include <forumlink/TBObject.h>

#include <QString>

// GetContent(), then "\r\n\r\n作者：" and the author's display name: the text
// the confirm dialog shows and keyword positions refer to.
QString ConfirmText(const TBObject& item);

// One line of text around [pos, pos + length), the match highlighted, line
// breaks shown as "⏎" and context characters kept on either side.
QString MatchExcerpt(const QString& text, int pos, int length, bool colours, int context = 60);

// "主题 123 标题", "123 4楼 (pid 555)", "123 4楼回复 (id 777)".
QString ItemLabel(const TBObject& item);
