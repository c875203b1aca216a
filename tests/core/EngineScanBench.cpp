// How fast a pass over changed threads is against a slow service, what the
// engine costs while it waits between passes, and how many requests one
// thread costs. Prints its figures; not a test.
//
//   engine-scan-bench [latency-ms] [workers] [changed-threads]

#include "EngineTestSupport.h"

#include <ctime>
#include <cstdio>
#include <cstdlib>

using namespace engine_test;

namespace {

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

size_t WorkerRequests(const EngineWorld& world)
{
    return world.Requests("web.post").size() + world.Requests("web.comments").size();
}

}  // namespace

int main(int argc, char** argv)
{
    const int latencyMs = argc > 1 ? std::atoi(argv[1]) : 50;
    const int workers = argc > 2 ? std::atoi(argv[2]) : 8;
    const int changed = argc > 3 ? std::atoi(argv[3]) : 50;

    EngineWorld world;
    *world.config.m_threadCount = workers;
    for (int i = 0; i < changed; ++i) {
        const uint64_t tid = world.Thread("【日常】第" + std::to_string(i) + "帖", "今天天气不错");
        for (int k = 0; k < 40; ++k)
            world.SubPost(tid, world.Post(tid, "顶一下"), "楼中楼");
    }
    TestScan scan;
    RunPasses(scan, 1);
    const double firstPassRequests = static_cast<double>(WorkerRequests(world)) / changed;

    // Every thread gets a new reply, then one pass against the slow service.
    for (const forumsim::ThreadRecord& thread : world.sim.Threads())
        world.Post(thread.tid, "新回复");
    forumsim::FaultSettings faults;
    faults.latencyMs = latencyMs;
    world.sim.SetFaults(faults);
    world.sim.ResetJournal();
    const auto start = std::chrono::steady_clock::now();
    RunPasses(scan, 1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const size_t requests = WorkerRequests(world);
    const double floor = (static_cast<double>(requests) / workers + 1) * latencyMs / 1000.0;

    // The wait between passes.
    world.sim.SetFaults({});
    *world.config.m_scanInterval = 600;
    scan.StartScan(QStringLiteral("1"));
    std::this_thread::sleep_for(1s);  // the pass itself
    const double cpuBefore = ProcessCpuSeconds();
    std::this_thread::sleep_for(5s);
    const double waitingCpu = (ProcessCpuSeconds() - cpuBefore) / 5;
    scan.StopScan();
    while (scan.IsScanning())
        std::this_thread::sleep_for(1ms);

    std::printf("changed threads %d, workers %d, latency %d ms\n", changed, workers, latencyMs);
    std::printf("pass over changed threads: %.3f s; floor of its own requests: %.3f s; ratio %.2f\n", seconds, floor,
                seconds / floor);
    std::printf("worker requests per new thread (page 1 and its sub-posts): %.2f\n", firstPassRequests);
    std::printf("worker requests per changed thread: %.2f\n", static_cast<double>(requests) / changed);
    std::printf("CPU while waiting between passes: %.2f%% of one core (the whole process, simulator included)\n",
                waitingCpu * 100);
    return 0;
}
