#pragma once
// forumsim with the objects the application would hand the core, for the
// benchmarks that scan: a working folder of its own, the service settings
// pointing at the simulator, the chief moderator's forum context with the
// forum set, a plan that waits long between passes and logs briefly, and a
// log that keeps nothing. The core's globals point at them while it lives.

#include <core/ILog.h>
#include <core/KVNCoreConfig.h>
#include <core/KVNScan.h>

#include <forumlink/TiebaOperate.h>
#include <forumsim/Simulator.h>

#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

class QuietLog : public ILog {
public:
    void Log(const QString&) override {}
};

// The scan engine, made as the application makes it.
class Scan : public CKVNScan {
public:
    Scan() = default;
    ~Scan() override = default;
};

class ScanWorld {
public:
    ScanWorld(const std::string& forumName, int serverThreads);
    ~ScanWorld();
    ScanWorld(const ScanWorld&) = delete;
    ScanWorld& operator=(const ScanWorld&) = delete;

    // count listed threads of one page of ten floors each, every third floor
    // with a sub-post; their ids in list order.
    std::vector<uint64_t> AddQuietThreads(int count);
    void SetLatency(int milliseconds);

    forumsim::Simulator& Sim() { return m_sim; }
    const forumsim::Simulator& Sim() const { return m_sim; }
    CKVNCoreConfig& Config() { return m_config; }
    CTiebaOperate& Forum() { return *m_forum; }

private:
    QTemporaryDir m_folder;
    QString m_previousFolder;
    forumsim::Simulator m_sim;
    CKVNCoreConfig m_config;
    QuietLog m_log;
    // The forum context reads these by reference at each request.
    QString m_cookie;
    int m_banDuration = 1;
    QString m_banReason = QStringLiteral("广告");
    std::unique_ptr<CTiebaOperate> m_forum;
};

}  // namespace bench
