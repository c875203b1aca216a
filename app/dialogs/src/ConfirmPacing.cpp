/*
 * Decides whether a confirmation holds its buttons back: the first showing does, and so does one
 * after a long enough pause since the previous showing.
 */
#include <dialogs/ConfirmDlg.h>

namespace {

std::chrono::milliseconds SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

CConfirmPacing::CConfirmPacing(Clock clock, std::chrono::milliseconds buttonDelay)
    : m_clock(clock ? std::move(clock) : Clock(SteadyNow)), m_buttonDelay(buttonDelay)
{
}

CConfirmPacing& CConfirmPacing::Shared()
{
    static CConfirmPacing shared;
    return shared;
}

bool CConfirmPacing::TakeShowing()
{
    const std::chrono::milliseconds now = m_clock();
    std::lock_guard<std::mutex> lock(m_lock);
    const bool wait = !m_lastShown || now - *m_lastShown > QUIET_PERIOD;
    // Stored for every showing, so a steady run of dialogs waits only once.
    m_lastShown = now;
    return wait;
}
