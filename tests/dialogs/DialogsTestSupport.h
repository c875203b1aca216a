#pragma once
// What the dialog tests share: a forum simulator the program's objects point
// at, a working folder of their own (the picture cache lives there), and
// waiting for the window's background work while its events run.

#include "GuiTestSupport.h"

#include "../support/SimulatedForumTest.h"

#include <dialogs/ConfirmDlg.h>

#include <core/CoreGlobals.h>
#include <core/UserCache.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>
#include <vector>

namespace dialogs_test {

// Runs the event loop until done() holds; false when it still does not
// after a generous limit (a hang guard, not a speed requirement).
inline bool WaitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The confirm dialog on screen, if any.
inline CConfirmDlg* ShownConfirmDlg()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<CConfirmDlg*>(window);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The sounds asked for while it lives.
class SoundRecorder {
public:
    SoundRecorder()
    {
        SetSoundPlayer([this](const QString& path) { sounds.push_back(path); });
    }
    ~SoundRecorder() { SetSoundPlayer({}); }
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    std::vector<QString> sounds;
};

// The links opened while it lives.
class UrlRecorder {
public:
    UrlRecorder()
    {
        SetUrlOpener([this](const QString& url) {
            urls.push_back(url);
            return true;
        });
    }
    ~UrlRecorder() { SetUrlOpener({}); }
    UrlRecorder(const UrlRecorder&) = delete;
    UrlRecorder& operator=(const UrlRecorder&) = delete;

    std::vector<QString> urls;
};

// One forum on the simulator, set for its chief moderator, with the core's
// pointers at a forum context, a cache and a plan of the test's own.
class SimulatedForum : public SimulatedForumTest {
protected:
    static constexpr const char* FORUM = "浏览吧";

    explicit SimulatedForum(int threads = 60) : SimulatedForumTest(FORUM, threads, 7) {}

    void SetUp() override
    {
        SimulatedForumTest::SetUp();
        if (HasFatalFailure())
            return;
        g_pUserCache = &cache;
    }

    void TearDown() override
    {
        g_pUserCache = nullptr;
        SimulatedForumTest::TearDown();
    }

    CUserCache cache;
};

} // namespace dialogs_test
