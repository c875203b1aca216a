// Starting, stopping and waiting: the scan engine's control side.

#include <core/KVNScan.h>

#include <core/KVNOperate.h>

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

void CKVNScan::StartScan(const QString& page)
{
    std::lock_guard<std::mutex> control(m_controlLock);
    RequestStop();
    // Joined without m_scanThreadLock: the old scan's end listeners may ask
    // IsScanning, which only reads the thread's finished flag.
    if (m_scanThread)
        m_scanThread->join();
    m_stopFlag = false;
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
