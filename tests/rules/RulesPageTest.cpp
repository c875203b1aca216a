// The rule-list pages and the rule editor as the moderator uses them: add,
// modify and cancel at every layer, the catch count, and the rule files.

#include "RulesTestSupport.h"

#include <rules/ConditionEditors.h>
#include <rules/IllegalRulesPage.h>
#include <rules/InputIllegalRuleDlg.h>
#include <rules/KeywordConditionDlg.h>
#include <rules/LevelConditionDlg.h>

#include <dialogkit/ComboDlg.h>

#include <QApplication>
#include <QTimer>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace gui_test;
using namespace rules_test;

namespace {

// Plays a moderator's clicks on the rule pages and rule editors, with a handler standing in for
// the user in each window. A handler is armed with WhenWindow before the click that opens its
// window, and the next one inside it before the next click, so windows open from the outside in
// and close from the inside out. Edits stay in an editor until it is confirmed, and ApplyRules
// reads back what the page then holds. The registry of condition editors is global, so the fixture
// fills it before each test and empties it afterwards.
class RulesPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration refuses a name that is already taken, so the built-in editors need an empty
        // registry to go into.
        CConditionGUIManager::GetInstance().Clear();
        RegisterConditionEditors();
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override { CConditionGUIManager::GetInstance().Clear(); }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Takes the number of columns from the page, so a column too many or too few fails the
    // comparison as well.
    static std::vector<QString> Row(const CListPage& page, int row)
    {
        std::vector<QString> texts;
        for (int column = 0; column < page.m_list->columnCount(); ++column)
            texts.push_back(page.ItemText(row, column));
        return texts;
    }

    static QString KeywordOf(const CRule& rule, size_t condition)
    {
        // at() throws for an index out of range, but the cast is unchecked: the condition there
        // must be a keyword one.
        return static_cast<const CKeywordParam&>(*rule.m_conditions.at(condition)).m_keyword.text;
    }

    QTemporaryDir m_dir;
    // Lives as long as the fixture, so messages raised at any point of a test end up in its
    // requests.
    MessageRecorder m_messages;
};

// Two contrasting rules: the first asks for confirmation and has 12 catches, the second has
// neither. The second name holds angle brackets, which the rule files must carry unharmed. Its
// pattern matches one character standing ten times or more, the captured one and at least nine
// repeats.
std::vector<CIllegalRule> TwoRules()
{
    return {IllegalRule(QStringLiteral("广告"), {Keyword(QStringLiteral("加微信")), Level(CLevelParam::LESS_EQUAL, 3)}, 1, 12),
            IllegalRule(QStringLiteral("<刷屏>"), {Keyword(QStringLiteral("^(.)\\1{9,}$"), true)}, 0, 0)};
}

TEST_F(RulesPageTest, IllegalPageShowsNameConfirmAndCount)
{
    CIllegalRulesPage page;
    page.ShowRules(TwoRules());
    ASSERT_EQ(page.RowCount(), 2);
    EXPECT_EQ(Row(page, 0), (std::vector<QString>{QStringLiteral("广告"), QStringLiteral("√"), QStringLiteral("12")}));
    EXPECT_EQ(Row(page, 1), (std::vector<QString>{QStringLiteral("<刷屏>"), QString(), QStringLiteral("0")}));
    EXPECT_EQ(page.m_list->horizontalHeaderItem(1)->text(), QStringLiteral("强制确认"));
    EXPECT_EQ(page.m_note->text(), QStringLiteral("匹配的帖子为违规帖"));

    // The table shows no conditions, so they are read back through ApplyRules.
    std::vector<CIllegalRule> applied;
    page.ApplyRules(applied);
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0].m_name, QStringLiteral("广告"));
    EXPECT_EQ(KeywordOf(applied[0], 0), QStringLiteral("加微信"));
    EXPECT_EQ(applied[0].m_trigCount, 12);
}

// "添加" on the page, "添加" in the rule editor, then the type choice
// cancelled: no condition, no rule, no row.
TEST_F(RulesPageTest, CancelledTypeChoiceAndRuleEditorAddNothing)
{
    CIllegalRulesPage page;
    page.ShowRules(TwoRules());
    bool choiceSeen = false;
    WhenWindow<CInputIllegalRuleDlg>([&](CInputIllegalRuleDlg* editor) {
        WhenWindow<CComboDlg>([&](CComboDlg* choice) {
            // Collected in a flag and checked outside, so that the test also fails if the choice
            // window never opens. Six types are on offer, one for each built-in editor.
            choiceSeen = choice->windowTitle() == QStringLiteral("条件类型：") && choice->m_combo->count() == 6 &&
                         choice->m_combo->currentIndex() == 0;
            choice->reject();
        });
        editor->m_add->click();
        // The click has returned, so the choice is already rejected and the editor is in its final
        // state.
        EXPECT_EQ(editor->RowCount(), 0);
        EXPECT_TRUE(editor->WorkingRule().m_conditions.empty());
        editor->m_cancel->click();
    });
    page.m_add->click();
    EXPECT_TRUE(choiceSeen);
    EXPECT_EQ(page.RowCount(), 2);
    std::vector<CIllegalRule> applied;
    page.ApplyRules(applied);
    EXPECT_EQ(applied.size(), 2u);
}

// A keyword changed in its editor and confirmed, inside a rule editor that
// is then cancelled, never reaches the page's rule.
TEST_F(RulesPageTest, ConditionEditedInsideCancelledRuleEditorIsDropped)
{
    CIllegalRulesPage page;
    page.ShowRules(TwoRules());
    // The page's modify button works on the selected row.
    page.SelectRow(0);
    WhenWindow<CInputIllegalRuleDlg>([&](CInputIllegalRuleDlg* editor) {
        editor->SelectRow(0);
        WhenWindow<CKeywordConditionDlg>([](CKeywordConditionDlg* keyword) {
            keyword->m_keyword->setText(QStringLiteral("加QQ"));
            keyword->m_ok->click();
        });
        editor->m_modify->click();
        // The editor's own list already shows the new keyword, so the edit had been taken in
        // before the cancel drops it.
        EXPECT_EQ(editor->ItemText(0), QStringLiteral("所有内容含有\"加QQ\""));
        editor->m_cancel->click();
    });
    page.m_modify->click();
    std::vector<CIllegalRule> applied;
    page.ApplyRules(applied);
    EXPECT_EQ(KeywordOf(applied[0], 0), QStringLiteral("加微信"));
    // The count stays at 12, because a condition changed in a cancelled editor must not reset it.
    EXPECT_EQ(page.ItemText(0, 2), QStringLiteral("12"));
}

// A condition edited and the rule confirmed: the rule holds the new
// keyword and its catches are counted afresh; a rule only renamed keeps
// its count.
TEST_F(RulesPageTest, EditedConditionResetsTriggerCount)
{
    CIllegalRulesPage page;
    int changes = 0;
    page.m_rulesChanged = [&changes] { ++changes; };
    page.ShowRules(TwoRules());

    page.SelectRow(0);
    WhenWindow<CInputIllegalRuleDlg>([](CInputIllegalRuleDlg* editor) {
        editor->m_name->setText(QStringLiteral("广告2"));
        editor->m_ok->click();
    });
    page.m_modify->click();
    EXPECT_EQ(Row(page, 0), (std::vector<QString>{QStringLiteral("广告2"), QStringLiteral("√"), QStringLiteral("12")}));

    // Row 0 is still selected from the first round, so the same rule is opened again, now under
    // its new name.
    WhenWindow<CInputIllegalRuleDlg>([](CInputIllegalRuleDlg* editor) {
        // Row 1 is the level condition, whose limit goes from 3 to 5.
        editor->SelectRow(1);
        WhenWindow<CLevelConditionDlg>([](CLevelConditionDlg* level) {
            level->m_value->setText(QStringLiteral("5"));
            level->m_ok->click();
        });
        editor->m_modify->click();
        editor->m_forceToConfirm->setChecked(false);
        editor->m_ok->click();
    });
    page.m_modify->click();
    EXPECT_EQ(Row(page, 0), (std::vector<QString>{QStringLiteral("广告2"), QString(), QStringLiteral("0")}));
    // One call for each confirmed edit: the mere rename is reported too, although it leaves the
    // catch count alone.
    EXPECT_EQ(changes, 2);
    std::vector<CIllegalRule> applied;
    page.ApplyRules(applied);
    EXPECT_EQ(static_cast<const CLevelParam&>(*applied[0].m_conditions[1]).m_level, 5);
    EXPECT_EQ(applied[0].m_trigCount, 0);
    EXPECT_EQ(applied[0].m_forceToConfirm, 0);
}

// A new rule built through the editors, as the moderator builds one: a
// keyword and a level condition; a rule confirmed without conditions is
// warned about and kept.
TEST_F(RulesPageTest, NewRuleFromKeywordAndLevelEditors)
{
    CIllegalRulesPage page;
    WhenWindow<CInputIllegalRuleDlg>([](CInputIllegalRuleDlg* editor) {
        editor->m_name->setText(QStringLiteral("低等级广告"));
        WhenWindow<CComboDlg>([](CComboDlg* choice) {
            WhenWindow<CKeywordConditionDlg>([](CKeywordConditionDlg* keyword) {
                // The enum value serves as the index, so the list of ranges must stand in the
                // order of the enum.
                keyword->m_range->setCurrentIndex(CKeywordParam::POST_CONTENT);
                keyword->m_keyword->setText(QStringLiteral("代刷"));
                keyword->m_ok->click();
            });
            // Accepted as it stands: the keyword type comes first in the registry and is the one
            // preselected.
            choice->accept();
        });
        editor->m_add->click();
        WhenWindow<CComboDlg>([](CComboDlg* choice) {
            WhenWindow<CLevelConditionDlg>([](CLevelConditionDlg* level) {
                level->m_value->setText(QStringLiteral("3"));
                level->m_ok->click();
            });
            // The types are listed in the order of registration, where the level condition comes
            // second.
            choice->m_combo->setCurrentIndex(1);
            choice->accept();
        });
        editor->m_add->click();
        EXPECT_EQ(editor->RowCount(), 2);
        editor->m_ok->click();
    });
    page.m_add->click();
    // The warning belongs to rules without conditions, so a rule with two of them raises no
    // message. This also makes the single request counted further down the work of the cleared
    // rule.
    EXPECT_TRUE(m_messages.requests.empty());
    std::vector<CIllegalRule> applied;
    page.ApplyRules(applied);
    ASSERT_EQ(applied.size(), 1u);
    ASSERT_EQ(applied[0].m_conditions.size(), 2u);
    // The level editor was added after the keyword row was selected.
    EXPECT_EQ(applied[0].m_conditions[0]->GetDescription(), QStringLiteral("帖子内容含有\"代刷\""));
    EXPECT_EQ(applied[0].m_conditions[1]->GetDescription(), QStringLiteral("等级 <= 3"));

    page.SelectRow(0);
    WhenWindow<CInputIllegalRuleDlg>([](CInputIllegalRuleDlg* editor) {
        editor->m_clear->click();
        editor->m_ok->click();
    });
    page.m_modify->click();
    ASSERT_EQ(m_messages.requests.size(), 1u);
    EXPECT_EQ(m_messages.requests[0].text, QStringLiteral("没有添加条件，此规则将无效"));
    // The vector still holds the rule from the first call. ApplyRules has to replace its contents,
    // as an appended rule would leave the old one at index 0.
    page.ApplyRules(applied);
    EXPECT_TRUE(applied[0].m_conditions.empty());
}

// A type chosen and then its editor cancelled: no new row either.
TEST_F(RulesPageTest, CancelledConditionEditorRemovesTheNewRow)
{
    CIllegalRule rule = TwoRules()[0];
    CInputIllegalRuleDlg editor(rule);
    editor.SelectRow(0);
    WhenWindow<CComboDlg>([](CComboDlg* choice) {
        WhenWindow<CLevelConditionDlg>([](CLevelConditionDlg* level) {
            // Differs from the 3 of the existing level condition, so a row left behind could be
            // told from it.
            level->m_value->setText(QStringLiteral("9"));
            level->m_cancel->click();
        });
        choice->m_combo->setCurrentIndex(1);
        choice->accept();
    });
    editor.m_add->click();
    EXPECT_EQ(editor.RowCount(), 2);
    EXPECT_EQ(editor.WorkingRule().m_conditions.size(), 2u);
    // The count alone would not do: taking away the wrong row would leave two as well.
    EXPECT_EQ(editor.ItemText(1), QStringLiteral("等级 <= 3"));
    // A condition added and taken back is no edit, so the catches are not counted afresh.
    EXPECT_EQ(editor.WorkingRule().m_trigCount, 12);
}

// A condition of a type no editor is registered for (a plug-in's that is
// gone) stays as it is: "修改" opens nothing, the rule keeps it.
TEST_F(RulesPageTest, ConditionWithoutEditorIsKeptAsItIs)
{
    CIllegalRule rule = TwoRules()[1];
    rule.m_conditions.push_back(std::make_shared<CDefaultConditionParam>(QStringLiteral("插件条件"), nullptr));
    CInputIllegalRuleDlg editor(rule);
    EXPECT_EQ(editor.ItemText(1), QStringLiteral("未知条件：插件条件"));
    editor.SelectRow(1);
    // Asked directly first, for the return value; the click below then takes the moderator's way
    // to the same row.
    EXPECT_FALSE(editor.SetItem(1));
    // Any window opened is closed again, and counted.
    bool opened = false;
    // The timer fires in whichever event loop runs next. If the click opens a modal window, that
    // is the window's own loop, and closing it there keeps the test from hanging; otherwise it is
    // processEvents below.
    QTimer::singleShot(0, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    editor.m_modify->click();
    // Lets the timer fire now if no window did, while the flag it refers to is still there.
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(editor.ItemText(1), QStringLiteral("未知条件：插件条件"));
    editor.m_ok->click();
    // Confirming writes the working rule back to the caller's, so the unknown condition must have
    // come through the copying both ways.
    ASSERT_EQ(rule.m_conditions.size(), 2u);
    EXPECT_EQ(rule.m_conditions[1]->m_conditionName, QStringLiteral("插件条件"));
}

// The trusted rules page: names only, edited without "操作前确认", and
// not reported as changes that need the reply history cleared.
TEST_F(RulesPageTest, TrustedRulesPageEditsPlainRules)
{
    CRulesPage<CRule> page;
    int changes = 0;
    page.m_rulesChanged = [&changes] { ++changes; };
    CRule rule;
    rule.m_name = QStringLiteral("吧务");
    rule.m_conditions = {Keyword(QStringLiteral("吧主"), false, CKeywordParam::AUTHOR)};
    page.ShowRules({rule});
    EXPECT_EQ(page.m_list->columnCount(), 1);
    page.SelectRow(0);
    WhenWindow<CInputRuleDlg<CRule>>([](CInputRuleDlg<CRule>* editor) {
        // findChild without a name searches all descendants, so null means that the editor has no
        // check box anywhere.
        EXPECT_EQ(editor->findChild<QCheckBox*>(), nullptr);
        editor->m_name->setText(QStringLiteral("吧务团队"));
        editor->m_ok->click();
    });
    page.m_modify->click();
    EXPECT_EQ(page.ItemText(0), QStringLiteral("吧务团队"));
    std::vector<CRule> applied;
    page.ApplyRules(applied);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].m_name, QStringLiteral("吧务团队"));
    EXPECT_EQ(KeywordOf(applied[0], 0), QStringLiteral("吧主"));
    EXPECT_EQ(changes, 0);
}

TEST_F(RulesPageTest, RuleListRoundTripsThroughXmlAndTextKeepsNames)
{
    CIllegalRulesPage page;
    page.ShowRules(TwoRules());
    // The ending in capitals must select the XML format too; the check of the contents below would
    // fail on a list of names.
    ASSERT_TRUE(page.Export(Path(QStringLiteral("rules.XML"))));
    const QByteArray exported = ReadFile(Path(QStringLiteral("rules.XML")));
    // The outer element and the list inside it share one name, and the line break and the four
    // spaces are part of what is compared.
    EXPECT_TRUE(exported.contains("<RuleList>\n    <RuleList>"));

    CIllegalRulesPage other;
    int changes = 0;
    other.m_rulesChanged = [&changes] { ++changes; };
    ASSERT_TRUE(other.Import(Path(QStringLiteral("rules.XML"))));
    // One import is one change, however many rules it brings.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Row(other, 0), Row(page, 0));
    ASSERT_TRUE(other.Export(Path(QStringLiteral("again.xml"))));
    // Comparing the bytes covers the conditions, which the rows of the table do not show.
    EXPECT_EQ(ReadFile(Path(QStringLiteral("again.xml"))), exported);

    ASSERT_TRUE(page.Export(Path(QStringLiteral("names.txt"))));
    // The import replaces the list and does not add to it. There are still two rules, but the
    // conditions and the count of 12 are gone, since the text file carries nothing except names.
    ASSERT_TRUE(other.Import(Path(QStringLiteral("names.txt"))));
    EXPECT_EQ(Row(other, 1), (std::vector<QString>{QStringLiteral("<刷屏>"), QString(), QStringLiteral("0")}));
    std::vector<CIllegalRule> applied;
    other.ApplyRules(applied);
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0].m_name, QStringLiteral("广告"));
    EXPECT_TRUE(applied[0].m_conditions.empty());
    EXPECT_EQ(applied[0].m_trigCount, 0);

    // A file of another kind imports nothing.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("other.xml")), "<?xml version=\"1.0\"?><NormalList/>"));
    EXPECT_FALSE(other.Import(Path(QStringLiteral("other.xml"))));
    // A refused import leaves the list alone: both rules from the text file are still there.
    EXPECT_EQ(other.RowCount(), 2);
}

TEST_F(RulesPageTest, OneRuleRoundTripsThroughTheRuleEditor)
{
    CIllegalRule source = TwoRules()[0];
    CInputIllegalRuleDlg editor(source);
    // A single rule is written as XML only; the text form with names belongs to the rule list.
    EXPECT_FALSE(editor.Export(Path(QStringLiteral("rule.txt"))));
    ASSERT_TRUE(editor.Export(Path(QStringLiteral("rule.xml"))));
    const QByteArray exported = ReadFile(Path(QStringLiteral("rule.xml")));
    EXPECT_TRUE(exported.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Rule>\n    <Rule>"));

    // Starts out blank, so whatever the second editor shows must come from the file.
    CIllegalRule target;
    CInputIllegalRuleDlg other(target);
    EXPECT_FALSE(other.Import(Path(QStringLiteral("rule.txt"))));
    ASSERT_TRUE(other.Import(Path(QStringLiteral("rule.xml"))));
    EXPECT_EQ(other.m_name->text(), QStringLiteral("广告"));
    EXPECT_TRUE(other.m_forceToConfirm->isChecked());
    EXPECT_EQ(other.RowCount(), 2);
    // The second export is made from imported data alone, so equal bytes mean that nothing of the
    // rule was lost or altered on the way in.
    ASSERT_TRUE(other.Export(Path(QStringLiteral("again.xml"))));
    EXPECT_EQ(ReadFile(Path(QStringLiteral("again.xml"))), exported);
    // Nothing reaches the caller's rule before "确定".
    EXPECT_TRUE(target.m_name.isEmpty());
}

}  // namespace
