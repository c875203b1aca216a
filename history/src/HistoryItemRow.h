#pragma once
// An item as a row of the items table and back.

#include "SqliteStatement.h"

#include <history/HistoryTypes.h>

#include <forumlink/TBObject.h>

#include <QString>

// The columns every query of items reads, in the order ReadItem expects.
#define HISTORY_ITEM_COLUMNS                                                                               \
    "i.id, i.forum, i.kind, i.tid, i.pid, i.cid, i.floor, i.title, i.author_name, i.author_show, "       \
    "i.author_id, i.author_portrait, i.level, i.reply_num, i.last_replyer, i.created, i.body, i.judged, " \
    "i.flagged, i.rule, i.message, i.force_confirm, i.pos, i.length, i.matched"

// What tells one item from another within a forum.
struct HistoryItemKey {
    int kind = 0;
    QString tid;
    QString pid;  // a post's
    QString cid;  // a sub-post's
};
HistoryItemKey HistoryKeyOf(const TBObject& object);

// Binds forum and the item's key at 1 … 5, its fields at 6 … 16.
void BindItemFields(CSqliteStatement& statement, const QString& forum, const TBObject& object,
                    const QString& threadTitle);
HistoryItem ReadItem(const CSqliteStatement& statement);

// The rule an item was caught by, out of the message the judging gave.
QString RuleNameOfMessage(const QString& message);
