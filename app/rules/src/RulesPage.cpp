#include <rules/RulesPage.h>

#include <rules/InputIllegalRuleDlg.h>
#include <rules/InputRuleDlg.h>

#include <base/RuleFiles.h>

#include <dialogkit/ListFiles.h>

#include <QTableWidget>

namespace {

template <class TRule>
struct RuleEditor;

template <>
struct RuleEditor<CRule> {
    using Dialog = CInputRuleDlg<CRule>;
};

template <>
struct RuleEditor<CIllegalRule> {
    using Dialog = CInputIllegalRuleDlg;
};

}  // namespace

template <class TRule>
CRulesPage<TRule>::CRulesPage(QWidget* parent) : CNormalListPage(QString(), parent)
{
}

template <class TRule>
bool CRulesPage<TRule>::SetItem(int index)
{
    if (index < 0 || size_t(index) >= m_rules.size() || !EditRule(m_rules[size_t(index)]))
        return false;
    ShowRow(index);
    RulesChanged();
    return true;
}

template <class TRule>
bool CRulesPage<TRule>::EditRule(TRule& rule)
{
    typename RuleEditor<TRule>::Dialog dialog(rule, this);
    return dialog.exec() == QDialog::Accepted;
}

template <class TRule>
void CRulesPage<TRule>::OnAdd(int index)
{
    // Also called after a row was modified, when there is nothing to add.
    if (m_rules.size() == size_t(RowCount()) || index < 0 || size_t(index) > m_rules.size())
        return;
    m_rules.insert(m_rules.begin() + index, TRule());
}

template <class TRule>
void CRulesPage<TRule>::OnDelete(int index)
{
    if (index < 0)
        m_rules.clear();
    else if (size_t(index) < m_rules.size())
        m_rules.erase(m_rules.begin() + index);
}

template <class TRule>
bool CRulesPage<TRule>::Export(const QString& path)
{
    if (!IsXmlListPath(path))
        return CListPage::Export(path);
    CRuleListFile<TRule> file;
    ApplyRules(file.m_rules.m_value);
    return file.Save(path);
}

template <class TRule>
bool CRulesPage<TRule>::Import(const QString& path)
{
    if (IsXmlListPath(path)) {
        CRuleListFile<TRule> file;
        if (!file.Load(path))
            return false;
        ShowRules(*file.m_rules);
    } else {
        if (!CListPage::Import(path))
            return false;
        m_rules.assign(size_t(RowCount()), TRule());
        for (int row = 0; row < RowCount(); ++row) {
            m_rules[size_t(row)].m_name = ItemText(row);
            ShowRow(row);
        }
    }
    RulesChanged();
    return true;
}

template <class TRule>
void CRulesPage<TRule>::ShowRules(const std::vector<TRule>& rules)
{
    m_rules = rules;
    // One repaint for the whole list, however long.
    m_list->setUpdatesEnabled(false);
    DeleteAllRows();
    m_list->setRowCount(int(m_rules.size()));
    for (int row = 0; row < int(m_rules.size()); ++row) {
        for (int column = 0; column < m_list->columnCount(); ++column) {
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            m_list->setItem(row, column, item);
        }
        ShowRow(row);
    }
    m_list->setUpdatesEnabled(true);
}

template <class TRule>
void CRulesPage<TRule>::ApplyRules(std::vector<TRule>& rules) const
{
    rules = m_rules;
}

template <class TRule>
void CRulesPage<TRule>::ShowRow(int row)
{
    SetItemText(row, 0, m_rules[size_t(row)].m_name);
}

template <class TRule>
void CRulesPage<TRule>::RulesChanged() const
{
    if (m_reportsChanges && m_rulesChanged)
        m_rulesChanged();
}

template class CRulesPage<CRule>;
template class CRulesPage<CIllegalRule>;
