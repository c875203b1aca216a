/*
 * Keeps a per-thread chain of nested watches that remember which URLs were missed. Report notes a
 * miss in the innermost watch, MissedBefore searches outwards through the chain, and a watch that
 * ends hands its findings to the one around it.
 */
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
    if (m_outer == nullptr)
        return;
    m_outer->m_worst = std::max(m_outer->m_worst, m_worst);
    m_outer->m_missed.merge(m_missed);
}

void CImageDownloadWatch::Note(const QString& url, Missed missed)
{
    m_worst = std::max(m_worst, missed);
    m_missed.emplace(url, missed);
}

bool CImageDownloadWatch::MissedBefore(const QString& url)
{
    for (const CImageDownloadWatch* watch = t_watch; watch != nullptr; watch = watch->m_outer) {
        const auto found = watch->m_missed.find(url);
        if (found != watch->m_missed.end()) {
            // Noted in the innermost watch too, so that its m_worst reflects a miss first seen by
            // an outer one.
            t_watch->Note(url, found->second);
            return true;
        }
    }
    return false;
}

void CImageDownloadWatch::Report(const QString& url, Missed missed)
{
    if (t_watch != nullptr)
        t_watch->Note(url, missed);
}
