#pragma once
// Running a piece of work on the GUI thread from anywhere and waiting for its
// result.

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <future>
#include <memory>
#include <optional>
#include <utility>

inline bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// work() on the GUI thread: at once when called there, else queued there
// while the caller waits. Nothing when there is no application or it went
// away before the work ran (its queued call is then dropped, and with it
// the promise, which wakes the caller).
template <class Result, class Work>
std::optional<Result> CallOnGuiThread(Work work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return std::nullopt;
    if (QThread::currentThread() == app->thread())
        return work();
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> future = promise->get_future();
    QMetaObject::invokeMethod(
        app, [promise = std::move(promise), work = std::move(work)]() mutable { promise->set_value(work()); },
        Qt::QueuedConnection);
    try {
        return future.get();
    } catch (const std::future_error&) {
        return std::nullopt;
    }
}
