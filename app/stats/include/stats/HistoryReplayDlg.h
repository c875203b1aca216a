#pragma once
// "试运行历史": the items of the history judged again by rules that are not
// live yet (the illegal rules page's working copy, with the trusted rules
// the settings window is editing), trusted rules first as the scan judges.
// The run goes on off the window thread while a progress bar shows how far
// it got; "停止" ends it early. Then two tables show what would change: per
// rule the hits before and after, and per item whether it would be newly
// flagged, no longer flagged, or flagged by a different rule, with a link
// that opens it in the browser. Closing the window stops the run; the
// window joins the run's thread before it goes. Nothing is acted on and the
// history is only read.

#include <dialogkit/NormalDlg.h>

#include <history/HistoryReplay.h>

#include <atomic>
#include <cstdint>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

class CHistoryReplayDlg : public CNormalDlg {
    Q_OBJECT

public:
    enum RuleColumn { RULE_NAME = 0, RULE_BEFORE, RULE_AFTER, RULE_DELTA, RULE_COLUMN_COUNT };
    enum ChangeColumn { CHANGE_ITEM = 0, CHANGE_KIND, CHANGE_WHAT, CHANGE_OLD_RULE, CHANGE_NEW_RULE, CHANGE_LINK,
                        CHANGE_COLUMN_COUNT };

    // Starts the run over the history of forumName in the file at
    // databasePath at once.
    CHistoryReplayDlg(const QString& databasePath, const QString& forumName, HistoryReplayRules rules,
                      QWidget* parent = nullptr);
    ~CHistoryReplayDlg() override;

    bool Running() const { return m_thread.joinable() && !m_finished; }
    const HistoryReplayResult& Result() const { return m_result; }

    QProgressBar* const m_progress;
    QLabel* const m_status;
    QTableWidget* const m_ruleTable;
    QTableWidget* const m_changeTable;
    QPushButton* const m_stop;   // "停止"
    QPushButton* const m_close;  // "关闭"

signals:
    void finished();

protected:
    void OnOK() override;
    void OnCancel() override;

private:
    struct Outcome {
        bool opened = false;
        QString error;
        HistoryReplayResult result;
    };

    void ShowProgress(int64_t done, int64_t total);
    void ShowResult(Outcome outcome);
    void Stop();
    void StopAndJoin();

    std::atomic<bool> m_cancel{false};
    bool m_finished = false;
    bool m_closeWhenDone = false;
    HistoryReplayResult m_result;
    std::thread m_thread;
};
