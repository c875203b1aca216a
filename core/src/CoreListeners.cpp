#include <core/CoreListeners.h>

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/KVNCoreConfig.h>

#include <helper/Encoding.h>

#include <mutex>

namespace {

template <class Item>
void JudgeByRules(const Item& item, int& result, QString& message, int& forceToConfirm, int& pos, int& length)
{
    CKVNCoreConfig* config = g_pKvnCoreConfig;
    if (config == nullptr)
        return;
    std::lock_guard<std::mutex> lock(config->m_optionsLock);
    // pos and length are passed on as they are: they keep whatever the text
    // conditions tried so far wrote, even of rules that failed in the end.
    for (const CRule& rule : *config->m_trustedRules) {
        if (rule.Match(item, pos, length)) {
            result = 0;
            return;
        }
    }
    for (CIllegalRule& rule : *config->m_illegalRules) {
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

}  // namespace

CKVNCoreListeners::CKVNCoreListeners()
{
    g_preScanThreadEvent.AddListener(SkipTrustedThread);
    g_checkThreadIllegalEvent.AddListener(JudgeByRules<ThreadInfo>);
    g_checkPostIllegalEvent.AddListener(JudgeByRules<PostInfo>);
    g_checkLzlIllegalEvent.AddListener(JudgeByRules<LzlInfo>);
}

template class Singleton<CKVNCoreListeners>;
