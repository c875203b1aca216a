#pragma once
// A test fixture of one forum on the forum simulator, with the core's forum
// context logged in as its chief moderator and a plan of the test's own
// made current. It also holds an empty working folder: failed answers are
// dumped there, and the picture cache lives there.

#include "ScopedWorkingFolder.h"

#include <core/CoreGlobals.h>
#include <core/KVNCoreConfig.h>

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaOperate.h>

#include <forumsim/Simulator.h>

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The simulator alone: one seeded forum, the service settings pointing at
// it, an empty working folder. Nobody is logged in.
class SimulatorTest : public ::testing::Test {
protected:
    SimulatorTest(const char* forumName, int threads, uint64_t seed)
        : m_forumName(forumName), m_threads(threads), m_seed(seed)
    {
    }

    void SetUp() override
    {
        m_folder.emplace();

        forumsim::SimulatorOptions options;
        options.seed = m_seed;
        options.forums = {{m_forumName, m_threads}};
        options.serverThreads = 4;
        Configure(options);
        sim = std::make_unique<forumsim::Simulator>(options);
        sim->Start();
        const std::string service = sim->ServiceXml();
        ASSERT_TRUE(CServiceSettings::GetInstance().LoadFromString(service.data(), service.size()));
    }

    void TearDown() override
    {
        if (sim)
            sim->Stop();
        m_folder.reset();
    }

    QString WebHost() const { return QString::fromStdString(sim->BaseUrl()); }
    // What a test sets beyond the forum before the simulator is made.
    virtual void Configure(forumsim::SimulatorOptions& options) {}

    std::unique_ptr<forumsim::Simulator> sim;
    const char* const m_forumName;

private:
    const int m_threads;
    const uint64_t m_seed;
    std::optional<ScopedWorkingFolder> m_folder;
};

class SimulatedForumTest : public SimulatorTest {
protected:
    SimulatedForumTest(const char* forumName, int threads, uint64_t seed) : SimulatorTest(forumName, threads, seed) {}

    void SetUp() override
    {
        SimulatorTest::SetUp();
        if (HasFatalFailure())
            return;
        cookie = QString::fromStdString(sim->Account(forumsim::Role::Chief).Cookie());
        forum = std::make_unique<CTiebaOperate>(cookie, banDuration, banReason);
        ASSERT_EQ(forum->SetTieba(QString::fromUtf8(m_forumName)), CTiebaOperate::FORUM_SET);
        g_pTiebaOperate = forum.get();
        g_pKvnCoreConfig = &plan;
    }

    void TearDown() override
    {
        g_pTiebaOperate = nullptr;
        g_pKvnCoreConfig = nullptr;
        SimulatorTest::TearDown();
    }

    // The requests the simulator received since seq whose endpoint starts
    // with prefix ("mod." for the moderation ones).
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

    QString cookie;
    int banDuration = 1;
    QString banReason = QStringLiteral("违规");
    std::unique_ptr<CTiebaOperate> forum;
    CKVNCoreConfig plan{"Plan"};
};
