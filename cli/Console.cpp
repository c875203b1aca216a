/*
 * Prints whole lines from several threads while keeping one status or question line at the bottom
 * of the terminal. Each printing method takes m_lock, erases the bottom line, writes, and draws it
 * again from m_question or, without a question, m_status. Write, EraseBottom and DrawBottom expect
 * the lock to be held already; m_lock is not recursive, so code holding it must not call Out or
 * Err.
 */
#include "Console.h"

#include <QByteArray>
#include <QList>

#include <cstdlib>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool ShowsColours(int fd)
{
    const char* term = std::getenv("TERM");
    // NO_COLOR counts by being set, even to an empty value; an unset TERM does not turn colours
    // off.
    return ::isatty(fd) && !std::getenv("NO_COLOR") && !(term && QByteArray(term) == "dumb");
}

bool IsWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

int Width(char32_t c)
{
    // Control characters, tab among them, count as no columns.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return 0;
    return IsWide(c) ? 2 : 1;
}

}  // namespace

CConsole::CConsole() : m_colours(ShowsColours(STDOUT_FILENO)), m_statusInPlace(::isatty(STDERR_FILENO)) {}

CConsole::~CConsole()
{
    std::lock_guard<std::mutex> lock(m_lock);
    EraseBottom();
}

int CConsole::DisplayWidth(const QString& text)
{
    int width = 0;
    for (const char32_t c : text.toUcs4())
        width += Width(c);
    return width;
}

QString CConsole::Elide(const QString& text, int columns)
{
    if (DisplayWidth(text) <= columns)
        return text;
    QString out;
    int width = 0;
    for (const char32_t c : text.toUcs4()) {
        const int w = Width(c);
        // One column is kept for the "…": cutting "中文字" (6 columns) to 5 keeps "中文" (4) and gives
        // "中文…".
        if (width + w > columns - 1)
            break;
        width += w;
        out += QString::fromUcs4(&c, 1);
    }
    return out + QStringLiteral("…");
}

void CConsole::Write(int fd, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A closed pipe or a full disk: what cannot be shown is dropped, and
        // the program carries on to save its files.
        if (n <= 0)
            return;
        done += n;
    }
}

int CConsole::Columns() const
{
    // Asked at each drawing, so a resized window is followed.
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void CConsole::EraseBottom()
{
    if (m_bottomDrawn) {
        Write(STDERR_FILENO, QStringLiteral("\r\033[K"));
        m_bottomDrawn = false;
    }
}

void CConsole::DrawBottom()
{
    if (!m_statusInPlace)
        return;
    const QString& text = m_question.isEmpty() ? m_status : m_question;
    if (text.isEmpty())
        return;
    // The last column stays free: a line that wrapped would leave its first row behind, as the
    // erase clears only the row the cursor is on.
    Write(STDERR_FILENO, QStringLiteral("\r\033[K") + Elide(text, Columns() - 1));
    m_bottomDrawn = true;
}

void CConsole::Out(const QString& line)
{
    std::lock_guard<std::mutex> lock(m_lock);
    EraseBottom();
    Write(STDOUT_FILENO, line + QLatin1Char('\n'));
    DrawBottom();
}

void CConsole::Err(const QString& line)
{
    std::lock_guard<std::mutex> lock(m_lock);
    EraseBottom();
    Write(STDERR_FILENO, line + QLatin1Char('\n'));
    DrawBottom();
}

void CConsole::SetStatus(const QString& status, bool milestone)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (status == m_status)
        return;
    m_status = status;
    if (m_statusInPlace) {
        // While a question is shown the new status is only stored, since redrawing would wipe the
        // answer being typed; EndQuestion draws it.
        if (m_question.isEmpty())
            DrawBottom();
    } else if (milestone) {
        Write(STDERR_FILENO, QStringLiteral("[") + status + QStringLiteral("]\n"));
    }
}

void CConsole::Ask(const QString& question)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_question = question;
    if (m_statusInPlace)
        DrawBottom();
    else
        Write(STDERR_FILENO, question + QLatin1Char('\n'));
}

void CConsole::EndQuestion()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_question.clear();
    // The answer and its line feed were echoed after the question: that line
    // stays as it is, the status goes below it.
    m_bottomDrawn = false;
    DrawBottom();
}
