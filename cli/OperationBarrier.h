#pragma once
// Waiting until the operation engine has dealt with everything queued so
// far. The engine has no such call, so a marker operation is queued behind
// the rest, through the confirmation queue and then the operation queue in
// the order every operation takes, and is held back from being performed
// when it arrives (g_preOperateEvent): by then all before it are done.

#include "Subscriptions.h"

#include <core/Operation.h>

#include <condition_variable>
#include <mutex>

class COperationBarrier {
public:
    COperationBarrier();
    ~COperationBarrier();
    COperationBarrier(const COperationBarrier&) = delete;
    COperationBarrier& operator=(const COperationBarrier&) = delete;

    // The marker itself, which listeners must leave alone: a thread whose id
    // is "0", which no thread of the service has.
    static bool IsMarker(const Operation& op);
    // Returns once every operation queued before the call has been performed,
    // declined or held back. At once when the plan asks for no action (the
    // engine then drops operations, the marker too, without a word).
    void Wait();

private:
    std::mutex m_lock;
    std::condition_variable m_reached;
    // Compared, never followed: the marker's object while it is under way.
    const TBObject* m_marker = nullptr;
    // Last: the listener goes before what it uses.
    CSubscriptions m_subscriptions;
};
