#pragma once
// The desktop program's start and end.
//
//   korvane [--data-dir DIR] [--demo] [--list-plugins]
//
// The base folder of every file is the working directory; --data-dir enters
// DIR first (made when missing). --demo starts the forum simulator in this
// process with a seeded forum and spam traffic, and opens the main window on
// a fresh data folder with a logged-in account and a plan (a temporary
// folder, or DIR when it is new or empty). --list-plugins starts as far as
// the plug-ins, prints them instead of opening the main window and ends.
//
// InitInstance runs the program: the Qt hooks, the service settings, the
// crash handler, the main window object and the log pointer, the windowless
// start-up steps with the application listeners, then the main window until
// it closes. ExitInstance releases what plug-ins may own, unloads the
// plug-ins and gives the exit code.

#include <QApplication>

#include <memory>

class CDesktopDemo;
class CKorvaneDlg;

class CKorvaneApp : public QApplication {
    Q_OBJECT

public:
    CKorvaneApp(int& argc, char** argv);
    ~CKorvaneApp() override;

    // Returns once the main window has closed, or at once when the program
    // cannot start (ExitInstance then gives a nonzero code).
    bool InitInstance();
    int ExitInstance();

private:
    // The command line and the data folder; false when the program must end.
    bool EnterDataFolder();
    void RunMainWindow();
    static void PrintPlugins();

    std::unique_ptr<CDesktopDemo> m_demo;
    std::unique_ptr<CKorvaneDlg> m_mainDlg;
    bool m_listPlugins = false;
    int m_exitCode = 0;
};

// Asked before the application exists, so that help needs no display.
bool WantsHelp(int argc, char** argv);
QString CommandLineHelp();

// The main window while it exists (the application's main-window
// reference). GUI thread only: the listeners resolve it there.
CKorvaneDlg* GetMainDlg();
void SetMainDlg(CKorvaneDlg* dlg);

// The program's look on every window: Qt's own texts (the buttons of message
// boxes, the folder chooser) in Chinese, as the program's own are, from Qt's
// translations for a Chinese system locale or else for zh_CN, and the
// program's icon on every window that sets none of its own. Needs the
// application; the constructor calls it.
void InstallLookAndLanguage();

// The start-up steps between the main window object and its initialisation:
// the windowless PrepareStartup, the application listeners, which subscribe
// to the core events, the condition editors and the plug-ins of PLUGIN_DIR.
// g_pLog is the caller's to set first.
void PrepareDesktopStartup();
