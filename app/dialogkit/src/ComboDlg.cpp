/*
 * Lets the user pick one entry of a drop-down list and hands back its index. The constructor fills
 * the list and preselects the caller's value, accept() stores the new index in m_selected, and
 * cancelling leaves the caller's value as it was.
 */
#include <dialogkit/ComboDlg.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CComboDlg::CComboDlg(const QString& title, const std::vector<QString>& choices, int& selected, QWidget* parent)
    : QDialog(parent), m_combo(new QComboBox(this)), m_selected(selected)
{
    setWindowTitle(title);
    m_combo->setObjectName(QStringLiteral("combo"));
    m_combo->setMinimumWidth(240);
    for (const QString& choice : choices)
        m_combo->addItem(choice);
    // An index outside the list selects nothing.
    m_combo->setCurrentIndex(selected >= 0 && selected < m_combo->count() ? selected : -1);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setObjectName(QStringLiteral("ok"));
    cancel->setObjectName(QStringLiteral("cancel"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CComboDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CComboDlg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_combo);
    layout->addLayout(buttons);
}

void CComboDlg::accept()
{
    // Stored before QDialog::accept() announces the end, so that whoever reacts to it finds the
    // new index. It is -1 when nothing is selected, as with an empty list.
    m_selected = m_combo->currentIndex();
    QDialog::accept();
}
