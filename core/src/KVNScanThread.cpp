// The scan thread: its passes over the thread list and the thread stage.

#include <core/KVNScan.h>

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/ImageDownloadWatch.h>
#include <core/KVNCoreConfig.h>
#include <core/KVNOperate.h>
#include <core/UserCache.h>

#include <forumlink/TiebaClawerProxy.h>
#include <forumlink/TiebaOperate.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace {

// Threads a page of the forum's list holds.
constexpr int THREADS_PER_LIST_PAGE = 50;

// Each pass works from one copy of the options; between passes, what the
// plan says now.
CoreOptionValues CurrentOptions()
{
    return g_pKvnCoreConfig->Snapshot();
}

}  // namespace

void CKVNScan::ScanThread(QString page)
{
    // The engine reaches everything through the application's objects.
    if (!g_pKvnCoreConfig || !g_pUserCache || !g_pTiebaOperate)
        return;
    int result = 1;
    g_scanThreadStartEvent(result);
    if (!result) {
        g_scanThreadEndEvent();
        return;
    }
    if (!CoInitializeHelper())
        return;
    const CRequestStop::Scope requests(m_requestStop);

    const int pageNumber = std::max(1, ReadPageNumber(page));
    const QString pn = QString::number(static_cast<int64_t>(pageNumber) * THREADS_PER_LIST_PAGE
                                       - THREADS_PER_LIST_PAGE);
    while (!m_stopFlag) {
        result = 1;
        g_scanOnceStartEvent(result);
        if (result && !ScanOnce(pn)) {
            if (m_stopFlag)
                break;
            if (!m_passOptions.briefLog)
                CoreLog(QStringLiteral("<font color=red>获取主题列表失败，重新开始本轮</font>"));
            // The pass starts again without the plan's interval, but not in a
            // tight loop: a host that refuses connections answers at once.
            WaitUnlessStopped(std::chrono::milliseconds(m_listRetryDelayMs.load()));
            continue;
        }
        g_scanOnceEndEvent();
        WaitUnlessStopped(std::chrono::seconds(CurrentOptions().scanInterval));
    }

    if (!CurrentOptions().briefLog)
        CoreLog(QStringLiteral("<font color=green>扫描结束</font>"));
    CoUninitializeHelper();
    g_scanThreadEndEvent();
}

bool CKVNScan::ScanOnce(const QString& pn)
{
    const auto start = std::chrono::steady_clock::now();
    m_passOptions = CurrentOptions();
    // Before the list: a deletion while it is read may or may not be in it.
    m_listedAtDeletion = CKVNOperate::GetInstance().DeletionMark();
    if (!TiebaClawerProxy::GetInstance().GetThreads(g_pTiebaOperate->GetForumName(), pn, m_threads))
        return false;

    ScanThreadStage();
    m_noNewPost = true;
    if (!m_passOptions.onlyScanTitle)
        ScanPostStage();

    if (!m_passOptions.briefLog) {
        // As a 32-bit tick count in single precision, the way it has always been printed.
        const auto elapsedMs = static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        const float seconds = static_cast<float>(elapsedMs) / 1000;
        CoreLog(QString::asprintf("<font color=green>本轮扫描结束，用时%.3f秒", static_cast<double>(seconds))
                + (m_noNewPost ? QStringLiteral("，没有发现新帖子") : QString()) + QStringLiteral("</font>"));
    }
    return true;
}

void CKVNScan::ScanThreadStage()
{
    // A picture that failed for one thread of the list is not waited for
    // again for the next that shows it.
    const CImageDownloadWatch listPictures;
    for (const ThreadInfo& thread : m_threads) {
        // A stop ends the stage; the pass still runs to its end.
        if (m_stopFlag)
            break;
        const int64_t tid = ItemIdValue(thread.tid);
        if (g_pUserCache->m_handledTID.Contains(tid))
            continue;
        // A thread is judged again in every pass until it is flagged, so a
        // picture that did not come needs no more than its line.
        bool complete = true;
        const IllegalVerdict verdict = JudgeWatched(
            thread, thread, [&thread] { return CheckIllegal(g_checkThreadIllegalEvent, thread); }, complete);
        if (!verdict.result)
            continue;
        QueueIllegal(thread, std::make_unique<ThreadInfo>(thread), verdict);
        g_pUserCache->m_handledTID.Insert(tid);
    }
}

void CKVNScan::ScanPostStage()
{
    int result = 1;
    g_preScanAllThreadsEvent(result);
    if (!result)
        return;
    {
        std::lock_guard<std::mutex> lock(m_threadIndexLock);
        m_threadIndex = 0;
    }
    std::vector<std::thread> workers;
    const int count = m_passOptions.threadCount;
    for (int worker = 0; worker < count; ++worker)
        workers.emplace_back([this, worker] { ScanPostThread(worker); });
    for (std::thread& worker : workers)
        worker.join();
}

IllegalVerdict CKVNScan::JudgeWatched(const ThreadInfo& thread, const TBObject& item,
                                     const std::function<IllegalVerdict()>& check, bool& complete) const
{
    const CImageDownloadWatch pictures;
    IllegalVerdict verdict = check();
    if (pictures.Worst() == CImageDownloadWatch::NOTHING_MISSED)
        return verdict;
    complete = false;
    if (m_stopFlag)
        return verdict;
    CoreLog(ThreadLinkHtml(thread.tid, thread.title) + ItemTailHtml(item) + QStringLiteral(" <font color=red>获取图片失败")
            + (pictures.Worst() == CImageDownloadWatch::DOWNLOAD_TIMED_OUT ? QStringLiteral("(超时)") : QString())
            + QStringLiteral("，暂时跳过</font>"));
    return verdict;
}

void CKVNScan::QueueIllegal(const ThreadInfo& thread, std::unique_ptr<TBObject> item, const IllegalVerdict& verdict)
{
    const QString line = ThreadLinkHtml(thread.tid, thread.title) + ItemTailHtml(*item) + verdict.message;
    Operation op(verdict.forceToConfirm, verdict.pos, verdict.length, thread.title, std::move(item));
    op.message = verdict.message;
    CKVNOperate::GetInstance().AddConfirm(std::move(op));
    CoreLog(line);
}
