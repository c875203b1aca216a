#pragma once
// The editor of a picture condition: "编辑图片条件". The algorithm decides
// which of "忽略尺寸" and the threshold apply; "测试匹配" compares a test
// picture with the reference as the controls describe it, so the user can
// find the threshold before the rule goes live.

#include <rules/ConditionDlg.h>

class CImageParam;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CImageConditionDlg : public CConditionDlg {
    Q_OBJECT

public:
    explicit CImageConditionDlg(CImageParam& param, QWidget* parent = nullptr);

    QLineEdit* const m_imagePath;    // 1000
    QPushButton* const m_browse;     // 1002 "浏览"
    QComboBox* const m_algorithm;    // 1014
    QCheckBox* const m_ignoreSize;   // 1016 "忽略尺寸"
    QLineEdit* const m_threshold;    // 1003
    QLineEdit* const m_testImage;    // 1004
    QPushButton* const m_browseTest; // 1005 "浏览"
    QPushButton* const m_testMatch;  // 1012 "测试匹配"
    QLabel* const m_explanation;

protected:
    bool TakeControls() override;
    virtual void OnTestMatch();
    // The chosen picture file; empty when cancelled.
    virtual QString AskPicture();

private:
    void EnableForAlgorithm(int algorithm);
    // Switching to or from the hash proposes that measure's own threshold.
    void OnAlgorithmChanged(int algorithm);
    // The controls into param; false (after saying so) for a threshold that
    // is no number.
    bool ReadControls(CImageParam& param);

    CImageParam& m_param;
    int m_shownAlgorithm;
};
