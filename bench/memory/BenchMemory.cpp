// Figure 6, memory: the peak resident memory of `korvane-cli scan` over a
// forumsim forum of 10 000 threads, for an account whose cache holds
// 1 000 000 threads (and 100 000 authors' trigger counts), against the same
// scan with an empty cache, measured in the same run. The scan reads the
// first page of the thread list twice, answers every confirmation no, and
// saves the account's files at its end, as the program does.
//
// A child's peak as the system counts it includes what it held before it
// started the program, a copy of this one; so forumsim runs as a program of
// its own and the cache is written by a run of this one
// (`bench_memory --write-cache FILE full|empty`), which keeps this process
// small.

#include "../cache/CacheFile.h"

#include <BenchReport.h>
#include <ProcessMemory.h>

#include <core/KVNCoreConfig.h>
#include <core/KeywordCondition.h>
#include <core/UserCache.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

using namespace cache_bench;

namespace {

const QString FORUM = QStringLiteral("记忆吧");
const QString PLAN = QStringLiteral("基准");
// The keywords of forumsim's seeded spam.
const char16_t* const KEYWORDS[] = {u"加微信", u"代开发票", u"兼职日结", u"刷单返利", u"免费领取", u"出售账号", u"私聊有惊喜"};

std::string Program(const char* name)
{
    return std::string(KORVANE_BIN_DIR "/") + name;
}

bench::ChildRun RunCli(const QString& dataDir, std::vector<std::string> arguments)
{
    arguments.insert(arguments.end(), {"--data-dir", dataDir.toStdString()});
    const bench::ChildRun run = bench::RunChild(Program("korvane-cli"), arguments);
    if (run.exitStatus != 0)
        throw std::runtime_error("korvane-cli " + arguments.front() + " failed:\n" + run.output);
    return run;
}

// A plan of the forum's spam keywords; no pause between passes.
void WritePlan(const QString& path)
{
    CKVNCoreConfig plan("Plan");
    *plan.m_scanInterval = 0;
    *plan.m_threadCount = 8;
    for (const char16_t* keyword : KEYWORDS) {
        auto condition = std::make_shared<CKeywordParam>();
        condition->m_keyword.Set(QString::fromUtf16(keyword), false, false);
        CIllegalRule rule;
        rule.m_name = QString::fromUtf16(keyword);
        rule.m_conditions.push_back(condition);
        plan.m_illegalRules->push_back(std::move(rule));
    }
    if (!plan.Save(path))
        throw std::runtime_error("cannot write the plan");
}

int WriteCache(const QString& path, bool full)
{
    CUserCache cache;
    if (full)
        FillCache(cache, CacheSize{});
    return cache.Save(path) ? 0 : 1;
}

// The chief moderator's name and login cookie, from forumsim's account file.
std::pair<std::string, std::string> ChiefAccount(const QString& accountsFile)
{
    QFile file(accountsFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no account file from forumsim");
    for (const QJsonValue value : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject account = value.toObject();
        if (account[QStringLiteral("role")].toString() == QStringLiteral("吧主")) {
            return {account[QStringLiteral("userName")].toString().toStdString(),
                    "BDUSS=" + account[QStringLiteral("bduss")].toString().toStdString() +
                        ";STOKEN=" + account[QStringLiteral("stoken")].toString().toStdString() + ";"};
        }
    }
    throw std::runtime_error("forumsim has no chief moderator");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--write-cache") == 0)
        return WriteCache(QString::fromLocal8Bit(argv[2]), std::strcmp(argv[3], "full") == 0);
    const bench::Options options = bench::Initialize(argc, argv);
    if (!QFile::exists(QString::fromStdString(Program("korvane-cli")))) {
        bench::Report report("6. Memory");
        report.Add({"Peak resident memory of `korvane-cli scan`", "—", "korvane-cli is not built", "—", "< 500 MB",
                    bench::Figure::NOT_MEASURED});
        return report.Finish(options);
    }

    const QTemporaryDir folder;
    const QString dataDir = folder.filePath(QStringLiteral("data"));
    QDir().mkpath(dataDir);
    // The sealing key of the cookie goes to a home of the benchmark's own.
    const QString home = folder.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    setenv("HOME", home.toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit().constData(), 1);

    std::cerr << "starting forumsim with a forum of 10 000 threads…\n";
    const QString accountsFile = folder.filePath(QStringLiteral("accounts.json"));
    bench::BackgroundChild forumsim(Program("forumsim"),
                                    {"--forum", FORUM.toStdString(), "--threads", "10000", "--print-port",
                                     "--write-service", (dataDir + QStringLiteral("/service.xml")).toStdString(),
                                     "--write-accounts", accountsFile.toStdString()});
    forumsim.ReadLine();  // the port: the files are written by then
    const auto [userName, cookie] = ChiefAccount(accountsFile);
    const QString cookieFile = folder.filePath(QStringLiteral("cookie.txt"));
    {
        QFile file(cookieFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(cookie.c_str()) < 0)
            throw std::runtime_error("cannot write the cookie");
    }
    RunCli(dataDir, {"account", "add", userName, "--cookie-file", cookieFile.toStdString()});
    const QString planFile = folder.filePath(QStringLiteral("plan.xml"));
    WritePlan(planFile);
    RunCli(dataDir, {"plan", "import", PLAN.toStdString(), planFile.toStdString()});
    const std::string cachePath =
        (dataDir + QStringLiteral("/User/") + QString::fromStdString(userName) + QStringLiteral("/cache.xml"))
            .toStdString();

    const auto scanPeak = [&](const char* cache) {
        if (bench::RunChild(bench::ThisProgram(), {"--write-cache", cachePath, cache}).exitStatus != 0)
            throw std::runtime_error("cannot write the cache");
        return RunCli(dataDir, {"scan", "--forum", FORUM.toStdString(), "--plan", PLAN.toStdString(), "--passes", "2",
                                "--confirm", "no"})
            .peakResidentBytes;
    };
    std::cerr << "scanning with an empty cache…\n";
    const size_t empty = scanPeak("empty");
    std::cerr << "scanning with the cache of 1 000 000 threads…\n";
    const size_t full = scanPeak("full");

    bench::Report report("6. Memory");
    bench::Figure figure;
    figure.name = "Peak resident memory of `korvane-cli scan`, 10 000-thread forum, cache of 1 000 000 threads";
    figure.baseline = bench::Format("the same scan with an empty cache: %.0f MiB", bench::MiB(empty));
    figure.measured = bench::Format("%.0f MiB", bench::MiB(full));
    figure.ratio = bench::Format("%.2f×", double(full) / double(empty));
    figure.target = "< 500 MB";
    figure.state = bench::Meets(double(full) < 500e6);
    report.Add(figure);
    report.Note("The peak is the child's largest resident set (`wait4`) over loading the account's files, setting "
                "the forum, two passes over the first page of the thread list and saving the files at the end; "
                "MB is 10^6 bytes. forumsim runs as a separate process.");
    return report.Finish(options);
}
