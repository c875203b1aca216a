#pragma once
// What the moderation history keeps and what its queries answer. Times are
// seconds since 1970 (UTC); days are the machine's local calendar days as
// YYYYMMDD, the days the moderator lives in.

#include <forumlink/TBObject.h>

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// What was done about an item, as the list filters by it.
enum class HistoryAction {
    DELETE = 1,
    BAN = 2,
    BLACKLIST = 3,
    // The moderator said "否" when asked: the item was left alone for good.
    IGNORED = 4,
};

// The moderator's answer to a confirmation, as the operation engine has it.
enum class HistoryAnswer {
    DECLINED = 0,
    ACCEPTED = 1,
    // Nobody answered (the program closed): nothing was done or recorded.
    UNANSWERED = 2,
};

// One request the operation engine sent about an item.
struct HistoryOperation {
    HistoryAction action = HistoryAction::DELETE;
    bool succeeded = false;
    int64_t time = 0;
};

// How the rules judged an item the last time it was judged.
struct HistoryVerdict {
    bool flagged = false;
    // The illegal rule that caught it (empty when not flagged); for a
    // verdict a plug-in gave in words of its own, that text without markup.
    QString ruleName;
    // The message as the log showed it (HTML).
    QString message;
    bool forceToConfirm = false;
    // The matched text inside the confirm dialog's text of the item
    // (DryRunCatch::ConfirmText), and that text's piece.
    int pos = 0;
    int length = 0;
    QString matchedText;
    int64_t judgedAt = 0;
};

// A stored item, rebuilt as the rules saw it, so that it can be judged again.
struct HistoryItem {
    int64_t id = 0;
    QString forum;
    // A ThreadInfo, PostInfo or LzlInfo with every field the rules read.
    std::shared_ptr<const TBObject> object;
    // The title of the thread the item stands in.
    QString threadTitle;
    HistoryVerdict verdict;
};

// One line of `history list`: a flagged item, what became of it, and why.
struct HistoryEntry {
    HistoryItem item;
    // The last answer asked of the moderator; none when nobody was asked.
    std::optional<HistoryAnswer> answer;
    std::vector<HistoryOperation> operations;
};

// The item's page on the web host: the thread, at the item's post where it has one.
QString HistoryItemLink(const TBObject& object);
// "thread", "post", "sub-post".
QString HistoryKindName(TBObject::TBObjectType kind);
// "delete", "ban", "blacklist", "ignored"; and back (nullopt for another word).
QString HistoryActionName(HistoryAction action);
std::optional<HistoryAction> ParseHistoryAction(const QString& name);

struct HistoryFilter {
    // Judged at or after since, before until.
    std::optional<int64_t> since;
    std::optional<int64_t> until;
    // Exact rule name.
    QString rule;
    // Exact user name or display name.
    QString author;
    std::optional<HistoryAction> action;
    // Newest first; 0 for no limit.
    int limit = 0;
};

// One rule's record over a time span. Items are counted once each, by the
// rule that caught them the last time they were judged.
struct HistoryRuleStats {
    QString ruleName;
    int64_t hits = 0;
    // Hits the rule itself sent to the moderator whatever the plan said.
    int64_t forcedConfirmations = 0;
    int64_t confirmed = 0;
    int64_t declined = 0;
    // Successful requests.
    int64_t deleted = 0;
    int64_t bans = 0;
    int64_t blacklisted = 0;
    // Requests of any kind the service refused or that timed out.
    int64_t failedRequests = 0;
};

struct HistoryDayHits {
    int day = 0;  // YYYYMMDD
    QString ruleName;
    int64_t hits = 0;
};

struct HistoryStats {
    // By hits, most first, then by name.
    std::vector<HistoryRuleStats> rules;
    // By day, then rule name.
    std::vector<HistoryDayHits> days;
    // Items judged in the span (flagged or not) and scan passes started in it.
    int64_t judged = 0;
    int64_t passes = 0;
};

// How much history is kept: the older items, and the oldest beyond the
// size, go. Zero turns a limit off.
struct HistoryRetention {
    static constexpr int DEFAULT_DAYS = 30;
    static constexpr int DEFAULT_MEGABYTES = 500;
    int days = DEFAULT_DAYS;
    int64_t maxBytes = int64_t(DEFAULT_MEGABYTES) << 20;
};

// The steps of a pruning, in their order.
enum class HistoryPruneStep {
    // Every step completed.
    NONE,
    // Removing the items; nothing was removed.
    REMOVE,
    // Rewriting the file (emptying it) or handing the freed pages back
    // (pruning): the items are gone from the history, but the file is as
    // large as before and, emptied, may still hold their text in free pages.
    REWRITE,
    // Writing the rewritten pages from the write-ahead log back into the
    // file: until it completes, the file still holds what was removed.
    CHECKPOINT,
};

struct HistoryPruneResult {
    // The items really removed.
    int64_t itemsRemoved = 0;
    int64_t bytesBefore = 0;
    int64_t bytesAfter = 0;
    // The step that did not complete (the later ones were not tried) and
    // SQLite's words for why.
    HistoryPruneStep failed = HistoryPruneStep::NONE;
    QString error;
    // It failed on a lock another connection held: a writer's, or for the
    // checkpoint a reader's snapshot; it may complete once that one is done.
    bool busy = false;
};

// The local calendar day of a time, YYYYMMDD.
int HistoryDayOf(int64_t time);
