// Starting, stopping and waiting: the scan engine's control side.

#include <core/KVNScan.h>

#include <core/KVNOperate.h>

#include <algorithm>
#include <cstdint>
#include <limits>

template class Singleton<CKVNScan>;

// The scan hands its finds to the operation engine until its very end, so
// that engine must be there first: statics are destroyed in the reverse
// order of their construction, and it then outlives the scan at exit.
CKVNScan::CKVNScan()
{
    CKVNOperate::GetInstance();
}

CKVNScan::~CKVNScan()
{
    std::lock_guard<std::mutex> control(m_controlLock);
    RequestStop();
    if (m_scanThread)
        m_scanThread->join();
}

int CKVNScan::ReadPageNumber(const QString& page)
{
    qsizetype at = 0;
    while (at < page.size() && page.at(at).isSpace())
        ++at;
    bool negative = false;
    if (at < page.size() && (page.at(at) == QLatin1Char('+') || page.at(at) == QLatin1Char('-')))
        negative = page.at(at++) == QLatin1Char('-');
    constexpr int64_t LIMIT = std::numeric_limits<int>::max();
    int64_t value = 0;
    for (; at < page.size() && page.at(at) >= QLatin1Char('0') && page.at(at) <= QLatin1Char('9'); ++at)
        value = std::min(LIMIT, value * 10 + (page.at(at).unicode() - '0'));
    return static_cast<int>(negative ? -value : value);
}

void CKVNScan::StartScan(const QString& page)
{
    std::lock_guard<std::mutex> control(m_controlLock);
    RequestStop();
    // Joined without m_scanThreadLock: the old scan's end listeners may ask
    // IsScanning, which only reads the thread's finished flag.
    if (m_scanThread)
        m_scanThread->join();
    m_stopFlag = false;
    m_requestStop.Reset();
    auto thread = std::make_unique<TrackedThread>([this, page] { ScanThread(page); });
    std::lock_guard<std::mutex> lock(m_scanThreadLock);
    m_scanThread = std::move(thread);
}

void CKVNScan::StopScan()
{
    RequestStop();
}

int CKVNScan::IsScanning() const
{
    std::lock_guard<std::mutex> lock(m_scanThreadLock);
    return m_scanThread && !m_scanThread->finished();
}

void CKVNScan::SetListRetryDelay(std::chrono::milliseconds delay)
{
    m_listRetryDelayMs = static_cast<int>(delay.count());
}

void CKVNScan::RequestStop()
{
    m_stopFlag = true;
    m_requestStop.Stop();
    // Under the lock, so that a waiter between its test of the flag and its
    // wait cannot miss the wake-up.
    std::lock_guard<std::mutex> lock(m_waitLock);
    m_waitCond.notify_all();
}

bool CKVNScan::WaitUnlessStopped(std::chrono::milliseconds duration)
{
    std::unique_lock<std::mutex> lock(m_waitLock);
    return !m_waitCond.wait_for(lock, duration, [this] { return m_stopFlag.load(); });
}
