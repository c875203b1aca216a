// The Qt side of the platform hooks, called from the GUI thread and from
// worker threads as the engines call them.

#include "GuiTestSupport.h"

#include <gui/QtHooks.h>

#include <helper/PlatformHooks.h>

#include <QAbstractButton>
#include <QDesktopServices>
#include <QMessageBox>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <future>
#include <thread>

using namespace gui_test;

namespace {

class QtHooksTest : public ::testing::Test {
protected:
    // The hooks are installed and removed around each test, so none of them relies on what an
    // earlier one left behind.
    void SetUp() override { InstallQtHooks(); }
    void TearDown() override { RemoveQtHooks(); }

    // Runs work on a worker thread while the GUI thread keeps its events
    // flowing, as the program's window thread does; returns its result.
    template <class Result>
    Result FromWorker(std::function<Result()> work)
    {
        // The future must be taken before the task is moved into the thread. It carries an
        // exception as well as a result.
        std::packaged_task<Result()> task(std::move(work));
        std::future<Result> result = task.get_future();
        std::thread worker(std::move(task));
        // Waiting and event processing alternate in short steps. A plain get() would block the GUI
        // thread, and a worker waiting for a message box shown there would never finish.
        while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Joining comes before get(), which may rethrow; a std::thread destroyed while joinable
        // ends the program.
        worker.join();
        return result.get();
    }
};

// Filled in when the box appears. If none does, the text stays empty and onGuiThread false, and
// the checks fail.
struct SeenBox {
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool onGuiThread = false;
};

// Answers the next message box by clicking answer (or pressing Escape when
// answer is NoButton) and tells what it showed.
std::shared_ptr<SeenBox> AnswerBox(QMessageBox::StandardButton answer)
{
    // Shared because the callback runs after this function has returned, while the caller keeps
    // its own reference to read the result.
    auto seen = std::make_shared<SeenBox>();
    // Must be arranged before the box is raised: ShowMessage does not return until somebody has
    // answered it.
    WhenModal([seen, answer](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        *seen = {box->text(), box->windowTitle(), box->icon(), box->standardButtons(),
                 QThread::currentThread() == qApp->thread()};
        // Escape makes QMessageBox choose its Cancel button, so that row tests dismissal without a
        // click on a button.
        if (answer == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(answer)->click();
    });
    return seen;
}

TEST_F(QtHooksTest, AMessageFromAWorkerIsAskedOnTheGuiThreadAndAnswered)
{
    // In each row the default answer at the end of the request differs from the expected one, so
    // returning the default without asking would fail.
    const struct {
        const char* what;
        MessageRequest request;
        QMessageBox::StandardButton click;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        MessageAnswer answer;
    } cases[] = {
        {"yes or no, answered no",
         {QStringLiteral("确认删除？"), QStringLiteral("确认"), MessageIcon::Question, MessageButtons::YesNo,
          MessageAnswer::Yes},
         QMessageBox::No, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, MessageAnswer::No},
        {"ok or cancel, escaped",
         {QStringLiteral("图片读取失败"), QStringLiteral("错误"), MessageIcon::Error, MessageButtons::OkCancel,
          MessageAnswer::Ok},
         QMessageBox::NoButton, QMessageBox::Critical, QMessageBox::Ok | QMessageBox::Cancel, MessageAnswer::Cancel},
        {"three buttons, answered yes",
         {QStringLiteral("保存设置？"), QStringLiteral("循环封"), MessageIcon::Warning, MessageButtons::YesNoCancel,
          MessageAnswer::Cancel},
         QMessageBox::Yes, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         MessageAnswer::Yes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto seen = AnswerBox(c.click);
        const MessageRequest request = c.request;
        EXPECT_EQ(FromWorker<MessageAnswer>([request] { return ShowMessage(request); }), c.answer);
        EXPECT_EQ(seen->text, c.request.text);
        EXPECT_EQ(seen->caption, c.request.caption);
        EXPECT_EQ(seen->icon, c.icon);
        EXPECT_EQ(seen->buttons, c.buttons);
        EXPECT_TRUE(seen->onGuiThread);
    }
}

TEST_F(QtHooksTest, AMessageOnTheGuiThreadIsShownThereAtOnce)
{
    // No worker and no event loop in the test here: the callback has to run inside the ShowMessage
    // call itself.
    const auto seen = AnswerBox(QMessageBox::Ok);
    EXPECT_EQ(ShowMessage(QStringLiteral("保存失败！"), QString(), MessageIcon::Error), MessageAnswer::Ok);
    EXPECT_EQ(seen->text, QStringLiteral("保存失败！"));
    EXPECT_EQ(seen->icon, QMessageBox::Critical);
}

// Stands in for the user's browser.
class Browser : public QObject {
    Q_OBJECT

public:
    std::vector<QUrl> opened;
    // Starts true and is only ever cleared, so a single call from another thread is remembered. It
    // would also stay true with no call at all, which is why the opened links are compared too.
    bool onGuiThread = true;

public slots:
    void open(const QUrl& url)
    {
        opened.push_back(url);
        onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
    }
};

TEST_F(QtHooksTest, LinksOpenInTheDesktopsBrowserFromAnyThread)
{
    Browser browser;
    // Qt calls the handler's slot by its name, which is why Browser is a QObject with moc data.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    const QString link = QStringLiteral("https://tieba.test/p/123");
    EXPECT_TRUE(OpenURL(link));
    EXPECT_TRUE(FromWorker<bool>([link] { return OpenURL(link + QStringLiteral("?pn=2")); }));
    // The handler is a local object and has to be unregistered before it goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    EXPECT_EQ(browser.opened, (std::vector<QUrl>{QUrl(link), QUrl(link + QStringLiteral("?pn=2"))}));
    EXPECT_TRUE(browser.onGuiThread);
}

TEST_F(QtHooksTest, ALinkNoBrowserCanOpenIsSaidWithTheLink)
{
    // The offscreen desktop has no browser.
    const QString link = QStringLiteral("https://tieba.test/p/456");
    const auto seen = AnswerBox(QMessageBox::Ok);
    EXPECT_FALSE(OpenURL(link));
    EXPECT_EQ(seen->icon, QMessageBox::Warning);
    EXPECT_TRUE(seen->text.startsWith(QStringLiteral("无法打开浏览器"))) << seen->text.toStdString();
    EXPECT_TRUE(seen->text.endsWith(link)) << seen->text.toStdString();
    EXPECT_TRUE(seen->onGuiThread);
}

// The smallest wave file: 8 kHz, 8 bit, mono, a tenth of a second of silence.
QByteArray SilentWave()
{
    const QByteArray samples(800, char(0x80));
    // Copies the number's bytes as they lie in memory, which is the order a wave file wants on a
    // little-endian machine.
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    // The RIFF length counts what follows its own field: 36 bytes of headers and 800 samples give
    // 836, in a file of 844 bytes.
    QByteArray wave = "RIFF" + le32(36 + quint32(samples.size())) + "WAVEfmt " + le32(16);
    wave += QByteArray::fromHex("01000100401f0000401f000001000800");
    return wave + "data" + le32(quint32(samples.size())) + samples;
}

TEST_F(QtHooksTest, SoundsStartWithoutHoldingUpTheCaller)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString sound = folder.filePath(QStringLiteral("删贴.wav"));
    ASSERT_TRUE(WriteFile(sound, SilentWave()));

    // The GUI thread does not run events while the worker plays: a player
    // that waited for it would never return.
    std::thread worker([&] {
        PlaySoundFile(sound);
        PlaySoundFile(folder.filePath(QStringLiteral("封号.wav")));   // missing: silent
    });
    worker.join();
    // Runs what the worker queued for the GUI thread, which until now had no chance to execute.
    QCoreApplication::processEvents();

    std::vector<QUrl> sources;
    // The players are looked up as children of the application object. One source is expected for
    // two calls, so the missing file must leave no player behind.
    for (const QSoundEffect* effect : qApp->findChildren<QSoundEffect*>())
        sources.push_back(effect->source());
    EXPECT_EQ(sources, std::vector<QUrl>{QUrl::fromLocalFile(sound)});
}

TEST_F(QtHooksTest, TheEventPumpRunsOnlyTheGuiThreadsEvents)
{
    std::atomic<int> ranOnGui{0};
    // A queued call is only posted here; the counter stays 0 until PumpEvents delivers it.
    QMetaObject::invokeMethod(qApp, [&] { ++ranOnGui; }, Qt::QueuedConnection);
    PumpEvents();
    EXPECT_EQ(ranOnGui, 1);

    // A QThread has an event queue of its own, which the pump leaves alone.
    std::atomic<int> ranOnWorker{0};
    // The object is created inside the thread, so its queued call belongs to that thread's queue.
    // The thread never starts an event loop, which leaves PumpEvents as the only thing that could
    // deliver the call before the check.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        QObject local;
        QMetaObject::invokeMethod(&local, [&] { ++ranOnWorker; }, Qt::QueuedConnection);
        PumpEvents();
        EXPECT_EQ(ranOnWorker, 0);
    }));
    worker->start();
    // Waits before the counter and the thread object, both used by the running function, are
    // destroyed.
    worker->wait();
}

} // namespace

#include "QtHooksTest.moc"
