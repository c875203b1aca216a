#include <plugin/PluginManager.h>

#include <base/AppEvents.h>
#include <base/Paths.h>
#include <base/Session.h>

#include <core/CoreEvents.h>
#include <core/KVNOperate.h>
#include <core/KVNScan.h>

#include <helper/ThreadHelper.h>

#include <update/Update.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <set>

#include <dlfcn.h>

template class Singleton<CPluginManager>;

namespace {

void RemoveListenersOf(void* module)
{
    for (const std::vector<EventBase*>* registry : {&g_kvnCoreEvents, &g_kvnEvents}) {
        for (EventBase* event : *registry)
            event->DeleteListenersOf(module);
    }
}

} // namespace

QString PluginNameOf(const QString& path)
{
    const QString file = QFileInfo(path).fileName();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? file : file.left(dot);
}

// Records still here at static destruction are those whose unload failed at
// exit: trying again then would reach engines that may be gone already, and
// the process's end releases the libraries anyway.
CPluginManager::~CPluginManager() = default;

QString InstalledPluginFolder()
{
    const QString programFolder = ProgramFileFolder();
    return programFolder.isEmpty() ? QString()
                                   : QDir::cleanPath(programFolder + QStringLiteral("/" KORVANE_BIN_TO_PLUGINDIR));
}

QStringList PluginFolders()
{
    QStringList folders{PLUGIN_DIR};
    const QString installed = InstalledPluginFolder();
    if (!installed.isEmpty())
        folders << installed;
    return folders;
}

void CPluginManager::LoadPlugins(const QStringList& folders)
{
    // File names already loaded: a user's copy of a shipped plug-in takes
    // its place, and two copies of one plug-in would both subscribe.
    std::set<QString> loaded;
    for (const CPlugin& record : m_plugins)
        loaded.insert(QFileInfo(record.m_path).fileName());
    for (const QString& folder : folders) {
        const QDir dir(folder);
        QStringList files = dir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::NoSort);
        std::sort(files.begin(), files.end(),
                  [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
        for (const QString& file : files) {
            if (loaded.count(file) == 0 && Load(dir.absoluteFilePath(file)))
                loaded.insert(file);
        }
    }
}

bool CPluginManager::Load(const QString& path)
{
    // Every symbol resolved now: a plug-in built against another version
    // of the program fails here, not in the middle of a scan.
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = dlerror();
        std::fprintf(stderr, "korvane: plug-in not loaded: %s\n", reason ? reason : path.toLocal8Bit().constData());
        return false;
    }
    CPlugin record;
    record.m_path = path;
    record.m_module = module;
    record.m_pluginName = PluginNameOf(path);
    m_plugins.push_back(std::move(record));
    return true;
}

bool CPluginManager::Unload(size_t index)
{
    if (index >= m_plugins.size())
        return false;
    CPlugin& record = m_plugins[index];
    if (record.m_module) {
        // A firing event holds its own copy of the listeners: only once
        // nothing fires can removing them keep the plug-in's code from
        // being called.
        StopEngines();
        RemoveListenersOf(record.m_module);
        // Both may hold code or data of the library.
        record.m_onConfig = nullptr;
        record.m_description.clear();
        const bool closed = dlclose(record.m_module) == 0;
        if (!closed) {
            const char* reason = dlerror();
            std::fprintf(stderr, "korvane: plug-in not unloaded: %s: %s\n", record.m_path.toLocal8Bit().constData(),
                         reason ? reason : "");
        }
        // The scan stays stopped: the moderator starts it again.
        CKVNOperate::GetInstance().ResumeOperations();
        if (!closed)
            return false;
    }
    m_plugins.erase(m_plugins.begin() + std::ptrdiff_t(index));
    return true;
}

bool CPluginManager::UnloadAll()
{
    // Later plug-ins may use what earlier ones set up: they go first.
    while (!m_plugins.empty()) {
        if (!Unload(m_plugins.size() - 1))
            return false;
    }
    return true;
}

CPlugin* CPluginManager::Find(void* module)
{
    if (!module)
        return nullptr;
    auto found = std::find_if(m_plugins.begin(), m_plugins.end(),
                              [module](const CPlugin& record) { return record.m_module == module; });
    return found == m_plugins.end() ? nullptr : &*found;
}

void CPluginManager::StopEngines()
{
    StopScanAndWait();
    StopOperationsAndWait();
}
