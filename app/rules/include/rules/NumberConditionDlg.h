#pragma once
// The editors of a comparison with a whole number (the author's level, the
// floor): an operator and a number, refused with the editor's own message
// when out of its range.

#include <rules/ConditionDlg.h>

#include <climits>

class QComboBox;
class QLineEdit;

class CNumberConditionDlg : public CConditionDlg {
    Q_OBJECT

public:
    struct Form {
        QString caption;
        QString label;
        QStringList operators;
        int minimum = 1;
        int maximum = INT_MAX;
        QString rangeError;
    };

    CNumberConditionDlg(const Form& form, int op, int value, QWidget* parent = nullptr);

    QComboBox* const m_operator;  // 1015
    QLineEdit* const m_value;     // 1000, digits

protected:
    bool TakeControls() override;
    // The checked operator and number into the parameter.
    virtual void Write(int op, int value) = 0;

private:
    const Form m_limits;
};
