// Everything KorvaneCore builds while it is loaded, in the one order that
// works: the events before the listeners added to them, the condition
// registry before the types registered in it. Within one source file
// construction follows the order of definition; across files it is not
// defined, so these objects all live here.

#include <core/Condition.h>
#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/CoreListeners.h>
#include <core/FloorCondition.h>
#include <core/ImageCondition.h>
#include <core/KeywordCondition.h>
#include <core/LevelCondition.h>
#include <core/Operation.h>
#include <core/QRCodeCondition.h>
#include <core/TimeCondition.h>

OperationPreEvent g_comfirmEvent;
OperationPreEvent g_preOperateEvent;
OperationPreEvent g_preBanEvent;
OperationPostEvent g_postBanEvent;
OperationPreEvent g_preDefriendEvent;
OperationPostEvent g_postDefriendEvent;
OperationPreEvent g_preDeleteEvent;
OperationPostEvent g_postDeleteEvent;
CheckIllegalEvent<ThreadInfo> g_checkThreadIllegalEvent;
CheckIllegalEvent<PostInfo> g_checkPostIllegalEvent;
CheckIllegalEvent<LzlInfo> g_checkLzlIllegalEvent;
StartEvent g_scanThreadStartEvent;
EndEvent g_scanThreadEndEvent;
StartEvent g_scanOnceStartEvent;
EndEvent g_scanOnceEndEvent;
StartEvent g_preScanAllThreadsEvent;
WorkerStartEvent g_scanPostThreadStartEvent;
WorkerEndEvent g_scanPostThreadEndEvent;
PreScanThreadEvent g_preScanThreadEvent;
ScanPostPageEvent g_scanPostPageEvent;
OperationPostEvent g_postConfirmEvent;

const std::vector<EventBase*> g_kvnCoreEvents = {
    &g_comfirmEvent,
    &g_preOperateEvent,
    &g_preBanEvent,
    &g_postBanEvent,
    &g_preDefriendEvent,
    &g_postDefriendEvent,
    &g_preDeleteEvent,
    &g_postDeleteEvent,
    &g_checkThreadIllegalEvent,
    &g_checkPostIllegalEvent,
    &g_checkLzlIllegalEvent,
    &g_scanThreadStartEvent,
    &g_scanThreadEndEvent,
    &g_scanOnceStartEvent,
    &g_scanOnceEndEvent,
    &g_preScanAllThreadsEvent,
    &g_scanPostThreadStartEvent,
    &g_scanPostThreadEndEvent,
    &g_preScanThreadEvent,
    &g_scanPostPageEvent,
    &g_postConfirmEvent,
};

std::map<QString, CCondition*> CCondition::s_conditions;
CCondition CCondition::s_defaultCondition(QStringLiteral("默认"));

CKVNCoreConfig* g_pKvnCoreConfig = nullptr;
CUserCache* g_pUserCache = nullptr;
CTiebaOperate* g_pTiebaOperate = nullptr;
ILog* g_pLog = nullptr;

namespace {

struct CoreLoader {
    CoreLoader()
    {
        // A name registered twice keeps its first type, so the core's own
        // types go first, always in this order: keyword, level, time, image,
        // floor, QR code.
        CCondition::AddCondition(Singleton<CKeywordCondition>::GetInstance());
        CCondition::AddCondition(Singleton<CLevelCondition>::GetInstance());
        CCondition::AddCondition(Singleton<CTimeCondition>::GetInstance());
        CCondition::AddCondition(Singleton<CImageCondition>::GetInstance());
        CCondition::AddCondition(Singleton<CFloorCondition>::GetInstance());
        CCondition::AddCondition(Singleton<CQRCodeCondition>::GetInstance());

        Singleton<CKVNCoreListeners>::GetInstance();
    }
};

const CoreLoader s_coreLoader;

}  // namespace
