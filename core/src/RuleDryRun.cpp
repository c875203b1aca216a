/*
 * Tries a set of rules on the first pages of a forum and collects what they would catch. Run lists
 * the threads, then lets several workers claim them one by one, read the first page of posts and
 * put the thread, its posts and its sub-posts through Judge. The overloads of Judge share
 * JudgeItem. The workers share a claim counter, the forum id and the totals under one lock, and
 * the catches are joined in list order at the end.
 */
#include <core/RuleDryRun.h>

#include <forumlink/TiebaClawer.h>

#include <helper/ThreadHelper.h>

#include <algorithm>
#include <mutex>
#include <thread>

QString DryRunCatch::ConfirmText(const TBObject& item)
{
    return item.GetContent() + QStringLiteral("\r\n\r\n作者：") + item.authorNameShow;
}

CRuleDryRun::CRuleDryRun(std::vector<CRule> trustedRules, std::vector<CIllegalRule> illegalRules)
    : m_trustedRules(std::move(trustedRules)), m_illegalRules(std::move(illegalRules))
{
}

// Trusted rules come first: a match with one of them clears the item before any illegal rule is
// tried. Among the illegal rules the first match wins, so their order decides which name is
// reported. caught is written only when the result is true.
template <class Item>
bool CRuleDryRun::JudgeItem(const Item& item, DryRunCatch& caught) const
{
    // pos and length run on through the rules as the listeners pass them.
    int pos = 0;
    int length = 0;
    for (const CRule& rule : m_trustedRules) {
        if (rule.Match(item, pos, length))
            return false;
    }
    for (const CIllegalRule& rule : m_illegalRules) {
        if (rule.Match(item, pos, length)) {
            // A copy, because the posts and sub-posts judged in Run live only as long as one round
            // of a worker's loop.
            caught.item = std::make_shared<const Item>(item);
            caught.ruleName = rule.m_name;
            caught.forceToConfirm = rule.m_forceToConfirm;
            caught.pos = pos;
            caught.length = length;
            return true;
        }
    }
    return false;
}

bool CRuleDryRun::Judge(const ThreadInfo& thread, DryRunCatch& caught) const
{
    return JudgeItem(thread, caught);
}

bool CRuleDryRun::Judge(const PostInfo& post, DryRunCatch& caught) const
{
    return JudgeItem(post, caught);
}

bool CRuleDryRun::Judge(const LzlInfo& lzl, DryRunCatch& caught) const
{
    return JudgeItem(lzl, caught);
}

DryRunResult CRuleDryRun::Run(TiebaClawer& reader, const QString& forumName, const QString& knownFid, int pages,
                              int workers, const std::function<void(int, int)>& progress,
                              const std::atomic<bool>& cancel) const
{
    DryRunResult result;
    std::vector<ThreadInfo> threads;
    CoInitializeHelper();
    // A page count of zero or less still reads one page. The list is addressed by thread offset,
    // so pages 0, 1 and 2 ask for 0, 50 and 100.
    for (int page = 0; page < std::max(pages, 1) && !cancel; ++page) {
        std::vector<ThreadInfo> listed;
        // A failed page ends the listing but keeps what came before: if the second of three fails,
        // the first page's threads are still judged and listRead stays true.
        if (!reader.GetThreads(forumName, QString::number(page * 50), listed))
            break;
        result.listRead = true;
        threads.insert(threads.end(), std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()));
    }
    CoUninitializeHelper();
    result.threads = int(threads.size());
    if (!result.listRead) {
        result.cancelled = cancel;
        return result;
    }

    // Per thread, what was caught in it, so that the table keeps list order
    // however the workers interleave.
    std::vector<std::vector<DryRunCatch>> caughtIn(threads.size());
    // Guards next, done, fid, caughtIn and the counts in result while workers run. The threads
    // vector needs no lock, as it no longer changes.
    std::mutex lock;
    size_t next = 0;
    int done = 0;
    QString fid = knownFid;
    const int total = int(threads.size());
    if (progress)
        progress(0, total);

    const auto work = [&] {
        CoInitializeHelper();
        for (;;) {
            size_t index = 0;
            QString threadFid;
            {
                // Only the claim is made under the lock, so the slow reading below runs in
                // parallel. cancel is looked at here alone: a thread already claimed is finished.
                std::lock_guard<std::mutex> guard(lock);
                if (cancel || next >= threads.size())
                    break;
                index = next++;
                threadFid = fid;
            }
            const ThreadInfo& thread = threads[index];
            std::vector<DryRunCatch> caught;
            // Starts at one for the thread itself, which counts as judged even when its posts
            // cannot be read.
            int judged = 1;
            if (DryRunCatch found; Judge(thread, found))
                caught.push_back(std::move(found));
            std::vector<PostInfo> posts;
            std::vector<LzlInfo> lzls;
            AdditionalThreadInfo addition;
            // Posts whose sub-posts did not come are judged all the same.
            bool read =
                TiebaClawer::PostsRead(reader.GetPosts(threadFid, thread.tid, QStringLiteral("1"), posts, lzls, &addition));
            if (read && threadFid.isEmpty() && !addition.fid.isEmpty()) {
                // The sub-posts of a page are read by the forum's id: read
                // them again from the page already fetched, now that it is known.
                threadFid = addition.fid;
                // Emptied so that nothing from the first reading is judged beside the second.
                posts.clear();
                lzls.clear();
                read = TiebaClawer::PostsRead(
                    reader.GetPosts(threadFid, thread.tid, QStringLiteral("1"), addition.pageSource, posts, lzls));
            }
            if (read) {
                for (const PostInfo& post : posts) {
                    if (DryRunCatch found; Judge(post, found))
                        caught.push_back(std::move(found));
                }
                for (const LzlInfo& lzl : lzls) {
                    if (DryRunCatch found; Judge(lzl, found))
                        caught.push_back(std::move(found));
                }
                judged += int(posts.size() + lzls.size());
            }
            for (DryRunCatch& found : caught)
                found.threadTitle = thread.title;
            std::lock_guard<std::mutex> guard(lock);
            // The first worker to learn the id shares it, which spares threads claimed later the
            // second reading.
            if (fid.isEmpty())
                fid = threadFid;
            caughtIn[index] = std::move(caught);
            result.judged += judged;
            if (!read)
                ++result.unreadThreads;
            ++done;
            // Called with the lock held, so reports never overlap and done rises by one each time;
            // the other workers wait until the callback returns.
            if (progress)
                progress(done, total);
        }
        CoUninitializeHelper();
    };
    std::vector<std::thread> pool;
    // Never more workers than threads: 8 workers for 3 threads become 3, and an empty list still
    // gives 1. The calling thread is one of them, so the loop below starts at 1.
    const int count = std::clamp(workers, 1, std::max(total, 1));
    for (int i = 1; i < count; ++i)
        pool.emplace_back(work);
    work();
    // After the joins nothing else touches result or caughtIn, so the rest goes without the lock.
    for (std::thread& thread : pool)
        thread.join();

    for (std::vector<DryRunCatch>& caught : caughtIn) {
        for (DryRunCatch& found : caught)
            result.catches.push_back(std::move(found));
    }
    // A cancel that arrives after the last thread was finished does not count, since the result is
    // complete.
    result.cancelled = cancel && done < total;
    return result;
}
