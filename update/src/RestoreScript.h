#pragma once
// The shell script left in the backup folder that undoes an update: it copies
// every saved file back into the program folder and deletes every file the
// update added. A line that fails (a file still in use) starts the whole
// pass again after a short pause, so running it while the program is still
// open simply waits for the program to close.

#include <QByteArray>
#include <QString>

class CRestoreScript {
public:
    CRestoreScript();

    // relativePath is below the program folder, with "/" separators.
    void AddRestoreLine(const QString& relativePath);
    void AddDeleteLine(const QString& relativePath);

    // The script, UTF-8 with line feeds.
    QByteArray Text() const;

private:
    QString m_text;
};

// A word for the POSIX shell that stands for exactly this text, whatever
// blanks, quotes, "$" or line breaks it holds.
QString ShellQuote(const QString& text);
