#pragma once
// A page that edits a list with the buttons "添加", "删除", "修改", "导出",
// "导入" and "清除", and a coloured note below them. The rows live only in
// the list view; a derived page says how a row is edited (SetItem) and
// keeps data of its own in step through OnAdd and OnDelete. Its owner fills
// it with ShowList after creation and reads it back with ApplyList.
//
// Layout (Qt layouts; see ResizeControl.h): the list stretches with the
// window, the buttons stay below it at their size, the note below them
// stretches across. Derived windows add their own controls to m_pageLayout:
// at 0 above the list, at the end below the note; m_noteRow takes controls
// to the right of the note.

#include <dialogkit/NormalDlg.h>

#include <QColor>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// Sets table up the way every list of the program behaves: whole rows,
// picked one at a time, never edited in place, no row numbers. It is named
// "list".
void SetUpRowList(QTableWidget* table);

class CListPage : public CNormalDlg {
    Q_OBJECT

public:
    explicit CListPage(QWidget* parent = nullptr);

    // The button handlers, in the order add, delete, modify, export, import,
    // clear. A double click on a row modifies it.
    virtual void OnClickedButton1();
    virtual void OnClickedButton2();
    virtual void OnClickedButton3();
    virtual void OnClickedButton4();
    virtual void OnClickedButton5();
    virtual void OnClickedButton6();

    // Edits row index (just inserted empty by add, or existing); true when
    // the row now holds an entry.
    virtual bool SetItem(int index) = 0;
    // A row was added or changed at index; -1 after an import (every row).
    virtual void OnAdd(int index);
    // The row at index was removed; -1 after "清除" (every row).
    virtual void OnDelete(int index);
    // The text form of the first column; false when the file could not be
    // written or read. A failed import leaves the list as it was.
    virtual bool Export(const QString& path);
    virtual bool Import(const QString& path);

    // Rows, for owners and derived pages.
    int RowCount() const;
    QString ItemText(int row, int column = 0) const;
    void SetItemText(int row, int column, const QString& text);
    // Inserts an empty row at row; returns it.
    int InsertRow(int row);
    void DeleteAllRows();
    // The selected row, -1 when none.
    int SelectedRow() const;
    // Selects row and gives the list the focus.
    void SelectRow(int row);

    void SetNoteColor(const QColor& color);
    QColor NoteColor() const { return m_noteColor; }

    QTableWidget* const m_list;   // 1015
    QPushButton* const m_add;     // 1001 "添加"
    QPushButton* const m_delete;  // 1002 "删除"
    QPushButton* const m_modify;  // 1003 "修改"
    QPushButton* const m_clear;   // 1004 "清除"
    QPushButton* const m_export;  // 1005 "导出"
    QPushButton* const m_import;  // 1006 "导入"
    QLabel* const m_note;         // 1017

protected:
    // The save or open chooser for list files (default extension "xml");
    // empty when cancelled.
    virtual QString AskListFile(bool save);

    QVBoxLayout* const m_pageLayout;
    QHBoxLayout* const m_noteRow;

private:
    QColor m_noteColor;
};
