// Figure 4, the scan: one pass over a forumsim forum whose 50 listed
// threads all have a new reply, every answer 50 ms late, with 1, 4, 8 and
// 16 workers. The pass's wall time is set against the floor its own
// requests set (the thread list, then the workers' requests spread evenly
// over the workers, each one latency long); the requests per changed thread
// are counted, repeated ones among them; and the processor time of the
// whole process is taken while the scan waits between passes.

#include <BenchReport.h>
#include <PassClock.h>
#include <ScanWorld.h>

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/ILog.h>
#include <core/KVNCoreConfig.h>
#include <core/KVNScan.h>
#include <core/UserCache.h>

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaClawerProxy.h>
#include <forumlink/TiebaOperate.h>
#include <forumsim/Simulator.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// World seeds this many threads, each measured pass changes all of them, and main divides the
// workers' requests by it to get the cost per thread.
constexpr int THREADS = 50;
constexpr int LATENCY_MS = 50;
const int WORKER_COUNTS[] = {1, 4, 8, 16};

using bench::PassClock;
using bench::Scan;

// Sums the processor time of all threads of the process, so the simulator's threads count as well.
// Only the difference between two readings is useful.
double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The forum of 50 listed threads of one page of floors with sub-posts
// each; the replies the passes add keep them within one page.
class World : public bench::ScanWorld {
public:
    World() : ScanWorld("扫描吧", SERVER_THREADS), m_threads(AddQuietThreads(THREADS))
    {
        g_pUserCache = &m_cache;
    }

    void ChangeEveryThread()
    {
        for (const uint64_t tid : m_threads)
            Sim().AddPost({tid, {}, {forumsim::Piece::MakeText("新回复")}});
    }

    struct Floor {
        uint64_t tid = 0;
        uint64_t pid = 0;
    };
    // A new thread whose second floor holds subPosts sub-posts.
    Floor AddFloorThread(int subPosts)
    {
        Floor floor;
        floor.tid = Sim().AddThread({{}, {}, "【水楼】楼中楼", {forumsim::Piece::MakeText("一楼")}});
        floor.pid = Sim().AddPost({floor.tid, {}, {forumsim::Piece::MakeText("二楼")}});
        for (int i = 0; i < subPosts; ++i)
            AddSubPost(floor);
        return floor;
    }
    void AddSubPost(const Floor& floor)
    {
        Sim().AddSubPost({floor.tid, floor.pid, {}, {forumsim::Piece::MakeText("楼中楼")}});
    }
    // Requests of the journal other than the thread list's.
    size_t WorkerRequests() const
    {
        size_t count = 0;
        for (const forumsim::JournalEntry& entry : Sim().Journal())
            count += entry.endpoint != "web.forum" && entry.endpoint != "client.frs";
        return count;
    }

    // The requests a changed thread costs when page 1 is fetched and then
    // parsed again from its source, the source's sub-posts read once more.
    double RequestsWithPageOneParsedAgain()
    {
        Sim().ResetJournal();
        const QString fid = Forum().GetForumID();
        for (const uint64_t tid : m_threads) {
            std::vector<PostInfo> posts;
            std::vector<LzlInfo> lzls;
            AdditionalThreadInfo addition;
            const QString thread = QString::number(tid);
            TiebaClawer& reader = TiebaClawerProxy::GetInstance();
            if (reader.GetPosts(fid, thread, QStringLiteral("1"), posts, lzls, &addition) != TiebaClawer::POSTS_OK ||
                reader.GetPosts(fid, thread, QStringLiteral("1"), addition.pageSource, posts, lzls, nullptr) !=
                    TiebaClawer::POSTS_OK)
                throw std::runtime_error("a simulated thread cannot be read");
        }
        return double(Sim().Journal().size()) / double(m_threads.size());
    }

private:
    // One server thread per connection the workers keep open, and more.
    static constexpr int SERVER_THREADS = 48;

    CUserCache m_cache;
    std::vector<uint64_t> m_threads;
};

// One pass's result. listRequests and workerRequests together make up the whole journal, and floor
// is derived from them.
struct PassFigures {
    double seconds = 0;
    double floor = 0;
    size_t listRequests = 0;
    size_t workerRequests = 0;
    size_t repeated = 0;
    std::map<std::string, size_t> byEndpoint;
};

// Expects a stopped scan and leaves it stopped. The replies are added and the journal cleared
// before the delay is switched on, so the entries read afterwards are those of the pass; the delay
// is then removed for whatever follows.
PassFigures Measure(World& world, Scan& scan, PassClock& clock, int workers)
{
    world.ChangeEveryThread();
    world.Sim().ResetJournal();
    world.SetLatency(LATENCY_MS);
    PassFigures figures;
    figures.seconds = clock.OnePass(scan);
    world.SetLatency(0);
    std::set<std::string> seen;
    for (const forumsim::JournalEntry& entry : world.Sim().Journal()) {
        ++figures.byEndpoint[entry.endpoint];
        // These two endpoints count as the thread list; every other request is put down to the
        // workers.
        if (entry.endpoint == "web.forum" || entry.endpoint == "client.frs")
            ++figures.listRequests;
        else
            ++figures.workerRequests;
        // Two requests are the same when endpoint, path, query and body all match. The first is
        // not counted, so three equal ones add 2.
        if (!seen.insert(entry.endpoint + " " + entry.path + "?" + entry.query + " " + entry.body).second)
            ++figures.repeated;
    }
    // Rounds up, since the busiest worker sets the time. With 100 worker requests and 8 workers it
    // is (100 + 7) / 8 = 13; one list request then makes the floor (1 + 13) × 50 ms = 0.7 s.
    const size_t perWorker = (figures.workerRequests + size_t(workers) - 1) / size_t(workers);
    figures.floor = double(figures.listRequests + perWorker) * LATENCY_MS / 1000.0;
    return figures;
}

}  // namespace

int main(int argc, char** argv)
{
    const bench::Options options = bench::Initialize(argc, argv);
    const int repetitions = options.quick ? 1 : 3;

    World world;
    Scan scan;
    PassClock clock;
    bench::Report report("4. Scan");
    std::string endpoints;
    double requestsPerThread = 0;
    size_t repeated = 0;

    // The first pass reads every thread; later ones only the changed.
    clock.OnePass(scan);
    for (const int workers : WORKER_COUNTS) {
        *world.Config().m_threadCount = workers;
        std::vector<PassFigures> passes;
        for (int i = 0; i < repetitions; ++i)
            passes.push_back(Measure(world, scan, clock, workers));
        std::sort(passes.begin(), passes.end(),
                  [](const PassFigures& a, const PassFigures& b) { return a.seconds / a.floor < b.seconds / b.floor; });
        const PassFigures& median = passes[passes.size() / 2];
        std::cerr << workers << " workers: " << median.seconds << " s, floor " << median.floor << " s\n";
        bench::Figure figure;
        figure.name = bench::Format("Pass over %d changed threads, %d ms latency, ThreadCount %d", THREADS,
                                    LATENCY_MS, workers);
        figure.baseline = bench::Format("floor of its %zu requests: %.2f s", median.listRequests + median.workerRequests,
                                        median.floor);
        figure.measured = bench::Format("%.2f s", median.seconds);
        figure.ratio = bench::Format("%.2f×", median.seconds / median.floor);
        figure.target = "≤ 1.3×";
        figure.state = bench::Meets(median.seconds / median.floor <= 1.3);
        report.Add(figure);
        requestsPerThread = double(median.workerRequests) / THREADS;
        repeated = median.repeated;
        endpoints.clear();
        for (const auto& [endpoint, count] : median.byEndpoint)
            endpoints += bench::Format("%s%s %zu", endpoints.empty() ? "" : ", ", endpoint.c_str(), count);
    }
    {
        bench::Figure figure;
        const double parsedAgain = world.RequestsWithPageOneParsedAgain();
        figure.name = "Requests per changed thread (the workers')";
        figure.baseline = bench::Format("page 1 parsed again from its source: %.2f", parsedAgain);
        figure.measured = bench::Format("%.2f (%zu repeated in the pass)", requestsPerThread, repeated);
        figure.ratio = bench::Format("%.2f×", requestsPerThread / parsedAgain);
        figure.target = "—";
        report.Add(figure);
    }

    // A floor of 25 sub-posts: the sub-post answer lists ten of them, the
    // floor's own pages the rest, and only pages not read before are read.
    {
        const int SUB_POSTS = 25;
        const World::Floor floor = world.AddFloorThread(SUB_POSTS);
        world.Sim().ResetJournal();
        clock.OnePass(scan);
        const size_t firstRead = world.WorkerRequests();
        world.Sim().ResetJournal();
        clock.OnePass(scan);
        const size_t quiet = world.WorkerRequests();
        world.AddSubPost(floor);
        world.Sim().ResetJournal();
        clock.OnePass(scan);
        const size_t oneMore = world.WorkerRequests();
        bench::Figure figure;
        figure.name = bench::Format("Requests per changed thread with one floor of %d sub-posts", SUB_POSTS);
        figure.baseline = "a thread whose floors the sub-post answer lists whole: 2.00";
        figure.measured = bench::Format("%zu at first (page, sub-post answer, floor pages 2 and 3); %zu after one "
                                        "sub-post more; %zu in a pass without change",
                                        firstRead, oneMore, quiet);
        figure.ratio = bench::Format("%.2f×", double(firstRead) / 2.0);
        figure.target = "—";
        report.Add(figure);
    }

    // The wait between passes: the scan thread sleeps until the interval
    // ends or a stop comes.
    *world.Config().m_threadCount = 8;
    clock.FirstPass(scan);
    const double seconds = options.quick ? 1.0 : 3.0;
    const double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double waiting = (ProcessCpuSeconds() - before) / seconds;
    PassClock::Stop(scan);
    {
        bench::Figure figure;
        figure.name = "Processor time while the scan waits between passes";
        figure.baseline = "—";
        figure.measured = bench::Format("%.2f %% of a core", waiting * 100);
        figure.ratio = "—";
        figure.target = "< 5 %";
        figure.state = bench::Meets(waiting < 0.05);
        report.Add(figure);
    }
    report.Note("Requests of the last pass with 16 workers, by endpoint: " + endpoints +
                ". A changed thread of one page costs its page and its sub-posts: page 1, which tells the page "
                "count, is judged as first read; parsed again from its source (the baseline, measured on the same "
                "threads) it would read its sub-posts a second time. The floor is (list requests + ⌈worker requests / ThreadCount⌉) × 50 ms: the thread list comes "
                "first, then each worker's requests one after another. Passes are timed from the scan's pass-start "
                "event to its pass-end event; each figure is the median of " +
                std::to_string(repetitions) +
                " passes. Processor time is that of the whole process (the simulator included) over " +
                bench::Format("%.0f", seconds) + " s of waiting.");
    return report.Finish(options);
}
