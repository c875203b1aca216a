/*
 * Turns benchmark runs and hand-made figures into one Markdown section. A program calls Initialize
 * first, which takes out the shared options and passes the rest to Google Benchmark. Benchmarks
 * set up with Configure are run by Runner, whose collector stores seconds per iteration under the
 * function name for Seconds to look up. The program then builds Figure rows with Format, Duration
 * and Meets, adds them to a Report, and Finish prints the table and notes and returns the exit
 * status.
 */
#include "BenchReport.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace bench {

namespace {

// Keeps what the console shows and remembers each benchmark's median.
class MedianCollector : public benchmark::ConsoleReporter {
public:
    // Writes straight into the Runner's map, which must outlive the collector.
    explicit MedianCollector(std::map<std::string, double>& seconds) : m_seconds(seconds) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A failed run leaves no entry, so asking Seconds for it throws unless another run
            // supplied one.
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration;
            const std::string name = run.run_name.function_name;
            // A median always replaces what is stored, while a single iteration run only fills an
            // empty place.
            if (median || (single && m_seconds.count(name) == 0))
                m_seconds[name] = run.GetAdjustedRealTime() / Multiplier(run.time_unit);
        }
    }

private:
    // Units per second, used as a divisor: 2.5 ms is 2.5 / 1e3 = 0.0025 s.
    static double Multiplier(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e9;
        case benchmark::kMicrosecond:
            return 1e6;
        case benchmark::kMillisecond:
            return 1e3;
        default:
            return 1.0;
        }
    }

    std::map<std::string, double>& m_seconds;
};

const char* StateText(Figure::State state)
{
    switch (state) {
    case Figure::MET:
        return "yes";
    case Figure::MISSED:
        return "**no**";
    case Figure::NOT_MEASURED:
        return "not measured yet";
    default:
        return "—";
    }
}

}  // namespace

Options Initialize(int& argc, char** argv)
{
    Options options;
    int kept = 1;
    // Arguments not recognised here move down over the removed ones: from "--quick --x" only "--x"
    // stays, at index 1, and argc becomes 2.
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strncmp(argument, "--report=", 9) == 0)
            options.reportPath = argument + 9;
        else if (std::strcmp(argument, "--quick") == 0)
            options.quick = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (options.quick)
        options.repetitions = 1;
    benchmark::Initialize(&argc, argv);
    return options;
}

benchmark::internal::Benchmark* Configure(benchmark::internal::Benchmark* benchmark, const Options& options,
                                          double minSeconds)
{
    // KORVANE_BENCH_TIME_SCALE stretches every run, for profiling one of them.
    const char* scale = std::getenv("KORVANE_BENCH_TIME_SCALE");
    // Text that is not a number reads as 0 and is ignored. A scale of 5 turns 0.2 s into 1 s, and
    // --quick then cuts that to 0.1 s.
    if (scale != nullptr && std::atof(scale) > 0)
        minSeconds *= std::atof(scale);
    benchmark->Unit(benchmark::kMillisecond)
        ->Repetitions(options.repetitions)
        ->MinTime(options.quick ? minSeconds / 10 : minSeconds);
    // A single repetition has no aggregates to show, so its plain run has to be reported.
    if (options.repetitions > 1)
        benchmark->ReportAggregatesOnly(true);
    return benchmark;
}

void Runner::Run()
{
    MedianCollector collector(m_seconds);
    benchmark::RunSpecifiedBenchmarks(&collector);
}

double Runner::Seconds(const std::string& name) const
{
    const auto at = m_seconds.find(name);
    if (at == m_seconds.end())
        throw std::out_of_range("benchmark did not run: " + name);
    return at->second;
}

int Report::Finish(const Options& options) const
{
    std::string text = "## " + m_title + "\n\n";
    text += "| Figure | Baseline (same run) | Measured (median) | Ratio | Target | Met |\n";
    text += "|---|---|---|---|---|---|\n";
    for (const Figure& f : m_figures) {
        text += "| " + f.name + " | " + f.baseline + " | " + f.measured + " | " + f.ratio + " | " + f.target + " | " +
                StateText(f.state) + " |\n";
    }
    for (const std::string& note : m_notes)
        text += "\n" + note + "\n";
    text += "\n";
    std::cout << "\n" << text << std::flush;
    if (!options.reportPath.empty()) {
        std::ofstream out(options.reportPath, std::ios::binary | std::ios::trunc);
        out << text;
        // A file that could not be opened leaves the stream failed, so this one test covers that
        // case too.
        if (!out) {
            std::cerr << "cannot write " << options.reportPath << "\n";
            return 1;
        }
    }
    return 0;
}

std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    char buffer[1024];
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // vsnprintf returns the length the full text would have had. A text of 1500 characters is
    // therefore cut to the 1023 the buffer holds, and an error gives an empty string.
    return length < 0 ? std::string() : std::string(buffer, std::min<size_t>(size_t(length), sizeof buffer - 1));
}

// Picks the largest unit that keeps the number at 1 or more: 0.00123 gives "1.23 ms"; below a
// microsecond whole nanoseconds are shown.
std::string Duration(double seconds)
{
    if (seconds >= 1.0)
        return Format("%.2f s", seconds);
    if (seconds >= 1e-3)
        return Format("%.2f ms", seconds * 1e3);
    if (seconds >= 1e-6)
        return Format("%.2f µs", seconds * 1e6);
    return Format("%.0f ns", seconds * 1e9);
}

Figure::State Meets(bool condition)
{
    return condition ? Figure::MET : Figure::MISSED;
}

}  // namespace bench
