#pragma once
// The log as the program's parts see it: every entry, in order, from any
// thread.

#include <core/ILog.h>

#include <QString>
#include <QStringList>

#include <mutex>
#include <utility>
#include <vector>

class RecordingLog : public ILog {
public:
    void Log(const QString& html) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines << html;
    }
    QStringList Lines() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }
    QStringList LinesWith(const QString& fragment) const { return Lines().filter(fragment); }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.clear();
    }
    // The entries so far; the log is empty afterwards.
    std::vector<QString> Take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<QString> taken(m_lines.begin(), m_lines.end());
        m_lines.clear();
        return taken;
    }

private:
    mutable std::mutex m_lock;
    QStringList m_lines;
};
