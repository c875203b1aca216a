/*
 * Lists the saved accounts and lets the user log in, delete or switch between them. ShowAccounts
 * fills the page, since the constructor only builds the widgets. The buttons then act on the
 * list's selected row, and the row's text is the account name handed to the account functions. A
 * login can run straight into OnSwitch, and both ShowAccounts and OnSwitch hold back a switch once
 * g_tiebaOperate has a forum set.
 */
#include <settings/UsersPage.h>

#include <settings/LoginDlg.h>

#include <base/Accounts.h>
#include <base/AppObjects.h>
#include <base/CurrentUser.h>
#include <base/Paths.h>

#include <helper/PlatformHooks.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString CAPTION = QStringLiteral("Korvane");

void ShowError(const QString& text)
{
    ShowMessage(text, CAPTION, MessageIcon::Error);
}

}  // namespace

const QString CUsersPage::LABEL_PREFIX = QStringLiteral("当前账号：");

CUsersPage::CUsersPage(QWidget* parent)
    : CNormalDlg(parent),
      m_currentUserStatic(new QLabel(LABEL_PREFIX, this)),
      m_list(new QListWidget(this)),
      m_loginButton(new QPushButton(QStringLiteral("登录账号"), this)),
      m_deleteButton(new QPushButton(QStringLiteral("删除账号"), this)),
      m_switchButton(new QPushButton(QStringLiteral("切换账号"), this)),
      m_runLogin([](QWidget* owner, QString& userName, QString& cookie) {
          // False means the dialog was not accepted; userName and cookie are then left as they
          // were, and OnLogin stops without saving anything.
          CLoginDlg login(owner);
          if (login.exec() != QDialog::Accepted)
              return false;
          userName = login.m_userName;
          cookie = login.m_cookie;
          return true;
      })
{
    connect(m_loginButton, &QPushButton::clicked, this, &CUsersPage::OnLogin);
    connect(m_deleteButton, &QPushButton::clicked, this, &CUsersPage::OnDelete);
    connect(m_switchButton, &QPushButton::clicked, this, &CUsersPage::OnSwitch);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_loginButton);
    buttons->addWidget(m_deleteButton);
    buttons->addWidget(m_switchButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_currentUserStatic);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
}

void CUsersPage::ShowAccounts()
{
    m_currentUserStatic->setText(LABEL_PREFIX + CurrentUserName());
    m_list->clear();
    m_list->addItems(ListAccounts());
    // A forum is set once per run, with the account of that moment.
    m_switchButton->setEnabled(!g_tiebaOperate.HasSetTieba());
}

QString CUsersPage::SelectedName() const
{
    const QListWidgetItem* item = m_list->currentItem();
    // The current item can be unselected, so both are checked; an empty name tells OnDelete and
    // OnSwitch that there is nothing to act on.
    return item && item->isSelected() ? item->text() : QString();
}

void CUsersPage::OnLogin()
{
    QString name;
    QString cookie;
    if (!m_runLogin(this, name, cookie))
        return;
    if (!SaveAccountCookie(name, cookie)) {
        ShowError(QStringLiteral("保存账号失败！"));
        return;
    }
    QList<QListWidgetItem*> listed;
    for (int row = 0; row < m_list->count(); ++row) {
        // Names match whatever their case: logging in as "Alice" while "alice" is listed reuses
        // that row instead of adding a second one.
        if (m_list->item(row)->text().compare(name, Qt::CaseInsensitive) == 0)
            listed << m_list->item(row);
    }
    if (listed.isEmpty()) {
        m_list->addItem(name);
        listed << m_list->item(m_list->count() - 1);
    }
    // Selected before the check below, because OnSwitch takes its account from the selection.
    m_list->setCurrentItem(listed.first());
    if (CurrentUserName() == NULL_USER_NAME)
        OnSwitch();
}

void CUsersPage::OnDelete()
{
    // Read before the removal, as the row is needed afterwards to take the item out and to pick
    // its neighbour.
    const int row = m_list->currentRow();
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    switch (RemoveAccount(name)) {
    case RemoveAccountResult::IS_CURRENT:
        ShowError(QStringLiteral("不能删除当前账号！请重启程序后先切换到[NULL]账号"));
        return;
    case RemoveAccountResult::NOT_REMOVED:
        ShowError(QStringLiteral("删除账号失败！"));
        return;
    case RemoveAccountResult::REMOVED:
        break;
    }
    // takeItem gives up the list's ownership, so the item has to be deleted here.
    delete m_list->takeItem(row);
    // The selection moves to the row above: deleting row 3 selects row 2, deleting row 0 selects
    // the new row 0.
    if (m_list->count() > 0)
        m_list->setCurrentRow(std::max(0, row - 1));
}

void CUsersPage::OnSwitch()
{
    const QString name = SelectedName();
    // The forum is checked here as well as on the button, because OnLogin calls this without a
    // click.
    if (name.isEmpty() || g_tiebaOperate.HasSetTieba())
        return;
    if (!SetCurrentUser(name, true))
        return;
    if (m_accountSwitched)
        m_accountSwitched();
    m_currentUserStatic->setText(LABEL_PREFIX + CurrentUserName());
}
