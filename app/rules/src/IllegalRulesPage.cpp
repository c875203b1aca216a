#include <rules/IllegalRulesPage.h>

#include <rules/DryRunDlg.h>

#include <base/AppObjects.h>

#include <core/CoreGlobals.h>
#include <core/KVNCoreConfig.h>

#include <dialogkit/InputDlg.h>

#include <forumlink/TiebaOperate.h>

#include <algorithm>
#include <mutex>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

CIllegalRulesPage::CIllegalRulesPage(QWidget* parent)
    : CRulesPage<CIllegalRule>(parent), m_dryRun(new QPushButton(QStringLiteral("试运行"), this))
{
    m_reportsChanges = true;
    m_list->setColumnCount(3);
    m_list->setHorizontalHeaderLabels({QStringLiteral("规则名"), QStringLiteral("强制确认"), QStringLiteral("触发次数")});
    m_list->horizontalHeader()->show();
    m_list->setColumnWidth(0, 350);
    m_list->setColumnWidth(1, 80);
    m_list->setColumnWidth(2, 80);
    m_note->setText(QStringLiteral("匹配的帖子为违规帖"));

    m_dryRun->setObjectName(QStringLiteral("dryRun"));
    m_dryRun->setAutoDefault(false);
    m_dryRun->setToolTip(QStringLiteral("用本页的规则判断贴吧首页的主题和回复，不做任何操作"));
    m_noteRow->addWidget(m_dryRun);
    connect(m_dryRun, &QPushButton::clicked, this, [this] { OnDryRun(); });
}

void CIllegalRulesPage::ShowRow(int row)
{
    CRulesPage<CIllegalRule>::ShowRow(row);
    const CIllegalRule& rule = m_rules[size_t(row)];
    SetItemText(row, 1, rule.m_forceToConfirm != 0 ? QStringLiteral("√") : QString());
    SetItemText(row, 2, QString::number(rule.m_trigCount));
}

QString CIllegalRulesPage::DryRunForum() const
{
    if (g_pTiebaOperate != nullptr && !g_pTiebaOperate->GetForumName().isEmpty())
        return g_pTiebaOperate->GetForumName();
    return *g_userConfig.m_forumName;
}

void CIllegalRulesPage::OnDryRun()
{
    QString forum = DryRunForum();
    if (forum.isEmpty()) {
        CInputDlg ask(QStringLiteral("贴吧名："), forum, nullptr, false, this);
        if (ask.exec() != QDialog::Accepted)
            return;
        forum = forum.trimmed();
        if (forum.isEmpty())
            return;
    }

    // Trusted rules first, as the scan judges: those the settings window
    // is editing, else the live plan's.
    std::vector<CRule> trustedRules;
    CDryRunDlg::Request request;
    request.forumName = forum;
    if (m_trustedRulesSource) {
        trustedRules = m_trustedRulesSource();
    } else if (g_pKvnCoreConfig != nullptr) {
        std::lock_guard<std::mutex> lock(g_pKvnCoreConfig->m_optionsLock);
        trustedRules = *g_pKvnCoreConfig->m_trustedRules;
    }
    if (g_pKvnCoreConfig != nullptr)
        request.workers = std::clamp(*g_pKvnCoreConfig->m_threadCount, 1, 16);
    if (g_pTiebaOperate != nullptr && g_pTiebaOperate->GetForumName() == forum)
        request.fid = g_pTiebaOperate->GetForumID();

    CDryRunDlg dialog(std::make_unique<CRuleDryRun>(std::move(trustedRules), m_rules), request, this);
    dialog.exec();
}
