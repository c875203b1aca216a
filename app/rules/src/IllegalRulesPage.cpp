/*
 * Extends the rule-list page with two extra columns and two trial runs of the rules, one on the
 * live forum and one on the recorded history. Both runs judge with m_rules, the page's working
 * copy, so edits not yet confirmed count as well. The trusted rules and threads come from the
 * settings window if it supplies a source, otherwise from the running configuration.
 */
#include <rules/IllegalRulesPage.h>

#include <rules/DryRunDlg.h>

#include <stats/HistoryLocation.h>

#include <base/HistoryRecording.h>
#include <stats/HistoryReplayDlg.h>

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
    : CRulesPage<CIllegalRule>(parent), m_dryRun(new QPushButton(QStringLiteral("试运行"), this)),
      m_historyReplay(new QPushButton(QStringLiteral("试运行历史"), this))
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

    m_historyReplay->setObjectName(QStringLiteral("historyReplay"));
    m_historyReplay->setAutoDefault(false);
    m_historyReplay->setToolTip(QStringLiteral("用本页的规则重新判断历史记录里的主题和回复，看哪些判断会变，不做任何操作"));
    m_noteRow->addWidget(m_historyReplay);
    connect(m_historyReplay, &QPushButton::clicked, this, [this] { OnHistoryReplay(); });
}

// The base fills its part first; the confirmation mark and the trigger count go into the columns
// this class added.
void CIllegalRulesPage::ShowRow(int row)
{
    CRulesPage<CIllegalRule>::ShowRow(row);
    const CIllegalRule& rule = m_rules[size_t(row)];
    SetItemText(row, 1, rule.m_forceToConfirm != 0 ? QStringLiteral("√") : QString());
    SetItemText(row, 2, QString::number(rule.m_trigCount));
}

QString CIllegalRulesPage::DryRunForum() const
{
    return ModeratedForumName();
}

QString CIllegalRulesPage::HistoryPath() const
{
    return CurrentHistoryPath();
}

// Uses the moderated forum without asking and prompts for a name only when there is none. A
// cancelled prompt, or a name of blanks alone, ends here before any dialog opens.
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

    CDryRunDlg::Request request;
    request.forumName = forum;
    // The configured thread count is held between 1 and 16: 0 becomes 1 and 40 becomes 16. Without
    // a configuration the request keeps its own default.
    if (g_pKvnCoreConfig != nullptr)
        request.workers = std::clamp(*g_pKvnCoreConfig->m_threadCount, 1, 16);
    // The known ID belongs to the forum being operated on. It is passed on only when the names
    // agree, as it would otherwise point the run at a different forum.
    if (g_pTiebaOperate != nullptr && g_pTiebaOperate->GetForumName() == forum)
        request.fid = g_pTiebaOperate->GetForumID();

    CDryRunDlg dialog(std::make_unique<CRuleDryRun>(TrustedRules(), m_rules), request, this);
    dialog.exec();
}

std::vector<CRule> CIllegalRulesPage::TrustedRules() const
{
    // The window's source wins because it holds the rules being edited, which can differ from
    // those in the configuration.
    if (m_trustedRulesSource)
        return m_trustedRulesSource();
    std::vector<CRule> rules;
    if (g_pKvnCoreConfig != nullptr) {
        // The list is copied under the options lock, so the caller can work on its copy after the
        // lock is gone.
        std::lock_guard<std::mutex> lock(g_pKvnCoreConfig->m_optionsLock);
        rules = *g_pKvnCoreConfig->m_trustedRules;
    }
    return rules;
}

// Follows the same order as TrustedRules: the window's source, then a copy made under the lock,
// and an empty set when there is neither.
std::set<QString> CIllegalRulesPage::TrustedThreads() const
{
    if (m_trustedThreadsSource)
        return m_trustedThreadsSource();
    std::set<QString> threads;
    if (g_pKvnCoreConfig != nullptr) {
        std::lock_guard<std::mutex> lock(g_pKvnCoreConfig->m_optionsLock);
        threads = *g_pKvnCoreConfig->m_trustedThreads;
    }
    return threads;
}

// Collects the rules and the trusted threads before the dialog opens, then moves them into it.
// Unlike OnDryRun it does not prompt for a forum: an empty name goes to the dialog as it is.
void CIllegalRulesPage::OnHistoryReplay()
{
    HistoryReplayRules rules;
    rules.trustedRules = TrustedRules();
    rules.illegalRules = m_rules;
    rules.trustedThreads = TrustedThreads();
    CHistoryReplayDlg dialog(HistoryPath(), DryRunForum(), std::move(rules), this);
    dialog.exec();
}
