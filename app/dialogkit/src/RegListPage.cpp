/*
 * Edits a list of match texts, each with a flag for regular expressions and one for ignoring case.
 * The table itself is the store: a flag is set when its cell holds FLAG_SET, and Flag() reads it
 * back by comparing. ShowList() and ApplyList() translate between rows and RegexText entries, for
 * callers as well as for XML files.
 */
#include <dialogkit/RegListPage.h>

#include <dialogkit/InputDlg.h>
#include <dialogkit/ListFiles.h>

#include <helper/PlatformHooks.h>

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableWidget>

const QString CRegListPage::FLAG_SET = QStringLiteral("√");

namespace {

QString FlagText(bool set)
{
    return set ? CRegListPage::FLAG_SET : QString();
}

} // namespace

CRegListPage::CRegListPage(const QString& inputTitle, QWidget* parent)
    : CListTestPage(parent), m_inputTitle(inputTitle)
{
    // Has to come before the first InsertRow(), which creates items only for the columns that
    // exist at that moment; flags written to a cell without an item would be lost.
    m_list->setColumnCount(3);
    m_list->setHorizontalHeaderLabels({QStringLiteral("内容"), QStringLiteral("正则"), QStringLiteral("忽略大小写")});
    m_list->setColumnWidth(TEXT_COLUMN, 450);
    m_list->setColumnWidth(REGEX_COLUMN, 50);
    m_list->setColumnWidth(IGNORE_CASE_COLUMN, 50);
}

bool CRegListPage::Flag(int row, Column column) const
{
    return ItemText(row, column) == FLAG_SET;
}

// Changes the text and the regex flag only. The dialog does not ask about case, so a modified row
// keeps that flag and a new row starts without it.
bool CRegListPage::SetItem(int index)
{
    QString text = ItemText(index, TEXT_COLUMN);
    bool isRegex = Flag(index, REGEX_COLUMN);
    CInputDlg dialog(m_inputTitle, text, &isRegex, true, this);
    if (dialog.exec() != QDialog::Accepted || text.isEmpty())
        return false;
    // Checked before anything is written, so a refused text leaves the old row intact, and a new
    // row is removed by OnClickedButton1().
    if (CheckMatchTooMuch(text, isRegex)) {
        ShowMessage(QStringLiteral("匹配太多了！"), QString(), MessageIcon::Error);
        return false;
    }
    SetItemText(index, TEXT_COLUMN, text);
    SetItemText(index, REGEX_COLUMN, FlagText(isRegex));
    return true;
}

bool CRegListPage::TestMatch(int index)
{
    return Match(m_testEdit->toPlainText(), ItemText(index, TEXT_COLUMN), Flag(index, REGEX_COLUMN),
                 Flag(index, IGNORE_CASE_COLUMN));
}

// Turns nothing down, whatever the text.
bool CRegListPage::CheckMatchTooMuch(const QString&, bool)
{
    return false;
}

void CRegListPage::ShowList(const std::vector<RegexText>& list)
{
    DeleteAllRows();
    for (const RegexText& entry : list) {
        const int row = InsertRow(RowCount());
        SetItemText(row, TEXT_COLUMN, entry.text);
        SetItemText(row, REGEX_COLUMN, FlagText(entry.isRegex));
        SetItemText(row, IGNORE_CASE_COLUMN, FlagText(entry.ignoreCase));
    }
}

void CRegListPage::ApplyList(std::vector<RegexText>& list)
{
    list.resize(size_t(RowCount()));
    for (int row = 0; row < RowCount(); ++row)
        list[size_t(row)].Set(ItemText(row, TEXT_COLUMN), Flag(row, REGEX_COLUMN), Flag(row, IGNORE_CASE_COLUMN));
}

bool CRegListPage::Export(const QString& path)
{
    // Plain text has one string per row and no place for the flags; rows imported from it start
    // with both unset.
    if (!IsXmlListPath(path))
        return CListPage::Export(path);
    CRegListFile file;
    ApplyList(file.m_list.m_value);
    return file.Save(path);
}

bool CRegListPage::Import(const QString& path)
{
    if (!IsXmlListPath(path))
        return CListPage::Import(path);
    CRegListFile file;
    // The table is replaced only after a successful load.
    if (!file.Load(path))
        return false;
    ShowList(file.m_list.m_value);
    return true;
}
