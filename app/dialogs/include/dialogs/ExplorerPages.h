#pragma once
// The three pages of the forum explorer: the thread list, the posts of one
// thread and their sub-posts. Each page keeps the objects it shows in list
// order, so a row is always acted on as the object it shows.

#include <dialogkit/NormalDlg.h>

#include <forumlink/TBObject.h>

#include <QString>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class CExplorerDlg;

class CExplorerPage : public CNormalDlg {
    Q_OBJECT

public:
    CExplorerPage(CExplorerDlg& explorer, QWidget* parent);

    // The selected row, or -1.
    int SelectedRow() const;
    // A copy of the object of the selected row; null without a selection.
    virtual std::unique_ptr<TBObject> SelectedObject() const = 0;

    // Marks the row that shows object, when this page shows it, as deleted:
    // struck through, greyed and labelled, so that what was done stays in
    // sight until the page is loaded again.
    void MarkDeleted(const TBObject& object);

    // The page box as a page number: 0 or less, or no number, is page 1,
    // and the box then shows "1".
    int NormalisedPage();

    QLabel* m_static;           // 1017, "页数："
    QLineEdit* m_edit;          // 1004, digits only
    QPushButton* m_gotoButton;  // 1001, "转到" (default)
    QTableWidget* m_list;       // 1015

protected:
    // The three columns after the first: right-aligned 50, 540, centred 130.
    void SetColumns(const QString& first, const QString& second, const QString& third);
    void AddRow(const QString& first, const QString& second, const QString& third);
    void ClearRows();
    // The row of the object with object's id, or -1.
    virtual int RowOf(const TBObject& object) const = 0;
    // "转到"
    virtual void OnBnClickedButton1() {}
    // A row became selected.
    virtual void OnItemSelected(int /*row*/) {}
    virtual void OnItemDoubleClicked(int /*row*/) {}

    CExplorerDlg& m_explorer;
};

class CExploreThreadPage : public CExplorerPage {
    Q_OBJECT

public:
    CExploreThreadPage(CExplorerDlg& explorer, QWidget* parent);

    std::unique_ptr<TBObject> SelectedObject() const override;
    void OnBnClickedButton1() override;

    QString m_forumName;
    std::vector<ThreadInfo> m_threads;

protected:
    int RowOf(const TBObject& object) const override;
    void OnItemSelected(int row) override;
    void OnItemDoubleClicked(int row) override;
};

class CExplorePostPage : public CExplorerPage {
    Q_OBJECT

public:
    CExplorePostPage(CExplorerDlg& explorer, QWidget* parent);

    std::unique_ptr<TBObject> SelectedObject() const override;
    // Nothing while no thread is chosen.
    void OnBnClickedButton1() override;

    QString m_forumID;
    QString m_tid;    // the thread shown; empty at first
    QString m_title;  // its title, for the log
    std::vector<PostInfo> m_posts;

protected:
    int RowOf(const TBObject& object) const override;
    void OnItemSelected(int row) override;
};

class CExploreLzlPage : public CExplorerPage {
    Q_OBJECT

public:
    CExploreLzlPage(CExplorerDlg& explorer, QWidget* parent);

    std::unique_ptr<TBObject> SelectedObject() const override;
    // Filled by the posts page, with its posts.
    void ShowLzls(std::vector<LzlInfo> lzls);

    std::vector<LzlInfo> m_lzls;

protected:
    int RowOf(const TBObject& object) const override;
    void OnItemSelected(int row) override;
};
