/*
 * Turns a caught item into terminal text. MatchExcerpt cuts the piece around a match out of a text
 * such as ConfirmText builds, passing each part through OneLine, and ItemLabel names the item.
 */
#include "ItemText.h"

#include "LogRender.h"
#include "TerminalText.h"

#include <algorithm>
#include <utility>

namespace {

QString OneLine(QString text)
{
    // The pair goes first; otherwise one Windows line break would show as two marks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("⏎"));
    text.replace(QLatin1Char('\n'), QStringLiteral("⏎"));
    text.replace(QLatin1Char('\r'), QStringLiteral("⏎"));
    return TerminalSafe(std::move(text));
}

}  // namespace

QString ConfirmText(const TBObject& item)
{
    return item.GetContent() + QStringLiteral("\r\n\r\n作者：") + item.authorNameShow;
}

QString MatchExcerpt(const QString& text, int pos, int length, bool colours, int context)
{
    const qsizetype size = text.size();
    // Both ends are clamped to the text, so a position past the end or a negative length gives an
    // empty match instead of a bad cut.
    const qsizetype start = std::clamp<qsizetype>(pos, 0, size);
    const qsizetype end = std::clamp<qsizetype>(qsizetype(pos) + std::max(length, 0), start, size);
    if (end == start) {
        // Nothing to point at (a level or picture condition decided): the start of the text.
        const QString head = OneLine(text.left(2 * context));
        return text.size() > 2 * context ? head + QStringLiteral("…") : head;
    }
    // In 200 characters with pos 100, length 5 and context 60, this keeps 40 to 165, with "…" on
    // both sides. Cutting comes before OneLine, which can change lengths and so shift positions.
    const qsizetype from = std::max<qsizetype>(0, start - context);
    const qsizetype to = std::min(size, end + context);
    return (from > 0 ? QStringLiteral("…") : QString()) + OneLine(text.mid(from, start - from)) +
           Highlight(OneLine(text.mid(start, end - start)), colours) + OneLine(text.mid(end, to - end)) +
           (to < size ? QStringLiteral("…") : QString());
}

QString ItemLabel(const TBObject& item)
{
    switch (item.objectType) {
    case TBObject::THREAD_OBJECT:
        return QStringLiteral("主题 ") + item.tid + QLatin1Char(' ') +
               TerminalSafe(static_cast<const ThreadInfo&>(item).title);
    case TBObject::POST_OBJECT: {
        const auto& post = static_cast<const PostInfo&>(item);
        return item.tid + QLatin1Char(' ') + post.floor + QStringLiteral("楼 (pid ") + post.pid + QLatin1Char(')');
    }
    case TBObject::LZL_OBJECT: {
        const auto& lzl = static_cast<const LzlInfo&>(item);
        return item.tid + QLatin1Char(' ') + lzl.floor + QStringLiteral("楼回复 (id ") + lzl.commentId + QLatin1Char(')');
    }
    }
    return item.tid;
}
