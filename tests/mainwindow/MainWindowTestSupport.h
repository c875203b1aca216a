#pragma once
// What the main-window tests share: a fresh data folder with the chief
// moderator of a forum simulator logged in and a plan of the test's own,
// the real main window started as the program starts it, and ways to act
// on it as a moderator does (typing Chinese, pressing Enter, answering the
// confirm dialog, clicking a link of the log).

#include <main/KorvaneApp.h>
#include <main/KorvaneDlg.h>

#include <base/AppObjects.h>
#include <base/Plan.h>

#include <forumsim/Simulator.h>

#include <helper/PlatformHooks.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

class CConfirmDlg;
class QTextBrowser;
class QTimer;
class QWidget;

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// For the explanations streamed into failed expectations.
inline std::ostream& operator<<(std::ostream& out, const QString& text)
{
    return out << text.toStdString();
}

namespace mainwin_test {

using namespace std::chrono_literals;

// Only reached when something is broken; generous for a loaded CI machine.
constexpr std::chrono::milliseconds PATIENCE = 30s;

inline QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Processes the window's events until done() holds or time runs out.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = PATIENCE);

// What an input method hands a text field when the user types text.
void TypeText(QWidget* field, const QString& text);

// The message boxes asked for while it lives, from any thread, answered with
// their default.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    QStringList Texts() const;
    void Clear();

private:
    mutable std::mutex m_lock;
    QStringList m_texts;
};

// Answers every confirm dialog once its buttons are enabled, as the
// moderator would: "是" when accept(dialog text) holds, else "否".
class ConfirmAnswerer {
public:
    explicit ConfirmAnswerer(std::function<bool(const QString& text)> accept);
    ~ConfirmAnswerer();
    ConfirmAnswerer(const ConfirmAnswerer&) = delete;
    ConfirmAnswerer& operator=(const ConfirmAnswerer&) = delete;

    // The texts of the dialogs answered so far, in order.
    QStringList Answered() const { return m_answered; }

private:
    void Poll();

    std::function<bool(const QString&)> m_accept;
    std::unique_ptr<QTimer> m_timer;
    QStringList m_answered;
};

// Runs act on the next modal window to open, from the event loop that
// window runs; a window that never opens fails the test.
void WhenModal(std::function<void(QWidget*)> act);

// Clicks, with the mouse, the last link of the log whose target starts with
// prefix; false when the log shows none.
bool ClickLogLink(QTextBrowser* view, const QString& prefix);

// A keyword rule over every part of an item.
CIllegalRule KeywordRule(const QString& name, const QString& keyword);

class MainWindowTest : public testing::Test {
protected:
    static inline const QString FORUM = QStringLiteral("窗口吧");
    static inline const QString PLAN = QStringLiteral("测试");

    // A small seeded forum, its chief logged in, a plan of brisk defaults
    // without rules: the window is not open yet.
    void SetUp() override;
    // Stops a scan, closes the window (vetoes are lifted first), and puts
    // everything back.
    void TearDown() override;

    // The simulator's options before it starts; a derived fixture may change them.
    virtual void ChangeSimulator(forumsim::SimulatorOptions& options) { (void)options; }
    // Replaces the test's plan file; change gets the brisk defaults.
    void WritePlan(const std::function<void(CPlan&)>& change);
    // The settings the window loads: the account named (a folder with a
    // cookie file is an account), its forum box text.
    void WriteSettings(const QString& userName, const QString& forumName = QString(), int autoUpdate = 0,
                       int firstRun = 0);
    // Logs an account of the simulator in under its user name (an empty
    // cookie for none).
    QString WriteAccount(const QString& cookie, const QString& userName);

    // Starts the window as the program does, initialised and shown;
    // beforeInit runs after the windowless start-up steps.
    void OpenWindow(std::chrono::milliseconds bannedUserResetPeriod = CKorvaneDlg::BANNED_USER_RESET_PERIOD,
                    const std::function<void()>& beforeInit = {});
    // The close box; true once the window has closed.
    bool CloseWindow();

    // Types name into the forum box and presses Enter.
    void SetForum(const QString& name);
    // Sets FORUM and waits until the window is idle with it.
    void SetForumAndWait();
    void ClickStart();
    bool WaitUntilScanning();
    bool WaitUntilIdle();

    // The saved form of the log so far.
    QString LogHtml() const;

    QString Data() const { return m_folder.path() + QStringLiteral("/data"); }
    QString AccountFile(const QString& file) const;

    forumsim::AccountRecord m_chief;
    std::unique_ptr<forumsim::Simulator> m_sim;
    std::unique_ptr<CKorvaneDlg> m_dlg;
    MessageRecorder m_messages;

private:
    QTemporaryDir m_folder;
    QString m_previousDir;
    QByteArray m_previousConfigHome;
    bool m_hadConfigHome = false;
    QByteArray m_previousTmp;
    bool m_hadTmp = false;
};

} // namespace mainwin_test
