#pragma once
// The log as a document: the fixed head, then one line per entry stamped with
// the local time, in arrival order. It is what a saved log file holds,
// whichever program shows the log. Safe to use from any thread.

#include <QDateTime>
#include <QString>

#include <mutex>

class CLogDocument {
public:
    // The head a fresh log consists of, as one line (GBK charset: saved logs
    // are written in code page 936).
    static const QString HEAD;

    CLogDocument();

    // "%02d:%02d:%02d %s<br />" of the entry; appends it and returns it.
    QString Append(const QString& html, const QTime& time = QTime::currentTime());
    // Back to the head alone; the start time becomes now.
    void Clear();

    // The document's markup, closed as a browser serialises it.
    QString Html() const;
    // The local time the log was started or last cleared; names the saved file.
    QDateTime StartTime() const;
    // folder + "/%d-%02d-%02d %02d：%02d：%02d.html" of the start time (full-width
    // colons, which every file system takes).
    QString SavePath(const QString& folder) const;
    // Writes Html() in code page 936 to SavePath(folder), creating the folder;
    // an earlier save of the same log there is replaced.
    bool Save(const QString& folder) const;

    static QString FormatLine(const QString& html, const QTime& time);

private:
    mutable std::mutex m_lock;
    QString m_html;
    QDateTime m_startTime;
};
