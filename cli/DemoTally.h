#pragma once
// What the demo's scan did, counted from the engines' events, and the summary
// that holds it against forumsim's ground truth: what it labelled spam, and
// what it recorded of the deletions and bans it was asked for.

#include "Subscriptions.h"

#include <forumlink/TBObject.h>
#include <forumsim/Records.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <set>
#include <utility>

namespace forumsim {
class Simulator;
}

class CConsole;

class CDemoTally {
public:
    CDemoTally();

    struct Summary {
        size_t judgedThreads = 0, judgedPosts = 0, judgedSubPosts = 0;
        size_t flagged = 0, flaggedSpam = 0;
        size_t deleted = 0, simDeletions = 0;
        size_t banned = 0, simBans = 0;
        size_t spam = 0, spamMissed = 0;
        // Of the missed: sub-posts the service never showed (it lists the
        // first ten of a post), out of any reader's reach.
        size_t missedUnseen = 0;
        QStringList missedByKind;  // "keyword 0", ...
        size_t wronglyTouched = 0;
        // The wrongly touched and the missed items, one line each.
        QStringList examples;
        // The engine's own record of what it did matches what forumsim saw done.
        bool Agrees() const { return deleted == simDeletions && banned == simBans; }
    };
    Summary Summarize(const forumsim::Simulator& sim) const;
    static void Print(const Summary& summary, CConsole& console);

private:
    // An item as forumsim labels it: an opening post stands for its thread.
    using ItemKey = std::pair<forumsim::ItemKind, uint64_t>;
    static ItemKey KeyOf(const TBObject& item);

    mutable std::mutex m_lock;
    std::set<QString> m_judgedThreads, m_judgedPosts, m_judgedSubPosts;
    std::set<ItemKey> m_flagged;
    size_t m_deleted = 0;
    std::set<QString> m_banned;
    // Last: the listeners go before what they use.
    CSubscriptions m_subscriptions;
};
