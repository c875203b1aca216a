#pragma once
// The window of a dry run: the run goes on off the window thread while a
// progress bar shows how far it got; "停止" ends it early, after the
// requests under way. Then a table
// lists what the rules caught: the item, its kind, the rule, the matched
// text in its context (marked) and a link that opens the item in the
// browser. Closing the window stops the run; it closes once the run has
// ended, and the window joins the run's thread before it goes.

#include <core/RuleDryRun.h>

#include <dialogkit/BackgroundWorkDlg.h>

#include <memory>

class QTableWidget;

class CDryRunDlg : public CBackgroundWorkDlg {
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
    const DryRunResult& Result() const { return m_result; }
    // The address of the item on the web host.
    static QString ItemUrl(const TBObject& item);
    // The matched text with up to context characters on each side, as HTML,
    // the match marked.
    static QString ExcerptHtml(const QString& text, int pos, int length, int context = 40);

    QTableWidget* const m_table;

private:
    void ShowResult(DryRunResult result);

    DryRunResult m_result;
};
