#include "LoginCookie.h"

#include "Console.h"

#include <helper/FileHelper.h>

#include <QRegularExpression>

#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace {

// A login pair with its name and semicolon is never this short; a shorter
// one was cut off when copied.
constexpr qsizetype MIN_PAIR_LENGTH = 50;
// A browser's whole cookie line runs to a few kilobytes; what is far longer
// is no cookie text (a device such as /dev/zero, a wrong file), and is not
// read to its end.
constexpr qint64 MAX_COOKIE_TEXT = 64 * 1024;

// The terminal's settings while echo is off, for the signal handler below.
termios s_echoingTerminal{};

// Ctrl-C while the cookie is typed must not leave the terminal without echo.
// tcsetattr may be called from a signal handler.
extern "C" void RestoreEchoAndDie(int signal)
{
    ::tcsetattr(STDIN_FILENO, TCSANOW, &s_echoingTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// One line typed without echo.
QByteArray ReadHidden(CConsole& console)
{
    console.Ask(QStringLiteral("login cookie (BDUSS=...;STOKEN=...;): "));
    const bool hidden = ::tcgetattr(STDIN_FILENO, &s_echoingTerminal) == 0;
    if (hidden) {
        std::signal(SIGINT, RestoreEchoAndDie);
        std::signal(SIGTERM, RestoreEchoAndDie);
        termios quiet = s_echoingTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    char c;
    while (line.size() <= MAX_COOKIE_TEXT && ::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line.append(c);
    if (hidden) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &s_echoingTerminal);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
    console.EndQuestion();
    console.Err(QString());
    return line;
}

}  // namespace

std::optional<QString> ReadLoginCookieText(const QString& path, CConsole& console, QString* error)
{
    const QString source =
        path.isEmpty() ? QStringLiteral("standard input") : QLatin1Char('"') + path + QLatin1Char('"');
    QByteArray bytes;
    CappedRead read = CappedRead::READ;
    if (!path.isEmpty())
        read = ReadFileCapped(path, MAX_COOKIE_TEXT, bytes);
    else if (::isatty(STDIN_FILENO))
        bytes = ReadHidden(console);
    else
        read = ReadCapped(STDIN_FILENO, MAX_COOKIE_TEXT, bytes);
    if (bytes.size() > MAX_COOKIE_TEXT)
        read = CappedRead::TOO_LARGE;
    switch (read) {
    case CappedRead::READ:
        return QString::fromUtf8(bytes);
    case CappedRead::FAILED:
        *error = path.isEmpty() ? QStringLiteral("cannot read the cookie from standard input")
                                : QStringLiteral("cannot read the cookie file ") + source;
        break;
    case CappedRead::TOO_LARGE:
        *error = QStringLiteral("the cookie text from ") + source + QStringLiteral(" is longer than ") +
                 QString::number(MAX_COOKIE_TEXT / 1024) + QStringLiteral(" KB: it is not a login cookie");
        break;
    }
    return std::nullopt;
}

QString NormalizeLoginCookie(const QString& text)
{
    QString pairs[2];
    const char* const names[2] = {"BDUSS", "STOKEN"};
    static const QRegularExpression SEPARATORS(QStringLiteral("[;\\r\\n]"));
    for (const QString& piece : text.split(SEPARATORS, Qt::SkipEmptyParts)) {
        const QString pair = piece.trimmed();
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString name = pair.left(equals).trimmed();
        const QString value = pair.mid(equals + 1).trimmed();
        for (int i = 0; i < 2; ++i) {
            if (name == QLatin1String(names[i]) && !value.isEmpty())
                pairs[i] = name + QLatin1Char('=') + value + QLatin1Char(';');
        }
    }
    for (const QString& pair : pairs) {
        if (pair.size() < MIN_PAIR_LENGTH)
            return {};
    }
    return pairs[0] + pairs[1];
}
