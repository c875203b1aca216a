/*
 * Declares the options of the operation engine with their defaults and accepted values, and lets
 * other threads read them consistently. OnChange and PostChange bracket a change and hold
 * m_optionsLock between them, while Snapshot takes the same lock to copy the values. Readers thus
 * get the options from before or after a change, never a mixture.
 */
#include <core/KVNCoreConfig.h>

#include <core/CoreGlobals.h>

#include <forumlink/TiebaClawerProxy.h>

namespace {

// Both ends are included: InRange<1, 16> accepts 1 and 16 and refuses 0 and 17.
template <int Low, int High>
bool InRange(const int& value)
{
    return value >= Low && value <= High;
}

bool AtLeastOne(const int& value)
{
    return value >= 1;
}

bool ValidDeleteInterval(const float& seconds)
{
    // Also refuses NaN.
    return seconds >= 0.0f && seconds <= 60.0f;
}

// A set of values, not a range: 3 passes, 5 does not.
bool ValidBanDuration(const int& days)
{
    return days == 1 || days == 3 || days == 10;
}

}  // namespace

CKVNCoreConfig::CKVNCoreConfig(const QByteArray& rootName)
    : CConfigBase(rootName),
      m_scanInterval("ScanInterval", 5, InRange<0, 600>),
      m_onlyScanTitle("OnlyScanTitle", 0),
      m_scanPageCount("ScanPageCount", 1, AtLeastOne),
      m_briefLog("BriefLog", 0),
      m_threadCount("ThreadCount", 2, InRange<1, 16>),
      m_clawerInterface("ClawerInterface", TiebaClawerProxy::WEB_INTERFACE,
                        InRange<TiebaClawerProxy::WEB_INTERFACE, TiebaClawerProxy::CLIENT_INTERFACE>),
      m_delete("Delete", 1),
      m_banID("BanID", 0),
      m_defriend("Defriend", 0),
      m_deleteInterval("DeleteInterval", 2.5f, ValidDeleteInterval),
      m_banDuration("BanDuration", 1, ValidBanDuration),
      m_banReason("BanReason", QString()),
      m_banTrigCount("BanTrigCount", 1, AtLeastOne),
      m_defriendTrigCount("DefriendTrigCount", 5, AtLeastOne),
      m_confirm("Confirm", 1),
      m_clientBanInterface("ClientBanInterface", 0),
      m_retryRefusedOperations("RetryRefusedOperations", 1),
      m_illegalRules("IllegalRules", {}),
      m_trustedRules("TrustedRules", {}),
      m_trustedThreads("TrustedThreads", {})
{
    // An option left out of this list would miss the UseDefault loop below.
    m_options = {
        &m_scanInterval,
        &m_onlyScanTitle,
        &m_scanPageCount,
        &m_briefLog,
        &m_threadCount,
        &m_clawerInterface,
        &m_delete,
        &m_banID,
        &m_defriend,
        &m_deleteInterval,
        &m_banDuration,
        &m_banReason,
        &m_banTrigCount,
        &m_defriendTrigCount,
        &m_confirm,
        &m_clientBanInterface,
        &m_retryRefusedOperations,
        &m_illegalRules,
        &m_trustedRules,
        &m_trustedThreads,
    };
    // A fresh configuration already holds the defaults, before any load. The
    // hooks stay out of it: nobody can be reading a configuration still
    // being built.
    for (COptionBase* option : m_options)
        option->UseDefault();
}

CKVNCoreConfig::~CKVNCoreConfig() = default;

// The caller works on its own copy, without holding the lock. The rule lists and trusted threads
// are not part of it.
CoreOptionValues CKVNCoreConfig::Snapshot() const
{
    std::lock_guard<std::mutex> lock(m_optionsLock);
    CoreOptionValues values;
    values.scanInterval = *m_scanInterval;
    values.onlyScanTitle = *m_onlyScanTitle;
    values.scanPageCount = *m_scanPageCount;
    values.briefLog = *m_briefLog;
    values.threadCount = *m_threadCount;
    values.clawerInterface = *m_clawerInterface;
    values.deleteItems = *m_delete;
    values.banID = *m_banID;
    values.defriend = *m_defriend;
    values.deleteInterval = *m_deleteInterval;
    values.banDuration = *m_banDuration;
    values.banReason = *m_banReason;
    values.banTrigCount = *m_banTrigCount;
    values.defriendTrigCount = *m_defriendTrigCount;
    values.confirm = *m_confirm;
    values.clientBanInterface = *m_clientBanInterface;
    values.retryRefusedOperations = *m_retryRefusedOperations;
    return values;
}

// Returns with the lock held; PostChange must follow on the same thread, or each later Snapshot
// blocks. The mutex is not recursive, so Snapshot must not be called in between.
void CKVNCoreConfig::OnChange()
{
    m_optionsLock.lock();
}

void CKVNCoreConfig::PostChange()
{
    // The crawler interface is one setting shared by the whole process, so only the active
    // configuration may set it; changing another one leaves it alone.
    if (g_pKvnCoreConfig == this) {
        TiebaClawerProxy::GetInstance().m_interface =
            *m_clawerInterface != 0 ? TiebaClawerProxy::CLIENT_INTERFACE : TiebaClawerProxy::WEB_INTERFACE;
    }
    // Raised before the unlock, so whoever takes the lock next finds the new values and the new
    // generation together.
    ++m_changeGeneration;
    m_optionsLock.unlock();
}
