#pragma once
// The scan engine, the program's main loop. Each pass reads one page of the
// forum's thread list, judges every thread not judged before, then lets
// ThreadCount workers walk the threads with new replies and judge their
// posts and sub-posts page by page. Judging is the check events' business
// (the core listeners first); what they flag goes to the operation engine.

#include <core/KVNCoreConfig.h>

#include <forumlink/Singleton.h>
#include <forumlink/TBObject.h>
#include <helper/RequestStop.h>
#include <helper/ThreadHelper.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct IllegalVerdict;

class CKVNScan : public Singleton<CKVNScan> {
    friend class Singleton<CKVNScan>;

public:
    // page: the thread-list page to scan, 1 for the first, read as
    // ReadPageNumber reads it; below 1 (no digits included) reads as 1. A
    // running scan is stopped and waited for first, so its end comes before
    // the new scan's start.
    void StartScan(const QString& page);
    // The number page text starts with, as a C program reads it with atoi:
    // blanks, a sign, then the leading decimal digits, clamped to an int; 0
    // when there are no digits. The main window's page box is typed by hand,
    // so "2abc" is page 2, not nothing.
    static int ReadPageNumber(const QString& page);
    // Returns at once. The scan threads notice between threads, posts,
    // sub-posts and pages, and at once while waiting between passes; the
    // requests they have under way (pictures included) are aborted, and
    // none starts after the stop.
    void StopScan();
    // Nonzero while a scan thread runs; to wait for the end of a scan, call
    // StopScan and poll this.
    int IsScanning() const;

protected:
    // Protected so that tests can run engines of their own beside the instance.
    CKVNScan();
    // Stops the scan and waits for it.
    ~CKVNScan() override;

    // How long a pass whose thread list could not be read waits before the
    // next one starts; tests shorten it.
    void SetListRetryDelay(std::chrono::milliseconds delay);

private:
    // A page's items as one read gave them.
    struct PageItems {
        std::vector<PostInfo> posts;
        std::vector<LzlInfo> lzls;
        // The page came, but the answer for its sub-posts did not.
        bool lzlsTimedOut = false;
    };
    // Whether a worker read all of a thread that it judged: a sub-post answer
    // or a picture that did not come leaves the thread to be read again.
    struct ThreadWalk {
        bool lzlsTimedOut = false;
        // A sub-post page of a floor came but did not read.
        bool floorUnreadable = false;
        bool complete = true;
    };

    void ScanThread(QString page);
    // One pass from reading the list to the pass-end line; false when the
    // thread list could not be read.
    bool ScanOnce(const QString& pn);
    void ScanThreadStage();
    void ScanPostStage();
    void ScanPostThread(int worker);
    void ScanThreadPosts(const ThreadInfo& thread, int worker);
    // Judges one page and, walking backwards, the pages before it that the
    // plan asks for; nonzero when the walk was scanned to its end. readAhead:
    // the page already read by the caller (page 1 comes with the thread's
    // page count and is not read twice), or null to read it here.
    int ScanPostPage(const ThreadInfo& thread, int page, int hasHistoryReply, int depth, const PageItems* readAhead,
                     int worker, ThreadWalk& walk);
    // The sub-posts of the page's floors beyond those its sub-post answer
    // listed, from the floors' own sub-post pages, as far as they were not
    // judged before; a floor whose count is unchanged costs no request.
    void ScanFloorPages(const ThreadInfo& thread, const PageItems& page, ThreadWalk& walk);
    // Fire the check event and queue what it flags, unless handled before.
    void JudgePost(const ThreadInfo& thread, const PostInfo& post, ThreadWalk& walk);
    void JudgeLzl(const ThreadInfo& thread, const LzlInfo& lzl, ThreadWalk& walk);
    // Runs check (one check event for item) watching the pictures it
    // downloads. A picture that did not come clears complete and is logged
    // with the item, once however many it shows (not when the scan stopped:
    // the stop cut the download short).
    IllegalVerdict JudgeWatched(const ThreadInfo& thread, const TBObject& item,
                                const std::function<IllegalVerdict()>& check, bool& complete) const;
    // Queues a flagged item of thread for confirmation and logs it.
    static void QueueIllegal(const ThreadInfo& thread, std::unique_ptr<TBObject> item, const IllegalVerdict& verdict);

    void RequestStop();
    // Sleeps for duration or until a stop is requested; false when stopped.
    bool WaitUnlessStopped(std::chrono::milliseconds duration);

    // Shared by every scan thread. Set by StopScan, by StartScan before it
    // replaces a scan and by the destructor; StartScan clears it before the
    // new scan thread runs, so a stop requested right after a start is never lost.
    std::atomic<bool> m_stopFlag{false};
    // Thrown with m_stopFlag: every scan thread makes its requests under it.
    CRequestStop m_requestStop;
    mutable std::mutex m_waitLock;
    std::condition_variable m_waitCond;
    std::atomic<int> m_listRetryDelayMs{1000};

    // Serialises StartScan and the destructor, which replace and join the
    // scan thread. IsScanning only takes m_scanThreadLock, so a listener that
    // asks while a restart joins the old scan does not block it.
    std::mutex m_controlLock;
    mutable std::mutex m_scanThreadLock;
    std::unique_ptr<TrackedThread> m_scanThread;

    // The thread-list page of the pass and the options it runs with (copied
    // as it starts): written by the scan thread, read by the workers while
    // it waits for them.
    std::vector<ThreadInfo> m_threads;
    CoreOptionValues m_passOptions;
    // The operation engine's deletion mark when the list was read.
    uint64_t m_listedAtDeletion = 0;
    size_t m_threadIndex = 0;
    std::mutex m_threadIndexLock;
    // Still true at the end of the post stage when no thread had new replies.
    std::atomic<bool> m_noNewPost{false};
};

// One instance for the whole process, plug-ins included.
extern template class Singleton<CKVNScan>;
