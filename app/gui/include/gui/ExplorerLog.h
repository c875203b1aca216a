#pragma once
// The log of the main window: every report of the engines, the program and
// the plug-ins, shown in a QTextBrowser and kept as the HTML document a
// saved log holds (CLogDocument).
//
// Log may be called from any thread and never waits for the window: entries
// are stamped with the local time of the call and queued; the window's
// thread appends whatever has queued up in one go, in the order the entries
// reached the queue. Clicking a link fires g_openLinkInLogEvent; a link that
// no listener handles opens in the user's browser.
//
// The view follows new lines only while it is scrolled to the bottom, as a
// terminal does; scrolled up it stays where the moderator put it and counts
// the lines that arrived below, "N 条新日志" on a button that jumps to them.
// It shows the newest VIEW_LINES lines (a day of scanning would otherwise
// pile up a million blocks) and the document keeps as many in memory; older
// lines go to the log folder while the plan saves logs (AutoSaveLog), so a
// save still holds the whole session. The view takes the keyboard focus
// (Home/End, PageUp/PageDown, Ctrl+F finds text).
//
// Create it on the GUI thread. Before Init and after Detach entries are
// dropped; destroy it only once no thread can log to it any more (after
// SetCoreLog(nullptr), or with the engines stopped).

#include <core/ILog.h>

#include <base/LogDocument.h>

#include <gui/LogFindBar.h>

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTime>

#include <atomic>
#include <mutex>
#include <vector>

class QTextBrowser;
class QUrl;

class CExplorerLog : public QObject, public ILog {
    Q_OBJECT

public:
    // Lines in view and in memory; the view removes the oldest in chunks of a
    // quarter of that, since each removal relays out what stays.
    static constexpr int VIEW_LINES = 5000;

    explicit CExplorerLog(QObject* parent = nullptr);
    ~CExplorerLog() override;

    // Binds the log to its view (the window keeps owning it) and starts a
    // fresh document. Once, on the GUI thread.
    void Init(QTextBrowser* view);
    void Log(const QString& html) override;
    // Back to the head alone, in the document and on screen; the start time
    // that names the saved file becomes now.
    void Clear();
    // Writes the document in code page 936 into folder (created with its
    // parents) under the name of the start time. Failures only show in the
    // result, which the window ignores.
    bool Save(const QString& folder) const;
    // From now on entries are dropped, also those still queued.
    void Detach();

    // The link handling of a click (the URL as written in the entry).
    void OnLinkClicked(const QString& url);

    const CLogDocument& Document() const { return m_document; }
    // Lines that arrived while the view was scrolled up, not yet seen.
    int UnseenLines() const { return m_unseen; }
    // "N 条新日志": shown while there are unseen lines.
    QPushButton* JumpButton() const { return m_jumpButton; }
    CLogFindBar* FindBar() const { return m_findBar; }
    // To the newest line; the view follows again.
    void JumpToEnd();

private:
    struct Entry {
        QString html;
        QTime time;
    };

    // On the GUI thread: appends what has queued up.
    void AppendQueued();
    // The entries on screen, one block each, without the document's line break.
    void Show(const std::vector<Entry>& entries);
    // Removes the oldest blocks beyond VIEW_LINES; keeps what is in sight
    // where it is unless the view follows.
    void TrimView(bool following);
    void SetUnseen(int lines);
    void PlaceJumpButton();
    bool eventFilter(QObject* watched, QEvent* event) override;

    CLogDocument m_document;
    QPointer<QTextBrowser> m_view;
    QPointer<QPushButton> m_jumpButton;  // on the view
    QPointer<CLogFindBar> m_findBar;     // on the view
    int m_unseen = 0;
    bool m_following = true;  // the view keeps to the newest line
    std::atomic<bool> m_attached{false};
    std::mutex m_queueLock;
    std::vector<Entry> m_queue;
};
