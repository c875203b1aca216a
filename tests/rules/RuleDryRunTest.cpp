// The dry run against the forum simulator: it lists what the rules catch
// on the first page of the forum, and it asks the service for nothing but
// pages, without any login.

#include "../support/QtPrinters.h"
#include "../support/SimulatedForumTest.h"

#include <core/KeywordCondition.h>
#include <core/LevelCondition.h>
#include <core/RuleDryRun.h>

#include <forumlink/TiebaClawerProxy.h>

#include <forumsim/Simulator.h>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <set>
#include <tuple>

namespace {

using ItemKey = std::tuple<int, QString>;  // object type, id

// Runs the core dry run without a window over a simulated forum and compares its catches with the
// labels the simulator keeps on its own records. SpamRules makes a rule of each seeded keyword,
// and SpamOnFirstPage walks the records to list what the run has to find. Both sides are reduced
// to pairs of object type and id, where IdOf picks the id that fits the type, so that they compare
// as sets. The journal then tells which pages were asked for, and whether under a login.
QString IdOf(const TBObject& item)
{
    switch (item.objectType) {
    case TBObject::THREAD_OBJECT:
        return item.tid;
    case TBObject::POST_OBJECT:
        return static_cast<const PostInfo&>(item).pid;
    // Whatever is neither thread nor post is cast to LzlInfo unchecked, so a further object type
    // would need a case of its own.
    default:
        return static_cast<const LzlInfo&>(item).commentId;
    }
}

std::shared_ptr<CConditionParam> Keyword(const QString& text, bool isRegex)
{
    auto param = std::make_shared<CKeywordParam>();
    param->m_keyword.Set(text, isRegex, false);
    return param;
}

class RuleDryRunTest : public SimulatorTest {
protected:
    RuleDryRunTest() : SimulatorTest("试运行吧", 70, 18) {}

    void SetUp() override
    {
        SimulatorTest::SetUp();
        TiebaClawerProxy::GetInstance().m_interface = TiebaClawerProxy::WEB_INTERFACE;
    }

    // One rule per keyword of the seeded spam.
    std::vector<CIllegalRule> SpamRules() const
    {
        std::vector<CIllegalRule> rules;
        const forumsim::SpamProfile spam = sim->Spam();
        for (const std::string& keyword : spam.keywords) {
            CIllegalRule rule;
            rule.m_name = QStringLiteral("关键词 ") + QString::fromStdString(keyword);
            rule.m_conditions = {Keyword(QString::fromStdString(keyword), false)};
            rules.push_back(std::move(rule));
        }
        return rules;
    }

    // The seeded spam of those kinds standing on the first page of the
    // thread list, in the first page of its thread.
    std::set<ItemKey> SpamOnFirstPage(const std::set<forumsim::SpamKind>& kinds) const
    {
        std::set<ItemKey> spam;
        const std::vector<forumsim::ThreadRecord> threads = sim->Threads();
        // The first page is taken to be the first 50 entries, which relies on Threads() returning
        // them in the order of the list.
        for (size_t i = 0; i < threads.size() && i < 50; ++i) {
            const forumsim::ThreadRecord& thread = threads[i];
            if (kinds.count(thread.label))
                spam.emplace(TBObject::THREAD_OBJECT, QString::number(thread.tid));
            for (const forumsim::PostRecord& post : sim->Posts(thread.tid)) {
                // The limit goes by floor number and not by a count of posts. Leaving the loop
                // here relies on the posts being sorted by floor: floor 30 is still looked at,
                // floor 31 ends the thread.
                if (post.floor > 30)
                    break;
                // Threads and posts carry labels of their own, so one spam thread can add an entry
                // for itself and others for its posts.
                if (kinds.count(post.label))
                    spam.emplace(TBObject::POST_OBJECT, QString::number(post.pid));
                // There is no limit at this level: every labelled sub-post under a first-page post
                // is expected from the run.
                for (const forumsim::SubPostRecord& sub : sim->SubPosts(thread.tid, post.pid)) {
                    if (kinds.count(sub.label))
                        spam.emplace(TBObject::LZL_OBJECT, QString::number(sub.cid));
                }
            }
        }
        return spam;
    }
};

TEST_F(RuleDryRunTest, ListsTheSpamOfTheFirstPageAndActsOnNothing)
{
    const CRuleDryRun dryRun({}, SpamRules());
    std::atomic<bool> cancel{false};
    int calls = 0;
    // Starts at -1, so that a callback that never came cannot pass for a report of zero.
    int lastDone = -1;
    int lastTotal = -1;
    const DryRunResult result = dryRun.Run(
        TiebaClawerProxy::GetInstance(), QStringLiteral("试运行吧"), QString(), 1, 3,
        [&](int done, int total) {
            ++calls;
            lastDone = done;
            lastTotal = total;
        },
        cancel);
    ASSERT_TRUE(result.listRead);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.threads, 50);
    EXPECT_EQ(result.unreadThreads, 0);
    // One call more than there are threads, with the last one reporting 50 of 50.
    EXPECT_EQ(calls, 51);
    EXPECT_EQ(lastDone, 50);
    EXPECT_EQ(lastTotal, 50);

    std::set<ItemKey> caught;
    for (const DryRunCatch& found : result.catches) {
        caught.emplace(found.item->objectType, IdOf(*found.item));
        EXPECT_FALSE(found.threadTitle.isEmpty());
        // The matched text is the rule's keyword, found in the item's text.
        const QString matched = DryRunCatch::ConfirmText(*found.item).mid(found.pos, found.length);
        EXPECT_FALSE(matched.isEmpty()) << found.ruleName.toStdString();
    }
    // The rules are made of keywords, so only spam of that kind is due; a catch of any other kind
    // counts as an extra.
    const std::set<ItemKey> expected = SpamOnFirstPage({forumsim::SpamKind::Keyword});
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(caught, expected);
    // Names each extra catch with its text, which the failed set comparison above would show only
    // as type and id.
    for (const DryRunCatch& found : result.catches) {
        if (!expected.count({found.item->objectType, IdOf(*found.item)}))
            ADD_FAILURE() << "extra " << found.item->objectType << " " << IdOf(*found.item).toStdString() << " "
                          << DryRunCatch::ConfirmText(*found.item).toStdString();
    }
    // The set has dropped duplicates, so equal sizes mean that no item was reported twice.
    EXPECT_EQ(caught.size(), result.catches.size());

    for (const forumsim::JournalEntry& entry : sim->Journal()) {
        EXPECT_EQ(entry.endpoint.rfind("mod.", 0), std::string::npos) << entry.endpoint;
        EXPECT_TRUE(entry.user.empty()) << entry.endpoint << " as " << entry.user;
    }
}

// Trusted rules protect what they match, as in the scan; a cancelled run
// stops asking for pages.
TEST_F(RuleDryRunTest, TrustedRulesFirstAndCancelStopsReading)
{
    std::vector<CIllegalRule> illegal = SpamRules();
    CRule trusted;
    trusted.m_name = QStringLiteral("全部信任");
    // The pattern matches any text, so this one rule protects every item.
    trusted.m_conditions = {Keyword(QStringLiteral(".*"), true)};
    // The temporary flag lives until the end of the full expression, which spans the whole run,
    // and nothing sets it. The empty callback means that Run has to work with nobody to report to.
    const DryRunResult protectedRun =
        CRuleDryRun({trusted}, illegal).Run(TiebaClawerProxy::GetInstance(), QStringLiteral("试运行吧"), QString(), 1, 2,
                                           {}, std::atomic<bool>{false});
    EXPECT_TRUE(protectedRun.catches.empty());
    // More items than the 50 threads of the page were judged, so the empty list of catches does
    // not come from having read nothing.
    EXPECT_GT(protectedRun.judged, 50);

    std::atomic<bool> cancel{false};
    // The journal still holds the pages of the first run, which would spoil the count below.
    sim->ResetJournal();
    const DryRunResult cancelled = CRuleDryRun({}, illegal).Run(
        TiebaClawerProxy::GetInstance(), QStringLiteral("试运行吧"), QString(), 1, 1,
        [&cancel](int done, int) {
            // Set from within the progress callback at the third thread, so the run sees it before
            // it asks for a fourth page; hence exactly three post pages in the journal.
            if (done == 3)
                cancel = true;
        },
        cancel);
    EXPECT_TRUE(cancelled.cancelled);
    size_t postPages = 0;
    for (const forumsim::JournalEntry& entry : sim->Journal())
        postPages += entry.endpoint == "web.post" ? 1 : 0;
    EXPECT_EQ(postPages, 3u);
}

TEST_F(RuleDryRunTest, UnknownForumReadsNoList)
{
    const DryRunResult result = CRuleDryRun({}, SpamRules()).Run(
        TiebaClawerProxy::GetInstance(), QStringLiteral("没有这个吧"), QString(), 1, 2, {}, std::atomic<bool>{false});
    // This flag tells a list that could not be read from a forum that merely has no threads, as
    // both give a count of 0.
    EXPECT_FALSE(result.listRead);
    EXPECT_EQ(result.threads, 0);
}

}  // namespace
