// The confirm dialog: what it shows of the item, when its buttons answer,
// and the answer it hands back to the thread that asked.

#include "DialogsTestSupport.h"

#include <dialogs/ConfirmDlg.h>
#include <dialogs/ImageViewDlg.h>

#include <core/ImageCache.h>
#include <core/Operation.h>
#include <core/QRCodeCondition.h>

#include <forumsim/Simulator.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

using namespace dialogs_test;
using namespace gui_test;
using namespace std::chrono_literals;

namespace {

// The three makers return objects owned by the caller, because Operation takes ownership of the
// item. Their ids and names are constants that the expected dialog texts and page addresses below
// repeat, so a change here has to be made there as well.
std::unique_ptr<ThreadInfo> MakeThread(QString title, QString summary)
{
    auto thread = std::make_unique<ThreadInfo>();
    thread->tid = QStringLiteral("9001");
    thread->title = std::move(title);
    thread->summary = std::move(summary);
    thread->authorNameShow = QStringLiteral("楼主");
    return thread;
}

std::unique_ptr<PostInfo> MakePost(QString content)
{
    auto post = std::make_unique<PostInfo>();
    post->tid = QStringLiteral("9001");
    post->pid = QStringLiteral("123456");
    post->floor = QStringLiteral("7");
    post->levelId = QStringLiteral("3");
    post->content = std::move(content);
    post->authorNameShow = QStringLiteral("发帖人");
    return post;
}

std::unique_ptr<LzlInfo> MakeLzl(QString content)
{
    auto lzl = std::make_unique<LzlInfo>();
    lzl->tid = QStringLiteral("9001");
    lzl->commentId = QStringLiteral("777");
    lzl->floor = QStringLiteral("7");
    lzl->content = std::move(content);
    lzl->authorNameShow = QStringLiteral("回复人");
    return lzl;
}

QString SelectedText(const CConfirmDlg& dialog)
{
    return dialog.m_edit->textCursor().selectedText();
}

// A clock the test moves by hand.
struct ManualClock {
    std::chrono::milliseconds now{0};
    CConfirmPacing::Clock Clock()
    {
        // The function holds a pointer to this object: moving now is seen by a CConfirmPacing
        // built earlier, and the clock has to outlive that pacing.
        return [this] { return now; };
    }
};

void PressKey(QWidget* widget, int key)
{
    // Sent straight to the widget and handled before the call returns, so it works whether or not
    // the window system has made the dialog active.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

} // namespace

TEST(ConfirmDlgTest, ShowsTheItemWithTheMatchedTextSelected)
{
    const struct {
        const char* what;
        std::function<std::unique_ptr<TBObject>()> object;
        int pos;
        int length;
        QString selected;
        QString text;  // as the edit shows it: one line break per CR LF
    } cases[] = {
        {"post", [] { return MakePost(QStringLiteral("0123456789广告联系QQ12345")); }, 10, 4,
         QStringLiteral("广告联系"), QStringLiteral("0123456789广告联系QQ12345\n\n作者：发帖人\n等级：3\n楼层：7")},
        // The title and the summary are joined by a CR LF the rules count as
        // two characters.
        {"thread", [] { return MakeThread(QStringLiteral("出售"), QStringLiteral("便宜\r\n加微信abc")); }, 8, 3,
         QStringLiteral("加微信"), QStringLiteral("出售\n便宜\n加微信abc\n\n作者：楼主")},
        {"sub-post", [] { return MakeLzl(QStringLiteral("回复：买号找我")); }, 3, 4, QStringLiteral("买号找我"),
         QStringLiteral("回复：买号找我\n\n作者：回复人\n回复楼层：7")},
        {"past the end", [] { return MakePost(QStringLiteral("短")); }, 500, 4, QString(),
         QStringLiteral("短\n\n作者：发帖人\n等级：3\n楼层：7")},
    };
    ManualClock clock;
    CConfirmPacing pacing(clock.Clock(), 0ms);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Operation operation(0, c.pos, c.length, QStringLiteral("帖子标题"), c.object());
        CConfirmDlg dialog(&operation, pacing);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("帖子标题"));
        EXPECT_EQ(dialog.m_edit->toPlainText(), c.text);
        // pos counts in the item's own text, where a CR LF is two characters. In the thread row
        // 出售, CR LF, 便宜, CR LF take 2 + 2 + 2 + 2 = 8, so 加微信 starts at 8, while in the edit it
        // starts at 6. A position past the end selects nothing.
        EXPECT_EQ(SelectedText(dialog), c.selected);
        EXPECT_TRUE(dialog.m_edit->isReadOnly());
        EXPECT_EQ(dialog.m_static->text(), QStringLiteral("是否处理？"));
    }
}

TEST(ConfirmDlgTest, ButtonsWaitASecondOnlyAfterAQuietSpell)
{
    ManualClock clock;
    // The hand-moved clock decides whether a dialog has to wait; the 30 ms wait itself runs in
    // real time, since the buttons come alive below while the clock stands still.
    CConfirmPacing pacing(clock.Clock(), 30ms);
    Operation operation(0, 0, 2, QStringLiteral("标题"), MakePost(QStringLiteral("广告内容")));
    const struct {
        const char* what;
        // The dialogs open at 0, 9000, 19000, 29001 and 29002 ms. The gap counts from the dialog
        // before, not from the last one that waited: 19000 comes 19 seconds after the first yet
        // needs no wait. Exactly 10000 ms still counts as soon; 10001 already waits.
        std::chrono::milliseconds after;  // since the dialog before
        bool waits;
    } steps[] = {
        {"the first one", 0ms, true},
        {"soon after", 9000ms, false},
        {"ten seconds after", 10000ms, false},
        {"after a longer pause", 10001ms, true},
        {"right after that", 1ms, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        clock.now += step.after;
        CConfirmDlg dialog(&operation, pacing);
        dialog.show();
        EXPECT_EQ(dialog.m_okButton->isEnabled(), !step.waits);
        EXPECT_EQ(dialog.m_cancelButton->isEnabled(), !step.waits);
        EXPECT_TRUE(dialog.m_explorerButton->isEnabled());
        if (!step.waits)
            continue;
        // Keys meant for another window answer nothing meanwhile.
        PressKey(&dialog, Qt::Key_Return);
        // QDialog closes on Escape by default, so staying visible shows that the dialog holds the
        // key back while its buttons wait.
        PressKey(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_TRUE(WaitUntil([&] { return dialog.m_okButton->isEnabled(); }));
        EXPECT_TRUE(dialog.m_cancelButton->isEnabled());
        // A disabled button cannot hold the focus, so it has to be put here once the wait is over.
        EXPECT_EQ(dialog.focusWidget(), dialog.m_okButton);
    }
}

// Runs act on the next confirm dialog shown, modal or not.
void WhenConfirmShown(std::function<void(CConfirmDlg&)> act)
{
    auto* timer = new QTimer;
    // The lambda below is not mutable, so the count sits behind a shared pointer; a plain captured
    // int could not be raised.
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, polls, act = std::move(act)] {
        if (CConfirmDlg* dialog = ShownConfirmDlg()) {
            // Stopped before act runs, because act may process events itself and a second timeout
            // would call it again. deleteLater keeps the timer, and this lambda with it, alive
            // until the handler has returned.
            timer->stop();
            timer->deleteLater();
            act(*dialog);
            return;
        }
        if (++*polls > 2000) {
            ADD_FAILURE() << "no confirm dialog shown";
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(5);
}

// Asks from a thread of its own, as the operation engine does.
class Asker {
public:
    Asker(const Operation& operation, CConfirmPacing& pacing)
        : m_thread([this, &operation, &pacing] {
              // The result is stored before the flag, so a reader that sees Answered() return true
              // also sees the final verdict. Both arguments are held by reference and have to
              // outlive the Asker.
              m_result = CConfirmDlg::Confirm(operation, pacing);
              m_answered = true;
          })
    {
    }
    // The join processes no events, and a question on screen needs the GUI thread: wait for
    // Answered() through WaitUntil before letting an Asker go.
    ~Asker() { m_thread.join(); }
    bool Answered() const { return m_answered; }
    int Result() const { return m_result; }

private:
    // Members are built in this order: the thread starts in the constructor and writes both
    // atomics, so it has to be declared last.
    std::atomic<bool> m_answered{false};
    std::atomic<int> m_result{-1};
    std::thread m_thread;
};

TEST(ConfirmDlgTest, TheAnswerReachesTheThreadThatAsked)
{
    const struct {
        const char* what;
        std::function<void(CConfirmDlg&)> answer;
        int confirmed;
    } cases[] = {
        {"是", [](CConfirmDlg& d) { d.m_okButton->click(); }, CONFIRM_ACCEPTED},
        {"Enter", [](CConfirmDlg& d) { PressKey(&d, Qt::Key_Return); }, CONFIRM_ACCEPTED},
        {"否", [](CConfirmDlg& d) { d.m_cancelButton->click(); }, CONFIRM_DECLINED},
        {"Escape", [](CConfirmDlg& d) { PressKey(&d, Qt::Key_Escape); }, CONFIRM_DECLINED},
        {"close box", [](CConfirmDlg& d) { d.close(); }, CONFIRM_DECLINED},
        // Back from the page of the item, Enter answers as the default says
        // and does not open the page again.
        {"Enter after 浏览器",
         [](CConfirmDlg& d) {
             // Records the address in place of a browser and has to live through the Enter too: a
             // second entry would mean that Enter pressed the browser button again.
             UrlRecorder opened;
             QTest::mouseClick(d.m_explorerButton, Qt::LeftButton);
             QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &d;
             PressKey(focus, Qt::Key_Return);
             EXPECT_EQ(opened.urls.size(), 1u);
         },
         CONFIRM_ACCEPTED},
    };
    ManualClock clock;
    CConfirmPacing pacing(clock.Clock(), 0ms);
    Operation operation(1, 0, 2, QStringLiteral("标题"), MakePost(QStringLiteral("广告内容")));
    for (const auto& c : cases) {
        for (const bool fromGuiThread : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fromGuiThread ? " on the GUI thread" : " from a worker"));
            QString caption;
            bool modal = false;
            WhenConfirmShown([&](CConfirmDlg& dialog) {
                caption = dialog.windowTitle();
                // Read before the answer, since the dialog is gone from the screen afterwards.
                modal = QApplication::activeModalWidget() == &dialog;
                ASSERT_TRUE(WaitUntil([&] { return dialog.m_okButton->isEnabled(); }));
                c.answer(dialog);
            });
            int confirmed = -1;
            if (fromGuiThread) {
                confirmed = CConfirmDlg::Confirm(operation, pacing);
            } else {
                Asker asker(operation, pacing);
                // WaitUntil keeps the GUI thread's events running; the worker's question needs
                // them to be shown and answered.
                ASSERT_TRUE(WaitUntil([&] { return asker.Answered(); }));
                confirmed = asker.Result();
            }
            // From the engine's thread the other windows stay usable.
            EXPECT_EQ(modal, fromGuiThread);
            EXPECT_EQ(confirmed, c.confirmed);
            EXPECT_EQ(caption, QStringLiteral("标题"));
        }
    }
}

TEST(ConfirmDlgTest, OnceTheMainWindowClosesEveryQuestionEndsUnanswered)
{
    ManualClock clock;
    CConfirmPacing pacing(clock.Clock(), 0ms);
    Operation operation(1, 0, 2, QStringLiteral("标题"), MakePost(QStringLiteral("广告内容")));
    for (const bool fromGuiThread : {false, true}) {
        SCOPED_TRACE(fromGuiThread ? "on the GUI thread" : "from a worker");
        bool shown = false;
        // Ends the question from an event handler on the GUI thread, while the asker still waits.
        // The verdict has to be unanswered, not declined, because closing the program is no
        // decision on the item.
        WhenConfirmShown([&](CConfirmDlg&) {
            shown = true;
            CConfirmDlg::EndConfirmations();
        });
        if (fromGuiThread) {
            EXPECT_EQ(CConfirmDlg::Confirm(operation, pacing), CONFIRM_UNANSWERED);
        } else {
            Asker asker(operation, pacing);
            ASSERT_TRUE(WaitUntil([&] { return asker.Answered(); }));
            EXPECT_EQ(asker.Result(), CONFIRM_UNANSWERED);
        }
        EXPECT_TRUE(shown);
        // Polled, since the verdict may reach the asker before the window has gone.
        EXPECT_TRUE(WaitUntil([] { return ShownConfirmDlg() == nullptr; }));
        // The end holds for the whole process until it is taken back; without this the second
        // round would get no dialog.
        CConfirmDlg::BeginConfirmations();
    }
    {
        CConfirmDlg::EndConfirmations();
        // Later questions get no window at all.
        Asker asker(operation, pacing);
        ASSERT_TRUE(WaitUntil([&] { return asker.Answered(); }));
        EXPECT_EQ(asker.Result(), CONFIRM_UNANSWERED);
        EXPECT_EQ(CConfirmDlg::Confirm(operation, pacing), CONFIRM_UNANSWERED);
        // Gives a dialog queued for this thread the chance to appear, so that the check for none
        // means something.
        QCoreApplication::processEvents();
        EXPECT_EQ(ShownConfirmDlg(), nullptr);
    }
    CConfirmDlg::BeginConfirmations();
    WhenConfirmShown([](CConfirmDlg& dialog) {
        ASSERT_TRUE(WaitUntil([&] { return dialog.m_okButton->isEnabled(); }));
        dialog.m_okButton->click();
    });
    Asker asker(operation, pacing);
    ASSERT_TRUE(WaitUntil([&] { return asker.Answered(); }));
    EXPECT_EQ(asker.Result(), CONFIRM_ACCEPTED);
}

TEST(ConfirmDlgTest, BrowserButtonOpensThePageOfTheItem)
{
    const QByteArray service = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<Service><WebHost>http://127.0.0.1:8123</WebHost></Service>\n";
    ASSERT_TRUE(CServiceSettings::GetInstance().LoadFromString(service.data(), static_cast<size_t>(service.size())));
    const struct {
        const char* what;
        std::function<std::unique_ptr<TBObject>()> object;
        // A thread needs just its tid. A post adds its pid as query and anchor; a sub-post puts
        // its commentId, 777, in the places of pid, cid and anchor.
        QString url;
    } cases[] = {
        {"thread", [] { return MakeThread(QStringLiteral("t"), QStringLiteral("s")); },
         QStringLiteral("http://127.0.0.1:8123/p/9001")},
        {"post", [] { return MakePost(QStringLiteral("c")); },
         QStringLiteral("http://127.0.0.1:8123/p/9001?pid=123456#123456")},
        {"sub-post", [] { return MakeLzl(QStringLiteral("c")); },
         QStringLiteral("http://127.0.0.1:8123/p/9001?pid=777&cid=777#777")},
    };
    ManualClock clock;
    CConfirmPacing pacing(clock.Clock(), 0ms);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UrlRecorder opened;
        Operation operation(0, 0, 0, QStringLiteral("标题"), c.object());
        CConfirmDlg dialog(&operation, pacing);
        dialog.show();
        dialog.m_explorerButton->click();
        EXPECT_EQ(opened.urls, std::vector<QString>{c.url});
        EXPECT_TRUE(dialog.isVisible());
    }
}

class ConfirmDlgPictureTest : public SimulatedForum {};

TEST_F(ConfirmDlgPictureTest, PicturesOfTheItemOpenBesideTheDialogUntilItIsAnswered)
{
    const QString picture = QString::fromStdString(sim->Spam().referencePictureUrl);
    const QString portrait = WebHost() + QStringLiteral("/sys/portrait/item/") +
                             QString::fromStdString(sim->Users().front().portrait);
    auto post = MakePost(QStringLiteral("看图<img class=\"BDE_Image\" src=\"%1\" width=\"560\">").arg(picture));
    post->authorPortraitUrl = portrait;
    Operation operation(0, 0, 2, QStringLiteral("标题"), std::move(post));

    ManualClock clock;
    CConfirmPacing pacing(clock.Clock(), 0ms);
    // Turns null when the viewer is destroyed, so the test can follow it after the dialog has
    // dropped its own pointer.
    QPointer<CImageViewDlg> viewer;
    {
        CConfirmDlg dialog(&operation, pacing);
        dialog.move(100, 100);
        dialog.show();
        viewer = dialog.m_imageViewDlg;
        ASSERT_TRUE(viewer);
        // The item's own pictures come first, the author's portrait last; Images() below is
        // indexed in the same order.
        EXPECT_EQ(viewer->Urls(), (std::vector<QString>{picture, portrait}));
        ASSERT_TRUE(WaitUntil([&] { return viewer->AllLoaded(); }));
        const QImage reference = QImage::fromData(QByteArray::fromStdString(sim->ReferencePicture()));
        ASSERT_FALSE(reference.isNull());
        EXPECT_EQ(viewer->Images()[0].size(), reference.size());
        EXPECT_FALSE(viewer->Images()[1].isNull());
        // QRect::right() is left + width - 1: a frame at x 100 and 400 wide has right() 499, and
        // the viewer starts at 500, touching it without overlap.
        EXPECT_EQ(viewer->frameGeometry().left(), dialog.frameGeometry().right() + 1);
        EXPECT_EQ(viewer->frameGeometry().top(), dialog.frameGeometry().top());

        // Answering closes the pictures too.
        dialog.m_okButton->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_imageViewDlg, nullptr);
        // The dialog lets go at once, but the object is destroyed through the event loop, hence
        // the wait.
        EXPECT_TRUE(WaitUntil([&] { return viewer.isNull(); }));
    }

    // An item without pictures opens no viewer.
    Operation plain(0, 0, 2, QStringLiteral("标题"), MakePost(QStringLiteral("没有图片")));
    CConfirmDlg dialog(&plain, pacing);
    dialog.show();
    EXPECT_EQ(dialog.m_imageViewDlg, nullptr);
}

// Run in a child process of its own: the application goes in the middle.
TEST(ConfirmDlgDeathTest, AQuestionStillOpenWhenTheApplicationGoesEndsUnanswered)
{
    // The threadsafe style starts the test binary anew for the child instead of just forking a
    // process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 when both questions end unanswered, 1 for another verdict and 2 when
    // no dialog appears; the alarm's signal kills it, which is no exit code at all. It leaves
    // through _exit because the application object has been destroyed by hand, and the clean-up of
    // a normal exit could still count on it.
    EXPECT_EXIT(
        {
            // A hang is the fault; end it as a failure.
            alarm(30);
            CConfirmPacing pacing({}, 0ms);
            Operation operation(1, 0, 2, QStringLiteral("标题"), MakePost(QStringLiteral("广告内容")));
            std::atomic<int> result{-1};
            std::thread asker([&] { result = CConfirmDlg::Confirm(operation, pacing); });
            if (!WaitUntil([] { return ShownConfirmDlg() != nullptr; }))
                _exit(2);
            // The program's own end: main's application object is destroyed
            // with the dialog still open and the engine's thread waiting.
            qApp->~QApplication();
            asker.join();
            // Later questions have no application to ask in.
            const int later = CConfirmDlg::Confirm(operation, pacing);
            _exit(result == CONFIRM_UNANSWERED && later == CONFIRM_UNANSWERED ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Where a QR code leads cannot be read off the picture: once a rule has
// decoded the codes of the item's pictures, the dialog lists their texts
// after the item, the matched text still selected where it was.
TEST_F(ConfirmDlgPictureTest, TheItemsDecodedQRCodesAreShownAfterIt)
{
    const uint64_t tid = sim->AddThread({{}, {}, "扫码", {forumsim::Piece::MakeText("进群"),
                                                          forumsim::Piece::MakePicture(forumsim::PictureKind::SpamQRCode)},
                                         forumsim::SpamKind::QRCode, 0});
    const forumsim::PostRecord opening = sim->Posts(tid).front();
    auto post = MakePost(QString::fromStdString(opening.webHtml));
    std::vector<QString> urls;
    GetImageUrls(*post, urls);
    ASSERT_EQ(urls.size(), 1u);
    const QString group = QString::fromStdString(sim->ChatGroupUrl(opening.content[1].number));

    ManualClock clock;
    CConfirmPacing pacing(clock.Clock(), 0ms);
    {
        // Not decoded yet: nothing is decoded for the dialog.
        Operation operation(0, 0, 2, QStringLiteral("扫码"), MakePost(post->content));
        // This check has to stay ahead of MatchPost, which decodes the picture the two items
        // share.
        CConfirmDlg dialog(&operation, pacing);
        EXPECT_FALSE(dialog.m_edit->toPlainText().contains(QStringLiteral("二维码：")));
    }
    CQRCodeParam param;
    int pos = 0;
    int length = 0;
    // Called for its decoding; pos and length are required outputs that go unused. It has to run
    // before the post is moved into the operation and before the dialog reads the texts.
    ASSERT_TRUE(param.MatchPost(*post, pos, length));
    Operation operation(0, 0, 2, QStringLiteral("扫码"), std::move(post));
    CConfirmDlg dialog(&operation, pacing);
    EXPECT_TRUE(dialog.m_edit->toPlainText().endsWith(QStringLiteral("\n楼层：7\n二维码：") + group))
        << dialog.m_edit->toPlainText().toStdString();
    EXPECT_EQ(SelectedText(dialog), dialog.m_edit->toPlainText().left(2));
}
