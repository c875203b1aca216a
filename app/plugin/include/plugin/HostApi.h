#pragma once
// What the korvane program offers its plug-ins. A plug-in includes this
// header, links against the program and the shared libraries (the CMake
// function korvane_add_plugin does both) and is loaded from the data
// folder's Plugin/ at start-up, before the main window exists.
//
// Registration: a plug-in keeps one object at namespace scope; its
// constructor runs inside the host's dlopen, learns the library's handle
// with ThisPluginModule() and adds its listeners with that handle, e.g.
//   g_mainDialogPostInitEvent.AddListener([this] { ... }, m_module);
// Every listener a plug-in adds, to a core event (core/CoreEvents.h) or an
// application event (base/AppEvents.h), must carry the handle: before the
// library is unloaded the host removes every listener of that handle, so
// none can call into code that is gone. GetPlugin(m_module) is null during
// the load (the record is made when dlopen returns) and finds the record in
// g_mainDialogPostInitEvent, where the plug-in fills in its description and
// its settings callback. Its destructor runs at dlclose, after the scan and
// the operation engine have stopped: it ends every thread it started.

#include <plugin/Plugin.h>

#include <core/ILog.h>

#include <QString>

#include <functional>

class CConditionParam;
class CKVNOperate;
class CKVNScan;
class CTiebaOperate;
class CUserCache;

// Exported from the program whatever visibility its objects were built with.
#define KORVANE_HOST_API __attribute__((visibility("default")))

// The record whose m_module is module, or null (for example during the
// plug-in's own load). Valid until plug-ins are unloaded.
KORVANE_HOST_API CPlugin* GetPlugin(void* module);
// The program's log, written from any thread. Lines written while no log
// window exists (before the main window, after it has closed) are dropped.
KORVANE_HOST_API ILog& GetLog();
// The current account's per-forum cache.
KORVANE_HOST_API CUserCache& GetUserCache();
// The forum context: the forum set in the main window, the account's rights
// and every moderation request.
KORVANE_HOST_API CTiebaOperate& GetTiebaOperate();
// The scan and the operation engine.
KORVANE_HOST_API CKVNScan& GetScan();
KORVANE_HOST_API CKVNOperate& GetOperate();
// The current account's folder, with the trailing "/": plug-ins keep their
// per-account files there. (Defined with the folders, base/Paths.h.)
QString GetCurrentUserDir();
// The picture cache's folder.
KORVANE_HOST_API QString GetImgCacheDir();
// Registers the editor of a condition type that the plug-in registered with
// the core (CCondition::AddCondition); refused (false) for a name the core
// does not know and for one that has an editor already. The editor edits
// the parameter given in place, or makes a new one from null; null when the
// user cancelled. (Defined with the registry, rules/ConditionGUIManager.h.)
KORVANE_HOST_API bool AddConditionGUI(const QString& name,
                                      std::function<CConditionParam*(CConditionParam* param)> editor);

// The handle of the loaded library that holds address: the same value as
// the dlopen handle the host keeps in CPlugin::m_module; null for an address
// that lies in no library.
KORVANE_HOST_API void* GetPluginModule(const void* address);

namespace {
// One per translation unit, and so inside the plug-in's own library.
[[maybe_unused]] const char s_thisPluginModuleAnchor = 0;

// The calling plug-in's module handle; usable from its constructors.
[[maybe_unused]] inline void* ThisPluginModule()
{
    return GetPluginModule(&s_thisPluginModuleAnchor);
}
} // namespace
