#include <quorrin/Quorrin.h>

#include <quorrin/QuorrinPostID.h>

#include <core/KVNOperate.h>
#include <core/Operation.h>

#include <forumlink/TiebaOperate.h>

#include <helper/Encoding.h>

#include <QFile>

#include <algorithm>
#include <utility>

namespace {

const QString SUCCESS = QStringLiteral("0");

QString BanLogLine(const QString& user, const QString& code)
{
    const QString banned = QStringLiteral("<font color=red>封禁 </font>") + HTMLEscape(user);
    if (code == SUCCESS)
        return banned;
    return banned + ErrorHtml(QStringLiteral("失败！"), code) + RetryLinkHtml(QStringLiteral("bd:") + user + QLatin1Char(','));
}

}  // namespace

CQuorrin::CQuorrin(QuorrinServices services) : m_services(std::move(services)) {}

CQuorrin::~CQuorrin()
{
    Shutdown();
}

void CQuorrin::OnForumSet()
{
    {
        std::lock_guard<std::mutex> lock(m_configLock);
        m_config.Load(QuorrinConfigPath(m_services.userDir()));
    }
    StartRun();
}

void CQuorrin::OnPostBan(const Operation& op)
{
    if (!op.object)
        return;
    const QString& author = op.object->authorName;
    std::lock_guard<std::mutex> lock(m_configLock);
    // An account known by its display name only cannot be banned by name.
    if (!*m_config.m_autoQuorrin || author.isEmpty())
        return;
    if (std::find(m_config.m_name->begin(), m_config.m_name->end(), author) != m_config.m_name->end())
        return;
    m_config.m_name->push_back(author);
    m_config.m_pid->push_back(QString());
    // Kept at once: the list is read again from the file whenever a
    // forum is set, which would drop a name added only here.
    m_config.Save(QuorrinConfigPath(m_services.userDir()));
    ForgetLastRunLocked();
}

void CQuorrin::StartDailyTimer()
{
    std::lock_guard<std::mutex> lock(m_threadsLock);
    if (m_timer.joinable() || Stopping())
        return;
    m_timer = std::thread([this] { DailyTimer(); });
}

void CQuorrin::StartRun()
{
    std::lock_guard<std::mutex> lock(m_threadsLock);
    if (Stopping())
        return;
    // Runs that have ended are joined here, so the list holds no more than
    // the runs that overlap.
    std::erase_if(m_runs, [](TrackedThread& run) {
        if (!run.finished())
            return false;
        run.join();
        return true;
    });
    m_runs.emplace_back([this] { Run(); });
}

void CQuorrin::Shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_stopLock);
        m_stopping = true;
    }
    m_stopSignal.notify_all();
    m_requestStop.Stop();
    std::thread timer;
    std::vector<TrackedThread> runs;
    {
        std::lock_guard<std::mutex> lock(m_threadsLock);
        timer = std::move(m_timer);
        runs = std::move(m_runs);
    }
    if (timer.joinable())
        timer.join();
    // The timer may have started one more run before it saw the stop.
    {
        std::lock_guard<std::mutex> lock(m_threadsLock);
        for (TrackedThread& run : m_runs)
            runs.push_back(std::move(run));
        m_runs.clear();
    }
    for (TrackedThread& run : runs)
        run.join();
}

void CQuorrin::WaitForRuns()
{
    std::vector<TrackedThread> runs;
    {
        std::lock_guard<std::mutex> lock(m_threadsLock);
        runs = std::move(m_runs);
        m_runs.clear();
    }
    for (TrackedThread& run : runs)
        run.join();
}

CQuorrinConfig CQuorrin::Config() const
{
    std::lock_guard<std::mutex> lock(m_configLock);
    return m_config;
}

bool CQuorrin::ApplyConfig(const CQuorrinConfig& config, bool changed, const std::vector<QString>* shown)
{
    std::lock_guard<std::mutex> lock(m_configLock);
    CQuorrinConfig applied = config;
    if (shown) {
        // The window edited the list as it was when it opened; what the ban
        // handler and the runs added to the live list meanwhile stays.
        std::vector<QString>& names = *applied.m_name;
        std::vector<QString>& pids = *applied.m_pid;
        pids.resize(names.size());
        const std::vector<QString>& liveNames = *m_config.m_name;
        const std::vector<QString>& livePids = *m_config.m_pid;
        const auto livePid = [&](size_t i) { return i < livePids.size() ? livePids[i] : QString(); };
        for (size_t i = 0; i < names.size(); ++i) {
            if (!pids[i].isEmpty())
                continue;
            const auto at = std::find(liveNames.begin(), liveNames.end(), names[i]);
            if (at != liveNames.end())
                pids[i] = livePid(static_cast<size_t>(at - liveNames.begin()));
        }
        for (size_t i = 0; i < liveNames.size(); ++i) {
            const QString& name = liveNames[i];
            if (std::find(shown->begin(), shown->end(), name) != shown->end() ||
                std::find(names.begin(), names.end(), name) != names.end())
                continue;
            names.push_back(name);
            pids.push_back(livePid(i));
            changed = true;
        }
    }
    m_config = applied;
    const bool saved = m_config.Save(QuorrinConfigPath(m_services.userDir()));
    if (changed)
        ForgetLastRunLocked();
    return saved;
}

bool CQuorrin::SaveConfig() const
{
    std::lock_guard<std::mutex> lock(m_configLock);
    return m_config.Save(QuorrinConfigPath(m_services.userDir()));
}

void CQuorrin::ForgetLastRunLocked()
{
    ++m_listVersion;
    QFile::remove(QuorrinDatePath(m_services.userDir()));
}

bool CQuorrin::Stopping() const
{
    std::lock_guard<std::mutex> lock(m_stopLock);
    return m_stopping;
}

bool CQuorrin::Pause(std::chrono::milliseconds ms)
{
    std::unique_lock<std::mutex> lock(m_stopLock);
    return !m_stopSignal.wait_for(lock, ms, [this] { return m_stopping; });
}

void CQuorrin::DailyTimer()
{
    while (Pause(m_services.dayLength)) {
        if (m_services.forum().HasSetTieba())
            StartRun();
    }
}

QString CQuorrin::Ban(const QString& user, QString& pid, bool clientBan, bool& pidChanged)
{
    CTiebaOperate& forum = m_services.forum();
    if (clientBan)
        return forum.BanIDClient(user);
    QString code;
    if (!pid.isEmpty())
        code = forum.BanID(user, pid);
    if (pid.isEmpty() || code != SUCCESS) {
        code = forum.BanID(user);
        if (code != SUCCESS && !Stopping()) {
            pid = FindQuorrinPostID(forum, user);
            pidChanged = true;
            code = forum.BanID(user, pid);
        }
    }
    return code;
}

void CQuorrin::Run()
{
    // Unloading cuts a request in flight short instead of waiting out its time limit.
    CRequestStop::Scope requests(m_requestStop);
    const QString userDir = m_services.userDir();
    const QDate today = m_services.today();
    CQuorrinDate lastRun;
    lastRun.Load(QuorrinDatePath(userDir));
    if (lastRun.Is(today))
        return;
    CQuorrinConfig snapshot;
    uint64_t listVersion = 0;
    {
        std::lock_guard<std::mutex> lock(m_configLock);
        snapshot = m_config;
        listVersion = m_listVersion;
    }
    if (!*snapshot.m_enable)
        return;
    if (!CoInitializeHelper())
        return;

    const bool clientBan = m_services.clientBanInterface();
    const auto interval = std::chrono::milliseconds(static_cast<int64_t>(*snapshot.m_banInterval * 1000.0f));
    std::vector<QString>& names = *snapshot.m_name;
    std::vector<QString>& pids = *snapshot.m_pid;
    pids.resize(names.size());
    std::vector<std::pair<QString, QString>> foundPostIDs;
    bool complete = true;
    for (size_t i = 0; i < names.size(); ++i) {
        if (Stopping()) {
            complete = false;
            break;
        }
        bool pidChanged = false;
        const QString code = Ban(names[i], pids[i], clientBan, pidChanged);
        if (pidChanged)
            foundPostIDs.emplace_back(names[i], pids[i]);
        // A request the stop cut short is no failure to report.
        if (Stopping()) {
            complete = false;
            break;
        }
        if (*snapshot.m_log)
            m_services.log(BanLogLine(names[i], code));
        if (code == SUCCESS && i + 1 < names.size()) {
            if (m_services.onPause)
                m_services.onPause(static_cast<int>(interval.count()));
            if (!Pause(interval)) {
                complete = false;
                break;
            }
        }
    }
    CoUninitializeHelper();

    if (!foundPostIDs.empty())
        KeepPostIDs(foundPostIDs);
    // Only a run that went through the whole list counts as today's, and
    // only while the list is still the one it went through: names added
    // during the run are banned by the next one the same day.
    std::lock_guard<std::mutex> lock(m_configLock);
    if (complete && listVersion == m_listVersion) {
        lastRun.Set(today);
        lastRun.Save(QuorrinDatePath(userDir));
    }
}

void CQuorrin::KeepPostIDs(const std::vector<std::pair<QString, QString>>& found)
{
    std::lock_guard<std::mutex> lock(m_configLock);
    std::vector<QString>& names = *m_config.m_name;
    for (const auto& [user, pid] : found) {
        const auto at = std::find(names.begin(), names.end(), user);
        if (at != names.end())
            (*m_config.m_pid)[static_cast<size_t>(at - names.begin())] = pid;
    }
    m_config.Save(QuorrinConfigPath(m_services.userDir()));
}
