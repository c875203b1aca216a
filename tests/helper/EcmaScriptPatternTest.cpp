// Rules are written in ECMAScript and run through PCRE2: each row is what an
// ECMAScript engine finds (position and length of the first match, and
// whether the whole text matches), and what a rule must find.

#include "../support/MessageRecorder.h"
#include "../support/QtPrinters.h"

#include <helper/RegexText.h>
#include <helper/StringHelper.h>

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace {

using namespace std::literals;
using korvane_test::MessageRecorder;

// Turns a table entry into the QString the helpers take. The table is held as UTF-16 views so that
// a pattern or subject can carry control characters, U+0000 included.
QString Text(std::u16string_view text)
{
    // The length is passed explicitly because the text may hold U+0000: the subject of the \0 row
    // is that single unit, and a constructor looking for a terminator would see an empty string.
    // QString copies the units, so the result doesn't depend on the view. size() counts UTF-16
    // units, not characters.
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

// One expectation: a pattern, the text it runs on, and the three results both must give. pos and
// length count UTF-16 units, so the U+1F600 row expects length 2 for one visible character.
struct Row {
    std::u16string_view pattern;
    std::u16string_view subject;
    bool ignoreCase;
    // The sign also gives the expected return value of StringIncludes. A row without a match
    // carries -1 in length too.
    int pos;      // -1: no match
    int length;
    // Not derivable from pos and length, since a whole-text match may stretch a lazy quantifier.
    // a+? on "aaa" finds 0,1 yet matches whole; a{2,3}? on "aaaa" finds 0,2 and can't, because
    // three is its limit.
    bool whole;   // StringMatchs
};

// Runs each row through a prebuilt RegexText and through the calls that take the pattern as a
// string, so the two ways can't drift apart.
TEST(EcmaScriptPattern, MeansWhatItMeansInEcmaScript)
{
    const Row rows[] = {
        // "." stops at every line end; "$" and "^" hold at the ends of the text only, and
        // the content the rules see ends in CR LF.
        {u"a.b"sv, u"a\u000Ab"sv, false, -1, -1, false},
        {u"a.b"sv, u"a\u000Db"sv, false, -1, -1, false},
        {u"a.b"sv, u"a\u2028b"sv, false, -1, -1, false},
        {u"a.b"sv, u"a\u2029b"sv, false, -1, -1, false},
        {u"a.b"sv, u"a\u0009b"sv, false, 0, 3, true},
        {u".+"sv, u"abc\u000D\u000A"sv, false, 0, 3, false},
        {u"abc$"sv, u"abc\u000D\u000A"sv, false, -1, -1, false},
        {u"abc$"sv, u"abc\u000A"sv, false, -1, -1, false},
        {u"abc$"sv, u"abc"sv, false, 0, 3, true},
        {u"^b"sv, u"a\u000Ab"sv, false, -1, -1, false},
        {u"\\r\\n$"sv, u"abc\u000D\u000A"sv, false, 3, 2, false},
        {u"^.*$"sv, u"abc\u000D\u000A"sv, false, -1, -1, false},
        // \s holds the Unicode spaces, \d \w \b are ASCII.
        {u"\\s"sv, u"x\u3000y"sv, false, 1, 1, false},
        {u"\\s"sv, u"x\u00A0y"sv, false, 1, 1, false},
        {u"\\s"sv, u"x\uFEFFy"sv, false, 1, 1, false},
        {u"\\s"sv, u"x\u2028y"sv, false, 1, 1, false},
        {u"\\s"sv, u"x\u1680y"sv, false, 1, 1, false},
        {u"\\s"sv, u"x\u205Fy"sv, false, 1, 1, false},
        {u"\\s"sv, u"x\u0085y"sv, false, -1, -1, false},
        {u"\\S+"sv, u"\u3000ab\u3000"sv, false, 1, 2, false},
        {u"\\w+"sv, u"\u00E9\u4E00ab"sv, false, 2, 2, false},
        {u"\\d"sv, u"\u0661"sv, false, -1, -1, false},
        {u"\\d+"sv, u"x42"sv, false, 1, 2, false},
        {u"\\bfoo\\b"sv, u"\u00E9foo\u00E9"sv, false, 1, 3, false},
        {u"\\bfoo\\b"sv, u"foobar"sv, false, -1, -1, false},
        {u"\\B\\w"sv, u"ab"sv, false, 1, 1, false},
        // [^] is any character, [] none.
        {u"[^]"sv, u"\u000A"sv, false, 0, 1, true},
        {u"[^]+"sv, u"a\u000D\u000Ab"sv, false, 0, 4, true},
        {u"[]"sv, u"a"sv, false, -1, -1, false},
        {u"a[]b"sv, u"ab"sv, false, -1, -1, false},
        {u"[^]]"sv, u"a]"sv, false, 0, 2, true},
        // \cX, \0 and octal escapes; escapes PCRE2 knows and ECMAScript takes as the letter.
        {u"\\cJ"sv, u"\u000A"sv, false, 0, 1, true},
        {u"\\cj"sv, u"\u000A"sv, false, 0, 1, true},
        {u"\\c1"sv, u"\\c1"sv, false, 0, 3, true},
        {u"[\\c1]"sv, u"\u0011"sv, false, 0, 1, true},
        {u"[\\c_]"sv, u"\u001F"sv, false, 0, 1, true},
        {u"\\0"sv, u"\u0000"sv, false, 0, 1, true},
        {u"\\08"sv, u"\u00008"sv, false, 0, 2, true},
        {u"\\012"sv, u"\u000A"sv, false, 0, 1, true},
        {u"\\12"sv, u"\u000A"sv, false, 0, 1, true},
        {u"\\8"sv, u"8"sv, false, 0, 1, true},
        {u"\\p"sv, u"p"sv, false, 0, 1, true},
        {u"\\P{L}"sv, u"P{L}"sv, false, 0, 4, true},
        {u"\\a"sv, u"a"sv, false, 0, 1, true},
        {u"\\e"sv, u"e"sv, false, 0, 1, true},
        {u"\\z"sv, u"z"sv, false, 0, 1, true},
        {u"\\A"sv, u"A"sv, false, 0, 1, true},
        {u"\\Q.\\E"sv, u"Q.E"sv, false, 0, 3, true},
        {u"\\h"sv, u"h"sv, false, 0, 1, true},
        {u"\\K"sv, u"K"sv, false, 0, 1, true},
        {u"\\R"sv, u"R"sv, false, 0, 1, true},
        {u"\\N"sv, u"N"sv, false, 0, 1, true},
        {u"\\g"sv, u"g"sv, false, 0, 1, true},
        {u"\\E"sv, u"E"sv, false, 0, 1, true},
        {u"\\o{101}"sv, u"o{101}"sv, false, -1, -1, false},
        // Lookaround, lazy quantifiers, back references (an unset group matches the empty text).
        {u"a(?=b)"sv, u"ab"sv, false, 0, 1, false},
        {u"a(?=b)"sv, u"ac"sv, false, -1, -1, false},
        {u"(?!a)."sv, u"ab"sv, false, 1, 1, false},
        {u"(?<=a)b"sv, u"ab"sv, false, 1, 1, false},
        {u"(?<!a)b"sv, u"ab"sv, false, -1, -1, false},
        {u"a+?"sv, u"aaa"sv, false, 0, 1, true},
        {u"a*?b"sv, u"aab"sv, false, 0, 3, true},
        {u"a{2,3}?"sv, u"aaaa"sv, false, 0, 2, false},
        {u"a{2,}?"sv, u"aaaa"sv, false, 0, 2, true},
        {u"(a)\\1"sv, u"aa"sv, false, 0, 2, true},
        {u"(a)?\\1b"sv, u"b"sv, false, 0, 1, true},
        {u"\\1(a)"sv, u"a"sv, false, 0, 1, true},
        {u"(a)|\\1b"sv, u"b"sv, false, 0, 1, true},
        {u"(a\\1)"sv, u"a"sv, false, 0, 1, true},
        {u"(?!(a))\\1b"sv, u"b"sv, false, 0, 1, true},
        {u"(?<n>a)\\k<n>"sv, u"aa"sv, false, 0, 2, true},
        {u"\\k<n>"sv, u"k<n>"sv, false, 0, 4, true},
        {u"(a)\\2"sv, u"a\u0002"sv, false, 0, 2, true},
        // Inside classes.
        {u"[\\b]"sv, u"\u0008"sv, false, 0, 1, true},
        {u"[\\s]"sv, u"\u3000"sv, false, 0, 1, true},
        {u"[^\\s]"sv, u"\u3000a"sv, false, 1, 1, false},
        {u"[a\\S]"sv, u"\u3000x"sv, false, 1, 1, false},
        {u"[^a\\S]"sv, u"a\u3000"sv, false, 1, 1, false},
        {u"[^\\S]"sv, u"a\u00A0"sv, false, 1, 1, false},
        {u"[\\d-z]"sv, u"-"sv, false, 0, 1, true},
        {u"[a-]"sv, u"-"sv, false, 0, 1, true},
        {u"[\\-]"sv, u"-"sv, false, 0, 1, true},
        {u"[\\B]"sv, u"B"sv, false, 0, 1, true},
        {u"[\\p]"sv, u"p"sv, false, 0, 1, true},
        {u"[[]"sv, u"["sv, false, 0, 1, true},
        {u"[\\]]"sv, u"]"sv, false, 0, 1, true},
        {u"[.]"sv, u"a."sv, false, 1, 1, false},
        {u"[\\u4e00-\\u9fa5]+"sv, u"x\u4E00\u4E8C"sv, false, 1, 2, false},
        // Code units and characters by number.
        {u"\\u4e00"sv, u"\u4E00"sv, false, 0, 1, true},
        {u"\\u3000"sv, u"\u3000"sv, false, 0, 1, true},
        {u"\\x41"sv, u"A"sv, false, 0, 1, true},
        {u"\\x4"sv, u"x4"sv, false, 0, 2, true},
        {u"\\u004"sv, u"u004"sv, false, 0, 4, true},
        {u"\\u{2}"sv, u"uu"sv, false, 0, 2, true},
        {u"\\uD83D\\uDE00"sv, u"\U0001F600"sv, false, 0, 2, true},
        {u"\\v"sv, u"\u000B"sv, false, 0, 1, true},
        {u"\\v"sv, u"\u000A"sv, false, -1, -1, false},
        {u"[\\v]"sv, u"\u000A"sv, false, -1, -1, false},
        // Braces and brackets that are no syntax stand for themselves; invisible characters
        // written as they are.
        {u"a{,3}"sv, u"a{,3}"sv, false, 0, 5, true},
        {u"{"sv, u"{"sv, false, 0, 1, true},
        {u"}"sv, u"}"sv, false, 0, 1, true},
        {u"]"sv, u"]"sv, false, 0, 1, true},
        {u"a{2"sv, u"a{2"sv, false, 0, 3, true},
        {u"\uFEFF"sv, u"x\uFEFF"sv, false, 1, 1, false},
        {u"\u3000"sv, u"x\u3000"sv, false, 1, 1, false},
        // Ignoring case.
        {u"[A-Z]"sv, u"a"sv, true, 0, 1, true},
        {u"\\u00e9"sv, u"\u00C9"sv, true, 0, 1, true},
        {u"ABC"sv, u"xabc"sv, true, 1, 3, false},
    };
    for (const Row& row : rows) {
        const QString pattern = Text(row.pattern);
        const QString subject = Text(row.subject);
        // Adds pattern and subject to each failure below; without it all rows would report the
        // same source lines.
        SCOPED_TRACE(pattern.toStdString() + " in \"" + subject.toStdString() + "\"");
        // Must exist before the RegexText, or a message shown while the pattern is being compiled
        // would be missed. A new recorder for each row keeps messages from carrying over.
        MessageRecorder messages;
        const RegexText keyword(pattern, true, row.ignoreCase);
        // An ASSERT leaves the whole test function, so one refused pattern ends the table and the
        // rows after it don't run.
        ASSERT_TRUE(keyword.IsValid()) << keyword.ErrorString().toStdString();
        // Both start at -1, the value expected without a match, so such a row passes whether
        // StringIncludes leaves them alone or writes -1. A matching row passes only if both are
        // written.
        int pos = -1;
        int length = -1;
        EXPECT_EQ(StringIncludes(subject, keyword, &pos, &length), row.pos >= 0);
        EXPECT_EQ(pos, row.pos);
        EXPECT_EQ(length, row.length);
        EXPECT_EQ(StringMatchs(subject, keyword), row.whole);
        // The one-off forms read the same grammar.
        EXPECT_EQ(StringIncludes(subject, pattern, true, row.ignoreCase), row.pos >= 0);
        EXPECT_EQ(StringMatchs(subject, pattern, true, row.ignoreCase), row.whole);
        // Checked last so that it covers the searches and the one-off calls as well as the
        // construction.
        EXPECT_TRUE(messages.Texts().isEmpty());
    }
}

// What ECMAScript refuses, what PCRE2 would read with another meaning (a
// possessive quantifier, an inline option, a verb) and what has no
// equivalent: refused with the error box, matching nothing.
TEST(EcmaScriptPattern, RefusedWithTheErrorBoxAndMatchingNothing)
{
    // Some of these are valid ECMAScript whose meaning would shift. In (?:(a)|b)+\1 on "ab",
    // ECMAScript clears the group at each repetition, so \1 is empty after "b", while PCRE2 still
    // holds "a". U+1F600 is two units in UTF-16, so without the Unicode flag a following + repeats
    // only the second.
    const std::u16string_view patterns[] = {
        u"a**"sv,
        u"a*+"sv,
        u"a++"sv,
        u"a?+"sv,
        u"(?i)a"sv,
        u"(*CR)a"sv,
        u"(?#c)a"sv,
        u"(?<n>a)\\k<m>"sv,
        u"(?<n>a)(?<n>b)"sv,
        u"\\uD83D"sv,
        u"[\U0001F600]"sv,
        u"\U0001F600+"sv,
        u"(a)+\\1"sv,
        u"(?:(a)|b)+\\1"sv,
        u"(?=a)*"sv,
        u"[z-a]"sv,
        u"x{2,1}"sv,
        u"(ab"sv,
        u"ab)"sv,
        u"[ab"sv,
        u"ab\\"sv,
        u"^*"sv,
        u"$+"sv,
        u"\\b+"sv,
        u"(?<=a+)b"sv,
        u"(a)(?<=\\1)b"sv,
        u"(?P<n>a)"sv,
        u"*a"sv,
        u"{2}"sv,
    };
    for (const std::u16string_view written : patterns) {
        const QString pattern = Text(written);
        SCOPED_TRACE(pattern.toStdString());
        MessageRecorder messages;
        const RegexText keyword(pattern, true, false);
        EXPECT_FALSE(keyword.IsValid());
        // The expected message below is built from this string, so an empty one would let that
        // comparison pass with no description shown.
        ASSERT_FALSE(keyword.ErrorString().isEmpty());
        // Comparing the whole list demands exactly one message: the prefix, the pattern as the
        // user wrote it, a line break, then the same text ErrorString() returns.
        EXPECT_EQ(messages.Texts(),
                  QStringList{QStringLiteral("正则表达式错误：") + pattern + QStringLiteral("\r\n") + keyword.ErrorString()});
        // The subject contains the pattern itself, so falling back to a plain text search would be
        // caught: "a**x" does contain "a**".
        EXPECT_FALSE(StringIncludes(pattern + QStringLiteral("x"), keyword, nullptr, nullptr));
    }
}

// A fault PCRE2 finds as well is described in the library's words; what only
// ECMAScript's reading refuses is said with its place in the user's text.
TEST(EcmaScriptPattern, TheErrorDescribesTheFault)
{
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("[\\u4e00-\\u9fa5]{3,2}"), QStringLiteral("numbers out of order in {} quantifier")},
        {QStringLiteral("(\\u4e00"), QStringLiteral("missing closing parenthesis")},
        {QStringLiteral("[\\u4e00-"), QStringLiteral("missing terminating ] for character class")},
        {QStringLiteral("\\u4e00)"), QStringLiteral("unmatched closing parenthesis")},
        {QStringLiteral("[\\u9fa5-\\u4e00]"), QStringLiteral("range out of order in character class")},
        {QStringLiteral("a*+"), QStringLiteral("量词前没有可重复的内容（第 3 个字符）")},
        {QStringLiteral("\\u4e00(?=b)*"), QStringLiteral("不支持：先行断言后的量词（第 12 个字符）")},
    };
    for (const auto& [pattern, description] : rows) {
        EXPECT_EQ(RegexText(pattern, true, false).ErrorString(), description) << pattern.toStdString();
    }
}

// A realistic rule from end to end: at least twenty characters in a row from U+4E00 to U+9FA5.
TEST(EcmaScriptPattern, TwentyChineseCharactersRule)
{
    const RegexText keyword(QStringLiteral("[\\u4e00-\\u9fa5]{20,}"), true, false);
    ASSERT_TRUE(keyword.IsValid()) << keyword.ErrorString().toStdString();
    const QString twenty = QString(20, QChar(0x4E2D));
    int pos = -1;
    int length = -1;
    // "ab" lies outside the range, so the match starts at 2; the greedy quantifier takes all
    // twenty and stops at the CR.
    EXPECT_TRUE(StringIncludes(QStringLiteral("ab") + twenty + QStringLiteral("\r\n"), keyword, &pos, &length));
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(length, 20);
    // Twenty-one characters, to show that {20,} sets no upper limit.
    EXPECT_TRUE(StringMatchs(twenty + QStringLiteral("文"), keyword));
    // Thirty-eight characters in range, but the "x" splits them into two runs of 19. The rule
    // needs them consecutive, not merely twenty in total.
    EXPECT_FALSE(StringIncludes(QString(19, QChar(0x4E2D)) + QStringLiteral("x") + QString(19, QChar(0x6587)),
                                keyword, nullptr, nullptr));
    EXPECT_FALSE(StringIncludes(QStringLiteral("short post\r\n"), keyword, nullptr, nullptr));
}

}  // namespace
