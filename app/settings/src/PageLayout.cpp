#include "PageLayout.h"

#include <QGridLayout>
#include <QLabel>

void AddBoxRow(QGridLayout* grid, int row, const QString& label, QWidget* box, const QString& hint)
{
    QWidget* page = grid->parentWidget();
    grid->addWidget(new QLabel(label, page), row, 0);
    grid->addWidget(box, row, 1);
    if (!hint.isEmpty())
        grid->addWidget(new QLabel(hint, page), row, 2);
}

void FinishGrid(QGridLayout* grid, int rows)
{
    grid->setRowStretch(rows, 1);
    grid->setColumnStretch(3, 1);
}
