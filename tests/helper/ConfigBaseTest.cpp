/*
 * Pins down how a CConfigBase object is loaded from and saved to XML: the exact layout, the
 * fallback to defaults, text encodings, the change hooks, and saves that fail without harming the
 * old file. Small configuration classes register their options in m_options; most tests put stale
 * values in, load a text or file, and compare each option with a table row. RecordingConfig logs
 * the hooks, and TakeHooks empties that log between checks. The last part runs saves under altered
 * modes and limits, partly in child processes, and then from several threads.
 */
#include <helper/ConfigBase.h>
#include <helper/OptionContainers.h>
#include <helper/PlatformHooks.h>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// GoogleTest finds PrintTo by argument-dependent lookup, which for QString searches the global
// namespace. Inside the unnamed namespace below it would not be found.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Shows only the text and the two flags; the compiled expression is left out.
void PrintTo(const RegexText& keyword, std::ostream* out)
{
    *out << "{" << (keyword.isRegex ? "regex " : "plain ") << (keyword.ignoreCase ? "ignore-case " : "")
         << '"' << keyword.text.toStdString() << "\"}";
}

namespace {

const QByteArray UTF8_DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The body goes in unescaped, so callers can pass broken markup on purpose. Document("Scalars",
// "<Log>0</Log>", "") gives "<Scalars><Log>0</Log></Scalars>" and a line end.
QByteArray Document(const QByteArray& root, const QByteArray& body,
                    const QByteArray& declaration = UTF8_DECLARATION)
{
    return declaration + "<" + root + ">" + body + "</" + root + ">\n";
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Returns void because the ASSERT macros need that. A failed assertion ends only this function,
// and the calling test goes on with the failure recorded.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Layout aside: the file without line ends and indentation.
QByteArray Compact(QByteArray xml)
{
    // Removes every run of four blanks, those within values included, so it suits only tests whose
    // values have none.
    return xml.replace("\n", "").replace("    ", "");
}

// The listing comes sorted by name, so expected lists have to be written in that order.
QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QString Str(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Every test configuration records its hook calls, with what one of its
// options held at that moment.
class RecordingConfig : public CConfigBase {
public:
    using CConfigBase::CConfigBase;

    // Probe runs inside the hook, so the entry shows the option as it was at that moment, for
    // example "OnChange Log=1".
    void OnChange() override { m_hooks.push_back("OnChange" + Probe()); }
    void PostChange() override { m_hooks.push_back("PostChange" + Probe()); }
    // Hands over the log and leaves it empty, so the next check sees only calls made after this
    // one.
    std::vector<std::string> TakeHooks() { return std::exchange(m_hooks, {}); }

protected:
    // Empty by default, which lets classes without their own Probe be compared with ONE_PAIR.
    virtual std::string Probe() const { return {}; }
    // Replaces the whole list, so a derived class can call it again to change the order without
    // listing an option twice. The order given is the order in which the elements are written. The
    // pointers refer to members of the object itself.
    void Register(std::initializer_list<COptionBase*> options) { m_options.assign(options); }

private:
    std::vector<std::string> m_hooks;
};

const std::vector<std::string> ONE_PAIR = {"OnChange", "PostChange"};

// Both ends are allowed, so 60 passes and 61 does not. The parameter is a reference because the
// option's check takes its value that way.
bool InBanRange(const float& seconds)
{
    return seconds >= 0 && seconds <= 60;
}

// The repeat-ban plug-in's settings.
class QuorrinConfig : public RecordingConfig {
public:
    QuorrinConfig() : RecordingConfig("Quorrin")
    {
        Register({&m_enable, &m_log, &m_banInterval, &m_name, &m_pid, &m_autoQuorrin});
    }

    COption<int> m_enable{"Enable", 1};
    COption<int> m_log{"Log", 0};
    COption<float> m_banInterval{"BanInterval", 2.0f, InBanRange};
    COption<std::vector<QString>> m_name{"Name", {}};
    COption<std::vector<QString>> m_pid{"PID", {}};
    COption<int> m_autoQuorrin{"AutoQuorrin", 0};

    // Plain assignment calls no hook, so tests can fill in values first and still expect exactly
    // one pair from the load.
    void Fill(int enable, int log, float interval, std::vector<QString> names, std::vector<QString> pids, int autoQuorrin)
    {
        m_enable = enable;
        m_log = log;
        m_banInterval = interval;
        m_name = std::move(names);
        m_pid = std::move(pids);
        m_autoQuorrin = autoQuorrin;
    }

    // The values are spelled out again instead of being read from the options, so a changed
    // default shows up as a failure.
    void ExpectDefaults() const
    {
        EXPECT_EQ(*m_enable, 1);
        EXPECT_EQ(*m_log, 0);
        EXPECT_EQ(*m_banInterval, 2.0f);
        EXPECT_TRUE(m_name->empty());
        EXPECT_TRUE(m_pid->empty());
        EXPECT_EQ(*m_autoQuorrin, 0);
    }
};

// The raw string opens directly before the declaration and ends with a line end, as the saved file
// does. Any change to indentation, element order or the six decimals of a float breaks the
// comparison.
const QByteArray QUORRIN_EXAMPLE = R"(<?xml version="1.0" encoding="UTF-8"?>
<Quorrin>
    <Enable>1</Enable>
    <Log>0</Log>
    <BanInterval>2.000000</BanInterval>
    <Name>
        <item>
            <value>someuser</value>
        </item>
    </Name>
    <PID>
        <item>
            <value>1234567</value>
        </item>
    </PID>
    <AutoQuorrin>0</AutoQuorrin>
</Quorrin>
)";

TEST(OptionFile, QuorrinExampleIsWrittenAndReadByteForByte)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("options2.xml");
    QuorrinConfig written;
    written.Fill(1, 0, 2.0f, {"someuser"}, {"1234567"}, 0);
    ASSERT_TRUE(written.Save(path));
    EXPECT_EQ(ReadBytes(path).toStdString(), QUORRIN_EXAMPLE.toStdString());

    QuorrinConfig read;
    // Every field differs from what the file holds, so an option that the load skipped would be
    // noticed.
    read.Fill(0, 1, 9.0f, {"stale"}, {}, 1);
    ASSERT_TRUE(read.Load(path));
    EXPECT_EQ(*read.m_enable, 1);
    EXPECT_EQ(*read.m_log, 0);
    EXPECT_EQ(*read.m_banInterval, 2.0f);
    EXPECT_EQ(*read.m_name, std::vector<QString>{"someuser"});
    EXPECT_EQ(*read.m_pid, std::vector<QString>{"1234567"});
    EXPECT_EQ(*read.m_autoQuorrin, 0);
}

class LayoutConfig : public RecordingConfig {
public:
    LayoutConfig() : RecordingConfig("Cache") { Register({&m_keyword, &m_reply}); }
    COption<RegexText> m_keyword{"Keyword", RegexText()};
    COption<std::map<int64_t, int>> m_reply{"Reply", {}};
};

TEST(OptionFile, RegexTextAndMapLayout)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("cache.xml");
    LayoutConfig written;
    // The arguments are the text, then regex, then ignore-case, which the file below shows as 1
    // and 0.
    written.m_keyword->Set("ab+c", true, false);
    written.m_reply = std::map<int64_t, int>{{12345, 3}};
    ASSERT_TRUE(written.Save(path));
    EXPECT_EQ(ReadBytes(path).toStdString(), R"(<?xml version="1.0" encoding="UTF-8"?>
<Cache>
    <Keyword>
        <IsRegex>1</IsRegex>
        <IgnoreCase>0</IgnoreCase>
        <Text>ab+c</Text>
    </Keyword>
    <Reply>
        <item>
            <key>12345</key>
            <value>3</value>
        </item>
    </Reply>
</Cache>
)");

    LayoutConfig read;
    ASSERT_TRUE(read.Load(path));
    EXPECT_EQ(*read.m_keyword, RegexText("ab+c", true, false));
    // Equality of the texts does not show that an expression was built. The load has to have built
    // it, and the pointer is checked before use.
    ASSERT_TRUE(read.m_keyword->regexp);
    // "ab+c" matches the "abbbc" that starts at the second character, so the expression need not
    // cover the whole text.
    EXPECT_TRUE(read.m_keyword->regexp->match(QStringLiteral("xabbbcx")).hasMatch());
    EXPECT_EQ(*read.m_reply, (std::map<int64_t, int>{{12345, 3}}));
}

// Every value type the framework provides, containers nested in containers included.
class EveryTypeConfig : public RecordingConfig {
public:
    EveryTypeConfig() : RecordingConfig("Every")
    {
        Register({&m_int, &m_float, &m_double, &m_int64, &m_string, &m_keyword, &m_names, &m_keywords, &m_users,
                  &m_ids, &m_counts, &m_replies, &m_authors, &m_groups});
    }

    // The defaults here differ from the values that the round-trip test writes, so a silent
    // fallback cannot pass for a correct reading.
    COption<int> m_int{"Int", 7};
    COption<float> m_float{"Float", 1.5f};
    COption<double> m_double{"Double", 2.25};
    COption<int64_t> m_int64{"Int64", 1};
    COption<QString> m_string{"String", Str("默认")};
    COption<RegexText> m_keyword{"Keyword", RegexText()};
    COption<std::vector<QString>> m_names{"Names", {}};
    COption<std::vector<RegexText>> m_keywords{"Keywords", {}};
    COption<std::set<QString>> m_users{"Users", {}};
    COption<std::set<int64_t>> m_ids{"Ids", {}};
    COption<std::map<QString, int>> m_counts{"Counts", {}};
    COption<std::map<int64_t, int>> m_replies{"Replies", {}};
    COption<std::map<int64_t, QString>> m_authors{"Authors", {}};
    COption<std::map<int64_t, std::vector<QString>>> m_groups{"Groups", {}};
};

// Texts a parser or printer could alter: markup, blanks at either end or
// alone, line ends, characters beyond the BMP.
const std::vector<QString> AWKWARD_TEXTS = {
    "",
    " lead and trail ",
    " ",
    "\t\n ",
    "a < b && c > d",
    "<item><value>not markup</value></item>",
    "]]> and <![CDATA[",
    "&amp; stays &amp;",
    "quote \" and apostrophe '",
    "line\r\nbreaks\rand\nmore\r\n",
    Str("中文，全角标点！ 😀"),
    // A leading byte-order mark is part of the value, not of the file.
    QString(QChar(0xFEFF)),
    QString(2, QChar(0xFEFF)) + "x",
};

TEST(OptionFile, EveryValueTypeRoundTrips)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("every.xml");
    EveryTypeConfig written;
    written.m_int = INT_MIN;
    // Floats are saved with six decimals, so a round trip is exact only for values that fit them.
    // This one and 12345678.5 do, and both are exact in binary.
    written.m_float = -0.125f;
    written.m_double = 12345678.5;
    written.m_int64 = INT64_MAX;
    written.m_string = Str("  a <b> & \"c\"  ");
    written.m_keyword = RegexText(Str("^测试\\d+$"), true, true);
    written.m_names = AWKWARD_TEXTS;
    written.m_keywords = std::vector<RegexText>{RegexText(" ", false, false), RegexText("a|b", true, false),
                                                RegexText("ABC", false, true), RegexText(QChar(0xFEFF), false, false)};
    written.m_users = std::set<QString>(AWKWARD_TEXTS.begin(), AWKWARD_TEXTS.end());
    written.m_ids = std::set<int64_t>{INT64_MIN, -1, 0, 42, INT64_MAX};
    // The keys "" and " " have to stay apart: if the blank were lost in the file, the two entries
    // would become one.
    written.m_counts = std::map<QString, int>{{"", 1}, {" ", 2}, {Str("用户"), INT_MAX}};
    written.m_replies = std::map<int64_t, int>{{INT64_MIN, -3}, {0, 0}, {9000000000LL, 17}};
    written.m_authors = std::map<int64_t, QString>{{1, "x\r\ny"}, {2, ""}, {3, "<&>"}};
    // Key 6 with an empty list must come back as a key of its own and not vanish.
    written.m_groups = std::map<int64_t, std::vector<QString>>{{5, {"a", "", "b"}}, {6, {}}};
    ASSERT_TRUE(written.Save(path));

    EveryTypeConfig read;
    ASSERT_TRUE(read.Load(path));
    EXPECT_EQ(*read.m_int, INT_MIN);
    EXPECT_EQ(*read.m_float, -0.125f);
    EXPECT_EQ(*read.m_double, 12345678.5);
    EXPECT_EQ(*read.m_int64, INT64_MAX);
    EXPECT_EQ(*read.m_string, *written.m_string);
    EXPECT_EQ(*read.m_keyword, *written.m_keyword);
    EXPECT_EQ(*read.m_names, *written.m_names);
    EXPECT_EQ(*read.m_keywords, *written.m_keywords);
    EXPECT_EQ(*read.m_users, *written.m_users);
    EXPECT_EQ(*read.m_ids, *written.m_ids);
    EXPECT_EQ(*read.m_counts, *written.m_counts);
    EXPECT_EQ(*read.m_replies, *written.m_replies);
    EXPECT_EQ(*read.m_authors, *written.m_authors);
    EXPECT_EQ(*read.m_groups, *written.m_groups);

    // What was read saves to the same bytes.
    const QString again = folder.filePath("again.xml");
    // Catches values that compare equal after loading but would be printed differently.
    ASSERT_TRUE(read.Save(again));
    EXPECT_EQ(ReadBytes(again), ReadBytes(path));

    // XML holds no U+0000: it is left out, and the text after it is kept.
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // Both objects still hold the values of the first round, so this load must also replace what
    // was there. The character is tried as plain text, as a list item and as a map key.
    written.m_string = withNul;
    written.m_names = std::vector<QString>{withNul};
    written.m_counts = std::map<QString, int>{{withNul, 1}};
    ASSERT_TRUE(written.Save(path));
    ASSERT_TRUE(read.Load(path));
    EXPECT_EQ(*read.m_string, "ab");
    EXPECT_EQ(*read.m_names, std::vector<QString>{"ab"});
    EXPECT_EQ(*read.m_counts, (std::map<QString, int>{{"ab", 1}}));
}

// Four numeric options reading the same text, each with a default that no
// row expects, so that "read as 0" and "fell back" tell apart.
class NumbersConfig : public RecordingConfig {
public:
    NumbersConfig() : RecordingConfig("Numbers") { Register({&m_int, &m_int64, &m_float, &m_double}); }
    COption<int> m_int{"I", -1};
    COption<int64_t> m_int64{"L", -1};
    COption<float> m_float{"F", -1};
    COption<double> m_double{"D", -1};
};

TEST(OptionFile, NumbersReadAsTheCLibraryReadsThem)
{
    struct Row {
        const char* text;
        int asInt;
        int64_t asInt64;
        double asDouble;
    };
    // Leading blanks are skipped and reading stops at the first character that does not fit, so
    // "12abc" is 12 and "abc" is 0. "0x1A" is 0 for the integers, which stop at the x, but 26 for
    // the floating types. Too large a number stops at the limit of its type: "99999999999" gives
    // INT_MAX as int and its exact value as int64_t.
    const Row rows[] = {
        {"42", 42, 42, 42},
        {" \t\n-17", -17, -17, -17},
        {"+8", 8, 8, 8},
        {"12abc", 12, 12, 12},
        {"abc", 0, 0, 0},
        {"2,5", 2, 2, 2},
        {"2.75", 2, 2, 2.75},
        {"1e3", 1, 1, 1000},
        {"0x1A", 0, 0, 26},
        {"- 5", 0, 0, 0},
        {"99999999999", INT_MAX, 99999999999LL, 99999999999.0},
        {"-99999999999999999999", INT_MIN, INT64_MIN, -1e20},
        {"9223372036854775807", INT_MAX, INT64_MAX, 9223372036854775807.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The same text goes into all four elements, so one row shows how each type reads it.
        const QByteArray body = QByteArray("<I>") + row.text + "</I><L>" + row.text + "</L><F>" + row.text +
                                "</F><D>" + row.text + "</D>";
        const QByteArray xml = Document("Numbers", body);
        NumbersConfig config;
        ASSERT_TRUE(config.LoadFromString(xml.constData(), size_t(xml.size())));
        EXPECT_EQ(*config.m_int, row.asInt);
        EXPECT_EQ(*config.m_int64, row.asInt64);
        // The expected double is narrowed to float first, because 99999999999 has no exact float.
        EXPECT_EQ(*config.m_float, float(row.asDouble));
        EXPECT_EQ(*config.m_double, row.asDouble);
    }
}

TEST(OptionFile, NumbersAreWrittenInDecimalAndFloatsWithSixDecimals)
{
    struct Row {
        int asInt;
        int64_t asInt64;
        float asFloat;
        double asDouble;
        const char* expected;
    };
    // Rounding happens at the sixth decimal: 0.0000004 becomes 0.000000 and 1.9999999 becomes
    // 2.000000. Large doubles are written out in full, without an exponent.
    const Row rows[] = {
        {0, 0, 2.0f, 2.0, "<I>0</I><L>0</L><F>2.000000</F><D>2.000000</D>"},
        {-5, -9000000000LL, 0.1f, 0.1, "<I>-5</I><L>-9000000000</L><F>0.100000</F><D>0.100000</D>"},
        {INT_MAX, INT64_MIN, -1.5f, 1e10, "<I>2147483647</I><L>-9223372036854775808</L><F>-1.500000</F><D>10000000000.000000</D>"},
        {1, 1, 0.0000004f, 1.9999999, "<I>1</I><L>1</L><F>0.000000</F><D>2.000000</D>"},
    };
    QTemporaryDir folder;
    const QString path = folder.filePath("numbers.xml");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        NumbersConfig config;
        config.m_int = row.asInt;
        config.m_int64 = row.asInt64;
        config.m_float = row.asFloat;
        config.m_double = row.asDouble;
        ASSERT_TRUE(config.Save(path));
        // Both sides lose their layout, so a row can give its elements on one line. Indentation is
        // covered by the byte-for-byte tests.
        EXPECT_EQ(Compact(ReadBytes(path)).toStdString(),
                  Compact(Document("Numbers", row.expected)).toStdString());
    }
}

bool IsBool(const int& value)
{
    return value == 0 || value == 1;
}

bool IsNotEmpty(const QString& text)
{
    return !text.isEmpty();
}

class ScalarConfig : public RecordingConfig {
public:
    ScalarConfig() : RecordingConfig("Scalars") { Register({&m_log, &m_interval, &m_title}); }
    // A value that its check refuses is replaced by the default when loading; here anything but 0
    // and 1 turns into 1.
    COption<int> m_log{"Log", 1, IsBool};
    COption<float> m_interval{"BanInterval", 2.0f, InBanRange};
    COption<QString> m_title{"Title", Str("默认"), IsNotEmpty};

protected:
    // Lets the hook test tell whether a hook ran before or after the values changed.
    std::string Probe() const override { return " Log=" + std::to_string(*m_log); }
};

// A file larger than its configuration's limit is not read (a settings path
// naming a huge or endless file must not fill the memory), and counts as a
// file that could not be read: the save keeps it aside.
TEST(OptionFile, AFileAboveTheLimitIsNotRead)
{
    class Limited : public ScalarConfig {
    public:
        // The limit has to be in place before Load, hence the constructor.
        explicit Limited(size_t limit) { m_maxFileBytes = limit; }
    };
    QTemporaryDir folder;
    const QString path = folder.filePath("limited.xml");
    const QByteArray xml = Document("Scalars", "<Log>0</Log><!-- padding -->");
    WriteBytes(path, xml);

    // The limit is inclusive: a file of exactly that many bytes is read, and one byte less refuses
    // it. Log is 0 in the file and 1 by default, which shows which of the two happened.
    Limited fits(size_t(xml.size()));
    EXPECT_TRUE(fits.Load(path));
    EXPECT_EQ(*fits.m_log, 0);

    Limited tooSmall(size_t(xml.size()) - 1);
    EXPECT_FALSE(tooSmall.Load(path));
    EXPECT_EQ(*tooSmall.m_log, 1);
    ASSERT_TRUE(tooSmall.Save(path));
    // The file kept aside is complete although the refused load took nothing from it.
    EXPECT_EQ(ReadBytes(path + ".damaged"), xml);

    // The limit of every other file is far above any real settings file.
    EXPECT_GE(CConfigBase::DEFAULT_MAX_FILE_BYTES, size_t(200) << 20);
}

TEST(OptionFile, AnOptionWithoutUsableTextTakesItsDefaultAlone)
{
    struct Row {
        const char* body;
        int log;
        float interval;
        const char* title;
    };
    const char* const DEFAULT_TITLE = "默认";
    // No text, blanks alone, or text that comes only after a comment or child element counts as no
    // value, so the default applies. "abc" is text: it reads as 0, which IsBool accepts, so Log
    // becomes 0 and not 1. "2,5" stops at the comma and gives 2. Of repeated elements the first
    // counts, and names match only in the same case and directly under the root.
    const Row rows[] = {
        {"<Log>0</Log><BanInterval>5.5</BanInterval><Title>t</Title>", 0, 5.5f, "t"},
        {"<Title>t</Title>", 1, 2.0f, "t"},
        {"<Log></Log><BanInterval/><Title></Title>", 1, 2.0f, DEFAULT_TITLE},
        {"<Log>   </Log><BanInterval>\n</BanInterval>", 1, 2.0f, DEFAULT_TITLE},
        {"<Log><!-- off -->0</Log><BanInterval><x/>3</BanInterval>", 1, 2.0f, DEFAULT_TITLE},
        {"<Log>abc</Log><BanInterval>2,5</BanInterval>", 0, 2.0f, DEFAULT_TITLE},
        {"<Log>7</Log><BanInterval>61</BanInterval><Title>kept</Title>", 1, 2.0f, "kept"},
        {"<Log>0</Log><Log>1</Log><BanInterval>1</BanInterval><BanInterval>9</BanInterval>", 0, 1.0f, DEFAULT_TITLE},
        {"<Unknown>1</Unknown><Title>z</Title><Log>0</Log><Extra><Log>1</Log></Extra>", 0, 2.0f, "z"},
        {"<log>0</log><Wrapper><Log>0</Log></Wrapper>", 1, 2.0f, DEFAULT_TITLE},
        {"<Title> </Title>", 1, 2.0f, DEFAULT_TITLE},
        {"<Title>&lt;a&gt; &amp;&#32;&#x4E2D;</Title>", 1, 2.0f, "<a> & 中"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        ScalarConfig config;
        // These values differ from the defaults, so an option without usable text has to be reset,
        // not just left alone.
        config.m_log = 0;
        config.m_interval = 33.0f;
        config.m_title = "stale";
        const QByteArray xml = Document("Scalars", row.body);
        // Succeeds even when no option found a value: only the document as a whole decides the
        // result.
        EXPECT_TRUE(config.LoadFromString(xml.constData(), size_t(xml.size())));
        EXPECT_EQ(*config.m_log, row.log);
        EXPECT_EQ(*config.m_interval, row.interval);
        EXPECT_EQ(*config.m_title, Str(row.title));
        EXPECT_EQ(config.TakeHooks().size(), 2u);
    }
}

TEST(OptionFile, UnreadableFilesGiveEveryDefault)
{
    QTemporaryDir folder;
    const QByteArray valid = QUORRIN_EXAMPLE;
    const QByteArray entry = "<item><value>someone</value></item>\n";
    // The item is 36 bytes long, so about 1.46 million copies make up the 50 MB. That stays under
    // the size limit, so the failure has to come from the missing end tags, after a great deal has
    // been read.
    const QByteArray huge = UTF8_DECLARATION + "<Quorrin>\n<Enable>0</Enable><Name>" +
                            entry.repeated(50 * 1024 * 1024 / entry.size());
    QByteArray deep = "<Quorrin><Enable>0</Enable>";
    // As many end tags follow as start tags, so the depth is the only thing wrong with this text.
    for (int i = 0; i < 200; ++i)
        deep += "<a>";
    for (int i = 0; i < 200; ++i)
        deep += "</a>";
    deep += "</Quorrin>";

    struct Row {
        const char* name;
        QByteArray bytes;
        // Makes what is not a file of these bytes.
        std::function<void(const QString& path)> makeOther;
    };
    // The pipe row is there because opening a pipe without a writer for reading normally blocks,
    // which would hang the load. The binary row gives its length of 14 explicitly, since a C
    // string would end at the first zero byte. Rows with a valid document under the wrong root
    // check that Enable 0 is not picked up from it.
    const Row rows[] = {
        {"missing file", {}, [](const QString&) {}},
        {"folder", {}, [](const QString& path) { QDir().mkpath(path); }},
        {"pipe", {}, [](const QString& path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); }},
        {"empty file", "", nullptr},
        {"blank file", " \n\t\n", nullptr},
        {"malformed", "<Quorrin><Enable>0</Quorrin>", nullptr},
        {"truncated", valid.left(valid.size() / 2), nullptr},
        {"only declaration", UTF8_DECLARATION, nullptr},
        {"other root", Document("Global", "<Enable>0</Enable>"), nullptr},
        {"root in other case", Document("quorrin", "<Enable>0</Enable>"), nullptr},
        {"root not at top", Document("Global", "<Quorrin><Enable>0</Enable></Quorrin>"), nullptr},
        {"binary", QByteArray("\x00\xff\xfe<Quorrin>\x00\x01", 14), nullptr},
        {"nested too deep", deep, nullptr},
        {"50 MB cut short", huge, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row's index goes into the name, so each row has a path of its own and never meets
        // the file of another.
        const QString path = folder.filePath(QString("case %1.xml").arg(&row - rows));
        if (row.makeOther)
            row.makeOther(path);
        else
            WriteBytes(path, row.bytes);
        QuorrinConfig config;
        config.Fill(0, 1, 9.0f, {"stale"}, {"1"}, 1);
        EXPECT_FALSE(config.Load(path));
        config.ExpectDefaults();
        EXPECT_EQ(config.TakeHooks(), ONE_PAIR);

        const QByteArray& bytes = row.bytes;
        // The first load has put the defaults in place, so stale values are needed again for the
        // second way of loading to prove anything. Rows without a file pass an empty text here.
        config.Fill(0, 1, 9.0f, {"stale"}, {"1"}, 1);
        EXPECT_FALSE(config.LoadFromString(bytes.constData(), size_t(bytes.size())));
        config.ExpectDefaults();
        EXPECT_EQ(config.TakeHooks(), ONE_PAIR);
    }
}

// Saving after a failed load writes the defaults; what the damaged file held
// is kept beside it for the user to recover.
TEST(OptionFile, SavingOverAFileThatCouldNotBeReadKeepsACopyOfIt)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("plan.xml");
    // Without its last end tag the file no longer parses, though all its values are still there to
    // recover.
    const QByteArray damaged = QByteArray(QUORRIN_EXAMPLE).replace("</Quorrin>", "");
    WriteBytes(path, damaged);

    QuorrinConfig config;
    ASSERT_FALSE(config.Load(path));
    // The option is changed between the failed load and the save, which must not stop the old file
    // from being kept.
    config.m_name = std::vector<QString>{Str("新名单")};
    ASSERT_TRUE(config.Save(path));
    EXPECT_EQ(ReadBytes(path + ".damaged"), damaged);
    QuorrinConfig reread;
    ASSERT_TRUE(reread.Load(path));
    EXPECT_EQ(*reread.m_name, std::vector<QString>{Str("新名单")});

    // Once kept, later saves replace the file as usual; a file read well
    // or not there at all is never copied.
    ASSERT_TRUE(config.Save(path));
    ASSERT_TRUE(reread.Save(path));
    QuorrinConfig fresh;
    EXPECT_FALSE(fresh.Load(folder.filePath("missing.xml")));
    ASSERT_TRUE(fresh.Save(folder.filePath("missing.xml")));
    // Four saves have succeeded by now, and only the first of them added a copy.
    EXPECT_EQ(FolderEntries(folder.path()), (QStringList{"missing.xml", "plan.xml", "plan.xml.damaged"}));

    // A second damaged file gets a name of its own.
    WriteBytes(path, "<Quorrin>");
    ASSERT_FALSE(config.Load(path));
    ASSERT_TRUE(config.Save(path));
    // The first copy holds other content and must not be overwritten, so the next one gets ".2".
    EXPECT_EQ(ReadBytes(path + ".damaged.2"), "<Quorrin>");
    EXPECT_EQ(ReadBytes(path + ".damaged"), damaged);

    // Without room for the copy, the damaged file stays as it is.
    WriteBytes(path, "<Quorrin>");
    ASSERT_FALSE(config.Load(path));
    // Without write permission on the folder no new entry can be created, neither the copy nor a
    // temporary.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0500), 0);
    // Root passes this test whatever the mode is, and the save could then succeed, so the
    // expectations apply only where the folder is really closed.
    if (::access(QFile::encodeName(folder.path()).constData(), W_OK) != 0) {
        EXPECT_FALSE(config.Save(path));
        EXPECT_EQ(ReadBytes(path), "<Quorrin>");
    }
    ::chmod(QFile::encodeName(folder.path()).constData(), 0700);
}

TEST(OptionFile, HooksBracketEveryBulkChangeOnceAndSaveCallsNone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("scalars.xml");
    const QByteArray xml = Document("Scalars", "<Log>0</Log>");
    WriteBytes(path, xml);
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(xml.constData(), size_t(xml.size())), tinyxml2::XML_SUCCESS);

    struct Row {
        const char* name;
        std::function<bool(ScalarConfig&)> change;
        bool result;
        std::vector<std::string> hooks;
    };
    // Each row starts with one Log value and ends with the other, so OnChange must show the old
    // one and PostChange the new one. The missing path shows that a failed load is bracketed as
    // well, because it changes the options to their defaults.
    const Row rows[] = {
        {"Load(path)", [&](ScalarConfig& c) { return c.Load(path); }, true, {"OnChange Log=1", "PostChange Log=0"}},
        {"Load(document)", [&](ScalarConfig& c) { return c.Load(document); }, true,
         {"OnChange Log=1", "PostChange Log=0"}},
        {"LoadFromString", [&](ScalarConfig& c) { return c.LoadFromString(xml.constData(), size_t(xml.size())); },
         true, {"OnChange Log=1", "PostChange Log=0"}},
        {"UseDefault", [](ScalarConfig& c) { c.m_log = 0; c.UseDefault(); return true; }, true,
         {"OnChange Log=0", "PostChange Log=1"}},
        {"Load(missing path)", [&](ScalarConfig& c) { c.m_log = 0; return c.Load(path + ".missing"); }, false,
         {"OnChange Log=0", "PostChange Log=1"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScalarConfig config;
        config.m_log = 1;
        EXPECT_EQ(row.change(config), row.result);
        EXPECT_EQ(config.TakeHooks(), row.hooks);
    }

    ScalarConfig config;
    config.UseDefault();
    // Drops the pair that UseDefault recorded, so that the check below sees the save alone.
    config.TakeHooks();
    EXPECT_TRUE(config.Save(folder.filePath("saved.xml")));
    EXPECT_TRUE(config.TakeHooks().empty());
}

// The same settings as a file of an older version would hold them.
class LegacyConfig : public RecordingConfig {
public:
    // The four options take their text by different routes: a plain string, list items, map keys
    // and the text of a keyword. A decoding step missing from one of them shows up separately.
    LegacyConfig() : RecordingConfig("User") { Register({&m_title, &m_names, &m_authors, &m_keyword}); }
    COption<QString> m_title{"Title", QString()};
    COption<std::vector<QString>> m_names{"Names", {}};
    COption<std::map<QString, int>> m_authors{"Authors", {}};
    COption<RegexText> m_keyword{"Keyword", RegexText()};
};

TEST(OptionFile, DeclaredGbkTextIsDecodedAsCodePage936)
{
    const QByteArray gbk = "\xD6\xD0\xCE\xC4";   // 中文
    const QByteArray utf8 = "中文";
    struct Row {
        QByteArray declaration;
        QByteArray bytes;
    };
    // The encoding name is matched without regard to case, and further attributes may follow it.
    // In single quotes it is not recognised and the bytes are taken as UTF-8, like those of a file
    // without any declaration.
    const Row rows[] = {
        {"<?xml version=\"1.0\" encoding=\"GB2312\"?>", gbk},
        {"<?xml version=\"1.0\" encoding=\"gbk\"?>", gbk},
        {"<?xml version=\"1.0\" encoding=\"gB2312\" standalone=\"yes\"?>", gbk},
        {"<?xml version=\"1.0\" encoding='gbk'?>", utf8},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", utf8},
        {"<?xml version=\"1.0\"?>", utf8},
        {"", utf8},
    };
    QTemporaryDir folder;
    const QString saved = folder.filePath("user.xml");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.declaration.toStdString());
        const QByteArray body = "<Title>" + row.bytes + "</Title><Names><item><value>" + row.bytes +
                                "</value></item></Names><Authors><item><key>" + row.bytes +
                                "</key><value>1</value></item></Authors><Keyword><Text>" + row.bytes +
                                "</Text></Keyword>";
        // In the last row the declaration is empty, so the text starts with a line end before the
        // root.
        const QByteArray xml = Document("User", body, row.declaration + "\n");
        LegacyConfig config;
        ASSERT_TRUE(config.LoadFromString(xml.constData(), size_t(xml.size())));
        const QString expected = Str("中文");
        EXPECT_EQ(*config.m_title, expected);
        EXPECT_EQ(*config.m_names, std::vector<QString>{expected});
        EXPECT_EQ(*config.m_authors, (std::map<QString, int>{{expected, 1}}));
        EXPECT_EQ(config.m_keyword->text, expected);

        // An option read on its own, outside a Load, decodes the same way.
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        ASSERT_EQ(document.Parse(xml.constData(), size_t(xml.size())), tinyxml2::XML_SUCCESS);
        // The call receives only an element and a name, with no word about the encoding.
        EXPECT_EQ(ReadChildOption<QString>(*document.FirstChildElement("User"), "Title"), expected);

        // Saving writes UTF-8 under a UTF-8 declaration, whatever was read.
        ASSERT_TRUE(config.Save(saved));
        const QByteArray file = ReadBytes(saved);
        EXPECT_TRUE(file.startsWith(UTF8_DECLARATION));
        EXPECT_TRUE(file.contains("<Title>" + utf8 + "</Title>"));
        // The four bytes are not valid UTF-8, so finding them would mean that undecoded input was
        // copied to the output.
        EXPECT_FALSE(file.contains(gbk));
    }
}

TEST(OptionFile, InvalidBytesSpoilNoOtherValue)
{
    struct Row {
        const char* name;
        QByteArray declaration;
        QByteArray title;
        const char* survivingText;
    };
    // The second title ends in the middle of a sequence and the third ends with a byte that could
    // start a GBK pair. A decoder that took the next byte along would swallow the "<" of the end
    // tag. A null text means that the title itself is not checked.
    const Row rows[] = {
        {"bad UTF-8", UTF8_DECLARATION, "ok\xff\xfe\xc0 tail", " tail"},
        {"cut UTF-8 sequence", UTF8_DECLARATION, "ok\xe4\xb8", "ok"},
        {"bad GBK", "<?xml version=\"1.0\" encoding=\"gbk\"?>\n", "\x81\x20\xff\xd6", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray xml =
            Document("User", "<Title>" + row.title + "</Title><Names><item><value>next</value></item></Names>",
                     row.declaration);
        LegacyConfig config;
        ASSERT_TRUE(config.LoadFromString(xml.constData(), size_t(xml.size())));
        if (row.survivingText) {
            EXPECT_TRUE(config.m_title->contains(Str(row.survivingText))) << config.m_title->toStdString();
        }
        // This is the point of each row: the element after the spoilt one still reads correctly.
        EXPECT_EQ(*config.m_names, std::vector<QString>{"next"});
    }
}

bool HasNoRefusedName(const std::vector<QString>& names)
{
    // The whole list is judged at once, so a single refused name rejects all of it. An empty list
    // passes.
    return std::find(names.begin(), names.end(), Str("拒绝")) == names.end();
}

bool HasNoNegativeCount(const std::map<int64_t, int>& counts)
{
    // True for an empty map, so an empty element is accepted and does not bring the default back.
    return std::all_of(counts.begin(), counts.end(), [](const auto& pair) { return pair.second >= 0; });
}

class ContainerConfig : public RecordingConfig {
public:
    ContainerConfig() : RecordingConfig("Lists") { Register({&m_names, &m_ids, &m_reply}); }
    // None of the defaults is empty, so an option read as empty can be told from one that fell
    // back.
    COption<std::vector<QString>> m_names{"Names", {Str("默认")}, HasNoRefusedName};
    COption<std::set<int64_t>> m_ids{"Ids", {1}};
    COption<std::map<int64_t, int>> m_reply{"Reply", {{1, 1}}, HasNoNegativeCount};
};

TEST(OptionContainers, ItemsAreReadAsTheFileListsThem)
{
    using Names = std::vector<QString>;
    using Ids = std::set<int64_t>;
    using Reply = std::map<int64_t, int>;
    const Names defaultNames{Str("默认")};
    struct Row {
        const char* body;
        Names names;
        Ids ids;
        Reply reply;
    };
    // An element without items gives an empty container, while a missing element gives the
    // default. Children other than item are skipped, and an item without a value counts as "" or
    // 0. For a repeated map key the later value wins, so 7 ends as 2. Key and value may come in
    // either order. If the check refuses one entry, the whole container falls back: the valid pair
    // 7 and 1 goes with the refused 8 and -1.
    const Row rows[] = {
        {"<Names><item/></Names><Ids/><Reply></Reply>", {""}, {}, {}},
        {"<Names><item><value>a</value></item><other><value>x</value></other><item><value>b</value></item>"
         "<item><note>n</note></item></Names>",
         {"a", "b", ""}, {1}, {{1, 1}}},
        {"<Names><item><value>a</value></item><item><value>拒绝</value></item></Names>", defaultNames, {1}, {{1, 1}}},
        {"<Ids><item><value>5</value></item><item><value>5</value></item><item><value>-3</value></item></Ids>",
         defaultNames, {-3, 5}, {{1, 1}}},
        {"<Ids><item><value>x</value></item><item><value></value></item></Ids>", defaultNames, {0}, {{1, 1}}},
        {"<Reply><item><key>7</key><value>1</value></item><item><key>3</key><value>9</value></item>"
         "<item><key>7</key><value>2</value></item></Reply>",
         defaultNames, {1}, {{3, 9}, {7, 2}}},
        {"<Reply><item><value>4</value></item><item><key>9</key></item><item><value>5</value><key>8</key></item>"
         "</Reply>",
         defaultNames, {1}, {{0, 4}, {9, 0}, {8, 5}}},
        {"<Reply><item><key>7</key><value>1</value></item><item><key>8</key><value>-1</value></item></Reply>",
         defaultNames, {1}, {{1, 1}}},
        {"<Names>text<item><value>a</value></item></Names><Reply>5</Reply>", {"a"}, {1}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        ContainerConfig config;
        // A load must replace the old content and not add to it, so 99 may not appear in any
        // result.
        config.m_names = Names{"stale"};
        config.m_ids = Ids{99};
        config.m_reply = Reply{{99, 99}};
        const QByteArray xml = Document("Lists", row.body);
        EXPECT_TRUE(config.LoadFromString(xml.constData(), size_t(xml.size())));
        EXPECT_EQ(*config.m_names, row.names);
        EXPECT_EQ(*config.m_ids, row.ids);
        EXPECT_EQ(*config.m_reply, row.reply);
    }
}

TEST(OptionContainers, SetsAndMapsAreWrittenInAscendingOrder)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("lists.xml");
    ContainerConfig config;
    // A list keeps its order and its duplicates, unlike the set and the map below.
    config.m_names = std::vector<QString>{"z", "a", "z"};
    // Ordering is by number, so 4 comes before 30, which an ordering by text would reverse.
    config.m_ids = std::set<int64_t>{30, -2, 4};
    config.m_reply = std::map<int64_t, int>{{20, 1}, {-5, 2}};
    ASSERT_TRUE(config.Save(path));
    const QByteArray compact = Compact(ReadBytes(path));
    EXPECT_TRUE(compact.contains("<Names><item><value>z</value></item><item><value>a</value></item>"
                                 "<item><value>z</value></item></Names>"));
    EXPECT_TRUE(compact.contains("<Ids><item><value>-2</value></item><item><value>4</value></item>"
                                 "<item><value>30</value></item></Ids>"));
    EXPECT_TRUE(compact.contains("<Reply><item><key>-5</key><value>2</value></item>"
                                 "<item><key>20</key><value>1</value></item></Reply>"));
}

// Containers of numbers and strings read their elements straight from the
// text when it has the plain form the writer produces, and from the document
// tree otherwise. These files put the elements where only a careful reading
// finds the right one.
TEST(OptionContainers, TextReadingFindsTheSameElementsAsTheTree)
{
    using Ids = std::set<int64_t>;
    // In most rows 7 is the decoy and 8 the value to be found. The second fragment has blanks and
    // different line ends between its tags and still counts as plain.
    const QByteArray seven = "<Ids><item><value>7</value></item></Ids>";
    const QByteArray eight = "<Ids>\n\t<item>  <value>8</value>\r\n</item></Ids>";
    struct Row {
        const char* name;
        QByteArray xml;
        bool loads;
        Ids ids;
    };
    // The decoys hide an Ids element where a plain text search would find it. Rows that do not
    // load expect the default {1}, even if the 8 had already been seen. The cut at 60 bytes falls
    // inside the first item: 39 for the declaration, 7 for <Lists> and 14 of the list. The NUL row
    // states its 41 bytes because the literal contains a zero.
    const Row rows[] = {
        {"plain", Document("Lists", eight), true, {8}},
        {"first of two", Document("Lists", seven + eight), true, {7}},
        {"first not plain", Document("Lists", "<Ids><item><!--x--><value>7</value></item></Ids>" + eight), true, {7}},
        {"in a comment", Document("Lists", "<!--" + seven + "-->" + eight), true, {8}},
        {"in CDATA", Document("Lists", "<![CDATA[" + seven + "]]>" + eight), true, {8}},
        {"declaration inside the root", Document("Lists", "<?note " + seven + "?>" + eight), false, {1}},
        {"nested deeper", Document("Lists", "<Other>" + seven + "</Other>" + eight), true, {8}},
        {"after an empty element", Document("Lists", "<Other/>" + eight), true, {8}},
        {"attribute holding markup", Document("Lists", "<Other note=\"a>b<Ids>\" x='/>'/>" + eight), true, {8}},
        {"root with attributes", "<Lists version=\"2\">" + eight + "</Lists>", true, {8}},
        {"byte-order mark and comments", "\xEF\xBB\xBF" + UTF8_DECLARATION + "<!-- c -->\n" + Document("Lists", eight, ""),
         true, {8}},
        {"another element before the root", "<Other/>" + Document("Lists", eight, ""), true, {8}},
        {"a second root", Document("Lists", eight) + Document("Lists", seven, ""), true, {8}},
        {"character reference", Document("Lists", "<Ids><item><value>&#56;</value></item></Ids>"), true, {8}},
        {"tag with a blank", Document("Lists", "<Ids><item ><value>8</value></item></Ids>"), true, {8}},
        {"end tag with a blank", Document("Lists", "<Ids><item><value>8</value ></item></Ids>"), true, {8}},
        // "< /Other>" ends Other for the XML library, so the root ends before Ids.
        {"blank after a tag's opening", Document("Lists", "<Other>< /Other>") + "</x>" + seven + "</>", true, {1}},
        {"unclosed after it", Document("Lists", eight + "<Names>"), false, {1}},
        {"unclosed inside it", Document("Lists", "<Ids><item><value>8</value></Ids>"), false, {1}},
        {"mismatched inside it", Document("Lists", "<Ids><item><value>8</item></value></Ids>"), false, {1}},
        {"cut short inside it", Document("Lists", eight).left(60), false, {1}},
        {"NUL inside it", Document("Lists", QByteArray("<Ids><item><value>8\0</value></item></Ids>", 41)), false, {1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ContainerConfig config;
        // 99 is neither in a row nor a default, so it would reveal a set that was left untouched.
        config.m_ids = Ids{99};
        EXPECT_EQ(config.LoadFromString(row.xml.constData(), size_t(row.xml.size())), row.loads);
        EXPECT_EQ(*config.m_ids, row.ids);
        // One pair is expected whether the text was enough, the tree had to be read after it, or
        // the load failed.
        EXPECT_EQ(config.TakeHooks(), ONE_PAIR);
    }

    // Texts as the XML library reads them: line ends normalised, blanks
    // alone no text, references resolved, other blanks kept.
    const std::pair<QByteArray, QString> texts[] = {
        {"a\r\nb\rc", "a\nb\nc"},
        {" \t\n ", ""},
        {"&lt;x&gt; &#x4E2D;", Str("<x> 中")},
        {"\t x \t", "\t x \t"},
    };
    for (const auto& [text, expected] : texts) {
        SCOPED_TRACE(text.toStdString());
        const QByteArray xml = Document("Lists", "<Names><item><value>" + text + "</value></item></Names>");
        ContainerConfig config;
        ASSERT_TRUE(config.LoadFromString(xml.constData(), size_t(xml.size())));
        // The item of blanks still yields one entry, an empty string; only its text is dropped.
        EXPECT_EQ(*config.m_names, std::vector<QString>{expected});
    }
}

TEST(OptionContainers, TextAndTreeGiveTheSameValuesAndBytes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("every.xml");
    EveryTypeConfig written;
    written.m_names = AWKWARD_TEXTS;
    written.m_users = std::set<QString>(AWKWARD_TEXTS.begin(), AWKWARD_TEXTS.end());
    written.m_ids = std::set<int64_t>{INT64_MIN, 0, INT64_MAX};
    written.m_counts = std::map<QString, int>{{"", -1}, {"a&b", 2}, {Str("用户"), 3}};
    written.m_replies = std::map<int64_t, int>{{1, 2}, {3, 4}};
    // Line ends are normalised on reading, so the lone "\r" can survive only if it was not written
    // as a raw character.
    written.m_authors = std::map<int64_t, QString>{{1, " x "}, {2, ""}, {3, "\r"}};
    ASSERT_TRUE(written.Save(path));

    // A comment inside every item keeps the containers off the plain path.
    QByteArray treeOnly = ReadBytes(path);
    // Markup inside the values was escaped on saving, so this replaces only real tags and leaves
    // the texts alone.
    treeOnly.replace("<item>", "<item><!-- -->");
    // Makes sure something was replaced; otherwise both readings would take the same way and the
    // comparison would mean nothing.
    ASSERT_NE(treeOnly, ReadBytes(path));
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    ASSERT_EQ(document.Parse(treeOnly.constData(), size_t(treeOnly.size())), tinyxml2::XML_SUCCESS);

    EveryTypeConfig fromText;
    EveryTypeConfig fromTree;
    EveryTypeConfig fromDocument;
    ASSERT_TRUE(fromText.Load(path));
    ASSERT_TRUE(fromTree.LoadFromString(treeOnly.constData(), size_t(treeOnly.size())));
    ASSERT_TRUE(fromDocument.Load(document));
    // The three objects were filled from the plain text, from the text that needs the tree, and
    // from a document parsed beforehand. Comparing each with what was written also shows that they
    // agree with one another.
    for (const EveryTypeConfig* read : {&fromText, &fromTree, &fromDocument}) {
        EXPECT_EQ(*read->m_names, *written.m_names);
        EXPECT_EQ(*read->m_users, *written.m_users);
        EXPECT_EQ(*read->m_ids, *written.m_ids);
        EXPECT_EQ(*read->m_counts, *written.m_counts);
        EXPECT_EQ(*read->m_replies, *written.m_replies);
        EXPECT_EQ(*read->m_authors, *written.m_authors);
    }

    // Printed straight or built as elements and printed by the XML library,
    // an option comes out the same (texts the library prints unchanged).
    EveryTypeConfig plain;
    plain.m_names = std::vector<QString>{"a", "", " b ", "<&>", Str("中文")};
    plain.m_replies = std::map<int64_t, int>{{-1, 0}, {9000000000LL, 5}};
    plain.m_authors = std::map<int64_t, QString>{{1, ""}, {2, "x y"}};
    ASSERT_TRUE(plain.Save(path));
    const QByteArray saved = ReadBytes(path);
    // The users were never set, so the empty container is compared as well.
    const COptionBase* options[] = {&plain.m_names, &plain.m_replies, &plain.m_authors, &plain.m_users};
    for (const COptionBase* option : options) {
        SCOPED_TRACE(option->m_name.toStdString());
        tinyxml2::XMLDocument tree;
        tinyxml2::XMLElement* root = tree.NewElement("Every");
        tree.InsertEndChild(root);
        option->Write(*root);
        // Without a file the printer collects its output in memory. Depth 1 indents the element as
        // a child of the root, which is how it stands in the saved file.
        tinyxml2::XMLPrinter printer(nullptr, false, 1);
        // Only the option's own element is visited, so the root's tags stay out of the output.
        root->FirstChildElement()->Accept(&printer);
        // The line end in front ties the match to the start of a line, so the indentation has to
        // agree too.
        EXPECT_TRUE(saved.contains(QByteArray("\n") + printer.CStr())) << printer.CStr();
    }
}

// A file of many megabytes is read from disk while the text already read is
// given back; whatever breaks the plain form late in the file, every value
// still comes back as saved.
class ReplyFirstConfig : public ContainerConfig {
public:
    // The base constructor has already registered the three options. This call replaces that list
    // with the same ones, so that the big map is written and read first.
    ReplyFirstConfig() { Register({&m_reply, &m_ids, &m_names}); }
};

TEST(OptionContainers, LargeFilesReadWholeWhereverThePlainFormEnds)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("large.xml");
    ReplyFirstConfig written;
    std::map<int64_t, int> reply;
    // The keys begin above the 32-bit range and rise by 7, and the values run from 0 to 999, so a
    // lost or shifted entry changes the map.
    for (int64_t tid = 0; tid < 200000; ++tid)
        reply.emplace(9000000000LL + tid * 7, int(tid % 1000));
    written.m_reply = reply;
    written.m_names = std::vector<QString>{Str("甲"), "b"};
    written.m_ids = std::set<int64_t>{4, 5};
    ASSERT_TRUE(written.Save(path));
    const QByteArray saved = ReadBytes(path);
    // Guards the purpose of the test: a more compact format could otherwise shrink the file below
    // 8388608 bytes unnoticed.
    ASSERT_GT(saved.size(), 8 << 20);
    // Searches backwards from the end tag of the map. The comment is inserted at this position
    // plus 6, which is just behind "<item>".
    const qsizetype lastItem = saved.lastIndexOf("<item>", saved.indexOf("</Reply>"));
    ASSERT_GT(lastItem, 0);

    struct Row {
        const char* name;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"plain throughout", saved},
        // The big map is read (and given back) before the comment stops it.
        {"the map's last item not plain", QByteArray(saved).insert(lastItem + 6, "<!-- -->")},
        {"an option after the map not plain", QByteArray(saved).replace("<Ids>", "<Ids><!-- -->")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteBytes(path, row.bytes);
        ReplyFirstConfig read;
        ASSERT_TRUE(read.Load(path));
        EXPECT_EQ(*read.m_reply, reply);
        EXPECT_EQ(*read.m_names, *written.m_names);
        EXPECT_EQ(*read.m_ids, *written.m_ids);
        // Going over to the tree part way must not announce the change a second time.
        EXPECT_EQ(read.TakeHooks(), ONE_PAIR);
    }

    // Cut short after the map, the file gives every default, as a small one does.
    WriteBytes(path, saved.left(saved.indexOf("</Lists>")));
    ReplyFirstConfig cut;
    EXPECT_FALSE(cut.Load(path));
    EXPECT_EQ(*cut.m_reply, (std::map<int64_t, int>{{1, 1}}));
    EXPECT_EQ(*cut.m_ids, std::set<int64_t>{1});
}

// Records the boxes that libraries raise instead of showing them.
class MessageRecorder {
public:
    MessageRecorder()
    {
        // The notifier holds a pointer to this object and is removed in the destructor. A second
        // recorder alive at the same time would replace this one, and whichever ended first would
        // remove the notifier. Returning the default answer lets the caller carry on without
        // waiting for a user.
        SetNotifier([this](const MessageRequest& request) {
            std::lock_guard lock(m_mutex);
            m_texts.push_back(request.text);
            return request.defaultAnswer;
        });
    }
    ~MessageRecorder() { SetNotifier(nullptr); }
    std::vector<QString> Texts()
    {
        // Hands out a copy made under the lock, so the caller can look at it while further
        // messages come in.
        std::lock_guard lock(m_mutex);
        return m_texts;
    }

private:
    std::mutex m_mutex;
    std::vector<QString> m_texts;
};

bool HasKeyword(const RegexText& keyword)
{
    return !keyword.text.isEmpty();
}

class KeywordConfig : public RecordingConfig {
public:
    KeywordConfig() : RecordingConfig("Rule") { Register({&m_keyword, &m_required}); }
    COption<RegexText> m_keyword{"Keyword", RegexText(Str("默认"), false, false)};
    COption<RegexText> m_required{"Required", RegexText(Str("必填"), true, false), HasKeyword};
};

TEST(RegexTextOption, IsSetFromItsThreeChildren)
{
    const RegexText defaultKeyword(Str("默认"), false, false);
    const RegexText defaultRequired(Str("必填"), true, false);
    struct Row {
        const char* body;
        RegexText keyword;
        RegexText required;
        size_t messages;
    };
    // "yes" reads as 0 and "2" as true, because the flags are read as numbers. An empty element
    // gives an empty keyword, which Keyword accepts, while Required has a check and falls back. A
    // pattern that does not compile is kept with its text and flag and causes one message, hence 2
    // for the row with two of them.
    const Row rows[] = {
        {"<Keyword><IsRegex>1</IsRegex><IgnoreCase>1</IgnoreCase><Text>a+b</Text></Keyword>"
         "<Required><IsRegex>0</IsRegex><IgnoreCase>0</IgnoreCase><Text>x</Text></Required>",
         RegexText("a+b", true, true), RegexText("x", false, false), 0},
        {"<Keyword><Text>abc</Text><Extra>1</Extra></Keyword>", RegexText("abc", false, false), defaultRequired, 0},
        {"<Keyword><IgnoreCase>yes</IgnoreCase><IsRegex>2</IsRegex><Text>q</Text></Keyword>",
         RegexText("q", true, false), defaultRequired, 0},
        {"<Keyword/><Required/>", RegexText(), defaultRequired, 0},
        {"<Keyword><IsRegex>1</IsRegex><Text>(ab</Text></Keyword>"
         "<Required><IsRegex>1</IsRegex><Text>[x</Text></Required>",
         RegexText("(ab", true, false), RegexText("[x", true, false), 2},
        {"", defaultKeyword, defaultRequired, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        // Installed before the load, which is what raises the messages, and renewed for each row
        // so that counting starts at zero.
        MessageRecorder messages;
        KeywordConfig config;
        const QByteArray xml = Document("Rule", row.body);
        EXPECT_TRUE(config.LoadFromString(xml.constData(), size_t(xml.size())));
        EXPECT_EQ(*config.m_keyword, row.keyword);
        EXPECT_EQ(*config.m_required, row.required);
        const std::vector<QString> texts = messages.Texts();
        EXPECT_EQ(texts.size(), row.messages);
        if (row.messages) {
            // Keyword is registered before Required, so its message comes first.
            EXPECT_TRUE(texts.front().startsWith(Str("正则表达式错误：(ab\r\n"))) << texts.front().toStdString();
        }
    }
}

// --- Saving safely -------------------------------------------------------

// Root ignores file modes, and the cases below are about them: their child
// process runs as nobody then.
void DropPrivileges()
{
    if (::geteuid() != 0)
        return;
    // The order matters: changing the groups needs root, so the user id goes last. Exit code 2
    // differs from the 1 that the tests expect, so a failed switch is not mistaken for a failed
    // save.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        std::_Exit(2);
}

// Each test begins with a saved file of known bytes and a second, much larger configuration to
// save over it. The settings sit in a subfolder, so its mode can be changed without touching the
// temporary root.
class SafeSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_folder = m_root.filePath("settings");
        // QTemporaryDir creates its folder for the owner alone. The root is opened to others next,
        // because a child running as nobody has to pass through it.
        ASSERT_TRUE(QDir().mkpath(m_folder));
        ::chmod(QFile::encodeName(m_root.path()).constData(), 0755);
        m_path = m_folder + "/options2.xml";
        m_old.Fill(0, 1, 3.0f, {"old"}, {"1"}, 1);
        ASSERT_TRUE(m_old.Save(m_path));
        m_oldBytes = ReadBytes(m_path);
        // 2000 names of 39 characters take at least 78000 bytes, so the write cannot fit into the
        // 4096 bytes that the disk-full test allows.
        m_new.Fill(1, 0, 5.0f, std::vector<QString>(2000, "a much longer list of names than before"), {}, 0);
    }
    void TearDown() override
    {
        // Runs after failed tests too. The temporary folder could not be emptied while its
        // subfolder is read-only.
        SetMode(m_folder, 0755);
        SetMode(m_path, 0644);
    }

    static void SetMode(const QString& path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); }

    // The old file is exactly as it was and nothing was left beside it.
    void ExpectOldFileIntact()
    {
        EXPECT_EQ(ReadBytes(m_path), m_oldBytes);
        EXPECT_EQ(FolderEntries(m_folder), QStringList{"options2.xml"});
    }

    QTemporaryDir m_root;
    QString m_folder;
    QString m_path;
    QuorrinConfig m_old;
    QuorrinConfig m_new;
    QByteArray m_oldBytes;
};

TEST_F(SafeSave, ReplacesTheFileAndKeepsItsMode)
{
    // Differs from the usual 0644, so the mode has to be carried over to the new file on purpose.
    SetMode(m_path, 0600);
    ASSERT_TRUE(m_new.Save(m_path));
    EXPECT_EQ(FolderEntries(m_folder), QStringList{"options2.xml"});
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(m_path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    QuorrinConfig read;
    ASSERT_TRUE(read.Load(m_path));
    EXPECT_EQ(read.m_name->size(), 2000u);
    EXPECT_EQ(*read.m_banInterval, 5.0f);
}

TEST_F(SafeSave, FailsWithoutTouchingAnything)
{
    struct Row {
        const char* name;
        QString path;
    };
    // The folder that stands in the way is made empty, so the loop can show that the save put
    // nothing into it.
    ASSERT_TRUE(QDir().mkpath(m_folder + "/folder.xml"));
    const Row rows[] = {
        {"target is a folder", m_folder + "/folder.xml"},
        {"folder missing", m_folder + "/missing/options2.xml"},
        {"parent is a file", m_path + "/options2.xml"},
        {"empty path", QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(m_new.Save(row.path));
        EXPECT_EQ(ReadBytes(m_path), m_oldBytes);
        EXPECT_EQ(FolderEntries(m_folder), (QStringList{"folder.xml", "options2.xml"}));
        EXPECT_TRUE(FolderEntries(m_folder + "/folder.xml").isEmpty());
    }
}

TEST_F(SafeSave, ReadOnlyFolderKeepsTheOldFile)
{
    // The file itself stays writable; only new names are forbidden. A save that wrote into the old
    // file when it could not create a temporary would be caught here.
    SetMode(m_folder, 0555);
    // The block runs in a child process, so the change of user does not affect the remaining
    // tests. _Exit skips the destructors, which keeps the child from deleting the parent's
    // temporary folder. Code 1 means that Save returned false.
    EXPECT_EXIT(
        {
            DropPrivileges();
            std::_Exit(m_new.Save(m_path) ? 0 : 1);
        },
        ::testing::ExitedWithCode(1), "");
    ExpectOldFileIntact();
}

TEST_F(SafeSave, ReadOnlyFileIsNotReplaced)
{
    // In an open folder a rename succeeds whatever the mode of the file it replaces, so the save
    // has to respect the file's own write permission.
    SetMode(m_folder, 0777);
    SetMode(m_path, 0444);
    EXPECT_EXIT(
        {
            DropPrivileges();
            std::_Exit(m_new.Save(m_path) ? 0 : 1);
        },
        ::testing::ExitedWithCode(1), "");
    ExpectOldFileIntact();
}

// SIGXFSZ is ignored first, since by default it would end the process at the limit; ignored, it
// makes the write return an error. The limit is set in the child only, because a lowered hard
// limit cannot normally be raised again. It applies to root as well, so no change of user is
// needed.
TEST_F(SafeSave, DiskFullWhileWritingKeepsTheOldFile)
{
    // A file size limit makes the writes fail part way, as a full disk does.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit {};
            limit.rlim_cur = limit.rlim_max = 4096;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                std::_Exit(2);
            std::_Exit(m_new.Save(m_path) ? 0 : 1);
        },
        ::testing::ExitedWithCode(1), "");
    ExpectOldFileIntact();
}

TEST(SafeSaveThreads, SeveralThreadsSaveDifferentFiles)
{
    QTemporaryDir folder;
    constexpr int THREADS = 8;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // The number is captured by value because the loop goes on changing t. The folder can be a
        // reference, as the threads are joined before it goes away.
        threads.emplace_back([&folder, t] {
            QuorrinConfig config;
            for (int round = 0; round < 20; ++round) {
                // The list grows from 50 to 69 names over the rounds. The number t doubles as
                // interval and name, so content from another thread's file would show; it stays
                // within the allowed 0 to 60.
                config.Fill(1, 0, float(t), std::vector<QString>(size_t(50 + round), QString::number(t)), {}, 0);
                EXPECT_TRUE(config.Save(folder.filePath(QString("thread%1.xml").arg(t))));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < THREADS; ++t) {
        QuorrinConfig read;
        ASSERT_TRUE(read.Load(folder.filePath(QString("thread%1.xml").arg(t))));
        EXPECT_EQ(*read.m_banInterval, float(t));
        // 69 is 50 plus the last round, 19, so each file holds its thread's final save.
        EXPECT_EQ(*read.m_name, std::vector<QString>(69, QString::number(t)));
    }
    // One entry per thread means that no temporary was left behind.
    EXPECT_EQ(FolderEntries(folder.path()).size(), THREADS);
}

}   // namespace
