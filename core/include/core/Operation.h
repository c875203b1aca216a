#pragma once
// One flagged item on its way from the scan to the operation engine.

#include <forumlink/TBObject.h>

#include <QString>

#include <memory>
#include <utility>

struct Operation {
    Operation() = default;
    Operation(int forceToConfirm, int pos, int length, QString title, std::unique_ptr<TBObject> object)
        : forceToConfirm(forceToConfirm), pos(pos), length(length), title(std::move(title)), object(std::move(object))
    {
    }
    // Movable, not copyable: the object copy belongs to exactly one queue entry.
    Operation(Operation&&) noexcept = default;
    Operation& operator=(Operation&&) noexcept = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // Wait for the user's confirmation even when the plan does not ask for it.
    int forceToConfirm = 0;
    // Matched text inside the confirm dialog's text of the item.
    int pos = 0;
    int length = 0;
    // Title of the thread the item stands in (a thread's own title).
    QString title;
    // What the judging said of the item, as the log shows it (" 触发违规规则 "
    // and the rule's name): items flagged by one rule carry the same text,
    // which lets the moderator answer for a rule at once.
    QString message;
    // Its objectType selects what is done.
    std::unique_ptr<TBObject> object;
};
