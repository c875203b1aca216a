/*
 * Connects the six buttons of a list page to the rows of its table. Each handler works on the
 * selected row or the whole list, leaves the content to the virtual SetItem, Export and Import,
 * and reports the change through OnAdd or OnDelete so that a derived page can keep parallel data
 * in step. The order of these calls differs between handlers: adding announces the empty row
 * before it is edited, while modifying announces the row only after a successful edit.
 */
#include <dialogkit/ListPage.h>

#include <dialogkit/DialogButton.h>
#include <dialogkit/ListFiles.h>

#include <helper/PlatformHooks.h>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

void SetUpRowList(QTableWidget* table)
{
    table->setObjectName(QStringLiteral("list"));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(true);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
}

CListPage::CListPage(QWidget* parent)
    : CNormalDlg(parent), m_list(new QTableWidget(0, 1, this)),
      m_add(MakeDialogButton(QStringLiteral("添加"), "add", this)),
      m_delete(MakeDialogButton(QStringLiteral("删除"), "delete", this)),
      m_modify(MakeDialogButton(QStringLiteral("修改"), "modify", this)),
      m_clear(MakeDialogButton(QStringLiteral("清除"), "clear", this)),
      m_export(MakeDialogButton(QStringLiteral("导出"), "export", this)),
      m_import(MakeDialogButton(QStringLiteral("导入"), "import", this)),
      m_note(new QLabel(QStringLiteral("一些提示"), this)), m_pageLayout(new QVBoxLayout(this)),
      m_noteRow(new QHBoxLayout), m_noteColor(255, 0, 0)
{
    SetUpRowList(m_list);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The selection stays as visible without the focus.
    QPalette palette = m_list->palette();
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     palette.brush(QPalette::Active, QPalette::HighlightedText));
    m_list->setPalette(palette);

    m_note->setObjectName(QStringLiteral("note"));
    SetNoteColor(m_noteColor);

    auto* buttons = new QHBoxLayout;
    // This is the order on screen, which differs from the order of the members and of the handler
    // numbers.
    for (QPushButton* button : {m_add, m_delete, m_modify, m_export, m_import, m_clear})
        buttons->addWidget(button);
    buttons->addStretch(1);
    m_noteRow->addWidget(m_note, 1);

    m_pageLayout->addWidget(m_list, 1);
    m_pageLayout->addLayout(buttons);
    m_pageLayout->addLayout(m_noteRow);

    connect(m_add, &QPushButton::clicked, this, [this] { OnClickedButton1(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnClickedButton2(); });
    connect(m_modify, &QPushButton::clicked, this, [this] { OnClickedButton3(); });
    connect(m_export, &QPushButton::clicked, this, [this] { OnClickedButton4(); });
    connect(m_import, &QPushButton::clicked, this, [this] { OnClickedButton5(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { OnClickedButton6(); });
    // The clicked cell is ignored: the handler takes the selected row, which the first press of
    // the double click has already set.
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { OnClickedButton3(); });
}

int CListPage::RowCount() const
{
    return m_list->rowCount();
}

QString CListPage::ItemText(int row, int column) const
{
    const QTableWidgetItem* item = m_list->item(row, column);
    return item ? item->text() : QString();
}

void CListPage::SetItemText(int row, int column, const QString& text)
{
    // A cell without an item is left alone; InsertRow creates the items, so a column added after a
    // row was inserted has none in that row.
    if (QTableWidgetItem* item = m_list->item(row, column))
        item->setText(text);
}

int CListPage::InsertRow(int row)
{
    m_list->insertRow(row);
    // Every cell gets its item now because SetItemText writes only to existing ones. The table
    // takes ownership of them, and leaving out the editable flag keeps the cells read-only.
    for (int column = 0; column < m_list->columnCount(); ++column) {
        auto* item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        m_list->setItem(row, column, item);
    }
    return row;
}

void CListPage::DeleteAllRows()
{
    // Dropping the rows deletes their items but keeps the columns and their headers.
    m_list->setRowCount(0);
}

int CListPage::SelectedRow() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CListPage::SelectRow(int row)
{
    // Callers may pass a row that no longer exists, such as row 0 of a list just emptied; the
    // selection and focus then stay as they are.
    if (row < 0 || row >= m_list->rowCount())
        return;
    m_list->setCurrentCell(row, 0);
    m_list->selectRow(row);
    m_list->setFocus();
}

void CListPage::SetNoteColor(const QColor& color)
{
    m_noteColor = color;
    QPalette palette = m_note->palette();
    palette.setColor(QPalette::WindowText, color);
    m_note->setPalette(palette);
}

void CListPage::OnClickedButton1()
{
    // The new row goes below the selected one: with row 2 selected it becomes row 3, and with no
    // selection, -1 + 1 puts it at row 0.
    const int row = InsertRow(SelectedRow() + 1);
    // OnAdd comes before SetItem, so data kept beside the rows already has a place for this one
    // while it is edited.
    OnAdd(row);
    if (SetItem(row)) {
        SelectRow(row);
    } else {
        // An abandoned edit takes the announcement back. OnDelete runs here while the row is still
        // in the table, whereas OnClickedButton2 calls it after the removal.
        OnDelete(row);
        m_list->removeRow(row);
    }
}

void CListPage::OnClickedButton2()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    m_list->removeRow(row);
    OnDelete(row);
    // The selection moves to the row above: deleting row 3 selects row 2. Deleting row 0 selects
    // the row that moved up into its place, so repeated deletion needs no new click.
    SelectRow(row > 0 ? row - 1 : 0);
}

void CListPage::OnClickedButton3()
{
    const int row = SelectedRow();
    if (row >= 0 && SetItem(row))
        OnAdd(row);
}

void CListPage::OnClickedButton4()
{
    const QString path = AskListFile(true);
    if (!path.isEmpty() && !Export(path))
        ShowMessage(QStringLiteral("保存失败！"), QString(), MessageIcon::Error);
}

void CListPage::OnClickedButton5()
{
    const QString path = AskListFile(false);
    if (path.isEmpty())
        return;
    // An import replaces the whole list, hence the single OnAdd(-1) instead of one call for each
    // row.
    if (Import(path))
        OnAdd(-1);
    else
        ShowMessage(QStringLiteral("读取失败！"), QString(), MessageIcon::Error);
}

void CListPage::OnClickedButton6()
{
    DeleteAllRows();
    OnDelete(-1);
}

void CListPage::OnAdd(int) {}

void CListPage::OnDelete(int) {}

bool CListPage::Export(const QString& path)
{
    std::vector<QString> lines;
    lines.reserve(size_t(RowCount()));
    for (int row = 0; row < RowCount(); ++row)
        lines.push_back(ItemText(row));
    return WriteListText(lines, path);
}

bool CListPage::Import(const QString& path)
{
    // The file is read completely before any row is touched, so a failure leaves the list intact.
    // A file without lines is a success and empties the list.
    const std::optional<std::vector<QString>> lines = ReadListText(path);
    if (!lines)
        return false;
    DeleteAllRows();
    for (const QString& line : *lines)
        SetItemText(InsertRow(RowCount()), 0, line);
    return true;
}

QString CListPage::AskListFile(bool save)
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The suffix is added only to a name typed without one: "list" becomes "list.xml", while
    // "list.txt" stays as it is.
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.setNameFilters({QStringLiteral("XML文件 (*.xml)"), QStringLiteral("TXT文件 (*.txt)"),
                           QStringLiteral("所有文件 (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
