#include <dialogs/ConfirmDlg.h>

#include "DialogUnits.h"

#include <dialogs/ImageViewDlg.h>
#include <dialogs/ItemPreview.h>

#include <core/ImageCache.h>
#include <core/Operation.h>

#include <forumlink/ServiceSettings.h>

#include <helper/PlatformHooks.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// What the dialog shows of an item: the text the rules saw first, so that
// the matched position needs no shift, then who wrote it and where, then
// where the QR codes of its pictures lead, as far as a rule decoded them:
// a code's text is what the moderator cannot read off the picture.
QString ItemText(const TBObject& object)
{
    QString text = object.GetContent() + QStringLiteral("\r\n\r\n作者：") + object.authorNameShow;
    if (object.objectType == TBObject::POST_OBJECT) {
        const auto& post = static_cast<const PostInfo&>(object);
        text += QStringLiteral("\r\n等级：") + post.levelId + QStringLiteral("\r\n楼层：") + post.floor;
    } else if (object.objectType == TBObject::LZL_OBJECT) {
        text += QStringLiteral("\r\n回复楼层：") + static_cast<const LzlInfo&>(object).floor;
    }
    std::vector<QString> urls;
    GetImageUrls(object, urls);
    for (const QString& url : urls) {
        const std::optional<std::vector<QString>> codes = CImageCache::GetInstance().RememberedQRCodes(url);
        for (const QString& code : codes.value_or(std::vector<QString>()))
            text += QStringLiteral("\r\n二维码：") + code;
    }
    return text;
}

// The edit keeps one character for a CR LF pair where the text has two, so
// an index into the text moves back by the pairs before it.
int DocumentPosition(const QString& text, int index)
{
    // Only pairs wholly before index count: in "ab\r\ncd" the "c" has index 4, one pair lies
    // before it, and the result is 3. The loop bound also keeps text[i + 1] inside the text for an
    // index up to its size.
    int position = index;
    for (int i = 0; i + 1 < index; ++i) {
        if (text[i] == u'\r' && text[i + 1] == u'\n')
            --position;
    }
    return position;
}

// The page of the item on the forum's web host.
QString ItemUrl(const TBObject& object)
{
    const QString& host = *Service().m_webHost;
    switch (object.objectType) {
    case TBObject::THREAD_OBJECT:
        return host + QStringLiteral("/p/") + object.tid;
    case TBObject::POST_OBJECT: {
        const QString& pid = static_cast<const PostInfo&>(object).pid;
        // The two-argument arg fills all markers in one pass, so a percent sign in an id is not
        // taken for a marker: tid 12 and pid 34 give /p/12?pid=34#34.
        return host + QStringLiteral("/p/%1?pid=%2#%2").arg(object.tid, pid);
    }
    case TBObject::LZL_OBJECT: {
        // A sub-post's commentId serves as pid, cid and fragment: tid 12 and comment 56 give
        // /p/12?pid=56&cid=56#56.
        const QString& cid = static_cast<const LzlInfo&>(object).commentId;
        return host + QStringLiteral("/p/%1?pid=%2&cid=%2#%2").arg(object.tid, cid);
    }
    }
    return QString();
}

// A button beside "是" and "否": it must not take the keyboard focus from
// "是", or Enter would press it instead.
QPushButton* SideButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Where the moderator last left a confirm dialog, for the next one. GUI
// thread only.
std::optional<QRect> lastPlace;

} // namespace

CConfirmDlg::CConfirmDlg(const Operation* operation, CConfirmPacing& pacing, CKVNOperate* backlog, QWidget* parent)
    : CNormalDlg(parent), m_edit(new QPlainTextEdit(this)), m_preview(new CItemPreview(this)),
      m_ruleStatic(new QLabel(this)), m_waitingStatic(new QLabel(this)),
      m_static(new QLabel(QStringLiteral("是否处理？"), this)),
      m_explorerButton(SideButton(QStringLiteral("浏览器"), "explorer", this)),
      m_okButton(new QPushButton(QStringLiteral("是"), this)),
      m_cancelButton(new QPushButton(QStringLiteral("否"), this)),
      m_allYesButton(SideButton(QStringLiteral("全部是"), "allYes", this)),
      m_allNoButton(SideButton(QStringLiteral("全部否"), "allNo", this)),
      m_ruleYesButton(SideButton(QStringLiteral("本规则全部是"), "ruleYes", this)), m_operation(operation),
      m_pacing(pacing), m_backlog(backlog)
{
    m_edit->setObjectName(QStringLiteral("edit"));
    m_edit->setReadOnly(true);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_ruleStatic->setObjectName(QStringLiteral("rule"));
    m_ruleStatic->setTextFormat(Qt::RichText);
    m_waitingStatic->setObjectName(QStringLiteral("waiting"));
    m_static->setObjectName(QStringLiteral("static"));
    m_okButton->setObjectName(QStringLiteral("ok"));
    m_cancelButton->setObjectName(QStringLiteral("cancel"));
    m_okButton->setDefault(true);

    auto* texts = new QSplitter(Qt::Horizontal, this);
    texts->addWidget(m_edit);
    texts->addWidget(m_preview);
    texts->setChildrenCollapsible(false);
    auto* status = new QHBoxLayout;
    status->addWidget(m_ruleStatic);
    status->addStretch(1);
    status->addWidget(m_waitingStatic);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_static);
    buttons->addStretch(1);
    buttons->addWidget(m_explorerButton);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    buttons->addSpacing(12);
    buttons->addWidget(m_allYesButton);
    buttons->addWidget(m_allNoButton);
    buttons->addWidget(m_ruleYesButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(texts, 1);
    layout->addLayout(status);
    layout->addLayout(buttons);
    resize(DialogUnitsToPixels(*this, 421, 277));
    // The window's own area: the frame's size is known only once shown.
    if (lastPlace)
        setGeometry(*lastPlace);

    connect(m_explorerButton, &QPushButton::clicked, this, &CConfirmDlg::OnBnClickedButton1);
    connect(m_okButton, &QPushButton::clicked, this, &CConfirmDlg::OnOK);
    connect(m_cancelButton, &QPushButton::clicked, this, &CConfirmDlg::OnCancel);
    connect(m_allYesButton, &QPushButton::clicked, this,
            [this] { AnswerWaiting(CONFIRM_ACCEPTED, m_waitingAll, {}, QDialog::Accepted); });
    connect(m_allNoButton, &QPushButton::clicked, this,
            [this] { AnswerWaiting(CONFIRM_DECLINED, m_waitingAll, {}, QDialog::Rejected); });
    connect(m_ruleYesButton, &QPushButton::clicked, this,
            [this] { AnswerWaiting(CONFIRM_ACCEPTED, m_waitingRule, SameRule(), QDialog::Accepted); });
    connect(this, &QDialog::finished, this, [this] {
        m_waitingTimer.stop();
        // The moderator put it where he wants the questions.
        if (m_initialised)
            lastPlace = geometry();
        if (m_imageViewDlg)
            m_imageViewDlg->DestroyWindow();
    });
    m_buttonTimer.setSingleShot(true);
    connect(&m_buttonTimer, &QTimer::timeout, this, &CConfirmDlg::OnTimer);
    connect(&m_waitingTimer, &QTimer::timeout, this, &CConfirmDlg::RefreshWaiting);

    if (m_operation) {
        setWindowTitle(m_operation->title);
        m_ruleStatic->setText(m_operation->message);
        if (m_operation->object) {
            const QString text = ItemText(*m_operation->object);
            m_edit->setPlainText(text);
            // A match past the end of the text selects what there is of it.
            const qsizetype size = text.size();
            const auto start = static_cast<int>(std::clamp<qsizetype>(m_operation->pos, 0, size));
            const auto end = static_cast<int>(
                std::clamp<qsizetype>(qsizetype(m_operation->pos) + std::max(m_operation->length, 0), start, size));
            QTextCursor cursor = m_edit->textCursor();
            cursor.setPosition(DocumentPosition(text, start));
            cursor.setPosition(DocumentPosition(text, end), QTextCursor::KeepAnchor);
            m_edit->setTextCursor(cursor);
            m_preview->SetItem(*m_operation->object);
        }
    }
    RefreshWaiting();
}

CConfirmDlg::~CConfirmDlg()
{
    // The viewer clears m_imageViewDlg as it goes, which must still exist then.
    delete m_imageViewDlg;
}

int CConfirmDlg::DoModal()
{
    return exec();
}

void CConfirmDlg::OnOK()
{
    // While the buttons wait, neither Enter nor Escape answers.
    if (m_okButton->isEnabled())
        EndDialog(QDialog::Accepted);
}

void CConfirmDlg::OnCancel()
{
    if (m_cancelButton->isEnabled())
        EndDialog(QDialog::Rejected);
}

void CConfirmDlg::OnClose()
{
    // Closing the window answers "no" even while the buttons wait, as no enabled check is made
    // here.
    EndDialog(QDialog::Rejected);
}

void CConfirmDlg::showEvent(QShowEvent* event)
{
    CNormalDlg::showEvent(event);
    // A window can get several show events, for example after being minimised; the guard keeps the
    // beep, the pictures and the button delay to the first.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
}

void CConfirmDlg::OnInitDialog()
{
    if (m_operation) {
        m_edit->ensureCursorVisible();
        if (m_operation->object) {
            std::vector<QString> urls;
            GetImageUrls(*m_operation->object, urls);
            if (!urls.empty())
                CImageViewDlg::ShowImages(&m_imageViewDlg, this, std::move(urls));
        }
        if (m_pacing.TakeShowing()) {
            m_okButton->setEnabled(false);
            m_cancelButton->setEnabled(false);
            m_buttonTimer.start(m_pacing.ButtonDelay());
        }
    }
    RefreshWaiting();
    if (m_backlog)
        m_waitingTimer.start(WAITING_REFRESH);
    QApplication::beep();
}

void CConfirmDlg::OnTimer()
{
    m_okButton->setEnabled(true);
    m_cancelButton->setEnabled(true);
    RefreshWaiting();
    m_okButton->setFocus();
}

bool CConfirmDlg::ButtonsWaiting() const
{
    return m_buttonTimer.isActive();
}

CKVNOperate::OperationFilter CConfirmDlg::SameRule() const
{
    return [message = m_operation ? m_operation->message : QString()](const Operation& other) {
        return other.message == message;
    };
}

void CConfirmDlg::RefreshWaiting()
{
    const bool sameRule = m_operation && !m_operation->message.isEmpty();
    m_waitingAll = m_backlog ? m_backlog->Waiting() : CKVNOperate::WaitingQuestions();
    m_waitingRule = m_backlog && sameRule ? m_backlog->Waiting(SameRule()) : CKVNOperate::WaitingQuestions();
    // The counts take this question in: they are what the buttons answer.
    m_allYesButton->setText(QStringLiteral("全部是（%1）").arg(m_waitingAll.count + 1));
    m_allNoButton->setText(QStringLiteral("全部否（%1）").arg(m_waitingAll.count + 1));
    m_ruleYesButton->setText(QStringLiteral("本规则全部是（%1）").arg(m_waitingRule.count + 1));
    m_waitingStatic->setText(m_waitingAll.count ? QStringLiteral("还有 %1 个问题等待处理").arg(m_waitingAll.count)
                                                : QStringLiteral("没有其他问题等待处理"));
    const bool answering = m_operation && m_operation->object && !ButtonsWaiting();
    m_allYesButton->setEnabled(answering && m_waitingAll.count > 0);
    m_allNoButton->setEnabled(answering && m_waitingAll.count > 0);
    m_ruleYesButton->setEnabled(answering && m_waitingRule.count > 0);
}

void CConfirmDlg::AnswerWaiting(int result, const CKVNOperate::WaitingQuestions& waiting,
                                const CKVNOperate::OperationFilter& which, int end)
{
    if (!m_backlog || ButtonsWaiting())
        return;
    m_backlog->AnswerWaiting(result, waiting.upTo, which);
    EndDialog(end);
}

void CConfirmDlg::OnBnClickedButton1()
{
    if (m_operation && m_operation->object)
        OpenURL(ItemUrl(*m_operation->object));
    // Back to the answers: Enter means "是" again, not another page.
    m_okButton->setFocus();
}
