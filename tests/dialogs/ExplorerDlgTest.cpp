// The forum explorer against the forum simulator: its pages, and deleting
// and banning by hand.

#include "DialogsTestSupport.h"

#include "../support/RecordingLog.h"

#include <dialogs/ExplorerDlg.h>
#include <dialogs/ExplorerPages.h>
#include <dialogs/ImageViewDlg.h>

#include <core/ImageCache.h>
#include <core/KVNOperate.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <algorithm>

using namespace dialogs_test;
using namespace gui_test;

namespace {

// The tests drive a real explorer window with clicks and keys, then compare three things: what the
// window shows, what the simulated forum now holds, and which requests reached it. A click only
// starts work, so a test waits for the window to go idle before it checks results. Requests are
// counted from a sequence number taken just before the action. The window lists 50 threads a page,
// so 130 threads make two full pages and a third of 30, which lets the page tests meet a short
// last page.
constexpr int THREADS = 130;

// Reads the cells from top to bottom, so comparing the result with an expected list checks row
// count and order as well as the texts. Each row must have an item in that column, since item()
// gives null for an empty cell.
QStringList Column(const QTableWidget& list, int column)
{
    QStringList texts;
    for (int row = 0; row < list.rowCount(); ++row)
        texts << list.item(row, column)->text();
    return texts;
}

// Fixture that owns the way to the window: the tests open it with Open(), act on its pages through
// their members, and leave closing to TearDown() unless closing is what they test.
class ExplorerDlgTest : public SimulatedForum {
protected:
    ExplorerDlgTest() : SimulatedForum(THREADS) {}

    void TearDown() override
    {
        // The window goes first, while the simulator and the cache it works with are still there;
        // the base class takes the cache pointer away afterwards. A test that failed before
        // opening has no window to destroy.
        if (explorer)
            explorer->DestroyWindow();
        // The dialog itself must have reset the pointer; nothing in the fixture does so.
        EXPECT_EQ(explorer, nullptr);
        SimulatedForum::TearDown();
    }

    // Opens the explorer and waits for its first page.
    void Open()
    {
        // The pointer is handed over to be filled in by the dialog, which also sets it back to
        // null on closing.
        CExplorerDlg::Open(explorer);
        ASSERT_TRUE(explorer);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer));
        ASSERT_TRUE(WaitIdle());
    }
    // Reads the pointer afresh at each poll, so the explorer must stay open during the wait. Gives
    // false when the window is still busy after the 20 second limit of WaitUntil.
    bool WaitIdle()
    {
        return WaitUntil([&] { return !explorer->IsBusy(); });
    }

    // Runs "转到" of a page and waits for its rows.
    void Goto(CExplorerPage& page)
    {
        // This relies on the click marking the window busy before it returns; otherwise the wait
        // would end at once and the old rows would be checked.
        page.m_gotoButton->click();
        ASSERT_TRUE(WaitIdle());
    }

    // Does not wait for what the double click asks for.
    void DoubleClickRow(QTableWidget& list, int row)
    {
        // A row further down may be scrolled out of sight, and a click at its position would then
        // miss the list.
        list.scrollToItem(list.item(row, 1));
        const QRect cell = list.visualItemRect(list.item(row, 1));
        // The rectangle is in viewport coordinates, the same ones the mouse events use. A centre
        // outside the viewport would send the clicks to no row.
        ASSERT_TRUE(list.viewport()->rect().contains(cell.center()));
        // The first click of the two selects the row.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }

    // The row of the threads page of the first thread with sub-posts on its
    // first page (and a floor after the first), opened on the posts page.
    int OpenThreadWithSubPosts()
    {
        // The page keeps its records in the order of its rows, so one index serves for both the
        // record and the list row.
        const auto& threads = explorer->m_exploreThreadPage->m_threads;
        for (size_t row = 0; row < threads.size(); ++row) {
            const uint64_t tid = threads[row].tid.toULongLong();
            const auto posts = sim->Posts(tid);
            // Floors 2 to 30 count: 30 floors make the first page of posts, so sub-posts under
            // floor 31 would not be shown after opening. Leaving out floor 1 ensures there is a
            // post that can be deleted without being the thread's opening one.
            const bool hasSubPost = std::any_of(posts.begin(), posts.end(), [&](const forumsim::PostRecord& post) {
                return post.floor > 1 && post.floor <= 30 && !sim->SubPosts(tid, post.pid).empty();
            });
            if (!hasSubPost)
                continue;
            DoubleClickRow(*explorer->m_exploreThreadPage->m_list, static_cast<int>(row));
            // An EXPECT, because the ASSERT macros return without a value and so cannot be used in
            // a function that returns int.
            EXPECT_TRUE(WaitIdle());
            return static_cast<int>(row);
        }
        // Reached when no thread on the page qualifies. The test is marked failed here, and -1
        // tells the caller that no row was opened.
        ADD_FAILURE() << "no thread with sub-posts";
        return -1;
    }

    // Null while no explorer is open. The dialog writes it on opening and closing, so it must
    // outlive the dialog.
    CExplorerDlg* explorer = nullptr;
};

} // namespace

// Compares the window with the simulator's own records, so the expected rows follow from the
// forum's data and not from fixed texts.
TEST_F(ExplorerDlgTest, OpensOnTheFirstPageOfTheForumsThreads)
{
    Open();
    EXPECT_EQ(explorer->windowTitle(), QStringLiteral("贴吧浏览器"));
    ASSERT_EQ(explorer->m_tab->count(), 3);
    EXPECT_EQ(explorer->m_tab->tabText(0), QStringLiteral("主题"));
    EXPECT_EQ(explorer->m_tab->tabText(1), QStringLiteral("帖子"));
    EXPECT_EQ(explorer->m_tab->tabText(2), QStringLiteral("楼中楼"));
    EXPECT_EQ(explorer->m_tab->currentIndex(), CExplorerDlg::THREADS_TAB);

    CExploreThreadPage& page = *explorer->m_exploreThreadPage;
    EXPECT_EQ(page.m_edit->text(), QStringLiteral("1"));
    EXPECT_TRUE(page.m_gotoButton->isEnabled());
    const QTableWidget& list = *page.m_list;
    ASSERT_EQ(list.columnCount(), 3);
    EXPECT_EQ(list.horizontalHeaderItem(0)->text(), QStringLiteral("回复"));
    EXPECT_EQ(list.horizontalHeaderItem(1)->text(), QStringLiteral("标题"));
    EXPECT_EQ(list.horizontalHeaderItem(2)->text(), QStringLiteral("作者"));

    const std::vector<forumsim::ThreadRecord> threads = sim->Threads(FORUM);
    QStringList titles;
    QStringList replies;
    QStringList authors;
    // The first page is the first 50 of the 130 threads, in the order the simulator lists them.
    // Authors are stored by user and have to be looked up for the name shown.
    for (size_t i = 0; i < 50; ++i) {
        titles << QString::fromStdString(threads[i].title);
        replies << QString::number(threads[i].replyNum);
        authors << QString::fromStdString(sim->FindUser(threads[i].author)->nameShow);
    }
    EXPECT_EQ(Column(list, 1), titles);
    EXPECT_EQ(Column(list, 0), replies);
    EXPECT_EQ(Column(list, 2), authors);
    EXPECT_EQ(page.m_threads.size(), 50u);

    // The sub-posts page has no page of its own.
    EXPECT_TRUE(explorer->m_exploreLzlPage->m_gotoButton->isHidden());
    EXPECT_TRUE(explorer->m_exploreLzlPage->m_edit->isHidden());
    EXPECT_TRUE(explorer->m_exploreLzlPage->m_static->isHidden());
}

// Types a page number, presses the button and checks the same choice in three places: the
// corrected number in the box, the offset in the request and the rows that arrive.
TEST_F(ExplorerDlgTest, ThePageBoxChoosesTheThreadsShown)
{
    Open();
    CExploreThreadPage& page = *explorer->m_exploreThreadPage;
    const std::vector<forumsim::ThreadRecord> threads = sim->Threads(FORUM);
    // The offset is (page - 1) * 50, so page 3 starts at thread 100. An empty box and 0 both fall
    // back to page 1. Each case asks for another page than the one showing before it, so a click
    // that loaded nothing would be noticed.
    const struct {
        QString typed;
        QString shown;
        int offset;
    } cases[] = {
        {QStringLiteral("3"), QStringLiteral("3"), 100},
        {QString(), QStringLiteral("1"), 0},
        {QStringLiteral("2"), QStringLiteral("2"), 50},
        {QStringLiteral("0"), QStringLiteral("1"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        page.m_edit->clear();
        TypeText(page.m_edit, c.typed);
        // Makes sure the box took the typed text as it is, so that a different number after the
        // click is the page's own correction.
        ASSERT_EQ(page.m_edit->text(), c.typed);
        const uint64_t seq = LastSeq();
        page.m_gotoButton->click();
        // Checked before events run again, so the button has to be disabled within the click
        // itself; a second click cannot then ask for the page twice.
        EXPECT_FALSE(page.m_gotoButton->isEnabled());
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(page.m_gotoButton->isEnabled());
        EXPECT_EQ(page.m_edit->text(), c.shown);
        const auto reads = Requests(seq, "web.forum");
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_NE(reads[0].query.find("pn=" + std::to_string(c.offset)), std::string::npos) << reads[0].query;
        // Offset 100 leaves min(50, 130 - 100) = 30 rows, while offset 50 gives min(50, 80) = 50.
        const int expectedRows = std::min(50, THREADS - c.offset);
        ASSERT_EQ(page.m_list->rowCount(), expectedRows);
        EXPECT_EQ(page.m_list->item(0, 1)->text(), QString::fromStdString(threads[static_cast<size_t>(c.offset)].title));
    }
    // Letters never enter the box.
    page.m_edit->clear();
    TypeText(page.m_edit, QStringLiteral("二"));
    EXPECT_EQ(page.m_edit->text(), QString());
}

// One double click has to load both the posts page and the sub-posts page, so both are checked
// after a single wait.
TEST_F(ExplorerDlgTest, DoubleClickingAThreadShowsItsPostsAndSubPosts)
{
    Open();
    const int row = OpenThreadWithSubPosts();
    ASSERT_GE(row, 0);
    const uint64_t tid = explorer->m_exploreThreadPage->m_threads[static_cast<size_t>(row)].tid.toULongLong();
    EXPECT_EQ(explorer->m_tab->currentIndex(), CExplorerDlg::POSTS_TAB);
    EXPECT_EQ(explorer->m_tab->currentWidget(), explorer->m_explorePostPage);

    CExplorePostPage& posts = *explorer->m_explorePostPage;
    EXPECT_EQ(posts.m_tid, QString::number(tid));
    EXPECT_EQ(posts.m_edit->text(), QStringLiteral("1"));
    QStringList floors;
    QStringList subPostTexts;
    // Builds the expected first page from the simulator: floors up to 30 and the sub-posts under
    // them. Stopping at the first higher floor relies on the posts coming in floor order.
    for (const forumsim::PostRecord& post : sim->Posts(tid)) {
        if (post.floor > 30)
            break;
        floors << QString::number(post.floor);
        for (const forumsim::SubPostRecord& subPost : sim->SubPosts(tid, post.pid))
            subPostTexts << QString::fromStdString(subPost.plainText);
    }
    EXPECT_EQ(Column(*posts.m_list, 0), floors);
    EXPECT_EQ(posts.m_list->horizontalHeaderItem(1)->text(), QStringLiteral("内容"));

    const QTableWidget& lzls = *explorer->m_exploreLzlPage->m_list;
    // Without rows the loop below would check nothing and still pass.
    ASSERT_GT(lzls.rowCount(), 0);
    // A cell only has to contain the plain text of some expected sub-post, as it may show more
    // than that. Order and completeness are not checked here.
    for (const QString& content : Column(lzls, 1))
        EXPECT_TRUE(std::any_of(subPostTexts.begin(), subPostTexts.end(),
                                [&](const QString& text) { return content.contains(text); }))
            << content.toStdString();

    // Another tab shows its own page.
    explorer->m_tab->setCurrentIndex(CExplorerDlg::LZLS_TAB);
    EXPECT_TRUE(explorer->m_exploreLzlPage->isVisible());
    EXPECT_FALSE(explorer->m_explorePostPage->isVisible());
    EXPECT_FALSE(explorer->m_exploreThreadPage->isVisible());
}

// Follows the text box and the picture viewer through a thread selection, a post selection and a
// reload.
TEST_F(ExplorerDlgTest, SelectingARowShowsItsTextAndPictures)
{
    Open();
    CExploreThreadPage& threads = *explorer->m_exploreThreadPage;
    threads.m_list->selectRow(2);
    const ThreadInfo& thread = threads.m_threads[2];
    const QString text = explorer->m_edit->toPlainText();
    EXPECT_TRUE(text.startsWith(thread.title + QStringLiteral("\n"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n\n") + thread.authorNameShow)) << text.toStdString();
    ASSERT_TRUE(explorer->m_imageViewDlg);
    // Kept to show later that selecting a post reuses this viewer and does not create a second
    // one.
    CImageViewDlg* viewer = explorer->m_imageViewDlg;

    OpenThreadWithSubPosts();
    CExplorePostPage& posts = *explorer->m_explorePostPage;
    // A floor with a picture, when the page has one.
    int row = 0;
    // When no post on the page has a picture, row 0 is used, and the check below then compares
    // whatever picture list that post gives.
    for (size_t i = 0; i < posts.m_posts.size(); ++i) {
        if (posts.m_posts[i].content.contains(QStringLiteral("BDE_Image"))) {
            row = static_cast<int>(i);
            break;
        }
    }
    ASSERT_FALSE(posts.m_posts.empty());
    posts.m_list->selectRow(row);
    const PostInfo& post = posts.m_posts[static_cast<size_t>(row)];
    // A text edit gives its lines back separated by a bare newline, so the carriage returns of the
    // post's content are dropped from the expected text.
    EXPECT_EQ(explorer->m_edit->toPlainText(), QString(post.content + QStringLiteral("\n\n") + post.authorNameShow)
                                                   .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The one viewer shows the pictures of each selection.
    EXPECT_EQ(explorer->m_imageViewDlg, viewer);
    std::vector<QString> urls;
    GetImageUrls(post, urls);
    EXPECT_EQ(viewer->Urls(), urls);

    // Reloading the page empties the text box.
    Goto(posts);
    EXPECT_EQ(explorer->m_edit->toPlainText(), QString());
}

// Deletes one item of each kind through the same button and checks that the current tab decides
// which request is sent.
TEST_F(ExplorerDlgTest, DeletingByHandRemovesTheItemAndTheScanSkipsADeletedThread)
{
    Open();
    OpenThreadWithSubPosts();
    SoundRecorder sounds;
    MessageRecorder messages;
    // These are copies, so what they name stays known whatever the window does to its own records
    // after a delete.
    const QString threadsTid = explorer->m_exploreThreadPage->m_threads.back().tid;
    const QString postsTid = explorer->m_explorePostPage->m_tid;
    const PostInfo post = explorer->m_explorePostPage->m_posts.back();
    const LzlInfo lzl = explorer->m_exploreLzlPage->m_lzls.front();
    ASSERT_NE(post.floor, QStringLiteral("1"));

    // The order runs from the inside out: sub-post, post, thread. Even if the last thread on the
    // page were the opened one, its post and sub-post would be deleted before it.
    const struct {
        const char* what;
        CExplorerDlg::Tab tab;
        CExplorerPage* page;
        int row;
        const char* endpoint;
        // Asks the simulator and not the window, so a row that merely looks deleted does not pass.
        std::function<bool()> deleted;
    } cases[] = {
        {"sub-post", CExplorerDlg::LZLS_TAB, explorer->m_exploreLzlPage, 0, "mod.deleteSubPost",
         [&] {
             for (const auto& record : sim->SubPosts(postsTid.toULongLong(), 0, true))
                 if (record.cid == lzl.commentId.toULongLong())
                     return record.deleted;
             // A record that is not found counts as not deleted, so the check after the click
             // fails for it too.
             return false;
         }},
        {"post", CExplorerDlg::POSTS_TAB, explorer->m_explorePostPage,
         explorer->m_explorePostPage->m_list->rowCount() - 1, "mod.deletePost",
         [&] {
             for (const auto& record : sim->Posts(postsTid.toULongLong(), true))
                 if (record.pid == post.pid.toULongLong())
                     return record.deleted;
             return false;
         }},
        {"thread", CExplorerDlg::THREADS_TAB, explorer->m_exploreThreadPage,
         explorer->m_exploreThreadPage->m_list->rowCount() - 1, "mod.deleteThread",
         [&] { return sim->Thread(threadsTid.toULongLong())->deleted; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        explorer->m_tab->setCurrentIndex(c.tab);
        // Opening the posts left a row selected on the threads page, which would give the first
        // click below something to delete.
        c.page->m_list->clearSelection();
        // Taken once for both clicks: the single request counted at the end has to come from the
        // second.
        const uint64_t seq = LastSeq();
        // Nothing selected: nothing asked.
        explorer->m_deleteButton->click();
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(Requests(seq, "mod.").empty());

        c.page->m_list->selectRow(c.row);
        // The item must still exist beforehand, or finding it deleted afterwards would prove
        // nothing about this click.
        ASSERT_FALSE(c.deleted());
        explorer->m_deleteButton->click();
        ASSERT_TRUE(WaitIdle());
        const auto requests = Requests(seq, "mod.");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].endpoint, c.endpoint);
        EXPECT_TRUE(c.deleted());
        EXPECT_EQ(sounds.sounds, std::vector<QString>{QStringLiteral("删贴.wav")});
        // Emptied so that the next case again expects exactly one sound.
        sounds.sounds.clear();
    }
    EXPECT_TRUE(messages.requests.empty());
    // Only the thread is remembered as deleted, for the running scan.
    EXPECT_EQ(cache.m_deletedTID.Snapshot(), std::set<int64_t>{threadsTid.toLongLong()});

    // The service refuses: its code and the words for it.
    forumsim::FaultSettings faults;
    faults.forcedModerationCode = "4";
    sim->SetFaults(faults);
    // The loop ended on the threads tab, so the button acts on this selection.
    explorer->m_exploreThreadPage->m_list->selectRow(0);
    explorer->m_deleteButton->click();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(messages.requests.size(), 1u);
    EXPECT_EQ(messages.requests[0].icon, MessageIcon::Error);
    EXPECT_EQ(messages.requests[0].text,
              QStringLiteral("删除失败，错误代码4(") + GetTiebaErrorText(QStringLiteral("4")) + QStringLiteral(")"));
    EXPECT_TRUE(sounds.sounds.empty());
    // Still the one thread from before: a refused delete must not make the scan skip a thread that
    // is still there.
    EXPECT_EQ(cache.m_deletedTID.Size(), 1u);
}

// Runs the web and client interfaces over the kinds of item and checks the endpoint, the post
// named and the user who ends up banned.
TEST_F(ExplorerDlgTest, BanningByHandNamesThePostUnlessTheClientInterfaceIsChosen)
{
    Open();
    OpenThreadWithSubPosts();
    SoundRecorder sounds;
    MessageRecorder messages;
    const ThreadInfo& thread = explorer->m_exploreThreadPage->m_threads[0];
    const PostInfo& post = explorer->m_explorePostPage->m_posts.back();
    const LzlInfo& lzl = explorer->m_exploreLzlPage->m_lzls.front();
    // A row of the threads page stands for no single post, so a web ban from there is expected to
    // name the thread's first one.
    const QString firstPid = QString::number(sim->Posts(thread.tid.toULongLong()).front().pid);

    const struct {
        const char* what;
        CExplorerDlg::Tab tab;
        CExplorerPage* page;
        int row;
        int clientBan;
        QString user;
        const char* endpoint;
        QString postId;  // named in the web ban
        // True only for the web ban from the threads page, where the post number has to be read
        // from the thread first. Posts and sub-posts already carry theirs, and the client ban
        // names none.
        bool readsThread;
    } cases[] = {
        {"thread", CExplorerDlg::THREADS_TAB, explorer->m_exploreThreadPage, 0, 0, thread.authorName, "mod.ban",
         firstPid, true},
        {"thread, client", CExplorerDlg::THREADS_TAB, explorer->m_exploreThreadPage, 0, 1, thread.authorName,
         "client.ban", QString(), false},
        {"post", CExplorerDlg::POSTS_TAB, explorer->m_explorePostPage,
         explorer->m_explorePostPage->m_list->rowCount() - 1, 0, post.authorName, "mod.ban", post.pid, false},
        {"sub-post", CExplorerDlg::LZLS_TAB, explorer->m_exploreLzlPage, 0, 0, lzl.authorName, "mod.ban",
         lzl.commentId, false},
        {"sub-post, client", CExplorerDlg::LZLS_TAB, explorer->m_exploreLzlPage, 0, 1, lzl.authorName, "client.ban",
         QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the click, since the choice of interface has to take effect for this very ban
        // without reopening the window.
        plan.m_clientBanInterface = c.clientBan;
        explorer->m_tab->setCurrentIndex(c.tab);
        c.page->m_list->selectRow(c.row);
        const uint64_t seq = LastSeq();
        explorer->m_banButton->click();
        ASSERT_TRUE(WaitIdle());

        const auto reads = Requests(seq, "web.post");
        EXPECT_EQ(!reads.empty(), c.readsThread);
        // Both ban endpoints are put together before counting, so a ban sent through both
        // interfaces would give two and fail.
        std::vector<forumsim::JournalEntry> bans = Requests(seq, "mod.ban");
        for (auto& entry : Requests(seq, "client.ban"))
            bans.push_back(entry);
        ASSERT_EQ(bans.size(), 1u);
        EXPECT_EQ(bans[0].endpoint, c.endpoint);
        if (!c.postId.isEmpty()) {
            // The form body is percent-encoded: %5B%5D stands for the square brackets in the field
            // name pid[].
            EXPECT_NE(bans[0].body.find("pid%5B%5D=" + c.postId.toStdString()), std::string::npos) << bans[0].body;
        }
        const auto bansOfForum = sim->Forum(FORUM).bans;
        ASSERT_FALSE(bansOfForum.empty());
        // The newest ban is the last in the forum's list.
        EXPECT_EQ(QString::fromStdString(bansOfForum.back().userName), c.user);
        EXPECT_EQ(sounds.sounds, std::vector<QString>{QStringLiteral("封号.wav")});
        sounds.sounds.clear();
    }
    EXPECT_TRUE(messages.requests.empty());

    forumsim::FaultSettings faults;
    // The last case left a sub-post selected and the client interface chosen, so this refusal
    // answers a client ban.
    faults.forcedModerationCode = "1211068";
    sim->SetFaults(faults);
    explorer->m_banButton->click();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(messages.requests.size(), 1u);
    EXPECT_EQ(messages.requests[0].icon, MessageIcon::Error);
    EXPECT_EQ(messages.requests[0].text, QStringLiteral("封禁失败，错误代码1211068(") +
                                             GetTiebaErrorText(QStringLiteral("1211068")) + QStringLiteral(")"));
}

// The recorder takes the place of the real browser and keeps the addresses in order.
TEST_F(ExplorerDlgTest, BrowserButtonOpensTheThreadOrThePageOfItsPosts)
{
    Open();
    UrlRecorder opened;
    CExploreThreadPage& threads = *explorer->m_exploreThreadPage;
    explorer->m_explorerButton->click();  // nothing selected
    EXPECT_TRUE(opened.urls.empty());
    threads.m_list->selectRow(4);
    explorer->m_explorerButton->click();
    EXPECT_EQ(opened.urls, std::vector<QString>{WebHost() + QStringLiteral("/p/") + threads.m_threads[4].tid});

    opened.urls.clear();
    OpenThreadWithSubPosts();
    const QString tid = explorer->m_explorePostPage->m_tid;
    // No row is selected by the test here: on the posts and sub-posts tabs the address comes from
    // the opened thread and its page, which is 1 after opening.
    explorer->m_explorerButton->click();
    explorer->m_tab->setCurrentIndex(CExplorerDlg::LZLS_TAB);
    explorer->m_explorerButton->click();
    const QString page = WebHost() + QStringLiteral("/p/") + tid + QStringLiteral("?pn=1");
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(opened.urls, (std::vector<QString>{page, page}));
}

// Closes the window while one request is running and another is waiting, then opens a new one.
TEST_F(ExplorerDlgTest, OneExplorerAtATimeAndClosingWaitsOnlyForTheRequestUnderWay)
{
    Open();
    EXPECT_EQ(CExplorerDlg::Open(explorer), explorer);

    // A slow thread list under way, and a thread's posts asked for behind it.
    forumsim::FaultSettings faults;
    // Only the thread list is slowed, by half a second, which leaves time to queue a second
    // request and close before the first is answered.
    faults.latencyMs = 500;
    faults.endpoints = {"web.forum"};
    sim->SetFaults(faults);
    const uint64_t seq = LastSeq();
    explorer->m_exploreThreadPage->m_gotoButton->click();
    DoubleClickRow(*explorer->m_exploreThreadPage->m_list, 0);
    EXPECT_TRUE(explorer->IsBusy());

    // The fixture's pointer is cleared as soon as the window closes, so it cannot tell when the
    // object is gone. A QPointer turns null at the actual deletion, which may come later.
    QPointer<CExplorerDlg> watch(explorer);
    explorer->close();
    EXPECT_EQ(explorer, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return watch.isNull(); }));
    // At most the thread list under way reached the service; the posts
    // queued behind it were never asked for.
    EXPECT_LE(Requests(seq, "web.forum").size(), 1u);
    EXPECT_TRUE(Requests(seq, "web.post").empty());

    faults.latencyMs = 0;
    sim->SetFaults(faults);
    // A new explorer must load normally after one was closed in the middle of its work.
    Open();
    EXPECT_EQ(explorer->m_exploreThreadPage->m_list->rowCount(), 50);
}

// Tries both Enter keys on each visible field of each tab, with an item selected that a stray
// button press could delete or ban.
TEST_F(ExplorerDlgTest, EnterInAnyPageActsOnNoItem)
{
    Open();
    OpenThreadWithSubPosts();
    MessageRecorder messages;
    struct Case {
        const char* what;
        CExplorerDlg::Tab tab;
        CExplorerPage* page;
    };
    const Case cases[] = {
        {"threads", CExplorerDlg::THREADS_TAB, explorer->m_exploreThreadPage},
        {"posts", CExplorerDlg::POSTS_TAB, explorer->m_explorePostPage},
        {"sub-posts", CExplorerDlg::LZLS_TAB, explorer->m_exploreLzlPage},
    };
    explorer->activateWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        explorer->m_tab->setCurrentIndex(c.tab);
        // Row 1 is selected below, so the page needs at least two rows.
        ASSERT_GT(c.page->m_list->rowCount(), 1);
        // Enter after a click on "删除" that found nothing to delete.
        c.page->m_list->clearSelection();
        // In a Qt dialog a push button with the focus can become the default button, which Enter
        // then presses from other fields. Focusing and clicking it first sets up that situation.
        explorer->m_deleteButton->setFocus();
        explorer->m_deleteButton->click();
        c.page->m_list->selectRow(1);
        // Also with the keyboard on the buttons that act, or on the item's text.
        for (QWidget* field : {static_cast<QWidget*>(c.page->m_list), static_cast<QWidget*>(c.page->m_edit),
                               static_cast<QWidget*>(explorer->m_deleteButton),
                               static_cast<QWidget*>(explorer->m_banButton), static_cast<QWidget*>(explorer->m_edit)}) {
            // The sub-posts page hides its page box, so there is nothing to type into.
            if (field->isHidden())
                continue;
            const uint64_t seq = LastSeq();
            field->setFocus();
            // Return is the main key and Enter the one on the number pad; Qt reports them as
            // different keys.
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                QTest::keyClick(field, key);
                // Waiting here lets a request started by the key arrive before the requests are
                // counted.
                ASSERT_TRUE(WaitIdle());
            }
            EXPECT_TRUE(Requests(seq, "mod.").empty()) << field->objectName().toStdString();
            EXPECT_TRUE(Requests(seq, "client.ban").empty());
            // Enter in the page box is "转到".
            if (field == c.page->m_edit) {
                // Only the threads and posts tabs get here, and each reloads through its own
                // endpoint.
                EXPECT_FALSE(Requests(seq, c.tab == CExplorerDlg::THREADS_TAB ? "web.forum" : "web.post").empty());
            }
        }
    }
    EXPECT_TRUE(messages.requests.empty());
    EXPECT_FALSE(explorer->m_deleteButton->isDefault());
    EXPECT_FALSE(explorer->m_banButton->isDefault());
}

// Goes through a delete, a ban and a refused delete, checking the log line and the status line
// after each one.
TEST_F(ExplorerDlgTest, WhatWasDoneByHandShowsInTheWindowAndTheLog)
{
    Open();
    const int threadRow = OpenThreadWithSubPosts();
    ASSERT_GE(threadRow, 0);
    RecordingLog log;
    SetCoreLog(&log);
    // A shared_ptr runs its deleter even when it holds null, so the log is unset on every way out,
    // including a failed ASSERT. Being declared after the log, it is destroyed first, and the core
    // never keeps a pointer to a dead log.
    const std::shared_ptr<void> unset(nullptr, [](void*) { SetCoreLog(nullptr); });
    MessageRecorder messages;
    CExplorePostPage& posts = *explorer->m_explorePostPage;
    const QString title = explorer->m_exploreThreadPage->m_threads[static_cast<size_t>(threadRow)].title;
    const int row = posts.m_list->rowCount() - 1;
    // A copy, taken before the delete changes how the row looks.
    const PostInfo post = posts.m_posts[static_cast<size_t>(row)];
    explorer->m_tab->setCurrentIndex(CExplorerDlg::POSTS_TAB);
    posts.m_list->selectRow(row);
    explorer->m_deleteButton->click();
    ASSERT_TRUE(WaitIdle());

    const QString item = ThreadLinkHtml(posts.m_tid, title) + QStringLiteral("</a> ") + post.floor + QStringLiteral("楼");
    // Comparing the whole list shows that one action writes one line. Taking the lines must also
    // empty the log, as the next check expects only the ban's line.
    EXPECT_EQ(log.Take(), std::vector<QString>{QStringLiteral("<font color=red>删除 </font>") + item});
    EXPECT_EQ(explorer->m_statusStatic->text(),
              QStringLiteral("删除成功：") + title + QStringLiteral(" ") + post.floor + QStringLiteral("楼"));
    // The row stays, marked; the others are as they were.
    QTableWidgetItem* deleted = posts.m_list->item(row, 1);
    EXPECT_TRUE(deleted->text().startsWith(QStringLiteral("[已删除] "))) << deleted->text().toStdString();
    EXPECT_TRUE(deleted->font().strikeOut());
    EXPECT_FALSE(posts.m_list->item(0, 1)->font().strikeOut());

    posts.m_list->selectRow(0);
    explorer->m_banButton->click();
    ASSERT_TRUE(WaitIdle());
    const PostInfo& first = posts.m_posts[0];
    // The log line is HTML, so the name is escaped there; the status line below shows it as plain
    // text.
    EXPECT_EQ(log.Take(),
              std::vector<QString>{QStringLiteral("<font color=red>封禁 </font>") + first.authorNameShow.toHtmlEscaped()});
    EXPECT_EQ(explorer->m_statusStatic->text(), QStringLiteral("封禁成功：") + first.authorNameShow);
    EXPECT_TRUE(messages.requests.empty());

    // A refusal: the box, the status line and a line that can be retried.
    forumsim::FaultSettings faults;
    faults.forcedModerationCode = "4";
    sim->SetFaults(faults);
    posts.m_list->selectRow(1);
    explorer->m_deleteButton->click();
    ASSERT_TRUE(WaitIdle());
    const QString failure = QStringLiteral("删除失败，错误代码4(") + GetTiebaErrorText(QStringLiteral("4")) + QStringLiteral(")");
    EXPECT_EQ(explorer->m_statusStatic->text(), failure);
    const std::vector<QString> lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    // The retry link carries the thread and the post, separated by a comma, so the line alone
    // names what to delete again.
    EXPECT_TRUE(lines[0].contains(QStringLiteral("href=\"dp:") + posts.m_tid + QStringLiteral(",") + posts.m_posts[1].pid +
                                  QStringLiteral("\">重试</a>")))
        << lines[0].toStdString();
    EXPECT_EQ(messages.requests.size(), 1u);
    // A refused delete leaves the row unmarked, since the post is still there.
    EXPECT_FALSE(posts.m_list->item(1, 1)->font().strikeOut());
}
