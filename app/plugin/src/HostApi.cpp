#include <plugin/HostApi.h>

#include <plugin/PluginManager.h>

#include <base/AppObjects.h>

#include <core/ImageCache.h>
#include <core/KVNOperate.h>
#include <core/KVNScan.h>

#include <dlfcn.h>
#include <link.h>

namespace {

// What GetLog hands out: g_pLog may be null (before the main window, after
// it has closed) while a plug-in's thread still writes; CoreLog drops the
// line then instead of calling through a null pointer.
class CHostLog : public ILog {
public:
    void Log(const QString& html) override { CoreLog(html); }
};

} // namespace

CPlugin* GetPlugin(void* module)
{
    return CPluginManager::GetInstance().Find(module);
}

ILog& GetLog()
{
    static CHostLog s_log;
    return s_log;
}

CUserCache& GetUserCache()
{
    return g_userCache;
}

CTiebaOperate& GetTiebaOperate()
{
    return g_tiebaOperate;
}

CKVNScan& GetScan()
{
    return CKVNScan::GetInstance();
}

CKVNOperate& GetOperate()
{
    return CKVNOperate::GetInstance();
}

QString GetImgCacheDir()
{
    return CImageCache::CACHE_PATH;
}

void* GetPluginModule(const void* address)
{
    // glibc's dlopen handle is the library's link map, which dladdr1 names
    // for any address inside it.
    Dl_info info;
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
        return nullptr;
    return map;
}
