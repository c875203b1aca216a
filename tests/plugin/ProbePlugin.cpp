// A plug-in the host tests load: it reports through the host's log what it
// saw of the host, and never removes a listener of its own, so that the
// host must. PROBE_NAME tells the copies apart.

#include <plugin/HostApi.h>

#include <base/AppEvents.h>

#include <core/CoreEvents.h>

namespace {

const QString NAME = QStringLiteral(PROBE_NAME);

void Report(const QString& what)
{
    GetLog().Log(NAME + QStringLiteral(": ") + what);
}

class CProbe {
public:
    CProbe() : m_module(ThisPluginModule())
    {
        Report(GetPlugin(m_module) ? QStringLiteral("loading, record found") : QStringLiteral("loading, no record"));
        g_mainDialogPostInitEvent.AddListener([this] { OnPostInit(); }, m_module);
        g_scanOnceStartEvent.AddListener([](int&) { Report(QStringLiteral("scan pass starts")); }, m_module);
        g_openLinkInLogEvent.AddListener([](const QString& url, int&) { Report(QStringLiteral("link ") + url); },
                                         m_module);
    }
    ~CProbe() { Report(QStringLiteral("unloaded")); }

private:
    void OnPostInit()
    {
        CPlugin* record = GetPlugin(m_module);
        if (!record) {
            Report(QStringLiteral("post-init, no record"));
            return;
        }
        record->m_description = NAME + QStringLiteral("的说明");
        record->m_onConfig = [] { Report(QStringLiteral("settings opened")); };
        const bool accepted = AddConditionGUI(QStringLiteral("探针条件"), [](CConditionParam* param) { return param; });
        Report(QStringLiteral("post-init, record found; editor for an unknown condition ") +
               (accepted ? QStringLiteral("accepted") : QStringLiteral("refused")));
    }

    void* m_module;
};

CProbe s_probe;

} // namespace
