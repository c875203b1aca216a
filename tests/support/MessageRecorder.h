#pragma once
// Collects every message box text raised while it lives; nothing reaches
// stderr. Messages may come from any thread.

#include <helper/PlatformHooks.h>

#include <QStringList>

#include <mutex>

namespace korvane_test {

class MessageRecorder {
public:
    MessageRecorder()
    {
        SetNotifier([this](const MessageRequest& request) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_texts << request.text;
            return request.defaultAnswer;
        });
    }
    ~MessageRecorder() { SetNotifier(nullptr); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    QStringList Texts() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_texts;
    }

private:
    mutable std::mutex m_lock;
    QStringList m_texts;
};

}  // namespace korvane_test
