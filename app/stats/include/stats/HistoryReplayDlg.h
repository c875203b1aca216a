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

#include <dialogkit/BackgroundWorkDlg.h>

#include <history/HistoryReplay.h>

class QTableWidget;

class CHistoryReplayDlg : public CBackgroundWorkDlg {
    Q_OBJECT

public:
    enum RuleColumn { RULE_NAME = 0, RULE_BEFORE, RULE_AFTER, RULE_DELTA, RULE_COLUMN_COUNT };
    enum ChangeColumn { CHANGE_ITEM = 0, CHANGE_KIND, CHANGE_WHAT, CHANGE_OLD_RULE, CHANGE_NEW_RULE, CHANGE_LINK,
                        CHANGE_COLUMN_COUNT };

    // Starts the run over the history of forumName in the file at
    // databasePath at once.
    CHistoryReplayDlg(const QString& databasePath, const QString& forumName, HistoryReplayRules rules,
                      QWidget* parent = nullptr);
    const HistoryReplayResult& Result() const { return m_result; }

    QTableWidget* const m_ruleTable;
    QTableWidget* const m_changeTable;

private:
    struct Outcome {
        bool opened = false;
        QString error;
        HistoryReplayResult result;
    };

    void ShowResult(Outcome outcome);

    HistoryReplayResult m_result;
};
