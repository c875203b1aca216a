// parse KIND FILE, test-rules FILE: what the readers make of a saved answer,
// and what the plan's rules make of that.

#include "Commands.h"
#include "Console.h"
#include "DataFolder.h"
#include "ExitCodes.h"
#include "ItemJson.h"
#include "ItemText.h"
#include "LogRender.h"
#include "PlanLoading.h"
#include "SavedAnswer.h"
#include "TestRulesOnForum.h"

#include <base/AppObjects.h>
#include <base/Session.h>

#include <core/CoreEvents.h>

#include <QFileInfo>

namespace {

// Shared by both commands below, and ContextOf looks the values up through the name member, so the
// spelling of these three options is kept in one place.
const OptionSpec TID_OPTION{QStringLiteral("tid"), QStringLiteral("TID"),
                            QStringLiteral("the thread the answer belongs to (default: found in the answer)")};
const OptionSpec PAGE_OPTION{QStringLiteral("page"), QStringLiteral("N"), QStringLiteral("its page number (default 1)")};
const OptionSpec POSTS_OPTION{QStringLiteral("posts"), QStringLiteral("FILE"),
                              QStringLiteral("web-lzl: the post page the sub-posts hang under, for their floors")};

// Taken before the data folder becomes the working directory: the files
// named are relative to where the command was given.
AnswerContext ContextOf(const ParsedCommand& command)
{
    AnswerContext context;
    context.tid = command.Value(TID_OPTION.name);
    context.page = command.Value(PAGE_OPTION.name, QStringLiteral("1"));
    // Set only when the option is given; otherwise the field keeps the value AnswerContext starts
    // with.
    if (command.Has(POSTS_OPTION.name))
        context.postPageFile = QFileInfo(command.Value(POSTS_OPTION.name)).absoluteFilePath();
    return context;
}

// Reads FILE as kind (or as what it looks like when kind is empty).
int ReadItems(const AnswerContext& context, const QString& kindName, const QString& path, CConsole& console,
              AnswerItems& items)
{
    // The result is an exit code that callers return unchanged; by then the message has already
    // been printed, so they must not report the failure again. Items are meant to be used only
    // after EXIT_OK.
    QString error;
    const std::optional<QString> text = ReadAnswerFile(path, &error);
    if (!text) {
        console.Error(error);
        return EXIT_FAILED;
    }
    // The kind is settled after the file has been read, because detection needs its text. A file
    // that cannot be read therefore ends with EXIT_FAILED even when the kind name is wrong as
    // well.
    std::optional<AnswerKind> kind = kindName.isEmpty() ? DetectAnswerKind(*text) : ParseAnswerKind(kindName);
    if (!kind) {
        console.Error(kindName.isEmpty()
                          ? QStringLiteral("cannot tell what kind of answer \"") + path +
                                QStringLiteral("\" is; name it with --kind ") + AnswerKindNames()
                          : QStringLiteral("unknown kind \"") + kindName + QStringLiteral("\": ") + AnswerKindNames());
        // Both cases count as wrong usage, since another kind name on the command line can solve
        // them, while a text that its reader rejects ends with EXIT_FAILED below.
        return EXIT_USAGE;
    }
    if (!ReadAnswer(*kind, *text, context, items, &error)) {
        console.Error(QLatin1Char('"') + path + QStringLiteral("\": ") + error);
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

// Works without the data folder and without a plan. The working directory thus stays where the
// command was given, and the file argument can be used as typed.
int Parse(const ParsedCommand& command, CConsole& console)
{
    AnswerItems items;
    // Reading finishes before the first line is printed, so a script that gets an error code has
    // received no items from here.
    if (const int read = ReadItems(ContextOf(command), command.Argument(0), command.Argument(1), console, items);
        read != EXIT_OK)
        return read;
    const bool raw = command.Has(QStringLiteral("raw"));
    for (const ThreadInfo& thread : items.threads)
        console.Out(ItemJson(thread, raw));
    for (const PostInfo& post : items.posts)
        console.Out(ItemJson(post, raw));
    for (const LzlInfo& lzl : items.lzls)
        console.Out(ItemJson(lzl, raw));
    return EXIT_OK;
}

// Runs the items of one answer through the check events, prints the findings as it goes and keeps
// the counts for the closing line. It holds the console by reference, so the console must outlive
// it.
class RuleTester {
public:
    RuleTester(CConsole& console, bool all) : m_console(console), m_all(all) {}

    // A template because threads, posts and sub-posts each have a check event of their own type;
    // the item has to match the event it is passed with.
    template <class Item>
    void Judge(CheckIllegalEvent<Item>& event, const Item& item)
    {
        const IllegalVerdict verdict = CheckIllegal(event, item);
        ++m_judged;
        // A result of 0 means legal. Such an item still counts as judged, but gets a line only
        // with --all, indented so that the illegal ones stand out.
        if (verdict.result == 0) {
            if (m_all)
                m_console.Out(QStringLiteral("  ") + ItemLabel(item) + QStringLiteral(": legal"));
            return;
        }
        ++m_illegal;
        const bool colours = m_console.Colours();
        // The verdict's message is an HTML fragment like a log entry, so it has to be rendered
        // before it goes to a terminal.
        m_console.Out(ItemLabel(item) + QLatin1Char(':') + RenderLogHtml(verdict.message, colours) +
                      (verdict.forceToConfirm ? QStringLiteral(" (always confirmed)") : QString()));
        // The position counts characters in ConfirmText, not in the item's bare content; with any
        // other text the highlight would fall on the wrong characters. A match at position 5 of
        // length 3 prints as "at 5+3: " and the excerpt.
        m_console.Out(QStringLiteral("    at %1+%2: ").arg(verdict.pos).arg(verdict.length) +
                      MatchExcerpt(ConfirmText(item), verdict.pos, verdict.length, colours));
    }

    void Summary() const
    {
        m_console.Out(QStringLiteral("%1 items judged, %2 illegal").arg(m_judged).arg(m_illegal));
    }

private:
    CConsole& m_console;
    const bool m_all;
    int m_judged = 0;
    int m_illegal = 0;
};

int TestRules(const ParsedCommand& command, CConsole& console)
{
    // Comes before the check for a file, because the forum mode needs none. That is also why the
    // command table allows zero arguments and the missing file is reported here.
    if (command.Has(QStringLiteral("forum")))
        return TestRulesOnForum(command, console);
    if (command.Arguments().isEmpty()) {
        console.Error(QStringLiteral("name a saved answer FILE, or a forum with --forum NAME"));
        return EXIT_USAGE;
    }
    // Like the context on the next line, this must be fixed before OpenDataFolder, or a relative
    // path would be looked up in the data folder.
    const QString path = QFileInfo(command.Argument(0)).absoluteFilePath();
    const AnswerContext context = ContextOf(command);
    if (const int opened = OpenDataFolder(command, console, FolderUse::READ, false); opened != EXIT_OK)
        return opened;
    // RuleTester is never handed the plan: the check events judge with what is loaded here, so
    // this has to succeed before the first Judge call.
    if (const int loaded = LoadPlanToJudgeWith(command.Value(QStringLiteral("plan"), CurrentPlanName()), console);
        loaded != EXIT_OK)
        return loaded;

    AnswerItems items;
    if (const int read = ReadItems(context, command.Value(QStringLiteral("kind")), path, console, items);
        read != EXIT_OK)
        return read;
    RuleTester tester(console, command.Has(QStringLiteral("all")));
    for (const ThreadInfo& thread : items.threads)
        tester.Judge(g_checkThreadIllegalEvent, thread);
    for (const PostInfo& post : items.posts)
        tester.Judge(g_checkPostIllegalEvent, post);
    for (const LzlInfo& lzl : items.lzls)
        tester.Judge(g_checkLzlIllegalEvent, lzl);
    tester.Summary();
    return EXIT_OK;
}

}  // namespace

std::vector<Command> ParseCommands()
{
    // The two numbers that close each entry are the fewest and the most arguments: 2, 2 for KIND
    // and FILE, 0, 1 for the optional FILE. Options such as raw, all, kind and plan are looked up
    // in the functions above by the same literal, so a renamed option must be changed in both
    // places.
    return {
        {{QStringLiteral("parse"), QStringLiteral("KIND FILE"), QStringLiteral("print what the readers make of a saved answer"),
          QStringLiteral("Reads FILE, a saved answer of the service, with the reader of KIND\n(") + AnswerKindNames() +
              QStringLiteral(") and prints the items one JSON object a line, keyed by the member\n"
                             "names of the forum objects: what the rules see."),
          {TID_OPTION, PAGE_OPTION, POSTS_OPTION,
           {QStringLiteral("raw"), QString(), QStringLiteral("add each item's rawSource")}},
          2, 2},
         Parse},
        {{QStringLiteral("test-rules"), QStringLiteral("FILE | --forum NAME"),
          QStringLiteral("judge a saved answer, or a forum's first pages, with a plan's rules"),
          QStringLiteral("Judges every item of FILE, a saved answer, with the plan's rules and prints which rule\n"
                         "matched where. With --forum, the first pages of the forum's thread list and the first\n"
                         "page of each thread are read instead, without a login. Nothing is done to any item,\n"
                         "nothing is saved."),
          {{QStringLiteral("plan"), QStringLiteral("P"), QStringLiteral("the plan (default: the account's plan)")},
           {QStringLiteral("kind"), QStringLiteral("KIND"), QStringLiteral("what FILE is (default: told from its text)")},
           TID_OPTION, PAGE_OPTION, POSTS_OPTION,
           {QStringLiteral("all"), QString(), QStringLiteral("FILE: list the legal items too")},
           {QStringLiteral("forum"), QStringLiteral("NAME"), QStringLiteral("read the forum instead of FILE")},
           {QStringLiteral("pages"), QStringLiteral("N"), QStringLiteral("--forum: pages of the thread list to read (default 1)")}},
          0, 1},
         TestRules},
    };
}
