/*
 * Sets up a simulated forum and points the scanner's global configuration, forum connection and
 * log at objects owned by one ScanWorld, so that a benchmark can run real scans against it. The
 * constructor moves into a working folder, starts the simulator, loads its service settings and
 * then selects the forum with the chief account's cookie. The destructor undoes this, and since
 * the globals are shared by the process, one such object should exist at a time.
 */
#include <ScanWorld.h>

#include <core/CoreGlobals.h>

#include <forumlink/ServiceSettings.h>

#include <QDir>

#include <stdexcept>

namespace bench {

namespace {

forumsim::SimulatorOptions Options(const std::string& forumName, int serverThreads)
{
    forumsim::SimulatorOptions options;
    options.forums = {{forumName, 0}};
    options.serverThreads = serverThreads;
    return options;
}

}  // namespace

ScanWorld::ScanWorld(const std::string& forumName, int serverThreads)
    : m_sim(Options(forumName, serverThreads)), m_config("Plan")
{
    if (!m_folder.isValid())
        throw std::runtime_error("no working folder");
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_folder.path());
    m_sim.Start();
    const std::string service = m_sim.ServiceXml();
    if (!CServiceSettings::GetInstance().LoadFromString(service.data(), service.size()))
        throw std::runtime_error("the simulator's service settings do not load");
    m_cookie = QString::fromStdString(m_sim.Account(forumsim::Role::Chief).Cookie());
    m_forum = std::make_unique<CTiebaOperate>(m_cookie, m_banDuration, m_banReason);
    if (m_forum->SetTieba(QString::fromStdString(m_sim.Forum().name)) != CTiebaOperate::FORUM_SET)
        throw std::runtime_error("the simulated forum cannot be set");
    // Each measured scan makes one pass and then waits, until the stop.
    *m_config.m_scanInterval = 600;
    *m_config.m_briefLog = 1;
    // The globals are set last: a constructor that throws gets no destructor call, and they would
    // be left pointing at destroyed members.
    g_pKvnCoreConfig = &m_config;
    g_pTiebaOperate = m_forum.get();
    g_pLog = &m_log;
}

ScanWorld::~ScanWorld()
{
    // The members are destroyed after this body, so the globals are cleared while their targets
    // still exist.
    g_pKvnCoreConfig = nullptr;
    g_pUserCache = nullptr;
    g_pTiebaOperate = nullptr;
    g_pLog = nullptr;
    m_sim.Stop();
    QDir::setCurrent(m_previousFolder);
}

std::vector<uint64_t> ScanWorld::AddQuietThreads(int count)
{
    std::vector<uint64_t> threads;
    for (int i = 0; i < count; ++i) {
        const uint64_t tid = m_sim.AddThread(
            {{}, {}, "【日常】第" + std::to_string(i) + "帖", {forumsim::Piece::MakeText("今天天气不错")}});
        for (int floor = 0; floor < 10; ++floor) {
            const uint64_t pid = m_sim.AddPost({tid, {}, {forumsim::Piece::MakeText("顶一下")}});
            // Floors 0, 3, 6 and 9 get a reply, so each thread has ten added posts and four
            // sub-posts.
            if (floor % 3 == 0)
                m_sim.AddSubPost({tid, pid, {}, {forumsim::Piece::MakeText("楼中楼")}});
        }
        threads.push_back(tid);
    }
    return threads;
}

void ScanWorld::SetLatency(int milliseconds)
{
    forumsim::FaultSettings faults;
    faults.latencyMs = milliseconds;
    m_sim.SetFaults(faults);
}

}  // namespace bench
