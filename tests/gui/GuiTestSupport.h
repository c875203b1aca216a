#pragma once
// What the GUI tests share: answering modal windows as a user would, typing
// Chinese, recording the message boxes the libraries ask for, and reading
// files back.

#include "../support/QtPrinters.h"

#include <helper/PlatformHooks.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QInputMethodEvent>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace gui_test {

// Runs act on the next modal window to open, from the event loop that
// window's exec() runs. A window that never opens fails the test instead of
// leaving the polling behind.
inline void WhenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, polls, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            if (++*polls > 2000) {
                ADD_FAILURE() << "no modal window opened";
                timer->deleteLater();
                timer->stop();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start(5);
}

// What an input method hands a text field when the user types text.
inline void TypeText(QWidget* field, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(field, &event);
}

// The message boxes asked for while it lives, answered with their default.
class MessageRecorder {
public:
    MessageRecorder()
    {
        SetNotifier([this](const MessageRequest& request) {
            requests.push_back(request);
            return request.defaultAnswer;
        });
    }
    ~MessageRecorder() { SetNotifier({}); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<MessageRequest> requests;
};

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace gui_test
