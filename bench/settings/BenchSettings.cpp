// Figure 8, the settings window: opening it on a plan of 1 000 rules, and
// "确定" on that plan while a scan runs. The window is the program's own,
// shown on the offscreen platform; the scan runs against forumsim with new
// posts arriving, so its workers judge (and hold the plan's lock) while the
// window applies the plan.
//
// Opening is timed from the window's construction until it has been shown
// and its first events handled, against the same window on a plan without
// rules. The scan's passes are timed from its pass-start to its pass-end
// event, first alone, then while the window is opened and confirmed again
// and again; what "确定" adds to a pass is set against one pass.

#include <BenchReport.h>

#include <settings/SettingDlg.h>

#include <base/Accounts.h>
#include <base/AppObjects.h>
#include <base/CurrentUser.h>
#include <base/Paths.h>
#include <base/Session.h>

#include <core/CoreEvents.h>
#include <core/KVNScan.h>
#include <core/KeywordCondition.h>

#include <forumlink/ServiceSettings.h>
#include <forumsim/Simulator.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int RULES = 1000;
constexpr int LATENCY_MS = 20;
constexpr double POSTS_PER_MINUTE = 600.0;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<CIllegalRule> ManyRules()
{
    std::vector<CIllegalRule> rules;
    for (int i = 0; i < RULES; ++i) {
        auto keyword = std::make_shared<CKeywordParam>();
        keyword->m_range = CKeywordParam::ALL_CONTENT;
        keyword->m_keyword.Set(QStringLiteral("从未出现的词%1").arg(i), false, false);
        CIllegalRule rule;
        rule.m_name = QStringLiteral("规则%1").arg(i);
        rule.m_conditions = {keyword};
        rules.push_back(rule);
    }
    return rules;
}

void SetRules(const std::vector<CIllegalRule>& rules)
{
    std::lock_guard<std::mutex> lock(g_plan.m_optionsLock);
    *g_plan.m_illegalRules = rules;
}

// The window as the main window opens it, until it has shown itself.
CSettingDlg* OpenWindow()
{
    auto* dlg = new CSettingDlg(nullptr, nullptr);
    dlg->show();
    QCoreApplication::processEvents();
    return dlg;
}

void CloseWindow(CSettingDlg* dlg)
{
    if (dlg->isVisible())
        dlg->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

double OpeningSeconds(int repetitions)
{
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        const Clock::time_point start = Clock::now();
        CSettingDlg* dlg = OpenWindow();
        times.push_back(SecondsSince(start));
        CloseWindow(dlg);
    }
    return Median(times);
}

// The lengths of the scan's passes, from its own events.
class PassLengths {
public:
    PassLengths()
        : m_start(g_scanOnceStartEvent.AddListener([this](int&) {
              std::lock_guard<std::mutex> lock(m_lock);
              m_started = Clock::now();
          })),
          m_end(g_scanOnceEndEvent.AddListener([this] {
              std::lock_guard<std::mutex> lock(m_lock);
              m_lengths.push_back(std::chrono::duration<double>(Clock::now() - m_started).count());
          }))
    {
    }
    ~PassLengths()
    {
        g_scanOnceStartEvent.DeleteListener(m_start);
        g_scanOnceEndEvent.DeleteListener(m_end);
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lengths.size();
    }
    // The passes ended since the count was from.
    std::vector<double> Since(size_t from) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return {m_lengths.begin() + std::ptrdiff_t(std::min(from, m_lengths.size())), m_lengths.end()};
    }

private:
    mutable std::mutex m_lock;
    Clock::time_point m_started;
    std::vector<double> m_lengths;
    int m_start;
    int m_end;
};

// The program's objects pointed at forumsim, its chief logged in and the forum set.
class World {
public:
    World() : m_sim(Options())
    {
        if (!m_folder.isValid() || !QDir::setCurrent(m_folder.path()))
            throw std::runtime_error("no working folder");
        qunsetenv("TMP");
        m_sim.Start();
        const std::string service = m_sim.ServiceXml();
        if (!CServiceSettings::GetInstance().LoadFromString(service.data(), service.size()))
            throw std::runtime_error("the simulator's service settings do not load");
        PrepareStartup();
        const forumsim::AccountRecord chief = m_sim.Account(forumsim::Role::Chief);
        const QString name = QString::fromStdString(chief.userName);
        if (!SaveAccountCookie(name, QString::fromStdString(chief.Cookie())) || !SetCurrentUser(name, false))
            throw std::runtime_error("the chief cannot be made the account in use");
        if (g_tiebaOperate.SetTieba(QString::fromStdString(m_sim.Forum().name)) != CTiebaOperate::FORUM_SET)
            throw std::runtime_error("the simulated forum cannot be set");
        {
            std::lock_guard<std::mutex> lock(g_plan.m_optionsLock);
            *g_plan.m_scanInterval = 0;
            *g_plan.m_threadCount = 4;
            *g_plan.m_confirm = 1;
        }
        forumsim::FaultSettings faults;
        faults.latencyMs = LATENCY_MS;
        m_sim.SetFaults(faults);
        m_sim.SetTraffic(POSTS_PER_MINUTE);
    }

private:
    static forumsim::SimulatorOptions Options()
    {
        forumsim::SimulatorOptions options;
        options.forums = {{"设置吧", 40}};
        options.serverThreads = 8;
        return options;
    }

    QTemporaryDir m_folder;
    forumsim::Simulator m_sim;
};

void WaitForPasses(const PassLengths& lengths, size_t count)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::minutes(2);
    while (lengths.Count() < count) {
        if (Clock::now() > deadline)
            throw std::runtime_error("the scan makes no passes");
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const bench::Options options = bench::Initialize(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repetitions = options.quick ? 3 : 11;
    const size_t passes = options.quick ? 5 : 20;

    World world;
    bench::Report report("9. Settings window");

    const std::vector<CIllegalRule> rules = ManyRules();
    SetRules({});
    CloseWindow(OpenWindow());  // fonts and styles loaded once, before anything is timed
    const double emptyOpening = OpeningSeconds(repetitions);
    SetRules(rules);
    const double opening = OpeningSeconds(repetitions);
    {
        bench::Figure figure;
        figure.name = bench::Format("Opening the window on a plan of %d rules", RULES);
        figure.baseline = "the same window on a plan without rules: " + bench::Duration(emptyOpening);
        figure.measured = bench::Duration(opening);
        figure.ratio = bench::Format("%.2f×", opening / emptyOpening);
        figure.target = "< 300 ms";
        figure.state = bench::Meets(opening < 0.3);
        report.Add(figure);
    }

    PassLengths lengths;
    CKVNScan& scan = CKVNScan::GetInstance();
    scan.StartScan(QStringLiteral("1"));
    // The first pass reads every thread; the ones after it what is new.
    WaitForPasses(lengths, 2);
    const size_t aloneFrom = lengths.Count();
    WaitForPasses(lengths, aloneFrom + passes);
    const std::vector<double> alone = lengths.Since(aloneFrom);

    const size_t confirmedFrom = lengths.Count();
    std::vector<double> confirms;
    while (lengths.Count() < confirmedFrom + passes) {
        CSettingDlg* dlg = OpenWindow();
        const Clock::time_point start = Clock::now();
        dlg->m_okButton->click();
        confirms.push_back(SecondsSince(start));
        CloseWindow(dlg);
    }
    const std::vector<double> confirmed = lengths.Since(confirmedFrom);
    scan.StopScan();
    while (scan.IsScanning())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    const double pass = Median(alone);
    const double passConfirmed = Median(confirmed);
    const double longest = *std::max_element(confirmed.begin(), confirmed.end());
    const double delay = std::max(0.0, longest - pass);
    std::cerr << "pass " << pass << " s, with confirms " << passConfirmed << " s, longest " << longest << " s\n";
    {
        bench::Figure figure;
        figure.name = bench::Format("\"确定\" on that plan during a scan: the longest pass's delay (%zu confirms in %zu passes)",
                                    confirms.size(), confirmed.size());
        figure.baseline = "one pass without confirms: " + bench::Duration(pass);
        figure.measured = bench::Duration(delay);
        figure.ratio = bench::Format("%.2f×", delay / pass);
        figure.target = "< 1 pass";
        figure.state = bench::Meets(delay < pass);
        report.Add(figure);
    }
    {
        // How far passes stray by themselves, with new posts arriving at random.
        const double longestAlone = *std::max_element(alone.begin(), alone.end());
        bench::Figure figure;
        figure.name = "For comparison: the longest pass's delay without confirms";
        figure.baseline = "one pass without confirms: " + bench::Duration(pass);
        figure.measured = bench::Duration(longestAlone - pass);
        figure.ratio = bench::Format("%.2f×", (longestAlone - pass) / pass);
        figure.target = "—";
        report.Add(figure);
    }
    {
        bench::Figure figure;
        figure.name = "Median pass while the window is confirmed again and again";
        figure.baseline = "one pass without confirms: " + bench::Duration(pass);
        figure.measured = bench::Duration(passConfirmed);
        figure.ratio = bench::Format("%.2f×", passConfirmed / pass);
        figure.target = "—";
        report.Add(figure);
    }
    {
        bench::Figure figure;
        figure.name = "One \"确定\" (two plans applied, the plan file and the settings saved)";
        figure.baseline = "—";
        figure.measured = bench::Duration(Median(confirms));
        figure.ratio = "—";
        figure.target = "—";
        report.Add(figure);
    }
    report.Note(bench::Format("forumsim with 40 threads, every answer %d ms late, %.0f new posts a minute; "
                              "ThreadCount 4, ScanInterval 0, so passes follow one another. Opening is the median "
                              "of %d openings; the passes are %zu alone and %zu during the confirms.",
                              LATENCY_MS, POSTS_PER_MINUTE, repetitions, alone.size(), confirmed.size()));
    return report.Finish(options);
}
