/*
 * Counts what the engines' events report during a scan and later holds the counts against a
 * simulator's own records. The constructor subscribes listeners that collect ids and counts in
 * members guarded by one mutex, so events may arrive from several threads. Summarize takes the
 * same mutex, joins the flagged items with the simulator's labels by ItemKey, and adds the
 * journal's deletions and the forum's bans. Print then writes the finished Summary to the console
 * without touching the tally. A Summary is a snapshot, so it should be taken once the scan has
 * ended.
 */
#include "DemoTally.h"

#include "Console.h"

#include <core/CoreEvents.h>
#include <core/Operation.h>

#include <forumsim/Simulator.h>

#include <map>

namespace {

// Enough to look into; a broken plan would list hundreds.
constexpr int MAX_EXAMPLES = 10;
// The service lists the first ten live sub-posts of a post with its page.
constexpr size_t SUB_POSTS_SHOWN = 10;

// A sub-post that stands beyond the ones its post shows.
bool Unseen(const forumsim::Simulator& sim, const forumsim::LabeledItem& item)
{
    // Threads and posts are not cut off by the sub-post limit, so they count as reachable.
    if (item.kind != forumsim::ItemKind::SubPost)
        return false;
    // The label carries the thread but not the parent post. This first pass over the thread's
    // sub-posts finds the record by its id to learn the pid, which the sibling listing below
    // needs.
    for (const forumsim::SubPostRecord& sub : sim.SubPosts(item.tid, 0, true)) {
        if (sub.cid != item.id)
            continue;
        // Counts the siblings listed ahead of the item. With nine before it, it is the tenth and
        // still shown; with ten before it, 10 >= 10 holds and it is unseen.
        size_t before = 0;
        for (const forumsim::SubPostRecord& sibling : sim.SubPosts(item.tid, sub.pid)) {
            if (sibling.cid == item.id)
                break;
            ++before;
        }
        return before >= SUB_POSTS_SHOWN;
    }
    return false;
}

}  // namespace

CDemoTally::CDemoTally()
{
    // Builds one listener per item kind, each bound to its own set. The set is captured by
    // reference, which holds because it is a member and the subscriptions are destroyed before it.
    const auto judged = [this](std::set<QString>& ids) {
        return [this, &ids](const auto& item, int&, QString&, int&, int&, int&) {
            std::lock_guard<std::mutex> lock(m_lock);
            // The most specific id is tested first. Each item type has a tid from TBObject, so
            // testing that earlier would file posts and sub-posts under their thread.
            if constexpr (requires { item.commentId; })
                ids.insert(item.commentId);
            else if constexpr (requires { item.pid; })
                ids.insert(item.pid);
            else
                ids.insert(item.tid);
        };
    };
    m_subscriptions.Add(g_checkThreadIllegalEvent, judged(m_judgedThreads));
    m_subscriptions.Add(g_checkPostIllegalEvent, judged(m_judgedPosts));
    m_subscriptions.Add(g_checkLzlIllegalEvent, judged(m_judgedSubPosts));
    // Records what the engine chose to act on, before the outcome is known. An operation without
    // an object has no key and is not counted. The set keeps an item once, even if several
    // operations target it.
    m_subscriptions.Add(g_preOperateEvent, [this](const Operation& op, int&) {
        if (!op.object)
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        m_flagged.insert(KeyOf(*op.object));
    });
    m_subscriptions.Add(g_postDeleteEvent, [this](const Operation&, int succeeded) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_deleted += succeeded ? 1 : 0;
    });
    // Bans are kept by author name, so an author banned for two items counts once, whereas
    // m_deleted goes up with each successful deletion.
    m_subscriptions.Add(g_postBanEvent, [this](const Operation& op, int succeeded) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (succeeded)
            m_banned.insert(op.object->authorName);
    });
}

CDemoTally::ItemKey CDemoTally::KeyOf(const TBObject& item)
{
    switch (item.objectType) {
    case TBObject::POST_OBJECT: {
        const auto& post = static_cast<const PostInfo&>(item);
        // The opening post falls through to the thread key, as the labels hold it under its
        // thread: floor "1" in thread 7 gives {Thread, 7}, floor "2" gives the post's own pid.
        if (post.floor != QLatin1String("1"))
            return {forumsim::ItemKind::Post, post.pid.toULongLong()};
        break;
    }
    case TBObject::LZL_OBJECT:
        return {forumsim::ItemKind::SubPost, static_cast<const LzlInfo&>(item).commentId.toULongLong()};
    case TBObject::THREAD_OBJECT:
        break;
    }
    return {forumsim::ItemKind::Thread, item.tid.toULongLong()};
}

CDemoTally::Summary CDemoTally::Summarize(const forumsim::Simulator& sim) const
{
    // Keyed like m_flagged, so that a flagged item finds its label with one lookup.
    std::map<ItemKey, forumsim::LabeledItem> labels;
    for (const forumsim::LabeledItem& item : sim.Labels(false))
        labels.emplace(ItemKey{item.kind, item.id}, item);

    Summary summary;
    std::lock_guard<std::mutex> lock(m_lock);
    summary.judgedThreads = m_judgedThreads.size();
    summary.judgedPosts = m_judgedPosts.size();
    summary.judgedSubPosts = m_judgedSubPosts.size();
    summary.flagged = m_flagged.size();
    for (const ItemKey& key : m_flagged) {
        const auto found = labels.find(key);
        // An item without a label is treated as ordinary, so flagging it counts as wrongly touched
        // and its example line names thread 0.
        const bool spam = found != labels.end() && found->second.label != forumsim::SpamKind::None;
        summary.flaggedSpam += spam ? 1 : 0;
        if (!spam) {
            ++summary.wronglyTouched;
            summary.examples << QStringLiteral("wrongly touched: %1 %2 in thread %3")
                                    .arg(QString::fromLatin1(forumsim::ItemKindName(key.first)))
                                    .arg(key.second)
                                    .arg(found == labels.end() ? 0 : found->second.tid);
        }
    }
    summary.deleted = m_deleted;
    summary.banned = m_banned.size();

    // The prefix test takes in the three deletion endpoints, and an entry counts just when its
    // code is "0", so refused requests do not raise the number.
    for (const forumsim::JournalEntry& entry : sim.Journal()) {
        // mod.deleteThread, mod.deletePost, mod.deleteSubPost.
        if (entry.endpoint.rfind("mod.delete", 0) == 0 && entry.code == "0")
            ++summary.simDeletions;
    }
    summary.simBans = sim.Forum().bans.size();

    // Each kind starts at zero so that it appears in the summary even when none of it was missed.
    std::map<forumsim::SpamKind, size_t> missed;
    for (const forumsim::SpamKind kind : {forumsim::SpamKind::Keyword, forumsim::SpamKind::Regex,
                                          forumsim::SpamKind::Picture, forumsim::SpamKind::LowLevel,
                                          forumsim::SpamKind::QRCode})
        missed[kind] = 0;
    for (const auto& [key, item] : labels) {
        if (item.label == forumsim::SpamKind::None)
            continue;
        ++summary.spam;
        // Missed means not deleted in the simulator, whatever the engine flagged. Spam that was
        // flagged but not deleted therefore counts both in flaggedSpam and in spamMissed.
        if (!item.deleted) {
            const bool unseen = Unseen(sim, item);
            ++summary.spamMissed;
            summary.missedUnseen += unseen ? 1 : 0;
            ++missed[item.label];
            summary.examples << QStringLiteral("missed: %1 %2 in thread %3 (%4)%5")
                                    .arg(QString::fromLatin1(forumsim::ItemKindName(item.kind)))
                                    .arg(item.id)
                                    .arg(item.tid)
                                    .arg(QString::fromLatin1(forumsim::SpamKindName(item.label)),
                                         unseen ? QStringLiteral(", never shown by the service") : QString());
        }
    }
    for (const auto& [kind, count] : missed)
        summary.missedByKind << QString::fromLatin1(forumsim::SpamKindName(kind)) + QLatin1Char(' ') + QString::number(count);
    return summary;
}

void CDemoTally::Print(const Summary& s, CConsole& console)
{
    console.Out(QString());
    console.Out(QStringLiteral("== summary against forumsim's ground truth"));
    console.Out(QStringLiteral("items judged:     %1 threads, %2 posts, %3 sub-posts")
                    .arg(s.judgedThreads)
                    .arg(s.judgedPosts)
                    .arg(s.judgedSubPosts));
    console.Out(QStringLiteral("flagged:          %1 (spam %2, ordinary %3)")
                    .arg(s.flagged)
                    .arg(s.flaggedSpam)
                    .arg(s.flagged - s.flaggedSpam));
    console.Out(QStringLiteral("deleted:          %1 (forumsim recorded %2 deletions)").arg(s.deleted).arg(s.simDeletions));
    console.Out(QStringLiteral("banned:           %1 authors (forumsim recorded %2 bans)").arg(s.banned).arg(s.simBans));
    console.Out(QStringLiteral("spam missed:      %1 of %2 (%3); never shown by the service: %4")
                    .arg(s.spamMissed)
                    .arg(s.spam)
                    .arg(s.missedByKind.join(QStringLiteral(", ")))
                    .arg(s.missedUnseen));
    console.Out(QStringLiteral("ordinary items wrongly touched: %1").arg(s.wronglyTouched));
    // Wrongly touched items were added to the examples first, so when there are more than ten
    // lines it is the missed ones that drop off.
    for (const QString& example : s.examples.mid(0, MAX_EXAMPLES))
        console.Out(QStringLiteral("  ") + example);
    // The verdict compares the deletion and ban counts alone; missed spam or wrongly touched items
    // do not change it.
    console.Out(s.Agrees() ? QStringLiteral("the engine's record agrees with forumsim's")
                           : QStringLiteral("the engine's record DISAGREES with forumsim's"));
}
