// plan list | show | import | export

#include "CliTestSupport.h"

#include <QFileInfo>

using namespace cli_test;

namespace {

// Every test starts with the plan 源, which holds scan interval 9, two illegal rules and one
// trusted rule. The tests count on these numbers, so a change in SetUp() reaches all of them.
class PlanCliTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        WritePlan(QStringLiteral("源"), [](CPlan& plan) {
            *plan.m_scanInterval = 9;
            CIllegalRule ad = KeywordRule(QStringLiteral("广告"), QStringLiteral("加微信"));
            // Both values differ from the 0 that a plain KeywordRule carries, so a field lost on
            // the way through a file shows up as a difference.
            ad.m_forceToConfirm = 1;
            ad.m_trigCount = 4;
            plan.m_illegalRules->push_back(ad);
            // The last argument makes the text a regular expression. Its backslash and braces must
            // survive the XML and the printed description.
            plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("QQ号"), QStringLiteral("QQ\\d{6,}"),
                                                       CKeywordParam::POST_CONTENT, true));
            plan.m_trustedRules->push_back(KeywordRule(QStringLiteral("吧务"), QStringLiteral("公告")));
        });
    }

    // Reads the stored file directly instead of asking the program, so the tests see what was
    // really written. A failed load is recorded but does not stop the test; the caller still gets
    // a plan object and owns it.
    std::unique_ptr<CPlan> Load(const QString& name)
    {
        auto plan = std::make_unique<CPlan>();
        EXPECT_TRUE(plan->Load(Data() + QStringLiteral("/Option/") + name + QStringLiteral(".xml"))) << name.toStdString();
        return plan;
    }
};

TEST_F(PlanCliTest, RuleListExportedAndImportedKeepsEveryRuleWhole)
{
    const QString list = Folder() + QStringLiteral("/rules.xml");
    // The option turns the export into a bare rule list, with RuleList as its root. Without it the
    // whole plan is written, as in the next test.
    const CliResult exported =
        Run({QStringLiteral("plan"), QStringLiteral("export"), QStringLiteral("源"), list, QStringLiteral("--illegal-rules")});
    ASSERT_EQ(exported.exitCode, 0) << exported;
    EXPECT_TRUE(ReadFile(list).contains("<RuleList>"));

    // No list is named, so the rules go to the illegal ones, and the plan 新 is made because it
    // does not exist yet.
    const CliResult imported = Run({QStringLiteral("plan"), QStringLiteral("import"), QStringLiteral("新"), list});
    ASSERT_EQ(imported.exitCode, 0) << imported;
    // The pointers are kept in variables because the references below would dangle once their
    // plans were destroyed.
    const std::unique_ptr<CPlan> freshPlan = Load(QStringLiteral("新"));
    const std::unique_ptr<CPlan> sourcePlan = Load(QStringLiteral("源"));
    const CPlan& fresh = *freshPlan;
    const CPlan& source = *sourcePlan;
    // Fatal, because at() in the loop would throw on a shorter list.
    ASSERT_EQ(fresh.m_illegalRules->size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const CIllegalRule& got = fresh.m_illegalRules->at(i);
        const CIllegalRule& want = source.m_illegalRules->at(i);
        EXPECT_EQ(got.m_name, want.m_name);
        EXPECT_EQ(got.m_forceToConfirm, want.m_forceToConfirm);
        EXPECT_EQ(got.m_trigCount, want.m_trigCount);
        ASSERT_EQ(got.m_conditions.size(), 1u);
        // The conditions are held by pointer, so their descriptions are compared; comparing the
        // pointers of two separately loaded plans would say nothing.
        EXPECT_EQ(got.m_conditions[0]->GetDescription(), want.m_conditions[0]->GetDescription());
    }
    // A new plan takes the defaults for everything else.
    EXPECT_EQ(*fresh.m_scanInterval, 5);

    // Into an existing plan, as its trusted rules: its other options stay.
    ASSERT_EQ(Run({QStringLiteral("plan"), QStringLiteral("import"), QStringLiteral("源"), list,
                   QStringLiteral("--trusted-rules")})
                  .exitCode,
              0);
    const std::unique_ptr<CPlan> changedPlan = Load(QStringLiteral("源"));
    const CPlan& changed = *changedPlan;
    EXPECT_EQ(*changed.m_scanInterval, 9);
    EXPECT_EQ(changed.m_illegalRules->size(), 2u);
    // The import replaces the chosen list and does not append: 源 had one trusted rule and the file
    // has two, so appending would give 3. The first rule is now 广告, no longer 吧务.
    ASSERT_EQ(changed.m_trustedRules->size(), 2u);
    EXPECT_EQ(changed.m_trustedRules->at(0).m_name, QStringLiteral("广告"));
}

TEST_F(PlanCliTest, WholePlanTravelsAsAPlanFileAndShowsReadably)
{
    const QString file = Folder() + QStringLiteral("/plan.xml");
    ASSERT_EQ(Run({QStringLiteral("plan"), QStringLiteral("export"), QStringLiteral("源"), file}).exitCode, 0);
    ASSERT_EQ(Run({QStringLiteral("plan"), QStringLiteral("import"), QStringLiteral("副本"), file}).exitCode, 0);
    // Unlike a rule list, a plan file brings its options along, so the copy has 9 and not the
    // default 5.
    EXPECT_EQ(*Load(QStringLiteral("副本"))->m_scanInterval, 9);

    const CliResult shown = Run({QStringLiteral("plan"), QStringLiteral("show"), QStringLiteral("副本")});
    ASSERT_EQ(shown.exitCode, 0) << shown;
    // The padding after an option's name is part of the expected text. For TrustedRules the figure
    // is the number of rules in the list.
    for (const QString& line : {QStringLiteral("ScanInterval         9"), QStringLiteral("1. 广告  [ForceToConfirm 1, TrigCount 4]"),
                                QStringLiteral("帖子内容含有正则表达式\"QQ\\d{6,}\""), QStringLiteral("TrustedRules         1")})
        EXPECT_TRUE(shown.out.contains(line)) << line.toStdString() << "\n" << shown;

    WritePlan(QStringLiteral("默认"), [](CPlan&) {});
    const CliResult list = Run({QStringLiteral("plan"), QStringLiteral("list")});
    // The whole output is compared, so the order, the two-column margin and the star all count,
    // and any further plan written earlier in this test would have to be added here.
    EXPECT_EQ(list.out, QStringLiteral("  副本\n  源\n* 默认\n")) << list;
}

TEST_F(PlanCliTest, APatternThatDoesNotCompileIsKeptNamedAndNeverImported)
{
    // A plan stored with such a pattern (by hand, or by an older program),
    // beside one that compiles since patterns are read as ECMAScript.
    WritePlan(QStringLiteral("坏"), [](CPlan& plan) {
        plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("长文"), QStringLiteral("[\\u4e00-\\u9fa5]{20,}"),
                                                   CKeywordParam::ALL_CONTENT, true));
        plan.m_illegalRules->push_back(
            KeywordRule(QStringLiteral("坏规则"), QStringLiteral("(加微信"), CKeywordParam::ALL_CONTENT, true));
    });
    const QString stored = Data() + QStringLiteral("/Option/坏.xml");
    const QByteArray storedBytes = ReadFile(stored);
    // Makes sure that the broken pattern really reached the file, since the later checks would
    // mean little without it.
    ASSERT_TRUE(storedBytes.contains("<Text>(加微信</Text>"));

    const CliResult shown = Run({QStringLiteral("plan"), QStringLiteral("show"), QStringLiteral("坏")});
    // The plan is printed in full in spite of the failure code, so its owner can see which rule to
    // mend.
    EXPECT_EQ(shown.exitCode, 7) << shown;
    // The line break right after the bracket is what proves that this rule has no switched-off
    // mark.
    EXPECT_TRUE(shown.out.contains(QStringLiteral("1. 长文  [ForceToConfirm 0, TrigCount 0]\n"))) << shown;
    EXPECT_TRUE(shown.out.contains(QStringLiteral(
        "2. 坏规则  [ForceToConfirm 0, TrigCount 0]  [switched off: a pattern does not compile]\n"
        "         所有内容含有正则表达式\"(加微信\"")))
        << shown;
    // Showing the plan may report the pattern once only, however often it is looked at on the way.
    EXPECT_EQ(shown.err.count(QStringLiteral("正则表达式错误：(加微信")), 1) << shown;
    EXPECT_TRUE(shown.err.contains(QStringLiteral("error: IllegalRules 2 \"坏规则\" is switched off: its pattern "
                                                  "\"(加微信\" does not compile (missing closing parenthesis)")))
        << shown;

    // Saved again, the pattern is what was written.
    const QString planFile = Folder() + QStringLiteral("/plan.xml");
    const QString listFile = Folder() + QStringLiteral("/rules.xml");
    // Export succeeds where show and import return 7: a plan with a broken pattern can still be
    // taken out and repaired.
    ASSERT_EQ(Run({QStringLiteral("plan"), QStringLiteral("export"), QStringLiteral("坏"), planFile}).exitCode, 0);
    ASSERT_EQ(Run({QStringLiteral("plan"), QStringLiteral("export"), QStringLiteral("坏"), listFile,
                   QStringLiteral("--illegal-rules")})
                  .exitCode,
              0);
    EXPECT_TRUE(ReadFile(planFile).contains("<Text>(加微信</Text>"));
    EXPECT_TRUE(ReadFile(listFile).contains("<Text>(加微信</Text>"));

    // Neither as a plan nor as a rule list is it imported: the files stay.
    const QString source = Data() + QStringLiteral("/Option/源.xml");
    const QByteArray sourceBytes = ReadFile(source);
    // The three ways in: a plan file under a new name, a rule list into the illegal rules of an
    // existing plan, and the same list into its trusted rules.
    const QStringList imports[] = {{QStringLiteral("新"), planFile},
                                   {QStringLiteral("源"), listFile},
                                   {QStringLiteral("源"), listFile, QStringLiteral("--trusted-rules")}};
    for (const QStringList& args : imports) {
        const CliResult imported = Run(QStringList{QStringLiteral("plan"), QStringLiteral("import")} + args);
        EXPECT_EQ(imported.exitCode, 7) << imported;
        // The text begins at the rule's number, so it fits whichever list name is printed before
        // it.
        EXPECT_TRUE(imported.err.contains(QStringLiteral("2 \"坏规则\" is switched off"))) << imported;
        EXPECT_TRUE(imported.err.contains(QStringLiteral("nothing was imported"))) << imported;
    }
    EXPECT_FALSE(QFileInfo::exists(Data() + QStringLiteral("/Option/新.xml")));
    // Byte for byte the same, although the list also held the valid rule 长文: one bad pattern stops
    // the whole import, not just its own rule.
    EXPECT_EQ(ReadFile(source), sourceBytes);
    EXPECT_EQ(ReadFile(stored), storedBytes);
}

TEST_F(PlanCliTest, MissingOrUnreadablePlansAreNamedAndNothingIsWritten)
{
    const QString other = Folder() + QStringLiteral("/other.xml");
    // Well-formed XML with a foreign root element. It has to be refused even though it contains an
    // option name that plans use.
    ASSERT_TRUE(WriteFile(other, "<?xml version=\"1.0\"?><Other><ScanInterval>1</ScanInterval></Other>"));
    // Cut off in the middle of an element, so the plan exists by name but cannot be parsed.
    ASSERT_TRUE(WriteFile(Data() + QStringLiteral("/Option/坏.xml"), "<Plan><ScanInterval>"));
    // Exit codes by cause: 7 for a plan that is missing or unusable, 2 for a name that cannot be a
    // plan's, 1 for a file that cannot be read.
    const struct {
        QStringList args;
        int exitCode;
        QString message;
    } cases[] = {
        {{QStringLiteral("show"), QStringLiteral("没有")}, 7, QStringLiteral("there is no plan \"没有\"")},
        {{QStringLiteral("show"), QStringLiteral("坏")}, 7, QStringLiteral("cannot be read")},
        {{QStringLiteral("export"), QStringLiteral("没有"), Folder() + QStringLiteral("/x.xml")}, 7, QStringLiteral("no plan")},
        {{QStringLiteral("import"), QStringLiteral("新"), other}, 7, QStringLiteral("neither a plan")},
        {{QStringLiteral("import"), QStringLiteral("../新"), other}, 2, QStringLiteral("cannot name a plan")},
        {{QStringLiteral("import"), QStringLiteral("新"), Folder() + QStringLiteral("/none.xml")}, 1, QStringLiteral("cannot read")},
    };
    for (const auto& c : cases) {
        const CliResult result = Run(QStringList{QStringLiteral("plan")} + c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.join(QLatin1Char(' ')).toStdString() << "\n" << result;
        EXPECT_TRUE(result.err.contains(c.message)) << result;
    }
    // 新 is the target of two of the refused imports and x.xml that of the refused export. Either
    // file would mean that something was written before the input had been checked.
    EXPECT_FALSE(QFileInfo::exists(Data() + QStringLiteral("/Option/新.xml")));
    EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("/新.xml")));
    EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("/x.xml")));
}

}  // namespace
