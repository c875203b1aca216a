// The multi-keyword search behind the rule listeners' prefilter: it must
// lower-case text exactly as the case-insensitive keyword search does, and
// report every occurrence a search keyword by keyword would find.

#include "KeywordPrefilterAutomaton.h"

#include <helper/RegexText.h>

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using Occurrences = std::set<std::pair<uint32_t, qsizetype>>;

Occurrences FindAll(const CKeywordAutomaton& automaton, const std::vector<QString>& pieces)
{
    CKeywordAutomaton::Classes classes;
    for (const QString& piece : pieces)
        automaton.Classify(reinterpret_cast<const char16_t*>(piece.constData()), piece.size(), classes);
    Occurrences found;
    automaton.Find(classes, [&found](uint32_t keyword, qsizetype end) { found.insert({keyword, end}); });
    return found;
}

// Every occurrence, keyword by keyword, in the lower-cased text.
Occurrences SearchOneByOne(const std::vector<QString>& keywords, const QString& text)
{
    const QString lower = CKeywordAutomaton::LowerCase(text);
    Occurrences found;
    for (uint32_t id = 0; id < keywords.size(); ++id) {
        for (qsizetype at = lower.indexOf(keywords[id]); at >= 0; at = lower.indexOf(keywords[id], at + 1))
            found.insert({id, at + keywords[id].size()});
    }
    return found;
}

QString RandomText(std::mt19937& random, const QString& alphabet, int maxLength)
{
    QString text;
    for (int i = std::uniform_int_distribution<int>(0, maxLength)(random); i > 0; --i)
        text += alphabet[std::uniform_int_distribution<qsizetype>(0, alphabet.size() - 1)(random)];
    return text;
}

TEST(PrefilterAutomatonTest, LowerCasesEveryCodeUnitAsTheCaseInsensitiveSearch)
{
    for (uint32_t unit = 0; unit < 0x10000; ++unit) {
        const QString text{QChar(char16_t(unit))};
        ASSERT_EQ(CKeywordAutomaton::LowerCase(text), RegexText(text, false, true).lowerText) << "U+" << std::hex << unit;
    }
    // Pairs with and without a lower case of their own (Deseret, Osage,
    // Adlam, an emoji), lone halves, and a pair split by a lone half.
    const char32_t pairs[] = {0x10400, 0x10427, 0x10428, 0x104B0, 0x1E900, 0x1F600};
    for (const char32_t codePoint : pairs) {
        const QString text = QStringLiteral("Ab") + QString::fromUcs4(&codePoint, 1) + QStringLiteral("Σ");
        EXPECT_EQ(CKeywordAutomaton::LowerCase(text), RegexText(text, false, true).lowerText);
    }
    const QChar high(char16_t(0xD801));
    const QChar low(char16_t(0xDC00));
    for (const QString& text : {QString(high) + high + low, QString(low) + high, QString(high) + QStringLiteral("K") + low})
        EXPECT_EQ(CKeywordAutomaton::LowerCase(text), RegexText(text, false, true).lowerText);
}

TEST(PrefilterAutomatonTest, FindsEveryOccurrenceOfOverlappingKeywords)
{
    // A small alphabet makes keywords overlap, nest and share prefixes and
    // suffixes; upper case, the Kelvin sign and a pair test the lowering.
    // Every other round holds a long keyword, which the automaton reads
    // its other way.
    const QString alphabet = QStringLiteral("aAbk\u212A广告") + QString::fromUcs4(U"\U00010400\U00010428");
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<QString> keywords;
        if (round % 2 == 1)
            keywords.push_back(QString(40, QLatin1Char('a')));
        for (int i = std::uniform_int_distribution<int>(1, 12)(random); i > 0; --i) {
            QString keyword = CKeywordAutomaton::LowerCase(RandomText(random, alphabet, 4));
            if (!keyword.isEmpty())
                keywords.push_back(keyword);
        }
        if (keywords.empty())
            continue;
        const CKeywordAutomaton automaton(keywords);
        for (int i = 0; i < 20; ++i) {
            const QString text = RandomText(random, alphabet, 40);
            ASSERT_EQ(FindAll(automaton, {text}), SearchOneByOne(keywords, text))
                << "round " << round << ", text \"" << text.toStdString() << "\"";
        }
    }
}

TEST(PrefilterAutomatonTest, KeywordSetsTooWideForFullTablesAreStillSearchedExactly)
{
    // A run of "x" under a state with thousands of continuations would copy
    // those continuations into every state of the run; the automaton keeps
    // its trie edges instead and must find the same occurrences.
    std::vector<QString> keywords;
    for (char16_t unit = 0x4E00; unit < 0x4E00 + 3000; ++unit)
        keywords.push_back(QStringLiteral("x") + QChar(unit));
    keywords.push_back(QString(600, QLatin1Char('x')));
    keywords.push_back(QStringLiteral("xx一"));
    const CKeywordAutomaton automaton(keywords);
    const QString text = QString(700, QLatin1Char('X')) + QStringLiteral("一x丁xx") + QString(599, QLatin1Char('x'));
    EXPECT_EQ(FindAll(automaton, {text}), SearchOneByOne(keywords, text));
}

TEST(PrefilterAutomatonTest, PiecesOfOneTextAreReadAsTheWholeText)
{
    const std::vector<QString> keywords = {QStringLiteral("题\r\n摘"), QStringLiteral("\n"), QStringLiteral("标题")};
    const CKeywordAutomaton automaton(keywords);
    const QString title = QStringLiteral("标题");
    const QString summary = QStringLiteral("摘要");
    EXPECT_EQ(FindAll(automaton, {title, QStringLiteral("\r\n"), summary}),
              SearchOneByOne(keywords, title + QStringLiteral("\r\n") + summary));
}

}  // namespace
