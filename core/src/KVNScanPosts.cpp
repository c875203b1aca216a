// The post stage: the workers, the threads they take and the page walk.

#include <core/KVNScan.h>

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/ImageDownloadWatch.h>
#include <core/KVNCoreConfig.h>
#include <core/KVNOperate.h>
#include <core/UserCache.h>

#include <forumlink/TiebaClawerProxy.h>
#include <forumlink/TiebaOperate.h>

#include <cstdint>
#include <optional>

namespace {

// The line of a page that could not be read, written whatever BriefLog says.
QString PageFailureHtml(const ThreadInfo& thread, TiebaClawer::GetPostsResult read)
{
    return ThreadLinkHtml(thread.tid, thread.title) + QStringLiteral("</a> <font color=red>获取贴子列表失败(")
           + (read == TiebaClawer::POSTS_TIMEOUT ? QStringLiteral("超时") : QStringLiteral("可能已被删"))
           + QStringLiteral(")，暂时跳过</font>");
}

}  // namespace

void CKVNScan::ScanPostThread(int worker)
{
    int result = 1;
    g_scanPostThreadStartEvent(worker, result);
    if (!result) {
        g_scanPostThreadEndEvent(worker);
        return;
    }
    if (!CoInitializeHelper())
        return;
    const CRequestStop::Scope requests(m_requestStop);
    for (;;) {
        size_t index = 0;
        {
            // Held only to take an index, never across a request or an event.
            std::lock_guard<std::mutex> lock(m_threadIndexLock);
            if (m_stopFlag || m_threadIndex >= m_threads.size())
                break;
            index = m_threadIndex++;
        }
        ScanThreadPosts(m_threads[index], worker);
    }
    CoUninitializeHelper();
    g_scanPostThreadEndEvent(worker);
}

void CKVNScan::ScanThreadPosts(const ThreadInfo& thread, int worker)
{
    const int64_t tid = ItemIdValue(thread.tid);
    if (g_pUserCache->m_deletedTID.Contains(tid))
        return;

    const int reply = thread.replyNum.toInt();
    const std::optional<int> knownReply = g_pUserCache->m_reply.Find(tid);
    // A thread without an entry gets an empty one, compared as such.
    const QString knownLastAuthor = g_pUserCache->m_lastAuthor.Update(tid, [](QString& value) { return value; });
    const bool hasHistory = knownReply.has_value();
    if (hasHistory && *knownReply == reply && knownLastAuthor == thread.lastReplyer)
        return;

    m_noNewPost = false;
    int result = 1;
    g_preScanThreadEvent(worker, thread, result);
    if (!result)
        return;

    // A picture that failed for one item of the thread is not waited for
    // again for the next that shows it.
    const CImageDownloadWatch threadPictures;
    // The first read gives the page count too. Its posts and sub-posts are
    // judged as read: parsing page 1 again from its source would fetch its
    // sub-posts a second time and find the same items.
    PageItems firstPage;
    AdditionalThreadInfo addition;
    const auto read = TiebaClawerProxy::GetInstance().GetPosts(g_pTiebaOperate->GetForumID(), thread.tid,
                                                               QStringLiteral("1"), firstPage.posts,
                                                               firstPage.lzls, &addition);
    if (!TiebaClawer::PostsRead(read)) {
        // A read the stop cut short is no failure of the service.
        if (!m_passOptions.briefLog && !m_stopFlag)
            CoreLog(ThreadLinkHtml(thread.tid, thread.title)
                    + QStringLiteral("</a> <font color=red>获取贴子列表失败，暂时跳过</font>"));
        return;
    }
    firstPage.lzlsTimedOut = read == TiebaClawer::POSTS_LZL_TIMEOUT;
    const int pages = addition.totalPage.toInt();
    addition = AdditionalThreadInfo();

    ThreadWalk walk;
    int scanned = ScanPostPage(thread, 1, hasHistory, 0, &firstPage, worker, walk);
    if (pages > 1 && !m_stopFlag)
        scanned = ScanPostPage(thread, pages, hasHistory, 0, nullptr, worker, walk);
    // What could be read was judged; one line for the thread, however many
    // of its pages lost their sub-posts.
    if (walk.lzlsTimedOut && !m_stopFlag)
        CoreLog(PageFailureHtml(thread, TiebaClawer::POSTS_TIMEOUT));
    else if (walk.floorUnreadable && !m_stopFlag)
        CoreLog(PageFailureHtml(thread, TiebaClawer::POSTS_UNAVAILABLE));
    // Otherwise the thread keeps counting as changed and is read again next
    // pass. So it does when one of its replies was deleted since the thread
    // list was read (an item of an earlier pass whose deletion came while
    // the workers were on their way to this thread, or one flagged early on
    // the page and deleted before the read's end): the count listed is no
    // longer the thread's, and a reply from the same author would bring it
    // back and go unread.
    if (scanned && walk.complete && !CKVNOperate::GetInstance().DeletedInSince(tid, m_listedAtDeletion)) {
        g_pUserCache->m_reply.Set(tid, reply);
        g_pUserCache->m_lastAuthor.Set(tid, thread.lastReplyer);
    }
}

int CKVNScan::ScanPostPage(const ThreadInfo& thread, int page, int hasHistoryReply, int depth,
                           const PageItems* readAhead, int worker, ThreadWalk& walk)
{
    int result = 1;
    g_scanPostPageEvent(worker, thread, page, result);
    if (!result)
        return 0;

    PageItems fetched;
    if (!readAhead) {
        const auto read = TiebaClawerProxy::GetInstance().GetPosts(
            g_pTiebaOperate->GetForumID(), thread.tid, QString::number(page), fetched.posts, fetched.lzls);
        if (!TiebaClawer::PostsRead(read)) {
            if (!m_stopFlag)
                CoreLog(PageFailureHtml(thread, read));
            return 0;
        }
        fetched.lzlsTimedOut = read == TiebaClawer::POSTS_LZL_TIMEOUT;
        readAhead = &fetched;
    }
    if (readAhead->lzlsTimedOut) {
        walk.lzlsTimedOut = true;
        walk.complete = false;
    }

    for (const PostInfo& post : readAhead->posts) {
        if (m_stopFlag)
            return 0;
        JudgePost(thread, post, walk);
    }
    for (const LzlInfo& lzl : readAhead->lzls) {
        if (m_stopFlag)
            return 0;
        JudgeLzl(thread, lzl, walk);
    }
    if (!readAhead->lzlsTimedOut)
        ScanFloorPages(thread, *readAhead, walk);
    if (m_stopFlag)
        return 0;

    // A known thread gets page 1 and its last page only; a new one the last
    // ScanPageCount pages, walking back, but never page 1 again.
    if (hasHistoryReply)
        return 1;
    if (depth + 1 < m_passOptions.scanPageCount && page - 1 >= 2)
        return ScanPostPage(thread, page - 1, 0, depth + 1, nullptr, worker, walk);
    return 1;
}

void CKVNScan::JudgePost(const ThreadInfo& thread, const PostInfo& post, ThreadWalk& walk)
{
    const int64_t pid = ItemIdValue(post.pid);
    if (g_pUserCache->m_handledPID.Contains(pid))
        return;
    const IllegalVerdict verdict = JudgeWatched(
        thread, post, [&post] { return CheckIllegal(g_checkPostIllegalEvent, post); }, walk.complete);
    if (!verdict.result)
        return;
    QueueIllegal(thread, std::make_unique<PostInfo>(post), verdict);
    g_pUserCache->m_handledPID.Insert(pid);
}

void CKVNScan::JudgeLzl(const ThreadInfo& thread, const LzlInfo& lzl, ThreadWalk& walk)
{
    // Unlike posts, sub-posts handled before still reach the check listeners.
    const IllegalVerdict verdict = JudgeWatched(
        thread, lzl, [&lzl] { return CheckIllegal(g_checkLzlIllegalEvent, lzl); }, walk.complete);
    if (!verdict.result)
        return;
    const int64_t commentId = ItemIdValue(lzl.commentId);
    if (g_pUserCache->m_handledLZLID.Contains(commentId))
        return;
    QueueIllegal(thread, std::make_unique<LzlInfo>(lzl), verdict);
    g_pUserCache->m_handledLZLID.Insert(commentId);
}
