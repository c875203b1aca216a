#pragma once
// The log of korvane-cli: every entry is shown at once on standard output,
// as terminal text, as the HTML document itself, or as one JSON object a
// line. The log document (what a saved log holds) keeps the entries only when
// the log will be saved, into saveLogDir or, when the plan asks for it, into
// the log folder; even then only the newest TAIL_LINES stay in memory and
// the others wait in a spill file there, so that a scan of days stays small.

#include <base/LogDocument.h>

#include <core/ILog.h>

#include <QString>

#include <optional>

class CConsole;

class CConsoleLog : public ILog {
public:
    enum Format { TEXT, HTML, JSONL };
    static std::optional<Format> ParseFormat(const QString& name);

    static constexpr int TAIL_LINES = 1000;

    // Reads the plan's AutoSaveLog: the plan is loaded first.
    CConsoleLog(CConsole& console, Format format, const QString& saveLogDir = QString());
    // Ends the HTML document on standard output.
    ~CConsoleLog() override;

    void Log(const QString& html) override;

    const CLogDocument& Document() const { return m_document; }

private:
    CConsole& m_console;
    const Format m_format;
    CLogDocument m_document;
};

// Points the core's g_pLog at a log for as long as it lives: the pointer must
// never outlive the log.
class CLogInUse {
public:
    explicit CLogInUse(ILog& log);
    ~CLogInUse();
    CLogInUse(const CLogInUse&) = delete;
    CLogInUse& operator=(const CLogInUse&) = delete;
};
