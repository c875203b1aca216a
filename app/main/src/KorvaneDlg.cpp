#include <main/KorvaneDlg.h>

#include <main/AppIcon.h>

#include <base/AppEvents.h>
#include <base/AppObjects.h>
#include <base/HistoryRecording.h>
#include <base/Paths.h>
#include <base/Session.h>

#include <core/KVNOperate.h>
#include <core/KVNScan.h>

#include <dialogkit/TextButton.h>

#include <dialogs/ConfirmDlg.h>
#include <dialogs/ExplorerDlg.h>

#include <plugin/PluginDlg.h>

#include <settings/SettingDlg.h>

#include <stats/StatsDlg.h>

#include <helper/Encoding.h>
#include <helper/FileHelper.h>
#include <helper/PlatformHooks.h>
#include <helper/ThreadHelper.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSystemTrayIcon>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString APP_NAME = QStringLiteral("Korvane");
const QString IDLE = QStringLiteral("待机中");

} // namespace

CKorvaneDlg::CKorvaneDlg(QWidget* parent) : CNormalDlg(parent)
{
    setWindowTitle(APP_NAME);
    setWindowIcon(AppIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    CreateControls();
    ConnectControls();
    resize(800, 560);

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_notifyIcon = new QSystemTrayIcon(AppIcon(), this);
        m_notifyIcon->setToolTip(APP_NAME);
        connect(m_notifyIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                RestoreFromTray();
        });
    }
    m_bannedUserResetTimer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_bannedUserResetTimer, &QTimer::timeout, this, [] { ForgetBannedUsers(); });
    // Closing ends in finished(), whether shown by the program or by a test.
    connect(this, &QDialog::finished, this, &CKorvaneDlg::OnDestroy);
}

CKorvaneDlg::~CKorvaneDlg()
{
    if (m_forumNameListener >= 0)
        g_postSetCurrentUserEvent.DeleteListener(m_forumNameListener);
    WaitForAutoUpdate();
}

void CKorvaneDlg::CreateControls()
{
    m_forumNameEdit = new QLineEdit(this);
    m_forumNameEdit->setMinimumWidth(140);
    m_confirmButton = new QPushButton(QStringLiteral("确定"), this);
    m_confirmButton->setDefault(true);
    m_startButton = new QPushButton(QStringLiteral("开始"), this);
    m_stopButton = new QPushButton(QStringLiteral("停止"), this);
    m_pageEdit = new QLineEdit(this);
    m_pageEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pageEdit));
    m_pageEdit->setMaximumWidth(48);
    m_explorerButton = new QPushButton(QStringLiteral("查看帖子"), this);
    m_statsButton = new QPushButton(QStringLiteral("统计"), this);
    m_pluginButton = new QPushButton(QStringLiteral("插件"), this);
    m_settingButton = new QPushButton(QStringLiteral("设置"), this);
    m_startButton->setEnabled(false);
    m_stopButton->setEnabled(false);
    m_pageEdit->setEnabled(false);
    m_explorerButton->setEnabled(false);

    m_logGroup = new QGroupBox(QStringLiteral("日志"), this);
    m_logExplorer = new QTextBrowser(m_logGroup);
    m_stateStatic = new QLabel(IDLE, this);
    m_clearLogStatic = new CTextButton(QStringLiteral("清空日志"), this);
    m_saveLogStatic = new CTextButton(QStringLiteral("保存日志"), this);
    m_stateList = new QListWidget(this);
    m_stateList->setMaximumHeight(80);

    // Layouts give the anchoring of the design: the buttons at the right
    // follow the right edge, the log grows with the window, the status line
    // and the text buttons stay just below it, the worker list keeps to the
    // bottom edge and grows to the right.
    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("监控贴吧名："), this));
    controls->addWidget(m_forumNameEdit);
    controls->addWidget(m_confirmButton);
    controls->addWidget(m_startButton);
    controls->addWidget(m_stopButton);
    controls->addWidget(new QLabel(QStringLiteral("扫描第"), this));
    controls->addWidget(m_pageEdit);
    controls->addWidget(new QLabel(QStringLiteral("页"), this));
    controls->addStretch(1);
    controls->addWidget(m_explorerButton);
    controls->addWidget(m_statsButton);
    controls->addWidget(m_pluginButton);
    controls->addWidget(m_settingButton);

    auto* logLayout = new QVBoxLayout(m_logGroup);
    logLayout->addWidget(m_logExplorer);

    auto* status = new QHBoxLayout;
    status->addWidget(m_stateStatic, 1);
    status->addWidget(m_clearLogStatic);
    status->addWidget(m_saveLogStatic);

    auto* window = new QVBoxLayout(this);
    window->addLayout(controls);
    window->addWidget(m_logGroup, 1);
    window->addLayout(status);
    window->addWidget(m_stateList);
}

void CKorvaneDlg::ConnectControls()
{
    connect(m_confirmButton, &QPushButton::clicked, this, &CKorvaneDlg::OnSetForum);
    connect(m_startButton, &QPushButton::clicked, this, &CKorvaneDlg::OnStartScan);
    connect(m_stopButton, &QPushButton::clicked, this, &CKorvaneDlg::OnStopScan);
    connect(m_explorerButton, &QPushButton::clicked, this, &CKorvaneDlg::OnOpenExplorer);
    connect(m_statsButton, &QPushButton::clicked, this, &CKorvaneDlg::OnOpenStats);
    connect(m_pluginButton, &QPushButton::clicked, this, &CKorvaneDlg::OnOpenPlugins);
    connect(m_settingButton, &QPushButton::clicked, this, &CKorvaneDlg::OnOpenSettings);
    connect(m_clearLogStatic, &CTextButton::clicked, this, &CKorvaneDlg::OnClearLog);
    connect(m_saveLogStatic, &CTextButton::clicked, this, &CKorvaneDlg::OnSaveLog);
}

void CKorvaneDlg::OnInitDialog(std::chrono::milliseconds resetPeriod)
{
    m_pageEdit->setText(QStringLiteral("1"));
    m_log.Init(m_logExplorer);
    CConfirmDlg::BeginConfirmations();
    // Whenever an account becomes current, its last forum fills the box.
    m_forumNameListener = g_postSetCurrentUserEvent.AddListener([this](const QString&) {
        QMetaObject::invokeMethod(
            this, [this] { m_forumNameEdit->setText(*g_userConfig.m_forumName); }, Qt::AutoConnection);
    });

    LoadStartupSettings();
    // Alone, the defaults of a damaged file would look like a lost account
    // or login.
    for (const DamagedSettingsFile& damaged : KeepDamagedSettingsFiles())
        m_log.Log(DamagedSettingsLogLine(damaged));
    if (*g_globalConfig.m_autoUpdate == 1)
        StartAutoUpdate();
    if (TakeFirstRun())
        OpenSettingDlg(ABOUT_PAGE);
    ForgetBannedUsers();
    m_bannedUserResetTimer.start(resetPeriod);

    g_mainDialogPostInitEvent();
}

void CKorvaneDlg::OpenSettingDlg(SettingPage page)
{
    // An open settings window is neither doubled nor brought forward.
    if (m_settingDlg)
        return;
    m_settingDlg = new CSettingDlg(&m_settingDlg, this);
    if (page == ABOUT_PAGE)
        m_settingDlg->ShowPage(CSettingDlg::ABOUT_PAGE);
    else if (page == ILLEGAL_RULES_PAGE)
        m_settingDlg->ShowPage(CSettingDlg::ILLEGAL_RULES_PAGE);
    m_settingDlg->show();
}

void CKorvaneDlg::OnSetForum()
{
    const QString name = m_forumNameEdit->text();
    if (name.isEmpty()) {
        ShowMessage(QStringLiteral("请输入贴吧名！"), APP_NAME, MessageIcon::Error);
        return;
    }
    int result = 1;
    g_preSetTiebaEvent(name, result);
    if (result == 0)
        return;

    m_forumNameEdit->setEnabled(false);
    m_confirmButton->setEnabled(false);
    m_stateStatic->setText(QStringLiteral("验证贴吧中"));
    // The requests keep the window's events flowing while they wait, so the
    // window answers meanwhile; a close asked for then waits for the result.
    m_settingTieba = true;
    const CTiebaOperate::SetTiebaResult set = g_tiebaOperate.SetTieba(name);
    m_settingTieba = false;

    switch (set) {
    case CTiebaOperate::FORUM_SET:
        ForumSet(name);
        break;
    case CTiebaOperate::FORUM_TIMEOUT:
        ShowMessage(QStringLiteral("连接超时..."), APP_NAME, MessageIcon::Error);
        ForumNotSet();
        break;
    case CTiebaOperate::FORUM_NOT_FOUND:
        ShowMessage(QStringLiteral("贴吧不存在！(也可能是度娘抽了...)"), APP_NAME, MessageIcon::Error);
        ForumNotSet();
        break;
    case CTiebaOperate::FORUM_NOT_LOGGED_IN:
        ShowMessage(QStringLiteral("请在设置-账号管理登录百度账号"), APP_NAME, MessageIcon::Error);
        ForumNotSet();
        break;
    case CTiebaOperate::FORUM_NOT_MODERATOR:
        ShowMessage(QStringLiteral("您不是吧主或小吧主或语音小编，无法删帖封号！"), APP_NAME, MessageIcon::Warning);
        ForumSet(name);
        break;
    case CTiebaOperate::FORUM_NO_TBS:
        ShowMessage(QStringLiteral("获取口令号失败！"), APP_NAME, MessageIcon::Error);
        ForumNotSet();
        break;
    }

    if (std::exchange(m_closeAfterSetTieba, false))
        close();
}

void CKorvaneDlg::ForumSet(const QString& typedName)
{
    const QString userName = g_tiebaOperate.GetUserName_();
    const QString forumName = g_tiebaOperate.GetForumName();
    setWindowTitle(APP_NAME + QStringLiteral(" - ") + userName);
    m_stateStatic->setText(IDLE);
    m_startButton->setEnabled(true);
    m_pageEdit->setEnabled(true);
    m_explorerButton->setEnabled(true);
    // The forum box has nothing more to take: the next step is starting.
    m_startButton->setFocus(Qt::OtherFocusReason);

    *g_userConfig.m_forumName = forumName;
    CreateDir(CURRENT_USER_DIR);
    g_userConfig.Save(USER_CONFIG_PATH);
    // Names come from the service: as text, never as markup of the log.
    m_log.Log(QStringLiteral("<font color=green>确认监控贴吧：</font>") + HTMLEscape(forumName) +
              QStringLiteral("<font color=green> 吧，使用账号：</font>") + HTMLEscape(userName));
    g_postSetTiebaEvent(typedName);
    // After the listeners the plug-ins add when the forum is set, so that
    // it records their last word.
    m_historyRecorder = StartHistoryRecorder(forumName);
}

void CKorvaneDlg::ForumNotSet()
{
    m_stateStatic->setText(IDLE);
    m_forumNameEdit->setEnabled(true);
    m_confirmButton->setEnabled(true);
}

void CKorvaneDlg::OnStartScan()
{
    if (m_closing)
        return;
    bool noRules = false;
    {
        std::lock_guard<std::mutex> lock(g_plan.m_optionsLock);
        noRules = g_plan.m_illegalRules->empty();
    }
    if (noRules) {
        ShowMessage(QStringLiteral("至少设置一个违规规则！"), APP_NAME, MessageIcon::Error);
        OpenSettingDlg(ILLEGAL_RULES_PAGE);
        return;
    }
    // The box shows the first page when what it holds is no page at all; the
    // engine reads the number the box starts with itself.
    if (CKVNScan::ReadPageNumber(m_pageEdit->text()) <= 0)
        m_pageEdit->setText(QStringLiteral("1"));
    // At once, not when the scan's start event arrives: a second click
    // before that would stop the new scan and wait for it on this thread.
    m_startButton->setEnabled(false);
    CKVNScan::GetInstance().StartScan(m_pageEdit->text());
}

void CKorvaneDlg::OnStopScan()
{
    // The engine's end event turns the buttons back (KVNListeners.cpp).
    CKVNScan::GetInstance().StopScan();
}

void CKorvaneDlg::OnOpenExplorer()
{
    // An open explorer is neither doubled nor brought forward.
    if (!m_explorerDlg)
        CExplorerDlg::Open(m_explorerDlg);
}

void CKorvaneDlg::OnOpenStats()
{
    // An open statistics window is neither doubled nor brought forward.
    if (!m_statsDlg)
        CStatsDlg::Open(m_statsDlg);
}

void CKorvaneDlg::OnOpenPlugins()
{
    // An open plug-in window is neither doubled nor brought forward. It
    // belongs to the desktop, as the explorer does, not to this window.
    if (m_pluginDlg)
        return;
    m_pluginDlg = new CPluginDlg(&m_pluginDlg);
    m_pluginDlg->show();
}

void CKorvaneDlg::OnOpenSettings()
{
    OpenSettingDlg();
}

void CKorvaneDlg::OnClearLog()
{
    m_log.Clear();
}

void CKorvaneDlg::OnSaveLog()
{
    // The folder dialog is modal to this window, which answers nothing else
    // until it is closed.
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("要保存的目录："));
    if (!folder.isEmpty())
        m_log.Save(folder);
}

void CKorvaneDlg::OnClose()
{
    if (m_closing)
        return;
    if (m_settingTieba) {
        m_closeAfterSetTieba = true;
        return;
    }
    if (!RequestClose())
        return;
    m_closing = true;
    // Nobody answers questions any more: they end unanswered, neither
    // carried out nor ignored.
    CConfirmDlg::EndConfirmations();
    StopScanAndWait();
    // Before the history ends: what the operation thread does goes into it.
    StopOperationsAndWait();
    // Idle now; a window opened after this one finds it ready.
    CKVNOperate::GetInstance().ResumeOperations();
    SaveLogIfAsked(m_log.Document());
    m_log.Detach();
    DestroyWindow();
}

void CKorvaneDlg::OnDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    if (m_explorerDlg)
        m_explorerDlg->DestroyWindow();
    if (m_pluginDlg)
        m_pluginDlg->DestroyWindow();
    if (m_settingDlg)
        m_settingDlg->DestroyWindow();
    if (m_statsDlg)
        m_statsDlg->DestroyWindow();
    m_bannedUserResetTimer.stop();
    if (m_notifyIcon)
        m_notifyIcon->hide();
    WaitForAutoUpdate();
    // The scan and the operations have stopped: what they did is written
    // before the program goes.
    m_historyRecorder.reset();
    SaveOnDestroy(CurrentPlanName());
}

void CKorvaneDlg::StartAutoUpdate()
{
    QPointer<CKorvaneDlg> self(this);
    m_updateThread = std::make_unique<TrackedThread>([self] {
        AutoUpdateCheck([self](const QString& status) {
            QCoreApplication* app = QCoreApplication::instance();
            if (!app)
                return;
            QMetaObject::invokeMethod(
                app,
                [self, status] {
                    if (self)
                        self->m_stateStatic->setText(status);
                },
                Qt::QueuedConnection);
        });
    });
}

void CKorvaneDlg::WaitForAutoUpdate()
{
    if (!m_updateThread)
        return;
    // The check may ask the user about a new version on this thread.
    while (IsThreadRunning(*m_updateThread))
        Delay(100);
    m_updateThread.reset();
}

void CKorvaneDlg::changeEvent(QEvent* event)
{
    CNormalDlg::changeEvent(event);
    // Without a notification area the window minimises as any other.
    if (event->type() == QEvent::WindowStateChange && m_notifyIcon && (windowState() & Qt::WindowMinimized))
        QMetaObject::invokeMethod(this, &CKorvaneDlg::HideToTray, Qt::QueuedConnection);
}

void CKorvaneDlg::HideToTray()
{
    if (!m_notifyIcon || !(windowState() & Qt::WindowMinimized))
        return;
    // A window shown again is placed by the window manager, usually
    // elsewhere: it comes back where the moderator had it.
    m_trayGeometry = saveGeometry();
    hide();
    m_notifyIcon->show();
}

void CKorvaneDlg::RestoreFromTray()
{
    m_notifyIcon->hide();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!m_trayGeometry.isEmpty())
        restoreGeometry(m_trayGeometry);
    show();
    raise();
    activateWindow();
}
