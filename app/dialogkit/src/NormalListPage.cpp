/*
 * Edits a list of plain strings in a single column without a header. ShowList() and ApplyList()
 * carry the strings between the table and the caller's container, and Export() and Import() use
 * the same pair for XML files.
 */
#include <dialogkit/NormalListPage.h>

#include <dialogkit/InputDlg.h>
#include <dialogkit/ListFiles.h>

#include <QHeaderView>
#include <QTableWidget>

CNormalListPage::CNormalListPage(const QString& inputTitle, QWidget* parent)
    : CListPage(parent), m_inputTitle(inputTitle)
{
    m_list->horizontalHeader()->hide();
    m_list->setColumnWidth(0, 500);
}

bool CNormalListPage::SetItem(int index)
{
    QString text = ItemText(index);
    CInputDlg dialog(m_inputTitle, text, nullptr, false, this);
    // False leaves the row untouched; when the row was just added, OnClickedButton1() removes it
    // again.
    if (dialog.exec() != QDialog::Accepted || text.isEmpty())
        return false;
    SetItemText(index, 0, text);
    return true;
}

void CNormalListPage::ShowList(const std::set<QString>& list)
{
    DeleteAllRows();
    for (const QString& entry : list)
        SetItemText(InsertRow(RowCount()), 0, entry);
}

void CNormalListPage::ShowList(const std::vector<QString>& list)
{
    DeleteAllRows();
    for (const QString& entry : list)
        SetItemText(InsertRow(RowCount()), 0, entry);
}

// The set drops duplicates and the order of the rows: "b", "a", "b" becomes "a", "b".
void CNormalListPage::ApplyList(std::set<QString>& list)
{
    list.clear();
    for (int row = 0; row < RowCount(); ++row)
        list.insert(ItemText(row));
}

// Keeps row order and duplicates; whatever the vector held before is replaced.
void CNormalListPage::ApplyList(std::vector<QString>& list)
{
    list.resize(size_t(RowCount()));
    for (int row = 0; row < RowCount(); ++row)
        list[size_t(row)] = ItemText(row);
}

bool CNormalListPage::Export(const QString& path)
{
    if (!IsXmlListPath(path))
        return CListPage::Export(path);
    CNormalListFile file;
    ApplyList(file.m_list.m_value);
    return file.Save(path);
}

bool CNormalListPage::Import(const QString& path)
{
    if (!IsXmlListPath(path))
        return CListPage::Import(path);
    CNormalListFile file;
    // Loads into a local object first, so that a failed load leaves the rows shown as they are.
    if (!file.Load(path))
        return false;
    ShowList(file.m_list.m_value);
    return true;
}
