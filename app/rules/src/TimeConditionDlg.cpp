#include <rules/TimeConditionDlg.h>

#include <core/TimeCondition.h>

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>

CTimeConditionDlg::CTimeConditionDlg(CTimeParam& param, QWidget* parent)
    : CConditionDlg(QStringLiteral("编辑时间条件"), parent),
      m_operator(AddCombo(QStringLiteral("operator"), {QStringLiteral("小于或等于"), QStringLiteral("大于或等于")},
                          param.m_operator)),
      m_time(new QDateTimeEdit(QDateTime::fromSecsSinceEpoch(param.m_time), this)), m_param(param)
{
    m_time->setObjectName(QStringLiteral("time"));
    m_time->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_time->setCalendarPopup(true);
    auto* row = new QHBoxLayout;
    row->addWidget(m_operator);
    row->addWidget(m_time, 1);
    m_form->addRow(QStringLiteral("时间"), row);
}

bool CTimeConditionDlg::TakeControls()
{
    m_param.m_operator = m_operator->currentIndex();
    m_param.m_time = m_time->dateTime().toSecsSinceEpoch();
    return true;
}
