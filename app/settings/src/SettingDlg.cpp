#include <settings/SettingDlg.h>

#include <settings/AboutPage.h>
#include <settings/OperatePage.h>
#include <settings/OptionsPage.h>
#include <settings/ScanPage.h>
#include <settings/UsersPage.h>

#include <base/AppObjects.h>
#include <base/Paths.h>
#include <base/Plan.h>
#include <base/PlanFiles.h>

#include <core/KVNOperate.h>

#include <dialogkit/NormalListPage.h>

#include <helper/FileHelper.h>
#include <helper/PlatformHooks.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

namespace {

const QString CAPTION = QStringLiteral("设置");
constexpr int PAGE_ROLE = Qt::UserRole;

}  // namespace

CSettingDlg::CSettingDlg(CSettingDlg** ownerPointer, QWidget* parent)
    : CModelessDlg(ownerPointer, parent),
      m_tree(new QTreeWidget(this)),
      m_okButton(new QPushButton(QStringLiteral("确定"), this)),
      m_cancelButton(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(CAPTION);
    // A dialog of its owner: it stays above the main window, as an owned window does.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    if (parent)
        setWindowIcon(parent->window()->windowIcon());
    setSizeGripEnabled(true);
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &CSettingDlg::OnOK);
    connect(m_cancelButton, &QPushButton::clicked, this, &CSettingDlg::OnCancel);
    CreatePages();

    // 2. to 5.: the live plan, the plan files, the accounts, the global settings.
    ShowPlan(g_plan);
    m_clearScanCache = false;
    m_optionsPage->ShowPlans(*g_userConfig.m_plan);
    m_usersPage->ShowAccounts();
    m_aboutPage->m_autoCheckUpdate->setChecked(*g_globalConfig.m_autoUpdate != 0);
    resize(760, 500);
}

void CSettingDlg::CreatePages()
{
    m_scanPage = new CScanPage;
    m_operatePage = new COperatePage;
    m_illegalRulesPage = new IllegalRulesPage;
    m_trustedRulesPage = new TrustedRulesPage;
    m_trustedThreadsPage = new CNormalListPage(QStringLiteral("主题ID："));
    m_optionsPage = new COptionsPage;
    m_usersPage = new CUsersPage;
    m_aboutPage = new CAboutPage;
    m_pages = {m_scanPage,           m_operatePage, m_illegalRulesPage, m_trustedRulesPage,
               m_trustedThreadsPage, m_optionsPage, m_usersPage,        m_aboutPage};

    m_trustedRulesPage->m_note->setText(QStringLiteral("匹配的帖子不会违规"));
    m_trustedThreadsPage->m_note->setText(QStringLiteral("添加的主题不会扫描，主题ID是网址中\"p/\"后面跟的数字"));
    m_scanPage->m_pageCountChanged = [this] { m_clearScanCache = true; };
    m_illegalRulesPage->m_rulesChanged = [this] { m_clearScanCache = true; };
    m_trustedRulesPage->m_rulesChanged = [this] { m_clearScanCache = true; };
    // The dry run of an illegal rule judges with the trusted rules as edited here.
    m_illegalRulesPage->m_trustedRulesSource = [this] {
        std::vector<CRule> rules;
        m_trustedRulesPage->ApplyRules(rules);
        return rules;
    };
    // The replay of the history skips the trusted threads as edited here.
    m_illegalRulesPage->m_trustedThreadsSource = [this] {
        std::set<QString> threads;
        m_trustedThreadsPage->ApplyList(threads);
        return threads;
    };
    m_optionsPage->m_showPlan = [this](CPlan& plan) { ShowPlan(plan); };
    m_optionsPage->m_applyPlan = [this](CPlan& plan) { ApplyPlan(plan); };
    m_usersPage->m_accountSwitched = [this] {
        ShowPlan(g_plan);
        m_optionsPage->ShowPlans(*g_userConfig.m_plan);
    };

    m_tree->setHeaderHidden(true);
    m_tree->setMaximumWidth(150);
    AddItem(nullptr, QStringLiteral("扫描"), SCAN_PAGE);
    AddItem(nullptr, QStringLiteral("操作"), OPERATE_PAGE);
    QTreeWidgetItem* rules = AddItem(nullptr, QStringLiteral("规则"), ILLEGAL_RULES_PAGE);
    AddItem(rules, QStringLiteral("违规规则"), ILLEGAL_RULES_PAGE);
    AddItem(rules, QStringLiteral("信任规则"), TRUSTED_RULES_PAGE);
    AddItem(rules, QStringLiteral("忽略主题"), TRUSTED_THREADS_PAGE);
    AddItem(nullptr, QStringLiteral("方案"), OPTIONS_PAGE);
    AddItem(nullptr, QStringLiteral("账号管理"), USERS_PAGE);
    AddItem(nullptr, QStringLiteral("关于&更新"), ABOUT_PAGE);
    rules->setExpanded(true);

    // Each page becomes a child of the stack (a page is a dialog of its own
    // until then); the stack shows one and hides the others.
    auto* stack = new QStackedWidget(this);
    for (QWidget* page : m_pages)
        stack->addWidget(page);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CSettingDlg::OnTreeSelection);
    m_tree->setCurrentItem(m_tree->topLevelItem(0));

    auto* pages = new QHBoxLayout;
    pages->addWidget(m_tree);
    pages->addWidget(stack, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pages, 1);
    layout->addLayout(buttons);
}

QTreeWidgetItem* CSettingDlg::AddItem(QTreeWidgetItem* parent, const QString& text, Page page)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, text);
    item->setData(0, PAGE_ROLE, int(page));
    return item;
}

void CSettingDlg::OnTreeSelection()
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    auto* stack = static_cast<QStackedWidget*>(m_pages.front()->parentWidget());
    stack->setCurrentIndex(item->data(0, PAGE_ROLE).toInt());
}

void CSettingDlg::ShowPage(Page page)
{
    // The page's own item, not "规则", which shows the illegal rules too.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->data(0, PAGE_ROLE).toInt() == page && (*it)->childCount() == 0) {
            m_tree->setCurrentItem(*it);
            return;
        }
    }
}

CSettingDlg::Page CSettingDlg::CurrentPage() const
{
    const auto* stack = static_cast<const QStackedWidget*>(m_pages.front()->parentWidget());
    return Page(stack->currentIndex());
}

void CSettingDlg::ShowPlan(CPlan& plan)
{
    m_scanPage->ShowPlan(plan);
    m_operatePage->ShowPlan(plan);
    m_illegalRulesPage->ShowRules(*plan.m_illegalRules);
    m_trustedRulesPage->ShowRules(*plan.m_trustedRules);
    m_trustedThreadsPage->ShowList(*plan.m_trustedThreads);
}

void CSettingDlg::ApplyPlan(CPlan& plan)
{
    plan.OnChange();
    m_scanPage->ApplyPlan(plan);
    m_operatePage->ApplyPlan(plan);
    m_illegalRulesPage->ApplyRules(*plan.m_illegalRules);
    m_trustedRulesPage->ApplyRules(*plan.m_trustedRules);
    m_trustedThreadsPage->ApplyList(*plan.m_trustedThreads);
    plan.PostChange();

    if (&plan == &g_plan && m_clearScanCache) {
        if (*g_plan.m_briefLog != 1)
            CoreLog(QStringLiteral("<font color=green>清除历史回复</font>"));
        g_userCache.m_reply.Clear();
    }
}

void CSettingDlg::OnOK()
{
    *g_globalConfig.m_autoUpdate = m_aboutPage->m_autoCheckUpdate->isChecked() ? 1 : 0;
    g_globalConfig.Save(GLOBAL_CONFIG_PATH);

    *g_userConfig.m_plan = m_optionsPage->PlanName();
    CreateDir(CURRENT_USER_DIR);
    g_userConfig.Save(USER_CONFIG_PATH);

    CreateDir(PLAN_DIR);
    CPlan plan;
    ApplyPlan(plan);
    plan.Save(PlanPath(*g_userConfig.m_plan));

    ApplyPlan(g_plan);
    DestroyWindow();
}

void CSettingDlg::OnCancel()
{
    DestroyWindow();
}

void CSettingDlg::OnClose()
{
    const MessageAnswer answer = ShowMessage(
        {QStringLiteral("保存设置？"), CAPTION, MessageIcon::Question, MessageButtons::YesNoCancel, MessageAnswer::Cancel});
    if (answer == MessageAnswer::Yes)
        OnOK();
    else if (answer == MessageAnswer::No)
        DestroyWindow();
}

void CSettingDlg::DestroyWindow()
{
    // Its question may be on screen; its answer needs the window.
    m_aboutPage->WaitForUpdateCheck();
    CModelessDlg::DestroyWindow();
}
