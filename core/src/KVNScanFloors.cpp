// The sub-post pages of floors with more sub-posts than a post page's
// sub-post answer lists: a flood of replies inside one floor is judged too.

#include <core/KVNScan.h>

#include <core/CoreGlobals.h>
#include <core/KVNOperate.h>
#include <core/UserCache.h>

#include <forumlink/TiebaClawerProxy.h>
#include <forumlink/TiebaOperate.h>

#include <QHash>

#include <algorithm>

void CKVNScan::ScanFloorPages(const ThreadInfo& thread, const PageItems& page, ThreadWalk& walk)
{
    constexpr int PER_PAGE = TiebaClawer::LZLS_PER_PAGE;
    QHash<QString, int> listed;
    for (const LzlInfo& lzl : page.lzls)
        ++listed[lzl.floor];

    TiebaClawerProxy& reader = TiebaClawerProxy::GetInstance();
    for (const PostInfo& post : page.posts) {
        // Both readers' answers list some sub-posts of every floor that has
        // any: a floor without one listed costs no look at its record.
        const int shown = listed.value(post.floor);
        if (shown == 0)
            continue;
        const int total = TiebaClawerProxy::SubPostCount(post);
        if (total <= shown)
            continue;
        const int64_t pid = ItemIdValue(post.pid);
        // The answer lists a floor's oldest sub-posts and new ones come last:
        // what is new starts after the larger of both counts.
        const int judged = std::max(shown, g_pUserCache->m_lzlCount.Find(pid).value_or(0));
        if (judged >= total)
            continue;

        ThreadWalk floorWalk;
        bool read = true;
        const int lastPage = (total + PER_PAGE - 1) / PER_PAGE;
        for (int floorPage = judged / PER_PAGE + 1; floorPage <= lastPage; ++floorPage) {
            if (m_stopFlag)
                return;
            std::vector<LzlInfo> lzls;
            const auto result =
                reader.GetFloorLzls(g_pTiebaOperate->GetForumID(), thread.tid, post, floorPage, lzls);
            if (result != TiebaClawer::POSTS_OK) {
                if (result == TiebaClawer::POSTS_TIMEOUT)
                    walk.lzlsTimedOut = true;
                else
                    walk.floorUnreadable = true;
                read = false;
                break;
            }
            for (const LzlInfo& lzl : lzls) {
                if (m_stopFlag)
                    return;
                JudgeLzl(thread, lzl, floorWalk);
            }
        }
        // Remembered only when every page was read and judged whole (a
        // picture that did not come leaves the floor to be read again).
        if (read && floorWalk.complete)
            g_pUserCache->m_lzlCount.Set(pid, total);
        else
            walk.complete = false;
    }
}
