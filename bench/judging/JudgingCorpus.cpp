/*
 * Builds the material for the judging benchmark: a corpus of forum items cut from a simulated
 * forum's texts, and rule plans to judge them by. MakeCorpus comes first, because FillPlan and
 * AbsentKeyword draw their words from the character pool and texts it gathers. FillPlan mixes the
 * forum's own spam keywords and patterns with invented ones, which are checked against the
 * ordinary text so that they do not fire on it. Randomness comes from seeded engines, so the same
 * seeds repeat the same choices with the same standard library.
 */
#include "JudgingCorpus.h"

#include <core/FloorCondition.h>
#include <core/KVNCoreConfig.h>
#include <core/KeywordCondition.h>
#include <core/LevelCondition.h>
#include <core/TimeCondition.h>

#include <forumsim/Simulator.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <unordered_set>

namespace judging {

namespace {

// Passing the size keeps text after a zero byte, which a conversion from a bare pointer would cut
// off.
QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// One engine behind all the draws, so adding, dropping or reordering a draw changes whatever is
// drawn after it. The standard fixes the engine's sequence but not the distributions' results,
// which may differ between libraries.
class Random {
public:
    explicit Random(uint64_t seed) : m_engine(seed) {}

    // Gives 0 to bound − 1. The bound must be at least 1, since 0 − 1 wraps to the largest size_t;
    // Pick therefore needs a vector that is not empty.
    size_t Below(size_t bound) { return std::uniform_int_distribution<size_t>(0, bound - 1)(m_engine); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(m_engine); }
    double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(m_engine); }
    template <class T>
    const T& Pick(const std::vector<T>& values)
    {
        return values[Below(values.size())];
    }
    std::mt19937_64& Engine() { return m_engine; }

private:
    std::mt19937_64 m_engine;
};

// Shortens text to at most length units without splitting a pair.
QString Cut(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    // A high surrogate as the last kept unit would lose its partner, so the cut moves one unit
    // back. With length 5 and a high surrogate at index 4, four units remain.
    if (length > 0 && text[length - 1].isHighSurrogate())
        --length;
    return text.left(length);
}

// Raw material taken from the forum. Levels and times come from posts alone, while texts and names
// come from sub-posts too.
struct Pieces {
    std::vector<QString> ordinary;
    std::vector<QString> spam;
    std::vector<QString> titles;
    std::vector<QString> names;
    std::vector<int> levels;
    std::vector<int64_t> times;
};

Pieces ReadForum(forumsim::Simulator& sim)
{
    Pieces pieces;
    for (const forumsim::ThreadRecord& thread : sim.Threads()) {
        // Titles of spam threads are left out, so the titles given to items later are ordinary
        // ones.
        if (thread.label == forumsim::SpamKind::None)
            pieces.titles.push_back(FromUtf8(thread.title));
        // The label decides between two lists. Both branches of the conditional are lvalues, so
        // push_back works on the list in pieces and not on a copy.
        for (const forumsim::PostRecord& post : sim.Posts(thread.tid)) {
            (post.label == forumsim::SpamKind::None ? pieces.ordinary : pieces.spam).push_back(FromUtf8(post.webHtml));
            pieces.names.push_back(FromUtf8(post.authorNameShow));
            pieces.levels.push_back(post.level);
            pieces.times.push_back(post.time);
        }
        for (const forumsim::SubPostRecord& subPost : sim.SubPosts(thread.tid)) {
            (subPost.label == forumsim::SpamKind::None ? pieces.ordinary : pieces.spam)
                .push_back(FromUtf8(subPost.webHtml));
            pieces.names.push_back(FromUtf8(subPost.authorNameShow));
        }
    }
    return pieces;
}

// Ordinary HTML of about length units; now and then with spam in it.
QString ItemText(Random& random, const Pieces& pieces, qsizetype length)
{
    QString text;
    // The line break also guarantees progress: a piece that happens to be empty still adds four
    // characters, so the loop ends.
    while (text.size() < length) {
        text += random.Pick(pieces.ordinary);
        if (text.size() < length)
            text += QStringLiteral("<br>");
    }
    text = Cut(text, length);
    // One item in sixteen gets spam, inserted after the cut, so such an item is longer than the
    // length asked for.
    if (random.Chance(1.0 / 16)) {
        qsizetype at = qsizetype(random.Below(size_t(text.size()) + 1));
        // A low surrogate at this place means the spam would land between the halves of a pair, so
        // it goes in front of the pair. Position size() is allowed and appends; the bound check
        // keeps it from being read.
        if (at < text.size() && text[at].isLowSurrogate())
            --at;
        text.insert(at, random.Pick(pieces.spam));
    }
    return text;
}

// Fills the fields that threads, posts and sub-posts share. Both name fields get the same name,
// and the thread id runs from 7000000000 to 7000999999, too large for 32 bits.
template <class Item>
void SetAuthor(Item& item, Random& random, const Pieces& pieces)
{
    item.authorNameShow = random.Pick(pieces.names);
    item.authorName = item.authorNameShow;
    item.authorId = QString::number(1000 + random.Below(100000));
    item.tid = QString::number(7000000000LL + int64_t(random.Below(1000000)));
    item.createTime = random.Pick(pieces.times);
}

// Keeps synthesized keywords and patterns out of the ordinary text.
class OrdinaryText {
public:
    // Keeps a reference to the corpus's text, so the corpus must outlive this object and its text
    // must not change. The lower-case copy and the pair set are made once, because Holds runs for
    // each candidate word.
    explicit OrdinaryText(const Corpus& corpus) : m_text(corpus.ordinaryText), m_lower(corpus.ordinaryText.toLower())
    {
        for (qsizetype i = 0; i + 1 < m_text.size(); ++i)
            m_pairs.insert(Pair(m_text[i], m_text[i + 1]));
    }

    // Looks up the keyword's neighbouring pairs before searching the long text: ABC can occur only
    // if AB and BC both do. The pairs may stem from different places, so contains still has the
    // last word. A single character has no pair and goes straight to the search; the pairs are
    // case-sensitive, so ignoreCase skips them.
    bool Holds(const QString& keyword, bool ignoreCase) const
    {
        if (ignoreCase)
            return m_lower.contains(keyword.toLower());
        for (qsizetype i = 0; i + 1 < keyword.size(); ++i) {
            if (m_pairs.count(Pair(keyword[i], keyword[i + 1])) == 0)
                return false;
        }
        return m_text.contains(keyword);
    }

    // An invalid pattern counts as matching, which makes the caller throw it away and draw
    // another.
    bool Matches(const QString& pattern, bool ignoreCase) const
    {
        const QRegularExpression regex(pattern, ignoreCase ? QRegularExpression::CaseInsensitiveOption
                                                           : QRegularExpression::NoPatternOption);
        return !regex.isValid() || regex.match(m_text).hasMatch();
    }

private:
    // Packs two UTF-16 units into one number, the first in the upper half: A (0x41) and B (0x42)
    // give 0x00410042, and BA gives a different key.
    static uint32_t Pair(QChar a, QChar b) { return (uint32_t(a.unicode()) << 16) | b.unicode(); }

    const QString& m_text;
    const QString m_lower;
    std::unordered_set<uint32_t> m_pairs;
};

std::shared_ptr<CKeywordParam> Keyword(int range, const QString& text, bool isRegex, bool ignoreCase)
{
    auto keyword = std::make_shared<CKeywordParam>();
    keyword->m_range = range;
    keyword->m_keyword.Set(text, isRegex, ignoreCase);
    return keyword;
}

// A moderator's ranges: mostly all content, then posts, sub-posts, author
// names and thread titles.
int KeywordRange(Random& random)
{
    // One draw against rising limits, so the shares are the differences: 35 % all content, 20 %
    // posts, 15 % sub-posts, 15 % authors, 10 % titles and 5 % previews.
    const double p = random.Uniform(0, 1);
    if (p < 0.35)
        return CKeywordParam::ALL_CONTENT;
    if (p < 0.55)
        return CKeywordParam::POST_CONTENT;
    if (p < 0.70)
        return CKeywordParam::LZL_CONTENT;
    if (p < 0.85)
        return CKeywordParam::AUTHOR;
    if (p < 0.95)
        return CKeywordParam::TITLE;
    return CKeywordParam::PREVIEW;
}

// Writes the rules of one plan. The used words and the name counter span trusted and illegal rules
// alike, so one writer must serve the whole plan for its words and names to stay unique.
class RuleWriter {
public:
    RuleWriter(const Corpus& corpus, uint64_t seed) : m_corpus(corpus), m_ordinary(corpus), m_random(seed) {}

    QString ChineseWord(size_t minLength, size_t maxLength)
    {
        for (;;) {
            QString word;
            // The length is drawn once, as the loop counter's start: for 2 to 4 it is 2 +
            // Below(3).
            for (size_t i = minLength + m_random.Below(maxLength - minLength + 1); i > 0; --i)
                word += m_random.Pick(m_corpus.characterPool);
            // The order matters: a word found in the ordinary text is refused before it enters
            // m_used. insert reports false for a word already given out, and the loop draws again.
            if (!m_ordinary.Holds(word, false) && m_used.insert(word).second)
                return word;
        }
    }

    // Taken from the ordinary text, so it does occur there. Regex uses it as a part of a pattern
    // and tests the pattern as a whole.
    QString Character() { return QString(m_random.Pick(m_corpus.characterPool)); }

    QString LatinWord()
    {
        for (;;) {
            QString word;
            for (size_t i = 3 + m_random.Below(3); i > 0; --i)
                word += QChar(char16_t(u'a' + m_random.Below(26)));
            if (m_random.Chance(0.5))
                word[0] = word[0].toUpper();
            // Words are remembered in lower case, so Abc and abc count as one, as they do for a
            // keyword that ignores case.
            if (!m_ordinary.Holds(word, true) && m_used.insert(word.toLower()).second)
                return word;
        }
    }

    CIllegalRule Plain()
    {
        const bool latin = m_random.Chance(0.1);
        // A Latin word ignores case, a Chinese one does not; the one flag sets both.
        return Rule({Keyword(KeywordRange(m_random), latin ? LatinWord() : ChineseWord(2, 4), false, latin)});
    }

    CIllegalRule Regex()
    {
        // ALL_CONTENT stands twice, which gives it half of the draws.
        static const int RANGES[] = {CKeywordParam::ALL_CONTENT, CKeywordParam::ALL_CONTENT, CKeywordParam::POST_CONTENT,
                                     CKeywordParam::LZL_CONTENT};
        for (;;) {
            const QString a = Character();
            const QString b = Character();
            const QString c = ChineseWord(2, 2);
            bool ignoreCase = false;
            QString pattern;
            // Each of the six shapes contains a word from ChineseWord or LatinWord, hence one that
            // the ordinary text lacks. The words of a rejected pattern stay in m_used and are not
            // handed out again.
            switch (m_random.Below(6)) {
            case 0:
                pattern = a + QStringLiteral(".{0,3}") + c;
                break;
            case 1:
                pattern = c + QStringLiteral("\\d{3,}");
                break;
            case 2:
                pattern = QStringLiteral("[") + a + b + QStringLiteral("]") + c;
                break;
            case 3:
                pattern = QStringLiteral("(") + c + QStringLiteral("|") + ChineseWord(2, 2) + QStringLiteral(")") + a;
                break;
            case 4:
                pattern = a + QStringLiteral("\\s*") + b + QStringLiteral("\\s*") + c;
                break;
            default:
                pattern = LatinWord() + QStringLiteral("[:：]?[a-z0-9_]{6,}");
                ignoreCase = true;
                break;
            }
            if (!m_ordinary.Matches(pattern, ignoreCase))
                return Rule({Keyword(RANGES[m_random.Below(4)], pattern, true, ignoreCase)});
        }
    }

    // Level, floor and time conditions: a low level with an outside word,
    // floors and times that no item of the corpus has.
    CIllegalRule Other()
    {
        // The kinds take turns instead of being drawn, so even a small plan has a known mix: one
        // such rule is a level rule, and 100 are 34 level, 33 floor and 33 time rules.
        switch (m_counter++ % 3) {
        case 0: {
            auto level = std::make_shared<CLevelParam>();
            level->m_operator = CLevelParam::LESS_EQUAL;
            level->m_level = 2;
            return Rule({level, Keyword(CKeywordParam::ALL_CONTENT, ChineseWord(2, 3), false, false)});
        }
        case 1: {
            auto floor = std::make_shared<CFloorParam>();
            floor->m_operator = CFloorParam::GREATER_EQUAL;
            // MakeCorpus gives posts and sub-posts floors from 2 to 30, far below this.
            floor->m_floor = 5000;
            return Rule({floor});
        }
        default: {
            auto time = std::make_shared<CTimeParam>();
            time->m_operator = CTimeParam::NOT_AFTER;
            time->m_time = 946684800;  // 2000-01-01
            return Rule({time});
        }
        }
    }

    CIllegalRule Rule(std::vector<std::shared_ptr<CConditionParam>> conditions)
    {
        CIllegalRule rule;
        // The number makes the name unique within the plan. The benchmark recognises the rule that
        // fired by this name, so it must stay unique.
        rule.m_name = QStringLiteral("规则%1").arg(++m_named);
        rule.m_conditions = std::move(conditions);
        return rule;
    }

    std::mt19937_64& Engine() { return m_random.Engine(); }

private:
    const Corpus& m_corpus;
    const OrdinaryText m_ordinary;
    Random m_random;
    std::unordered_set<QString> m_used;
    int m_counter = 0;
    int m_named = 0;
};

}  // namespace

Corpus MakeCorpus(uint64_t seed, size_t itemCount)
{
    forumsim::SimulatorOptions options;
    options.seed = seed;
    options.forums = {{"基准吧", 300}};
    forumsim::Simulator sim(options);
    const Pieces pieces = ReadForum(sim);

    Corpus corpus;
    const forumsim::SpamProfile spam = sim.Spam();
    for (const std::string& keyword : spam.keywords)
        corpus.spamKeywords.push_back(FromUtf8(keyword));
    for (const std::string& pattern : spam.patterns)
        corpus.spamPatterns.push_back(FromUtf8(pattern));
    // The list holds pointers because a braced list of the vectors themselves would copy them.
    // Spam texts are left out. The newline after each text keeps the end of one and the start of
    // the next from forming a word that neither contains.
    for (const auto* list : {&pieces.ordinary, &pieces.titles, &pieces.names}) {
        for (const QString& text : *list) {
            corpus.ordinaryText += text;
            corpus.ordinaryText += QChar(u'\n');
        }
    }
    // Keeps the CJK ideographs from U+4E00 to U+9FFF, each a single UTF-16 unit, so words made
    // from the pool cannot hold half a pair. Repeats stay in, so a frequent character is drawn
    // more often.
    for (const QChar ch : corpus.ordinaryText) {
        if (ch.unicode() >= 0x4E00 && ch.unicode() < 0xA000)
            corpus.characterPool.push_back(ch);
    }

    Random random(seed);
    corpus.threads.reserve(itemCount / 5 + 1);
    corpus.posts.reserve(itemCount / 5 * 2 + 2);
    corpus.lzls.reserve(itemCount / 5 * 2 + 2);
    // Remembers kind (0 thread, 1 post, 2 sub-post) and index instead of an address, because the
    // vectors are still being filled.
    std::vector<std::pair<int, size_t>> order;
    for (size_t i = 0; i < itemCount; ++i) {
        // Uniform in the logarithm: about as many items fall between 50 and 500 units as between
        // 500 and 5000. A plain uniform draw would put some nine tenths of them above 500.
        const qsizetype length = qsizetype(std::exp(random.Uniform(std::log(50.0), std::log(5000.0))));
        QString text = ItemText(random, pieces, length);
        // Counted here because the text is moved into its item below.
        corpus.characters += size_t(text.size());
        // Two posts, two sub-posts and a thread in each run of five; the reserves above follow the
        // same shares.
        switch (i % 5) {
        case 0:
        case 1: {
            PostInfo& post = corpus.posts.emplace_back();
            SetAuthor(post, random, pieces);
            post.content = std::move(text);
            post.floor = QString::number(2 + random.Below(29));
            post.levelId = QString::number(random.Pick(pieces.levels));
            post.pid = QString::number(130000000000LL + int64_t(i));
            order.emplace_back(1, corpus.posts.size() - 1);
            break;
        }
        case 2:
        case 3: {
            LzlInfo& lzl = corpus.lzls.emplace_back();
            SetAuthor(lzl, random, pieces);
            lzl.content = std::move(text);
            lzl.floor = QString::number(2 + random.Below(29));
            lzl.commentId = QString::number(140000000000LL + int64_t(i));
            order.emplace_back(2, corpus.lzls.size() - 1);
            break;
        }
        default: {
            ThreadInfo& thread = corpus.threads.emplace_back();
            SetAuthor(thread, random, pieces);
            thread.title = random.Pick(pieces.titles);
            thread.summary = std::move(text);
            thread.replyNum = QString::number(random.Below(200));
            order.emplace_back(0, corpus.threads.size() - 1);
            break;
        }
        }
    }
    // Addresses are taken once the vectors have stopped growing, as growth would move the elements
    // away from under the pointers. items and contents are filled together, so the same index
    // means the same item in both.
    for (const auto& [kind, index] : order) {
        const TBObject* item = kind == 0   ? static_cast<const TBObject*>(&corpus.threads[index])
                               : kind == 1 ? static_cast<const TBObject*>(&corpus.posts[index])
                                           : static_cast<const TBObject*>(&corpus.lzls[index]);
        corpus.items.push_back(item);
        corpus.contents.push_back(item->GetContent());
    }
    return corpus;
}

void FillPlan(CKVNCoreConfig& plan, const Corpus& corpus, int illegalRules, PlanMix mix, uint64_t seed)
{
    RuleWriter writer(corpus, seed);
    // The writer returns a CIllegalRule, which is stored here as a CRule. Both words are missing
    // from the ordinary text, which includes the names and titles given to items.
    std::vector<CRule> trusted;
    trusted.push_back(writer.Rule({Keyword(CKeywordParam::AUTHOR, writer.ChineseWord(4, 4), false, false)}));
    trusted.push_back(writer.Rule({Keyword(CKeywordParam::TITLE, writer.ChineseWord(3, 3), false, false)}));

    // For 1000 rules this makes 200 patterns, 100 others and 700 plain keywords; for 10 it makes
    // 2, 1 and 7. Whatever the integer divisions drop goes to the plain ones, so the total stays
    // exact.
    const int regexCount = mix == PlanMix::MODERATOR ? illegalRules / 5 : 0;
    const int otherCount = mix == PlanMix::MODERATOR ? illegalRules / 10 : 0;
    const int plainCount = illegalRules - regexCount - otherCount;
    std::vector<CIllegalRule> rules;
    // The forum's own spam is caught by its keywords and patterns, as far
    // as the plan has room for them.
    for (int i = 0; i < plainCount; ++i) {
        rules.push_back(size_t(i) < corpus.spamKeywords.size()
                            ? writer.Rule({Keyword(CKeywordParam::ALL_CONTENT, corpus.spamKeywords[size_t(i)], false, false)})
                            : writer.Plain());
    }
    for (int i = 0; i < regexCount; ++i) {
        rules.push_back(size_t(i) < corpus.spamPatterns.size()
                            ? writer.Rule({Keyword(CKeywordParam::ALL_CONTENT, corpus.spamPatterns[size_t(i)], true, false)})
                            : writer.Regex());
    }
    for (int i = 0; i < otherCount; ++i)
        rules.push_back(writer.Other());
    // Mixes the kinds, since judging tries rules in order and the position of a match affects its
    // cost. The writer's own engine keeps the order tied to the seed.
    std::shuffle(rules.begin(), rules.end(), writer.Engine());

    // Through the plan's file, as the program loads a plan: its rules lie
    // in memory as they would.
    CKVNCoreConfig written("Plan");
    *written.m_trustedRules = std::move(trusted);
    *written.m_illegalRules = std::move(rules);
    // Must outlive Load, because the file is deleted with it.
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plan.xml"));
    // The checks run from left to right, so nothing is written to an invalid folder and nothing is
    // loaded after a failed save. Throwing keeps a half-filled plan from being measured.
    if (!folder.isValid() || !written.Save(path) || !plan.Load(path))
        throw std::runtime_error("cannot write and read back a plan");
}

QString AbsentKeyword(const Corpus& corpus)
{
    // An engine of its own, so the draws made for the corpus and the plans do not alter the
    // keyword.
    std::mt19937_64 random(99);
    for (;;) {
        QString word;
        for (int i = 0; i < 3; ++i)
            word += corpus.characterPool[std::uniform_int_distribution<size_t>(0, corpus.characterPool.size() - 1)(random)];
        // Searches the finished contents instead of the ordinary text, because those also hold the
        // inserted spam. A word found in any of them is dropped and three new characters are
        // drawn.
        if (std::none_of(corpus.contents.begin(), corpus.contents.end(),
                         [&word](const QString& text) { return text.contains(word); }))
            return word;
    }
}

}  // namespace judging
