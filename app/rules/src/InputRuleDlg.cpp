/*
 * Edits one rule as a name and a list of conditions, where each table row stands for the entry of
 * m_conditions at the same index. The work is done on m_rule, which OnOK assigns to the caller's
 * rule. A new condition starts as a null entry made by OnAdd, and SetItem then lets the user
 * choose its type and fill it. Import and export go through the same working rule.
 */
#include <rules/InputRuleDlg.h>

#include <rules/ConditionGUIManager.h>

#include <base/RuleFiles.h>

#include <core/Condition.h>

#include <dialogkit/ComboDlg.h>
#include <dialogkit/DialogButton.h>
#include <dialogkit/ListFiles.h>

#include <helper/PlatformHooks.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

template <class TRule>
CInputRuleDlg<TRule>::CInputRuleDlg(TRule& rule, QWidget* parent)
    : CNormalListPage(QString(), parent), m_name(new QLineEdit(this)),
      m_ok(MakeDialogButton(QStringLiteral("确定"), "ok", this)),
      m_cancel(MakeDialogButton(QStringLiteral("取消"), "cancel", this)), m_target(rule),
      m_buttonRow(new QHBoxLayout)
{
    setWindowTitle(QStringLiteral("编辑规则"));
    setSizeGripEnabled(true);
    m_name->setObjectName(QStringLiteral("name"));
    m_ok->setDefault(true);
    m_note->setText(QStringLiteral("当所有条件成立时才匹配规则"));

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("规则名："), this));
    nameRow->addWidget(m_name, 1);
    m_pageLayout->insertLayout(0, nameRow);
    m_buttonRow->addStretch(1);
    m_buttonRow->addWidget(m_ok);
    m_buttonRow->addWidget(m_cancel);
    m_pageLayout->addLayout(m_buttonRow);
    resize(480, 360);

    QObject::connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });

    // The qualified call runs this class's version; a derived class sets its additional controls
    // in its own constructor.
    CInputRuleDlg::ShowRule(rule);
}

template <class TRule>
void CInputRuleDlg<TRule>::ShowRule(const TRule& rule)
{
    m_rule = rule;
    m_name->setText(m_rule.m_name);
    DeleteAllRows();
    // A null entry still gets a row, with empty text, since skipping it would shift the rows
    // against the conditions.
    for (const std::shared_ptr<CConditionParam>& condition : m_rule.m_conditions)
        SetItemText(InsertRow(RowCount()), 0, condition ? condition->GetDescription() : QString());
}

template <class TRule>
bool CInputRuleDlg<TRule>::SetItem(int index)
{
    if (index < 0 || size_t(index) >= m_rule.m_conditions.size())
        return false;
    // A reference into the vector, so that the reset below replaces the stored pointer itself. The
    // list must not grow or shrink while the editor is open.
    std::shared_ptr<CConditionParam>& entry = m_rule.m_conditions[size_t(index)];
    const CConditionGUIManager& registry = CConditionGUIManager::GetInstance();
    int editor = -1;
    if (entry) {
        // A type without an editor cannot be edited; it stays as it is.
        editor = registry.Find(entry->m_conditionName);
        if (editor < 0)
            return false;
    } else {
        int chosen = 0;
        // Names and Entries have the same order, so the chosen position serves as the index of the
        // editor too.
        CComboDlg choice(QStringLiteral("条件类型："), registry.Names(), chosen, this);
        if (choice.exec() != QDialog::Accepted || chosen < 0 || size_t(chosen) >= registry.Entries().size())
            return false;
        editor = chosen;
    }
    // The registry may change while the editor runs (never in practice):
    // call a copy.
    const CConditionGUIManager::Editor edit = registry.Entries()[size_t(editor)].editor;
    // For a new condition the editor receives null. A null result leaves the entry as it was.
    CConditionParam* edited = edit(entry.get());
    if (edited == nullptr)
        return false;
    // A different pointer is a new parameter that the entry now owns. Resetting to the pointer
    // already held would delete the object and keep a dangling pointer.
    if (edited != entry.get())
        entry.reset(edited);
    SetItemText(index, 0, entry->GetDescription());
    ConditionEdited();
    return true;
}

template <class TRule>
void CInputRuleDlg<TRule>::OnAdd(int index)
{
    // Also called after a row was modified, when there is nothing to add.
    if (m_rule.m_conditions.size() == size_t(RowCount()) || index < 0 ||
        size_t(index) > m_rule.m_conditions.size())
        return;
    // The null placeholder keeps conditions and rows equal in number until SetItem fills it. An
    // index equal to the size appends.
    m_rule.m_conditions.insert(m_rule.m_conditions.begin() + index, nullptr);
}

template <class TRule>
void CInputRuleDlg<TRule>::OnDelete(int index)
{
    // A negative index stands for the whole list; an index past the end is ignored.
    if (index < 0)
        m_rule.m_conditions.clear();
    else if (size_t(index) < m_rule.m_conditions.size())
        m_rule.m_conditions.erase(m_rule.m_conditions.begin() + index);
}

template <class TRule>
bool CInputRuleDlg<TRule>::Export(const QString& path)
{
    if (!IsXmlListPath(path))
        return false;
    // The name lives only in its edit until now, so it is fetched first; otherwise the file would
    // carry the old one.
    TakeControls();
    CRuleFile<TRule> file;
    *file.m_rule = m_rule;
    return file.Save(path);
}

template <class TRule>
bool CInputRuleDlg<TRule>::Import(const QString& path)
{
    if (!IsXmlListPath(path))
        return false;
    CRuleFile<TRule> file;
    if (!file.Load(path))
        return false;
    // Reached only after a successful load, so a file that cannot be read leaves the editor as it
    // was. The imported rule reaches the caller's rule only through OnOK.
    ShowRule(*file.m_rule);
    return true;
}

template <class TRule>
void CInputRuleDlg<TRule>::TakeControls()
{
    m_rule.m_name = m_name->text();
}

template <class TRule>
void CInputRuleDlg<TRule>::OnOK()
{
    // This only warns: a rule without conditions is still taken over and the dialog closes.
    if (m_rule.m_conditions.empty())
        ShowMessage(QStringLiteral("没有添加条件，此规则将无效"), QString(), MessageIcon::Warning);
    // Has to come before the copy to m_target, or the typed name would be lost.
    TakeControls();
    m_target = m_rule;
    EndDialog(Accepted);
}

template <class TRule>
void CInputRuleDlg<TRule>::OnCancel()
{
    EndDialog(Rejected);
}

// The member bodies are defined in this source file, so a further rule type needs its own
// instantiation here to link.
template class CInputRuleDlg<CRule>;
template class CInputRuleDlg<CIllegalRule>;
