#include <stats/TableCells.h>

#include <dialogkit/ListPage.h>

#include <helper/PlatformHooks.h>

#include <QHeaderView>

#include <QLabel>
#include <QTableWidget>

namespace stats_cells {

QTableWidget* NewTable(const QStringList& headers, const char* name, QWidget* parent)
{
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    SetUpRowList(table);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return table;
}

QTableWidgetItem* Text(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setToolTip(text);
    return item;
}

QTableWidgetItem* Count(int64_t count)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setData(Qt::DisplayRole, qlonglong(count));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

void PutLink(QTableWidget* table, int row, int column, const QString& url)
{
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">打开</a>").arg(url.toHtmlEscaped()), table);
    link->setToolTip(url);
    QObject::connect(link, &QLabel::linkActivated, link, [](const QString& href) { OpenURL(href); });
    table->setCellWidget(row, column, link);
}

}  // namespace stats_cells
