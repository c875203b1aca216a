// Figure 3, the per-account cache: load and save of a cache of 1 000 000
// Reply and LastAuthor entries and 100 000 TrigCount entries, in time and in
// peak memory, against a direct port that reads and writes the file as one
// tinyxml2 document (measured in the same run).
//
// Peak memory is the high-water mark of resident memory (VmHWM) of a fresh
// run of this program doing one load or one save, so nothing else held by
// the benchmark counts:
//   bench_cache --peak=load|save|tree-load|tree-save FILE

#include "CacheFile.h"

#include <BenchReport.h>
#include <ProcessMemory.h>

#include <core/UserCache.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

using namespace cache_bench;

namespace {

// Forgets the high-water mark so far, so the next one is that of what
// follows. False where the kernel does not allow it.
bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // Flushed before the state is read: the write reaches the kernel here, so a refusal shows in
    // the returned value and not later in the destructor.
    clear.flush();
    return bool(clear);
}

// Runs in a child process: does one load or save, prints the peak in bytes and returns 0, or 1
// when a step fails or the mode is unknown. ChildPeak parses the output as a number, so no other
// text may go to stdout before it.
int MeasurePeak(const std::string& mode, const QString& path)
{
    // Saved under another name, so the input stays intact for the runs that follow.
    const QString copy = path + QStringLiteral(".saved");
    bool ok = false;
    if (mode == "load") {
        CUserCache cache;
        ok = cache.Load(path) && cache.m_reply.Size() > 0;
    } else if (mode == "save") {
        CUserCache cache;
        // The order counts. The mark is reset after the load and before the save, so the peak
        // covers the loaded cache plus what saving adds, not the spike of loading. When the reset
        // is refused, the save is skipped and the run fails.
        ok = cache.Load(path) && ResetPeak() && cache.Save(copy);
    } else if (mode == "tree-load") {
        TreeCache cache;
        ok = LoadTree(path, cache);
    } else if (mode == "tree-save") {
        TreeCache cache;
        ok = LoadTree(path, cache) && ResetPeak() && SaveTree(copy, cache);
    }
    // The cache is already destroyed here, but freeing memory does not lower a high-water mark.
    std::printf("%zu\n", bench::PeakResidentBytes());
    return ok ? 0 : 1;
}

size_t ChildPeak(const std::string& mode, const QString& path)
{
    const bench::ChildRun run =
        bench::RunChild(bench::ThisProgram(), {"--peak=" + mode, path.toStdString()});
    // Checked before the output is parsed, because a failed run prints a number too.
    if (run.exitStatus != 0)
        throw std::runtime_error("the " + mode + " run failed");
    return size_t(std::stoull(run.output));
}

std::string MiB(size_t bytes)
{
    return bench::Format("%.0f MiB", bench::MiB(bytes));
}

}  // namespace

int main(int argc, char** argv)
{
    // The child mode comes first, so a child neither sets up the benchmarks nor writes a cache of
    // its own. Adding 7 skips the prefix: "--peak=load" gives "load".
    if (argc == 3 && std::strncmp(argv[1], "--peak=", 7) == 0)
        return MeasurePeak(argv[1] + 7, QString::fromLocal8Bit(argv[2]));
    const bench::Options options = bench::Initialize(argc, argv);

    // Removed with its contents when main returns, so the child runs must finish before that.
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cache.xml"));
    {
        std::cerr << "writing a cache of 1 000 000 threads…\n";
        // The block ends this cache's life before anything is measured; what is used later comes
        // from reading the file.
        CUserCache cache;
        FillCache(cache, CacheSize{});
        if (!cache.Save(path)) {
            std::cerr << "cannot write " << path.toStdString() << "\n";
            return 1;
        }
    }
    const qint64 fileBytes = QFileInfo(path).size();

    // Both stay alive until the end of main, because the two save benchmarks hold references to
    // them.
    CUserCache loaded;
    TreeCache tree;
    if (!loaded.Load(path) || !LoadTree(path, tree) || loaded.m_lastAuthor.Size() != tree.lastAuthor.size()) {
        std::cerr << "the cache does not read back\n";
        return 1;
    }
    const QString savedPath = folder.filePath(QStringLiteral("saved.xml"));
    const QString treePath = folder.filePath(QStringLiteral("tree.xml"));

    // The name is the key by which timeFigure later asks the runner for the time, so the two must
    // match. Repetitions are capped at three: options asking for 10 give 3, options asking for 2
    // give 2.
    bench::Configure(benchmark::RegisterBenchmark("load",
                                                  [&path](benchmark::State& state) {
                                                      for (auto _ : state) {
                                                          CUserCache cache;
                                                          benchmark::DoNotOptimize(cache.Load(path));
                                                          // The reset runs with the clock stopped, which keeps
                                                          // its cost out of the load time. The clock must run
                                                          // again before the iteration ends, so the destructor
                                                          // of the cache is still timed.
                                                          state.PauseTiming();
                                                          cache.UseDefault();
                                                          state.ResumeTiming();
                                                      }
                                                  }),
                     options, 0.01)
        ->Repetitions(std::min(options.repetitions, 3));
    // Writes the same loaded cache over the same file each time, so no loading is timed.
    bench::Configure(benchmark::RegisterBenchmark("save",
                                                  [&loaded, &savedPath](benchmark::State& state) {
                                                      for (auto _ : state)
                                                          benchmark::DoNotOptimize(loaded.Save(savedPath));
                                                  }),
                     options, 0.01)
        ->Repetitions(std::min(options.repetitions, 3));
    bench::Configure(benchmark::RegisterBenchmark("tree_load",
                                                  [&path](benchmark::State& state) {
                                                      for (auto _ : state) {
                                                          TreeCache cache;
                                                          benchmark::DoNotOptimize(LoadTree(path, cache));
                                                          // Assigning an empty cache frees the entries off the
                                                          // clock, as in the load above.
                                                          state.PauseTiming();
                                                          cache = TreeCache();
                                                          state.ResumeTiming();
                                                      }
                                                  }),
                     options, 0.01)
        ->Repetitions(std::min(options.repetitions, 3));
    bench::Configure(benchmark::RegisterBenchmark("tree_save",
                                                  [&tree, &treePath](benchmark::State& state) {
                                                      for (auto _ : state)
                                                          benchmark::DoNotOptimize(SaveTree(treePath, tree));
                                                  }),
                     options, 0.01)
        ->Repetitions(std::min(options.repetitions, 3));

    bench::Runner runner;
    runner.Run();

    // One child for each figure, so no peak includes another's memory. The file at path is still
    // the one written at the start, since the timed saves went to savedPath and treePath.
    const size_t loadPeak = ChildPeak("load", path);
    const size_t savePeak = ChildPeak("save", path);
    const size_t treeLoadPeak = ChildPeak("tree-load", path);
    const size_t treeSavePeak = ChildPeak("tree-save", path);

    bench::Report report("3. Cache");
    const auto timeFigure = [&](const char* name, const std::string& ours, const std::string& theirs) {
        const double measured = runner.Seconds(ours);
        const double baseline = runner.Seconds(theirs);
        bench::Figure figure;
        figure.name = name;
        figure.baseline = "whole tinyxml2 document: " + bench::Duration(baseline);
        figure.measured = bench::Duration(measured);
        // Baseline over measured: 6 s against 2 s reads "3.0× faster", and a value below 1 means
        // the tinyxml2 port was quicker.
        figure.ratio = bench::Format("%.1f× faster", baseline / measured);
        figure.target = "< 3 s";
        figure.state = bench::Meets(measured < 3.0);
        report.Add(figure);
    };
    timeFigure("Cache load (1 000 000 Reply and LastAuthor, 100 000 TrigCount)", "load", "tree_load");
    timeFigure("Cache save (same cache)", "save", "tree_save");
    const auto memoryFigure = [&](const char* name, size_t measured, size_t baseline) {
        bench::Figure figure;
        figure.name = name;
        figure.baseline = "whole tinyxml2 document: " + MiB(baseline);
        figure.measured = MiB(measured);
        // The other way round than for times: 300 MiB against 1200 MiB reads "0.25× the memory",
        // so smaller is better.
        figure.ratio = bench::Format("%.2f× the memory", double(measured) / double(baseline));
        figure.target = "< 400 MB";
        // The limit is in decimal megabytes while the figures are shown in MiB: 400e6 bytes are
        // about 381 MiB, so a shown 390 MiB misses the target.
        figure.state = bench::Meets(double(measured) < 400e6);
        report.Add(figure);
    };
    memoryFigure("Cache load: peak resident memory of the process", loadPeak, treeLoadPeak);
    memoryFigure("Cache save: peak resident memory while saving (the loaded cache included)", savePeak, treeSavePeak);
    report.Note(bench::Format("The file is %.0f MiB. Peaks are the high-water mark (VmHWM) of a fresh run of "
                              "`bench_cache` that loads, or loads and then saves (the mark reset after the load); "
                              "MB is 10^6 bytes.",
                              double(fileBytes) / (1024.0 * 1024.0)));
    return report.Finish(options);
}
