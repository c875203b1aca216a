/*
 * Ties the number editor to a floor parameter held by reference, which must outlive the dialog.
 */
#pragma once
// The editor of the floor: "编辑楼层条件".

#include <rules/NumberConditionDlg.h>

class CFloorParam;

class CFloorConditionDlg : public CNumberConditionDlg {
    Q_OBJECT

public:
    explicit CFloorConditionDlg(CFloorParam& param, QWidget* parent = nullptr);

protected:
    void Write(int op, int value) override;

private:
    CFloorParam& m_param;
};
