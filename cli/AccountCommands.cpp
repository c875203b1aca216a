// account add | list | use | remove

#include "Commands.h"
#include "Console.h"
#include "DataFolder.h"
#include "ExitCodes.h"
#include "LoginCookie.h"
#include "TerminalText.h"

#include <base/Accounts.h>
#include <base/CurrentUser.h>
#include <base/Paths.h>
#include <base/Session.h>

namespace {

// What every command that changes the current account ends with, as the
// desktop program ends: the account's files, the global settings, the plan.
int SaveAndEnd(CConsole& console)
{
    // By now the command has printed its success line, so a failed save shows only in the error
    // text and the exit code.
    if (!SaveOnDestroy(CurrentPlanName())) {
        console.Error(QStringLiteral("the settings could not all be saved in ") + USERS_DIR);
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

// NAME and the cookie are checked before the data folder is opened, so a refused name or cookie
// leaves no newly made folder behind. Nothing is stored until the service has named the cookie's
// owner and that name equals NAME.
int Add(const ParsedCommand& command, CConsole& console)
{
    const QString name = command.Argument(0);
    // NULL_USER_NAME is the entry for having no account, which List marks as such and Use accepts,
    // so no real account may carry it.
    if (!IsSafeFileTitle(name) || name == NULL_USER_NAME) {
        console.Error(QStringLiteral("\"") + name + QStringLiteral("\" cannot name an account"));
        return EXIT_USAGE;
    }
    QString error;
    // Read before OpenDataFolder changes the working directory, so that a relative --cookie-file
    // path still counts from the directory the command was started in.
    const std::optional<QString> text = ReadLoginCookieText(command.Value(QStringLiteral("cookie-file")), console, &error);
    if (!text) {
        console.Error(error);
        return EXIT_FAILED;
    }
    const QString cookie = NormalizeLoginCookie(*text);
    if (cookie.isEmpty()) {
        console.Error(QStringLiteral("the cookie must hold the two login values, as \"BDUSS=...;STOKEN=...;\""));
        return EXIT_ACCOUNT;
    }
    // WRITE lets a missing folder be made, and true makes unreadable service settings an error,
    // since FetchUserName needs the service next. The other three commands pass READ and false.
    if (const int opened = OpenDataFolder(command, console, FolderUse::WRITE, true); opened != EXIT_OK)
        return opened;

    bool timedOut = false;
    const QString userName = FetchUserName(cookie, &timedOut);
    // Tested ahead of the empty name, so that a timeout is not reported as a cookie the service
    // does not know.
    if (timedOut) {
        console.Error(QStringLiteral("连接超时..."));
        return EXIT_TIMEOUT;
    }
    if (userName.isEmpty()) {
        console.Error(QStringLiteral("获取用户名失败！ (the service knows no login by this cookie; its page is in login_forum.txt)"));
        return EXIT_ACCOUNT;
    }
    // The match is exact, including case: a cookie of "anna" is refused for NAME "Anna". userName
    // is text from the service, hence TerminalSafe before it is printed.
    if (userName != name) {
        console.Error(QStringLiteral("this cookie logs in as \"") + TerminalSafe(userName) + QStringLiteral("\", not \"") + name +
                      QStringLiteral("\""));
        return EXIT_ACCOUNT;
    }
    if (!SaveAccountCookie(name, cookie)) {
        console.Error(QStringLiteral("保存账号失败！"));
        return EXIT_FAILED;
    }
    // The first account becomes the one in use, as a first log-in does.
    const bool first = CurrentUserName() == NULL_USER_NAME;
    // Decided by the account in use, not by how many exist: adding one while [NULL] is in use also
    // switches to it. A failed cookie save has returned by now, with the current account
    // unchanged.
    if (first)
        SetCurrentUser(name, true);
    console.Out(QStringLiteral("account \"") + name + QStringLiteral("\" added") +
                (first ? QStringLiteral(" and in use") : QString()));
    return SaveAndEnd(console);
}

int List(const ParsedCommand& command, CConsole& console)
{
    if (const int opened = OpenDataFolder(command, console, FolderUse::READ, false); opened != EXIT_OK)
        return opened;
    const QString current = CurrentUserName();
    for (const QString& account : ListAccounts()) {
        // Both markers are two columns wide, so the names line up: "* anna" above "  ben".
        QString line = (account == current ? QStringLiteral("* ") : QStringLiteral("  ")) + account;
        if (account == NULL_USER_NAME)
            line += QStringLiteral("  (no account)");
        console.Out(line);
    }
    return EXIT_OK;
}

int Use(const ParsedCommand& command, CConsole& console)
{
    const QString name = command.Argument(0);
    if (const int opened = OpenDataFolder(command, console, FolderUse::READ, false); opened != EXIT_OK)
        return opened;
    // NULL_USER_NAME skips the IsAccount test, as it is the way to stop using any account.
    if (name != NULL_USER_NAME && !IsAccount(name)) {
        console.Error(QStringLiteral("there is no account \"") + name + QStringLiteral("\" (see: korvane-cli account list)"));
        return EXIT_ACCOUNT;
    }
    if (!SetCurrentUser(name, true)) {
        console.Error(QStringLiteral("the switch to \"") + name + QStringLiteral("\" was refused"));
        return EXIT_FAILED;
    }
    console.Out(QStringLiteral("now using \"") + name + QLatin1Char('"'));
    return SaveAndEnd(console);
}

int Remove(const ParsedCommand& command, CConsole& console)
{
    const QString name = command.Argument(0);
    if (const int opened = OpenDataFolder(command, console, FolderUse::READ, false); opened != EXIT_OK)
        return opened;
    if (name == NULL_USER_NAME || !IsAccount(name)) {
        console.Error(QStringLiteral("there is no account \"") + name + QLatin1Char('"'));
        return EXIT_ACCOUNT;
    }
    // The account in use is refused with IS_CURRENT, so a removal leaves the current account alone
    // and, unlike Add and Use, does not end with SaveAndEnd.
    switch (RemoveAccount(name)) {
    case RemoveAccountResult::REMOVED:
        console.Out(QStringLiteral("account \"") + name + QStringLiteral("\" removed"));
        return EXIT_OK;
    case RemoveAccountResult::IS_CURRENT:
        console.Error(QStringLiteral("不能删除当前账号！ Switch first: korvane-cli account use [NULL]"));
        return EXIT_ACCOUNT;
    case RemoveAccountResult::NOT_REMOVED:
        break;
    }
    console.Error(QStringLiteral("删除账号失败！"));
    return EXIT_FAILED;
}

}  // namespace

// Pairs each CommandSpec with the function that runs it. The two numbers closing a spec are its
// least and greatest argument count, checked by ParseCommand: 1, 1 is what lets Add, Use and
// Remove rely on Argument(0).
std::vector<Command> AccountCommands()
{
    return {
        {{QStringLiteral("account add"), QStringLiteral("NAME"), QStringLiteral("add an account (its cookie from standard input)"),
          QStringLiteral("Adds the service account NAME. The login cookie (\"BDUSS=...;STOKEN=...;\") is read from\n"
                         "standard input or --cookie-file, never from the command line; it is checked by asking\n"
                         "the service whose login it is, and stored sealed. The first account becomes the one in use."),
          {{QStringLiteral("cookie-file"), QStringLiteral("FILE"), QStringLiteral("read the cookie from FILE")}},
          1, 1},
         Add},
        {{QStringLiteral("account list"), QString(), QStringLiteral("list the accounts"),
          QStringLiteral("Lists the accounts of the data folder; * marks the one in use."), {}, 0, 0},
         List},
        {{QStringLiteral("account use"), QStringLiteral("NAME"), QStringLiteral("choose the account in use"),
          QStringLiteral("Makes NAME the account in use ([NULL]: none)."), {}, 1, 1},
         Use},
        {{QStringLiteral("account remove"), QStringLiteral("NAME"), QStringLiteral("remove an account"),
          QStringLiteral("Removes the account NAME (its cookie file; its other files stay). The account in use\n"
                         "is never removed."),
          {}, 1, 1},
         Remove},
    };
}
