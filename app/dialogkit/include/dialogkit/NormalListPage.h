#pragma once
// A list page of plain strings, each edited with CInputDlg under the page's
// prompt; an empty text never enters the list.

#include <dialogkit/ListPage.h>

#include <set>
#include <vector>

class CNormalListPage : public CListPage {
    Q_OBJECT

public:
    explicit CNormalListPage(const QString& inputTitle, QWidget* parent = nullptr);

    bool SetItem(int index) override;
    // One row per entry; a set gives them in ascending order.
    virtual void ShowList(const std::set<QString>& list);
    virtual void ShowList(const std::vector<QString>& list);
    // A set collapses equal rows.
    virtual void ApplyList(std::set<QString>& list);
    virtual void ApplyList(std::vector<QString>& list);
    // The XML form for a path ending in ".xml" (any case), else the text form.
    bool Export(const QString& path) override;
    bool Import(const QString& path) override;

    QString m_inputTitle;
};
