#include <main/KorvaneApp.h>

#include <main/AppIcon.h>
#include <main/DesktopDemo.h>
#include <main/KVNListeners.h>
#include <main/KorvaneDlg.h>

#include <base/DataFolderChoice.h>
#include <base/Paths.h>
#include <base/Session.h>

#include <core/CoreGlobals.h>

#include <forumlink/ServiceSettings.h>

#include <gui/CrashHandler.h>
#include <gui/QtHooks.h>

#include <plugin/PluginManager.h>

#include <rules/ConditionEditors.h>

#include <helper/PlatformHooks.h>

#include <settings/EmbeddedBrowser.h>

#include <QByteArray>
#include <QCommandLineParser>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <cstdio>

namespace {

const QString APP_NAME = QStringLiteral("Korvane");

// The main window; read and written on the GUI thread only.
QPointer<CKorvaneDlg> s_mainDlg;

// Said on stderr for a terminal and in a box for the desktop.
void ReportStartFailure(const QString& text)
{
    std::fprintf(stderr, "korvane: %s\n", text.toLocal8Bit().constData());
    ShowMessage(text, APP_NAME, MessageIcon::Error);
}

} // namespace

CKorvaneDlg* GetMainDlg()
{
    return s_mainDlg.data();
}

void SetMainDlg(CKorvaneDlg* dlg)
{
    s_mainDlg = dlg;
}

void PrepareDesktopStartup()
{
    PrepareStartup();
    CKVNListeners::GetInstance();
    RegisterConditionEditors();
    // Before the main window exists: plug-ins subscribe to its
    // initialisation to finish their set-up.
    CPluginManager::GetInstance().LoadPlugins();
}

void InstallLookAndLanguage()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // The program speaks Chinese whatever the desktop's locale; a Chinese
    // locale chooses the script (zh_TW, zh_HK).
    const QLocale system = QLocale::system();
    const QLocale chinese = system.language() == QLocale::Chinese ? system : QLocale(QLocale::Chinese, QLocale::China);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "qt" gathers the modules' catalogues; older installations have only qtbase.
    for (const char* catalogue : {"qt", "qtbase"}) {
        auto* translator = new QTranslator(app);
        if (translator->load(chinese, QString::fromLatin1(catalogue), QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator))
            break;
        delete translator;
    }
    QApplication::setWindowIcon(AppIcon());
}

CKorvaneApp::CKorvaneApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(APP_NAME);
    // Lets the desktop match the windows to the installed desktop entry.
    setDesktopFileName(QStringLiteral("org.korvane.Korvane"));
    InstallLookAndLanguage();
    // The main window hides in the notification area; only its closing ends the program.
    setQuitOnLastWindowClosed(false);
}

CKorvaneApp::~CKorvaneApp()
{
    // Windows go while the application still exists; the simulator of a
    // demo after them.
    m_mainDlg.reset();
    m_demo.reset();
}

bool CKorvaneApp::InitInstance()
{
    InstallQtHooks();
    if (!EnterDataFolder())
        return false;
    InstallCrashHandler(CRASH_DUMP_PATH, DefaultCrashMessageProgram());

    m_mainDlg = std::make_unique<CKorvaneDlg>();
    SetMainDlg(m_mainDlg.get());
    SetCoreLog(&m_mainDlg->Log());
    PrepareDesktopStartup();

    QString error;
    if (m_listPlugins) {
        PrintPlugins();
    } else if (m_demo && !m_demo->PrepareAccount(error)) {
        ReportStartFailure(error);
        m_exitCode = 1;
    } else {
        RunMainWindow();
    }
    SetMainDlg(nullptr);
    // The operation engine may still be at work; the window's log goes with
    // the window.
    SetCoreLog(nullptr);
    return false;
}

int CKorvaneApp::ExitInstance()
{
    // Rules may hold code of plug-ins, which must be gone before those unload.
    ReleasePlanRules();
    CConditionGUIManager::GetInstance().Clear();
    // Stops the scan and the operation engine first, which may be firing
    // events into a plug-in.
    CPluginManager::GetInstance().UnloadAll();
    return m_exitCode;
}

bool WantsHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "-h" || argument == "--help" || argument == "-?")
            return true;
    }
    return false;
}

QString CommandLineHelp()
{
    return QStringLiteral(
        "Usage: korvane [--data-dir DIR] [--demo] [--list-plugins]\n"
        "Korvane：贴吧吧务管理工具\n"
        "\n"
        "  --data-dir DIR  the data folder, made when missing (default: $KORVANE_DATA_DIR, else\n"
        "                  the working directory or, installed, $XDG_DATA_HOME/korvane)\n"
        "  --demo          moderate the forum simulator, in a fresh data folder (a temporary\n"
        "                  one unless --data-dir names a new or empty folder, or an earlier\n"
        "                  demo's folder, which is taken up again as it was left)\n"
        "  --list-plugins  print the plug-ins a start loads, in load order (name, a tab,\n"
        "                  the file), and exit\n"
        "  -h, --help      this help\n");
}

bool CKorvaneApp::EnterDataFolder()
{
    QCommandLineParser parser;
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption demo(QStringLiteral("demo"));
    const QCommandLineOption listPlugins(QStringLiteral("list-plugins"));
    parser.addOption(dataDir);
    parser.addOption(demo);
    parser.addOption(listPlugins);
    if (!parser.parse(arguments()) || !parser.positionalArguments().isEmpty()) {
        const QString problem = parser.positionalArguments().isEmpty()
                                    ? parser.errorText()
                                    : QStringLiteral("unexpected argument: ") + parser.positionalArguments().first();
        std::fprintf(stderr, "korvane: %s\n%s", problem.toLocal8Bit().constData(),
                     CommandLineHelp().toLocal8Bit().constData());
        m_exitCode = 2;
        return false;
    }

    m_listPlugins = parser.isSet(listPlugins);
    QString folder = parser.value(dataDir);
    if (!parser.isSet(demo)) {
        const DataFolderChoice choice = ChooseDataFolder(folder);
        if (choice.source == DataFolderSource::USER_DATA_HOME && choice.folder.isEmpty()) {
            ReportStartFailure(QStringLiteral("找不到用户数据目录：HOME 与 XDG_DATA_HOME 都未指定绝对路径，请用 --data-dir 指定数据目录"));
            m_exitCode = 1;
            return false;
        }
        folder = choice.folder;
    } else {
        m_demo = std::make_unique<CDesktopDemo>();
        QString error;
        folder = m_demo->Start(folder, error);
        if (folder.isEmpty()) {
            ReportStartFailure(error);
            m_exitCode = 1;
            return false;
        }
        // Before the login window's browser exists: it takes its proxy once.
        RouteEmbeddedBrowserThrough(m_demo->ServiceUrl());
    }
    if (!folder.isEmpty() && (!QDir().mkpath(folder) || !QDir::setCurrent(folder))) {
        ReportStartFailure(QStringLiteral("无法进入数据目录“") + folder + QStringLiteral("”"));
        m_exitCode = 1;
        return false;
    }
    // Unreadable service settings would send the account's cookie to the
    // public service instead of the one the folder names.
    QString problem;
    if (!CServiceSettings::GetInstance().LoadDeployment(QStringLiteral("."), &problem)) {
        ReportStartFailure(QStringLiteral("无法读取服务设置（service.xml 或 KORVANE_SERVICE 所指的文件）") +
                           (problem.isEmpty() ? QString() : QStringLiteral("：\r\n") + problem));
        m_exitCode = 1;
        return false;
    }
    return true;
}

// Which copy of a plug-in a start takes is otherwise seen nowhere: the
// window lists names only.
void CKorvaneApp::PrintPlugins()
{
    for (const CPlugin& plugin : CPluginManager::GetInstance().Plugins())
        std::printf("%s\t%s\n", plugin.m_pluginName.toLocal8Bit().constData(), plugin.m_path.toLocal8Bit().constData());
    std::fflush(stdout);
}

void CKorvaneApp::RunMainWindow()
{
    m_mainDlg->OnInitDialog();
    if (m_demo)
        m_mainDlg->Log().Log(m_demo->WelcomeHtml());
    // Queued: a window closed before the loop runs still ends it.
    connect(m_mainDlg.get(), &QDialog::finished, this, &QCoreApplication::quit, Qt::QueuedConnection);
    m_mainDlg->show();
    exec();
}
