#include <main/DesktopDemo.h>

#include <base/GlobalConfig.h>
#include <base/Paths.h>
#include <base/UserConfig.h>

#include <helper/Encoding.h>

#include <forumsim/Simulator.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// Gentle enough for a moderator who confirms every operation by hand.
constexpr double DEMO_TRAFFIC_PER_MINUTE = 20.0;
// A pass every second would bury the moderator's log in scan lines; every
// ten seconds a pass finds a few new posts, as on a busy forum.
constexpr int DEMO_SCAN_INTERVAL = 10;

QString Describe(const DemoFailure& failure, const QString& folder)
{
    switch (failure.kind) {
    case DemoFailure::TEMPORARY_FOLDER:
        return QStringLiteral("无法创建临时数据目录");
    case DemoFailure::FOLDER_NOT_EMPTY:
        return QStringLiteral("演示需要新的、空的或以前演示用过的数据目录，“") + failure.detail +
               QStringLiteral("”不是空的");
    case DemoFailure::FOLDER_IN_USE:
        return QStringLiteral("另一个演示正在使用数据目录“") + failure.detail + QStringLiteral("”");
    case DemoFailure::FOLDER_NOT_MADE:
        return QStringLiteral("无法创建数据目录“") + failure.detail + QStringLiteral("”");
    case DemoFailure::SIMULATOR:
        return QStringLiteral("无法启动模拟贴吧服务：") + failure.detail;
    case DemoFailure::LOGIN:
        return QStringLiteral("模拟贴吧服务不接受演示账号的登录（获取用户名失败！）");
    case DemoFailure::ACCOUNT_NOT_SAVED:
        return QStringLiteral("保存账号失败！");
    case DemoFailure::PLAN_NOT_WRITTEN:
        break;
    }
    return QStringLiteral("无法写入演示数据目录“") + folder + QStringLiteral("”");
}

// The plug-ins built beside the program (the build folder's Plugin/, next to
// bin/) go into the demo's data folder, where the program loads them from.
// Copies of the build, renewed at every start: a demo folder taken up
// again shows the plug-ins as they are now.
void InstallBuiltPlugins(const QString& dataFolder)
{
    const QDir built(QCoreApplication::applicationDirPath() + QStringLiteral("/../Plugin"));
    const QStringList files = built.entryList({QStringLiteral("*.so")}, QDir::Files);
    if (files.isEmpty() || !QDir(dataFolder).mkpath(PLUGIN_DIR))
        return;
    const QString target = QDir(dataFolder).filePath(PLUGIN_DIR);
    for (const QString& file : files) {
        QFile::remove(target + file);
        QFile::copy(built.filePath(file), target + file);
    }
}

} // namespace

CDesktopDemo::CDesktopDemo()
    : m_setup(DemoOptions{.trafficPerMinute = DEMO_TRAFFIC_PER_MINUTE,
                          .scanInterval = DEMO_SCAN_INTERVAL,
                          .takeUpEarlierFolder = true})
{
}

QString CDesktopDemo::Start(const QString& folder, QString& error)
{
    DemoFailure failure;
    const std::optional<QString> started = m_setup.Start(folder, failure);
    if (!started) {
        error = Describe(failure, m_setup.Folder());
        return QString();
    }
    InstallBuiltPlugins(*started);
    return *started;
}

bool CDesktopDemo::PrepareAccount(QString& error)
{
    // A folder taken up again opens as the moderator left it.
    if (m_setup.IsTakenUp())
        return true;
    DemoFailure failure;
    const std::optional<DemoAccount> account = m_setup.PrepareAccount(failure);
    if (!account) {
        error = Describe(failure, m_setup.Folder());
        return false;
    }
    CUserConfig settings;
    *settings.m_plan = PLAN_NAME;
    *settings.m_forumName = FORUM_NAME;
    // The demo starts straight on its work: no first-run page, no update check.
    CGlobalConfig global;
    *global.m_userName = account->userName;
    *global.m_firstRun = 0;
    *global.m_autoUpdate = 0;
    if (!settings.Save(USERS_DIR + account->userName + QLatin1Char('/') + USER_CONFIG_FILE) ||
        !global.Save(GLOBAL_CONFIG_PATH)) {
        error = Describe({DemoFailure::PLAN_NOT_WRITTEN, QString()}, m_setup.Folder());
        return false;
    }
    return true;
}

QString CDesktopDemo::WelcomeHtml() const
{
    // A second moderator of the forum, for logging in through the settings.
    const forumsim::AccountRecord junior = m_setup.Sim().Account(forumsim::Role::Junior);
    return QStringLiteral("<font color=green>演示：模拟贴吧服务运行于 </font>") + HTMLEscape(ServiceUrl()) +
           QStringLiteral("<font color=green>，数据目录 </font>") + HTMLEscape(m_setup.Folder()) +
           (m_setup.IsTakenUp() ? QStringLiteral("<font color=green>（上次演示的目录，设置如上次所留）</font>")
                                : QString()) +
           QStringLiteral("<font color=green>。点击“确定”设置贴吧，再点击“开始”扫描；每条违规内容都会请您确认。"
                          "在“设置-账号管理”可登录第二个账号：用户名 </font>") +
           HTMLEscape(QString::fromStdString(junior.userName)) + QStringLiteral("<font color=green>，密码 </font>") +
           HTMLEscape(QString::fromStdString(junior.password)) +
           QStringLiteral("<font color=green>（设置贴吧之前可切换账号）。</font>");
}

QString CDesktopDemo::ServiceUrl() const
{
    return QString::fromStdString(m_setup.Sim().BaseUrl());
}
