#pragma once
// A piece of plain text that every match of a regular expression contains,
// so that a pattern whose piece is absent from a text is known not to match
// it without running the pattern.

#include <QString>

#include <optional>

// The longest run of literal characters that every match of pattern holds,
// lower-cased as the keyword automaton reads text; nothing when the pattern
// is one the reading below does not follow (alternatives at its top level,
// inline options, escapes other than the common classes, escaped
// punctuation and \x{...}, and the like). With ignoreCase, only characters whose case
// is matched the same way by the regular expression library and by the
// automaton's lower case are taken: ASCII other than s (which also matches
// U+017F), and CJK punctuation, kana and ideographs.
std::optional<QString> RequiredLiteral(const QString& pattern, bool ignoreCase);
