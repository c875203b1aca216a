#pragma once
// The loaded plug-ins. LoadPlugins runs at start-up, before the main window
// exists; UnloadAll at exit, after the rules and condition editors (which
// may hold plug-in code) were emptied.
//
// The folders load one after the other: the data folder's Plugin/ (the
// user's own plug-ins), then the installation's plug-in folder (those that
// come with the program). Within a folder the order is that of the file
// names (byte order of their UTF-8 text): a directory listing on Linux comes
// in no order at all, and a plug-in whose listeners must run before
// another's is named to sort first. A file name loaded once is not loaded
// again from a later folder, so a user's copy of a shipped plug-in replaces
// it; a copy that does not load replaces nothing.

#include <plugin/Plugin.h>

#include <forumlink/Singleton.h>

#include <QString>
#include <QStringList>

#include <vector>

// The plug-in folder of the installation the running program belongs to,
// found from the program's file (lib/korvane/plugins/ beside bin/, wherever
// the tree is installed or unpacked); empty when the system does not tell.
// A build folder has none there: its plug-ins are in its own Plugin/.
QString InstalledPluginFolder();
// What a start loads from: PLUGIN_DIR, then InstalledPluginFolder().
QStringList PluginFolders();

class CPluginManager : public Singleton<CPluginManager> {
    friend class Singleton<CPluginManager>;

public:
    // Loads every "*.so" of the folders, in the order above, skipping file
    // names already loaded (by an earlier folder or an earlier call). A
    // library that does not load is skipped and gets no record; the
    // loader's reason goes to stderr. A library's own start-up code runs
    // inside its load, before its record exists.
    void LoadPlugins(const QStringList& folders = PluginFolders());

    // Unloads the record at index: the scan and the operation engine are
    // stopped first (so that no event is firing into the plug-in), then
    // every listener of the module is removed from every core and
    // application event, its settings callback is destroyed and the library
    // closed; the operation engine then takes operations again (the scan
    // stays stopped). False when closing the library failed: the record
    // stays (without listeners).
    bool Unload(size_t index);
    // From the last record to the first, as long as every unload worked;
    // true when no record is left.
    bool UnloadAll();

    const std::vector<CPlugin>& Plugins() const { return m_plugins; }
    // The record of module, or null.
    CPlugin* Find(void* module);

private:
    CPluginManager() = default;
    ~CPluginManager() override;

    // Appends the record of the library at path; false when it does not load.
    bool Load(const QString& path);

    // Stops what may fire events into a plug-in: the scan, then the
    // operation engine, and waits for both to be idle.
    static void StopEngines();

    // Loading, unloading and lookups happen on the window thread only.
    std::vector<CPlugin> m_plugins;
};

extern template class Singleton<CPluginManager>;

// The name a library lists under: the file name without folder and without
// what follows its last "." (all of it when it has none).
QString PluginNameOf(const QString& path);
