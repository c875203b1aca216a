/*
 * Adds the confirmation box to the rule editor and resets the trigger count when a condition is
 * edited. Both act on the working copy m_rule.
 */
#include <rules/InputIllegalRuleDlg.h>

#include <QCheckBox>
#include <QHBoxLayout>

CInputIllegalRuleDlg::CInputIllegalRuleDlg(CIllegalRule& rule, QWidget* parent)
    : CInputRuleDlg<CIllegalRule>(rule, parent), m_forceToConfirm(new QCheckBox(QStringLiteral("操作前确认"), this))
{
    m_forceToConfirm->setObjectName(QStringLiteral("forceToConfirm"));
    m_buttonRow->insertWidget(0, m_forceToConfirm);
    // The base constructor calls its own ShowRule before this box exists, so the box is set here.
    m_forceToConfirm->setChecked(m_rule.m_forceToConfirm != 0);
}

void CInputIllegalRuleDlg::ShowRule(const CIllegalRule& rule)
{
    CInputRuleDlg<CIllegalRule>::ShowRule(rule);
    m_forceToConfirm->setChecked(m_rule.m_forceToConfirm != 0);
}

void CInputIllegalRuleDlg::TakeControls()
{
    CInputRuleDlg<CIllegalRule>::TakeControls();
    m_rule.m_forceToConfirm = m_forceToConfirm->isChecked() ? 1 : 0;
}

// SetItem calls this after an accepted condition edit. Renaming the rule or ticking the box leaves
// the count alone.
void CInputIllegalRuleDlg::ConditionEdited()
{
    m_rule.m_trigCount = 0;
}
