/*
 * Builds the frame that the condition editors share: a form, an area below it, and a row with the
 * OK and Cancel buttons. A derived editor fills m_form and m_below in its constructor. On OK its
 * TakeControls moves the controls into the parameter, and the value it returns decides whether the
 * dialog closes.
 */
#include <rules/ConditionDlg.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CConditionDlg::CConditionDlg(const QString& caption, QWidget* parent)
    : CNormalDlg(parent), m_ok(new QPushButton(QStringLiteral("确定"), this)),
      m_cancel(new QPushButton(QStringLiteral("取消"), this)), m_form(new QFormLayout), m_below(new QVBoxLayout)
{
    setWindowTitle(caption);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_ok->setDefault(true);
    // A focused auto-default button would take Enter from OK, so Cancel gives the property up.
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_form);
    layout->addLayout(m_below);
    layout->addStretch(1);
    layout->addLayout(buttons);
}

void CConditionDlg::OnOK()
{
    // A false result keeps the dialog open with the input as typed, so that a refused value can be
    // corrected.
    if (TakeControls())
        EndDialog(Accepted);
}

void CConditionDlg::OnCancel()
{
    EndDialog(Rejected);
}

QComboBox* CConditionDlg::AddCombo(const QString& name, const QStringList& items, int value)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(name);
    combo->addItems(items);
    // A stored value outside the list falls back to the first entry: with three items 2 selects
    // the last, while 3 or -1 selects item 0.
    combo->setCurrentIndex(value >= 0 && value < items.size() ? value : 0);
    return combo;
}

QPushButton* CConditionDlg::AddButton(const QString& text, const char* name)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(name));
    // Enter in an edit must confirm the editor, not press this button.
    button->setAutoDefault(false);
    return button;
}

QCheckBox* CConditionDlg::AddCheck(const QString& text, const char* name, bool checked)
{
    auto* check = new QCheckBox(text, this);
    check->setObjectName(QLatin1String(name));
    check->setChecked(checked);
    return check;
}
