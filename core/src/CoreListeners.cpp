#include <core/CoreListeners.h>

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/KVNCoreConfig.h>
#include <core/KVNOperate.h>
#include <core/KeywordPrefilter.h>
#include <core/SwitchedOffRules.h>

#include <helper/Encoding.h>
#include <helper/PlatformHooks.h>

#include <memory>
#include <mutex>
#include <set>
#include <tuple>

namespace {

template <class Item>
void JudgeByRules(CKeywordPrefilter& prefilter, const Item& item, int& result, QString& message, int& forceToConfirm,
                  int& pos, int& length)
{
    CKVNCoreConfig* config = g_pKvnCoreConfig;
    if (config == nullptr)
        return;
    // A pattern's error box waits for the window thread, which may be
    // waiting for the lock: it is shown once the lock is released.
    const DeferredMessages deferred;
    std::lock_guard<std::mutex> lock(config->m_optionsLock);
    CKeywordPrefilter::Pass pass = prefilter.Begin(*config, item);
    // pos and length are passed on as they are: they keep whatever the text
    // conditions tried so far wrote, even of rules that failed in the end.
    const std::vector<CRule>& trustedRules = *config->m_trustedRules;
    for (size_t i = pass.NextToTry(CKeywordPrefilter::TRUSTED_RULES, 0); i < trustedRules.size();
         i = pass.NextToTry(CKeywordPrefilter::TRUSTED_RULES, i + 1)) {
        if (trustedRules[i].Match(item, pos, length)) {
            result = 0;
            return;
        }
    }
    std::vector<CIllegalRule>& illegalRules = *config->m_illegalRules;
    for (size_t i = pass.NextToTry(CKeywordPrefilter::ILLEGAL_RULES, 0); i < illegalRules.size();
         i = pass.NextToTry(CKeywordPrefilter::ILLEGAL_RULES, i + 1)) {
        CIllegalRule& rule = illegalRules[i];
        if (rule.Match(item, pos, length)) {
            forceToConfirm = rule.m_forceToConfirm;
            ++rule.m_trigCount;
            message = QStringLiteral("<font color=red> 触发违规规则 </font>") + HTMLEscape(rule.m_name);
            result = 1;
            return;
        }
    }
    result = 0;
}

void SkipTrustedThread(int, const ThreadInfo& thread, int& result)
{
    CKVNCoreConfig* config = g_pKvnCoreConfig;
    if (config == nullptr)
        return;
    std::lock_guard<std::mutex> lock(config->m_optionsLock);
    if (config->m_trustedThreads->count(thread.tid) != 0)
        result = 0;
}

// Tells the log, once a scan, which rules a pattern that does not compile
// switched off. Each pass looks again, for those not named yet: the plan
// may be replaced while the scan runs.
class SwitchedOffLog {
public:
    void ScanStarts()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_named.clear();
    }

    void PassStarts()
    {
        CKVNCoreConfig* config = g_pKvnCoreConfig;
        if (config == nullptr)
            return;
        std::vector<SwitchedOffRule> trusted;
        std::vector<SwitchedOffRule> illegal;
        {
            std::lock_guard<std::mutex> lock(config->m_optionsLock);
            trusted = SwitchedOffRules(*config->m_trustedRules);
            illegal = SwitchedOffRules(*config->m_illegalRules);
        }
        std::lock_guard<std::mutex> lock(m_lock);
        Name(QStringLiteral("信任规则"), trusted);
        Name(QStringLiteral("违规规则"), illegal);
    }

private:
    void Name(const QString& list, const std::vector<SwitchedOffRule>& rules)
    {
        for (const SwitchedOffRule& rule : rules) {
            if (!m_named.emplace(list, rule.name, rule.pattern).second)
                continue;
            CoreLog(QStringLiteral("<font color=red>") + list + QStringLiteral("已停用（正则表达式错误）：</font>") +
                    HTMLEscape(rule.name) + QStringLiteral("：") + HTMLEscape(rule.pattern) + QStringLiteral("（") +
                    HTMLEscape(rule.error) + QStringLiteral("）"));
        }
    }

    std::mutex m_lock;
    std::set<std::tuple<QString, QString, QString>> m_named;
};

}  // namespace

CKVNCoreListeners::CKVNCoreListeners()
{
    const auto switchedOff = std::make_shared<SwitchedOffLog>();
    g_scanThreadStartEvent.AddListener([switchedOff](int&) { switchedOff->ScanStarts(); });
    g_scanOnceStartEvent.AddListener([switchedOff](int&) { switchedOff->PassStarts(); });
    // The listeners share the prefilter and keep it alive as long as the
    // events hold them, which is longer than this singleton lives.
    const auto prefilter = std::make_shared<CKeywordPrefilter>();
    g_preScanThreadEvent.AddListener(SkipTrustedThread);
    g_checkThreadIllegalEvent.AddListener(
        [prefilter](const ThreadInfo& thread, int& result, QString& message, int& force, int& pos, int& length) {
            JudgeByRules(*prefilter, thread, result, message, force, pos, length);
        });
    g_checkPostIllegalEvent.AddListener(
        [prefilter](const PostInfo& post, int& result, QString& message, int& force, int& pos, int& length) {
            JudgeByRules(*prefilter, post, result, message, force, pos, length);
        });
    g_checkLzlIllegalEvent.AddListener(
        [prefilter](const LzlInfo& lzl, int& result, QString& message, int& force, int& pos, int& length) {
            JudgeByRules(*prefilter, lzl, result, message, force, pos, length);
        });
}

template class Singleton<CKVNCoreListeners>;
