/*
 * Builds a demo in two steps: Start claims a data folder, runs the forum simulator and writes the
 * service settings, then PrepareAccount logs the chief moderator in and saves a plan against the
 * simulator's spam. PrepareAccount uses the simulator and folder that Start set up, so it may run
 * only after Start succeeded. Both return an empty optional on failure and say why in the
 * DemoFailure passed in. A marker file with the seed lets a later demo bring up the same forum in
 * the same folder.
 */
#include <demo/DemoSetup.h>

#include <demo/DemoPlan.h>

#include <base/Accounts.h>
#include <base/Paths.h>
#include <base/Plan.h>
#include <base/PlanFiles.h>

#include <helper/FileHelper.h>

#include <forumsim/PictureSpam.h>
#include <forumsim/Simulator.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <exception>
#include <optional>
#include <string>

namespace {

// Replaces what the file held; a short write counts as a failure.
bool WriteBytes(const QString& path, const std::string& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

// What marks a data folder as a demo's, and holds the seed of its forum.
const QString DEMO_MARKER = QStringLiteral("/.korvane-demo");
// Held by the demo running in the folder.
const QString DEMO_LOCK = QStringLiteral("/.korvane-demo.lock");

// 32 bytes are ample, as a 64-bit seed has at most 20 digits. A marker that is absent or holds no
// number gives no seed, and Start then refuses the folder.
std::optional<uint64_t> EarlierDemoSeed(const QString& folder)
{
    QFile marker(folder + DEMO_MARKER);
    if (!marker.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool number = false;
    const uint64_t seed = marker.read(32).trimmed().toULongLong(&number);
    return number ? std::optional<uint64_t>(seed) : std::nullopt;
}

}  // namespace

const QString CDemoSetup::FORUM_NAME = QStringLiteral("模拟吧");
const QString CDemoSetup::PLAN_NAME = QStringLiteral("演示");

CDemoSetup::CDemoSetup(const DemoOptions& options) : m_options(options) {}

CDemoSetup::~CDemoSetup()
{
    // There is no simulator when Start was not called or failed before making one.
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
        // PrepareStartup compares the working directory with TMP, so this has to happen before it
        // runs.
        qunsetenv("TMP");
    } else {
        m_folder = QFileInfo(folder).absoluteFilePath();
        // The demo never writes over a data folder of the moderator's own.
        if (QFileInfo::exists(m_folder) && !QDir(m_folder).isEmpty()) {
            // Without takeUpEarlierFolder the marker is not even read, and a folder with something
            // in it is refused although a demo made it.
            const std::optional<uint64_t> seed =
                m_options.takeUpEarlierFolder ? EarlierDemoSeed(m_folder) : std::nullopt;
            if (!seed) {
                failure = {DemoFailure::FOLDER_NOT_EMPTY, m_folder};
                return std::nullopt;
            }
            m_takenUp = true;
            // The recorded seed replaces the one in the options, because the cookies stored in the
            // folder belong to that forum's accounts.
            m_options.seed = *seed;
        }
        if (!QDir().mkpath(m_folder)) {
            failure = {DemoFailure::FOLDER_NOT_MADE, m_folder};
            return std::nullopt;
        }
    }

    // The lock file lies in the folder, so the folder must exist by now. It is taken before
    // anything else is written, and tryLock(0) gives up at once instead of waiting for the other
    // demo.
    m_lock = std::make_unique<QLockFile>(m_folder + DEMO_LOCK);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        failure = {DemoFailure::FOLDER_IN_USE, m_folder};
        return std::nullopt;
    }

    forumsim::SimulatorOptions options;
    options.seed = m_options.seed;
    options.forums = {{FORUM_NAME.toStdString(), m_options.threads}};
    options.trafficPerMinute = m_options.trafficPerMinute;
    options.trafficSpamShare = SPAM_SHARE;
    options.faults.deleteRatePerMinute = m_options.deleteRatePerMinute;
    options.faults.deleteBurst = m_options.deleteBurst;
    try {
        m_sim = std::make_unique<forumsim::Simulator>(options);
        m_sim->Start();
        // Picture spam as it is really re-posted, for the plan's hash and
        // QR-code rules to catch.
        forumsim::PostPictureSpam(*m_sim, FORUM_NAME.toStdString());
        // Written for a folder taken up again too, so that its settings point to the simulator
        // running now.
        m_sim->WriteServiceXml((m_folder + QStringLiteral("/service.xml")).toStdString());
    } catch (const std::exception& error) {
        // Dropped here so that the destructor does not call Stop on a simulator that failed to
        // start.
        m_sim.reset();
        failure = {DemoFailure::SIMULATOR, QString::fromLocal8Bit(error.what())};
        return std::nullopt;
    }
    // Written last, so a new folder is marked only after its simulator has started. A folder taken
    // up again has its marker already.
    if (!m_takenUp && !WriteBytes(m_folder + DEMO_MARKER, std::to_string(m_options.seed))) {
        failure = {DemoFailure::PLAN_NOT_WRITTEN, m_folder + DEMO_MARKER};
        return std::nullopt;
    }
    return m_folder;
}

std::optional<DemoAccount> CDemoSetup::PrepareAccount(DemoFailure& failure)
{
    const forumsim::AccountRecord chief = m_sim->Account(forumsim::Role::Chief);
    const QString cookie = QString::fromStdString(chief.Cookie());
    const QString name = FetchUserName(cookie);
    // The name must come back from the service and match the simulator's record; an empty one
    // means that the cookie was not accepted.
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
    // If the picture cannot be written, an empty path goes in and the plan is made without picture
    // rules instead of failing.
    MakeDemoPlan(plan, m_sim->Spam(), WriteBytes(picture, m_sim->ReferencePicture()) ? picture : QString(),
                 m_options.scanInterval);
    if (!CreateDir(PLAN_DIR) || !plan.Save(PlanPath(PLAN_NAME))) {
        failure = {DemoFailure::PLAN_NOT_WRITTEN, PlanPath(PLAN_NAME)};
        return std::nullopt;
    }
    // Counted from the plan itself, as rules may have been left out.
    return DemoAccount{name, plan.m_illegalRules->size()};
}
