// The repeat-ban plug-in as the program loads it: one object made inside the
// program's dlopen, bound to the host's forum, log and account folder.

#include "Quorrin.h"
#include "QuorrinDlg.h"

#include <plugin/HostApi.h>

#include <base/AppEvents.h>

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/KVNCoreConfig.h>

#include <forumlink/TiebaOperate.h>

#include <helper/PlatformHooks.h>

#include <QPointer>

namespace {

QuorrinServices HostServices()
{
    QuorrinServices services;
    services.forum = []() -> CTiebaOperate& { return GetTiebaOperate(); };
    services.log = [](const QString& html) { GetLog().Log(html); };
    services.userDir = [] { return GetCurrentUserDir(); };
    services.clientBanInterface = [] { return g_pKvnCoreConfig && g_pKvnCoreConfig->Snapshot().clientBanInterface != 0; };
    return services;
}

class CQuorrinPlugin {
public:
    CQuorrinPlugin() : m_module(ThisPluginModule()), m_quorrin(HostServices())
    {
        g_mainDialogPostInitEvent.AddListener([this] { OnPostInit(); }, m_module);
    }

    ~CQuorrinPlugin()
    {
        delete m_dialog.data();
        // The runs end before the list is saved: none may change it afterwards.
        m_quorrin.Shutdown();
        if (GetTiebaOperate().HasSetTieba())
            m_quorrin.SaveConfig();
    }

    CQuorrinPlugin(const CQuorrinPlugin&) = delete;
    CQuorrinPlugin& operator=(const CQuorrinPlugin&) = delete;

private:
    void OnPostInit()
    {
        CPlugin* record = GetPlugin(m_module);
        if (!record)
            return;
        record->m_description = QStringLiteral("循环封插件");
        record->m_onConfig = [this] { OpenDialog(); };
        g_postSetTiebaEvent.AddListener([this](const QString&) { m_quorrin.OnForumSet(); }, m_module);
        g_postBanEvent.AddListener([this](const Operation& op, int) { m_quorrin.OnPostBan(op); }, m_module);
        m_quorrin.StartDailyTimer();
    }

    void OpenDialog()
    {
        if (!GetTiebaOperate().HasSetTieba()) {
            ShowMessage(QStringLiteral("请先确认贴吧！"), QString(), MessageIcon::Error);
            return;
        }
        if (m_dialog)
            return;
        m_dialog = new CQuorrinDlg(m_quorrin);
        m_dialog->show();
    }

    void* const m_module;
    CQuorrin m_quorrin;
    // Cleared by Qt when the window deletes itself.
    QPointer<CQuorrinDlg> m_dialog;
};

CQuorrinPlugin s_quorrin;

}  // namespace
