#pragma once
// The core's events, fired by the scan and operation engines. Pre, check and
// start events run their listeners in the order they were added; post and
// end events in the reverse order.

#include <core/Event.h>

#include <forumlink/TBObject.h>

#include <QString>

#include <functional>
#include <vector>

struct Operation;

// Result flags start at 1; a listener vetoes by storing 0.
using OperationPreEvent = Event<std::less<int>, const Operation&, int&>;
// The second argument is 1 when the service accepted the request.
using OperationPostEvent = Event<std::greater<int>, const Operation&, int>;
// (item, result, message, forceToConfirm, pos, length): result starts 0, the
// message empty; a listener that finds the item illegal sets result 1 and
// fills in the rest.
template <class Item>
using CheckIllegalEvent = Event<std::less<int>, const Item&, int&, QString&, int&, int&, int&>;
using StartEvent = Event<std::less<int>, int&>;
using EndEvent = Event<std::greater<int>>;
using WorkerStartEvent = Event<std::less<int>, int, int&>;
using WorkerEndEvent = Event<std::greater<int>, int>;
using PreScanThreadEvent = Event<std::less<int>, int, const ThreadInfo&, int&>;
using ScanPostPageEvent = Event<std::less<int>, int, const ThreadInfo&, int, int&>;

extern OperationPreEvent g_comfirmEvent;
extern OperationPreEvent g_preOperateEvent;
extern OperationPreEvent g_preBanEvent;
extern OperationPostEvent g_postBanEvent;
extern OperationPreEvent g_preDefriendEvent;
extern OperationPostEvent g_postDefriendEvent;
extern OperationPreEvent g_preDeleteEvent;
extern OperationPostEvent g_postDeleteEvent;
extern CheckIllegalEvent<ThreadInfo> g_checkThreadIllegalEvent;
extern CheckIllegalEvent<PostInfo> g_checkPostIllegalEvent;
extern CheckIllegalEvent<LzlInfo> g_checkLzlIllegalEvent;
extern StartEvent g_scanThreadStartEvent;
extern EndEvent g_scanThreadEndEvent;
extern StartEvent g_scanOnceStartEvent;
extern EndEvent g_scanOnceEndEvent;
extern StartEvent g_preScanAllThreadsEvent;
extern WorkerStartEvent g_scanPostThreadStartEvent;
extern WorkerEndEvent g_scanPostThreadEndEvent;
extern PreScanThreadEvent g_preScanThreadEvent;
extern ScanPostPageEvent g_scanPostPageEvent;
// (operation, answer) once a confirmation is settled, whoever settled it: the
// listeners of g_comfirmEvent, or an answer given to every question waiting
// (CKVNOperate::AnswerWaiting), which asks nobody. The answer is one of
// CONFIRM_DECLINED, CONFIRM_ACCEPTED and CONFIRM_UNANSWERED.
extern OperationPostEvent g_postConfirmEvent;

// Every event above, in this order: the plug-in host removes a plug-in's
// listeners from each of them before it unloads the plug-in.
extern const std::vector<EventBase*> g_kvnCoreEvents;

// What the check listeners made of one item.
struct IllegalVerdict {
    int result = 0;
    QString message;
    int forceToConfirm = 0;
    int pos = 0;
    int length = 0;
};

template <class Item>
IllegalVerdict CheckIllegal(const CheckIllegalEvent<Item>& event, const Item& item)
{
    IllegalVerdict verdict;
    event(item, verdict.result, verdict.message, verdict.forceToConfirm, verdict.pos, verdict.length);
    return verdict;
}
