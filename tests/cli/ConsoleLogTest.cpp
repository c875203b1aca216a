// The log of korvane-cli in memory: kept only when it will be saved, and
// then only its tail, while a saved log still holds every line.

#include "../../cli/Console.h"
#include "../../cli/ConsoleLog.h"

#include "../support/ScopedWorkingFolder.h"

#include <base/AppObjects.h>
#include <base/Paths.h>

#include <helper/Encoding.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Standard output goes nowhere while it lives: the log prints every line.
class QuietOutput {
public:
    QuietOutput() : m_saved(dup(STDOUT_FILENO))
    {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietOutput()
    {
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    const int m_saved;
};

QString SavedText(const CLogDocument& document, const QString& folder)
{
    QFile file(document.SavePath(folder));
    return file.open(QIODevice::ReadOnly) ? ANSI2W(file.readAll(), CP_GBK) : QString();
}

TEST(ConsoleLogTest, TheLogIsKeptOnlyWhenItWillBeSavedAndThenOnlyItsTail)
{
    ScopedWorkingFolder folder;
    QuietOutput quiet;
    CConsole console;
    constexpr int LINES = CConsoleLog::TAIL_LINES * 3;
    const struct {
        const char* what;
        int autoSaveLog;
        QString saveLogDir;
        QString savedInto;  // empty: not saved
    } cases[] = {
        {"not saved", 0, QString(), QString()},
        {"--save-log", 0, QStringLiteral("保存"), QStringLiteral("保存")},
        {"AutoSaveLog", 1, QString(), LOG_DIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        *g_plan.m_autoSaveLog = c.autoSaveLog;
        CConsoleLog log(console, CConsoleLog::TEXT, c.saveLogDir);
        for (int n = 0; n < LINES; ++n)
            log.Log(QStringLiteral("第%1行").arg(n));
        const QString kept = log.Document().Html();
        if (c.savedInto.isEmpty()) {
            EXPECT_EQ(kept, CLogDocument::HEAD + QStringLiteral("</body></html>"));
            continue;
        }
        EXPECT_LE(kept.count(QStringLiteral("<br />")), CConsoleLog::TAIL_LINES * 5 / 4);
        ASSERT_TRUE(log.Document().Save(c.savedInto));
        const QString saved = SavedText(log.Document(), c.savedInto);
        EXPECT_EQ(saved.count(QStringLiteral("<br />")), LINES);
        EXPECT_TRUE(saved.contains(QStringLiteral(" 第0行<br />")));
    }
    *g_plan.m_autoSaveLog = 0;
    // Nothing left behind but the saved logs.
    EXPECT_EQ(QDir(LOG_DIR).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(QDir(QStringLiteral("保存")).entryList(QDir::Files).size(), 1);
}

}  // namespace
