#include <settings/AboutPage.h>

#include <dialogkit/TextButton.h>

#include <forumlink/ServiceSettings.h>

#include <helper/PlatformHooks.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString CAPTION = QStringLiteral("Korvane");
const QColor LINK_COLOR{0, 0, 255};
const QColor LINK_HOT_COLOR{255, 0, 0};

}  // namespace

CAboutPage::CAboutPage(QWidget* parent)
    : CNormalDlg(parent),
      m_edit(new QPlainTextEdit(AboutText(), this)),
      m_checkUpdateStatic(new CTextButton(QStringLiteral("检查更新"), this)),
      m_autoCheckUpdate(new QCheckBox(QStringLiteral("启动时检查更新"), this)),
      m_makerStatic(new CTextButton(QStringLiteral("作者：Korvane 开发组"), this))
{
    m_edit->setReadOnly(true);
    m_checkUpdateStatic->SetColors(LINK_COLOR, LINK_HOT_COLOR);
    m_makerStatic->SetColors(LINK_COLOR, LINK_HOT_COLOR);
    connect(m_checkUpdateStatic, &CTextButton::clicked, this, &CAboutPage::OnCheckUpdate);
    connect(m_makerStatic, &CTextButton::clicked, this, [] { OpenURL(*Service().m_makerProfileUrl); });

    auto* below = new QHBoxLayout;
    below->addWidget(m_autoCheckUpdate);
    below->addWidget(m_checkUpdateStatic);
    below->addStretch(1);
    below->addWidget(m_makerStatic);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit, 1);
    layout->addLayout(below);
}

CAboutPage::~CAboutPage()
{
    WaitForUpdateCheck();
}

QString CAboutPage::AboutText()
{
    return QStringLiteral(
        "Korvane：贴吧吧务管理工具\r\n"
        "\r\n"
        "介绍和使用说明见程序目录下的 README.md 与 docs 文件夹（规则的写法见 docs/rules.md）。\r\n"
        "\r\n"
        "写规则的吧务请注意：规则匹配的文本是帖子页面的 HTML 源码，其中只有引号、撇号、&、<、> 和空格"
        "由它们的 HTML 形式转换回来，其余都是页面源码原样（例如换行是 <br>），所以关键词要照着源码来写。\r\n"
        "\r\n"
        "本工具只为方便吧务管理，因使用不当造成的一切后果，作者概不负责。");
}

void CAboutPage::OnCheckUpdate()
{
    if (IsCheckingUpdate())
        return;
    WaitForUpdateCheck();
    QPointer<CAboutPage> self(this);
    m_updateThread = std::make_unique<TrackedThread>([self, check = m_checkUpdate] {
        const CheckUpdateResult result = check();
        // The page may be closing meanwhile; it waits for this thread, and a
        // result for a page gone is dropped.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, result] {
                if (self)
                    self->OnUpdateChecked(result);
            },
            Qt::QueuedConnection);
    });
}

bool CAboutPage::IsCheckingUpdate() const
{
    return m_updateThread && IsThreadRunning(*m_updateThread);
}

void CAboutPage::WaitForUpdateCheck()
{
    while (IsCheckingUpdate())
        Delay(100);
    m_updateThread.reset();
}

void CAboutPage::OnUpdateChecked(CheckUpdateResult result)
{
    switch (result) {
    case UPDATE_NO_UPDATE:
        ShowMessage(QStringLiteral("已经是最新版本"), CAPTION, MessageIcon::Information);
        break;
    case UPDATE_FAILED_TO_GET_FILE_INFO:
        if (ShowMessage({QStringLiteral("获取文件信息失败，手动更新？"), CAPTION, MessageIcon::Question,
                         MessageButtons::YesNo, MessageAnswer::No}) == MessageAnswer::Yes)
            m_manuallyUpdate();
        break;
    case UPDATE_HAS_UPDATE:
        // The check asked the user itself.
        break;
    }
}
