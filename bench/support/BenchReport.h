#pragma once
// What every benchmark program shares: Google Benchmark runs whose medians
// are kept, and the figures of one theme, printed and written as one
// section of bench/RESULTS.md (scripts/run-bench puts the sections together).

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// The arguments every benchmark program takes besides Google Benchmark's:
//   --report=FILE   also write the figures as Markdown into FILE
//   --quick         one short repetition each: a quick look, not a result
struct Options {
    std::string reportPath;
    bool quick = false;
    int repetitions = 5;
};
Options Initialize(int& argc, char** argv);

// Repetitions, minimum time per repetition and aggregates-only reporting,
// as the options ask; minSeconds is the full run's minimum.
benchmark::internal::Benchmark* Configure(benchmark::internal::Benchmark* benchmark, const Options& options,
                                          double minSeconds = 0.2);

// Runs the registered benchmarks and keeps the median real time of one
// iteration of each (the only run when there is one repetition).
class Runner {
public:
    void Run();
    // Seconds per iteration; throws std::out_of_range for a benchmark that did not run.
    double Seconds(const std::string& name) const;
    bool Has(const std::string& name) const { return m_seconds.count(name) != 0; }

private:
    std::map<std::string, double> m_seconds;
};

struct Figure {
    enum State { MET, MISSED, NO_TARGET, NOT_MEASURED };
    std::string name;      // what is measured
    std::string baseline;  // what it is compared with, with its value
    std::string measured;  // the absolute value
    std::string ratio;     // measured against baseline
    std::string target;
    State state = NO_TARGET;
};

class Report {
public:
    explicit Report(std::string title) : m_title(std::move(title)) {}
    void Add(Figure figure) { m_figures.push_back(std::move(figure)); }
    void Note(std::string text) { m_notes.push_back(std::move(text)); }
    // Prints the figures and writes them when a report file was asked for;
    // returns the program's exit status.
    int Finish(const Options& options) const;

private:
    std::string m_title;
    std::vector<Figure> m_figures;
    std::vector<std::string> m_notes;
};

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "1.23 ms", "456 µs" … for a duration in seconds.
std::string Duration(double seconds);
Figure::State Meets(bool condition);

}  // namespace bench
