#pragma once
// The unpacked Debian package (the ctest fixture korvane_package) and the
// source files that must agree with what the programs say of themselves.

#include "../cli/CliTestSupport.h"

#include <QString>

namespace package_test {

// An installed path, "usr/bin/korvane-cli", inside the unpacked root.
inline QString Installed(const QString& relative)
{
    return QStringLiteral(KORVANE_PACKAGE_ROOT "/") + relative;
}

inline QString Source(const QString& relative)
{
    return QStringLiteral(KORVANE_SOURCE_DIR "/") + relative;
}

inline cli_test::CliResult RunProgram(const QString& program, const QStringList& args)
{
    return cli_test::RunProcess(program, args, QProcessEnvironment::systemEnvironment(), QString());
}

// korvane-cli as the package installed it, on a data folder and forum of the test's own.
class InstalledCliTest : public cli_test::CliTest {
protected:
    QString Program() const override { return Installed(QStringLiteral("usr/bin/korvane-cli")); }
};

}  // namespace package_test
