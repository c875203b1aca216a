#pragma once
// What the recorder hands the writer: one record per event worth keeping,
// copied out of the event so that the event's thread goes on at once.

#include <history/HistoryTypes.h>

#include <forumlink/TBObject.h>

#include <QString>

#include <cstdint>
#include <memory>
#include <variant>

// An item's columns, encoded for the database. Whoever hands a record in
// (a listener, on the scan's thread) may encode it first, so that the
// writer only writes; the writer encodes what comes without.
struct HistoryItemFields;

// An item was judged (flagged or not).
struct HistoryJudged {
    std::shared_ptr<const TBObject> object;
    QString threadTitle;
    std::shared_ptr<const HistoryItemFields> fields;
    HistoryVerdict verdict;
};

// The moderator was asked about an item and answered (or nobody did).
struct HistoryAnswered {
    std::shared_ptr<const TBObject> object;
    QString threadTitle;
    std::shared_ptr<const HistoryItemFields> fields;
    QString message;
    HistoryAnswer answer = HistoryAnswer::ACCEPTED;
    int64_t time = 0;
};

// A request about an item was sent.
struct HistoryRequested {
    std::shared_ptr<const TBObject> object;
    QString threadTitle;
    std::shared_ptr<const HistoryItemFields> fields;
    QString message;
    HistoryOperation operation;
};

// A scan pass began or ended.
struct HistoryPass {
    bool started = true;
    int64_t time = 0;
};

using HistoryRecord = std::variant<HistoryJudged, HistoryAnswered, HistoryRequested, HistoryPass>;

// Encodes the item of a record that has none encoded yet.
void EncodeHistoryRecord(HistoryRecord& record);
