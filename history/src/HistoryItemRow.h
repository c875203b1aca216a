#pragma once
// An item as a row of the items table and back.

#include "SqliteStatement.h"

#include <history/HistoryRecords.h>
#include <history/HistoryTypes.h>

#include <forumlink/TBObject.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// The columns every query of items reads, in the order ReadItem expects.
#define HISTORY_ITEM_COLUMNS                                                                               \
    "i.id, i.forum, i.kind, i.tid, i.pid, i.cid, i.floor, i.title, i.author_name, i.author_show, "       \
    "i.author_id, i.author_portrait, i.level, i.reply_num, i.last_replyer, i.created, i.body, i.judged, " \
    "i.flagged, i.rule, i.message, i.force_confirm, i.pos, i.length, i.matched"

struct HistoryItemFields {
    int64_t kind = 0;
    // UTF-8, as they are bound.
    QByteArray tid;
    QByteArray pid;
    QByteArray cid;
    QByteArray floor;
    QByteArray title;
    QByteArray authorName;
    QByteArray authorShow;
    QByteArray authorId;
    QByteArray authorPortrait;
    QByteArray level;
    QByteArray replyNum;
    QByteArray lastReplyer;
    int64_t created = 0;
    // UTF-8 text, or compressed (packed) UTF-8.
    QByteArray body;
    bool bodyPacked = false;
};
std::shared_ptr<const HistoryItemFields> EncodeItemFields(const TBObject& object, const QString& threadTitle);

// Binds forum and the item's key at 1 … 5, its fields at 6 … 16.
void BindItemFields(CSqliteStatement& statement, const QByteArray& forum, const HistoryItemFields& fields);
HistoryItem ReadItem(const CSqliteStatement& statement);

// The rule an item was caught by, out of the message the judging gave.
QString RuleNameOfMessage(const QString& message);
