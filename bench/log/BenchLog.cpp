// Figure 7, the log view in a flood: what ten lines cost the window's thread
// once the view holds as many lines as it keeps (the oldest then go in
// chunks) against the same lines in a fresh log, measured in the same run;
// and the same steady state trimmed by QTextDocument's own block limit,
// which removes one block for every block added.

#include <BenchReport.h>

#include <gui/ExplorerLog.h>

#include <QApplication>
#include <QTextBrowser>
#include <QTextDocument>

#include <cstdlib>

namespace {

constexpr int BATCH = 10;

// A line as the engines write them: a thread link, the floor, a verdict.
QString Line(int n)
{
    return QStringLiteral("<a href=\"https://tieba.test/p/%1\">出售账号，加微信详聊 第%1帖</a> %2楼"
                          "<font color=red> 触发违规规则：广告：加微信</font>")
        .arg(8000000000LL + n)
        .arg(n % 30 + 2);
}

struct View {
    View()
    {
        browser.resize(780, 420);
        browser.show();
        log.Init(&browser);
    }
    void Append(int& n)
    {
        for (int i = 0; i < BATCH; ++i)
            log.Log(Line(n++));
        QCoreApplication::sendPostedEvents();
    }
    void Fill(int lines, int& n)
    {
        while (n < lines)
            Append(n);
    }
    QTextBrowser browser;
    CExplorerLog log;
};

void FreshLog(benchmark::State& state)
{
    View view;
    int n = 0;
    for (auto _ : state) {
        // Well below the bound: no line is ever removed here.
        if (n >= CExplorerLog::VIEW_LINES / 2) {
            state.PauseTiming();
            view.log.Clear();
            n = 0;
            state.ResumeTiming();
        }
        view.Append(n);
    }
}

void BoundedLog(benchmark::State& state)
{
    View view;
    int n = 0;
    view.Fill(CExplorerLog::VIEW_LINES, n);
    for (auto _ : state)
        view.Append(n);
}

void BlockLimitLog(benchmark::State& state)
{
    View view;
    view.browser.document()->setMaximumBlockCount(CExplorerLog::VIEW_LINES);
    int n = 0;
    view.Fill(CExplorerLog::VIEW_LINES, n);
    for (auto _ : state)
        view.Append(n);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::Options options = bench::Initialize(argc, argv);
    bench::Configure(benchmark::RegisterBenchmark("log/fresh", FreshLog), options);
    bench::Configure(benchmark::RegisterBenchmark("log/bounded", BoundedLog), options);
    bench::Configure(benchmark::RegisterBenchmark("log/block_limit", BlockLimitLog), options);
    bench::Runner runner;
    runner.Run();

    const double fresh = runner.Seconds("log/fresh");
    const double bounded = runner.Seconds("log/bounded");
    const double blockLimit = runner.Seconds("log/block_limit");
    bench::Report report("7. Log view");
    bench::Figure figure;
    figure.name = bench::Format("%d lines into a view holding its %d lines (oldest removed in chunks)", BATCH,
                                CExplorerLog::VIEW_LINES);
    figure.baseline = bench::Format("the same lines into a fresh log: %s", bench::Duration(fresh).c_str());
    figure.measured = bench::Duration(bounded);
    figure.ratio = bench::Format("%.1f×", bounded / fresh);
    figure.target = "≤ 3×";
    figure.state = bench::Meets(bounded / fresh <= 3.0);
    report.Add(figure);

    bench::Figure limit;
    limit.name = bench::Format("%d lines, the view trimmed by QTextDocument::setMaximumBlockCount(%d) instead", BATCH,
                               CExplorerLog::VIEW_LINES);
    limit.baseline = figure.baseline;
    limit.measured = bench::Duration(blockLimit);
    limit.ratio = bench::Format("%.1f× (chunks: %.1f×)", blockLimit / fresh, bounded / fresh);
    limit.target = "—";
    report.Add(limit);
    report.Note("Offscreen, on the window's thread: CExplorerLog::Log from the same thread, then the queued append "
                "(document line, view block, removal of old blocks, scroll to the end), as in a flood of scan lines.");
    return report.Finish(options);
}
