#include <helper/RequestStop.h>

#include <curl/curl.h>

#include <algorithm>

namespace {

thread_local CRequestStop* t_current = nullptr;

}  // namespace

void CRequestStop::Stop()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_stopped = true;
    // curl_multi_wakeup may be called from any thread; a wake-up sent just
    // before the transfer's thread enters its poll is not lost.
    for (void* multi : m_waiting)
        curl_multi_wakeup(static_cast<CURLM*>(multi));
}

void CRequestStop::Reset()
{
    m_stopped = false;
}

bool CRequestStop::Attach(void* multi)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_stopped)
        return false;
    m_waiting.push_back(multi);
    return true;
}

void CRequestStop::Detach(void* multi)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), multi), m_waiting.end());
}

CRequestStop::Scope::Scope(CRequestStop& stop) : m_outer(t_current)
{
    t_current = &stop;
}

CRequestStop::Scope::~Scope()
{
    t_current = m_outer;
}

CRequestStop* CRequestStop::Current()
{
    return t_current;
}
