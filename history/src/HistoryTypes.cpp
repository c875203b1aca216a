/*
 * Turns history values into text and numbers: a web link for an item, words for its kind and its
 * actions, and a time's local day as one integer. The two action functions read the same table, so
 * a name made by one is understood by the other. The day function keeps the last day it worked
 * out, per thread, and the batch writer calls it for the day column of a verdict.
 */
#include <history/HistoryTypes.h>

#include <forumlink/ServiceSettings.h>

#include <QDateTime>

QString HistoryItemLink(const TBObject& object)
{
    const QString thread = *Service().m_webHost + QStringLiteral("/p/") + object.tid;
    switch (object.objectType) {
    case TBObject::POST_OBJECT:
        // The one argument fills both places: tid 12 and pid 34 end in /p/12?pid=34#34.
        return thread + QStringLiteral("?pid=%1#%1").arg(static_cast<const PostInfo&>(object).pid);
    case TBObject::LZL_OBJECT:
        return thread + QStringLiteral("?pid=%1&cid=%1#%1").arg(static_cast<const LzlInfo&>(object).commentId);
    case TBObject::THREAD_OBJECT:
        break;
    }
    return thread;
}

QString HistoryKindName(TBObject::TBObjectType kind)
{
    switch (kind) {
    case TBObject::THREAD_OBJECT:
        return QStringLiteral("thread");
    case TBObject::POST_OBJECT:
        return QStringLiteral("post");
    case TBObject::LZL_OBJECT:
        return QStringLiteral("sub-post");
    }
    return QString();
}

namespace {

struct ActionName {
    HistoryAction action;
    const char* name;
};

constexpr ActionName ACTION_NAMES[] = {
    {HistoryAction::DELETE, "delete"},
    {HistoryAction::BAN, "ban"},
    {HistoryAction::BLACKLIST, "blacklist"},
    {HistoryAction::IGNORED, "ignored"},
};

}  // namespace

QString HistoryActionName(HistoryAction action)
{
    for (const ActionName& entry : ACTION_NAMES) {
        if (entry.action == action)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

std::optional<HistoryAction> ParseHistoryAction(const QString& name)
{
    for (const ActionName& entry : ACTION_NAMES) {
        if (name == QLatin1String(entry.name))
            return entry.action;
    }
    return std::nullopt;
}

int HistoryDayOf(int64_t time)
{
    // The calendar of the local zone is slow to consult, and the writer asks
    // for one day after another: the last day's bounds answer most calls.
    struct KnownDay {
        // The empty range 1 to 0 matches no time, so the first call on a thread goes to the
        // calendar.
        int64_t start = 1;
        int64_t end = 0;
        int day = 0;
    };
    thread_local KnownDay known;
    if (time >= known.start && time < known.end)
        return known.day;
    const QDate date = QDateTime::fromSecsSinceEpoch(time).date();
    known.start = date.startOfDay().toSecsSinceEpoch();
    // The end is the start of the next day, not 86400 seconds later: where clocks change, a local
    // day can last 23 or 25 hours.
    known.end = date.addDays(1).startOfDay().toSecsSinceEpoch();
    // 5 March 2024 becomes 20240305, the form the schema migration writes, so days sort as
    // numbers.
    known.day = date.year() * 10000 + date.month() * 100 + date.day();
    return known.day;
}
