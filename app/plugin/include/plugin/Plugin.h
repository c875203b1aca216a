#pragma once
// The record of one loaded plug-in library. The host fills the first three
// fields when it loads the library; the plug-in fills the other two when it
// handles g_mainDialogPostInitEvent (until then the record shows only the
// name).

#include <QString>

#include <functional>

struct CPlugin {
    // Full path of the library file as found in the plug-in folder.
    QString m_path;
    // The dlopen handle: the key of GetPlugin and of the plug-in's listeners.
    void* m_module = nullptr;
    // The file name without folder and extension: everything before the
    // last ".", so "a.b.so" lists as "a.b".
    QString m_pluginName;

    // Shown in the plug-in window when the plug-in is selected.
    QString m_description;
    // Opens the plug-in's settings; called on the window thread.
    std::function<void()> m_onConfig;
};
