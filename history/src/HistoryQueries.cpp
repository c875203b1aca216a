// What the statistics window and korvane-cli history ask of the database.
// Each optional value is bound as NULL when it is not given, and the SQL
// tests for NULL itself, so that one text serves every filter.

#include <history/HistoryDatabase.h>

#include "HistoryItemRow.h"
#include "SqliteStatement.h"

#include <algorithm>
#include <map>

namespace {

// The forum (?1, NULL for every forum) and the span (?2, ?3) of the items.
#define ITEM_SPAN "(?1 IS NULL OR i.forum = ?1) AND (?2 IS NULL OR i.judged >= ?2) AND (?3 IS NULL OR i.judged < ?3)"

// The kind of an actions row that holds the answer to a confirmation. Its result is a
// HistoryAnswer, where a row of another kind stands for a request and its result says whether that
// succeeded.
constexpr int64_t CONFIRMATION = 0;

// Fills ?1 to ?3, so a statement bound through here must keep these numbers for forum, start and
// end. The start is inclusive and the end exclusive: spans that meet at one moment do not count an
// item twice.
void BindSpan(CSqliteStatement& statement, const QString& forum, std::optional<int64_t> since,
              std::optional<int64_t> until)
{
    if (forum.isEmpty())
        statement.BindNull(1);
    else
        statement.Bind(1, forum);
    statement.Bind(2, since).Bind(3, until);
}

// An empty text means no filter, so these filters cannot ask for items whose rule or author is
// empty.
void BindTextOrNull(CSqliteStatement& statement, int index, const QString& text)
{
    if (text.isEmpty())
        statement.BindNull(index);
    else
        statement.Bind(index, text);
}

}  // namespace

// Flagged items, newest first, each with its answer and operations. The second statement is
// prepared once and run again for each item while the first is still being stepped. An empty list
// is also what a statement that failed to prepare gives.
std::vector<HistoryEntry> CHistoryDatabase::List(const HistoryFilter& filter) const
{
    CSqliteStatement items(m_db,
                           "SELECT " HISTORY_ITEM_COLUMNS " FROM items i WHERE i.flagged = 1 AND " ITEM_SPAN
                           " AND (?4 IS NULL OR i.rule = ?4)"
                           " AND (?5 IS NULL OR i.author_name = ?5 OR i.author_show = ?5)"
                           " AND (?6 IS NULL OR EXISTS (SELECT 1 FROM actions a WHERE a.item = i.id AND a.kind = ?6"
                           " AND (?7 IS NULL OR a.result = ?7)))"
                           " ORDER BY i.judged DESC, i.id DESC LIMIT ?8");
    CSqliteStatement actions(m_db, "SELECT kind, result, at FROM actions WHERE item = ?1 ORDER BY at, id");
    std::vector<HistoryEntry> entries;
    if (!items.Prepared() || !actions.Prepared())
        return entries;
    BindSpan(items, m_forum, filter.since, filter.until);
    BindTextOrNull(items, 4, filter.rule);
    BindTextOrNull(items, 5, filter.author);
    // With ?6 NULL the whole EXISTS test is passed over, so items without any action are listed
    // too.
    if (!filter.action) {
        items.BindNull(6).BindNull(7);
    } else if (*filter.action == HistoryAction::IGNORED) {
        // Ignoring is looked up as a confirmation that was declined, not as an action of its own
        // kind.
        items.Bind(6, CONFIRMATION).Bind(7, int64_t(HistoryAnswer::DECLINED));
    } else {
        // With ?7 NULL a failed request matches as well as one that succeeded.
        items.Bind(6, int64_t(*filter.action)).BindNull(7);
    }
    // SQLite takes a negative LIMIT as no limit, so a filter limit of 0 lists everything that
    // matches.
    items.Bind(8, int64_t(filter.limit > 0 ? filter.limit : -1));
    while (items.Step() == SQLITE_ROW) {
        HistoryEntry entry;
        entry.item = ReadItem(items);
        actions.Bind(1, entry.item.id);
        while (actions.Step() == SQLITE_ROW) {
            const int64_t kind = actions.Int(0);
            // Rows come by time and then id, so with several confirmations the last one is the
            // answer kept. They do not appear among the operations.
            if (kind == CONFIRMATION) {
                entry.answer = HistoryAnswer(actions.Int(1));
                continue;
            }
            HistoryOperation operation;
            operation.action = HistoryAction(kind);
            operation.succeeded = actions.Int(1) != 0;
            operation.time = actions.Int(2);
            entry.operations.push_back(operation);
        }
        // A statement must be reset before its parameter can be bound to the next item's id.
        actions.Reset();
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Gathers the figures with separate queries over the same forum and span. The span tests when an
// item was judged, not when an action on it took place: a later deletion still counts with its
// item.
HistoryStats CHistoryDatabase::Stats(std::optional<int64_t> since, std::optional<int64_t> until) const
{
    HistoryStats stats;
    std::map<QString, HistoryRuleStats> rules;
    // Finds or creates a rule's entry, so that the hits and the actions add to the same one
    // whichever query names it first.
    const auto ruleNamed = [&rules](const QString& name) -> HistoryRuleStats& {
        HistoryRuleStats& rule = rules[name];
        rule.ruleName = name;
        return rule;
    };

    CSqliteStatement hits(m_db,
                          "SELECT i.rule, count(*), sum(i.force_confirm) FROM items i WHERE i.flagged = 1 AND " ITEM_SPAN
                          " GROUP BY i.rule");
    BindSpan(hits, m_forum, since, until);
    while (hits.Step() == SQLITE_ROW) {
        HistoryRuleStats& rule = ruleNamed(hits.Text(0));
        rule.hits = hits.Int(1);
        rule.forcedConfirmations = hits.Int(2);
    }

    // A rule comes back once for each pair of kind and result, hence the adding up below. Two rows
    // for deletions, 5 succeeded and 2 failed, give deleted 5 and failedRequests 2.
    CSqliteStatement actions(m_db,
                             "SELECT i.rule, a.kind, a.result, count(*) FROM actions a JOIN items i ON i.id = a.item"
                             " WHERE i.flagged = 1 AND " ITEM_SPAN " GROUP BY i.rule, a.kind, a.result");
    BindSpan(actions, m_forum, since, until);
    while (actions.Step() == SQLITE_ROW) {
        HistoryRuleStats& rule = ruleNamed(actions.Text(0));
        const int64_t kind = actions.Int(1);
        const int64_t result = actions.Int(2);
        const int64_t count = actions.Int(3);
        // Handled before the test for failure, since here the result is an answer and not a
        // success flag. An answer that is neither accepted nor declined is counted in neither
        // figure.
        if (kind == CONFIRMATION) {
            if (result == int64_t(HistoryAnswer::ACCEPTED))
                rule.confirmed += count;
            else if (result == int64_t(HistoryAnswer::DECLINED))
                rule.declined += count;
            continue;
        }
        // Failures of every kind of request share one counter.
        if (result == 0) {
            rule.failedRequests += count;
            continue;
        }
        switch (HistoryAction(kind)) {
        case HistoryAction::DELETE:
            rule.deleted += count;
            break;
        case HistoryAction::BAN:
            rule.bans += count;
            break;
        case HistoryAction::BLACKLIST:
            rule.blacklisted += count;
            break;
        case HistoryAction::IGNORED:
            break;
        }
    }

    for (auto& [name, rule] : rules)
        stats.rules.push_back(std::move(rule));
    // The map hands the rules over by name and the stable sort keeps that order among equals: A
    // with 3 hits, B with 5 and C with 3 become B, A, C.
    std::stable_sort(stats.rules.begin(), stats.rules.end(),
                     [](const HistoryRuleStats& a, const HistoryRuleStats& b) { return a.hits > b.hits; });

    // One entry for each day and rule with hits; a day without any is absent, not zero.
    CSqliteStatement days(m_db,
                          "SELECT i.day, i.rule, count(*) FROM items i WHERE i.flagged = 1 AND " ITEM_SPAN
                          " GROUP BY i.day, i.rule ORDER BY i.day, i.rule");
    BindSpan(days, m_forum, since, until);
    while (days.Step() == SQLITE_ROW)
        stats.days.push_back(HistoryDayHits{int(days.Int(0)), days.Text(1), days.Int(2)});

    // Counts unflagged items too, unlike the queries above.
    CSqliteStatement judged(m_db, "SELECT count(*) FROM items i WHERE " ITEM_SPAN);
    BindSpan(judged, m_forum, since, until);
    if (judged.Step() == SQLITE_ROW)
        stats.judged = judged.Int(0);

    // Passes are placed in the span by their start, with the parameters in the same places as for
    // items.
    CSqliteStatement passes(m_db,
                            "SELECT count(*) FROM passes p WHERE (?1 IS NULL OR p.forum = ?1)"
                            " AND (?2 IS NULL OR p.started >= ?2) AND (?3 IS NULL OR p.started < ?3)");
    BindSpan(passes, m_forum, since, until);
    if (passes.Step() == SQLITE_ROW)
        stats.passes = passes.Int(0);
    return stats;
}

// Hands over flagged and unflagged items, oldest first, one row at a time, so the caller decides
// how many stay in memory. The statement stays open while visit runs; visit ends the reading by
// returning false.
void CHistoryDatabase::ForEachItem(std::optional<int64_t> since, std::optional<int64_t> until,
                                   const std::function<bool(HistoryItem&&)>& visit) const
{
    CSqliteStatement items(m_db, "SELECT " HISTORY_ITEM_COLUMNS " FROM items i WHERE " ITEM_SPAN
                                 " ORDER BY i.judged, i.id");
    BindSpan(items, m_forum, since, until);
    while (items.Step() == SQLITE_ROW) {
        if (!visit(ReadItem(items)))
            return;
    }
}

// Counts the forum's items over all time, the number ForEachItem visits when given no span. A
// failed query gives 0.
int64_t CHistoryDatabase::ItemCount() const
{
    CSqliteStatement count(m_db, "SELECT count(*) FROM items i WHERE " ITEM_SPAN);
    BindSpan(count, m_forum, std::nullopt, std::nullopt);
    return count.Step() == SQLITE_ROW ? count.Int(0) : 0;
}
