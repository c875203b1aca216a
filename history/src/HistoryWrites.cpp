// Writing a batch of records: one transaction, prepared statements reused
// for every record of it.

#include <history/HistoryDatabase.h>

#include "HistoryItemRow.h"
#include "SqliteStatement.h"

#include <type_traits>

namespace {

// Columns 1 … 16 are those of BindItemFields.
const char* const INSERT_ITEM =
    "INSERT INTO items(forum, kind, tid, pid, cid, floor, title, author_name, author_show, author_id, "
    "author_portrait, level, reply_num, last_replyer, created, body, judged, day, flagged, rule, message, "
    "force_confirm, pos, length, matched) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, "
    "?22, ?23, ?24, ?25) ";

// An item judged again keeps its row. Once a rule has caught it, the row
// stays as it was caught: the time and day of the catch, the rule, the
// matched text and its place in the text the rule read. A sub-post left on
// the forum (declined, or its deletion failed) is read again with every new
// reply to its thread; taking that verdict would move the hit to the day of
// the reading, and once the rule is gone, drop the item and its answer from
// the statistics. An item no rule caught takes the newer judgement.
const char* const UPDATE_ON_CONFLICT =
    "ON CONFLICT(forum, kind, tid, pid, cid) DO UPDATE SET floor = excluded.floor, title = excluded.title, "
    "author_name = excluded.author_name, author_show = excluded.author_show, author_id = excluded.author_id, "
    "author_portrait = excluded.author_portrait, level = excluded.level, reply_num = excluded.reply_num, "
    "last_replyer = excluded.last_replyer, created = excluded.created, body = excluded.body, "
    "judged = excluded.judged, day = excluded.day, flagged = excluded.flagged, rule = excluded.rule, "
    "message = excluded.message, force_confirm = excluded.force_confirm, pos = excluded.pos, "
    "length = excluded.length, matched = excluded.matched "
    "WHERE items.flagged = 0";

// An operation or answer about an item the history has not seen judged
// keeps the item as the operation carries it.
const char* const KEEP_ON_CONFLICT = "ON CONFLICT(forum, kind, tid, pid, cid) DO NOTHING";

const char* const FIND_ITEM = "SELECT id FROM items WHERE forum = ?1 AND kind = ?2 AND tid = ?3 AND pid = ?4 AND cid = ?5";
const char* const ADD_ACTION = "INSERT INTO actions(item, kind, result, at) VALUES(?1, ?2, ?3, ?4)";
const char* const PASS_STARTS = "INSERT INTO passes(forum, started) VALUES(?1, ?2)";
const char* const PASS_ENDS =
    "UPDATE passes SET ended = ?2 WHERE id = (SELECT max(id) FROM passes WHERE forum = ?1 AND ended IS NULL)";

// The kinds of the actions table: a confirmation, or the action's own number.
constexpr int64_t CONFIRMATION = 0;

class BatchWriter {
public:
    BatchWriter(sqlite3* db, const QString& forum)
        : m_forum(forum.toUtf8()),
          m_judged(db, (QByteArray(INSERT_ITEM) + UPDATE_ON_CONFLICT).constData()),
          m_keep(db, (QByteArray(INSERT_ITEM) + KEEP_ON_CONFLICT).constData()),
          m_find(db, FIND_ITEM),
          m_action(db, ADD_ACTION),
          m_passStarts(db, PASS_STARTS),
          m_passEnds(db, PASS_ENDS)
    {
    }

    bool Prepared() const
    {
        return m_judged.Prepared() && m_keep.Prepared() && m_find.Prepared() && m_action.Prepared()
               && m_passStarts.Prepared() && m_passEnds.Prepared();
    }

    bool operator()(const HistoryJudged& judged)
    {
        if (!judged.object)
            return true;
        BindVerdict(m_judged, FieldsOf(judged), judged.verdict);
        return m_judged.Run();
    }

    bool operator()(const HistoryAnswered& answered)
    {
        const int64_t item = ItemOf(answered, answered.message, answered.time);
        return item > 0 && AddAction(item, CONFIRMATION, int64_t(answered.answer), answered.time);
    }

    bool operator()(const HistoryRequested& requested)
    {
        const int64_t item = ItemOf(requested, requested.message, requested.operation.time);
        return item > 0
               && AddAction(item, int64_t(requested.operation.action), requested.operation.succeeded ? 1 : 0,
                            requested.operation.time);
    }

    bool operator()(const HistoryPass& pass)
    {
        CSqliteStatement& statement = pass.started ? m_passStarts : m_passEnds;
        statement.BindUtf8(1, m_forum).Bind(2, pass.time);
        return statement.Run();
    }

private:
    // What the record brings encoded, else encoded here.
    template <class Record>
    static std::shared_ptr<const HistoryItemFields> FieldsOf(const Record& record)
    {
        return record.fields ? record.fields : EncodeItemFields(*record.object, record.threadTitle);
    }

    void BindVerdict(CSqliteStatement& statement, const std::shared_ptr<const HistoryItemFields>& fields,
                     const HistoryVerdict& verdict)
    {
        BindItemFields(statement, m_forum, *fields);
        statement.Bind(17, verdict.judgedAt)
            .Bind(18, int64_t(HistoryDayOf(verdict.judgedAt)))
            .Bind(19, int64_t(verdict.flagged ? 1 : 0))
            .Bind(20, verdict.ruleName)
            .Bind(21, verdict.message)
            .Bind(22, int64_t(verdict.forceToConfirm ? 1 : 0))
            .Bind(23, int64_t(verdict.pos))
            .Bind(24, int64_t(verdict.length))
            .Bind(25, verdict.matchedText);
    }

    template <class Record>
    int64_t ItemOf(const Record& record, const QString& message, int64_t time)
    {
        if (!record.object)
            return 0;
        HistoryVerdict verdict;
        verdict.flagged = !message.isEmpty();
        verdict.ruleName = RuleNameOfMessage(message);
        verdict.message = message;
        verdict.judgedAt = time;
        const std::shared_ptr<const HistoryItemFields> fields = FieldsOf(record);
        BindVerdict(m_keep, fields, verdict);
        if (!m_keep.Run())
            return 0;
        m_find.BindUtf8(1, m_forum)
            .Bind(2, fields->kind)
            .BindUtf8(3, fields->tid)
            .BindUtf8(4, fields->pid)
            .BindUtf8(5, fields->cid);
        const int64_t id = m_find.Step() == SQLITE_ROW ? m_find.Int(0) : 0;
        m_find.Reset();
        return id;
    }

    bool AddAction(int64_t item, int64_t kind, int64_t result, int64_t time)
    {
        m_action.Bind(1, item).Bind(2, kind).Bind(3, result).Bind(4, time);
        return m_action.Run();
    }

    const QByteArray m_forum;
    CSqliteStatement m_judged;
    CSqliteStatement m_keep;
    CSqliteStatement m_find;
    CSqliteStatement m_action;
    CSqliteStatement m_passStarts;
    CSqliteStatement m_passEnds;
};

}  // namespace

bool CHistoryDatabase::Write(const std::vector<HistoryRecord>& batch)
{
    if (batch.empty())
        return true;
    if (!ExecSql(m_db, "BEGIN IMMEDIATE"))
        return false;
    bool written = false;
    {
        BatchWriter writer(m_db, m_forum);
        written = writer.Prepared();
        for (auto record = batch.begin(); written && record != batch.end(); ++record)
            written = std::visit(writer, *record);
    }
    if (written && ExecSql(m_db, "COMMIT"))
        return true;
    ExecSql(m_db, "ROLLBACK");
    return false;
}
