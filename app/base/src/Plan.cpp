/*
 * Extends the core configuration with one option, appended to the inherited list and defaulted to
 * 0.
 */
#include <base/Plan.h>

CPlan::CPlan() : CKVNCoreConfig("Plan"), m_autoSaveLog("AutoSaveLog", 0)
{
    m_options.push_back(&m_autoSaveLog);
    m_autoSaveLog.UseDefault();
}
