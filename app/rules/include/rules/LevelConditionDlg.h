#pragma once
// The editor of the author's level: "编辑等级条件".

#include <rules/NumberConditionDlg.h>

class CLevelParam;

class CLevelConditionDlg : public CNumberConditionDlg {
    Q_OBJECT

public:
    explicit CLevelConditionDlg(CLevelParam& param, QWidget* parent = nullptr);

protected:
    void Write(int op, int value) override;

private:
    CLevelParam& m_param;
};
