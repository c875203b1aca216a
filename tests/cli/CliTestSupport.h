#pragma once
// Running the built korvane-cli on a data folder of its own, beside a
// forumsim forum on 127.0.0.1.

#include "../support/QtPrinters.h"

#include <base/Plan.h>

#include <core/KeywordCondition.h>

#include <forumsim/Simulator.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <ostream>

namespace cli_test {

inline const QString FORUM = QStringLiteral("模拟吧");

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

inline std::ostream& operator<<(std::ostream& stream, const CliResult& result)
{
    return stream << "exit " << result.exitCode << "\n--- stdout\n"
                  << result.out.toStdString() << "\n--- stderr\n"
                  << result.err.toStdString();
}

// Runs a program to its end (two minutes at most), input on its standard input.
CliResult RunProcess(const QString& program, const QStringList& args, const QProcessEnvironment& environment,
                     const QString& workingFolder, const QByteArray& input = {});

QByteArray ReadFile(const QString& path);
bool WriteFile(const QString& path, const QByteArray& bytes);
QString Fixture(const QString& relative);        // our own pages, tests/fixtures/
QString RealFixture(const QString& relative);    // captured answers of the service

// An illegal rule of one keyword condition.
CIllegalRule KeywordRule(const QString& name, const QString& keyword, int range = CKeywordParam::ALL_CONTENT,
                         bool isRegex = false);
// Two rules whose patterns do not compile: "坏规则" ("[加微信") and the negated
// "无链接" ("(http"), which would hold for every item if a broken pattern
// matched nothing and "不" turned that round.
void AddBrokenPatternRules(std::vector<CIllegalRule>& rules);

class CliTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // korvane-cli with args (and --data-dir of the test's folder unless
    // inDataFolder is false), input on its standard input.
    CliResult Run(QStringList args, const QByteArray& input = {}, bool inDataFolder = true);
    // Started and left running, for tests that signal it.
    std::unique_ptr<QProcess> Start(QStringList args);
    QProcessEnvironment Environment() const;
    // The korvane-cli under test: the one of the build folder.
    virtual QString Program() const;

    // Logs the seeded account of the role in (korvane-cli account add).
    forumsim::AccountRecord AddAccount(forumsim::Role role = forumsim::Role::Chief);
    // A plan file of the data folder, built from the defaults.
    void WritePlan(const QString& name, const std::function<void(CPlan&)>& fill);

    QString Data() const { return m_folder.path() + QStringLiteral("/data"); }
    QString Folder() const { return m_folder.path(); }
    QString AccountFile(const QString& account, const QString& file) const
    {
        return Data() + QStringLiteral("/User/") + account + QLatin1Char('/') + file;
    }

    std::unique_ptr<forumsim::Simulator> m_sim;

private:
    QTemporaryDir m_folder;
};

}  // namespace cli_test
