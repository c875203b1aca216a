// The text every match of a pattern must hold, by which the prefilter passes
// over pattern rules: taking too much would skip rules that match.

#include "KeywordPrefilterAutomaton.h"
#include "KeywordPrefilterRegex.h"

#include <helper/RegexText.h>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(PrefilterRegexTest, TakesOnlyTextEveryMatchHolds)
{
    const struct {
        const char16_t* pattern;
        std::optional<QString> literal;
    } cases[] = {
        {u"QQ[:：]?\\d{6,11}", QStringLiteral("qq")},
        {u"www\\.[a-z0-9]+\\.(com|net|cn)", QStringLiteral("www.")},
        {u"加.{0,3}微信", QStringLiteral("微信")},
        // A repeated or optional character ends the text it belongs to.
        {u"ab+c", QStringLiteral("ab")},
        {u"xab?cde", QStringLiteral("cde")},
        {u"ab{0,2}c", QStringLiteral("a")},
        {u"abc{2}d", QStringLiteral("abc")},
        {u"(微|信)号码", QStringLiteral("号码")},
        {u"[]a]bc", QStringLiteral("bc")},
        // Alternatives, options, references and quoting are not followed.
        {u"微信|QQ", std::nullopt},
        {u"(?i)微信", std::nullopt},
        {u"(a)\\1微信", std::nullopt},
        {u"\\Q微信\\E", std::nullopt},
        {u"微{,2}信", std::nullopt},
        {u"\\d+", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        EXPECT_EQ(RequiredLiteral(pattern, false), c.literal) << pattern.toStdString();
    }
}

TEST(PrefilterRegexTest, ReadsTheRulesPatternsAsTheyAreCompiled)
{
    // The rules' ECMAScript, rewritten for PCRE2: what the reader sees.
    const struct {
        const char16_t* pattern;
        std::optional<QString> literal;
    } cases[] = {
        {u"[\\u4e00-\\u9fa5]{2}\\u52a0\\u5fae\\u4fe1", QStringLiteral("加微信")},
        {u"^\\u52a0V.x$", QStringLiteral("加v")},
        {u"\\t\\u3000\\ufeff\\x41\\p\\s", QStringLiteral("\t\u3000\ufeffap")},
        {u"[^]QQ", QStringLiteral("qq")},
        {u"\\uD83D\\uDE00\\u7fa4", QStringLiteral("群")},
        {u"(a)\\1微信", std::nullopt},
    };
    for (const auto& c : cases) {
        const RegexText keyword(QString::fromUtf16(c.pattern), true, false);
        ASSERT_TRUE(keyword.IsValid()) << keyword.ErrorString().toStdString();
        EXPECT_EQ(RequiredLiteral(keyword.regexp->pattern(), false), c.literal) << keyword.text.toStdString();
    }
}

TEST(PrefilterRegexTest, CaseInsensitivePatternsKeepOnlyCharactersTheyMatchAsTheLowerCaseDoes)
{
    // Every character a case-insensitive pattern of one taken character
    // matches must lower-case to that character's lower case, or the
    // automaton would not find the pattern's text where the pattern matches.
    for (char16_t letter = 0x21; letter < 0x7F; ++letter) {
        const QString pattern = QRegularExpression::escape(QString(QChar(letter)));
        const std::optional<QString> literal = RequiredLiteral(pattern, true);
        if (!literal)
            continue;
        const QRegularExpression regex(pattern, QRegularExpression::CaseInsensitiveOption);
        for (uint32_t unit = 0x80; unit < 0x10000; ++unit) {
            // Only characters with a case can match another one's.
            if (QChar::isSurrogate(unit) ||
                (QChar::toLower(unit) == unit && QChar::toUpper(unit) == unit && QChar::toCaseFolded(unit) == unit))
                continue;
            const QString text{QChar(char16_t(unit))};
            if (regex.match(text).hasMatch()) {
                EXPECT_EQ(CKeywordAutomaton::LowerCase(text), *literal) << "U+" << std::hex << unit;
            }
        }
    }
    EXPECT_EQ(RequiredLiteral(QStringLiteral("vx"), true), QStringLiteral("vx"));
    EXPECT_EQ(RequiredLiteral(QStringLiteral("vs"), true), QStringLiteral("v")) << "s also matches U+017F";
}

}  // namespace
