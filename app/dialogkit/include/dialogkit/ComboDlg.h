#pragma once
// The small modal prompt for one choice out of a list. Run it with exec();
// on "确定" the caller's index becomes the chosen one (-1 when none).

#include <QDialog>
#include <QString>

#include <vector>

class QComboBox;

class CComboDlg : public QDialog {
    Q_OBJECT

public:
    CComboDlg(const QString& title, const std::vector<QString>& choices, int& selected, QWidget* parent = nullptr);

    void accept() override;

    QComboBox* m_combo;   // 1001

private:
    int& m_selected;
};
