/*
 * Runs the real main window against a forum simulator in a temporary data folder and drives it
 * with synthetic input. SetUp redirects the environment, resets the globals, starts the simulator
 * and writes account, settings and plan files. A test that wants other files writes them before
 * OpenWindow. Dialogs are answered from timers, since the code that opens one may be blocked until
 * it closes, and later effects are awaited with WaitFor, which keeps events flowing. TearDown ends
 * the scan, the window and the simulator before it restores the environment.
 */
#include "MainWindowTestSupport.h"

#include <main/KVNListeners.h>

#include <base/Accounts.h>
#include <base/GlobalConfig.h>
#include <base/Paths.h>
#include <base/PlanFiles.h>
#include <base/UserConfig.h>

#include <core/CoreGlobals.h>
#include <core/KVNScan.h>
#include <core/KeywordCondition.h>

#include <dialogs/ConfirmDlg.h>

#include <forumlink/ServiceSettings.h>

#include <helper/FileHelper.h>

#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace mainwin_test {

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    // Events are processed between the checks, so done() may depend on queued calls and timers of
    // this thread. On a timeout the result is false and the caller has to report it.
    return QTest::qWaitFor(done, int(timeout.count()));
}

void TypeText(QWidget* field, const QString& text)
{
    // Key events do not carry Chinese text well, so it arrives as an input method's commit.
    // sendEvent delivers at once: the field has the text on return.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(field, &event);
}

MessageRecorder::MessageRecorder()
{
    SetNotifier([this](const MessageRequest& request) {
        // The notifier runs on whichever thread asks, hence the lock. Returning the default answer
        // keeps that thread from waiting for a user.
        std::lock_guard<std::mutex> lock(m_lock);
        m_texts << request.text;
        return request.defaultAnswer;
    });
}

MessageRecorder::~MessageRecorder()
{
    // The notifier holds a pointer to this object, so it is taken out before the members go.
    SetNotifier({});
}

QStringList MessageRecorder::Texts() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_texts;
}

void MessageRecorder::Clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_texts.clear();
}

ConfirmAnswerer::ConfirmAnswerer(std::function<bool(const QString&)> accept)
    : m_accept(std::move(accept)), m_timer(std::make_unique<QTimer>())
{
    // The connection ends with the timer, which this object owns, so Poll is not called after
    // destruction.
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Poll(); });
    m_timer->start(5);
}

// Defined here because the header only forward-declares QTimer, and unique_ptr needs the full type
// to delete it.
ConfirmAnswerer::~ConfirmAnswerer() = default;

void ConfirmAnswerer::Poll()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<CConfirmDlg*>(window);
        // The first confirmation after a pause keeps its buttons off a moment.
        if (!dialog || !dialog->isVisible() || !dialog->m_okButton->isEnabled())
            continue;
        // Read before the click, which may close the dialog. Refused texts are recorded as well as
        // accepted ones.
        const QString text = dialog->m_edit->toPlainText();
        m_answered << text;
        (m_accept(text) ? dialog->m_okButton : dialog->m_cancelButton)->click();
    }
}

void WhenModal(std::function<void(QWidget*)> act)
{
    // On the heap because it outlives this call. It frees itself after acting once, or after
    // reporting a failure when the deadline passes.
    auto* timer = new QTimer;
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, deadline, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            // Nothing is open yet: leave the timer running and look again at the next tick.
            if (std::chrono::steady_clock::now() < deadline)
                return;
            ADD_FAILURE() << "no modal window opened";
        } else {
            act(modal);
        }
        timer->stop();
        timer->deleteLater();
    });
    timer->start(5);
}

bool ClickLogLink(QTextBrowser* view, const QString& prefix)
{
    int position = -1;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator piece = block.begin(); !piece.atEnd(); ++piece) {
            const QTextFragment fragment = piece.fragment();
            if (fragment.charFormat().isAnchor() && fragment.charFormat().anchorHref().startsWith(prefix))
                position = fragment.position();
        }
    }
    if (position < 0)
        return false;
    QTextCursor cursor(view->document());
    // The caret goes behind the link's first character: for a link starting at 120 it stands at
    // 121, and a point 3 pixels to its left falls on character 120.
    cursor.setPosition(position + 1);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
    // Just left of the caret, over the link's first character.
    const QPoint point = view->cursorRect(cursor).center() - QPoint(3, 0);
    // Checks that the point really hits the link, so that a wrong spot gives false instead of a
    // stray click.
    if (!view->anchorAt(point).startsWith(prefix))
        return false;
    // cursorRect and anchorAt use viewport coordinates, so the click goes to the viewport and not
    // to the view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    return true;
}

CIllegalRule KeywordRule(const QString& name, const QString& keyword)
{
    auto condition = std::make_shared<CKeywordParam>();
    condition->m_range = CKeywordParam::ALL_CONTENT;
    condition->m_keyword.Set(keyword, false, false);
    CIllegalRule rule;
    rule.m_name = name;
    rule.m_conditions = {condition};
    return rule;
}

void MainWindowTest::SetUp()
{
    ASSERT_TRUE(m_folder.isValid());
    ASSERT_TRUE(QDir(m_folder.path()).mkpath(QStringLiteral("data")));
    m_previousDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Data()));
    // qgetenv returns an empty array both for an unset and for an empty variable; the flag keeps
    // the two apart for TearDown.
    m_hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    m_previousConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_folder.path() + QStringLiteral("/config")));
    // The data folder lies in the temporary folder; that warning is not under test.
    m_hadTmp = qEnvironmentVariableIsSet("TMP");
    m_previousTmp = qgetenv("TMP");
    qunsetenv("TMP");

    MakeBaseFolderPaths(Data());
    SetCurrentUserPaths(NULL_USER_NAME);
    // These objects are shared by all tests of the process. Without the reset, a forum or cookie
    // from an earlier test would carry over.
    g_globalConfig.UseDefault();
    g_userConfig.UseDefault();
    g_cookieConfig.UseDefault();
    g_plan.UseDefault();
    g_userCache.UseDefault();

    forumsim::SimulatorOptions options;
    options.seed = 7;
    options.forums = {{FORUM.toStdString(), 6}};
    options.serverThreads = 4;
    // Called after the defaults are filled in and before the simulator is built, so a derived
    // fixture can override any of them.
    ChangeSimulator(options);
    m_sim = std::make_unique<forumsim::Simulator>(options);
    m_sim->Start();
    const std::string service = m_sim->ServiceXml();
    ASSERT_TRUE(CServiceSettings::GetInstance().LoadFromString(service.data(), service.size()));

    m_chief = m_sim->Account(forumsim::Role::Chief);
    const QString name = WriteAccount(Q(m_chief.Cookie()), Q(m_chief.userName));
    WriteSettings(name);
    WritePlan([](CPlan&) {});
}

void MainWindowTest::TearDown()
{
    CKVNScan::GetInstance().StopScan();
    if (m_dlg) {
        if (m_dlg->isVisible()) {
            EXPECT_TRUE(CloseWindow()) << "the window did not close";
        }
        // The global pointers are cleared before the window is destroyed, so nothing that runs
        // later reaches it through them.
        SetMainDlg(nullptr);
        g_pLog = nullptr;
        m_dlg.reset();
    }
    WaitFor([] { return !CKVNScan::GetInstance().IsScanning(); });
    // Changes the window posted on its way out find no window any more.
    QCoreApplication::processEvents();
    // Stopped only after the wait for the scan, so that requests still under way can get their
    // answers.
    m_sim->Stop();

    // Left before the temporary folder is removed with the fixture, as it is the current directory
    // until now.
    QDir::setCurrent(m_previousDir);
    if (m_hadConfigHome)
        qputenv("XDG_CONFIG_HOME", m_previousConfigHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
    // No else is needed: SetUp has already unset the variable.
    if (m_hadTmp)
        qputenv("TMP", m_previousTmp);
}

void MainWindowTest::WritePlan(const std::function<void(CPlan&)>& change)
{
    CPlan plan;
    {
        // Released before change and Save run, since either may take this lock and a std::mutex
        // cannot be locked twice by one thread.
        std::lock_guard<std::mutex> lock(plan.m_optionsLock);
        *plan.m_scanInterval = 1;
        *plan.m_threadCount = 2;
        *plan.m_deleteInterval = 0.0f;
        *plan.m_banID = 0;
        *plan.m_delete = 1;
        *plan.m_confirm = 1;
    }
    change(plan);
    ASSERT_TRUE(CreateDir(PLAN_DIR));
    ASSERT_TRUE(plan.Save(PlanPath(PLAN)));
}

void MainWindowTest::WriteSettings(const QString& userName, const QString& forumName, int autoUpdate, int firstRun)
{
    // Local objects are filled and saved, not the globals, so the window gets the values by
    // loading the files as in a real start.
    CGlobalConfig global;
    *global.m_userName = userName;
    *global.m_autoUpdate = autoUpdate;
    *global.m_firstRun = firstRun;
    ASSERT_TRUE(global.Save(GLOBAL_CONFIG_PATH));
    CUserConfig account;
    *account.m_plan = PLAN;
    *account.m_forumName = forumName;
    ASSERT_TRUE(CreateDir(USERS_DIR + userName));
    ASSERT_TRUE(account.Save(USERS_DIR + userName + QLatin1Char('/') + USER_CONFIG_FILE));
}

QString MainWindowTest::WriteAccount(const QString& cookie, const QString& userName)
{
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(SaveAccountCookie(userName, cookie));
    return userName;
}

void MainWindowTest::OpenWindow(std::chrono::milliseconds bannedUserResetPeriod,
                                const std::function<void()>& beforeInit)
{
    m_dlg = std::make_unique<CKorvaneDlg>();
    // Window and log are registered first, so that start-up steps which use the global pointers
    // find them set.
    SetMainDlg(m_dlg.get());
    g_pLog = &m_dlg->Log();
    PrepareDesktopStartup();
    if (beforeInit)
        beforeInit();
    m_dlg->OnInitDialog(bannedUserResetPeriod);
    m_dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
}

bool MainWindowTest::CloseWindow()
{
    m_dlg->close();
    // Closing may be put off while the window is busy, so the result is read from its visibility
    // and not right after close().
    return WaitFor([this] { return !m_dlg->isVisible(); });
}

void MainWindowTest::SetForum(const QString& name)
{
    // The committed text is inserted at the caret, so text left from an earlier try would
    // otherwise stay in the name.
    m_dlg->m_forumNameEdit->clear();
    m_dlg->m_forumNameEdit->setFocus();
    TypeText(m_dlg->m_forumNameEdit, name);
    QTest::keyClick(m_dlg->m_forumNameEdit, Qt::Key_Return);
}

void MainWindowTest::SetForumAndWait()
{
    SetForum(FORUM);
    // The start button is enabled only once the forum is accepted. If that never happens, the
    // recorded messages explain why.
    ASSERT_TRUE(WaitFor([this] { return m_dlg->m_startButton->isEnabled(); })) << m_messages.Texts().join(',');
}

void MainWindowTest::ClickStart()
{
    QTest::mouseClick(m_dlg->m_startButton, Qt::LeftButton);
}

bool MainWindowTest::WaitUntilScanning()
{
    return WaitFor([this] { return m_dlg->m_stopButton->isEnabled(); });
}

bool MainWindowTest::WaitUntilIdle()
{
    return WaitFor([this] {
        // The scan's end and the window's response to it are separate steps, so the button and the
        // state text are checked too.
        return !CKVNScan::GetInstance().IsScanning() && m_dlg->m_startButton->isEnabled() &&
               m_dlg->m_stateStatic->text() == QStringLiteral("待机中");
    });
}

QString MainWindowTest::LogHtml() const
{
    return m_dlg->Log().Document().Html();
}

QString MainWindowTest::AccountFile(const QString& file) const
{
    // Points into the chief's folder even when a test has logged in another account.
    return Data() + QStringLiteral("/User/") + Q(m_chief.userName) + QLatin1Char('/') + file;
}

} // namespace mainwin_test
