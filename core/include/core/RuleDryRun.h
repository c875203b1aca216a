#pragma once
// What a rule list would catch, before it goes live: the first pages of a
// forum's thread list and the first page of each of their threads are read
// through the readers, and every thread, post and sub-post is judged by the
// given rules the way the core listeners judge (trusted rules first, then
// the first illegal rule that matches). Nothing is acted on, no event is
// fired, and neither the plan, the user cache nor the rules given are
// touched, so a dry run can go on beside a running scan.

#include <core/Rule.h>

#include <forumlink/TBObject.h>

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TiebaClawer;

struct DryRunCatch {
    // A copy of the item caught.
    std::shared_ptr<const TBObject> item;
    // The title of the thread the item stands in.
    QString threadTitle;
    QString ruleName;
    int forceToConfirm = 0;
    // What matched, inside ConfirmText(*item); length 0 when the conditions
    // that decided write no position (level, time, floor, picture).
    int pos = 0;
    int length = 0;

    // The text the confirm dialog shows for an item, which positions refer to.
    static QString ConfirmText(const TBObject& item);
};

struct DryRunResult {
    // False when the thread list could not be read.
    bool listRead = false;
    bool cancelled = false;
    int threads = 0;
    // Threads whose first page could not be read.
    int unreadThreads = 0;
    int judged = 0;
    // In list order: each thread, then its posts and sub-posts in page order.
    std::vector<DryRunCatch> catches;
};

class CRuleDryRun {
public:
    CRuleDryRun(std::vector<CRule> trustedRules, std::vector<CIllegalRule> illegalRules);

    // Reads pages (≥ 1) of the thread list of forumName and the first page of
    // every thread, workers at a time. fid is the forum's id when known;
    // else it is learnt from the first thread page read. progress(done,
    // total) is called after the list and after each thread, from the run's
    // threads, one call at a time. Once cancel is set no further request
    // starts; the threads are joined before Run returns.
    DryRunResult Run(TiebaClawer& reader, const QString& forumName, const QString& fid, int pages, int workers,
                     const std::function<void(int done, int total)>& progress, const std::atomic<bool>& cancel) const;

private:
    // The judgement of one item; nothing when no illegal rule catches it.
    bool Judge(const ThreadInfo& thread, DryRunCatch& caught) const;
    bool Judge(const PostInfo& post, DryRunCatch& caught) const;
    bool Judge(const LzlInfo& lzl, DryRunCatch& caught) const;
    template <class Item>
    bool JudgeItem(const Item& item, DryRunCatch& caught) const;

    const std::vector<CRule> m_trustedRules;
    const std::vector<CIllegalRule> m_illegalRules;
};
