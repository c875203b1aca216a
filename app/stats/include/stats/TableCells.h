#pragma once
// The cells the history windows fill their tables with.

#include <QString>
#include <QStringList>

#include <cstdint>

class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace stats_cells {

// A list of the program's kind (SetUpRowList) with these column headers,
// named name.
QTableWidget* NewTable(const QStringList& headers, const char* name, QWidget* parent);

// Read-only text, its whole text in the tool tip (rows are one line).
QTableWidgetItem* Text(const QString& text);
// A count that sorts as a number.
QTableWidgetItem* Count(int64_t count);
// An "打开" link in row, column that opens url in the browser.
void PutLink(QTableWidget* table, int row, int column, const QString& url);

}  // namespace stats_cells
