#include "RestoreScript.h"

namespace {

// The script finds the files relative to its own folder, however it is started.
const QString SCRIPT_HEAD = QStringLiteral(
    "#!/bin/sh\n"
    "cd -- \"$(dirname -- \"$0\")\" || exit 1\n"
    "retry=\n"
    "while :; do\n"
    "[ -z \"$retry\" ] || sleep 1; retry=1\n");

const QString SCRIPT_TAIL = QStringLiteral(
    "break\n"
    "done\n"
    "printf '%s' '请按回车键继续. . .'\n"
    "read -r _ || :\n");

}  // namespace

QString ShellQuote(const QString& text)
{
    // Inside single quotes nothing is special but the single quote itself,
    // which closes the quote, is written escaped, and opens it again.
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

CRestoreScript::CRestoreScript() : m_text(SCRIPT_HEAD) {}

void CRestoreScript::AddRestoreLine(const QString& relativePath)
{
    const QString saved = ShellQuote(QStringLiteral("./") + relativePath);
    const QString program = ShellQuote(QStringLiteral("../") + relativePath);
    m_text += QStringLiteral("if [ -e %1 ]; then cp -f -- %1 %2 || continue; fi\n").arg(saved, program);
}

void CRestoreScript::AddDeleteLine(const QString& relativePath)
{
    const QString program = ShellQuote(QStringLiteral("../") + relativePath);
    m_text += QStringLiteral("if [ -e %1 ]; then rm -f -- %1 || continue; fi\n").arg(program);
}

QByteArray CRestoreScript::Text() const
{
    return (m_text + SCRIPT_TAIL).toUtf8();
}
