#pragma once
// The rows the option pages are made of: a label, a box and a hint.

#include <QString>

class QGridLayout;
class QWidget;

// Number boxes hold a few digits; wider ones only look like text fields.
inline constexpr int NUMBER_BOX_WIDTH = 64;

void AddBoxRow(QGridLayout* grid, int row, const QString& label, QWidget* box, const QString& hint);
// Keeps the rows at the top left when the page grows.
void FinishGrid(QGridLayout* grid, int rows);
