#pragma once
// The window of a dry run: the run goes on off the window thread while a
// progress bar shows how far it got; "停止" ends it early. Then a table
// lists what the rules caught: the item, its kind, the rule, the matched
// text in its context (marked) and a link that opens the item in the
// browser. Closing the window stops the run; it closes once the run has
// ended, and the window joins the run's thread before it goes.

#include <core/RuleDryRun.h>

#include <dialogkit/NormalDlg.h>

#include <atomic>
#include <memory>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

class CDryRunDlg : public CNormalDlg {
    Q_OBJECT

public:
    struct Request {
        QString forumName;
        // The forum's id when known; else the run learns it.
        QString fid;
        int pages = 1;
        int workers = 2;
    };

    // Starts the run at once.
    CDryRunDlg(std::unique_ptr<CRuleDryRun> dryRun, const Request& request, QWidget* parent = nullptr);
    ~CDryRunDlg() override;

    bool Running() const { return m_thread.joinable() && !m_finished; }
    const DryRunResult& Result() const { return m_result; }
    // The address of the item on the web host.
    static QString ItemUrl(const TBObject& item);
    // The matched text with up to context characters on each side, as HTML,
    // the match marked.
    static QString ExcerptHtml(const QString& text, int pos, int length, int context = 40);

    QProgressBar* const m_progress;
    QLabel* const m_status;
    QTableWidget* const m_table;
    QPushButton* const m_stop;   // "停止"
    QPushButton* const m_close;  // "关闭"

signals:
    void finished();

protected:
    void OnOK() override;
    void OnCancel() override;

private:
    void ShowProgress(int done, int total);
    void ShowResult(DryRunResult result);
    // Asks the run to end; it ends after the requests under way.
    void Stop();
    void StopAndJoin();

    const Request m_request;
    std::atomic<bool> m_cancel{false};
    bool m_finished = false;
    bool m_closeWhenDone = false;
    DryRunResult m_result;
    std::unique_ptr<CRuleDryRun> m_dryRun;
    std::thread m_thread;
};
