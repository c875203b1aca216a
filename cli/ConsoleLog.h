#pragma once
// The log of korvane-cli: every entry is kept in the log document (what a
// saved log holds) and shown at once on standard output, as terminal text,
// as the HTML document itself, or as one JSON object a line.

#include <base/LogDocument.h>

#include <core/ILog.h>

#include <QString>

#include <optional>

class CConsole;

class CConsoleLog : public ILog {
public:
    enum Format { TEXT, HTML, JSONL };
    static std::optional<Format> ParseFormat(const QString& name);

    CConsoleLog(CConsole& console, Format format);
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
