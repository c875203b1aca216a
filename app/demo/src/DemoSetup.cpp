#include <demo/DemoSetup.h>

#include <demo/DemoPlan.h>

#include <base/Accounts.h>
#include <base/Paths.h>
#include <base/Plan.h>
#include <base/PlanFiles.h>

#include <helper/FileHelper.h>

#include <forumsim/Simulator.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <exception>
#include <string>

namespace {

bool WriteBytes(const QString& path, const std::string& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

}  // namespace

const QString CDemoSetup::FORUM_NAME = QStringLiteral("模拟吧");
const QString CDemoSetup::PLAN_NAME = QStringLiteral("演示");

CDemoSetup::CDemoSetup(const DemoOptions& options) : m_options(options) {}

CDemoSetup::~CDemoSetup()
{
    if (m_sim)
        m_sim->Stop();
}

std::optional<QString> CDemoSetup::Start(const QString& folder, DemoFailure& failure)
{
    if (folder.isEmpty()) {
        m_temporary = std::make_unique<QTemporaryDir>();
        if (!m_temporary->isValid()) {
            m_temporary.reset();
            failure = {DemoFailure::TEMPORARY_FOLDER, QString()};
            return std::nullopt;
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
            failure = {DemoFailure::FOLDER_NOT_EMPTY, m_folder};
            return std::nullopt;
        }
        if (!QDir().mkpath(m_folder)) {
            failure = {DemoFailure::FOLDER_NOT_MADE, m_folder};
            return std::nullopt;
        }
    }

    forumsim::SimulatorOptions options;
    options.seed = m_options.seed;
    options.forums = {{FORUM_NAME.toStdString(), m_options.threads}};
    options.trafficPerMinute = m_options.trafficPerMinute;
    options.trafficSpamShare = SPAM_SHARE;
    try {
        m_sim = std::make_unique<forumsim::Simulator>(options);
        m_sim->Start();
        m_sim->WriteServiceXml((m_folder + QStringLiteral("/service.xml")).toStdString());
    } catch (const std::exception& error) {
        m_sim.reset();
        failure = {DemoFailure::SIMULATOR, QString::fromLocal8Bit(error.what())};
        return std::nullopt;
    }
    return m_folder;
}

std::optional<DemoAccount> CDemoSetup::PrepareAccount(DemoFailure& failure)
{
    const forumsim::AccountRecord chief = m_sim->Account(forumsim::Role::Chief);
    const QString cookie = QString::fromStdString(chief.Cookie());
    const QString name = FetchUserName(cookie);
    if (name.isEmpty() || name != QString::fromStdString(chief.userName)) {
        failure = {DemoFailure::LOGIN, QString()};
        return std::nullopt;
    }
    if (!SaveAccountCookie(name, cookie)) {
        failure = {DemoFailure::ACCOUNT_NOT_SAVED, name};
        return std::nullopt;
    }

    const QString picture = m_folder + QStringLiteral("/reference.jpg");
    CPlan plan;
    MakeDemoPlan(plan, m_sim->Spam(), WriteBytes(picture, m_sim->ReferencePicture()) ? picture : QString(),
                 m_options.scanInterval);
    if (!CreateDir(PLAN_DIR) || !plan.Save(PlanPath(PLAN_NAME))) {
        failure = {DemoFailure::PLAN_NOT_WRITTEN, PlanPath(PLAN_NAME)};
        return std::nullopt;
    }
    return DemoAccount{name, plan.m_illegalRules->size()};
}
