// "试运行" on the illegal rules page, against the forum simulator: the
// forum asked for when none is set, the table of what the rules caught, and
// a window closed while the run is under way.

#include "RulesTestSupport.h"

#include "../support/SimulatedForumTest.h"

#include <rules/DryRunDlg.h>
#include <rules/IllegalRulesPage.h>

#include <base/AppObjects.h>

#include <core/CoreGlobals.h>

#include <dialogkit/InputDlg.h>

#include <forumlink/TiebaClawerProxy.h>

#include <forumsim/Simulator.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>

#include <optional>

using namespace gui_test;
using namespace rules_test;

namespace {

// Drives the dry-run window from the illegal rules page's button against a simulated forum. SetUp
// gives the page one rule per seeded spam keyword and leaves the forum name empty, so the click
// first brings up an input window. OnDryRunWindow answers that window and arms the handler that
// runs the test's checks, all inside the click call. Flags captured by reference show afterwards
// that the handler got through, and the simulator's journal shows which requests were made.
class DryRunDlgTest : public SimulatorTest {
protected:
    DryRunDlgTest() : SimulatorTest("试运行吧", 20, 7) {}

    void SetUp() override
    {
        SimulatorTest::SetUp();
        // An ASSERT in the base SetUp returns from that function only, so without this check the
        // lines below would go on with a simulator that may not have started.
        if (HasFatalFailure())
            return;
        TiebaClawerProxy::GetInstance().m_interface = TiebaClawerProxy::WEB_INTERFACE;
        g_pTiebaOperate = nullptr;
        *g_userConfig.m_forumName = QString();

        for (const std::string& keyword : sim->Spam().keywords)
            m_rules.push_back(IllegalRule(QString::fromStdString(keyword), {Keyword(QString::fromStdString(keyword))}));
        m_page.ShowRules(m_rules);
        // An empty trusted list leaves the outcome to the illegal rules alone.
        m_page.m_trustedRulesSource = [] { return std::vector<CRule>(); };
    }
    // Names the forum when asked, then hands the dry-run window to act.
    void OnDryRunWindow(std::function<void(CDryRunDlg*)> act)
    {
        WhenWindow<CInputDlg>([act = std::move(act)](CInputDlg* ask) {
            EXPECT_EQ(ask->windowTitle(), QStringLiteral("贴吧名："));
            // Has to be armed before accept(), because accepting the name is what lets the page go
            // on and open the dry-run window.
            WhenWindow<CDryRunDlg>(act);
            // Must be the name the constructor gave the simulator; under another name the run
            // would find no list to read.
            ask->m_edit->setText(QStringLiteral("试运行吧"));
            ask->accept();
        });
    }

    std::vector<CIllegalRule> m_rules;
    CIllegalRulesPage m_page;
};

TEST_F(DryRunDlgTest, TableShowsWhatTheRulesCaught)
{
    bool shown = false;
    OnDryRunWindow([&](CDryRunDlg* dialog) {
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return !dialog->Running(); }, 60000));
        const DryRunResult& result = dialog->Result();
        ASSERT_FALSE(result.catches.empty());
        ASSERT_EQ(dialog->m_table->rowCount(), int(result.catches.size()));
        EXPECT_EQ(dialog->m_progress->value(), dialog->m_progress->maximum());
        EXPECT_TRUE(dialog->m_status->text().endsWith(QStringLiteral("%1项违规").arg(result.catches.size())));
        for (int row = 0; row < dialog->m_table->rowCount(); ++row) {
            const DryRunCatch& caught = result.catches[size_t(row)];
            EXPECT_EQ(dialog->m_table->item(row, 2)->text(), caught.ruleName);
            // The rule is named after its keyword: the marked text is it.
            const auto* match = qobject_cast<QLabel*>(dialog->m_table->cellWidget(row, 3));
            ASSERT_NE(match, nullptr);
            // The end of the style attribute, the name and the closing tag are looked for as one
            // piece, so the mark must cover the whole keyword and nothing beside it.
            EXPECT_TRUE(match->text().contains(QStringLiteral(";color:#c00000\">") + caught.ruleName.toHtmlEscaped() +
                                               QStringLiteral("</span>")))
                << match->text().toStdString();
            const auto* link = qobject_cast<QLabel*>(dialog->m_table->cellWidget(row, 4));
            ASSERT_NE(link, nullptr);
            EXPECT_TRUE(link->toolTip().startsWith(QString::fromStdString(sim->BaseUrl()) + QStringLiteral("/p/") +
                                                   caught.item->tid));
        }
        // Set after the checks, because an ASSERT in the handler leaves the handler alone; the
        // flag then stays false and fails the test outside.
        shown = true;
        dialog->m_close->click();
    });
    m_page.m_dryRun->click();
    EXPECT_TRUE(shown);
    for (const forumsim::JournalEntry& entry : sim->Journal()) {
        // rfind from position 0 can match only at the start, so npos means the endpoint does not
        // begin with "mod.".
        EXPECT_EQ(entry.endpoint.rfind("mod.", 0), std::string::npos) << entry.endpoint;
        EXPECT_TRUE(entry.user.empty()) << entry.endpoint;
    }
}

// Closing the window while the forum answers slowly: the run stops after
// the pages under way, and the window goes only then.
TEST_F(DryRunDlgTest, ClosingWhileRunningStopsTheRun)
{
    forumsim::FaultSettings slow;
    // The delay stretches the run, so that the click on close lands while pages are still
    // outstanding.
    slow.latencyMs = 40;
    sim->SetFaults(slow);
    bool cancelled = false;
    OnDryRunWindow([&](CDryRunDlg* dialog) {
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->m_progress->maximum() > 0; }, 60000));
        dialog->m_close->click();
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 60000));
        cancelled = dialog->Result().cancelled;
    });
    m_page.m_dryRun->click();
    EXPECT_TRUE(cancelled);
    size_t postPages = 0;
    for (const forumsim::JournalEntry& entry : sim->Journal())
        postPages += entry.endpoint == "web.post" ? 1 : 0;
    EXPECT_LT(postPages, 20u);
}

}  // namespace
