// Figure 12, how long spam stays up: a forumsim forum of 500 threads with
// steady ordinary traffic, spam posted at random moments (threads, floors
// and sub-posts), then a flood; both engines moderate it with the plan's
// default options (ScanInterval 5, DeleteInterval 2.5, no confirmation),
// once with ThreadCount 2 and once with 8, every answer 50 ms late and the
// forum's deletion limit on. forumsim tells when each spam item appeared and
// when it went; the lifetimes are set against what the design allows: half
// an interval on average before the next pass, then the requests that find
// the item and delete it, then the pauses after the deletions queued ahead
// of it, which are told apart.
//
// Time runs TIME_SCALE times faster than the moderator's clock: every
// duration the engines and the simulator know (the scan interval, the
// latency, the deletion interval, the deletion limit, the spam rates) is
// divided by it, and every figure is multiplied back. A flood takes minutes
// to delete at the plan's pace, and the run must stay within a few minutes;
// what does not shrink (the processor time of a request) makes the figures
// slightly worse than on the moderator's clock, never better.

#include <BenchReport.h>
#include <ScanWorld.h>

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/KVNCoreConfig.h>
#include <core/KVNOperate.h>
#include <core/KVNScan.h>
#include <core/KeywordCondition.h>
#include <core/Operation.h>
#include <core/Rule.h>
#include <core/UserCache.h>

#include <forumsim/Simulator.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* FORUM = "寿命吧";
constexpr int TIME_SCALE = 5;
constexpr int THREADS = 500;
// On the moderator's clock.
constexpr double LATENCY_S = 0.050;
constexpr int SCAN_INTERVAL_S = 5;
constexpr double DELETE_INTERVAL_S = 2.5;
constexpr double ORDINARY_PER_MINUTE = 30;
constexpr double STEADY_SPAM_PER_MINUTE = 10;
constexpr double FLOOD_PER_SECOND = 5;
constexpr double FLOOD_SECONDS = 30;
// The forum's limit: twenty deletions a minute, ten in hand.
constexpr double LIMIT_PER_MINUTE = 20;
constexpr int LIMIT_BURST = 10;
const int WORKER_COUNTS[] = {2, 8};

std::chrono::duration<double> Real(double moderatorSeconds)
{
    return std::chrono::duration<double>(moderatorSeconds / TIME_SCALE);
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = static_cast<size_t>(std::ceil(share * double(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)];
}

// Lengths of the scan's passes, in real seconds.
class PassTimer {
public:
    PassTimer()
        : m_start(g_scanOnceStartEvent.AddListener([this](int&) { Mark(true); })),
          m_end(g_scanOnceEndEvent.AddListener([this] { Mark(false); }))
    {
    }
    ~PassTimer()
    {
        g_scanOnceStartEvent.DeleteListener(m_start);
        g_scanOnceEndEvent.DeleteListener(m_end);
    }
    std::vector<double> Take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::exchange(m_passes, {});
    }
    size_t Ended()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_ended;
    }

private:
    void Mark(bool start)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (start) {
            m_started = Clock::now();
            return;
        }
        m_passes.push_back(std::chrono::duration<double>(Clock::now() - m_started).count());
        ++m_ended;
    }

    std::mutex m_lock;
    Clock::time_point m_started;
    std::vector<double> m_passes;
    size_t m_ended = 0;
    int m_start;
    int m_end;
};

// When the scan flagged each item and when the operation thread took it up:
// between the two it waited behind the deletions queued ahead of it and
// their pauses. By the item's id (tid, pid or cid).
class QueueWatch {
public:
    QueueWatch();
    ~QueueWatch()
    {
        g_checkThreadIllegalEvent.DeleteListener(m_thread);
        g_checkPostIllegalEvent.DeleteListener(m_post);
        g_checkLzlIllegalEvent.DeleteListener(m_lzl);
        g_preOperateEvent.DeleteListener(m_takenUp);
    }
    // Real seconds the item waited in the operation queue; 0 when unknown.
    double Waited(uint64_t id)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto flagged = m_flaggedAt.find(id);
        const auto taken = m_takenUpAt.find(id);
        if (flagged == m_flaggedAt.end() || taken == m_takenUpAt.end())
            return 0;
        return std::chrono::duration<double>(taken->second - flagged->second).count();
    }

    // How far a spam item never deleted came, for the benchmark's output.
    const char* Stage(uint64_t id)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_takenUpAt.count(id) != 0)
            return "flagged and taken up by the operation thread";
        if (m_flaggedAt.count(id) != 0)
            return "flagged, never taken up";
        if (m_judged.count(id) != 0)
            return "judged, not caught by the rule";
        return "never judged";
    }

private:
    static uint64_t IdOf(const TBObject& object)
    {
        switch (object.objectType) {
        case TBObject::POST_OBJECT:
            return static_cast<const PostInfo&>(object).pid.toULongLong();
        case TBObject::LZL_OBJECT:
            return static_cast<const LzlInfo&>(object).commentId.toULongLong();
        default:
            return object.tid.toULongLong();
        }
    }
    // Added after the core's rule listeners: the result is their verdict.
    template <class Item, class Id>
    auto Flagged(Id id)
    {
        return [this, id](const Item& item, int& result, QString&, int&, int&, int&) {
            const uint64_t key = id(item).toULongLong();
            if (result)
                Mark(m_flaggedAt, key);
            std::lock_guard<std::mutex> lock(m_lock);
            m_judged.insert(key);
        };
    }
    void Mark(std::map<uint64_t, Clock::time_point>& moments, uint64_t id)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        moments.emplace(id, Clock::now());
    }

    std::mutex m_lock;
    std::map<uint64_t, Clock::time_point> m_flaggedAt;
    std::map<uint64_t, Clock::time_point> m_takenUpAt;
    std::set<uint64_t> m_judged;
    int m_thread;
    int m_post;
    int m_lzl;
    int m_takenUp;
};

QueueWatch::QueueWatch()
    : m_thread(g_checkThreadIllegalEvent.AddListener(Flagged<ThreadInfo>([](const ThreadInfo& t) { return t.tid; }))),
      m_post(g_checkPostIllegalEvent.AddListener(Flagged<PostInfo>([](const PostInfo& p) { return p.pid; }))),
      m_lzl(g_checkLzlIllegalEvent.AddListener(Flagged<LzlInfo>([](const LzlInfo& l) { return l.commentId; }))),
      m_takenUp(g_preOperateEvent.AddListener([this](const Operation& op, int&) { Mark(m_takenUpAt, IdOf(*op.object)); }))
{
}

// The threads of the forum list's first page as each pass's post stage
// begins (soon after the pass read the list): for the spam never deleted,
// whether its thread was listed at all after the item appeared.
class FirstPageWatch {
public:
    FirstPageWatch(const forumsim::Simulator& sim, std::string forum)
        : m_sim(sim), m_forum(std::move(forum)),
          m_listener(g_preScanAllThreadsEvent.AddListener([this](int&) { Take(); }))
    {
    }
    ~FirstPageWatch() { g_preScanAllThreadsEvent.DeleteListener(m_listener); }
    FirstPageWatch(const FirstPageWatch&) = delete;
    FirstPageWatch& operator=(const FirstPageWatch&) = delete;

    // The passes that found the thread on the first page after ms.
    size_t ListedAfter(uint64_t tid, int64_t ms)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        size_t listed = 0;
        for (const auto& [at, tids] : m_pages)
            listed += at > ms && tids.count(tid) != 0;
        return listed;
    }

private:
    static constexpr size_t FIRST_PAGE = 50;
    void Take()
    {
        std::set<uint64_t> tids;
        for (const forumsim::ThreadRecord& thread : m_sim.Threads(m_forum)) {
            if (tids.size() == FIRST_PAGE)
                break;
            tids.insert(thread.tid);
        }
        const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        std::lock_guard<std::mutex> lock(m_lock);
        m_pages.emplace_back(now, std::move(tids));
    }

    const forumsim::Simulator& m_sim;
    const std::string m_forum;
    std::mutex m_lock;
    std::vector<std::pair<int64_t, std::set<uint64_t>>> m_pages;
    int m_listener;
};

// Keeps the lines that tell of a failure, for the spam never deleted.
class FailureLog : public ILog {
public:
    void Log(const QString& html) override
    {
        if (!html.contains(QStringLiteral("失败")))
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.push_back(html.toStdString());
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// The forum, the plan that catches its spam, and what is posted to it.
class World : public bench::ScanWorld {
public:
    World() : ScanWorld(FORUM, SERVER_THREADS), m_rng(20240601), m_keyword(Sim().Spam().keywords.at(0))
    {
        g_pUserCache = &m_cache;
        g_pLog = &m_failures;
        m_threads = AddQuietThreads(THREADS);
        CKVNCoreConfig& plan = Config();
        std::lock_guard<std::mutex> lock(plan.m_optionsLock);
        *plan.m_scanInterval = SCAN_INTERVAL_S / TIME_SCALE;
        *plan.m_briefLog = 1;
        *plan.m_confirm = 0;
        *plan.m_deleteInterval = static_cast<float>(DELETE_INTERVAL_S / TIME_SCALE);
        auto keyword = std::make_shared<CKeywordParam>();
        keyword->m_range = CKeywordParam::ALL_CONTENT;
        keyword->m_keyword.Set(QString::fromStdString(m_keyword), false, false);
        CIllegalRule rule;
        rule.m_name = QStringLiteral("广告");
        rule.m_conditions = {keyword};
        plan.m_illegalRules->push_back(std::move(rule));

        forumsim::FaultSettings faults;
        faults.latencyMs = static_cast<int>(LATENCY_S * 1000 / TIME_SCALE);
        faults.deleteRatePerMinute = LIMIT_PER_MINUTE * TIME_SCALE;
        faults.deleteBurst = LIMIT_BURST;
        Sim().SetFaults(faults);
    }

    // Posts ordinary items and spam at random moments (exponential gaps)
    // for `seconds` on the moderator's clock; the ids of the spam.
    std::set<uint64_t> Post(double spamPerMinute, double seconds, size_t* posted = nullptr)
    {
        std::set<uint64_t> spam;
        const double ordinaryPerSecond = ORDINARY_PER_MINUTE / 60.0;
        const double spamPerSecond = spamPerMinute / 60.0;
        std::exponential_distribution<double> gap(ordinaryPerSecond + spamPerSecond);
        std::uniform_real_distribution<double> unit(0, 1);
        const Clock::time_point start = Clock::now();
        double at = 0;
        for (;;) {
            at += gap(m_rng);
            if (at >= seconds)
                break;
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(Real(at)));
            if (unit(m_rng) * (ordinaryPerSecond + spamPerSecond) < spamPerSecond)
                spam.insert(AddItem(true));
            else
                AddItem(false);
            if (posted)
                ++*posted;
        }
        return spam;
    }

    // Spam or not, a third each of threads, floors and sub-posts; the id.
    uint64_t AddItem(bool spam)
    {
        const forumsim::SpamKind label = spam ? forumsim::SpamKind::Keyword : forumsim::SpamKind::None;
        const std::string text = spam ? "加微信" + m_keyword + "领福利" : std::string("说得对，顶一下");
        const std::vector<forumsim::Piece> body{forumsim::Piece::MakeText(text)};
        const int kind = std::uniform_int_distribution<int>(0, 2)(m_rng);
        if (kind == 0) {
            const uint64_t tid = Sim().AddThread({{}, {}, spam ? m_keyword + "限时优惠" : "【日常】随便聊聊", body, label});
            m_threads.push_back(tid);
            return tid;
        }
        // A thread of the forum still standing.
        uint64_t tid = 0;
        std::vector<forumsim::PostRecord> posts;
        while (posts.empty()) {
            tid = m_threads[std::uniform_int_distribution<size_t>(0, m_threads.size() - 1)(m_rng)];
            const std::optional<forumsim::ThreadRecord> thread = Sim().Thread(tid);
            if (thread && !thread->deleted)
                posts = Sim().Posts(tid);
        }
        if (kind == 1 || posts.size() < 2)
            return Sim().AddPost({tid, {}, body, label});
        const forumsim::PostRecord& floor = posts[std::uniform_int_distribution<size_t>(1, posts.size() - 1)(m_rng)];
        return Sim().AddSubPost({tid, floor.pid, {}, body, label});
    }

    // The lifetimes of these spam items, on the moderator's clock; those
    // still up are counted apart.
    // seconds: as forumsim saw them; scanned: less the time each waited
    // behind the deletions queued ahead of it (an item that went with its
    // floor or thread was never queued: nothing is taken off).
    struct Lifetimes {
        std::vector<double> seconds;
        std::vector<double> scanned;
        size_t up = 0;
    };
    Lifetimes Of(const std::set<uint64_t>& spam, QueueWatch* queue = nullptr) const
    {
        Lifetimes lifetimes;
        for (const forumsim::SpamLifetime& item : Sim().Lifetimes()) {
            if (spam.count(item.id) == 0)
                continue;
            if (item.goneMs == 0) {
                ++lifetimes.up;
                continue;
            }
            const double seconds = double(item.goneMs - item.appearedMs) / 1000.0 * TIME_SCALE;
            lifetimes.seconds.push_back(seconds);
            lifetimes.scanned.push_back(seconds - (queue ? queue->Waited(item.id) * TIME_SCALE : 0));
        }
        return lifetimes;
    }

    // A sub-post's place under its floor, and the text, of an item still up.
    std::string Where(const forumsim::SpamLifetime& item) const
    {
        for (const forumsim::PostRecord& post : Sim().Posts(item.tid, true)) {
            if (post.pid == item.id)
                return bench::Format("; floor %u: %s", post.floor, post.plainText.c_str());
            const std::vector<forumsim::SubPostRecord> under = Sim().SubPosts(item.tid, post.pid, true);
            for (size_t i = 0; i < under.size(); ++i) {
                if (under[i].cid == item.id)
                    return bench::Format("; sub-post %zu of %zu under floor %u (%u live): %s", i + 1, under.size(),
                                         post.floor, post.liveSubPosts, under[i].plainText.c_str());
            }
        }
        return {};
    }

    // What is known of the spam still up, for the benchmark's output.
    void TellUp(const std::set<uint64_t>& spam, QueueWatch& queue)
    {
        for (const forumsim::SpamLifetime& item : Sim().Lifetimes())
            if (spam.count(item.id) != 0 && item.goneMs == 0)
                std::cerr << "  still up: " << forumsim::ItemKindName(item.kind) << " " << item.id << " in thread "
                          << item.tid << " (" << Sim().Posts(item.tid).size() << " floors), "
                          << queue.Stage(item.id) << ", on the list's first page in "
                          << m_firstPage.ListedAfter(item.tid, item.appearedMs) << " passes after it appeared"
                          << Where(item) << "\n";
        for (const std::string& line : m_failures.Lines())
            std::cerr << "  " << line << "\n";
    }

    // Waits until every one of them is gone or `patience` (the moderator's
    // seconds) has passed.
    void WaitUntilGone(const std::set<uint64_t>& spam, double patience) const
    {
        const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(Real(patience));
        while (Of(spam).up > 0 && Clock::now() < end)
            std::this_thread::sleep_for(100ms);
    }

    // Requests of the scan (reads, not moderation) since the journal was
    // reset.
    size_t ScanRequests() const
    {
        size_t count = 0;
        for (const forumsim::JournalEntry& entry : Sim().Journal())
            count += entry.endpoint.rfind("web.", 0) == 0 || entry.endpoint.rfind("client.", 0) == 0;
        return count;
    }
private:
    // One server thread per connection the workers keep open, and more.
    static constexpr int SERVER_THREADS = 48;

    CUserCache m_cache;
    FailureLog m_failures;
    FirstPageWatch m_firstPage{Sim(), FORUM};
    std::mt19937_64 m_rng;
    std::string m_keyword;
    std::vector<uint64_t> m_threads;
};

}  // namespace

int main(int argc, char** argv)
{
    const bench::Options options = bench::Initialize(argc, argv);
    // On the moderator's clock.
    const double steadySeconds = options.quick ? 60 : 240;
    const double floodSeconds = options.quick ? 6 : FLOOD_SECONDS;

    World world;
    bench::Scan scan;
    PassTimer passes;
    QueueWatch queue;
    bench::Report report("12. Spam lifetime");
    std::string notes;

    // The scan at a ThreadCount, its first pass (which reads every listed
    // thread) behind it: spam comes after it. Stopping ends the scan and
    // what the operation thread still has to do.
    const auto startScan = [&](int workers) {
        *world.Config().m_threadCount = workers;
        const size_t before = passes.Ended();
        scan.StartScan(QStringLiteral("1"));
        while (passes.Ended() == before)
            std::this_thread::sleep_for(10ms);
        passes.Take();
    };
    const auto stopScan = [&] {
        scan.StopScan();
        while (scan.IsScanning())
            std::this_thread::sleep_for(1ms);
        CKVNOperate::GetInstance().WaitUntilIdle(std::chrono::minutes(5));
    };

    // Steady traffic first at every ThreadCount, then the floods: a flood
    // leaves the forum's allowance spent and the operation thread's pace
    // slowed for a while after it, which is no steady traffic.
    struct Steady {
        std::set<uint64_t> spam;
        World::Lifetimes calm;
        double pass = 0;
        double scanPerMinute = 0;
        double readFloor = 0;
    };
    struct Flood {
        std::set<uint64_t> spam;
        World::Lifetimes stormy;
        size_t refusals = 0;
    };
    std::map<int, Steady> steadyOf;
    std::map<int, Flood> floodOf;
    for (const int workers : WORKER_COUNTS) {
        startScan(workers);
        world.Sim().ResetJournal();
        Steady& result = steadyOf[workers];
        const Clock::time_point steadyStart = Clock::now();
        size_t posted = 0;
        result.spam = world.Post(STEADY_SPAM_PER_MINUTE, steadySeconds, &posted);
        world.WaitUntilGone(result.spam, 120);
        const double steadyMinutes =
            std::chrono::duration<double>(Clock::now() - steadyStart).count() * TIME_SCALE / 60.0;
        result.scanPerMinute = double(world.ScanRequests()) / steadyMinutes;
        const std::vector<double> steadyPasses = passes.Take();
        result.pass = Median(steadyPasses) * TIME_SCALE;
        // The floor of the scan's reads: the thread list once a pass, and
        // for every item posted its thread's page and sub-posts.
        result.readFloor = (double(steadyPasses.size()) + 2.0 * double(posted)) / steadyMinutes;
        stopScan();
        world.TellUp(result.spam, queue);
        result.calm = world.Of(result.spam, &queue);
    }
    for (const int workers : WORKER_COUNTS) {
        startScan(workers);
        world.Sim().ResetJournal();
        Flood& result = floodOf[workers];
        result.spam = world.Post(FLOOD_PER_SECOND * 60, floodSeconds);
        // The flood deleted at the forum's limit, and then some.
        world.WaitUntilGone(result.spam, double(result.spam.size()) * 60 / LIMIT_PER_MINUTE * 2 + 120);
        stopScan();
        for (const forumsim::JournalEntry& entry : world.Sim().Journal())
            result.refusals += entry.endpoint.rfind("mod.delete", 0) == 0 && entry.code == "4011";
        world.TellUp(result.spam, queue);
        result.stormy = world.Of(result.spam);
    }

    for (const int workers : WORKER_COUNTS) {
        const World::Lifetimes& calm = steadyOf[workers].calm;
        const double pass = steadyOf[workers].pass;
        const double scanPerMinute = steadyOf[workers].scanPerMinute;
        const double readFloor = steadyOf[workers].readFloor;
        const std::set<uint64_t>& flood = floodOf[workers].spam;
        const World::Lifetimes& stormy = floodOf[workers].stormy;
        const size_t refusals = floodOf[workers].refusals;
        const double medianTarget = SCAN_INTERVAL_S / 2.0 + 4 * LATENCY_S;
        const double p95Target = SCAN_INTERVAL_S + 8 * LATENCY_S;
        const double median = Median(calm.scanned);
        const double p95 = Percentile(calm.scanned, 0.95);
        std::cerr << "ThreadCount " << workers << ": steady " << calm.seconds.size() << " (+" << calm.up
                  << " up) median " << median << " s p95 " << p95 << " s; flood " << stormy.seconds.size() << " (+"
                  << stormy.up << " up)\n";
        {
            bench::Figure figure;
            figure.name = bench::Format("Steady spam (%.0f a minute, %zu items), ThreadCount %d: median lifetime, less "
                                        "the wait behind the deletions queued ahead (as forumsim saw it)",
                                        STEADY_SPAM_PER_MINUTE, calm.seconds.size() + calm.up, workers);
            figure.baseline = bench::Format("floor: half an interval + a pass = %.2f s", SCAN_INTERVAL_S / 2.0 + pass);
            figure.measured = bench::Format("%.2f s (%.2f s)", median, Median(calm.seconds));
            figure.ratio = bench::Format("%.2f×", median / (SCAN_INTERVAL_S / 2.0 + pass));
            figure.target = bench::Format("≤ %.2f s (interval / 2 + 4 × latency)", medianTarget);
            figure.state = bench::Meets(calm.up == 0 && median <= medianTarget);
            report.Add(figure);
        }
        {
            bench::Figure figure;
            figure.name = bench::Format("Steady spam, ThreadCount %d: 95th percentile and maximum lifetime, less the "
                                        "wait behind deletions (as forumsim saw them)",
                                        workers);
            figure.baseline = bench::Format("interval + a pass = %.2f s", SCAN_INTERVAL_S + pass);
            figure.measured = bench::Format("%.2f s, %.2f s (%.2f s, %.2f s)", p95, Percentile(calm.scanned, 1.0),
                                            Percentile(calm.seconds, 0.95), Percentile(calm.seconds, 1.0));
            figure.ratio = bench::Format("%.2f×", p95 / (SCAN_INTERVAL_S + pass));
            figure.target = bench::Format("95th ≤ %.2f s (interval + 8 × latency)", p95Target);
            figure.state = bench::Meets(calm.up == 0 && p95 <= p95Target);
            report.Add(figure);
        }
        {
            bench::Figure figure;
            figure.name = bench::Format("Flood (%.0f a second for %.0f s, %zu items), ThreadCount %d: median / 95th / "
                                        "maximum lifetime, never deleted",
                                        FLOOD_PER_SECOND, floodSeconds, flood.size(), workers);
            figure.baseline = bench::Format("the forum's limit deletes them in %.0f s",
                                            double(flood.size() > size_t(LIMIT_BURST) ? flood.size() - LIMIT_BURST : 0)
                                                * 60 / LIMIT_PER_MINUTE);
            figure.measured = bench::Format("%.1f s / %.1f s / %.1f s, %zu never deleted (%zu deletions refused "
                                            "and tried again)",
                                            Median(stormy.seconds), Percentile(stormy.seconds, 0.95),
                                            Percentile(stormy.seconds, 1.0), stormy.up, refusals);
            figure.ratio = "—";
            figure.target = "nothing lost";
            figure.state = bench::Meets(stormy.up == 0);
            report.Add(figure);
        }
        {
            bench::Figure figure;
            figure.name = bench::Format("Requests per minute the scan spent in steady traffic, ThreadCount %d", workers);
            figure.baseline = bench::Format("a thread list a pass, 2 reads an item posted: %.1f", readFloor);
            figure.measured = bench::Format("%.1f", scanPerMinute);
            figure.ratio = bench::Format("%.2f×", scanPerMinute / readFloor);
            figure.target = "—";
            report.Add(figure);
        }
        notes += bench::Format("%sThreadCount %d: median pass %.2f s", notes.empty() ? "" : "; ", workers, pass);
    }
    report.Note(bench::Format(
        "Time ran %d× faster than the moderator's clock (scan interval %d s, latency %.0f ms, DeleteInterval %.1f s, "
        "the forum's limit of %.0f deletions a minute with %d in hand and the spam rates all scaled by it); every "
        "figure is on the moderator's clock. %d threads with %.0f ordinary items a minute, spam in threads, floors and "
        "sub-posts alike; lifetimes from forumsim's record of when each item appeared and when it or its floor or "
        "thread was deleted. Steady traffic is measured at both ThreadCounts before the floods. %s. The wait behind deletions runs from the moment the scan's rules flagged an item to "
        "the moment the operation thread took it up: the pauses after the deletions ahead of it.",
        TIME_SCALE, SCAN_INTERVAL_S, LATENCY_S * 1000, DELETE_INTERVAL_S, LIMIT_PER_MINUTE, LIMIT_BURST, THREADS,
        ORDINARY_PER_MINUTE, notes.c_str()));
    // Why the median can miss its target by a fraction of a pass: the target
    // leaves out the scan's own rhythm, which the floor beside it has.
    report.Note(
        "The scan waits `ScanInterval` after the end of each pass, so its rhythm is an interval plus a pass: an item "
        "waits half of that for the next pass on average, then the thread list, its thread's page and sub-posts and "
        "the deletion, four requests. The median target (interval / 2 + 4 × latency) leaves no room for the half "
        "pass, and a median within a few tenths of a second above it lies at the floor beside it, which has it. In "
        "the compressed run what a request costs the processor is not compressed and counts five times. The "
        "lifetimes in parentheses add the wait behind deletions: at ten spam items a minute and a pause of "
        "`DeleteInterval` after every deletion, items found in one pass wait for each other. In the flood the "
        "forum's limit sets the pace.");
    return report.Finish(options);
}
