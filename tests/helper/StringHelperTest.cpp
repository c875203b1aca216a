/*
 * Runs the string cutters and the keyword matchers over tables of cases, then checks how pattern
 * errors are reported. Offsets and lengths are compared in UTF-16 code units, also behind
 * characters that take two of them. MessageRecorder takes the place of the message box: a library
 * call hands its request to the installed notifier, the recorder stores it, and the test reads it
 * back through Requests. The recorder therefore has to exist before the pattern under test is
 * compiled. The KeywordMatch fixture turns the same recorder into a check that its tests raise no
 * message.
 */
#include <helper/PlatformHooks.h>
#include <helper/StringHelper.h>

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// U+1F600 takes two UTF-16 code units; offsets after it must count both.
const QString EMOJI = QString::fromUtf8("\xF0\x9F\x98\x80");

// Records every box a library raises instead of showing it.
class MessageRecorder {
public:
    MessageRecorder()
    {
        // The handler captures this, so it must not stay installed longer than the recorder lives.
        // Returning the request's default answer lets the caller go on as if the box had been
        // closed.
        SetNotifier([this](const MessageRequest& request) {
            // Matching also runs on several threads in this file, so a message may arrive from a
            // thread other than the test's own.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
            return request.defaultAnswer;
        });
    }
    // Without this the notifier would keep a pointer to a destroyed recorder. There is one
    // notifier slot, so recorders must not overlap in time.
    ~MessageRecorder() { SetNotifier(nullptr); }

    std::vector<MessageRequest> Requests() const
    {
        // The copy is made under the lock, and the caller's list no longer changes when further
        // messages come in.
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    // Mutable so that the const Requests can lock it.
    mutable std::mutex m_mutex;
    std::vector<MessageRequest> m_requests;
};

// ---- cutters --------------------------------------------------------------

struct CutCase {
    const char* src;
    const char* left;
    const char* right;
    int start;
    // Text between the markers, without them. It is empty both when a marker is missing and when
    // the markers touch.
    const char* between;
    // The same cut with both markers kept, which tells those two cases apart: "<a></a>" gives the
    // whole text, a missing marker gives nothing.
    const char* between2;
};

TEST(StringCutters, BetweenMarkers)
{
    // In the first rows the second "[b]" begins at offset 8. A start of 1 or 3 has already passed
    // the "[b]" at 0, so the search finds the one at 8 and the cut is "2".
    const CutCase cases[] = {
        {"[b]1[/b][b]2[/b]", "[b]", "[/b]", 0, "1", "[b]1[/b]"},
        {"[b]1[/b][b]2[/b]", "[b]", "[/b]", 3, "2", "[b]2[/b]"},
        {"[b]1[/b][b]2[/b]", "[b]", "[/b]", 1, "2", "[b]2[/b]"},
        {"[b]1[/b][b]2[/b]", "[b]", "[/i]", 0, "", ""},
        {"[b]1[/b][b]2[/b]", "[i]", "[/b]", 0, "", ""},
        {"<a></a>", "<a>", "</a>", 0, "", "<a></a>"},          // nothing between the markers
        {"x=1;", "", ";", 0, "x=1", "x=1;"},                    // empty left marker: found at start
        {"x=1;", "=", "", 0, "", "="},                           // empty right marker: found at once
        {"abc", "a", "c", 3, "", ""},                            // start at the end: nothing left
        {"abc", "", "", 3, "", ""},                              // empty markers at the very end
        {"abc", "a", "c", 4, "", ""},                            // start beyond the end
        {"abc", "a", "c", -1, "", ""},                           // negative start finds nothing
        {"\"name\":\"贴吧\",\"id\":1", "\"name\":\"", "\"", 0, "贴吧", "\"name\":\"贴吧\""},
        // The right marker is searched after the left one, not from start.
        {"end]start[value]", "[", "]", 0, "value", "[value]"},
    };
    for (const CutCase& c : cases) {
        // Names the row in a failure message, since all rows share the same assertions.
        SCOPED_TRACE(testing::Message() << c.src << " | " << c.left << " | " << c.right << " | " << c.start);
        const QString src = QString::fromUtf8(c.src);
        EXPECT_EQ(GetStringBetween(src, QString::fromUtf8(c.left), QString::fromUtf8(c.right), c.start),
                  QString::fromUtf8(c.between));
        EXPECT_EQ(GetStringBetween2(src, QString::fromUtf8(c.left), QString::fromUtf8(c.right), c.start),
                  QString::fromUtf8(c.between2));
    }
}

TEST(StringCutters, BeforeMarkerAlwaysCutsFromTheBeginning)
{
    struct Case {
        const char* src;
        const char* right;
        // Limits where the search for the marker begins, not where the result begins.
        int start;
        const char* before;
    };
    // In "a=b=c" the markers are at 1 and 3. From start 2 the one at 3 is found, and the result
    // runs from offset 0 up to it: "a=b".
    const Case cases[] = {
        {"key=value", "=", 0, "key"},
        {"a=b=c", "=", 2, "a=b"},
        {"a=b=c", "=", 4, ""},   // no marker at or after start
        {"a=b=c", "", 2, "a="},  // empty marker: found at start
        {"a=b=c", "=", 6, ""},
        {"", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.src << " | " << c.right << " | " << c.start);
        EXPECT_EQ(GetStringBefore(QString::fromUtf8(c.src), QString::fromUtf8(c.right), c.start),
                  QString::fromUtf8(c.before));
    }
}

TEST(StringCutters, SplitKeepsEveryPiece)
{
    struct Case {
        const char* src;
        const char* separator;
        QStringList pieces;
    };
    // The number of pieces is the number of separators plus one, so empty pieces at the ends and
    // between neighbours count too. "aaaa" has "aa" at 0 and at 2, which leaves three empty
    // pieces.
    const Case cases[] = {
        {"a,,b,", ",", {"a", "", "b", ""}},
        {"", ",", {""}},
        {"abc", ",", {"abc"}},
        {",", ",", {"", ""}},
        {"a<br>b<br><br>c", "<br>", {"a", "b", "", "c"}},
        {"aaaa", "aa", {"", "", ""}},   // no overlapping separators
        {"abc", "", {"abc"}},          // an empty separator still ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.src << " | " << c.separator);
        // Filled beforehand to show that SplitString replaces the contents of the list instead of
        // appending to them.
        QStringList dst{"left over"};
        SplitString(dst, QString::fromUtf8(c.src), QString::fromUtf8(c.separator));
        EXPECT_EQ(dst, c.pieces);
    }
}

TEST(StringCutters, CutValuesOutOfARealPostPage)
{
    QFile file(QStringLiteral(KORVANE_SHARED_FIXTURES "/real/postpage-1.html"));
    if (!file.open(QIODevice::ReadOnly)) {
        // Leaves the test as skipped, so a checkout without the page does not count as a failure.
        GTEST_SKIP() << "shared fixtures not present";
    }
    const QString page = QString::fromUtf8(file.readAll());
    EXPECT_EQ(GetStringBetween(page, QStringLiteral("\"total_page\":"), QStringLiteral("}")), QStringLiteral("1468"));

    // Every floor of the page is one piece after the first marker.
    QStringList floors;
    // The marker stops before the closing quote, so elements with further classes after l_post are
    // counted as well.
    SplitString(floors, page, QStringLiteral("<div class=\"l_post"));
    // The first piece is what stands before the first marker, so 31 pieces mean 30 floors.
    EXPECT_EQ(floors.size(), 31);
}

// ---- matchers -------------------------------------------------------------

struct MatchCase {
    const char* subject;
    const char* keyword;
    bool isRegex;
    bool ignoreCase;
    // Whether the keyword is found anywhere in the subject. Where this is false, pos and length in
    // the row are fillers and are not compared.
    bool includes;
    int pos;   // of the first match, in UTF-16 code units
    int length;
    // Whether the keyword covers the subject from its first to its last character.
    bool matchesWhole;
};

class KeywordMatch : public testing::Test {
protected:
    // A member, so it is installed before the test body runs and still there when TearDown reads
    // it.
    MessageRecorder messages;   // no case here may raise a box
    void TearDown() override { EXPECT_TRUE(messages.Requests().empty()); }
};

TEST_F(KeywordMatch, PositionsLengthsAndWholeTextTests)
{
    const QString emoji = EMOJI;
    const QByteArray emojiUtf8 = emoji.toUtf8();
    // The emoji takes offsets 0 and 1, the three characters after it 2 to 4, so "qq" is at 5. The
    // table keeps c_str() pointers into this string and the next, so both must outlive it.
    const std::string beforeEmoji = emojiUtf8.toStdString() + "买号加qq";
    // "ABC" is at 9 in the text as given. A search in a lowered copy would report 10, because the
    // first letter grows by one unit there.
    const std::string capitalDottedI = "\xC4\xB0" "stanbul ABC";   // U+0130 lowers to two units in QString::toLower
    // Literals such as "\xC3\x84" "BC" are split because a hex escape would otherwise swallow the
    // B and C as further digits.
    const MatchCase cases[] = {
        // plain text
        {"xxabcxx", "ABC", false, true, true, 2, 3, false},
        {"xxabcxx", "ABC", false, false, false, 0, 0, false},
        {"ABC", "abc", false, true, true, 0, 3, true},
        {"abc", "abc", false, false, true, 0, 3, true},
        {"anything", "", false, false, true, 0, 0, false},
        {"", "", false, false, true, 0, 0, true},
        {"", "", false, true, true, 0, 0, true},
        {"贴吧出售", "出售", false, false, true, 2, 2, false},
        {"abcabc", "c", false, false, true, 2, 1, false},   // the first occurrence
        {beforeEmoji.c_str(), "QQ", false, true, true, 5, 2, false},
        {beforeEmoji.c_str(), "买号", false, false, true, 2, 2, false},
        {capitalDottedI.c_str(), "abc", false, true, true, 9, 3, false},
        // regular expressions
        {"abbbc", "b+", true, false, true, 1, 3, false},
        {"aaa", "a+", true, false, true, 0, 3, true},
        {"aaab", "a+", true, false, true, 0, 3, false},
        {"ab", "a|ab", true, false, true, 0, 1, true},       // whole-text test backtracks into the longer branch
        {"xxABCxx", "abc", true, true, true, 2, 3, false},
        {"xxABCxx", "abc", true, false, false, 0, 0, false},
        {"\xC3\x84" "BC", "\xC3\xA4" "bc", true, true, true, 0, 3, true},   // case folding beyond ASCII
        {"中文abc", "\\w+", true, false, true, 2, 3, false},  // \w is ASCII-only
        {"１２３", "\\d", true, false, false, 0, 0, false},  // full-width digits are not \d
        {"买号", "^买号$", true, false, true, 0, 2, true},
        {beforeEmoji.c_str(), "q+", true, false, true, 5, 2, false},
        {beforeEmoji.c_str(), ".", true, false, true, 0, 2, false},   // one code point, two units
        {"abc", "", true, false, true, 0, 0, false},
    };
    for (const MatchCase& c : cases) {
        const QString subject = QString::fromUtf8(c.subject);
        const QString keyword = QString::fromUtf8(c.keyword);
        SCOPED_TRACE(testing::Message() << c.subject << " | " << c.keyword << " regex=" << c.isRegex
                                        << " icase=" << c.ignoreCase);
        // Compiled once per row and used by the overloads that take a RegexText; the overloads
        // taking text and flags get the same keyword below and must agree.
        const RegexText rule(keyword, c.isRegex, c.ignoreCase);

        // No match can produce -1, so a value still at -1 was not written.
        int pos = -1;
        int length = -1;
        EXPECT_EQ(StringIncludes(subject, rule, &pos, &length), c.includes);
        if (c.includes) {
            EXPECT_EQ(pos, c.pos);
            EXPECT_EQ(length, c.length);
        } else {
            EXPECT_EQ(pos, -1) << "nothing is stored without a match";
            EXPECT_EQ(length, -1);
        }
        EXPECT_EQ(StringIncludes(subject, rule), c.includes);
        EXPECT_EQ(StringIncludes(subject, keyword, c.isRegex, c.ignoreCase), c.includes);
        EXPECT_EQ(StringMatchs(subject, rule), c.matchesWhole);
        EXPECT_EQ(StringMatchs(subject, keyword, c.isRegex, c.ignoreCase), c.matchesWhole);
    }
}

TEST_F(KeywordMatch, PositionIsStoredOnlyWhenBothPointersAreGiven)
{
    const RegexText rule(QStringLiteral("b"), false, false);
    int pos = -1;
    int length = -1;
    // "b" is found at offset 1 with length 1, so a stored value would show.
    EXPECT_TRUE(StringIncludes(QStringLiteral("abc"), rule, &pos, nullptr));
    EXPECT_TRUE(StringIncludes(QStringLiteral("abc"), rule, nullptr, &length));
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(length, -1);
}

TEST_F(KeywordMatch, DefaultKeywordIsAnEmptyPlainText)
{
    const RegexText keyword;
    EXPECT_FALSE(keyword.isRegex);
    EXPECT_FALSE(keyword.ignoreCase);
    // Empty text is found at the start of any subject, but equals the whole of an empty one only;
    // a null QString counts as empty.
    EXPECT_TRUE(StringIncludes(QStringLiteral("any"), keyword));
    EXPECT_FALSE(StringMatchs(QStringLiteral("any"), keyword));
    EXPECT_TRUE(StringMatchs(QString(), keyword));
}

TEST_F(KeywordMatch, TextWithALoneSurrogateIsStillSearched)
{
    // A post cut in the middle of an emoji; PCRE would refuse the text.
    QString subject = QStringLiteral("ab");
    // A high surrogate without its low half. It still takes one unit, so the text after it begins
    // at 3 and the keyword at 4.
    subject.append(QChar(0xD83D));
    subject.append(QStringLiteral("加微信"));
    const RegexText rule(QStringLiteral("微信"), true, false);
    int pos = 0;
    int length = 0;
    EXPECT_TRUE(StringIncludes(subject, rule, &pos, &length));
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(length, 2);
    EXPECT_FALSE(StringMatchs(subject, rule));
    // The dot has to stand for the lone surrogate as one character for the whole text to match.
    EXPECT_TRUE(StringMatchs(subject, RegexText(QStringLiteral("ab.加微信"), true, false)));
}

TEST_F(KeywordMatch, CopiesShareOnePatternAcrossThreads)
{
    RegexText original(QStringLiteral("(?:加|\\+)(?:微信|vx)"), true, true);
    const RegexText copy = original;
    // Copying carries the compiled pattern along, and the threads below use both objects at once.
    EXPECT_EQ(copy.regexp, original.regexp);
    EXPECT_EQ(copy, original);

    // Four characters and a space come before the plus sign, so the match is at 5 and "+VX" is 3
    // long.
    const QString spam = QStringLiteral("低价出售 +VX 123");
    const QString clean = QStringLiteral("今天天气不错");
    // The threads count failures here, and a single assertion after the join reports them.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The loop variable is captured by value, as it changes while the threads run. The rest is
        // captured by reference and stays alive until the joins.
        threads.emplace_back([&, t] {
            const RegexText& rule = t % 2 == 0 ? original : copy;
            for (int i = 0; i < 500; ++i) {
                int pos = 0;
                int length = 0;
                if (!StringIncludes(spam, rule, &pos, &length) || pos != 5 || length != 3
                    || StringIncludes(clean, rule)) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

// ---- pattern errors -------------------------------------------------------

TEST(KeywordErrors, BadPatternIsReportedOnceKeepsItsTextAndMatchesNothing)
{
    MessageRecorder messages;
    RegexText rule(QStringLiteral("old"), false, true);
    // Set compiles at once, so the message is raised here and not at the first match.
    rule.Set(QStringLiteral("(ab"), true, true);

    const std::vector<MessageRequest> shown = messages.Requests();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("正则表达式错误：(ab\r\nmissing closing parenthesis"));
    EXPECT_EQ(shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(shown[0].buttons, MessageButtons::Ok);

    // What the user wrote stays, to be corrected and saved back.
    EXPECT_TRUE(rule.isRegex);
    EXPECT_TRUE(rule.ignoreCase);
    EXPECT_EQ(rule.text, QStringLiteral("(ab"));
    EXPECT_FALSE(rule.IsValid());
    EXPECT_EQ(rule.ErrorString(), QStringLiteral("missing closing parenthesis"));
    int pos = -1;
    int length = -1;
    // The last subject is the pattern's own text: it would match if a broken expression were
    // searched as plain text.
    for (const QString& subject : {QString(), QStringLiteral("every text"), QStringLiteral("(ab")}) {
        EXPECT_FALSE(StringIncludes(subject, rule, &pos, &length)) << subject.toStdString();
        EXPECT_FALSE(StringMatchs(subject, rule)) << subject.toStdString();
    }
    EXPECT_EQ(pos, -1);
    // Matching with the broken rule adds no message to the one from Set, so a scan over many posts
    // does not repeat it.
    EXPECT_EQ(messages.Requests().size(), 1u);

    // Set again with a good pattern, the keyword works and the error is gone.
    rule.Set(QStringLiteral("a+b"), true, false);
    EXPECT_TRUE(rule.IsValid());
    EXPECT_TRUE(rule.ErrorString().isEmpty());
    EXPECT_TRUE(StringIncludes(QStringLiteral("xaab"), rule, &pos, &length));
    EXPECT_EQ(pos, 1);
    // The same text is valid as a plain keyword, because it is not compiled.
    EXPECT_TRUE(RegexText(QStringLiteral("(ab"), false, false).IsValid());
}

TEST(KeywordErrors, OneOffPatternErrorsAreReportedPerCall)
{
    MessageRecorder messages;
    // These overloads build the pattern anew in each call, so two calls give two messages. The
    // subject equals the keyword, which rules out a plain-text fallback here too.
    EXPECT_FALSE(StringIncludes(QStringLiteral("[x"), QStringLiteral("[x"), true, false));
    EXPECT_FALSE(StringMatchs(QStringLiteral("a"), QStringLiteral("a{2,1}"), true, false));

    const std::vector<MessageRequest> shown = messages.Requests();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("正则表达式错误：[x\r\n")));
    // Some explanation must follow the line break, but its wording is left to the library.
    EXPECT_GT(shown[0].text.size(), QStringLiteral("正则表达式错误：[x\r\n").size());
    EXPECT_TRUE(shown[1].text.startsWith(QStringLiteral("正则表达式错误：a{2,1}\r\n")));
    EXPECT_EQ(shown[1].icon, MessageIcon::Error);
}

TEST(KeywordErrors, MatchTheLibraryGivesUpOnIsReportedAndFalse)
{
    MessageRecorder messages;
    // Catastrophic backtracking: PCRE stops at its match limit.
    const RegexText rule(QStringLiteral("^(\\w+\\s?)*$"), true, false);
    ASSERT_TRUE(rule.isRegex);
    // The letters can be divided among the repeated groups in exponentially many ways, and the
    // final "!" makes each of them fail at the end anchor.
    const QString subject = QString(40, QLatin1Char('a')) + QLatin1Char('!');

    int pos = -1;
    int length = -1;
    // The pattern itself is valid, so unlike a syntax error this shows up during matching. It
    // counts as no match and stores no position.
    EXPECT_FALSE(StringIncludes(subject, rule, &pos, &length));
    EXPECT_EQ(pos, -1);
    EXPECT_FALSE(StringMatchs(subject, rule));

    const std::vector<MessageRequest> shown = messages.Requests();
    ASSERT_EQ(shown.size(), 2u);   // once per failing call
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("正则表达式错误：^(\\w+\\s?)*$\r\n")));
    EXPECT_EQ(shown[0].icon, MessageIcon::Error);
}

} // namespace
