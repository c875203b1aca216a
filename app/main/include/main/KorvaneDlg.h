#pragma once
// The main window: the moderator names his forum and sets it, starts and
// stops the scan, chooses the thread-list page it starts at, follows the log,
// the status line and one line per post worker, and opens the other windows.
// Minimised it hides in the notification area where the desktop has one.
//
// The scan's buttons, the status line and the worker list change during a
// scan through the application listeners (KVNListeners.h); everything here
// runs on the GUI thread.
//
//   state               forum box, 确定   开始   停止   page   查看帖子
//   start               enabled           -      -      -      -
//   verifying a forum   -                 -      -      -      -
//   forum set, idle     -                 yes    -      yes    yes
//   scanning            -                 -      yes    -      yes
//   scan ended          -                 yes    -      yes    yes
//
// A forum is set once per run: after success the forum box stays disabled.

#include <dialogkit/NormalDlg.h>

#include <gui/ExplorerLog.h>

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSystemTrayIcon;
class QTextBrowser;
class CExplorerDlg;
class CHistoryRecorder;
class CPluginDlg;
class CSettingDlg;
class CStatsDlg;
class CTextButton;
class TrackedThread;

class CKorvaneDlg : public CNormalDlg {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds BANNED_USER_RESET_PERIOD{86400000};

    // The settings-window page to open on: first-run handling opens the
    // about page, a start without illegal rules the illegal rules.
    enum SettingPage { DEFAULT_PAGE, ABOUT_PAGE, ILLEGAL_RULES_PAGE };

    explicit CKorvaneDlg(QWidget* parent = nullptr);
    ~CKorvaneDlg() override;

    // The window's initialisation, once, before it is shown: the log, the
    // account and its settings, the update check, first-run handling, the
    // daily reset of the banned-user record, then g_mainDialogPostInitEvent.
    // resetPeriod: how often banned users are forgotten (tests shorten it).
    void OnInitDialog(std::chrono::milliseconds resetPeriod = BANNED_USER_RESET_PERIOD);

    CExplorerLog& Log() { return m_log; }
    // Opens the settings window (on page), or does nothing when it is open.
    void OpenSettingDlg(SettingPage page = DEFAULT_PAGE);
    // True while the forum is being verified.
    bool IsSettingTieba() const { return m_settingTieba; }

    QLineEdit* m_forumNameEdit;      // 1000
    QPushButton* m_confirmButton;    // 1001 "确定", the default button
    QPushButton* m_startButton;      // 1002 "开始"
    QPushButton* m_stopButton;       // 1003 "停止"
    QLineEdit* m_pageEdit;           // 1004, digits only
    QPushButton* m_explorerButton;   // 1012 "查看帖子"
    QPushButton* m_statsButton;      // "统计"
    QPushButton* m_pluginButton;     // 1005 "插件"
    QPushButton* m_settingButton;    // 1006 "设置"
    QTextBrowser* m_logExplorer;     // 1007, the log view
    QGroupBox* m_logGroup;           // 1008 "日志"
    QLabel* m_stateStatic;           // 1009, the status line
    CTextButton* m_clearLogStatic;   // 1010 "清空日志"
    CTextButton* m_saveLogStatic;    // 1011 "保存日志"
    QListWidget* m_stateList;        // 1020, one line per post worker

    // Null while the forum explorer is closed; the explorer clears it.
    CExplorerDlg* m_explorerDlg = nullptr;
    // Null while the plug-in window is closed; the window clears it.
    CPluginDlg* m_pluginDlg = nullptr;
    // Null while the settings window is closed; the window clears it.
    CSettingDlg* m_settingDlg = nullptr;
    // Null while the statistics window is closed; the window clears it.
    CStatsDlg* m_statsDlg = nullptr;

protected:
    // Closing: g_mainDialogCloseEvent may keep the window open; otherwise
    // the scan is stopped and waited for (the window keeps answering), the
    // log saved when the plan asks for it, and the window closed.
    void OnClose() override;
    void changeEvent(QEvent* event) override;

private:
    void CreateControls();
    void ConnectControls();

    void OnSetForum();       // 1001
    void OnStartScan();      // 1002
    void OnStopScan();       // 1003
    void OnOpenExplorer();   // 1012
    void OnOpenStats();      // "统计"
    void OnOpenPlugins();    // 1005
    void OnOpenSettings();   // 1006
    void OnClearLog();       // 1010
    void OnSaveLog();        // 1011
    // After the window has closed: the last saves, then g_mainDialogDestroyEvent.
    void OnDestroy();

    // The success path; also taken by an account without moderator rights.
    void ForumSet(const QString& typedName);
    void ForumNotSet();

    void StartAutoUpdate();
    void WaitForAutoUpdate();

    void HideToTray();
    void RestoreFromTray();

    CExplorerLog m_log;
    QSystemTrayIcon* m_notifyIcon = nullptr;  // null where the desktop has no tray
    QByteArray m_trayGeometry;                // where the window was when it went to the tray
    QTimer m_bannedUserResetTimer;
    std::unique_ptr<TrackedThread> m_updateThread;
    // Keeps the history of the forum set, from then until the window goes.
    std::unique_ptr<CHistoryRecorder> m_historyRecorder;
    int m_forumNameListener = -1;

    bool m_settingTieba = false;
    // A close requested while the forum was being verified, carried out after.
    bool m_closeAfterSetTieba = false;
    bool m_closing = false;
    bool m_destroyed = false;
};
