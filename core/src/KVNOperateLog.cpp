// The pieces the engines' log lines about an item are made of.

#include <core/KVNOperate.h>

#include <core/CoreGlobals.h>
#include <core/ILog.h>

#include <forumlink/ServiceSettings.h>
#include <helper/Encoding.h>

#include <mutex>
#include <shared_mutex>

// The link is left open on purpose: the caller must append ItemTailHtml or a plain "</a>".
QString ThreadLinkHtml(const QString& tid, const QString& title)
{
    const QString href = *Service().m_webHost + QStringLiteral("/p/") + tid;
    return QStringLiteral("<a href=\"") + href.toHtmlEscaped() + QStringLiteral("\">") + HTMLEscape(title);
}

// Starts by closing the link from ThreadLinkHtml, so the floor number stands outside it.
QString ItemTailHtml(const TBObject& object)
{
    switch (object.objectType) {
    case TBObject::POST_OBJECT:
        return QStringLiteral("</a> ") + static_cast<const PostInfo&>(object).floor.toHtmlEscaped()
               + QStringLiteral("楼");
    case TBObject::LZL_OBJECT:
        return QStringLiteral("</a> ") + static_cast<const LzlInfo&>(object).floor.toHtmlEscaped()
               + QStringLiteral("楼回复");
    default:
        return QStringLiteral("</a>");
    }
}

// The command can contain an author's name; unescaped, a quote in it would end the href early.
QString RetryLinkHtml(const QString& command)
{
    return QStringLiteral("<a href=\"") + command.toHtmlEscaped() + QStringLiteral("\">重试</a>");
}

QString AuthorHtml(const TBObject& object)
{
    return HTMLEscape(object.authorNameShow);
}

namespace {

// Held shared while an entry is written, exclusively while the log changes.
std::shared_mutex& LogLock()
{
    // Built on the first call, so it exists even if another file's static object logs during
    // start-up.
    static std::shared_mutex lock;
    return lock;
}

}  // namespace

// Waits for entries being written, so once it returns CoreLog no longer uses the old log. It must
// not be called from within ILog::Log, where CoreLog still holds the lock shared.
void SetCoreLog(ILog* log)
{
    const std::unique_lock<std::shared_mutex> lock(LogLock());
    g_pLog = log;
}

void CoreLog(const QString& html)
{
    const std::shared_lock<std::shared_mutex> lock(LogLock());
    if (ILog* log = g_pLog)
        log->Log(html);
}

// Text that is no 64-bit decimal number gives 0: "123" becomes 123, "12a" becomes 0.
int64_t ItemIdValue(const QString& id)
{
    bool ok = false;
    const qlonglong value = id.toLongLong(&ok);
    return ok ? static_cast<int64_t>(value) : 0;
}
