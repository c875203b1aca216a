#include <rules/LevelConditionDlg.h>

#include <core/LevelCondition.h>

CLevelConditionDlg::CLevelConditionDlg(CLevelParam& param, QWidget* parent)
    : CNumberConditionDlg({QStringLiteral("编辑等级条件"), QStringLiteral("等级"), {QStringLiteral("小于或等于"), QStringLiteral("大于或等于")}, 1, 18,
                           QStringLiteral("等级范围1到18")},
                          param.m_operator, param.m_level, parent),
      m_param(param)
{
}

void CLevelConditionDlg::Write(int op, int value)
{
    m_param.m_operator = op;
    m_param.m_level = value;
}
