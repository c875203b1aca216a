// The log view: lines from any thread in the order they arrive, never
// holding up the thread that logs, clearing and saving, links and the
// missing context menu.

#include "GuiTestSupport.h"

#include <gui/ExplorerLog.h>

#include <base/AppEvents.h>

#include <helper/Encoding.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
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
    // The cuts go by length and compare nothing, so they hold only while Html() begins with HEAD
    // and ends with exactly this closing markup.
    QString html = log.Document().Html();
    html.remove(0, CLogDocument::HEAD.size());
    html.chop(QStringLiteral("</body></html>").size());
    return html;
}

// The lines as the view shows them, one block each.
QStringList Shown(const QTextBrowser& view)
{
    QStringList lines;
    // Even an empty QTextDocument has one block, so an empty log yields a list with one empty
    // string, not an empty list.
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

// Whether a stamp lies within a few seconds of reference, across midnight too.
bool Near(const QTime& stamp, const QTime& reference)
{
    // The double remainder brings negative differences into 0 to 86399. For a stamp of 23:59:59
    // and a reference of 00:00:01, secsTo gives -86398, which becomes 2.
    const int seconds = ((stamp.secsTo(reference) % 86400) + 86400) % 86400;
    // The second half covers a stamp slightly later than the reference: one second later gives
    // 86399, which is at least 86397.
    return seconds <= 3 || seconds >= 86400 - 3;
}

// Lets the window's thread append what was logged.
void Drain()
{
    // Log lines reach the view only once this thread handles its events, so tests call this
    // between logging and looking at the view.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// Gives each test a visible view with the log already attached; tests about the time before Init()
// build their own pair instead.
class ExplorerLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(500, 300);
        view.show();
        log.Init(&view);
    }

    // Declared before log and therefore destroyed after it, so the log never outlives the view it
    // was given.
    QTextBrowser view;
    CExplorerLog log;
};

TEST_F(ExplorerLogTest, LinesFromSeveralThreadsAppearInTheOrderTheyArrive)
{
    // Two workers take turns, each logging only after the other has: the
    // log must show the turns exactly, whatever thread logged.
    std::mutex lock;
    std::condition_variable turnChanged;
    // The number of the line due next, guarded by lock. It also says whose turn it is: even
    // numbers belong to one worker, odd ones to the other.
    int turn = 0;
    const int lines = 40;
    auto worker = [&](int parity, const QString& name) {
        for (int n = parity; n < lines; n += 2) {
            std::unique_lock<std::mutex> hold(lock);
            turnChanged.wait(hold, [&] { return turn == n; });
            // Logged with the lock held and before turn advances; otherwise the other worker could
            // log its line first and the expected order would be meaningless.
            log.Log(QStringLiteral("<font color=green>%1 第%2行</font>").arg(name).arg(n));
            ++turn;
            turnChanged.notify_all();
        }
    };
    std::thread even(worker, 0, QStringLiteral("扫描线程"));
    std::thread odd(worker, 1, QStringLiteral("操作线程"));
    even.join();
    odd.join();
    // Taken once both workers are done and before the view is filled, so it lies close to the
    // moment each line was logged.
    const QTime now = QTime::currentTime();
    Drain();

    const QStringList shown = Shown(view);
    ASSERT_EQ(shown.size(), lines);
    // Groups 1 to 3 are hour, minute and second, and group 4 is the line's visible text without
    // its markup.
    static const QRegularExpression stamp(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d) (.*)$"));
    QString body;
    for (int n = 0; n < lines; ++n) {
        const QString text = QStringLiteral("%1 第%2行").arg(n % 2 ? QStringLiteral("操作线程") : QStringLiteral("扫描线程")).arg(n);
        const QRegularExpressionMatch match = stamp.match(shown[n]);
        ASSERT_TRUE(match.hasMatch()) << shown[n].toStdString();
        EXPECT_EQ(match.captured(4), text);
        const QTime time(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        EXPECT_TRUE(Near(time, now)) << shown[n].toStdString();
        // The first nine characters are the stamp and its space, as in "12:34:56 ". Reusing the
        // shown stamp lets the whole body be compared without predicting the time.
        body += shown[n].left(9) + QStringLiteral("<font color=green>") + text + QStringLiteral("</font><br />");
    }
    EXPECT_EQ(Body(log), body);
    // The newest line is in sight.
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

// If Log() waited for this thread, the join below would never return, so a failure shows as a
// hang.
TEST_F(ExplorerLogTest, LoggingNeverWaitsForTheWindowsThread)
{
    // The window's thread is busy (here: waiting for the worker) while the
    // worker logs; the worker must get through on its own.
    std::thread worker([this] {
        for (int n = 0; n < 1000; ++n)
            log.Log(QStringLiteral("第%1条").arg(n));
    });
    worker.join();
    // Nothing may have reached the view yet: the single empty string is the block of an empty
    // document.
    EXPECT_EQ(Shown(view), QStringList{QString()});
    Drain();
    const QStringList shown = Shown(view);
    ASSERT_EQ(shown.size(), 1000);
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral(" 第999条")));
}

// Log() takes HTML, so entities come out as characters and tags vanish from the visible text.
// Callers have to escape plain text that contains markup characters.
TEST_F(ExplorerLogTest, EntriesAreMarkupWhetherOrNotTheyLookLikeIt)
{
    log.Log(QStringLiteral("标题 &lt;b&gt; &amp; 广告"));
    log.Log(QStringLiteral("<a href=\"https://tieba.test/p/1\">帖子</a> 3楼"));
    Drain();
    const QStringList shown = Shown(view);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral(" 标题 <b> & 广告")));
    EXPECT_TRUE(shown[1].endsWith(QStringLiteral(" 帖子 3楼")));
}

// Four lines meet the four stages: before Init(), attached, still queued when Detach() comes, and
// after Detach(). Only the second may appear.
TEST(ExplorerLogLifetime, EntriesBeforeInitAndAfterDetachAreDropped)
{
    QTextBrowser view;
    CExplorerLog log;
    log.Log(QStringLiteral("太早"));
    log.Init(&view);
    log.Log(QStringLiteral("正好"));
    Drain();
    log.Log(QStringLiteral("排队中"));
    // Called before the queued line is drained, so detaching must also drop what is already
    // waiting.
    log.Detach();
    log.Log(QStringLiteral("太晚"));
    Drain();
    const QStringList shown = Shown(view);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral(" 正好")));
    // The saved document must agree with the view: had a later line reached it, the body would not
    // end here.
    EXPECT_TRUE(Body(log).endsWith(QStringLiteral(" 正好<br />")));
}

TEST_F(ExplorerLogTest, ClearStartsAFreshLogThatSavesUnderItsStartTime)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    log.Log(QStringLiteral("旧的一行"));
    Drain();
    // Read before Clear(), so the new start time may fall in the next second; hence the tolerance
    // of one.
    const QDateTime cleared = QDateTime::currentDateTime();
    log.Clear();
    log.Log(QStringLiteral("<font color=red>删除失败！</font>"));
    Drain();
    EXPECT_EQ(Shown(view).size(), 1);
    EXPECT_FALSE(Body(log).contains(QStringLiteral("旧的一行")));
    EXPECT_LE(std::abs(log.Document().StartTime().secsTo(cleared)), 1);

    // Neither of the two folders exists yet, so Save() has to create both.
    const QString target = folder.filePath(QStringLiteral("日志/保存"));
    ASSERT_TRUE(log.Save(target));
    // The name is built from the document's own start time and uses full-width colons, which must
    // match what Save() writes character for character.
    const QString name = log.Document().StartTime().toString(QStringLiteral("yyyy-MM-dd HH：mm：ss")) +
                         QStringLiteral(".html");
    // ReadFile returns an empty array when the file cannot be opened, so a wrong name shows up as
    // a mismatch below.
    const QByteArray bytes = ReadFile(target + QLatin1Char('/') + name);
    EXPECT_EQ(bytes, W2ANSI(log.Document().Html(), CP_GBK)) << name.toStdString();
    EXPECT_TRUE(bytes.contains(W2ANSI(QStringLiteral("删除失败！"), CP_GBK)));
    EXPECT_TRUE(bytes.startsWith("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />"));
}

// Clicks the link whose text is anchor, as the user would.
void ClickLink(QTextBrowser& view, const QString& anchor)
{
    // Finds the first occurrence in the view, so the anchor text must not appear earlier in
    // another line.
    const QTextCursor found = view.document()->find(anchor);
    ASSERT_FALSE(found.isNull()) << anchor.toStdString();
    QTextCursor middle(view.document());
    // The middle of the text keeps the click inside the link; the caret at either end sits on its
    // border.
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    // cursorRect() is in viewport coordinates, which is why the click goes to the viewport and not
    // to the view.
    const QPoint at = view.cursorRect(middle).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
}

TEST_F(ExplorerLogTest, ALinkGoesToItsListenersAndOtherwiseToTheBrowser)
{
    std::vector<QString> opened;
    // Stands in for the browser, and records what would be opened.
    SetUrlOpener([&](const QString& url) {
        opened.push_back(url);
        return true;
    });
    std::vector<QString> heard;
    // Setting result to 0 marks the link as handled and keeps it from the opener. Leaving result
    // alone lets the link go on to the opener, even though the listener has heard it.
    const int listener = g_openLinkInLogEvent.AddListener([&](const QString& url, int& result) {
        heard.push_back(url);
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

    // The listener and the opener capture locals of this test by reference, so both are removed
    // before those go out of scope.
    g_openLinkInLogEvent.DeleteListener(listener);
    SetUrlOpener({});
    // All three links are heard in click order, and the percent-encoded %E5%90%A7 arrives decoded
    // as 吧.
    EXPECT_EQ(heard, (std::vector<QString>{QStringLiteral("https://tieba.test/p/123?kw=吧"), QStringLiteral("dp:123,456"),
                                           QStringLiteral("bd:坏人 甲,")}));
    // The dp: link is absent since the listener claimed it; the bd: link was heard but not
    // claimed, so it is passed on.
    EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("https://tieba.test/p/123?kw=吧"),
                                            QStringLiteral("bd:坏人 甲,")}));
    // Following a link never replaces the log.
    EXPECT_EQ(Shown(view), before);
}

// Whether a menu is on screen.
bool MenuShown()
{
    // An open QMenu is a top-level widget of its own, so searching the view's children would not
    // be enough.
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
    // A context menu request is an event of its own, separate from the mouse press, so both are
    // delivered.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &menu);
    Drain();
    EXPECT_FALSE(MenuShown());
}

} // namespace
