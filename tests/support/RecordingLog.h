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
    // A list of its own, not a shared copy: the writers keep appending, and
    // a shared copy would hand the array's release to whoever lets go last,
    // out of the lock (ThreadSanitizer cannot see through Qt's counting).
    QStringList Lines() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        QStringList lines;
        lines.reserve(m_lines.size());
        for (const QString& line : m_lines)
            lines << line;
        return lines;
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
