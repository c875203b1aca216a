/*
 * Builds history records from core items and opens a history database in a temporary folder. The
 * three record builders copy the given item into a shared object and stamp the record with the
 * caller's time, so it stays valid after the test's own item is gone. PostOf makes items to feed
 * them. HistoryFolder owns the directory and removes it when destroyed, so it has to outlive the
 * databases opened from it.
 */
#pragma once
// Records of a made-up moderation, and a database in a folder of its own.

#include "../core/CoreTestSupport.h"

#include <history/HistoryDatabase.h>
#include <history/HistoryRecords.h>

#include <helper/Encoding.h>

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace history_test {

// 2026-12-01 12:00 China time, a day every test counts from.
constexpr int64_t DAY0 = 1796097600;
constexpr int64_t DAY = 24 * 60 * 60;

// The message the core listeners give an item a rule catches.
inline QString CoreMessage(const QString& rule)
{
    // Only the rule name is escaped; the font tag around it has to stay markup.
    return QStringLiteral("<font color=red> 触发违规规则 </font>") + HTMLEscape(rule);
}

template <class Item>
HistoryJudged Judged(const Item& item, const QString& rule, int64_t time, bool force = false)
{
    HistoryJudged record;
    record.object = std::make_shared<Item>(item);
    record.threadTitle = QStringLiteral("标题") + item.tid;
    record.verdict.judgedAt = time;
    // With an empty rule the verdict keeps its defaults and force is ignored: Judged(post,
    // QString(), DAY0, true) sets only the time.
    if (!rule.isEmpty()) {
        record.verdict.flagged = true;
        record.verdict.ruleName = rule;
        record.verdict.message = CoreMessage(rule);
        record.verdict.forceToConfirm = force;
    }
    return record;
}

template <class Item>
HistoryAnswered Answered(const Item& item, HistoryAnswer answer, int64_t time)
{
    HistoryAnswered record;
    record.object = std::make_shared<Item>(item);
    record.answer = answer;
    record.time = time;
    return record;
}

template <class Item>
HistoryRequested Requested(const Item& item, HistoryAction action, bool succeeded, int64_t time)
{
    HistoryRequested record;
    record.object = std::make_shared<Item>(item);
    record.operation = HistoryOperation{action, succeeded, time};
    return record;
}

inline PostInfo PostOf(const QString& tid, const QString& pid, const QString& content, const QString& author)
{
    PostInfo post = core_test::Post(QStringLiteral("2"), content, QStringLiteral("3"), author);
    // Set after the helper returns, so these ids replace whatever it filled in.
    post.tid = tid;
    post.pid = pid;
    return post;
}

class HistoryFolder {
public:
    // The file name is fixed, so a second Open on the same folder reaches the records the first
    // one left.
    QString Path() const { return m_folder.path() + QStringLiteral("/history.sqlite"); }
    std::unique_ptr<CHistoryDatabase> Open(const QString& forum = QStringLiteral("测试"),
                                           CHistoryDatabase::OpenReport* report = nullptr) const
    {
        return CHistoryDatabase::Open(Path(), forum, report);
    }

private:
    QTemporaryDir m_folder;
};

}  // namespace history_test
