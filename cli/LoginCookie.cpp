#include "LoginCookie.h"

#include "Console.h"

#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace {

// A login pair with its name and semicolon is never this short; a shorter
// one was cut off when copied.
constexpr qsizetype MIN_PAIR_LENGTH = 50;

QByteArray ReadAll(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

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
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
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
    if (!path.isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read the cookie file \"") + path + QLatin1Char('"');
            return std::nullopt;
        }
        return QString::fromUtf8(file.readAll());
    }
    return QString::fromUtf8(::isatty(STDIN_FILENO) ? ReadHidden(console) : ReadAll(STDIN_FILENO));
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
