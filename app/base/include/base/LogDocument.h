#pragma once
// The log as a document: the fixed head, then one line per entry stamped with
// the local time, in arrival order. It is what a saved log file holds,
// whichever program shows the log. Safe to use from any thread.
//
// A day of scanning logs some hundred megabytes, so a program that runs for
// long keeps only the newest lines in memory (SetRetention). The older ones
// are then either dropped or, while a spill folder is set, appended to a
// spill file there (the saved file's name with ".<process>-<n>.part"): a save puts the spill file and the
// lines in memory together, so the saved log still holds the whole session.
// The spill file goes when the log is cleared, and when it is destroyed once
// saved into the spill folder (or with no spill folder set any more); after a
// crash, or a save that failed, it is what is left of the session.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <deque>
#include <mutex>

class CLogDocument {
public:
    // The head a fresh log consists of, as one line (GBK charset: saved logs
    // are written in code page 936).
    static const QString HEAD;
    static constexpr int KEEP_ALL = -1;

    CLogDocument();
    // Removes the spill file, unless lines still spill into a folder the log
    // was not saved into since.
    ~CLogDocument();
    CLogDocument(const CLogDocument&) = delete;
    CLogDocument& operator=(const CLogDocument&) = delete;

    // At most tailLines of the newest lines stay in memory (0: none, KEEP_ALL:
    // every line, the default). Lines are moved out in chunks of a quarter of
    // the tail, so that the spill file is written rarely.
    void SetRetention(int tailLines);
    // Where lines leaving memory go from now on; empty: they are dropped.
    void SetSpillFolder(const QString& folder);

    // "%02d:%02d:%02d %s<br />" of the entry; appends it and returns it.
    QString Append(const QString& html, const QTime& time = QTime::currentTime());
    // Back to the head alone; the start time becomes now.
    void Clear();

    // The markup of the lines kept in memory, closed as a browser serialises
    // it. Without a retention, the whole document.
    QString Html() const;
    // The newest line kept in memory that holds a link to url; empty when none.
    QString LineWithLink(const QString& url) const;
    // The local time the log was started or last cleared; names the saved file.
    QDateTime StartTime() const;
    // folder + "/%d-%02d-%02d %02d：%02d：%02d.html" of the start time (full-width
    // colons, which every file system takes).
    QString SavePath(const QString& folder) const;
    // The spill file, once lines went there; empty before.
    QString SpillPath() const;
    // Writes the document in code page 936 to SavePath(folder), creating the
    // folder: what was spilled, then the lines in memory. An earlier save of
    // the same log there is replaced.
    bool Save(const QString& folder) const;

    static QString FormatLine(const QString& html, const QTime& time);

private:
    // Moves what exceeds the retention out of memory; m_lock held.
    void Trim();
    // Appends the oldest count lines to the spill file; m_lock held.
    bool Spill(size_t count);
    void RemoveSpill();  // m_lock held
    static QString PathOf(const QString& folder, const QDateTime& start);

    mutable std::mutex m_lock;
    std::deque<QString> m_lines;
    QDateTime m_startTime;
    int m_tailLines = KEEP_ALL;
    QString m_spillFolder;
    QString m_spillPath;
    // The log was saved into the spill folder after its last spill.
    mutable bool m_spillSaved = false;
    // Tells the spill files of the documents of one process apart.
    const uint64_t m_serial;
};
