#include <main/DesktopDemo.h>

#include "DemoPlan.h"

#include <base/Accounts.h>
#include <base/GlobalConfig.h>
#include <base/Paths.h>
#include <base/Plan.h>
#include <base/PlanFiles.h>
#include <base/UserConfig.h>

#include <helper/Encoding.h>
#include <helper/FileHelper.h>

#include <forumsim/Simulator.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <exception>

namespace {

constexpr int DEMO_SEED = 42;
constexpr int DEMO_THREADS = 40;
// Gentle enough for a moderator who confirms every operation by hand.
constexpr double DEMO_TRAFFIC_PER_MINUTE = 20.0;
constexpr double DEMO_SPAM_SHARE = 0.3;

bool WriteBytes(const QString& path, const std::string& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

} // namespace

const QString CDesktopDemo::FORUM_NAME = QStringLiteral("模拟吧");
const QString CDesktopDemo::PLAN_NAME = QStringLiteral("演示");

CDesktopDemo::CDesktopDemo() = default;

CDesktopDemo::~CDesktopDemo()
{
    if (m_sim)
        m_sim->Stop();
}

QString CDesktopDemo::Start(const QString& folder, QString& error)
{
    if (folder.isEmpty()) {
        m_temporary = std::make_unique<QTemporaryDir>();
        if (!m_temporary->isValid()) {
            error = QStringLiteral("无法创建临时数据目录");
            return {};
        }
        m_folder = m_temporary->path();
        // A folder that goes away at the end takes its cookie key with it,
        // and lies in the temporary folder on purpose: no warning about that.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_folder + QStringLiteral("/config")));
        qunsetenv("TMP");
    } else {
        m_folder = QFileInfo(folder).absoluteFilePath();
        // The demo never writes over a data folder in use.
        if (QFileInfo::exists(m_folder) && !QDir(m_folder).isEmpty()) {
            error = QStringLiteral("演示需要新的或空的数据目录，“") + m_folder + QStringLiteral("”不是空的");
            return {};
        }
        if (!QDir().mkpath(m_folder)) {
            error = QStringLiteral("无法创建数据目录“") + m_folder + QStringLiteral("”");
            return {};
        }
    }

    forumsim::SimulatorOptions options;
    options.seed = DEMO_SEED;
    options.forums = {{FORUM_NAME.toStdString(), DEMO_THREADS}};
    options.trafficPerMinute = DEMO_TRAFFIC_PER_MINUTE;
    options.trafficSpamShare = DEMO_SPAM_SHARE;
    try {
        m_sim = std::make_unique<forumsim::Simulator>(options);
        m_sim->Start();
        m_sim->WriteServiceXml((m_folder + QStringLiteral("/service.xml")).toStdString());
    } catch (const std::exception& failure) {
        error = QStringLiteral("无法启动模拟贴吧服务：") + QString::fromLocal8Bit(failure.what());
        return {};
    }
    return m_folder;
}

bool CDesktopDemo::PrepareAccount(QString& error)
{
    // Logged in as a moderator logs in: the service names the cookie's user,
    // and the cookie is stored sealed.
    const forumsim::AccountRecord chief = m_sim->Account(forumsim::Role::Chief);
    const QString cookie = QString::fromStdString(chief.Cookie());
    const QString name = FetchUserName(cookie);
    if (name.isEmpty() || name != QString::fromStdString(chief.userName)) {
        error = QStringLiteral("模拟贴吧服务不接受演示账号的登录（获取用户名失败！）");
        return false;
    }
    if (!SaveAccountCookie(name, cookie)) {
        error = QStringLiteral("保存账号失败！");
        return false;
    }

    const QString picture = m_folder + QStringLiteral("/reference.jpg");
    CPlan plan;
    MakeDemoPlan(plan, m_sim->Spam(), WriteBytes(picture, m_sim->ReferencePicture()) ? picture : QString());
    CUserConfig account;
    *account.m_plan = PLAN_NAME;
    *account.m_forumName = FORUM_NAME;
    // The demo starts straight on its work: no first-run page, no update check.
    CGlobalConfig global;
    *global.m_userName = name;
    *global.m_firstRun = 0;
    *global.m_autoUpdate = 0;
    if (!CreateDir(PLAN_DIR) || !plan.Save(PlanPath(PLAN_NAME)) ||
        !account.Save(USERS_DIR + name + QLatin1Char('/') + USER_CONFIG_FILE) || !global.Save(GLOBAL_CONFIG_PATH)) {
        error = QStringLiteral("无法写入演示数据目录“") + m_folder + QStringLiteral("”");
        return false;
    }
    return true;
}

QString CDesktopDemo::WelcomeHtml() const
{
    return QStringLiteral("<font color=green>演示：模拟贴吧服务运行于 </font>") +
           HTMLEscape(QString::fromStdString(m_sim->BaseUrl())) +
           QStringLiteral("<font color=green>，数据目录 </font>") + HTMLEscape(m_folder) +
           QStringLiteral("<font color=green>。点击“确定”设置贴吧，再点击“开始”扫描；每条违规内容都会请您确认。</font>");
}
