// The batch-blacklist plug-in as the program loads it: one object made
// inside the program's dlopen, bound to the host's forum, cache and log.

#include "Defriend.h"

#include <plugin/HostApi.h>

#include <base/AppEvents.h>

#include <core/UserCache.h>

#include <forumlink/TiebaOperate.h>

namespace {

DefriendServices HostServices()
{
    DefriendServices services;
    services.forum = []() -> CTiebaOperate& { return GetTiebaOperate(); };
    services.userCache = []() -> CUserCache& { return GetUserCache(); };
    services.log = [](const QString& html) { GetLog().Log(html); };
    return services;
}

class CDefriendPlugin {
public:
    CDefriendPlugin() : m_module(ThisPluginModule()), m_defriend(HostServices())
    {
        g_mainDialogPostInitEvent.AddListener([this] { OnPostInit(); }, m_module);
    }

private:
    void OnPostInit()
    {
        if (CPlugin* record = GetPlugin(m_module)) {
            record->m_description = QStringLiteral("批量拉黑插件");
            record->m_onConfig = [this] { m_defriend.OpenDialog(); };
        }
    }

    void* const m_module;
    CDefriend m_defriend;
};

CDefriendPlugin s_defriend;

}  // namespace
