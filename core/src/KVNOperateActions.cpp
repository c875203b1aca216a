// What the operation thread does to one operation: ban, blacklist, delete.

#include <core/KVNOperate.h>

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/KVNCoreConfig.h>
#include <core/UserCache.h>

#include <forumlink/TiebaClawerProxy.h>
#include <forumlink/TiebaOperate.h>
#include <helper/PlatformHooks.h>

#include <QRegularExpression>

#include <algorithm>
#include <vector>

// prefix: "失败！" for bans and blacklisting, "删除失败！" for deletions.
QString ErrorHtml(const QString& prefix, const QString& code)
{
    // The code is what the service answered: text like any other.
    return QStringLiteral("<font color=red> ") + prefix + QStringLiteral("错误代码：") + code.toHtmlEscaped()
           + QLatin1Char('(') + GetTiebaErrorText(code) + QStringLiteral(")</font>");
}

namespace {

// Codes are compared as text, so an empty answer counts as a failure.
const QString SUCCESS_CODE = QStringLiteral("0");

// The casts rely on objectType agreeing with the object's real class. A thread gives an empty
// string.
QString PostIdOf(const TBObject& object)
{
    switch (object.objectType) {
    case TBObject::POST_OBJECT:
        return static_cast<const PostInfo&>(object).pid;
    case TBObject::LZL_OBJECT:
        return static_cast<const LzlInfo&>(object).commentId;
    default:
        return QString();
    }
}

// The portrait key of an avatar URL ".../sys/portrait/item/KEY?t=…"; empty
// for any other URL.
QString PortraitKey(const QString& url)
{
    static const QString MARKER = QStringLiteral("/sys/portrait/item/");
    const qsizetype at = url.indexOf(MARKER);
    if (at < 0)
        return {};
    QString key = url.mid(at + MARKER.size());
    const qsizetype end = key.indexOf(QRegularExpression(QStringLiteral("[?#/&]")));
    return end < 0 ? key : key.left(end);
}

// Whether the listeners of a step's pre event let it go ahead. A step tried
// again was let go at its first try: they hear of it once, and of its end
// once.
template <class PreEvent>
bool MayGoAhead(PreEvent& event, const Operation& op, int step, int resumedStep, int refusals)
{
    if (refusals != 0 && step == resumedStep)
        return true;
    int result = 1;
    event(op, result);
    return result != 0;
}

}  // namespace

QString AuthorKey(const TBObject& object)
{
    if (!object.authorName.isEmpty())
        return object.authorName;
    if (const int64_t id = ItemIdValue(object.authorId); id > 0)
        return QLatin1Char('#') + QString::number(id);
    const QString portrait = PortraitKey(object.authorPortraitUrl);
    return portrait.isEmpty() ? QString() : QLatin1Char('#') + portrait;
}

QString CKVNOperate::BanPostId(const TBObject& object) const
{
    if (object.objectType != TBObject::THREAD_OBJECT)
        return PostIdOf(object);
    // A thread carries no post id of its own: its opening post's serves.
    // The list entry names it; only an entry that does not costs a read of
    // page 1.
    const QString firstPostId = TiebaClawerProxy::FirstPostId(static_cast<const ThreadInfo&>(object));
    if (!firstPostId.isEmpty())
        return firstPostId;
    std::vector<PostInfo> posts;
    std::vector<LzlInfo> lzls;
    const auto result = TiebaClawerProxy::GetInstance().GetPosts(g_pTiebaOperate->GetForumID(), object.tid,
                                                                 QStringLiteral("1"), posts, lzls);
    // The posts are all a ban needs; whether their sub-posts came is no matter.
    const bool read = TiebaClawer::PostsRead(result);
    return read && !posts.empty() ? posts.front().pid : QString();
}

bool CKVNOperate::Ban(const Operation& op, const CoreOptionValues& options, Progress& progress)
{
    if (!MayGoAhead(g_preBanEvent, op, BAN_STEP, progress.step, progress.refusals))
        return false;

    const TBObject& object = *op.object;
    // An account without a user name is named to the service through a
    // post of its own (the form's name left empty), so its ban needs the
    // post id whatever the plan says of the client interface, which names
    // users only by name.
    const bool nameless = object.authorName.isEmpty();
    const bool clientBan = options.clientBanInterface && !nameless;
    const bool lookUp = !clientBan && !progress.banPostId;
    const QString postId = clientBan ? QString() : lookUp ? BanPostId(object) : *progress.banPostId;
    // A stop cut the read of the post id short: that is no missing id, and
    // no ban goes out after the stop.
    if (Stopping()) {
        g_postBanEvent(op, 0);
        return false;
    }
    if (lookUp)
        progress.banPostId = postId;
    const QString banned = QStringLiteral("<font color=red>封禁 </font>") + AuthorHtml(object);
    if (!clientBan && postId.isEmpty()) {
        // Told when it was looked for; a try again uses what was found.
        if (lookUp)
            CoreLog(banned + QStringLiteral("<font color=red> 失败！(获取帖子ID失败)</font>"));
        // Nor can the client name such an account: a request would only be refused.
        if (nameless) {
            g_postBanEvent(op, 0);
            return false;
        }
    }

    // Without a post id only the client interface can ban.
    const QString code =
        postId.isEmpty() ? g_pTiebaOperate->BanIDClient(object.authorName, options.banDuration)
                         : g_pTiebaOperate->BanID(object.authorName, postId, options.banDuration, options.banReason);
    const int succeeded = code == SUCCESS_CODE;
    if (succeeded) {
        PlaySoundFile(QStringLiteral("封号.wav"));
        if (const QString key = AuthorKey(object); !key.isEmpty())
            g_pUserCache->m_bannedUser.Insert(key);
        CoreLog(banned);
    } else if (TryAgainLater(code, banned, BAN_STEP, options, progress)) {
        return true;
    } else {
        CoreLog(banned + ErrorHtml(QStringLiteral("失败！"), code)
                + RetryLinkHtml(QStringLiteral("bd:") + object.authorName + QLatin1Char(',') + postId));
    }
    g_postBanEvent(op, succeeded);
    return false;
}

bool CKVNOperate::Defriend(const Operation& op, const CoreOptionValues& options, Progress& progress)
{
    if (!MayGoAhead(g_preDefriendEvent, op, DEFRIEND_STEP, progress.step, progress.refusals))
        return false;

    const TBObject& object = *op.object;
    const QString code = g_pTiebaOperate->Defriend(object.authorId);
    const QString defriended = QStringLiteral("<font color=red>拉黑 </font>") + AuthorHtml(object);
    const int succeeded = code == SUCCESS_CODE;
    if (succeeded) {
        PlaySoundFile(QStringLiteral("封号.wav"));
        if (const QString key = AuthorKey(object); !key.isEmpty())
            g_pUserCache->m_defriendedUser.Insert(key);
        CoreLog(defriended);
    } else if (TryAgainLater(code, defriended, DEFRIEND_STEP, options, progress)) {
        return true;
    } else {
        CoreLog(defriended + ErrorHtml(QStringLiteral("失败！"), code)
                + RetryLinkHtml(QStringLiteral("df:") + object.authorId));
    }
    g_postDefriendEvent(op, succeeded);
    return false;
}

bool CKVNOperate::Delete(const Operation& op, const CoreOptionValues& options, Progress& progress)
{
    if (!MayGoAhead(g_preDeleteEvent, op, DELETE_STEP, progress.step, progress.refusals))
        return false;

    const TBObject& object = *op.object;
    const QString& tid = object.tid;
    // Deleting the opening post deletes the thread.
    const bool wholeThread =
        object.objectType == TBObject::THREAD_OBJECT
        || (object.objectType == TBObject::POST_OBJECT && static_cast<const PostInfo&>(object).floor == QLatin1String("1"));
    QString code;
    QString retry;
    QString tail;
    if (wholeThread) {
        code = g_pTiebaOperate->DeleteThread(tid);
        retry = QStringLiteral("dt:") + tid;
        tail = QStringLiteral("</a>");
    } else if (object.objectType == TBObject::POST_OBJECT) {
        const QString& pid = static_cast<const PostInfo&>(object).pid;
        code = g_pTiebaOperate->DeletePost(tid, pid);
        retry = QStringLiteral("dp:") + tid + QLatin1Char(',') + pid;
        tail = ItemTailHtml(object);
    } else if (object.objectType == TBObject::LZL_OBJECT) {
        const QString& commentId = static_cast<const LzlInfo&>(object).commentId;
        code = g_pTiebaOperate->DeleteLZL(tid, commentId);
        retry = QStringLiteral("dl:") + tid + QLatin1Char(',') + commentId;
        tail = ItemTailHtml(object);
    } else {
        return false;
    }

    const QString link = ThreadLinkHtml(tid, op.title);
    const int succeeded = code == SUCCESS_CODE;
    if (succeeded) {
        PlaySoundFile(QStringLiteral("删贴.wav"));
        RecordDeleted(object, wholeThread);
        CoreLog(QStringLiteral("<font color=red>删除 </font>") + link + tail);
        PauseAfterDeletion(options);
    } else if (TryAgainLater(code, link + tail, DELETE_STEP, options, progress)) {
        return true;
    } else {
        CoreLog(link + tail + ErrorHtml(QStringLiteral("删除失败！"), code) + RetryLinkHtml(retry));
    }
    g_postDeleteEvent(op, succeeded);
    return false;
}

void CKVNOperate::PauseAfterDeletion(const CoreOptionValues& options)
{
    // The service refuses deletions made too close together.
    const CKVNOperatePace::Duration interval = CKVNOperatePace::Interval(options.deleteInterval);
    if (!options.retryRefusedOperations) {
        Pause(interval);
        return;
    }
    Pause(m_pace.Pause(interval));
    m_pace.Succeeded(interval);
}

void CKVNOperate::PauseAfterRefusal(Progress& progress)
{
    if (progress.pauseAfter.count() <= 0)
        return;
    Pause(progress.pauseAfter);
    progress.pauseAfter = {};
}

bool CKVNOperate::TryAgainLater(const QString& code, const QString& subject, OperateStep step,
                                const CoreOptionValues& options, Progress& progress)
{
    // A request a stop cut off is no refusal: nothing is tried after a stop.
    if (!options.retryRefusedOperations || Stopping() || !CKVNOperatePace::IsRefusal(code))
        return false;
    const CKVNOperatePace::Duration interval = CKVNOperatePace::Interval(options.deleteInterval);
    m_pace.Refused(interval);
    const CKVNOperatePace::Duration pause = m_pace.Pause(interval);
    progress.pauseAfter = pause;
    // The tries of one step are no tries of the next.
    if (progress.step != step) {
        progress.step = step;
        progress.refusals = 0;
    }
    if (progress.refusals + 1 >= CKVNOperatePace::MAX_ATTEMPTS)
        return false;
    ++progress.refusals;
    // The thread pauses first; the try again comes no sooner than its
    // back-off either. The moderator is told the longer of the two.
    const CKVNOperatePace::Duration wait =
        std::max(CKVNOperatePace::BackOff(progress.refusals, interval), pause);
    progress.due = Now() + wait;
    if (progress.refusals == 1)
        CoreLog(subject + QStringLiteral("<font color=red> 操作太快，") + CKVNOperatePace::Seconds(wait)
                + QStringLiteral("秒后重试</font>"));
    return true;
}
