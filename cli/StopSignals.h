#pragma once
// Ctrl-C (SIGINT), SIGTERM and SIGHUP (the terminal or the ssh session went
// away, or a service manager's reload) as a request to stop, delivered on a
// thread of its own so that the request may take locks and wake waiters.
// Each of them would otherwise end the program before it has saved. The signals
// are blocked in the creating thread and in every thread it starts later, so
// create this before any other thread.

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

class CStopSignals {
public:
    // onSignal runs on the watching thread, once per signal.
    explicit CStopSignals(std::function<void()> onSignal);
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;
    // Ends the watching thread. The signals stay blocked: one that comes this
    // late must not kill a program that is saving its files.
    ~CStopSignals();

private:
    void Watch();

    std::function<void()> m_onSignal;
    sigset_t m_signals;
    std::atomic<bool> m_ending{false};
    std::thread m_thread;
};
