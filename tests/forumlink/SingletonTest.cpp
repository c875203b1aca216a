// One instance per process: for the library's own callers, for threads
// racing to create it, and for a plug-in loaded at run time.

#include <forumlink/ServiceSettings.h>
#include <forumlink/Singleton.h>
#include <forumlink/TiebaClawerClient.h>
#include <forumlink/TiebaClawerProxy.h>
#include <forumlink/TiebaClawerWeb.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Checks that Singleton gives one instance per process, first under a thread race and then across
// a dlopen boundary. SlowToBuild counts its constructions in g_constructed and builds slowly, so
// that threads overlap inside GetInstance. The plug-in test compares addresses the module returns
// with those this program sees.
std::atomic<int> g_constructed{0};

class SlowToBuild : public Singleton<SlowToBuild> {
    friend class Singleton<SlowToBuild>;
    SlowToBuild()
    {
        ++g_constructed;
        // Long enough for every racing thread to arrive while this one builds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
};

TEST(Singleton, ThreadsRacingToFirstUseGetOneInstance)
{
    constexpr int THREADS = 8;
    // One slot per thread, sized before any thread starts, so the writes need no lock; the joins
    // below must finish before the slots are read.
    std::vector<SlowToBuild*> seen(THREADS, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back([&seen, i] { seen[i] = &SlowToBuild::GetInstance(); });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(g_constructed, 1);
    for (SlowToBuild* instance : seen)
        EXPECT_EQ(instance, seen.front());
}

struct ModuleCloser {
    void operator()(void* module) const { dlclose(module); }
};

TEST(Singleton, PluginLoadedAtRunTimeSeesTheProgramsInstances)
{
    // The handle must outlive the probe calls, because dlclose may unmap their code. A failed
    // dlopen leaves the pointer null, and unique_ptr then skips the closer.
    const std::unique_ptr<void, ModuleCloser> module(
        dlopen(KORVANE_LIB_DIR "/" SINGLETON_PROBE_MODULE, RTLD_NOW | RTLD_LOCAL));
    ASSERT_TRUE(module) << dlerror();

    const struct {
        const char* probe;
        const void* here;
    } cases[] = {
        {"ProbeProxyInstance", &TiebaClawerProxy::GetInstance()},
        {"ProbeWebInstance", &TiebaClawerWeb::GetInstance()},
        {"ProbeClientInstance", &TiebaClawerClient::GetInstance()},
        {"ProbeServiceInstance", &CServiceSettings::GetInstance()},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.probe);
        // Lookup by plain name works because the probes are exported as extern "C".
        const auto probe = reinterpret_cast<void* (*)()>(dlsym(module.get(), row.probe));
        ASSERT_NE(probe, nullptr) << dlerror();
        EXPECT_EQ(probe(), row.here);
    }
}

} // namespace
