#pragma once
// Rules are written in the ECMAScript grammar (without flags other than
// ignoring case), but run through PCRE2, which spells several things
// differently or means something else by the same spelling: \u4e00 is
// unknown to it, "." matches CR, "$" matches before a final newline, \s
// leaves out U+3000, \p is a property, [^] is no class at all. The rules'
// patterns are rewritten into a PCRE2 pattern of the same meaning before
// they are compiled; a construct that PCRE2 cannot express with the same
// meaning is refused rather than run with another one.
//
// Known to stay apart: a character outside the BMP counts as one character
// for ".", a negated class and a quantifier's count (ECMAScript without the
// u flag sees its two halves), and ignoring case follows Unicode's simple
// folding (so s also matches U+017F and k U+212A).

#include <QString>

namespace helper_detail {

struct TranslatedPattern {
    // The PCRE2 form; empty when the pattern is refused.
    QString pcre;
    // Why the pattern is refused, with the position in the user's text;
    // empty when it was translated (PCRE2 may still refuse the result, for
    // its own limits).
    QString error;
    // With some refusals, a PCRE2 pattern that PCRE2 refuses for the same
    // fault: its description, the library's own, is the one to show.
    QString probe;
};

TranslatedPattern TranslateEcmaScriptPattern(const QString& pattern);

} // namespace helper_detail
