/*
 * Runs the forum browser window: three tabbed lists, a text box for the selected item, and buttons
 * that delete it, ban its author or open its thread in the web browser. Slow forum calls go
 * through Request, which runs one function on the window's request thread and queues a second back
 * to the window, so widgets are touched only in the second. Delete and ban copy the selected item
 * first and report in DeleteFinished or BanFinished. The pages load their lists through the same
 * Request and pass the selected item to ShowItem. Closing sets m_closed, after which finished
 * requests no longer report.
 */
#include <dialogs/ExplorerDlg.h>

#include "DialogUnits.h"
#include <gui/RequestThread.h>

#include <dialogs/ExplorerPages.h>
#include <dialogs/ImageViewDlg.h>

#include <core/CoreGlobals.h>
#include <core/KVNCoreConfig.h>
#include <core/KVNOperate.h>
#include <core/UserCache.h>

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaClawerProxy.h>
#include <forumlink/TiebaOperate.h>

#include <helper/PlatformHooks.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString DELETE_SOUND = QStringLiteral("删贴.wav");
const QString BAN_SOUND = QStringLiteral("封号.wav");

// The host is read from the settings at each call. Thread 123 gives the host followed by "/p/123",
// to which OnBnClickedButton3 may append a page number.
QString ThreadUrl(const QString& tid)
{
    return *Service().m_webHost + QStringLiteral("/p/") + tid;
}

// The moderation request "删除" makes for an item; "0" is success. A thread
// deleted here is one the running scan must skip from now on.
QString DeleteItem(CTiebaOperate& forum, CUserCache* cache, const TBObject& object)
{
    // The casts below are unchecked: objectType must match the real type of the object. The pages
    // keep this rule by copying items as their full type.
    switch (object.objectType) {
    case TBObject::THREAD_OBJECT: {
        const QString code = forum.DeleteThread(object.tid);
        // Only a deletion the service confirmed is recorded; after a failure the scan must still
        // see the thread.
        if (code == QLatin1String("0") && cache)
            cache->m_deletedTID.Insert(object.tid.toLongLong());
        return code;
    }
    case TBObject::POST_OBJECT:
        return forum.DeletePost(object.tid, static_cast<const PostInfo&>(object).pid);
    case TBObject::LZL_OBJECT:
        return forum.DeleteLZL(object.tid, static_cast<const LzlInfo&>(object).commentId);
    }
    // Reached only for a type outside the three. No request is made, and the empty code differs
    // from "0", so DeleteFinished reports a failure.
    return QString();
}

// The retry link of a deletion by hand: the same request again.
QString RetryDeleteCommand(const TBObject& object)
{
    // A thread leaves the switch and gets the command at the end. Thread 123 gives "dt:123", post
    // 456 in it "dp:123,456", and a sub-post the same form with "dl:".
    switch (object.objectType) {
    case TBObject::THREAD_OBJECT:
        break;
    case TBObject::POST_OBJECT:
        return QStringLiteral("dp:") + object.tid + QLatin1Char(',') + static_cast<const PostInfo&>(object).pid;
    case TBObject::LZL_OBJECT:
        return QStringLiteral("dl:") + object.tid + QLatin1Char(',') + static_cast<const LzlInfo&>(object).commentId;
    }
    return QStringLiteral("dt:") + object.tid;
}

// The code the service answered and its words, as the error box says them.
QString FailureText(const QString& failure, const QString& code)
{
    // Returns plain text, used as it is for the status line and the message box. For the log,
    // which takes HTML, the callers escape it first.
    return failure + code + QStringLiteral("(") + GetTiebaErrorText(code) + QStringLiteral(")");
}

// The item as the status line names it: the thread's title, and the floor.
QString ItemText(const TBObject& object, const QString& title)
{
    // For the title T, a thread gives "T", and a post on floor 3 gives "T 3楼".
    switch (object.objectType) {
    case TBObject::THREAD_OBJECT:
        break;
    case TBObject::POST_OBJECT:
        return title + QLatin1Char(' ') + static_cast<const PostInfo&>(object).floor + QStringLiteral("楼");
    case TBObject::LZL_OBJECT:
        return title + QLatin1Char(' ') + static_cast<const LzlInfo&>(object).floor + QStringLiteral("楼回复");
    }
    return title;
}

// The post the web ban form names as the reason for banning the author of
// object; empty when there is none (the ban then goes through the client
// interface). A thread is represented by its opening post, read now.
QString BanPostId(const TBObject& object, const QString& forumID)
{
    switch (object.objectType) {
    // This case reads from the forum, so the function belongs in the work part of a Request. A
    // failed read or a page without posts gives an empty id, and the caller then falls back to the
    // client interface.
    case TBObject::THREAD_OBJECT: {
        std::vector<PostInfo> posts;
        std::vector<LzlInfo> lzls;
        if (!TiebaClawer::PostsRead(
                TiebaClawerProxy::GetInstance().GetPosts(forumID, object.tid, QStringLiteral("1"), posts, lzls)) ||
            posts.empty())
            return QString();
        return posts.front().pid;
    }
    case TBObject::POST_OBJECT:
        return static_cast<const PostInfo&>(object).pid;
    // For a sub-post its own comment id is used, not the id of the post it stands under.
    case TBObject::LZL_OBJECT:
        return static_cast<const LzlInfo&>(object).commentId;
    }
    return QString();
}

} // namespace

// Builds the window and ends by loading the first page of threads. That load must stay last: it
// needs m_requests, the finished page and the forum name, which the request copies when it is
// posted.
CExplorerDlg::CExplorerDlg(CExplorerDlg** ownerPointer)
    : CModelessDlg(ownerPointer, nullptr), m_tab(new QTabWidget(this)), m_edit(new QPlainTextEdit(this)),
      m_deleteButton(new QPushButton(QStringLiteral("删除"), this)),
      m_banButton(new QPushButton(QStringLiteral("封禁"), this)),
      m_explorerButton(new QPushButton(QStringLiteral("浏览器"), this)), m_statusStatic(new QLabel(this)),
      m_requests(std::make_unique<CRequestThread>())
{
    setWindowTitle(QStringLiteral("贴吧浏览器"));
    m_tab->setObjectName(QStringLiteral("tab"));
    m_edit->setObjectName(QStringLiteral("edit"));
    m_edit->setReadOnly(true);
    m_deleteButton->setObjectName(QStringLiteral("delete"));
    m_banButton->setObjectName(QStringLiteral("ban"));
    m_explorerButton->setObjectName(QStringLiteral("explorer"));
    m_statusStatic->setObjectName(QStringLiteral("status"));
    // The status line shows thread titles and author names written by forum users. A label left to
    // detect the format itself could take such text for markup.
    m_statusStatic->setTextFormat(Qt::PlainText);
    // Enter belongs to each page's "转到": a button that deletes or bans must
    // never become the one Enter presses, not even while it has the focus.
    for (QPushButton* button : {m_deleteButton, m_banButton, m_explorerButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // Each page keeps a reference to this window and calls Request, ShowItem and ClearItem on it.
    // The order of the addTab calls fixes the tab indexes, one of which OnBnClickedButton3
    // compares with THREADS_TAB.
    m_exploreThreadPage = new CExploreThreadPage(*this, m_tab);
    m_explorePostPage = new CExplorePostPage(*this, m_tab);
    m_exploreLzlPage = new CExploreLzlPage(*this, m_tab);
    m_tab->addTab(m_exploreThreadPage, QStringLiteral("主题"));
    m_tab->addTab(m_explorePostPage, QStringLiteral("帖子"));
    m_tab->addTab(m_exploreLzlPage, QStringLiteral("楼中楼"));
    // Without a forum object the names stay unset, and the delete and ban buttons return without
    // doing anything.
    if (g_pTiebaOperate) {
        m_exploreThreadPage->m_forumName = g_pTiebaOperate->GetForumName();
        m_explorePostPage->m_forumID = g_pTiebaOperate->GetForumID();
    }

    // The lists take the upper part and widen with the window; the text of
    // the selected item takes what the window gains in height.
    const QSize size = DialogUnitsToPixels(*this, 456, 301);
    m_tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Integer arithmetic: with a font 16 pixels high, 301 units make 602 pixels, of which the tabs
    // get 401.
    m_tab->setFixedHeight(size.height() * 2 / 3);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_deleteButton);
    buttons->addWidget(m_banButton);
    buttons->addWidget(m_explorerButton);
    buttons->addStretch(1);
    auto* lower = new QHBoxLayout;
    lower->addWidget(m_edit, 1);
    lower->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tab);
    layout->addLayout(lower, 1);
    layout->addWidget(m_statusStatic);
    resize(size);

    connect(m_deleteButton, &QPushButton::clicked, this, &CExplorerDlg::OnBnClickedButton1);
    connect(m_banButton, &QPushButton::clicked, this, &CExplorerDlg::OnBnClickedButton2);
    connect(m_explorerButton, &QPushButton::clicked, this, &CExplorerDlg::OnBnClickedButton3);

    m_exploreThreadPage->m_edit->setText(QStringLiteral("1"));
    m_exploreThreadPage->OnBnClickedButton1();
}

CExplorerDlg::~CExplorerDlg()
{
    // The request thread goes first, because its jobs hold a pointer to this window and post back
    // to it when their work is done.
    m_requests.reset();
    // The viewer clears m_imageViewDlg as it goes, which must still exist then.
    delete m_imageViewDlg;
}

// Keeps one browser per pointer. The caller's own variable is handed to the constructor as the
// owner pointer, so it must outlive the window. If a window is already there it is restored when
// minimised and brought to the front, with its lists unchanged.
CExplorerDlg* CExplorerDlg::Open(CExplorerDlg*& explorer)
{
    if (!explorer) {
        explorer = new CExplorerDlg(&explorer);
        explorer->show();
    } else {
        explorer->showNormal();
        explorer->raise();
        explorer->activateWindow();
    }
    return explorer;
}

void CExplorerDlg::PostNcDestroy()
{
    // The flag is set before the thread is dropped, so a result already queued finds it and skips
    // its second function. From the reset on, Request returns at once.
    m_closed = true;
    m_requests.reset();
    CModelessDlg::PostNcDestroy();
}

// Runs work on the request thread, then queues then to this window's thread. The two share data
// through a shared_ptr that both capture: work fills it, and then reads it only after work has
// returned. Anything work needs from the window should be captured by value, since the user can
// change the window meanwhile.
void CExplorerDlg::Request(std::function<void()> work, std::function<void()> then)
{
    // After closing, neither function is run.
    if (!m_requests)
        return;
    ++m_pendingRequests;
    m_requests->Post([this, work = std::move(work), then = std::move(then)] {
        work();
        // With this window as the context object, Qt discards the queued call if the window is
        // destroyed before it is delivered.
        QMetaObject::invokeMethod(
            this,
            [this, then] {
                // Counted down even when the window is closed and then is skipped. Both changes to
                // the counter happen on the window's thread, not on the request thread.
                --m_pendingRequests;
                if (!m_closed)
                    then();
            },
            Qt::QueuedConnection);
    });
}

void CExplorerDlg::ShowItem(const QString& text, std::vector<QString> imageUrls)
{
    m_edit->setPlainText(text);
    // Called for an item without pictures too: the empty list replaces the pictures of the item
    // shown before.
    CImageViewDlg::ShowImages(&m_imageViewDlg, this, std::move(imageUrls));
}

// Called when a list is refilled, as the text would otherwise describe an item that is no longer
// selected.
void CExplorerDlg::ClearItem()
{
    m_edit->clear();
}

CExplorerPage* CExplorerDlg::CurrentPage() const
{
    // The cast holds because only the three pages are ever added as tabs.
    return static_cast<CExplorerPage*>(m_tab->currentWidget());
}

void CExplorerDlg::OnBnClickedButton1()
{
    // A copy of the item as it is shown now: the request acts on exactly
    // this item whatever the lists show by the time it runs.
    std::shared_ptr<const TBObject> object = CurrentPage()->SelectedObject();
    CTiebaOperate* forum = g_pTiebaOperate;
    if (!object || !forum)
        return;
    // Filled by the work part and read in DeleteFinished. The title is taken at the click as well,
    // because opening another thread changes m_title before the answer may come.
    auto code = std::make_shared<QString>();
    Request([forum, cache = g_pUserCache, object, code] { *code = DeleteItem(*forum, cache, *object); },
            [this, object, title = TitleOf(*object), code] { DeleteFinished(*object, title, *code); });
}

void CExplorerDlg::OnBnClickedButton2()
{
    std::shared_ptr<const TBObject> object = CurrentPage()->SelectedObject();
    CTiebaOperate* forum = g_pTiebaOperate;
    if (!object || !forum)
        return;
    // Read at the click, so a later change of the setting does not affect a ban already posted.
    const bool clientBan = g_pKvnCoreConfig && *g_pKvnCoreConfig->m_clientBanInterface != 0;
    // The post id is kept beside the code because BanFinished writes it into the retry link.
    struct Ban {
        QString postId;
        QString code;
    };
    auto ban = std::make_shared<Ban>();
    Request(
        [forum, object, clientBan, forumID = m_explorePostPage->m_forumID, ban] {
            // An empty id selects the client interface, either because the setting asks for it or
            // because no post was found. Otherwise the web form is used with that id.
            ban->postId = clientBan ? QString() : BanPostId(*object, forumID);
            ban->code = ban->postId.isEmpty() ? forum->BanIDClient(object->authorName)
                                              : forum->BanID(object->authorName, ban->postId);
        },
        [this, object, ban] { BanFinished(*object, ban->postId, ban->code); });
}

// On the thread tab the selected row is opened, and nothing happens without one. The other two
// tabs share the thread of the posts page: thread 123 with 2 in the box ends in "/p/123?pn=2".
void CExplorerDlg::OnBnClickedButton3()
{
    if (m_tab->currentIndex() == THREADS_TAB) {
        if (std::unique_ptr<TBObject> thread = m_exploreThreadPage->SelectedObject())
            OpenURL(ThreadUrl(thread->tid));
        return;
    }
    // The thread shown on the posts page, at the page its box names.
    if (!m_explorePostPage->m_tid.isEmpty())
        OpenURL(ThreadUrl(m_explorePostPage->m_tid) + QStringLiteral("?pn=") + m_explorePostPage->m_edit->text());
}

QString CExplorerDlg::TitleOf(const TBObject& object) const
{
    if (object.objectType == TBObject::THREAD_OBJECT)
        return static_cast<const ThreadInfo&>(object).title;
    // For posts and sub-posts the title is the one the posts page got when its thread was opened
    // by a double click.
    return m_explorePostPage->m_title;
}

void CExplorerDlg::DeleteFinished(const TBObject& object, const QString& title, const QString& code)
{
    const QString link = ThreadLinkHtml(object.tid, title) + ItemTailHtml(object);
    if (code == QLatin1String("0")) {
        PlaySoundFile(DELETE_SOUND);
        // All three pages are asked, but a page finds a row only for its own item type and a
        // matching id. If the list was reloaded meanwhile and lacks the item, nothing is marked.
        for (CExplorerPage* page : {static_cast<CExplorerPage*>(m_exploreThreadPage),
                                    static_cast<CExplorerPage*>(m_explorePostPage),
                                    static_cast<CExplorerPage*>(m_exploreLzlPage)})
            page->MarkDeleted(object);
        m_statusStatic->setText(QStringLiteral("删除成功：") + ItemText(object, title));
        CoreLog(QStringLiteral("<font color=red>删除 </font>") + link);
        return;
    }
    const QString failure = FailureText(QStringLiteral("删除失败，错误代码"), code);
    m_statusStatic->setText(failure);
    CoreLog(link + QStringLiteral("<font color=red> ") + failure.toHtmlEscaped() + QStringLiteral("</font>") +
            RetryLinkHtml(RetryDeleteCommand(object)));
    ShowMessage(failure, QString(), MessageIcon::Error);
}

void CExplorerDlg::BanFinished(const TBObject& object, const QString& postId, const QString& code)
{
    const QString banned = QStringLiteral("<font color=red>封禁 </font>") + AuthorHtml(object);
    if (code == QLatin1String("0")) {
        PlaySoundFile(BAN_SOUND);
        m_statusStatic->setText(QStringLiteral("封禁成功：") + object.authorNameShow);
        CoreLog(banned);
        return;
    }
    const QString failure = FailureText(QStringLiteral("封禁失败，错误代码"), code);
    m_statusStatic->setText(failure);
    // The part after the comma is empty when the ban went through the client interface: author abc
    // gives "bd:abc,".
    CoreLog(banned + QStringLiteral("<font color=red> ") + failure.toHtmlEscaped() + QStringLiteral("</font>") +
            RetryLinkHtml(QStringLiteral("bd:") + object.authorName + QLatin1Char(',') + postId));
    ShowMessage(failure, QString(), MessageIcon::Error);
}
