#include <plugin/PluginManager.h>

#include <base/AppEvents.h>
#include <base/Paths.h>

#include <core/CoreEvents.h>
#include <core/KVNOperate.h>
#include <core/KVNScan.h>

#include <helper/ThreadHelper.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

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

void CPluginManager::LoadPlugins(const QString& folder)
{
    const QDir dir(folder.isEmpty() ? PLUGIN_DIR : folder);
    QStringList files = dir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::NoSort);
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    for (const QString& file : files) {
        const QString path = dir.absoluteFilePath(file);
        // Every symbol resolved now: a plug-in built against another version
        // of the program fails here, not in the middle of a scan.
        void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* reason = dlerror();
            std::fprintf(stderr, "korvane: plug-in not loaded: %s\n", reason ? reason : path.toLocal8Bit().constData());
            continue;
        }
        CPlugin record;
        record.m_path = path;
        record.m_module = module;
        record.m_pluginName = PluginNameOf(path);
        m_plugins.push_back(std::move(record));
    }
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
    CKVNScan& scan = CKVNScan::GetInstance();
    scan.StopScan();
    while (scan.IsScanning())
        Delay(100);
    // Operations still queued are dropped unperformed: the next start judges
    // their items again.
    CKVNOperate& operate = CKVNOperate::GetInstance();
    operate.StopOperations();
    operate.WaitUntilIdle();
}
