// demo: forumsim in this process with a seeded forum and spam traffic, a
// fresh data folder with a logged-in account and a plan, a few scan passes
// answering every confirmation yes, and a summary against forumsim's ground
// truth.

#include "Console.h"
#include "ConsoleLog.h"
#include "DataFolder.h"
#include "Demo.h"
#include "DemoPlan.h"
#include "DemoTally.h"
#include "ExitCodes.h"
#include "PlanLoading.h"
#include "ScanOptions.h"
#include "ScanSession.h"
#include "StopSignals.h"

#include <base/Accounts.h>
#include <base/AppObjects.h>
#include <base/CurrentUser.h>
#include <base/Paths.h>
#include <base/Plan.h>
#include <base/PlanFiles.h>

#include <helper/FileHelper.h>

#include <forumsim/Simulator.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

const QString DEMO_FORUM = QStringLiteral("模拟吧");
const QString DEMO_PLAN = QStringLiteral("演示");

struct DemoSettings {
    int passes = 4;
    int seed = 42;
    int threads = 40;
    int trafficPerMinute = 150;
};

std::optional<int> PositiveOption(const ParsedCommand& command, const QString& name, int fallback, CConsole& console)
{
    if (!command.Has(name))
        return fallback;
    const std::optional<int> value = ParsePositive(command.Value(name));
    if (!value)
        console.Error(QStringLiteral("--") + name + QStringLiteral(" takes a number from 1"));
    return value;
}

// The demo never works in a data folder that holds anything already.
std::optional<QString> DemoFolder(const ParsedCommand& command, std::unique_ptr<QTemporaryDir>& temporary,
                                  CConsole& console)
{
    if (!command.Has(DATA_DIR_OPTION.name)) {
        temporary = std::make_unique<QTemporaryDir>();
        if (!temporary->isValid()) {
            console.Error(QStringLiteral("cannot make a temporary data folder"));
            return std::nullopt;
        }
        // A folder that goes away at the end keeps its cookie key with it too,
        // and lies in the temporary folder on purpose: no warning about that.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(temporary->path() + QStringLiteral("/config")));
        qunsetenv("TMP");
        return temporary->path();
    }
    const QString folder = QFileInfo(command.Value(DATA_DIR_OPTION.name)).absoluteFilePath();
    if (QFileInfo(folder).exists() && !QDir(folder).isEmpty()) {
        console.Error(QStringLiteral("the demo needs a new or empty data folder, and \"") + folder +
                      QStringLiteral("\" is not empty"));
        return std::nullopt;
    }
    if (!QDir().mkpath(folder)) {
        console.Error(QStringLiteral("cannot make the data folder \"") + folder + QLatin1Char('"'));
        return std::nullopt;
    }
    return folder;
}

bool WriteBytes(const QString& path, const std::string& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

// The account and its plan, made as a moderator makes them: the login checked
// with the service, the cookie stored sealed, the plan a file of its own.
int PrepareAccount(forumsim::Simulator& sim, const QString& folder, CConsole& console)
{
    const forumsim::AccountRecord chief = sim.Account(forumsim::Role::Chief);
    const QString cookie = QString::fromStdString(chief.Cookie());
    const QString name = FetchUserName(cookie);
    if (name != QString::fromStdString(chief.userName)) {
        console.Error(QStringLiteral("forumsim did not accept the demo account's login (获取用户名失败！)"));
        return EXIT_ACCOUNT;
    }
    if (!SaveAccountCookie(name, cookie) || !SetCurrentUser(name, true)) {
        console.Error(QStringLiteral("保存账号失败！"));
        return EXIT_FAILED;
    }

    const QString picture = folder + QStringLiteral("/reference.jpg");
    CPlan plan;
    MakeDemoPlan(plan, sim.Spam(), WriteBytes(picture, sim.ReferencePicture()) ? picture : QString());
    if (!CreateDir(PLAN_DIR) || !plan.Save(PlanPath(DEMO_PLAN))) {
        console.Error(QStringLiteral("cannot write ") + PlanPath(DEMO_PLAN));
        return EXIT_FAILED;
    }
    *g_userConfig.m_plan = DEMO_PLAN;
    console.Out(QStringLiteral("account \"") + name + QStringLiteral("\" logged in, plan \"") + DEMO_PLAN +
                QStringLiteral("\" with %1 illegal rules").arg(plan.m_illegalRules->size()));
    return LoadPlanFile(DEMO_PLAN, g_plan, console);
}

int Demo(const ParsedCommand& command, CConsole& console)
{
    DemoSettings settings;
    const auto passes = PositiveOption(command, QStringLiteral("passes"), settings.passes, console);
    const auto seed = PositiveOption(command, QStringLiteral("seed"), settings.seed, console);
    const auto threads = PositiveOption(command, QStringLiteral("threads"), settings.threads, console);
    if (!passes || !seed || !threads)
        return EXIT_USAGE;
    // One list page holds 50 threads: the demo's forum, new threads included, fits on it.
    if (*threads > 45) {
        console.Error(QStringLiteral("--threads takes at most 45"));
        return EXIT_USAGE;
    }
    settings.passes = *passes;
    settings.seed = *seed;
    settings.threads = *threads;

    CScanSession session(console);
    CStopSignals stopSignals([&session] { session.RequestStop(); });

    std::unique_ptr<QTemporaryDir> temporary;
    const std::optional<QString> folder = DemoFolder(command, temporary, console);
    if (!folder)
        return EXIT_FAILED;

    forumsim::SimulatorOptions options;
    options.seed = uint64_t(settings.seed);
    options.forums = {{DEMO_FORUM.toStdString(), settings.threads}};
    options.trafficSpamShare = 0.3;
    forumsim::Simulator sim(options);
    sim.Start();
    sim.WriteServiceXml((*folder + QStringLiteral("/service.xml")).toStdString());
    console.Out(QStringLiteral("forumsim serves %1 (%2 threads) at %3; data folder %4%5")
                    .arg(DEMO_FORUM)
                    .arg(settings.threads)
                    .arg(QString::fromStdString(sim.BaseUrl()), *folder,
                         temporary ? QStringLiteral(" (removed at the end)") : QString()));

    if (const int opened = OpenDataFolder(*folder, console, FolderUse::WRITE, true); opened != EXIT_OK)
        return opened;
    if (const int prepared = PrepareAccount(sim, *folder, console); prepared != EXIT_OK)
        return prepared;

    CDemoTally tally;
    CConsoleLog log(console, CConsoleLog::TEXT);
    CLogInUse logInUse(log);
    if (const int set = session.SetForum(DEMO_FORUM); set != EXIT_OK)
        return set;

    ScanRun run;
    run.passes = settings.passes;
    run.confirm = ConfirmMode::YES;
    run.planName = DEMO_PLAN;
    // Spam keeps coming while the scan runs; the last pass sees the forum at rest.
    run.onPassStart = [&sim, &settings](int pass) {
        sim.SetTraffic(pass < settings.passes ? settings.trafficPerMinute : 0.0);
    };
    const int code = session.Run(run, log);
    sim.SetTraffic(0.0);
    if (code != EXIT_OK || session.StopRequested())
        return code;

    const CDemoTally::Summary summary = tally.Summarize(sim);
    CDemoTally::Print(summary, console);
    return summary.Agrees() ? EXIT_OK : EXIT_FAILED;
}

}  // namespace

Command DemoCommand()
{
    return {{QStringLiteral("demo"), QString(), QStringLiteral("moderate forumsim, set up and summed up"),
             QStringLiteral("Starts forumsim in this process with a seeded forum and spam traffic, makes a fresh\n"
                            "data folder (a temporary one unless --data-dir names a new or empty folder) with a\n"
                            "logged-in account and a plan, scans a few passes answering every confirmation yes,\n"
                            "prints the log and ends with a summary against forumsim's ground truth."),
             {{QStringLiteral("passes"), QStringLiteral("N"), QStringLiteral("scan passes (default 4)")},
              {QStringLiteral("seed"), QStringLiteral("N"), QStringLiteral("forumsim's seed (default 42)")},
              {QStringLiteral("threads"), QStringLiteral("N"), QStringLiteral("threads of the seeded forum (default 40, at most 45)")}},
             0, 0},
            Demo};
}
