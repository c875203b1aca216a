#pragma once
// The log as the program's parts see it: every entry, in order, from any
// thread.

#include <core/ILog.h>

#include <QString>

#include <mutex>
#include <utility>
#include <vector>

class RecordingLog : public ILog {
public:
    void Log(const QString& html) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.push_back(html);
    }
    // The entries so far; the log is empty afterwards.
    std::vector<QString> Take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::exchange(m_lines, {});
    }

private:
    std::mutex m_lock;
    std::vector<QString> m_lines;
};
