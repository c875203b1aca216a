#pragma once
// The editor of the posting time: "编辑时间条件". The picker shows local
// time; the parameter holds seconds since 1970.

#include <rules/ConditionDlg.h>

class CTimeParam;
class QComboBox;
class QDateTimeEdit;

class CTimeConditionDlg : public CConditionDlg {
    Q_OBJECT

public:
    explicit CTimeConditionDlg(CTimeParam& param, QWidget* parent = nullptr);

    QComboBox* const m_operator;  // 1015
    QDateTimeEdit* const m_time;  // 1025

protected:
    bool TakeControls() override;

private:
    CTimeParam& m_param;
};
