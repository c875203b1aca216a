#include "LoginCookie.h"

#include "Console.h"

#include <QFile>
#include <QRegularExpression>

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

// One line typed without echo.
QByteArray ReadHidden(CConsole& console)
{
    console.Ask(QStringLiteral("login cookie (BDUSS=...;STOKEN=...;): "));
    termios saved{};
    const bool hidden = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hidden) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    char c;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line.append(c);
    if (hidden)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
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
