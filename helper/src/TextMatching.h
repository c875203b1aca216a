#pragma once
// Pieces shared by RegexText and the match functions; not part of the
// library's interface.

#include <QRegularExpression>
#include <QString>

namespace helper_detail {

// Lower-cases code point by code point with the simple case mapping, so the
// result has exactly the length of the input and a position found in it is a
// position in the input. (QString::toLower applies the special mappings,
// which turn U+0130 into two code units and would shift every later offset.)
QString LowerCaseKeepingLength(const QString& text);

// Compiles a keyword pattern the way every rule does: read as ECMAScript and
// rewritten for PCRE2 (EcmaScriptPattern.h). whole wraps it so that
// it must match the entire subject. On a pattern error the user is told,
// error (when given) receives the library's description and false is
// returned.
bool CompileKeyword(QRegularExpression& regex, const QString& pattern, bool ignoreCase, bool whole,
                    QString* error = nullptr);

// The search and whole-text test through a compiled pattern. A match the
// library gives up on (match or stack limit) is reported with pattern and
// counts as no match.
QRegularExpressionMatch SearchKeyword(const QRegularExpression& regex, const QString& subject,
                                      const QString& pattern);

void ReportRegexError(const QString& pattern, const QString& description);

} // namespace helper_detail
