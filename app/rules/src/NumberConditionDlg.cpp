#include <rules/NumberConditionDlg.h>

#include <helper/PlatformHooks.h>

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

CNumberConditionDlg::CNumberConditionDlg(const Form& form, int op, int value, QWidget* parent)
    : CConditionDlg(form.caption, parent), m_operator(AddCombo(QStringLiteral("operator"), form.operators, op)),
      m_value(new QLineEdit(QString::number(value), this)), m_limits(form)
{
    m_value->setObjectName(QStringLiteral("value"));
    m_value->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_value));
    auto* row = new QHBoxLayout;
    row->addWidget(m_operator);
    row->addWidget(m_value, 1);
    m_form->addRow(form.label, row);
}

bool CNumberConditionDlg::TakeControls()
{
    const int value = m_value->text().toInt();
    if (value < m_limits.minimum || value > m_limits.maximum) {
        ShowMessage(m_limits.rangeError, QString(), MessageIcon::Error);
        m_value->setFocus();
        return false;
    }
    Write(m_operator->currentIndex(), value);
    return true;
}
