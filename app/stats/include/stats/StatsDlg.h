#pragma once
// "统计": what the moderation of a forum did, read from its history. The
// rule table gives per rule the hits, the confirmations accepted and the
// items the moderator declined (a rule of which he declined at least
// DECLINED_WARNING_SHARE of the hits is marked: it catches his regulars),
// the deletions and bans; the chart the hits per day per rule; the list what
// was done to which item, filtered by rule or author, each row opening the
// item in the browser.
//
// Modeless, at most one; the main window keeps a pointer to it while it is
// open. Every query runs on the window's own thread, and the window shows
// the answers as they come: it never waits for the disk.

#include <dialogkit/ModelessDlg.h>

#include <history/HistoryTypes.h>

#include <QColor>
#include <QString>

#include <memory>
#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class CHistoryDatabase;
class CRequestThread;

class CStatsDlg : public CModelessDlg {
    Q_OBJECT

public:
    // From this share of its hits declined on, a rule's share shows in
    // WARNING_COLOR (korvane-cli history stats marks the same rules).
    static constexpr double DECLINED_WARNING_SHARE = 0.2;
    static const QColor WARNING_COLOR;
    // The list shows the newest items up to this many.
    static constexpr int LIST_LIMIT = 2000;

    enum RuleColumn { RULE_NAME = 0, RULE_HITS, RULE_CONFIRMED, RULE_DECLINED, RULE_DECLINED_SHARE, RULE_DELETED,
                      RULE_BANS, RULE_COLUMN_COUNT };
    enum ListColumn { LIST_TIME = 0, LIST_KIND, LIST_RULE, LIST_AUTHOR, LIST_ACTION, LIST_CONTENT, LIST_MATCH, LIST_LINK,
                      LIST_COLUMN_COUNT };

    // Opens the window on the history of the current account and the
    // forum moderated.
    static CStatsDlg* Open(CStatsDlg*& window);

    // The history of forumName in the file at databasePath; an empty forum
    // shows every forum of the file.
    CStatsDlg(CStatsDlg** ownerPointer, const QString& databasePath, const QString& forumName,
              QWidget* parent = nullptr);
    ~CStatsDlg() override;

    // Reads the statistics and the list again.
    void Refresh();
    // Reads the list again with the filters as they are.
    void QueryList();
    // True while a query has not been answered.
    bool Busy() const { return m_pendingQueries > 0; }

    QLabel* const m_status;
    QPushButton* const m_refresh;       // "刷新"
    QTableWidget* const m_ruleTable;
    QChartView* const m_chartView;
    QComboBox* const m_ruleFilter;      // "全部规则" or one rule
    QLineEdit* const m_authorFilter;
    QPushButton* const m_filter;        // "筛选"
    QTableWidget* const m_historyList;
    QLabel* const m_listStatus;

signals:
    // Every query asked for has been answered and shown.
    void QueriesDone();

protected:
    void PostNcDestroy() override;

private:
    struct Stats {
        bool opened = false;
        QString error;
        HistoryStats stats;
    };
    struct List {
        bool opened = false;
        QString error;
        std::vector<HistoryEntry> entries;
    };

    // Runs query on the window's thread, then show on the GUI thread,
    // unless the window has closed by then.
    template <class Result>
    void Query(std::function<void(const CHistoryDatabase&, Result&)> query, std::function<void(Result)> show);
    // On the window's thread: the database, opened on first use; null when
    // there is no history yet, or when it cannot be read (error says why).
    const CHistoryDatabase* Database(QString& error);

    void ShowStats(Stats stats);
    // The view gives the chart it showed back to its caller: it goes here.
    void ShowChart(QChart* chart);
    void ShowList(List list);
    void FilterByRuleRow(int row);
    void OpenListRow(int row);

    const QString m_databasePath;
    const QString m_forumName;
    std::vector<QString> m_rowLinks;
    int m_pendingQueries = 0;
    bool m_closed = false;

    // Used on m_queries' thread only, and destroyed after it was joined.
    std::unique_ptr<CHistoryDatabase> m_database;
    std::unique_ptr<CRequestThread> m_queries;
};
