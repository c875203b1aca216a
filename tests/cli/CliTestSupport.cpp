/*
 * Gives each command line test a temporary folder and a running simulated forum, and starts
 * korvane-cli against them as a separate process. SetUp creates the data folder, starts the
 * simulator and writes the service.xml into that folder; accounts and plans are then added on top.
 * Run waits for the program and collects exit code and output through RunProcess, while Start
 * hands back a live process. Both use the same environment, which keeps the user's own settings
 * out. The remaining helpers read and write files and build rules.
 */
#include "CliTestSupport.h"

#include <base/PlanFiles.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace cli_test {

namespace {

// Counts from the moment the input has been handed over. A program that hangs is killed then, so
// it fails its own test and does not block the whole run.
constexpr int TIME_LIMIT_MS = 120000;

}  // namespace

// Missing, unreadable and empty files all give empty bytes; a caller that needs to tell them apart
// has to check for existence itself.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the missing folders above the file and replaces what the file held. A short write gives
// false.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString Fixture(const QString& relative)
{
    // The macro has to be a string literal, as it is joined with the slash at compile time.
    return QStringLiteral(KORVANE_TEST_FIXTURES "/") + relative;
}

QString RealFixture(const QString& relative)
{
    return QStringLiteral(KORVANE_SHARED_FIXTURES "/real/") + relative;
}

// The result has exactly one condition and it is a CKeywordParam; AddBrokenPatternRules relies on
// both.
CIllegalRule KeywordRule(const QString& name, const QString& keyword, int range, bool isRegex)
{
    auto condition = std::make_shared<CKeywordParam>();
    condition->m_range = range;
    condition->m_keyword.Set(keyword, isRegex, false);
    CIllegalRule rule;
    rule.m_name = name;
    rule.m_conditions.push_back(condition);
    return rule;
}

void AddBrokenPatternRules(std::vector<CIllegalRule>& rules)
{
    // The bracket opens a character class that is never closed, and the parenthesis below a group
    // that is never closed, so neither pattern compiles.
    rules.push_back(KeywordRule(QStringLiteral("坏规则"), QStringLiteral("[加微信"), CKeywordParam::ALL_CONTENT, true));
    CIllegalRule negated = KeywordRule(QStringLiteral("无链接"), QStringLiteral("(http"), CKeywordParam::ALL_CONTENT, true);
    // The cast is valid because KeywordRule has just put a CKeywordParam at index 0.
    static_cast<CKeywordParam&>(*negated.m_conditions[0]).m_not = 1;
    rules.push_back(negated);
}

void CliTest::SetUp()
{
    // When one of these checks fails, GoogleTest skips the test body but still calls TearDown.
    ASSERT_TRUE(m_folder.isValid());
    ASSERT_TRUE(QDir(m_folder.path()).mkpath(QStringLiteral("data")));
    forumsim::SimulatorOptions options;
    // A fixed seed makes the forum the same on every run, so tests can rely on its accounts and
    // threads.
    options.seed = 7;
    options.forums = {{FORUM.toStdString(), 12}};
    m_sim = std::make_unique<forumsim::Simulator>(options);
    m_sim->Start();
    // Needs the data folder created above.
    m_sim->WriteServiceXml((Data() + QStringLiteral("/service.xml")).toStdString());
}

void CliTest::TearDown()
{
    // Also fine when SetUp stopped early and there is no simulator yet.
    m_sim.reset();
}

QString CliTest::Program() const
{
    return QStringLiteral(KORVANE_BIN_DIR "/korvane-cli");
}

// Starts from the real environment so that the program finds its libraries, then moves the home
// and configuration folders into the test's folder and drops two variables that a developer's
// shell might have set.
QProcessEnvironment CliTest::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), Folder());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Folder() + QStringLiteral("/config"));
    environment.remove(QStringLiteral("KORVANE_SERVICE"));
    environment.remove(QStringLiteral("TMP"));
    return environment;
}

CliResult CliTest::Run(QStringList args, const QByteArray& input, bool inDataFolder)
{
    // A test that names its own data folder passes false, otherwise the option would be on the
    // command line twice.
    if (inDataFolder)
        args << QStringLiteral("--data-dir") << Data();
    return RunProcess(Program(), args, Environment(), Folder(), input);
}

CliResult RunProcess(const QString& program, const QStringList& args, const QProcessEnvironment& environment,
                     const QString& workingFolder, const QByteArray& input)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    process.start(program, args);
    CliResult result;
    // The exit code stays at its initial -1 and the reason goes into err, so a missing program
    // shows up in the failed check's message.
    if (!process.waitForStarted()) {
        result.err = program + QStringLiteral(" did not start: ") + process.errorString();
        return result;
    }
    process.write(input);
    // Ends the input once the pending bytes are written. Without it, a program that reads standard
    // input to its end would wait until the time limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(TIME_LIMIT_MS)) {
        process.kill();
        // Waits until the killed process is really gone, so that its status and last output can be
        // read.
        process.waitForFinished();
    }
    // A crash or a kill gives -1, which no normal exit code equals. What the program printed until
    // then is still returned.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Standard input stays open here, unlike in Run. The caller owns the process, and QProcess kills
// it on destruction if it is still running.
std::unique_ptr<QProcess> CliTest::Start(QStringList args)
{
    args << QStringLiteral("--data-dir") << Data();
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(Environment());
    process->setWorkingDirectory(Folder());
    process->start(Program(), args);
    process->waitForStarted();
    return process;
}

forumsim::AccountRecord CliTest::AddAccount(forumsim::Role role)
{
    const forumsim::AccountRecord account = m_sim->Account(role);
    // The cookie goes through standard input because the command takes no cookie as an argument.
    const CliResult result = Run({QStringLiteral("account"), QStringLiteral("add"), QString::fromStdString(account.userName)},
                                 QByteArray::fromStdString(account.Cookie()));
    // EXPECT and not ASSERT, which can only be used in a function returning void. The test
    // therefore goes on after a failed login.
    EXPECT_EQ(result.exitCode, 0) << result;
    return account;
}

void CliTest::WritePlan(const QString& name, const std::function<void(CPlan&)>& fill)
{
    // Both pauses are set to zero before fill runs, so scans do not wait, and a test that needs a
    // pause can still set one.
    CPlan plan;
    *plan.m_scanInterval = 0;
    *plan.m_deleteInterval = 0.0f;
    fill(plan);
    ASSERT_TRUE(QDir(Data()).mkpath(QStringLiteral("Option")));
    // A failure here leaves only this function; the calling test continues unless it checks for
    // it.
    ASSERT_TRUE(plan.Save(Data() + QStringLiteral("/Option/") + name + QStringLiteral(".xml")));
}

}  // namespace cli_test
