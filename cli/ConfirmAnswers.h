#pragma once
// Answers the confirmations the operation engine asks for (g_comfirmEvent):
// every one yes, every one no (the item is then ignored for good, as when
// the user declines it in the desktop program), or each one asked on the
// terminal with the matched text highlighted, read from standard input.

#include "Subscriptions.h"

#include <core/Operation.h>

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class CConsole;

enum class ConfirmMode { ASK, YES, NO };
std::optional<ConfirmMode> ParseConfirmMode(const QString& name);

class CConfirmAnswers {
public:
    // passOn(op): true for an operation that must not be asked about (the
    // session is stopping); it is left unanswered, so it is not ignored and
    // is judged again next time. onInputEnd:
    // standard input ended while a question waited for its answer.
    CConfirmAnswers(CConsole& console, ConfirmMode mode, std::function<bool(const Operation&)> passOn,
                    std::function<void()> onInputEnd);
    ~CConfirmAnswers();
    CConfirmAnswers(const CConfirmAnswers&) = delete;
    CConfirmAnswers& operator=(const CConfirmAnswers&) = delete;

    // Ends a question being asked, unanswered; callable from any thread.
    void Interrupt();

private:
    void Answer(const Operation& op, int& result);
    // true yes, false no, nullopt when no answer came (interrupted or no more input).
    std::optional<bool> Ask(const Operation& op);
    // One line of standard input; nullopt at its end or when interrupted.
    std::optional<QString> ReadLine();

    CConsole& m_console;
    const ConfirmMode m_mode;
    const std::function<bool(const Operation&)> m_passOn;
    const std::function<void()> m_onInputEnd;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_interrupted{false};
    bool m_inputEnded = false;
    QByteArray m_input;
    // Last: the listener goes before what it uses.
    CSubscriptions m_subscriptions;
};
