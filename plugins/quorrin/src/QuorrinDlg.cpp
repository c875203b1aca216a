#include <quorrin/QuorrinDlg.h>

#include <quorrin/Quorrin.h>

#include <dialogkit/DialogButton.h>

#include <helper/PlatformHooks.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QCheckBox* MakeCheckBox(const QString& text, const char* name, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}


}  // namespace

CQuorrinDlg::CQuorrinDlg(CQuorrin& quorrin, QWidget* parent)
    : CNormalListPage(QStringLiteral("用户名："), parent),
      m_enable(MakeCheckBox(QStringLiteral("开启"), "enable", this)),
      m_log(MakeCheckBox(QStringLiteral("输出日志"), "log", this)),
      m_interval(new QLineEdit(this)),
      m_autoQuorrin(MakeCheckBox(QStringLiteral("封禁时自动加入循环封"), "autoQuorrin", this)),
      m_ok(MakeDialogButton(QStringLiteral("确定"), "ok", this)),
      m_cancel(MakeDialogButton(QStringLiteral("取消"), "cancel", this)),
      m_quorrin(quorrin)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("循环封"));
    m_note->setText(QStringLiteral("添加的用户，在确认贴吧后只要运行着程序会每天封禁"));

    m_interval->setObjectName(QStringLiteral("interval"));
    // Any number may be typed; one outside 0 … 60 is kept as typed and gives
    // way to the default when the file is read next.
    m_interval->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*\\.?\\d*")), m_interval));
    m_interval->setMaximumWidth(60);

    auto* options = new QHBoxLayout;
    options->addWidget(m_enable);
    options->addWidget(m_log);
    options->addSpacing(12);
    options->addWidget(new QLabel(QStringLiteral("封号间隔(秒)："), this));
    options->addWidget(m_interval);
    options->addWidget(new QLabel(QStringLiteral("(0-60)"), this));
    options->addSpacing(12);
    options->addWidget(m_autoQuorrin);
    options->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    m_pageLayout->addLayout(options);
    m_pageLayout->addLayout(buttons);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });

    const CQuorrinConfig config = m_quorrin.Config();
    m_shown = *config.m_name;
    ShowList(*config.m_name);
    m_pids = *config.m_pid;
    m_pids.resize(config.m_name->size());
    m_enable->setChecked(*config.m_enable != 0);
    m_log->setChecked(*config.m_log != 0);
    m_autoQuorrin->setChecked(*config.m_autoQuorrin != 0);
    m_interval->setText(QString::asprintf("%g", static_cast<double>(*config.m_banInterval)));
    resize(520, 400);
}

void CQuorrinDlg::OnAdd(int index)
{
    m_changed = true;
    if (index < 0) {
        m_pids.assign(static_cast<size_t>(RowCount()), QString());
        return;
    }
    const auto at = m_pids.begin() + std::min<qsizetype>(index, static_cast<qsizetype>(m_pids.size()));
    // A row inserted for a new name, or one whose name was edited.
    if (static_cast<size_t>(RowCount()) > m_pids.size())
        m_pids.insert(at, QString());
    else
        m_pids[static_cast<size_t>(index)].clear();
}

void CQuorrinDlg::OnDelete(int index)
{
    if (index < 0)
        m_pids.clear();
    else if (static_cast<size_t>(index) < m_pids.size())
        m_pids.erase(m_pids.begin() + index);
}

void CQuorrinDlg::OnOK()
{
    CQuorrinConfig config = m_quorrin.Config();
    ApplyList(*config.m_name);
    config.m_pid = m_pids;
    config.m_pid->resize(config.m_name->size());
    config.m_log = m_log->isChecked() ? 1 : 0;
    config.m_enable = m_enable->isChecked() ? 1 : 0;
    config.m_autoQuorrin = m_autoQuorrin->isChecked() ? 1 : 0;
    config.m_banInterval = m_interval->text().toFloat();
    m_quorrin.ApplyConfig(config, m_changed, &m_shown);
    DestroyWindow();
}

void CQuorrinDlg::OnCancel()
{
    DestroyWindow();
}

void CQuorrinDlg::OnClose()
{
    const MessageAnswer answer = ShowMessage({QStringLiteral("保存设置？"), QStringLiteral("循环封"), MessageIcon::Question,
                                              MessageButtons::YesNoCancel, MessageAnswer::Cancel});
    if (answer == MessageAnswer::Yes)
        OnOK();
    else if (answer == MessageAnswer::No)
        DestroyWindow();
}
