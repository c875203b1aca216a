#pragma once
// Every option that steers scanning, judging and operating. The application's
// plan derives from it; the one plan g_pKvnCoreConfig points to is current.

#include <core/Rule.h>
#include <core/RuleOptions.h>

#include <helper/ConfigBase.h>
#include <helper/OptionContainers.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

// The scalar options as one consistent set, copied under the options lock.
// Engine threads work from such a copy (a pass, an operation), never from the
// options themselves, which the window thread replaces when a plan is applied.
struct CoreOptionValues {
    int scanInterval = 0;
    int onlyScanTitle = 0;
    int scanPageCount = 0;
    int briefLog = 0;
    int threadCount = 0;
    int clawerInterface = 0;
    int deleteItems = 0;
    int banID = 0;
    int defriend = 0;
    float deleteInterval = 0;
    int banDuration = 0;
    QString banReason;
    int banTrigCount = 0;
    int defriendTrigCount = 0;
    int confirm = 0;
    int clientBanInterface = 0;
    int retryRefusedOperations = 0;
};

class CKVNCoreConfig : public CConfigBase {
public:
    explicit CKVNCoreConfig(const QByteArray& rootName);
    ~CKVNCoreConfig() override;

    // Hold m_optionsLock from the start of a bulk change to its end, so a
    // rule listener never sees a half-replaced rule list. PostChange also
    // points the crawler proxy at the reader ClawerInterface names, but only
    // for the current configuration: a plan being edited leaves it alone.
    void OnChange() override;
    void PostChange() override;

    // The scalars as they stand, taken under m_optionsLock: never half of
    // an old plan and half of a new one. Not to be called with the lock held.
    CoreOptionValues Snapshot() const;

    // Held during every bulk change, by whoever reads IllegalRules,
    // TrustedRules or TrustedThreads (the core listeners while they match)
    // and by Snapshot.
    mutable std::mutex m_optionsLock;
    // Counts the PostChange calls, under m_optionsLock: what was worked out
    // from the rule lists (the keyword prefilter's summary) is worked out
    // again after any change made inside the hooks, edits in place included.
    uint64_t m_changeGeneration = 0;

    // Seconds to wait after each scan pass, 0 … 600.
    COption<int> m_scanInterval;
    // 0/1: judge threads only, no post stage.
    COption<int> m_onlyScanTitle;
    // Pages scanned back from the last page of a new thread, ≥ 1.
    COption<int> m_scanPageCount;
    // 0/1: leave out the scan's routine log lines.
    COption<int> m_briefLog;
    // Workers of the post stage, 1 … 16.
    COption<int> m_threadCount;
    // 0 the web pages, 1 the client API.
    COption<int> m_clawerInterface;
    // 0/1 each: what is done to an illegal item.
    COption<int> m_delete;
    COption<int> m_banID;
    COption<int> m_defriend;
    // Seconds to wait after each successful deletion, 0 … 60.
    COption<float> m_deleteInterval;
    // Days: exactly 1, 3 or 10.
    COption<int> m_banDuration;
    COption<QString> m_banReason;
    // Triggers of an author before a ban / before blacklisting, ≥ 1 each.
    COption<int> m_banTrigCount;
    COption<int> m_defriendTrigCount;
    // 0/1: every operation waits for the user's confirmation.
    COption<int> m_confirm;
    // 0/1: ban through the client API even when a post id is known.
    COption<int> m_clientBanInterface;
    // 0/1: an operation the service refuses for going too fast (or that
    // times out) is tried again later, and the operations slow down while
    // refusals come; 0 reports it at once with its retry link.
    COption<int> m_retryRefusedOperations;
    COption<std::vector<CIllegalRule>> m_illegalRules;
    COption<std::vector<CRule>> m_trustedRules;
    // Thread ids whose posts are never scanned.
    COption<std::set<QString>> m_trustedThreads;
};
