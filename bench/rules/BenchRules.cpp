// The rules: the illegal rules page holding a plan of 10 000 rules, shown
// and scrolled from top to bottom (offscreen, every step painted), against
// copying the rules the page shows; and the dry run of the first page of a
// forumsim forum of 50 threads against one scan pass over the same threads,
// every answer 50 ms late, both with 4 workers.

#include <BenchReport.h>
#include <ScanWorld.h>

#include <rules/IllegalRulesPage.h>

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/ILog.h>
#include <core/KVNCoreConfig.h>
#include <core/KVNScan.h>
#include <core/KeywordCondition.h>
#include <core/LevelCondition.h>
#include <core/RuleDryRun.h>
#include <core/UserCache.h>

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaClawerProxy.h>
#include <forumlink/TiebaOperate.h>
#include <forumsim/Simulator.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Sizes the plan and is also the row count MeasurePage insists on, so the two change together. The
// time limits in main are fixed numbers and do not follow it.
constexpr int RULES = 10000;
// World creates this many threads, and DryRun throws unless its result reports exactly as many.
// One run must therefore be able to read the whole forum.
constexpr int THREADS = 50;
constexpr int LATENCY_MS = 50;
constexpr int WORKERS = 4;

// Takes its own copy, so the caller's order survives the sort. The values must not be empty. With
// an even count it returns the upper of the two middle ones: of four values, index 2, the third
// smallest.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the work once on the calling thread and returns wall time in seconds. An exception thrown
// by the work passes straight through, and no figure comes back.
template <class Work>
double Seconds(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

std::vector<CIllegalRule> LargePlan()
{
    std::vector<CIllegalRule> rules;
    rules.reserve(RULES);
    for (int i = 0; i < RULES; ++i) {
        auto keyword = std::make_shared<CKeywordParam>();
        keyword->m_keyword.Set(QStringLiteral("广告词%1").arg(i), false, false);
        auto level = std::make_shared<CLevelParam>();
        level->m_level = 3;
        CIllegalRule rule;
        rule.m_name = QStringLiteral("第%1条规则：低等级广告").arg(i);
        rule.m_conditions = {keyword, level};
        // Rules 0, 3, 6 and so on ask for confirmation, 3334 of the 10 000.
        rule.m_forceToConfirm = i % 3 == 0;
        // Counts run from 0 to 96 and start again, so neighbouring rows differ.
        rule.m_trigCount = i % 97;
        rules.push_back(std::move(rule));
    }
    return rules;
}

// Times are in seconds. steps is the number of scroll steps in one run through the list, not the
// total over the repetitions.
struct PageFigures {
    double copy = 0;
    double show = 0;
    double stepMedian = 0;
    double stepWorst = 0;
    double stepP99 = 0;
    double still = 0;
    int steps = 0;
};

// Each repetition builds a new page, so filling starts from an empty list each time. Copy, show
// and still times give one value per repetition, while the scroll steps of all repetitions go into
// one pool. At least one repetition is needed for the medians.
PageFigures MeasurePage(int repetitions)
{
    const std::vector<CIllegalRule> rules = LargePlan();
    PageFigures figures;
    std::vector<double> copies;
    std::vector<double> shows;
    std::vector<double> steps;
    std::vector<double> stills;
    for (int i = 0; i < repetitions; ++i) {
        CIllegalRulesPage page;
        page.resize(800, 600);
        page.show();
        // Handles the events that showing the empty page raised, so that their cost does not fall
        // into the timed ShowRules below.
        QApplication::processEvents();
        copies.push_back(Seconds([&] {
            // The copy dies at the end of the lambda, so the baseline covers freeing it as well as
            // making it.
            std::vector<CIllegalRule> copy = rules;
            if (copy.size() != rules.size())
                throw std::logic_error("copy");
        }));
        shows.push_back(Seconds([&] {
            page.ShowRules(rules);
            // repaint paints at once, where update would only queue the work. The painting
            // therefore falls inside the timed span.
            page.m_list->viewport()->repaint();
            QApplication::processEvents();
        }));
        if (page.RowCount() != RULES)
            throw std::runtime_error("the page does not show every rule");
        QScrollBar* bar = page.m_list->verticalScrollBar();
        // Taken before the first scroll step, with the list still where ShowRules left it: the
        // cost of painting alone, against which a step is compared.
        stills.push_back(Seconds([&] { page.m_list->viewport()->repaint(); }));
        int count = 0;
        // setValue clamps to the maximum, so the last step may be shorter and the loop ends
        // exactly at the bottom. With a maximum of 100 and a page step of 30 the bar goes 30, 60,
        // 90, 100: four steps. The plan must be longer than the viewport, because the figures
        // below need at least one step.
        while (bar->value() < bar->maximum()) {
            steps.push_back(Seconds([&] {
                bar->setValue(bar->value() + bar->pageStep());
                page.m_list->viewport()->repaint();
                QApplication::processEvents();
            }));
            ++count;
        }
        figures.steps = count;
    }
    figures.copy = Median(copies);
    figures.show = Median(shows);
    figures.still = Median(stills);
    figures.stepMedian = Median(steps);
    figures.stepWorst = *std::max_element(steps.begin(), steps.end());
    std::sort(steps.begin(), steps.end());
    // Needs the sorted order made just above. Of 1000 steps this is index 990, so 990 steps were
    // no slower; with 100 steps or fewer it is the slowest one.
    figures.stepP99 = steps[steps.size() * 99 / 100];
    return figures;
}

using bench::Scan;

// forumsim with the objects the application would hand the core, a forum
// of 50 threads of one page of floors with sub-posts each.
class World : public bench::ScanWorld {
public:
    World() : ScanWorld("试运行吧", SERVER_THREADS)
    {
        *Config().m_threadCount = WORKERS;
        // Judged, never caught: the pass acts on nothing.
        auto keyword = std::make_shared<CKeywordParam>();
        keyword->m_keyword.Set(QStringLiteral("从不出现的词"), false, false);
        CIllegalRule rule;
        rule.m_name = QStringLiteral("广告");
        rule.m_conditions = {keyword};
        Config().m_illegalRules->push_back(rule);
        AddQuietThreads(THREADS);
        // Set last, after the threads have been added.
        SetLatency(LATENCY_MS);
    }

    // One scan pass over threads it has never seen, from its start event
    // to its end event.
    double ScanPass()
    {
        CUserCache cache;
        g_pUserCache = &cache;
        std::mutex lock;
        std::condition_variable changed;
        // The zero time means "not yet": the wait below takes any other value of ended as the end
        // of the pass.
        std::chrono::steady_clock::time_point started{};
        std::chrono::steady_clock::time_point ended{};
        // Both listeners are added before StartScan, so the first start event cannot be missed.
        // They share the times with the waiting thread and write them under the lock.
        const int start = g_scanOnceStartEvent.AddListener([&](int&) {
            std::lock_guard<std::mutex> guard(lock);
            started = std::chrono::steady_clock::now();
        });
        const int end = g_scanOnceEndEvent.AddListener([&] {
            std::lock_guard<std::mutex> guard(lock);
            ended = std::chrono::steady_clock::now();
            changed.notify_all();
        });
        Scan scan;
        scan.StartScan(QStringLiteral("1"));
        {
            std::unique_lock<std::mutex> guard(lock);
            // The predicate covers an end event that came before the wait began, as well as
            // spurious wakeups.
            if (!changed.wait_for(guard, 120s, [&] { return ended != decltype(ended){}; }))
                throw std::runtime_error("the pass did not end");
        }
        // The order matters from here. The listeners refer to locals of this method and the global
        // points at the local cache, so the scan has to be idle before either is taken away.
        scan.StopScan();
        while (scan.IsScanning())
            std::this_thread::sleep_for(1ms);
        g_scanOnceStartEvent.DeleteListener(start);
        g_scanOnceEndEvent.DeleteListener(end);
        g_pUserCache = nullptr;
        return std::chrono::duration<double>(ended - started).count();
    }

    // As the settings window runs it with the forum set: its id known.
    double DryRun(size_t& catches, int& judged, bool fidKnown)
    {
        // Built outside the timed work, so only Run is measured.
        const CRuleDryRun dryRun(*Config().m_trustedRules, *Config().m_illegalRules);
        const std::atomic<bool> never{false};
        DryRunResult result;
        const double seconds = Seconds([&] {
            result = dryRun.Run(TiebaClawerProxy::GetInstance(), Forum().GetForumName(),
                                fidKnown ? Forum().GetForumID() : QString(), 1, WORKERS, {}, never);
        });
        // Checked before the outputs are written, so a failed run leaves the caller's values as
        // they were.
        if (!result.listRead || result.threads != THREADS)
            throw std::runtime_error("the dry run did not read the forum");
        catches = result.catches.size();
        judged = result.judged;
        return seconds;
    }

private:
    static constexpr int SERVER_THREADS = 16;
};

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform when QApplication is constructed, so this has to come first. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication removes the arguments it recognises from argc and argv, so Initialize sees only
    // the rest.
    QApplication app(argc, argv);
    const bench::Options options = bench::Initialize(argc, argv);
    const int repetitions = options.quick ? 1 : 5;
    bench::Report report("8. Rules");

    const PageFigures page = MeasurePage(repetitions);
    {
        bench::Figure figure;
        figure.name = bench::Format("Illegal rules page: show %d rules", RULES);
        figure.baseline = "copying the rules: " + bench::Duration(page.copy);
        figure.measured = bench::Duration(page.show);
        figure.ratio = bench::Format("%.1f×", page.show / page.copy);
        figure.target = "< 100 ms";
        figure.state = bench::Meets(page.show < 0.1);
        report.Add(figure);
    }
    {
        bench::Figure figure;
        figure.name = bench::Format("Illegal rules page: scroll %d rules top to bottom, one page a step (%d steps)",
                                    RULES, page.steps);
        figure.baseline = "painting the list where it stands: " + bench::Duration(page.still);
        figure.measured = bench::Duration(page.stepMedian) + " a step (99 % within " + bench::Duration(page.stepP99) +
                          ", slowest " + bench::Duration(page.stepWorst) + ")";
        figure.ratio = bench::Format("%.1f×", page.stepMedian / page.still);
        // One frame; the slowest single step of thousands tells more about
        // the machine's other work than about the list.
        figure.target = "99 % of the steps < 16 ms";
        figure.state = bench::Meets(page.stepP99 < 0.016);
        report.Add(figure);
    }

    World world;
    std::vector<double> passes;
    std::vector<double> dryRuns;
    std::vector<double> blindRuns;
    size_t catches = 0;
    int judged = 0;
    // At least three rounds, even in a quick run. The three kinds of run alternate, so a slow
    // drift of the machine touches them all alike.
    for (int i = 0; i < std::max(repetitions, 3); ++i) {
        passes.push_back(world.ScanPass());
        dryRuns.push_back(world.DryRun(catches, judged, true));
        blindRuns.push_back(world.DryRun(catches, judged, false));
    }
    const double pass = Median(passes);
    for (const bool fidKnown : {true, false}) {
        const double dryRun = Median(fidKnown ? dryRuns : blindRuns);
        bench::Figure figure;
        figure.name = bench::Format("Dry run of the first page (%d threads), %d ms latency, %d workers, %s", THREADS,
                                    LATENCY_MS, WORKERS,
                                    fidKnown ? "the forum set" : "the forum only named (korvane-cli)");
        figure.baseline = bench::Format("one scan pass over the same threads: %.2f s", pass);
        figure.measured = bench::Format("%.2f s (%d items judged)", dryRun, judged);
        figure.ratio = bench::Format("%.2f×", dryRun / pass);
        // Both wait on the same 101 requests: what is left is the noise of
        // the measurement.
        figure.target = fidKnown ? "≤ 1× (within 5 %)" : "—";
        // With a pass of 2.00 s the dry run may take up to 2.10 s. The run without the id is
        // reported but not held to a target.
        figure.state = fidKnown ? bench::Meets(dryRun <= pass * 1.05) : bench::Figure::NO_TARGET;
        report.Add(figure);
    }
    report.Note("The page is 800 × 600 pixels on the offscreen platform; showing includes painting the first screen, "
                "and each scroll step moves the list by one page and paints it. Each rule holds a keyword and a level "
                "condition. The scan pass reads threads it has never seen (a fresh cache each time), the dry run reads "
                "the same threads' first pages; both judge every item with the same rule. Without the forum's id, the "
                "first thread page each worker reads tells it, and that page's sub-posts are read again. Medians of " +
                std::to_string(std::max(repetitions, 3)) + " runs.");
    return report.Finish(options);
}
