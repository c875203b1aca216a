/*
 * Decides the result of each confirmation the core raises: m_passOn is asked first, then the mode,
 * and in ASK mode the terminal. Answer runs as the event's listener and calls Ask, which repeats
 * its question until ReadLine brings a usable answer or none can come. ReadLine sleeps in poll on
 * standard input and on a pipe, and Interrupt sets a flag and writes to that pipe to wake it. Both
 * the interruption and the end of input are lasting, so later questions return unanswered at once.
 */
#include "ConfirmAnswers.h"

#include "Console.h"
#include "ItemText.h"
#include "TerminalText.h"

#include <base/AppObjects.h>

#include <core/CoreEvents.h>
#include <core/KVNOperate.h>

#include <helper/Encoding.h>

#include <QStringList>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <utility>

std::optional<ConfirmMode> ParseConfirmMode(const QString& name)
{
    if (name == QLatin1String("ask"))
        return ConfirmMode::ASK;
    if (name == QLatin1String("yes"))
        return ConfirmMode::YES;
    if (name == QLatin1String("no"))
        return ConfirmMode::NO;
    return std::nullopt;
}

namespace {

// What an accepted operation will do, as the plan stands.
QString Actions()
{
    // Read from g_plan at each prompt, so the question names what the plan says at that moment.
    QStringList actions;
    if (*g_plan.m_delete)
        actions << QStringLiteral("删除");
    if (*g_plan.m_banID)
        actions << QStringLiteral("封禁");
    if (*g_plan.m_defriend)
        actions << QStringLiteral("拉黑");
    return actions.join(QStringLiteral("、"));
}

}  // namespace

CConfirmAnswers::CConfirmAnswers(CConsole& console, ConfirmMode mode, std::function<bool(const Operation&)> passOn,
                                 std::function<void()> onInputEnd)
    : m_console(console), m_mode(mode), m_passOn(std::move(passOn)), m_onInputEnd(std::move(onInputEnd))
{
    // Both ends at -1 mark a missing pipe: ReadLine then polls standard input alone and Interrupt
    // only sets its flag.
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        m_wake[0] = m_wake[1] = -1;
    // Subscribed last, when the pipe that a question may wait on has been set up.
    m_subscriptions.Add(g_comfirmEvent, [this](const Operation& op, int& result) { Answer(op, result); });
}

CConfirmAnswers::~CConfirmAnswers()
{
    // The listener goes before the descriptors are closed, so that no later event polls a closed
    // pipe.
    m_subscriptions.Clear();
    for (int fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
    }
}

void CConfirmAnswers::Interrupt()
{
    // The flag is set before the byte is written, because ReadLine looks at the flag as soon as
    // the pipe wakes it. The byte is never read, so the pipe stays readable for later polls too.
    m_interrupted = true;
    const char wake = 0;
    if (m_wake[1] >= 0)
        (void)!::write(m_wake[1], &wake, 1);
}

void CConfirmAnswers::Answer(const Operation& op, int& result)
{
    // A result that is no longer CONFIRM_ACCEPTED is left alone, as is an operation without an
    // object, which Ask would dereference.
    if (result != CONFIRM_ACCEPTED || !op.object)
        return;
    // Comes before the mode, so that a passed-on operation is not accepted even with YES.
    if (m_passOn(op)) {
        result = CONFIRM_UNANSWERED;
        return;
    }
    switch (m_mode) {
    case ConfirmMode::YES:
        return;
    case ConfirmMode::NO:
        result = CONFIRM_DECLINED;
        return;
    case ConfirmMode::ASK:
        break;
    }
    const std::optional<bool> answer = Ask(op);
    // Unanswered is not declined: the item must not be ignored for good.
    if (!answer)
        result = CONFIRM_UNANSWERED;
    else if (!*answer)
        result = CONFIRM_DECLINED;
}

std::optional<bool> CConfirmAnswers::Ask(const Operation& op)
{
    const TBObject& item = *op.object;
    const bool colours = m_console.Colours();
    m_console.Err(QString());
    m_console.Err(QStringLiteral("确认操作 ") + ItemLabel(item) + QStringLiteral("  作者：") +
                  TerminalSafe(item.authorNameShow) + QStringLiteral(" (") + TerminalSafe(item.authorName) +
                  QLatin1Char(')'));
    if (item.objectType != TBObject::THREAD_OBJECT)
        m_console.Err(QStringLiteral("  主题：") + TerminalSafe(op.title));
    m_console.Err(QStringLiteral("  ") + MatchExcerpt(ConfirmText(item), op.pos, op.length, colours, 120));
    for (;;) {
        if (m_interrupted || m_inputEnded)
            return std::nullopt;
        m_console.Ask(Actions() + QStringLiteral("？[y/n] "));
        const std::optional<QString> line = ReadLine();
        m_console.EndQuestion();
        if (!line) {
            // An interruption is no error and stays silent. Once m_inputEnded is set the loop's
            // first check stops later questions, so m_onInputEnd is called at most once.
            if (m_inputEnded && !m_interrupted) {
                m_console.Error(QStringLiteral("standard input ended while a confirmation waited for its answer"));
                m_onInputEnd();
            }
            return std::nullopt;
        }
        const QString answer = line->trimmed().toLower();
        if (answer == QLatin1String("y") || answer == QLatin1String("yes") || answer == QStringLiteral("是"))
            return true;
        if (answer == QLatin1String("n") || answer == QLatin1String("no") || answer == QStringLiteral("否"))
            return false;
        m_console.Err(QStringLiteral("answer y or n"));
    }
}

std::optional<QString> CConfirmAnswers::ReadLine()
{
    for (;;) {
        // The buffer is searched before waiting, since one read can bring several lines: from
        // "y\nn\n" this call returns "y" and leaves "n\n" for the next question.
        const qsizetype end = m_input.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = m_input.left(end);
            m_input.remove(0, end + 1);
            return QString::fromUtf8(line);
        }
        if (m_inputEnded)
            return std::nullopt;
        pollfd ready[2] = {{STDIN_FILENO, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // A failed poll, such as one cut short by a signal, is simply tried again.
        if (::poll(ready, m_wake[0] >= 0 ? 2 : 1, -1) < 0)
            continue;
        if (m_interrupted)
            return std::nullopt;
        // Only the wake pipe or nothing was ready, and a read here would block. Any other event, a
        // hang-up included, goes on to read, which reports the end.
        if (ready[0].revents == 0)
            continue;
        char buffer[1024];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // A read error is treated like the end of input.
        if (n <= 0) {
            m_inputEnded = true;
            // A last line without its line feed still counts.
            if (!m_input.isEmpty()) {
                const QByteArray line = std::exchange(m_input, QByteArray());
                return QString::fromUtf8(line);
            }
            return std::nullopt;
        }
        m_input.append(buffer, n);
    }
}
