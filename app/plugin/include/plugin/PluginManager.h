#pragma once
// The loaded plug-ins. LoadPlugins runs at start-up, before the main window
// exists; UnloadAll at exit, after the rules and condition editors (which
// may hold plug-in code) were emptied.
//
// Load order is the order of the file names (byte order of their UTF-8
// text): a directory listing on Linux comes in no order at all, and a
// plug-in whose listeners must run before another's is named to sort first.

#include <plugin/Plugin.h>

#include <forumlink/Singleton.h>

#include <QString>

#include <vector>

class CPluginManager : public Singleton<CPluginManager> {
    friend class Singleton<CPluginManager>;

public:
    // Loads every "*.so" of folder (PLUGIN_DIR of the working directory by
    // default). A library that does not load is skipped and gets no record;
    // the loader's reason goes to stderr. A library's own start-up code runs
    // inside its load, before its record exists.
    void LoadPlugins(const QString& folder = QString());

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
