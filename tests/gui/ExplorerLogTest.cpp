// The log view: lines from any thread in the order they arrive, never
// holding up the thread that logs, clearing and saving, links and the
// missing context menu.

#include "GuiTestSupport.h"

#include "../support/ScopedWorkingFolder.h"

#include <gui/ExplorerLog.h>
#include <gui/LogFindBar.h>

#include <base/AppEvents.h>
#include <base/AppObjects.h>
#include <base/Paths.h>

#include <helper/Encoding.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace gui_test;

namespace {

// Where the document's lines start: right after the head.
QString Body(const CExplorerLog& log)
{
    // The cuts go by length alone, so they fit only while Html() is HEAD, then the entries, then
    // exactly the closing tags. What is left is one run of "HH:mm:ss markup<br />" per entry.
    QString html = log.Document().Html();
    html.remove(0, CLogDocument::HEAD.size());
    html.chop(QStringLiteral("</body></html>").size());
    return html;
}

// The lines as the view shows them, one block each.
QStringList Shown(const QTextBrowser& view)
{
    QStringList lines;
    // An empty document still holds one block, so a view without lines gives a list with one empty
    // string, not an empty list.
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

// Whether a stamp lies within a few seconds of reference, across midnight too.
bool Near(const QTime& stamp, const QTime& reference)
{
    // secsTo() is negative when the stamp is the later one, and the double modulo brings the
    // distance into 0..86399. A stamp of 23:59:59 against 00:00:01 gives -86398 and so 2; a stamp
    // two seconds after the reference gives 86398, which the second half of the test below
    // accepts.
    const int seconds = ((stamp.secsTo(reference) % 86400) + 86400) % 86400;
    return seconds <= 3 || seconds >= 86400 - 3;
}

// Lets the window's thread append what was logged.
void Drain()
{
    // Logged lines reach the view only through the event loop, so a test has to call this between
    // logging and looking. The second call delivers events that are still posted once the first
    // has returned.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

class ExplorerLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The small, fixed size makes a few hundred lines overflow the viewport, which the
        // scrolling tests depend on.
        view.resize(500, 300);
        view.show();
        log.Init(&view);
    }

    // Declared before the log, so the log is destroyed first, while the view it was given in
    // Init() still exists.
    QTextBrowser view;
    CExplorerLog log;
};

TEST_F(ExplorerLogTest, LinesFromSeveralThreadsAppearInTheOrderTheyArrive)
{
    // Two workers take turns, each logging only after the other has: the
    // log must show the turns exactly, whatever thread logged.
    std::mutex lock;
    std::condition_variable turnChanged;
    int turn = 0;
    const int lines = 40;
    auto worker = [&](int parity, const QString& name) {
        for (int n = parity; n < lines; n += 2) {
            // The mutex is held until the end of the turn, over the Log() call too, so the other
            // worker cannot log before this line has been handed over. With parity 0 a worker
            // takes turns 0, 2, … 38, with parity 1 turns 1, 3, … 39.
            std::unique_lock<std::mutex> hold(lock);
            turnChanged.wait(hold, [&] { return turn == n; });
            log.Log(QStringLiteral("<font color=green>%1 第%2行</font>").arg(name).arg(n));
            ++turn;
            turnChanged.notify_all();
        }
    };
    std::thread even(worker, 0, QStringLiteral("扫描线程"));
    std::thread odd(worker, 1, QStringLiteral("操作线程"));
    even.join();
    odd.join();
    // Taken before the lines are appended; the stamps were due when the lines were logged, and
    // Near() leaves a few seconds for a slow run.
    const QTime now = QTime::currentTime();
    Drain();

    const QStringList shown = Shown(view);
    ASSERT_EQ(shown.size(), lines);
    static const QRegularExpression stamp(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d) (.*)$"));
    QString body;
    for (int n = 0; n < lines; ++n) {
        const QString text = QStringLiteral("%1 第%2行").arg(n % 2 ? QStringLiteral("操作线程") : QStringLiteral("扫描线程")).arg(n);
        const QRegularExpressionMatch match = stamp.match(shown[n]);
        ASSERT_TRUE(match.hasMatch()) << shown[n].toStdString();
        EXPECT_EQ(match.captured(4), text);
        const QTime time(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        EXPECT_TRUE(Near(time, now)) << shown[n].toStdString();
        // The first nine characters are the stamp and its space, such as "12:34:56 ". Taking them
        // from the view leaves the exact time open, yet still makes the document's markup match
        // the shown text line by line.
        body += shown[n].left(9) + QStringLiteral("<font color=green>") + text + QStringLiteral("</font><br />");
    }
    EXPECT_EQ(Body(log), body);
    // The newest line is in sight.
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

TEST_F(ExplorerLogTest, LoggingNeverWaitsForTheWindowsThread)
{
    // The window's thread is busy (here: waiting for the worker) while the
    // worker logs; the worker must get through on its own.
    std::thread worker([this] {
        for (int n = 0; n < 1000; ++n)
            log.Log(QStringLiteral("第%1条").arg(n));
    });
    // If Log() waited for this thread, the two would block each other here and the test would hang
    // instead of failing.
    worker.join();
    // No events have run yet, so the thousand lines are still queued and the view holds just its
    // one empty block.
    EXPECT_EQ(Shown(view), QStringList{QString()});
    Drain();
    const QStringList shown = Shown(view);
    ASSERT_EQ(shown.size(), 1000);
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral(" 第999条")));
}

TEST_F(ExplorerLogTest, EntriesAreMarkupWhetherOrNotTheyLookLikeIt)
{
    // Entries are taken as HTML: entities come out as characters and tags vanish from the shown
    // text. A caller with plain text must therefore escape it first.
    log.Log(QStringLiteral("标题 &lt;b&gt; &amp; 广告"));
    log.Log(QStringLiteral("<a href=\"https://tieba.test/p/1\">帖子</a> 3楼"));
    Drain();
    const QStringList shown = Shown(view);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral(" 标题 <b> & 广告")));
    EXPECT_TRUE(shown[1].endsWith(QStringLiteral(" 帖子 3楼")));
}

// Not built on the fixture, whose SetUp() already calls Init(); here a line has to be logged
// before that.
TEST(ExplorerLogLifetime, EntriesBeforeInitAndAfterDetachAreDropped)
{
    QTextBrowser view;
    CExplorerLog log;
    log.Log(QStringLiteral("太早"));
    log.Init(&view);
    log.Log(QStringLiteral("正好"));
    Drain();
    // Still waiting in the queue when Detach() is called, so being logged in time is not enough: a
    // line that has not been appended by then is lost.
    log.Log(QStringLiteral("排队中"));
    log.Detach();
    log.Log(QStringLiteral("太晚"));
    Drain();
    const QStringList shown = Shown(view);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral(" 正好")));
    // The document is checked as well as the view, since a late line could be kept out of one and
    // still get into the other.
    EXPECT_TRUE(Body(log).endsWith(QStringLiteral(" 正好<br />")));
}

TEST_F(ExplorerLogTest, ClearStartsAFreshLogThatSavesUnderItsStartTime)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    log.Log(QStringLiteral("旧的一行"));
    Drain();
    const QDateTime cleared = QDateTime::currentDateTime();
    log.Clear();
    log.Log(QStringLiteral("<font color=red>删除失败！</font>"));
    Drain();
    EXPECT_EQ(Shown(view).size(), 1);
    EXPECT_FALSE(Body(log).contains(QStringLiteral("旧的一行")));
    // A second may tick over between reading the clock and Clear(), hence the tolerance.
    EXPECT_LE(std::abs(log.Document().StartTime().secsTo(cleared)), 1);

    // Neither of the two nested folders exists yet, so Save() has to create the whole path.
    const QString target = folder.filePath(QStringLiteral("日志/保存"));
    ASSERT_TRUE(log.Save(target));
    // The file name is the start time with full-width colons, because a plain colon is not allowed
    // in Windows file names.
    const QString name = log.Document().StartTime().toString(QStringLiteral("yyyy-MM-dd HH：mm：ss")) +
                         QStringLiteral(".html");
    const QByteArray bytes = ReadFile(target + QLatin1Char('/') + name);
    EXPECT_EQ(bytes, W2ANSI(log.Document().Html(), CP_GBK)) << name.toStdString();
    EXPECT_TRUE(bytes.contains(W2ANSI(QStringLiteral("删除失败！"), CP_GBK)));
    EXPECT_TRUE(bytes.startsWith("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />"));
}

// Clicks the link whose text is anchor, as the user would.
void ClickLink(QTextBrowser& view, const QString& anchor)
{
    const QTextCursor found = view.document()->find(anchor);
    // A failed ASSERT leaves only this helper; the calling test goes on, and fails later on the
    // missing link.
    ASSERT_FALSE(found.isNull()) << anchor.toStdString();
    QTextCursor middle(view.document());
    // The middle of the anchor keeps the click clear of the link's edges. cursorRect() answers in
    // viewport coordinates, so the click goes to the viewport; nothing scrolls here, so the link
    // must already be in sight.
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    const QPoint at = view.cursorRect(middle).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
}

TEST_F(ExplorerLogTest, ALinkGoesToItsListenersAndOtherwiseToTheBrowser)
{
    std::vector<QString> opened;
    // The opener and the listener below capture local vectors by reference, so both must be taken
    // out again before the test ends.
    SetUrlOpener([&](const QString& url) {
        opened.push_back(url);
        return true;
    });
    std::vector<QString> heard;
    const int listener = g_openLinkInLogEvent.AddListener([&](const QString& url, int& result) {
        heard.push_back(url);
        // A result of 0 marks the link as dealt with, and the opener is then not called. That is
        // why the "dp:" link is heard but not opened, while "bd:", which this listener leaves
        // alone, reaches both.
        if (url.startsWith(QLatin1String("dp:")))
            result = 0;
    });

    log.Log(QStringLiteral("<a href=\"https://tieba.test/p/123?kw=%E5%90%A7\">帖子标题</a> 2楼 "
                           "<font color=red>删除失败！</font><a href=\"dp:123,456\">重试</a>"));
    log.Log(QStringLiteral("<a href=\"bd:坏人 甲,\">封禁</a>"));
    Drain();
    const QStringList before = Shown(view);
    ClickLink(view, QStringLiteral("帖子标题"));
    ClickLink(view, QStringLiteral("重试"));
    ClickLink(view, QStringLiteral("封禁"));
    Drain();

    g_openLinkInLogEvent.DeleteListener(listener);
    SetUrlOpener({});
    // Listeners get the address in readable form: %E5%90%A7 arrives as 吧, and the space and the
    // comma in the "bd:" link come through unchanged.
    EXPECT_EQ(heard, (std::vector<QString>{QStringLiteral("https://tieba.test/p/123?kw=吧"), QStringLiteral("dp:123,456"),
                                           QStringLiteral("bd:坏人 甲,")}));
    EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("https://tieba.test/p/123?kw=吧"),
                                            QStringLiteral("bd:坏人 甲,")}));
    // Following a link never replaces the log.
    EXPECT_EQ(Shown(view), before);
}

// Whether a menu is on screen.
bool MenuShown()
{
    // A popup menu is a window of its own, so it is looked for among the top-level widgets rather
    // than among the view's children.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu*>(widget) && widget->isVisible())
            return true;
    }
    return false;
}

TEST_F(ExplorerLogTest, ARightClickShowsNoMenu)
{
    log.Log(QStringLiteral("<a href=\"dp:1,2\">重试</a> 一行"));
    Drain();
    const QPoint at(10, 10);
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, at);
    // Sent by hand as well, so that the test does not depend on the platform turning a right click
    // into a context-menu request.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &menu);
    Drain();
    EXPECT_FALSE(MenuShown());
}

} // namespace

namespace {

// The text of the line at the top of what the view shows.
QString TopLine(const QTextBrowser& view)
{
    // Viewport coordinates, just inside the top left corner.
    return view.cursorForPosition(QPoint(2, 2)).block().text();
}

// Logs lines [from, to) and lets the view lay them all out, as it does
// while the moderator reads.
void LogLines(CExplorerLog& log, QTextBrowser& view, int from, int to)
{
    // The upper end is left out, so successive calls such as 200 to 230 and 230 to 235 neither
    // repeat nor skip a number.
    for (int n = from; to > n; ++n)
        log.Log(QStringLiteral("第%1行").arg(n));
    Drain();
    // A text document is laid out lazily. Asking for the last block's rectangle forces the layout
    // down to the end, without which the scroll bar's maximum could lag behind the text; the
    // second Drain() lets the view react to the new size.
    view.document()->documentLayout()->blockBoundingRect(view.document()->lastBlock());
    Drain();
}

TEST_F(ExplorerLogTest, AViewScrolledUpStaysWhereItIsAndCountsTheNewLines)
{
    QScrollBar& bar = *view.verticalScrollBar();
    LogLines(log, view, 0, 200);
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_FALSE(log.JumpButton()->isVisible());

    bar.setValue(bar.maximum() / 2);
    const int value = bar.value();
    const QString top = TopLine(view);
    LogLines(log, view, 200, 230);
    LogLines(log, view, 230, 235);
    EXPECT_EQ(bar.value(), value);
    EXPECT_EQ(TopLine(view), top);
    // The count runs on over both batches: 30 + 5.
    EXPECT_EQ(log.UnseenLines(), 35);
    ASSERT_TRUE(log.JumpButton()->isVisible());
    EXPECT_EQ(log.JumpButton()->text(), QStringLiteral("35 条新日志"));
    // Reading on upwards leaves the button where it is, over the text.
    const QPoint place = log.JumpButton()->mapTo(&view, QPoint(0, 0));
    bar.setValue(value - 60);
    EXPECT_EQ(log.JumpButton()->mapTo(&view, QPoint(0, 0)), place);
    EXPECT_TRUE(view.viewport()->geometry().contains(QRect(place, log.JumpButton()->size())));

    // The button jumps to the newest line, and the view follows again.
    QTest::mouseClick(log.JumpButton(), Qt::LeftButton);
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_FALSE(log.JumpButton()->isVisible());
    LogLines(log, view, 235, 240);
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_TRUE(TopLine(view).isEmpty() || !TopLine(view).endsWith(QStringLiteral(" 第0行")));

    // Scrolling down by hand to the end has seen them too.
    bar.setValue(0);
    // One new line while scrolled away is enough to bring the button back.
    LogLines(log, view, 240, 241);
    EXPECT_TRUE(log.JumpButton()->isVisible());
    bar.setValue(bar.maximum());
    EXPECT_FALSE(log.JumpButton()->isVisible());
    EXPECT_EQ(log.UnseenLines(), 0);
}

TEST_F(ExplorerLogTest, TheViewKeepsABoundedTailOfAFlood)
{
    constexpr int TOTAL = CExplorerLog::VIEW_LINES * 2;
    // Lines come in steps of 500, so the check on the last line needs TOTAL to be a multiple of
    // 500; otherwise the final step would run past TOTAL - 1.
    for (int from = 0; from < TOTAL; from += 500) {
        LogLines(log, view, from, from + 500);
        // The view may run over VIEW_LINES by up to a quarter before old lines have to be gone.
        EXPECT_LE(view.document()->blockCount(), CExplorerLog::VIEW_LINES + CExplorerLog::VIEW_LINES / 4);
    }
    const QStringList shown = Shown(view);
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral(" 第%1行").arg(TOTAL - 1)));
    EXPECT_FALSE(shown.first().endsWith(QStringLiteral(" 第0行")));
    // Followed to the end all along.
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    EXPECT_EQ(log.UnseenLines(), 0);
}

TEST_F(ExplorerLogTest, TheLineReadStaysInSightWhenOlderLinesAreRemoved)
{
    QScrollBar& bar = *view.verticalScrollBar();
    LogLines(log, view, 0, CExplorerLog::VIEW_LINES);
    bar.setValue(bar.maximum() * 3 / 4);
    const QString top = TopLine(view);
    // Enough for one removal of old lines, not enough to reach the line read.
    LogLines(log, view, CExplorerLog::VIEW_LINES, CExplorerLog::VIEW_LINES + CExplorerLog::VIEW_LINES / 2);
    ASSERT_FALSE(Shown(view).first().endsWith(QStringLiteral(" 第0行")));
    // The text is compared, not the scroll value: removing lines above moves everything up, so the
    // value has to change for the same line to stay at the top.
    EXPECT_EQ(TopLine(view), top);
    // Only new lines count as unseen; the removal of old ones does not alter the number.
    EXPECT_EQ(log.UnseenLines(), CExplorerLog::VIEW_LINES / 2);
}

TEST_F(ExplorerLogTest, TheLogTakesTheKeysThatMoveThroughItAndFindsText)
{
    QScrollBar& bar = *view.verticalScrollBar();
    LogLines(log, view, 0, 300);
    log.Log(QStringLiteral("<font color=red>删除失败！</font> needle 一"));
    // Starts at 301 because the needle line stands in for number 300. With a hundred lines after
    // it, the needle is out of sight near the end, and the search has to scroll to it.
    LogLines(log, view, 301, 400);
    EXPECT_NE(view.focusPolicy() & Qt::ClickFocus, 0);
    view.activateWindow();
    view.setFocus();
    // hasFocus() is true only in the active window, so the focus checks below need the activation
    // to have finished.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));

    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(bar.value(), 0);
    QTest::keyClick(&view, Qt::Key_PageDown);
    const int paged = bar.value();
    EXPECT_GT(paged, 0);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(bar.value(), bar.maximum());
    QTest::keyClick(&view, Qt::Key_PageUp);
    EXPECT_LT(bar.value(), bar.maximum());

    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    CLogFindBar& find = *log.FindBar();
    ASSERT_TRUE(find.isVisible());
    EXPECT_TRUE(find.hasFocus());
    QTest::keyClicks(&find, QStringLiteral("needle"));
    QTest::keyClick(&find, Qt::Key_Return);
    EXPECT_EQ(view.textCursor().selectedText(), QStringLiteral("needle"));
    EXPECT_TRUE(view.textCursor().block().text().endsWith(QStringLiteral("needle 一")));
    const QRect found = view.cursorRect(view.textCursor());
    EXPECT_TRUE(view.viewport()->rect().contains(found.center()));
    // The box stays in sight however far the text scrolled.
    EXPECT_TRUE(view.viewport()->geometry().contains(QRect(find.mapTo(&view, QPoint(0, 0)), find.size())));
    // Round the end to the one occurrence again; a text not there turns the box red.
    QTest::keyClick(&find, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(view.textCursor().selectedText(), QStringLiteral("needle"));
    find.clear();
    QTest::keyClicks(&find, QStringLiteral("absent"));
    EXPECT_FALSE(find.FindNext());
    EXPECT_FALSE(find.styleSheet().isEmpty());
    QTest::keyClick(&find, Qt::Key_Escape);
    EXPECT_FALSE(find.isVisible());
    EXPECT_TRUE(view.hasFocus());
}

TEST_F(ExplorerLogTest, WhileThePlanSavesLogsTheLinesLeavingMemoryAreSavedToo)
{
    ScopedWorkingFolder folder;
    // Half as many lines again as the view keeps, so the first ones are sure to have left memory
    // by the time of saving.
    const int lines = CExplorerLog::VIEW_LINES * 3 / 2;
    for (const int autoSave : {1, 0}) {
        SCOPED_TRACE(autoSave);
        *g_plan.m_autoSaveLog = autoSave;
        // Called after the setting has changed, so each pass starts a fresh log under its own
        // setting and none of the first pass's lines can turn up in the second.
        log.Clear();
        LogLines(log, view, 0, lines);
        EXPECT_FALSE(log.Document().Html().contains(QStringLiteral(" 第0行<br />")));
        ASSERT_TRUE(log.Save(QStringLiteral("保存")));
        const QString saved = ANSI2W(ReadFile(log.Document().SavePath(QStringLiteral("保存"))), CP_GBK);
        // With automatic saving on, the file holds every line logged, those gone from memory
        // included; with it off, just those the document still has.
        EXPECT_EQ(saved.count(QStringLiteral("<br />")), autoSave ? lines : log.Document().Html().count(QStringLiteral("<br />")));
        EXPECT_TRUE(saved.endsWith(QStringLiteral(" 第%1行<br /></body></html>").arg(lines - 1)));
        EXPECT_EQ(saved.contains(QStringLiteral(" 第0行<br />")), autoSave == 1);
        // What is spilled waits in the log folder.
        EXPECT_EQ(QDir(LOG_DIR).entryList(QDir::Files).size(), autoSave);
    }
    *g_plan.m_autoSaveLog = 0;
}

} // namespace
