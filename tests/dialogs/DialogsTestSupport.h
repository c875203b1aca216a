#pragma once
// What the dialog tests share: a forum simulator the program's objects point
// at, a working folder of their own (the picture cache lives there), and
// waiting for the window's background work while its events run.

#include "GuiTestSupport.h"

#include <core/CoreGlobals.h>
#include <core/KVNCoreConfig.h>
#include <core/UserCache.h>

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaOperate.h>

#include <forumsim/Simulator.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

namespace dialogs_test {

// Runs the event loop until done() holds; false when it still does not
// after a generous limit (a hang guard, not a speed requirement).
inline bool WaitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The sounds asked for while it lives.
class SoundRecorder {
public:
    SoundRecorder()
    {
        SetSoundPlayer([this](const QString& path) { sounds.push_back(path); });
    }
    ~SoundRecorder() { SetSoundPlayer({}); }
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    std::vector<QString> sounds;
};

// The links opened while it lives.
class UrlRecorder {
public:
    UrlRecorder()
    {
        SetUrlOpener([this](const QString& url) {
            urls.push_back(url);
            return true;
        });
    }
    ~UrlRecorder() { SetUrlOpener({}); }
    UrlRecorder(const UrlRecorder&) = delete;
    UrlRecorder& operator=(const UrlRecorder&) = delete;

    std::vector<QString> urls;
};

// One forum on the simulator, set for its chief moderator, with the core's
// pointers at a forum context, a cache and a plan of the test's own.
class SimulatedForum : public ::testing::Test {
protected:
    static constexpr const char* FORUM = "浏览吧";

    explicit SimulatedForum(int threads = 60) : m_threads(threads) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_previousFolder = QDir::currentPath();
        QDir::setCurrent(m_folder.path());

        forumsim::SimulatorOptions options;
        options.seed = 7;
        options.forums = {{FORUM, m_threads}};
        options.serverThreads = 4;
        sim = std::make_unique<forumsim::Simulator>(options);
        sim->Start();
        const std::string service = sim->ServiceXml();
        ASSERT_TRUE(CServiceSettings::GetInstance().LoadFromString(service.data(), service.size()));

        cookie = QString::fromStdString(sim->Account(forumsim::Role::Chief).Cookie());
        forum = std::make_unique<CTiebaOperate>(cookie, banDuration, banReason);
        ASSERT_EQ(forum->SetTieba(QString::fromUtf8(FORUM)), CTiebaOperate::FORUM_SET);
        g_pTiebaOperate = forum.get();
        g_pUserCache = &cache;
        g_pKvnCoreConfig = &plan;
    }

    void TearDown() override
    {
        g_pTiebaOperate = nullptr;
        g_pUserCache = nullptr;
        g_pKvnCoreConfig = nullptr;
        sim->Stop();
        QDir::setCurrent(m_previousFolder);
    }

    QString WebHost() const { return QString::fromStdString(sim->BaseUrl()); }

    // The moderation requests the simulator received since seq.
    std::vector<forumsim::JournalEntry> Requests(uint64_t seq, const std::string& prefix) const
    {
        std::vector<forumsim::JournalEntry> requests;
        for (const forumsim::JournalEntry& entry : sim->Journal(seq)) {
            if (entry.endpoint.rfind(prefix, 0) == 0)
                requests.push_back(entry);
        }
        return requests;
    }
    uint64_t LastSeq() const
    {
        const auto journal = sim->Journal();
        return journal.empty() ? 0 : journal.back().seq;
    }

    std::unique_ptr<forumsim::Simulator> sim;
    QString cookie;
    int banDuration = 1;
    QString banReason = QStringLiteral("违规");
    std::unique_ptr<CTiebaOperate> forum;
    CUserCache cache;
    CKVNCoreConfig plan{"Plan"};

private:
    const int m_threads;
    QTemporaryDir m_folder;
    QString m_previousFolder;
};

} // namespace dialogs_test
