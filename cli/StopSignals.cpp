/*
 * Blocks a fixed set of signals and takes them one at a time with sigwait on a thread of its own,
 * which calls back for the stop signals until the destructor wakes it to end.
 */
#include "StopSignals.h"

#include <pthread.h>

#include <utility>

namespace {

// Wakes the watching thread when it is to end.
constexpr int END_SIGNAL = SIGUSR1;

}  // namespace

CStopSignals::CStopSignals(std::function<void()> onSignal) : m_onSignal(std::move(onSignal))
{
    sigemptyset(&m_signals);
    sigaddset(&m_signals, SIGINT);
    sigaddset(&m_signals, SIGTERM);
    sigaddset(&m_signals, SIGHUP);
    sigaddset(&m_signals, END_SIGNAL);
    pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
    m_thread = std::thread([this] { Watch(); });
}

CStopSignals::~CStopSignals()
{
    // Set before the wake-up: Watch would otherwise take END_SIGNAL with m_ending still false,
    // ignore it and leave join waiting.
    m_ending = true;
    pthread_kill(m_thread.native_handle(), END_SIGNAL);
    m_thread.join();
}

void CStopSignals::Watch()
{
    for (;;) {
        int signal = 0;
        if (sigwait(&m_signals, &signal) != 0)
            continue;
        if (m_ending)
            return;
        if (signal != END_SIGNAL)
            m_onSignal();
    }
}
