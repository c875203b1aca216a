/*
 * Edits one line of text and, if wanted, a check box on behalf of the caller. The constructor
 * copies the caller's values into the widgets and accept() copies them back, so a cancelled dialog
 * changes nothing.
 */
#include <dialogkit/InputDlg.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CInputDlg::CInputDlg(const QString& title, QString& text, bool* isRegex, bool showCheck, QWidget* parent)
    : QDialog(parent), m_edit(new QLineEdit(text, this)),
      m_regexCheck(new QCheckBox(QStringLiteral("正则表达式"), this)), m_text(text), m_isRegex(isRegex)
{
    setWindowTitle(title);
    m_edit->setObjectName(QStringLiteral("edit"));
    m_edit->setMinimumWidth(320);
    m_regexCheck->setObjectName(QStringLiteral("regexCheck"));
    // isRegex may be null; the box then starts unchecked and accept() reports no flag.
    if (m_isRegex)
        m_regexCheck->setChecked(*m_isRegex);
    // A hidden box still holds its state, so a flag passed with showCheck false comes back
    // unchanged.
    m_regexCheck->setVisible(showCheck);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setObjectName(QStringLiteral("ok"));
    cancel->setObjectName(QStringLiteral("cancel"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CInputDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CInputDlg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_regexCheck);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);
    m_edit->selectAll();
    m_edit->setFocus();
}

void CInputDlg::accept()
{
    // Empty text is accepted here; callers such as CNormalListPage::SetItem() turn it down
    // themselves.
    m_text = m_edit->text();
    if (m_isRegex)
        *m_isRegex = m_regexCheck->isChecked();
    QDialog::accept();
}
