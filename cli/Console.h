#pragma once
// The terminal korvane-cli writes to. Results and the log go to standard
// output, messages, the status and questions to standard error. On a
// terminal the status (or the question being asked) is one line at the
// bottom that is redrawn in place under every line printed; elsewhere status
// changes are plain lines and only the milestones among them are written.
// Safe to use from any thread.

#include <QString>

#include <mutex>

class CConsole {
public:
    CConsole();
    CConsole(const CConsole&) = delete;
    CConsole& operator=(const CConsole&) = delete;
    ~CConsole();

    // Standard output is a terminal that shows colours (and NO_COLOR is unset).
    bool Colours() const { return m_colours; }
    bool StatusInPlace() const { return m_statusInPlace; }

    void Out(const QString& line);
    void Err(const QString& line);
    void Error(const QString& text) { Err(QStringLiteral("error: ") + text); }
    void Warning(const QString& text) { Err(QStringLiteral("warning: ") + text); }

    // milestone: a change worth a line of its own where nothing is redrawn.
    void SetStatus(const QString& status, bool milestone);
    // Shows question at the bottom until EndQuestion; the answer is typed after it.
    void Ask(const QString& question);
    void EndQuestion();

    // Display columns of text on a terminal (East Asian wide characters count two).
    static int DisplayWidth(const QString& text);
    // text cut to at most columns display columns, "…" marking the cut.
    static QString Elide(const QString& text, int columns);

private:
    void Write(int fd, const QString& text);
    void EraseBottom();
    void DrawBottom();
    int Columns() const;

    std::mutex m_lock;
    const bool m_colours;
    const bool m_statusInPlace;
    QString m_status;
    QString m_question;
    bool m_bottomDrawn = false;
};
