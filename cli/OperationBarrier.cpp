/*
 * Queues a marker and blocks until the pre-operate listener meets it. Both sides share m_marker
 * under m_lock: Wait sets it, the listener clears it and wakes Wait.
 */
#include "OperationBarrier.h"

#include <base/AppObjects.h>

#include <core/CoreEvents.h>
#include <core/KVNOperate.h>

#include <memory>

namespace {

const QString MARKER_TID = QStringLiteral("0");

}  // namespace

COperationBarrier::COperationBarrier()
{
    m_subscriptions.Add(g_preOperateEvent, [this](const Operation& op, int& result) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (op.object && op.object.get() == m_marker) {
            result = 0;
            m_marker = nullptr;
            m_reached.notify_all();
        }
    });
}

COperationBarrier::~COperationBarrier()
{
    m_subscriptions.Clear();
}

bool COperationBarrier::IsMarker(const Operation& op)
{
    return op.object && op.object->objectType == TBObject::THREAD_OBJECT && op.object->tid == MARKER_TID;
}

void COperationBarrier::Wait()
{
    if (!*g_plan.m_delete && !*g_plan.m_banID && !*g_plan.m_defriend)
        return;
    auto marker = std::make_unique<ThreadInfo>();
    marker->tid = MARKER_TID;
    std::unique_lock<std::mutex> lock(m_lock);
    m_marker = marker.get();
    // Released before queueing, because the listener takes the same lock when the marker arrives.
    lock.unlock();
    // forceToConfirm: into the confirmation queue, behind every operation waiting there.
    CKVNOperate::GetInstance().AddConfirm(Operation(1, 0, 0, QString(), std::move(marker)));
    lock.lock();
    // If the marker arrived before this line, the predicate already holds and the wait returns at
    // once, so an early notification is not lost.
    m_reached.wait(lock, [this] { return m_marker == nullptr; });
}
