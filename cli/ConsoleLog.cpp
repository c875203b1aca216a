/*
 * Prints each log entry on standard output as it arrives and hands it to m_document, which holds
 * what a saved log will contain. The constructor settles from the plan and saveLogDir whether the
 * document keeps anything. CLogInUse connects such a log to the core for a scope, so it is
 * declared after the log and destroyed before it.
 */
#include "ConsoleLog.h"

#include "Console.h"
#include "JsonText.h"
#include "LogRender.h"

#include <base/AppObjects.h>
#include <base/Paths.h>

#include <core/CoreGlobals.h>

std::optional<CConsoleLog::Format> CConsoleLog::ParseFormat(const QString& name)
{
    if (name == QLatin1String("text"))
        return TEXT;
    if (name == QLatin1String("html"))
        return HTML;
    if (name == QLatin1String("jsonl"))
        return JSONL;
    return std::nullopt;
}

CConsoleLog::CConsoleLog(CConsole& console, Format format, const QString& saveLogDir)
    : m_console(console), m_format(format)
{
    // When both ask for saving, the plan wins and the spill file goes to LOG_DIR, not to
    // saveLogDir.
    const bool autoSave = *g_plan.m_autoSaveLog == 1;
    if (autoSave || !saveLogDir.isEmpty()) {
        m_document.SetRetention(TAIL_LINES);
        m_document.SetSpillFolder(autoSave ? LOG_DIR : saveLogDir);
    } else {
        m_document.SetRetention(0);
    }
    if (m_format == HTML)
        m_console.Out(CLogDocument::HEAD);
}

CConsoleLog::~CConsoleLog()
{
    if (m_format == HTML)
        m_console.Out(QStringLiteral("</body></html>"));
}

void CConsoleLog::Log(const QString& html)
{
    const QTime now = QTime::currentTime();
    // Appended in every format, even with retention 0, because TEXT and HTML print the line it
    // returns.
    const QString line = m_document.Append(html, now);
    switch (m_format) {
    case TEXT:
        m_console.Out(RenderLogHtml(line, m_console.Colours()).trimmed());
        break;
    case HTML:
        m_console.Out(line);
        break;
    case JSONL:
        // Built from html rather than from line, with the time in a field of its own, taken from
        // the same clock reading as the document's.
        m_console.Out(CJsonLine()
                          .Add(QStringLiteral("time"), now.toString(QStringLiteral("HH:mm:ss")))
                          .Add(QStringLiteral("html"), html)
                          .Add(QStringLiteral("text"), RenderLogHtml(html, false).trimmed())
                          .Text());
        break;
    }
}

CLogInUse::CLogInUse(ILog& log)
{
    SetCoreLog(&log);
}

CLogInUse::~CLogInUse()
{
    SetCoreLog(nullptr);
}
