// Figure 10, the moderation history: what recording costs a scan pass
// against forumsim with 50 ms latency (the same passes with and without the
// recorder, alternating), how fast the writer stores 100 000 verdicts, how
// long a replay of 100 000 stored items with a plan of 100 rules takes, and
// how long the statistics of 1 000 000 stored items take.

#include <BenchReport.h>
#include <PassClock.h>
#include <ScanWorld.h>

#include "../judging/JudgingCorpus.h"

#include <history/HistoryDatabase.h>
#include <history/HistoryRecorder.h>
#include <history/HistoryReplay.h>

#include <core/CoreGlobals.h>
#include <core/KVNCoreConfig.h>
#include <core/UserCache.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int THREADS = 50;
constexpr int LATENCY_MS = 50;
constexpr int WORKERS = 8;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::unique_ptr<CHistoryDatabase> OpenIn(const QTemporaryDir& folder, const char* name)
{
    CHistoryDatabase::OpenReport report;
    auto db = CHistoryDatabase::Open(folder.filePath(QString::fromLatin1(name)), QStringLiteral("测试"), &report);
    if (!db)
        throw std::runtime_error("no database: " + report.error.toStdString());
    return db;
}

// A verdict as the recorder makes it of a post; every tenth one flagged.
HistoryJudged Verdict(const PostInfo& source, int64_t id, int64_t time)
{
    auto post = std::make_shared<PostInfo>(source);
    post->tid = QString::number(id / 30);
    post->pid = QString::number(id);
    post->floor = QString::number(id % 30 + 2);
    HistoryJudged record;
    record.object = std::move(post);
    record.threadTitle = QStringLiteral("【日常】第%1帖").arg(id / 30);
    record.verdict.judgedAt = time;
    if (id % 10 == 0) {
        record.verdict.flagged = true;
        record.verdict.ruleName = QStringLiteral("规则 %1").arg(id % 100);
        record.verdict.message = QStringLiteral("<font color=red> 触发违规规则 </font>") + record.verdict.ruleName;
    }
    return record;
}

// Passes over a forum of 50 threads, each read whole as at the first
// pass (a cache of its own each time), with and without the recorder.
void RecordingCost(bench::Report& report, int repetitions)
{
    bench::ScanWorld world("历史吧", 48);
    world.AddQuietThreads(THREADS);
    *world.Config().m_threadCount = WORKERS;
    QTemporaryDir folder;
    bench::Scan scan;
    bench::PassClock clock;
    const auto pass = [&] {
        CUserCache cache;
        g_pUserCache = &cache;
        world.SetLatency(LATENCY_MS);
        const double seconds = clock.OnePass(scan);
        world.SetLatency(0);
        g_pUserCache = nullptr;
        return seconds;
    };
    pass();  // connections and pages warmed up
    std::vector<double> without;
    std::vector<double> with;
    uint64_t records = 0;
    for (int i = 0; i < repetitions; ++i) {
        without.push_back(pass());
        CHistoryRecorder::Settings settings;
        settings.path = folder.filePath(QStringLiteral("history.sqlite"));
        settings.forum = QStringLiteral("历史吧");
        CHistoryRecorder recorder(std::move(settings));
        with.push_back(pass());
        recorder.Flush();
        records = recorder.Count().written;
    }
    const double base = Median(without);
    const double recorded = Median(with);
    std::cerr << "pass without " << base << " s, with " << recorded << " s\n";
    bench::Figure figure;
    figure.name = bench::Format("Scan pass over %d threads (%llu records), %d ms latency, ThreadCount %d, recorded",
                                THREADS, static_cast<unsigned long long>(records), LATENCY_MS, WORKERS);
    figure.baseline = bench::Format("the same pass unrecorded: %.3f s", base);
    figure.measured = bench::Format("%.3f s", recorded);
    figure.ratio = bench::Format("%+.1f %%", (recorded / base - 1) * 100);
    figure.target = "< +5 %";
    figure.state = bench::Meets(recorded / base < 1.05);
    report.Add(figure);
}

// The writer's pace: verdicts handed in as fast as one thread can, timed
// until the last is on disk. shortest and longest bound the posts' lengths
// (log-uniform between them, cut from the corpus's posts); 0 keeps them whole.
double Inserting(const judging::Corpus& corpus, int repetitions, int shortest, int longest, double* meanLength)
{
    constexpr int64_t VERDICTS = 100000;
    std::mt19937_64 random(11);
    std::vector<double> seconds;
    for (int i = 0; i < repetitions; ++i) {
        QTemporaryDir folder;
        std::vector<HistoryJudged> verdicts;
        verdicts.reserve(VERDICTS);
        const int64_t now = QDateTime::currentSecsSinceEpoch();
        size_t characters = 0;
        for (int64_t id = 0; id < VERDICTS; ++id) {
            PostInfo post = corpus.posts[size_t(id) % corpus.posts.size()];
            if (longest > 0) {
                const double length = std::exp(std::uniform_real_distribution<double>(
                    std::log(double(shortest)), std::log(double(longest)))(random));
                post.content.truncate(qsizetype(length));
            }
            characters += size_t(post.content.size());
            verdicts.push_back(Verdict(post, id, now - VERDICTS + id));
        }
        *meanLength = double(characters) / double(VERDICTS);
        CHistoryRecorder::Settings settings;
        settings.path = folder.filePath(QStringLiteral("history.sqlite"));
        settings.forum = QStringLiteral("测试");
        CHistoryRecorder recorder(std::move(settings));
        const Clock::time_point start = Clock::now();
        for (HistoryJudged& verdict : verdicts)
            recorder.Add(std::move(verdict));
        recorder.Flush();
        seconds.push_back(SecondsSince(start));
        if (recorder.Count().written != uint64_t(VERDICTS))
            throw std::runtime_error("verdicts were lost");
    }
    return Median(seconds);
}

void Inserting(bench::Report& report, const judging::Corpus& corpus, int repetitions)
{
    double forumLength = 0;
    const double forumSized = Inserting(corpus, repetitions, 10, 300, &forumLength);
    double corpusLength = 0;
    const double corpusSized = Inserting(corpus, repetitions, 0, 0, &corpusLength);
    bench::Figure figure;
    figure.name = bench::Format("100 000 verdicts of posts of 10 to 300 characters (%.0f on average) handed to the "
                                "recorder until all are on disk",
                                forumLength);
    figure.baseline = bench::Format("the judging corpus's posts whole (%.0f characters on average): %.2f s",
                                    corpusLength, corpusSized);
    figure.measured = bench::Duration(forumSized);
    figure.ratio = bench::Format("%.0f verdicts/s", 100000 / forumSized);
    figure.target = "< 1 s";
    figure.state = bench::Meets(forumSized < 1.0);
    report.Add(figure);
}

void Replaying(bench::Report& report, const judging::Corpus& corpus, int repetitions)
{
    constexpr int64_t ITEMS = 100000;
    QTemporaryDir folder;
    auto db = OpenIn(folder, "replay.sqlite");
    // The corpus's threads, posts and sub-posts over and over, each time with ids of their own.
    std::vector<HistoryRecord> batch;
    for (int64_t id = 0; id < ITEMS; ++id) {
        const TBObject& source = *corpus.items[size_t(id) % corpus.items.size()];
        HistoryJudged record;
        std::shared_ptr<TBObject> copy;
        if (source.objectType == TBObject::THREAD_OBJECT) {
            auto thread = std::make_shared<ThreadInfo>(static_cast<const ThreadInfo&>(source));
            copy = thread;
        } else if (source.objectType == TBObject::POST_OBJECT) {
            auto post = std::make_shared<PostInfo>(static_cast<const PostInfo&>(source));
            post->pid = QString::number(id);
            copy = post;
        } else {
            auto lzl = std::make_shared<LzlInfo>(static_cast<const LzlInfo&>(source));
            lzl->commentId = QString::number(id);
            copy = lzl;
        }
        copy->tid = QString::number(id);
        record.object = std::move(copy);
        record.verdict.judgedAt = id;
        batch.push_back(std::move(record));
        if (batch.size() == 10000 && !db->Write(std::exchange(batch, {})))
            throw std::runtime_error("cannot store the items");
    }
    if (!db->Write(batch))
        throw std::runtime_error("cannot store the items");

    CKVNCoreConfig plan("Plan");
    judging::FillPlan(plan, corpus, 100, judging::PlanMix::MODERATOR, 7);
    HistoryReplayRules rules{*plan.m_trustedRules, *plan.m_illegalRules, {}};
    std::vector<double> seconds;
    HistoryReplayResult result;
    for (int i = 0; i < repetitions; ++i) {
        const Clock::time_point start = Clock::now();
        result = ReplayHistory(*db, rules, std::nullopt, std::nullopt);
        seconds.push_back(SecondsSince(start));
    }
    if (result.judged != ITEMS)
        throw std::runtime_error("the replay judged too few items");
    bench::Figure figure;
    figure.name = bench::Format("Replay of 100 000 stored items (%zu characters a piece on average) with 100 rules",
                                corpus.characters / corpus.items.size());
    figure.baseline = "—";
    figure.measured = bench::Duration(Median(seconds));
    figure.ratio = bench::Format("%.0f items/s, %lld newly flagged", double(ITEMS) / Median(seconds),
                                 static_cast<long long>(result.flaggedAfter));
    figure.target = "< 3 s";
    figure.state = bench::Meets(Median(seconds) < 3.0);
    report.Add(figure);
}

void Statistics(bench::Report& report, int repetitions, int64_t items)
{
    QTemporaryDir folder;
    auto db = OpenIn(folder, "stats.sqlite");
    PostInfo post;
    post.content = QStringLiteral("今天天气不错，出来走走");
    post.authorName = QStringLiteral("网友甲");
    post.authorNameShow = post.authorName;
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    std::vector<HistoryRecord> batch;
    for (int64_t id = 0; id < items; ++id) {
        // Thirty days of history, a verdict every few seconds.
        batch.push_back(Verdict(post, id, now - 30 * 86400 + id * 30 * 86400 / items));
        if (id % 10 == 0) {
            HistoryRequested deleted;
            deleted.object = std::get<HistoryJudged>(batch.back()).object;
            deleted.operation = HistoryOperation{HistoryAction::DELETE, true, now};
            batch.push_back(std::move(deleted));
        }
        if (batch.size() >= 20000 && !db->Write(std::exchange(batch, {})))
            throw std::runtime_error("cannot store the items");
    }
    if (!db->Write(batch))
        throw std::runtime_error("cannot store the items");
    std::vector<double> seconds;
    HistoryStats stats;
    for (int i = 0; i < repetitions; ++i) {
        const Clock::time_point start = Clock::now();
        stats = db->Stats(std::nullopt, std::nullopt);
        seconds.push_back(SecondsSince(start));
    }
    if (stats.judged != items)
        throw std::runtime_error("the statistics miss items");
    bench::Figure figure;
    std::set<int> days;
    for (const HistoryDayHits& day : stats.days)
        days.insert(day.day);
    figure.name = bench::Format("Statistics (per rule and per day) over %lld stored items, %zu rules, %zu days",
                                static_cast<long long>(items), stats.rules.size(), days.size());
    figure.baseline = bench::Format("file of %.0f MB", double(db->SizeBytes()) / double(1 << 20));
    figure.measured = bench::Duration(Median(seconds));
    figure.ratio = "—";
    figure.target = "< 1 s";
    figure.state = bench::Meets(Median(seconds) < 1.0);
    report.Add(figure);
}

}  // namespace

int main(int argc, char** argv)
{
    const bench::Options options = bench::Initialize(argc, argv);
    const int repetitions = options.quick ? 1 : 3;
    bench::Report report("11. History");
    const judging::Corpus corpus = judging::MakeCorpus(42, 2000);
    RecordingCost(report, options.quick ? 1 : 5);
    Inserting(report, corpus, repetitions);
    Replaying(report, corpus, repetitions);
    Statistics(report, repetitions, options.quick ? 100000 : 1000000);
    report.Note("The recorder's cost is the median of passes that read the whole forum (a cache of their own each "
                "time, so every item is judged and recorded), with and without the recorder, alternating. The "
                "verdicts are encoded on the thread that hands them in and written by the recorder's own thread in "
                "batches of 1000, one transaction each (posts of "
                "forumsim's seeded forum average 126 characters, half of them under 22; bodies of 256 bytes and more "
                "are stored compressed); the "
                "replay judges the items on up to 8 threads with the keyword prefilter, as the scan judges; the "
                "corpus and the plan (70 % plain keywords, 20 % regular expressions, 10 % level, floor and time) "
                "are those of the judging figures.");
    return report.Finish(options);
}
