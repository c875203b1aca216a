#include <core/ImageDownloadWatch.h>

#include <algorithm>

namespace {

thread_local CImageDownloadWatch* t_watch = nullptr;

}  // namespace

CImageDownloadWatch::CImageDownloadWatch() : m_outer(t_watch)
{
    t_watch = this;
}

CImageDownloadWatch::~CImageDownloadWatch()
{
    t_watch = m_outer;
    if (m_outer != nullptr)
        m_outer->m_worst = std::max(m_outer->m_worst, m_worst);
}

void CImageDownloadWatch::Report(Missed missed)
{
    if (t_watch != nullptr)
        t_watch->m_worst = std::max(t_watch->m_worst, missed);
}
