/*
 * Turns history entries, statistics and replay results into lines for the terminal or into JSON.
 * Each kind of result has a text and a JSON function, and they share the helpers for times, days,
 * answers and items. The text side passes stored names through TerminalSafe before showing them,
 * while the JSON side writes the stored values and leaves escaping to Qt. The list gives one JSON
 * object per entry, statistics and replay a single object each. Nothing here prints or keeps
 * state: the callers get strings and write them out.
 */
#include "HistoryOutput.h"

#include "Console.h"
#include "ItemText.h"
#include "TerminalText.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Shows the time in the machine's local zone, so the same entry can read differently on two
// machines. The JSON adds judgedAt in seconds since the epoch for exact comparison.
QString TimeText(int64_t time)
{
    return QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Takes a day packed as one decimal number and splits it by division: 20261201 gives 20261201 /
// 10000 = 2026, then 202612 % 100 = 12, then 20261201 % 100 = 1, padded to "2026-12-01".
QString DayText(int day)
{
    return QStringLiteral("%1-%2-%3")
        .arg(day / 10000, 4, 10, QLatin1Char('0'))
        .arg(day / 100 % 100, 2, 10, QLatin1Char('0'))
        .arg(day % 100, 2, 10, QLatin1Char('0'));
}

QString AnswerName(HistoryAnswer answer)
{
    switch (answer) {
    case HistoryAnswer::DECLINED:
        return QStringLiteral("declined");
    case HistoryAnswer::ACCEPTED:
        return QStringLiteral("confirmed");
    case HistoryAnswer::UNANSWERED:
        return QStringLiteral("unanswered");
    }
    return QString();
}

// "confirmed, delete, ban (failed)"; "ignored" for an item the moderator declined.
QString WhatWasDone(const HistoryEntry& entry)
{
    QStringList done;
    // A declined item is shown with the name of the IGNORED action rather than as "declined",
    // matching the word that the list's --action option takes. An entry without an answer adds
    // nothing here.
    if (entry.answer)
        done << (*entry.answer == HistoryAnswer::DECLINED ? HistoryActionName(HistoryAction::IGNORED)
                                                         : AnswerName(*entry.answer));
    for (const HistoryOperation& operation : entry.operations)
        done << HistoryActionName(operation.action) + (operation.succeeded ? QString() : QStringLiteral(" (failed)"));
    return done.isEmpty() ? QStringLiteral("nothing") : done.join(QStringLiteral(", "));
}

// Gives the display name, followed by the user name in brackets when there is one and it differs.
// Display name A with user name B gives "A (B)"; two equal names appear once.
QString Author(const TBObject& object)
{
    QString author = TerminalSafe(object.authorNameShow);
    if (!object.authorName.isEmpty() && object.authorName != object.authorNameShow)
        author += QStringLiteral(" (") + TerminalSafe(object.authorName) + QLatin1Char(')');
    return author;
}

// Holds the fields that the list and the replay have in common, so that a script can read an item
// the same way from both. The callers add their own fields to the returned object.
QJsonObject ItemObject(const HistoryItem& item)
{
    const TBObject& object = *item.object;
    QJsonObject json;
    json[QStringLiteral("time")] = TimeText(item.verdict.judgedAt);
    // The cast picks QJsonValue's qint64 constructor. On platforms where int64_t is a different
    // type from qint64 the conversion would otherwise be ambiguous.
    json[QStringLiteral("judgedAt")] = qint64(item.verdict.judgedAt);
    json[QStringLiteral("forum")] = item.forum;
    json[QStringLiteral("kind")] = HistoryKindName(object.objectType);
    json[QStringLiteral("tid")] = object.tid;
    // objectType decides which cast is valid, so it must match the object's real type. A thread
    // gets neither an id of its own beyond tid nor a floor.
    if (object.objectType == TBObject::POST_OBJECT) {
        json[QStringLiteral("pid")] = static_cast<const PostInfo&>(object).pid;
        json[QStringLiteral("floor")] = static_cast<const PostInfo&>(object).floor;
    } else if (object.objectType == TBObject::LZL_OBJECT) {
        json[QStringLiteral("commentId")] = static_cast<const LzlInfo&>(object).commentId;
        json[QStringLiteral("floor")] = static_cast<const LzlInfo&>(object).floor;
    }
    json[QStringLiteral("title")] = item.threadTitle;
    json[QStringLiteral("authorName")] = object.authorName;
    json[QStringLiteral("authorNameShow")] = object.authorNameShow;
    json[QStringLiteral("authorId")] = object.authorId;
    json[QStringLiteral("content")] = object.GetContent();
    // An item that no rule caught has a null rule, which a script can tell apart from a rule with
    // an empty name.
    json[QStringLiteral("rule")] = item.verdict.flagged ? QJsonValue(item.verdict.ruleName) : QJsonValue();
    json[QStringLiteral("link")] = HistoryItemLink(object);
    return json;
}

// Compact output has no line breaks, and those inside strings are escaped, so each object stays on
// one line of output.
QString Compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}  // namespace

// Writes three lines per entry: when, rule, outcome, item and author; then the matched passage;
// then the link.
QStringList HistoryListText(const std::vector<HistoryEntry>& entries, bool colours)
{
    QStringList lines;
    for (const HistoryEntry& entry : entries) {
        const HistoryItem& item = entry.item;
        const HistoryVerdict& verdict = item.verdict;
        lines << TimeText(verdict.judgedAt) + QStringLiteral("  ") + TerminalSafe(verdict.ruleName) +
                     QStringLiteral("  [") + WhatWasDone(entry) + QStringLiteral("]  ") + ItemLabel(*item.object) +
                     QStringLiteral("  ") + Author(*item.object) +
                     (verdict.forceToConfirm ? QStringLiteral("  (always confirmed)") : QString());
        // pos and length count within ConfirmText's result. Passing another text of the item, such
        // as its bare content, could mark the wrong passage.
        lines << QStringLiteral("    ") + MatchExcerpt(ConfirmText(*item.object), verdict.pos, verdict.length, colours);
        lines << QStringLiteral("    ") + HistoryItemLink(*item.object);
    }
    return lines;
}

// Gives one object per entry and no enclosing array, so the output can be read line by line, and
// no entries means no lines.
QStringList HistoryListJson(const std::vector<HistoryEntry>& entries)
{
    QStringList lines;
    for (const HistoryEntry& entry : entries) {
        QJsonObject json = ItemObject(entry.item);
        const HistoryVerdict& verdict = entry.item.verdict;
        json[QStringLiteral("matched")] = verdict.matchedText;
        json[QStringLiteral("pos")] = verdict.pos;
        json[QStringLiteral("length")] = verdict.length;
        json[QStringLiteral("forceToConfirm")] = verdict.forceToConfirm;
        // Null says that no answer is stored for the item, which differs from the text
        // "unanswered".
        json[QStringLiteral("answer")] = entry.answer ? QJsonValue(AnswerName(*entry.answer)) : QJsonValue();
        // Failed requests are listed too, marked by succeeded being false, so a script must check
        // that field before counting an operation as done.
        QJsonArray operations;
        for (const HistoryOperation& operation : entry.operations) {
            operations.append(QJsonObject{{QStringLiteral("action"), HistoryActionName(operation.action)},
                                          {QStringLiteral("succeeded"), operation.succeeded},
                                          {QStringLiteral("time"), TimeText(operation.time)}});
        }
        json[QStringLiteral("operations")] = operations;
        lines << Compact(json);
    }
    return lines;
}

namespace {

// Ties a heading to the counter it shows through a pointer to member, so that one loop can go
// through the counters of any rule.
struct Column {
    const char* title;
    int64_t HistoryRuleStats::*count;
};

// The text table and the JSON both run over this array. A row added here appears in both, and
// since the title is also the JSON key, rewording a heading changes what scripts must look for.
constexpr Column STATS_COLUMNS[] = {
    {"hits", &HistoryRuleStats::hits},           {"forced", &HistoryRuleStats::forcedConfirmations},
    {"confirmed", &HistoryRuleStats::confirmed}, {"declined", &HistoryRuleStats::declined},
    {"deleted", &HistoryRuleStats::deleted},     {"bans", &HistoryRuleStats::bans},
    {"blacklisted", &HistoryRuleStats::blacklisted}, {"failed", &HistoryRuleStats::failedRequests},
};

// Rule names are Chinese: padded by what the terminal shows, not by characters.
QString PadTo(const QString& text, int columns)
{
    // Shortens first and pads afterwards, so the result fills the given columns. Three Chinese
    // characters take six columns, so padding to 10 adds four spaces; counting characters would
    // add seven.
    const QString shown = CConsole::Elide(TerminalSafe(text), columns);
    return shown + QString(std::max(0, columns - CConsole::DisplayWidth(shown)), QLatin1Char(' '));
}

}  // namespace

QStringList HistoryStatsText(const HistoryStats& stats)
{
    QStringList lines;
    // Starts at the width of the heading "rule". The loop uses the width so far as the lower
    // bound, so it can grow but not shrink, up to 30: names 12, 8 and 41 wide give 12, 12 and 30.
    // PadTo cuts longer names.
    int nameWidth = 4;
    for (const HistoryRuleStats& rule : stats.rules)
        nameWidth = std::clamp(CConsole::DisplayWidth(rule.ruleName), nameWidth, 30);
    QString header = PadTo(QStringLiteral("rule"), nameWidth);
    for (const Column& column : STATS_COLUMNS)
        header += QStringLiteral("  ") + QString::fromLatin1(column.title).rightJustified(9);
    lines << header;
    for (const HistoryRuleStats& rule : stats.rules) {
        QString line = PadTo(rule.ruleName, nameWidth);
        for (const Column& column : STATS_COLUMNS)
            line += QStringLiteral("  ") + QString::number(rule.*column.count).rightJustified(9);
        // Marks a rule when at least a fifth of its hits were declined, using a product to avoid
        // rounding: 2 of 10 gives 10 >= 10 and shows 20%, 1 of 10 gives 5 >= 10 and shows nothing.
        // The test for hits comes first and also keeps the division below from dividing by zero.
        if (rule.hits > 0 && rule.declined * 5 >= rule.hits && rule.declined > 0)
            line += QStringLiteral("  ← %1% declined").arg(rule.declined * 100 / rule.hits);
        lines << line;
    }
    if (!stats.days.empty())
        lines << QString() << QStringLiteral("hits per day:");
    // The outer loop has no step of its own: the inner one moves i past the entries of one day,
    // and takes at least the first, so the loop ends. Entries of the same day must stand next to
    // each other, or that day would get more than one line.
    for (size_t i = 0; i < stats.days.size();) {
        const int day = stats.days[i].day;
        QStringList rules;
        for (; i < stats.days.size() && stats.days[i].day == day; ++i)
            rules << TerminalSafe(stats.days[i].ruleName) + QLatin1Char(' ') + QString::number(stats.days[i].hits);
        lines << QStringLiteral("  ") + DayText(day) + QStringLiteral("  ") + rules.join(QStringLiteral(", "));
    }
    lines << QString() << QStringLiteral("%1 items judged in %2 scan passes").arg(stats.judged).arg(stats.passes);
    return lines;
}

QString HistoryStatsJson(const HistoryStats& stats)
{
    QJsonArray rules;
    for (const HistoryRuleStats& rule : stats.rules) {
        QJsonObject json{{QStringLiteral("rule"), rule.ruleName}};
        // The column titles become the keys of each rule's object, next to "rule".
        for (const Column& column : STATS_COLUMNS)
            json[QString::fromLatin1(column.title)] = qint64(rule.*column.count);
        rules.append(json);
    }
    // Stays flat, with one object per day and rule, where the text version gathers a day's rules
    // on one line.
    QJsonArray days;
    for (const HistoryDayHits& day : stats.days) {
        days.append(QJsonObject{{QStringLiteral("day"), DayText(day.day)},
                                {QStringLiteral("rule"), day.ruleName},
                                {QStringLiteral("hits"), qint64(day.hits)}});
    }
    return Compact(QJsonObject{{QStringLiteral("judged"), qint64(stats.judged)},
                               {QStringLiteral("passes"), qint64(stats.passes)},
                               {QStringLiteral("rules"), rules},
                               {QStringLiteral("days"), days}});
}

namespace {

// The names serve the text headings and the "change" field of the JSON alike. A value outside the
// three kinds gives an empty name.
const char* ChangeName(HistoryReplayChange::Kind kind)
{
    switch (kind) {
    case HistoryReplayChange::NEWLY_FLAGGED:
        return "newly flagged";
    case HistoryReplayChange::NO_LONGER_FLAGGED:
        return "no longer flagged";
    case HistoryReplayChange::DIFFERENT_RULE:
        return "different rule";
    }
    return "";
}

}  // namespace

// Writes the totals, then the changed items grouped by kind, then each rule's hits before and
// after.
QStringList HistoryReplayText(const HistoryReplayResult& result, const QString& planName, bool colours)
{
    QStringList lines;
    lines << QStringLiteral("%1 items judged again with the plan \"%2\": %3 flagged before, %4 now")
                 .arg(result.judged)
                 .arg(TerminalSafe(planName))
                 .arg(result.flaggedBefore)
                 .arg(result.flaggedAfter);
    // Goes through the changes once per kind, which keeps the groups in this order whatever the
    // order of result.changes.
    for (const auto kind : {HistoryReplayChange::NEWLY_FLAGGED, HistoryReplayChange::NO_LONGER_FLAGGED,
                            HistoryReplayChange::DIFFERENT_RULE}) {
        // The count is needed for the heading before any item is written, and a kind without items
        // gets no heading at all.
        const auto count = std::count_if(result.changes.begin(), result.changes.end(),
                                         [kind](const HistoryReplayChange& change) { return change.kind == kind; });
        if (count == 0)
            continue;
        lines << QString() << QStringLiteral("%1 (%2):").arg(QString::fromLatin1(ChangeName(kind))).arg(count);
        for (const HistoryReplayChange& change : result.changes) {
            if (change.kind != kind)
                continue;
            const HistoryItem& item = change.item;
            // Names the rule that matters for the kind: the new one for a newly flagged item, the
            // old one after "was" for an item no longer flagged, and both with an arrow when the
            // rule changed.
            const QString rules = kind == HistoryReplayChange::NEWLY_FLAGGED ? TerminalSafe(change.newRule)
                                  : kind == HistoryReplayChange::NO_LONGER_FLAGGED
                                      ? QStringLiteral("was ") + TerminalSafe(item.verdict.ruleName)
                                      : TerminalSafe(item.verdict.ruleName) + QStringLiteral(" → ") +
                                            TerminalSafe(change.newRule);
            lines << QStringLiteral("  ") + TimeText(item.verdict.judgedAt) + QStringLiteral("  ") + rules +
                         QStringLiteral("  ") + ItemLabel(*item.object) + QStringLiteral("  ") + Author(*item.object);
            // The stored position belongs to the old verdict and says nothing about where the new
            // rule matched, so zeros are passed in its place.
            lines << QStringLiteral("      ") + MatchExcerpt(ConfirmText(*item.object), 0, 0, colours, 40);
        }
    }
    // The names are padded to 24 columns here and in the rows below, so both widths must change
    // together.
    lines << QString() << PadTo(QStringLiteral("rule"), 24) + QStringLiteral("  before   after  change");
    for (const HistoryRuleDelta& rule : result.rules) {
        // Positive when the plan catches more than was caught before: 5 before and 8 now gives 3,
        // 8 before and 5 now gives -3.
        const int64_t change = rule.after - rule.before;
        lines << PadTo(rule.ruleName, 24) + QStringLiteral("  ") + QString::number(rule.before).rightJustified(6) +
                     QStringLiteral("  ") + QString::number(rule.after).rightJustified(6) + QStringLiteral("  ") +
                     (change > 0 ? QStringLiteral("+") : QString()) + QString::number(change).rightJustified(6);
    }
    // Tells the reader that the run was cut short; without it, partial figures would look like
    // those of a full replay.
    if (result.cancelled)
        lines << QStringLiteral("(stopped before the end)");
    return lines;
}

QString HistoryReplayJson(const HistoryReplayResult& result, const QString& planName)
{
    QJsonArray changes;
    for (const HistoryReplayChange& change : result.changes) {
        QJsonObject json = ItemObject(change.item);
        // The common "rule" field would be ambiguous here, so it gives way to ruleBefore and
        // ruleAfter.
        json.remove(QStringLiteral("rule"));
        json[QStringLiteral("change")] = QString::fromLatin1(ChangeName(change.kind));
        json[QStringLiteral("ruleBefore")] =
            change.item.verdict.flagged ? QJsonValue(change.item.verdict.ruleName) : QJsonValue();
        // An empty new rule means that the plan no longer catches the item, and it is written as
        // null, just as ruleBefore is null for an item that was not flagged.
        json[QStringLiteral("ruleAfter")] = change.newRule.isEmpty() ? QJsonValue() : QJsonValue(change.newRule);
        changes.append(json);
    }
    QJsonArray rules;
    for (const HistoryRuleDelta& rule : result.rules) {
        rules.append(QJsonObject{{QStringLiteral("rule"), rule.ruleName},
                                 {QStringLiteral("before"), qint64(rule.before)},
                                 {QStringLiteral("after"), qint64(rule.after)}});
    }
    // The cancelled field is written in either case, so a script can test it without first
    // checking that it is there.
    return Compact(QJsonObject{{QStringLiteral("plan"), planName},
                               {QStringLiteral("judged"), qint64(result.judged)},
                               {QStringLiteral("flaggedBefore"), qint64(result.flaggedBefore)},
                               {QStringLiteral("flaggedAfter"), qint64(result.flaggedAfter)},
                               {QStringLiteral("changes"), changes},
                               {QStringLiteral("rules"), rules},
                               {QStringLiteral("cancelled"), result.cancelled}});
}
