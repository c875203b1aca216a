/*
 * Tests text against a keyword, plain or regular expression, and cuts or splits strings around
 * markers. The overloads that take a QString keyword compile their pattern on each call, while the
 * RegexText overloads rely on the patterns and lowered text the object already holds. Every
 * failure is a plain false or a null QString, so callers cannot tell a bad pattern from a missing
 * match here. The cutters share FindFrom as their only check of the start index.
 */
#include <helper/StringHelper.h>

#include "TextMatching.h"

using helper_detail::CompileKeyword;
using helper_detail::LowerCaseKeepingLength;
using helper_detail::SearchKeyword;

bool StringIncludes(const QString& str, const QString& content, bool isRegex, bool ignoreCase)
{
    if (isRegex) {
        QRegularExpression regex;
        // A pattern that does not compile counts as no match, and the && keeps SearchKeyword from
        // running on it.
        return CompileKeyword(regex, content, ignoreCase, false) && SearchKeyword(regex, str, content).hasMatch();
    }
    return ignoreCase ? LowerCaseKeepingLength(str).contains(LowerCaseKeepingLength(content)) : str.contains(content);
}

bool StringIncludes(const QString& str, const RegexText& content, int* pos, int* length)
{
    qsizetype foundAt = -1;
    qsizetype foundLength = 0;
    if (content.isRegex) {
        // Without a compiled pattern nothing is found; as on every false return, pos and length
        // stay untouched.
        if (!content.regexp) {
            return false;
        }
        const QRegularExpressionMatch match = SearchKeyword(*content.regexp, str, content.text);
        if (!match.hasMatch()) {
            return false;
        }
        foundAt = match.capturedStart();
        foundLength = match.capturedLength();
    } else {
        foundAt = content.ignoreCase ? LowerCaseKeepingLength(str).indexOf(content.lowerText)
                                     : str.indexOf(content.text);
        if (foundAt < 0) {
            return false;
        }
        // The size of text serves both plain searches, which holds only while lowerText is exactly
        // as long as text.
        foundLength = content.text.size();
    }
    // Both pointers are needed: a caller that passes just one gets the result but no position.
    if (pos != nullptr && length != nullptr) {
        *pos = int(foundAt);
        *length = int(foundLength);
    }
    return true;
}

bool StringMatchs(const QString& str, const QString& content, bool isRegex, bool ignoreCase)
{
    if (isRegex) {
        QRegularExpression regex;
        return CompileKeyword(regex, content, ignoreCase, true) && SearchKeyword(regex, str, content).hasMatch();
    }
    return ignoreCase ? LowerCaseKeepingLength(str) == LowerCaseKeepingLength(content) : str == content;
}

bool StringMatchs(const QString& str, const RegexText& content)
{
    if (content.isRegex) {
        // Uses wholeRegexp, not the regexp of the search overload, because a hit inside a longer
        // text must not count here.
        return content.wholeRegexp && SearchKeyword(*content.wholeRegexp, str, content.text).hasMatch();
    }
    if (content.ignoreCase) {
        return LowerCaseKeepingLength(str) == content.lowerText;
    }
    return str == content.text;
}

namespace {

// The cutters search from start; one past the end finds nothing, and so does
// a negative start (QString would count it from the end).
qsizetype FindFrom(const QString& src, const QString& marker, int start)
{
    if (start < 0 || start > src.size()) {
        return -1;
    }
    return src.indexOf(marker, start);
}

} // namespace

QString GetStringBetween(const QString& src, const QString& left, const QString& right, int startIndex)
{
    const qsizetype leftAt = FindFrom(src, left, startIndex);
    if (leftAt < 0) {
        return QString();
    }
    const qsizetype valueAt = leftAt + left.size();
    // Searching from behind left lets both markers be equal: "a|b|c" with "|" twice gives valueAt
    // 2, rightAt 3 and the result "b".
    const qsizetype rightAt = src.indexOf(right, valueAt);
    if (rightAt < 0) {
        return QString();
    }
    return src.mid(valueAt, rightAt - valueAt);
}

QString GetStringBetween2(const QString& src, const QString& left, const QString& right, int startIndex)
{
    const qsizetype leftAt = FindFrom(src, left, startIndex);
    if (leftAt < 0) {
        return QString();
    }
    const qsizetype rightAt = src.indexOf(right, leftAt + left.size());
    if (rightAt < 0) {
        return QString();
    }
    // Keeps both markers, so "a|b|c" cut at "|" and "|" gives "|b|".
    return src.mid(leftAt, rightAt + right.size() - leftAt);
}

QString GetStringBefore(const QString& src, const QString& right, int startIndex)
{
    const qsizetype rightAt = FindFrom(src, right, startIndex);
    if (rightAt < 0) {
        return QString();
    }
    // startIndex moves only the search, not the cut: "a,b,c" with "," from 2 finds index 3 and
    // returns "a,b".
    return src.left(rightAt);
}

void SplitString(QStringList& dst, const QString& src, const QString& separator)
{
    // Cleared before src is read, so src must not refer to an element of dst.
    dst.clear();
    if (separator.isEmpty()) {
        // No caller splits on nothing; one piece keeps the call finite.
        dst.append(src);
        return;
    }
    qsizetype pieceAt = 0;
    // Empty pieces are kept: "a,,b" gives "a", "" and "b", and a trailing separator adds a last
    // empty piece.
    for (qsizetype found = src.indexOf(separator); found >= 0; found = src.indexOf(separator, pieceAt)) {
        dst.append(src.mid(pieceAt, found - pieceAt));
        pieceAt = found + separator.size();
    }
    dst.append(src.mid(pieceAt));
}
