/*
 * Edits the floor condition by giving the number editor its texts, three comparisons and a lower
 * limit of 1.
 */
#include <rules/FloorConditionDlg.h>

#include <core/FloorCondition.h>

CFloorConditionDlg::CFloorConditionDlg(CFloorParam& param, QWidget* parent)
    : CNumberConditionDlg({QStringLiteral("编辑楼层条件"), QStringLiteral("楼层"),
                           {QStringLiteral("小于或等于"), QStringLiteral("等于"), QStringLiteral("大于或等于")}, 1, INT_MAX,
                           QStringLiteral("楼层应大于或等于1")},
                          param.m_operator, param.m_floor, parent),
      m_param(param)
{
}

void CFloorConditionDlg::Write(int op, int value)
{
    // The parameter belongs to the caller and changes only here, once the input has been accepted.
    m_param.m_operator = op;
    m_param.m_floor = value;
}
