#pragma once
// Keeps the moderation history of a forum while it is scanned and moderated.
// It listens to the core events (every verdict of the check events, each
// confirmation asked and its answer, each ban, blacklisting and deletion
// with its result, each scan pass) and hands copies of them to a writer
// thread of its own, which stores them in batches, one transaction each:
// the scan and the operation threads never wait for the disk.
//
// Add it after every other listener of the check events (the application's
// and the plug-ins'), so that it sees their last word; the desktop program
// and korvane-cli start it once the forum is set. The writer also enforces
// the retention when it starts and every 24 hours after.
//
// The history is never read by the engines: what is recorded decides nothing.

#include <history/HistoryDatabase.h>
#include <history/HistoryRecords.h>
#include <history/HistoryTypes.h>

#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class CHistoryRecorder {
public:
    struct Settings {
        QString path;   // the database file
        QString forum;  // the forum being moderated
        HistoryRetention retention;
        // A batch is written once it holds this many records or its first
        // record is this old, whichever comes first.
        size_t batchRecords = 1000;
        std::chrono::milliseconds batchDelay{500};
        // How often the retention is enforced while the recorder runs.
        std::chrono::milliseconds pruneEvery = std::chrono::hours(24);
        // The clock of the records and of the retention; tests set their own.
        std::function<int64_t()> now;
    };

    // Opens the database (reporting a damaged file moved aside through
    // OpenResult) and starts the writer and the listeners. Recording() is
    // false when the database could not be opened; the recorder then does
    // nothing.
    explicit CHistoryRecorder(Settings settings);
    // Removes the listeners, writes what is left and joins the writer.
    ~CHistoryRecorder();
    CHistoryRecorder(const CHistoryRecorder&) = delete;
    CHistoryRecorder& operator=(const CHistoryRecorder&) = delete;

    bool Recording() const { return m_database != nullptr; }
    const CHistoryDatabase::OpenReport& OpenResult() const { return m_openReport; }

    // Blocks until every record handed in so far is written (or its batch
    // failed). Any thread but the writer's.
    void Flush();

    struct Counters {
        // Records handed in, and those written.
        uint64_t received = 0;
        uint64_t written = 0;
        // Records of batches that failed to be written.
        uint64_t lost = 0;
        uint64_t batches = 0;
        uint64_t prunes = 0;
    };
    Counters Count() const;

    // Hands a record in as the listeners do; any thread.
    void Add(HistoryRecord&& record);

private:
    // The queue between the listeners and the writer. The listeners hold it
    // too: a firing already under way when the recorder ends may still hand
    // a record in, which then goes nowhere.
    struct Intake;

    void Subscribe();
    void WriterThread();
    void WriteBatch(std::vector<HistoryRecord>& batch);

    const Settings m_settings;
    CHistoryDatabase::OpenReport m_openReport;
    // Used by the writer thread alone once it runs.
    std::unique_ptr<CHistoryDatabase> m_database;
    const std::shared_ptr<Intake> m_intake;
    std::vector<std::function<void()>> m_unsubscribe;
    std::thread m_writer;
};
