// The list pages as the moderator uses them: the buttons, the input prompt,
// the note, and the list files they export and import.

#include "GuiTestSupport.h"
#include "InputAnswer.h"

#include <dialogkit/InputDlg.h>
#include <dialogkit/NormalListPage.h>
#include <dialogkit/RegListPage.h>

#include <helper/Encoding.h>
#include <helper/StringHelper.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <set>
#include <string>
#include <utility>

using namespace gui_test;

namespace {

// A page keeping data of its own in step with its rows, as the plug-ins'
// pages do; the journal shows what it was told. The desktop's file chooser
// is the platform's: here the user's choice is given beforehand.
class UserListPage : public CNormalListPage {
public:
    // The text given here becomes the title of the input prompt, which the tests compare in
    // AnswerInput.
    UserListPage() : CNormalListPage(QStringLiteral("用户名：")) {}

    // Receives the row that was added or edited, since a successful edit is reported as an add as
    // well. After an import it is -1, standing for the whole list.
    void OnAdd(int index) override { journal.push_back("add " + std::to_string(index)); }
    // Receives the deleted row, or -1 when the whole list is cleared.
    void OnDelete(int index) override { journal.push_back("delete " + std::to_string(index)); }

    std::vector<std::string> journal;
    // The answer to the next file chooser; empty stands for a cancelled one.
    QString chosenFile;

protected:
    // Hands out the path once and leaves an empty string behind, so a second click without a new
    // path acts as a cancelled chooser.
    QString AskListFile(bool) override { return std::exchange(chosenFile, QString()); }
};

// Refuses keywords that would match every text.
class KeywordPage : public CRegListPage {
public:
    KeywordPage() : CRegListPage(QStringLiteral("关键词：")) {}

    // Tries the keyword on an empty text: one that matches even there, such as the regex ".*",
    // matches everything. "加.*群" needs two characters and passes.
    bool CheckMatchTooMuch(const QString& text, bool isRegex) override
    {
        return StringIncludes(QString(), text, isRegex, false);
    }
    bool Match(const QString& text, const QString& keyword, bool isRegex, bool ignoreCase) override
    {
        return StringIncludes(text, keyword, isRegex, ignoreCase);
    }
};

// Column 0 holds the text. On keyword pages column 1 marks a regex and column 2 marks ignore-case,
// each with a tick or an empty string.
std::vector<QString> Rows(const CListPage& page, int column = 0)
{
    std::vector<QString> rows;
    for (int row = 0; row < page.RowCount(); ++row)
        rows.push_back(page.ItemText(row, column));
    return rows;
}

// Gives each test a temporary folder for list files and a recorder that answers message boxes, so
// none waits for a user.
class ListPageTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp() keeps the test body from running, so no test writes to an
    // unusable folder.
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString Path(const QString& name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
    MessageRecorder m_messages;
};

TEST_F(ListPageTest, AddInsertsAfterTheSelectedRowOrAtTheTop)
{
    UserListPage page;
    page.show();
    const QString title = QStringLiteral("用户名：");

    // The list is empty, so the first name goes to row 0 and becomes the selected row.
    AnswerInput(title, QString(), QStringLiteral("广告号"), true);
    page.m_add->click();
    AnswerInput(title, QString(), QStringLiteral("代刷"), true);
    page.m_add->click();   // the new row is selected: this one goes after it
    // Without a selection the next name goes to the top, not to the end.
    page.m_list->clearSelection();
    AnswerInput(title, QString(), QStringLiteral("加群"), true);
    page.m_add->click();

    EXPECT_EQ(Rows(page), (std::vector<QString>{QStringLiteral("加群"), QStringLiteral("广告号"), QStringLiteral("代刷")}));
    EXPECT_EQ(page.SelectedRow(), 0);
    // The second name was added behind the selected row 0, hence 1; the third went to the top,
    // hence 0 again.
    EXPECT_EQ(page.journal, (std::vector<std::string>{"add 0", "add 1", "add 0"}));
}

TEST_F(ListPageTest, AnEmptyOrCancelledInputNeverChangesTheList)
{
    const struct {
        const char* what;
        // A pointer to a member that is itself a constant button pointer, so each row can name the
        // button to click on a page that does not exist yet.
        QPushButton* const CListPage::*button;
        QString typed;
        bool confirm;
        // Adding inserts the row before the prompt is answered and removes it again if nothing
        // comes of it, so both calls are expected. An abandoned edit reports nothing.
        std::vector<std::string> journal;
    } cases[] = {
        {"add cancelled", &CListPage::m_add, QStringLiteral("新"), false, {"add 1", "delete 1"}},
        {"add left empty", &CListPage::m_add, QString(), true, {"add 1", "delete 1"}},
        {"modify cancelled", &CListPage::m_modify, QStringLiteral("新"), false, {}},
        {"modify left empty", &CListPage::m_modify, QString(), true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UserListPage page;
        page.ShowList(std::vector<QString>{QStringLiteral("甲"), QStringLiteral("乙")});
        // With row 0 selected, a new row goes to index 1, which is the number in the expected
        // journals.
        page.SelectRow(0);
        const bool adding = c.button == &CListPage::m_add;
        // Adding opens an empty prompt, while modifying opens it on the selected row's text.
        AnswerInput(QStringLiteral("用户名："), adding ? QString() : QStringLiteral("甲"), c.typed, c.confirm);
        (page.*c.button)->click();
        EXPECT_EQ(Rows(page), (std::vector<QString>{QStringLiteral("甲"), QStringLiteral("乙")}));
        EXPECT_EQ(page.journal, c.journal);
    }
}

TEST_F(ListPageTest, ModifyEditsTheSelectedRowAlsoOnADoubleClick)
{
    UserListPage page;
    page.show();
    // A set is sorted, so the rows appear as a, b whatever the order given here.
    page.ShowList(std::set<QString>{QStringLiteral("b"), QStringLiteral("a")});
    ASSERT_EQ(Rows(page), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));

    page.SelectRow(1);
    AnswerInput(QStringLiteral("用户名："), QStringLiteral("b"), QStringLiteral("贴吧用户"), true);
    page.m_modify->click();
    AnswerInput(QStringLiteral("用户名："), QStringLiteral("a"), QStringLiteral("第二个"), true);
    // visualItemRect() is in viewport coordinates, so the clicks go to the viewport. The page was
    // shown first so that the cell has a real position.
    const QRect cell = page.m_list->visualItemRect(page.m_list->item(0, 0));
    // A user's double click begins with a single click, which moves the selection from row 1 to
    // row 0 before the edit starts.
    QTest::mouseClick(page.m_list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(page.m_list->viewport(), Qt::LeftButton, {}, cell.center());

    EXPECT_EQ(Rows(page), (std::vector<QString>{QStringLiteral("第二个"), QStringLiteral("贴吧用户")}));
    // Edits are reported through OnAdd with the row's index; no delete comes before them.
    EXPECT_EQ(page.journal, (std::vector<std::string>{"add 1", "add 0"}));
}

TEST_F(ListPageTest, DeleteSelectsTheRowBeforeAndClearEmptiesTheList)
{
    UserListPage page;
    page.ShowList(std::vector<QString>{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")});
    page.m_delete->click();   // nothing selected: nothing happens
    EXPECT_EQ(page.RowCount(), 3);

    // Deleting row 1 selects row 0. Deleting that leaves no row before it, so the selection stays
    // at 0, now on the former third entry.
    page.SelectRow(1);
    page.m_delete->click();
    EXPECT_EQ(page.SelectedRow(), 0);
    page.m_delete->click();
    EXPECT_EQ(Rows(page), std::vector<QString>{QStringLiteral("三")});
    EXPECT_EQ(page.SelectedRow(), 0);

    page.m_clear->click();
    EXPECT_EQ(page.RowCount(), 0);
    EXPECT_EQ(page.journal, (std::vector<std::string>{"delete 1", "delete 0", "delete -1"}));
    // Neither deleting nor clearing may ask for confirmation.
    EXPECT_TRUE(m_messages.requests.empty());
}

TEST_F(ListPageTest, ApplyListGivesTheRowsToTheOwner)
{
    UserListPage page;
    page.ShowList(std::vector<QString>{QStringLiteral("乙"), QStringLiteral("甲"), QStringLiteral("乙")});
    // Longer than the list on purpose: the seven old entries must give way to three, not be
    // overwritten in part.
    std::vector<QString> vector(7, QStringLiteral("旧"));
    page.ApplyList(vector);
    EXPECT_EQ(vector, (std::vector<QString>{QStringLiteral("乙"), QStringLiteral("甲"), QStringLiteral("乙")}));
    std::set<QString> set{QStringLiteral("旧")};
    page.ApplyList(set);
    // The vector above keeps order and duplicates, while the set folds the two equal names into
    // one and drops its old entry.
    EXPECT_EQ(set, (std::set<QString>{QStringLiteral("甲"), QStringLiteral("乙")}));
}

// The exact bytes expected from an export, also used as import input. The second item checks that
// &, < and > are escaped on the way out and restored on the way in.
const QByteArray NORMAL_LIST_XML = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<NormalList>\n"
                                   "    <NormalList>\n"
                                   "        <item>\n"
                                   "            <value>第一</value>\n"
                                   "        </item>\n"
                                   "        <item>\n"
                                   "            <value>a&amp;b &lt;c&gt;</value>\n"
                                   "        </item>\n"
                                   "    </NormalList>\n"
                                   "</NormalList>\n";

TEST_F(ListPageTest, ExportChoosesTheFormByTheLastFourCharacters)
{
    UserListPage page;
    page.ShowList(std::vector<QString>{QStringLiteral("第一"), QStringLiteral("a&b <c>")});
    // The text form is GBK with a CR LF after every line, the last one included.
    const QByteArray text = W2ANSI(QStringLiteral("第一\r\na&b <c>\r\n"), CP_GBK);
    // Only the ending counts, in any case: "LIST.XML" gives XML, while "list.xml.txt" ends in
    // ".txt" and "list" has no extension, so both give text.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"list.xml", NORMAL_LIST_XML},
        {"LIST.XML", NORMAL_LIST_XML},
        {"list.xml.txt", text},
        {"list.txt", text},
        {"list", text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(page.Export(Path(QLatin1String(c.name))));
        EXPECT_EQ(ReadFile(Path(QLatin1String(c.name))), c.bytes);
    }
    UserListPage empty;
    ASSERT_TRUE(empty.Export(Path(QStringLiteral("empty.txt"))));
    // ReadFile also returns an empty array for a missing file, so existence is checked separately:
    // an empty list must still create a file.
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("empty.txt"))));
    EXPECT_EQ(ReadFile(Path(QStringLiteral("empty.txt"))), QByteArray());
}

TEST_F(ListPageTest, ImportReadsBothFormsAndKeepsEmptyLines)
{
    // A line end closes a line and does not open another, so the text with a trailing CR LF and
    // the one without a final newline both give three rows. The blank line in the middle is kept
    // as an empty row, and an empty file gives none.
    const struct {
        const char* name;
        QByteArray bytes;
        std::vector<QString> rows;
    } cases[] = {
        {"list.xml", NORMAL_LIST_XML, {QStringLiteral("第一"), QStringLiteral("a&b <c>")}},
        {"windows.txt", W2ANSI(QStringLiteral("甲\r\n\r\n乙\r\n"), CP_GBK),
         {QStringLiteral("甲"), QString(), QStringLiteral("乙")}},
        {"unix.txt", W2ANSI(QStringLiteral("甲\n\n乙"), CP_GBK), {QStringLiteral("甲"), QString(), QStringLiteral("乙")}},
        {"empty.txt", QByteArray(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFile(Path(QLatin1String(c.name)), c.bytes));
        UserListPage page;
        // The old row must be gone afterwards, which shows that an import replaces the list and
        // does not append to it.
        page.ShowList(std::vector<QString>{QStringLiteral("旧的")});
        ASSERT_TRUE(page.Import(Path(QLatin1String(c.name))));
        EXPECT_EQ(Rows(page), c.rows);
    }
}

TEST_F(ListPageTest, TheButtonsReportFilesThatCannotBeWrittenOrRead)
{
    // This is well-formed XML, so what makes the import fail is its root, RegList where this page
    // expects NormalList.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("plan.xml")),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RegList><RegList/></RegList>\n"));
    UserListPage page;
    page.ShowList(std::vector<QString>{QStringLiteral("留着")});

    // Nobody can create files in /proc, whoever runs the test.
    page.chosenFile = QStringLiteral("/proc/list.xml");
    page.m_export->click();
    // A list file of the other kind has not the expected root.
    page.chosenFile = Path(QStringLiteral("plan.xml"));
    page.m_import->click();
    page.chosenFile = Path(QStringLiteral("missing.txt"));
    page.m_import->click();
    // Cancelled choosers do nothing.
    page.m_export->click();
    // The earlier clicks used up chosenFile, so both of these get an empty path and must add no
    // message.
    page.m_import->click();

    // Three messages are expected, in click order: the export to /proc, the import with the wrong
    // root, and the import of the missing file.
    std::vector<QString> texts;
    for (const MessageRequest& request : m_messages.requests) {
        texts.push_back(request.text);
        EXPECT_EQ(request.icon, MessageIcon::Error);
    }
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("保存失败！"), QStringLiteral("读取失败！"),
                                           QStringLiteral("读取失败！")}));
    // A failed import must leave the old rows in place and call neither OnAdd nor OnDelete.
    EXPECT_EQ(Rows(page), std::vector<QString>{QStringLiteral("留着")});
    EXPECT_EQ(page.journal, std::vector<std::string>{});
}

TEST_F(ListPageTest, TheButtonsExportAndImportThroughTheChooser)
{
    UserListPage page;
    page.ShowList(std::vector<QString>{QStringLiteral("甲"), QStringLiteral("乙")});
    page.chosenFile = Path(QStringLiteral("导出.xml"));
    page.m_export->click();
    ASSERT_EQ(ReadFile(Path(QStringLiteral("导出.xml"))), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                                   "<NormalList>\n    <NormalList>\n"
                                                                   "        <item>\n            <value>甲</value>\n        </item>\n"
                                                                   "        <item>\n            <value>乙</value>\n        </item>\n"
                                                                   "    </NormalList>\n</NormalList>\n"));

    UserListPage other;
    other.chosenFile = Path(QStringLiteral("导出.xml"));
    other.m_import->click();
    EXPECT_EQ(Rows(other), (std::vector<QString>{QStringLiteral("甲"), QStringLiteral("乙")}));
    // An import reports itself once with -1, not once for each row, so a page with data of its own
    // has to rebuild all of it on that call.
    EXPECT_EQ(other.journal, std::vector<std::string>{"add -1"});
    EXPECT_TRUE(m_messages.requests.empty());
}

// Each item carries both flags as 1 or 0 ahead of its text. The two items have opposite flags, so
// swapping the flags would change the bytes.
const QByteArray REG_LIST_XML = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<RegList>\n"
                                "    <RegList>\n"
                                "        <item>\n"
                                "            <value>\n"
                                "                <IsRegex>1</IsRegex>\n"
                                "                <IgnoreCase>0</IgnoreCase>\n"
                                "                <Text>ab+c</Text>\n"
                                "            </value>\n"
                                "        </item>\n"
                                "        <item>\n"
                                "            <value>\n"
                                "                <IsRegex>0</IsRegex>\n"
                                "                <IgnoreCase>1</IgnoreCase>\n"
                                "                <Text>QQ群</Text>\n"
                                "            </value>\n"
                                "        </item>\n"
                                "    </RegList>\n"
                                "</RegList>\n";

TEST_F(ListPageTest, KeywordListsKeepTheirFlagsThroughXmlAndOnlyTheirTextsThroughText)
{
    KeywordPage page;
    page.ShowList(std::vector<RegexText>{RegexText(QStringLiteral("ab+c"), true, false),
                                         RegexText(QStringLiteral("QQ群"), false, true)});
    // The first keyword is a regex that minds case and the second is plain and ignores it, so the
    // ticks in columns 1 and 2 are mirror images.
    EXPECT_EQ(Rows(page, 1), (std::vector<QString>{QStringLiteral("√"), QString()}));
    EXPECT_EQ(Rows(page, 2), (std::vector<QString>{QString(), QStringLiteral("√")}));

    std::vector<RegexText> applied;
    page.ApplyList(applied);
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0], RegexText(QStringLiteral("ab+c"), true, false));
    EXPECT_EQ(applied[1], RegexText(QStringLiteral("QQ群"), false, true));

    // The mixed-case ending must still select XML.
    ASSERT_TRUE(page.Export(Path(QStringLiteral("keywords.Xml"))));
    EXPECT_EQ(ReadFile(Path(QStringLiteral("keywords.Xml"))), REG_LIST_XML);
    ASSERT_TRUE(page.Export(Path(QStringLiteral("keywords.txt"))));
    EXPECT_EQ(ReadFile(Path(QStringLiteral("keywords.txt"))), W2ANSI(QStringLiteral("ab+c\r\nQQ群\r\n"), CP_GBK));

    KeywordPage fromXml;
    ASSERT_TRUE(fromXml.Import(Path(QStringLiteral("keywords.Xml"))));
    // applied still holds the earlier result; ApplyList replaces its contents, so it can be reused
    // here.
    fromXml.ApplyList(applied);
    EXPECT_EQ(applied[1], RegexText(QStringLiteral("QQ群"), false, true));
    KeywordPage fromText;
    ASSERT_TRUE(fromText.Import(Path(QStringLiteral("keywords.txt"))));
    fromText.ApplyList(applied);
    // A text file has no place for the flags, so both keywords come back as plain and
    // case-sensitive: "ab+c" is no longer a regex and "QQ群" no longer ignores case.
    EXPECT_EQ(applied, (std::vector<RegexText>{RegexText(QStringLiteral("ab+c"), false, false),
                                               RegexText(QStringLiteral("QQ群"), false, false)}));
    EXPECT_TRUE(m_messages.requests.empty());
}

TEST_F(ListPageTest, EditingAKeywordSetsItsRegexFlagAndRefusesOnesThatMatchTooMuch)
{
    KeywordPage page;
    page.ShowList(std::vector<RegexText>{RegexText(QStringLiteral("旧词"), false, true)});
    page.SelectRow(0);
    // The row starts as a plain keyword, so the box opens clear and the click turns the regex flag
    // on.
    AnswerInput(QStringLiteral("关键词："), QStringLiteral("旧词"), QStringLiteral("加.*群"), true, true);
    page.m_modify->click();
    EXPECT_EQ(page.ItemText(0, 0), QStringLiteral("加.*群"));
    EXPECT_EQ(page.ItemText(0, 1), QStringLiteral("√"));
    EXPECT_EQ(page.ItemText(0, 2), QStringLiteral("√"));   // editing leaves ignore-case alone

    // tickRegex is left out, so the box keeps the regex flag set by the first edit. As a regex
    // ".*" matches the empty text and is refused; as plain text it would not be found there.
    AnswerInput(QStringLiteral("关键词："), QStringLiteral("加.*群"), QStringLiteral(".*"), true);
    page.m_modify->click();
    ASSERT_EQ(m_messages.requests.size(), 1u);
    EXPECT_EQ(m_messages.requests[0].text, QStringLiteral("匹配太多了！"));
    EXPECT_EQ(m_messages.requests[0].icon, MessageIcon::Error);
    // The refused edit must leave the keyword from the first edit in the row.
    EXPECT_EQ(page.ItemText(0, 0), QStringLiteral("加.*群"));
}

TEST_F(ListPageTest, TestMatchShowsTheResultInTheNote)
{
    KeywordPage page;
    EXPECT_EQ(page.m_testEdit->toPlainText(), QStringLiteral("欲测试文本"));
    EXPECT_EQ(page.m_note->text(), QStringLiteral("一些提示"));
    // The note starts out red, the colour also used for a failed match.
    EXPECT_EQ(page.NoteColor(), QColor(255, 0, 0));
    page.ShowList(std::vector<RegexText>{RegexText(QStringLiteral("v\\d+"), true, false),
                                         RegexText(QStringLiteral("WEIXIN"), false, true)});
    // Holds "V8" in capitals and "weixin" in small letters. The regex v\d+ minds case and fails,
    // while WEIXIN ignores case and is found.
    page.m_testEdit->setPlainText(QStringLiteral("加微信 weixin 领 V8 福利"));

    const struct {
        int row;
        bool matches;
    } cases[] = {{0, false}, {1, true}, {0, false}};
    for (const auto& c : cases) {
        page.SelectRow(c.row);
        page.m_testButton->click();
        EXPECT_EQ(page.m_note->text(), c.matches ? QStringLiteral("匹配成功！") : QStringLiteral("匹配失败，请检查匹配文本！"));
        EXPECT_EQ(page.NoteColor(), c.matches ? QColor(0, 255, 0) : QColor(255, 0, 0));
        // The label's palette must carry the same colour, so that what the user sees agrees with
        // what NoteColor() reports.
        EXPECT_EQ(page.m_note->palette().color(QPalette::WindowText), page.NoteColor());
    }
}

} // namespace
