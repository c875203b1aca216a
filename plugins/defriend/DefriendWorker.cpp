/*
 * Blacklists the members listed on the forum's back-office pages, on a thread of its own. Start
 * launches Run, which handles one page range or, in the until-no-new mode, goes on with the pages
 * that have appeared since the last count. A range is collected whole before its first member is
 * blacklisted. The stop flag is checked between requests and cuts a pause short; at its end Run
 * reports through the status and finished services.
 */
#include "DefriendWorker.h"

#include <core/KVNOperate.h>
#include <core/UserCache.h>

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaOperate.h>

#include <helper/Encoding.h>
#include <helper/FileHelper.h>
#include <helper/HTTPHelper.h>
#include <helper/StringHelper.h>

#include <QStringList>

#include <utility>

namespace {

const QString SUCCESS = QStringLiteral("0");

QString DefriendLogLine(const QString& name, const QString& id, const QString& code)
{
    // The name comes from the service's page and the log takes HTML, so it is escaped.
    const QString defriended = QStringLiteral("<font color=red>拉黑 </font>") + HTMLEscape(name);
    if (code == SUCCESS)
        return defriended;
    return defriended + ErrorHtml(QStringLiteral("失败！"), code) + RetryLinkHtml(QStringLiteral("df:") + id);
}

}  // namespace

CDefriendWorker::CDefriendWorker(DefriendServices services) : m_services(std::move(services)) {}

CDefriendWorker::~CDefriendWorker()
{
    // The thread uses this object's members, so it must end before they are destroyed. Both stop
    // signals are given before the wait.
    m_requestStop.Stop();
    Stop();
    Join();
}

void CDefriendWorker::Start(const QString& startPage, const QString& endPage, bool untilNoNew)
{
    // One run at a time: an earlier one is stopped and waited for, so this call can block until
    // that run notices the flag.
    Stop();
    Join();
    // Cleared here rather than by the run itself, so that a Stop right after
    // Start is never undone by a run that had not begun yet.
    m_stop = false;
    m_thread = TrackedThread(
        [this, start = startPage.toInt(), end = endPage.toInt(), untilNoNew] { Run(start, end, untilNoNew); });
}

void CDefriendWorker::Stop()
{
    {
        // The lock matters although the flag is atomic. Without it the flag could be set just
        // after Pause checked it and before it slept; the wake-up would be lost and the pause last
        // its full length.
        std::lock_guard<std::mutex> lock(m_pauseLock);
        m_stop = true;
    }
    m_pauseEnd.notify_all();
}

bool CDefriendWorker::IsRunning() const
{
    return IsThreadRunning(m_thread);
}

void CDefriendWorker::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CDefriendWorker::Run(int start, int end, bool untilNoNew)
{
    CRequestStop::Scope requests(m_requestStop);
    if (CoInitializeHelper()) {
        if (!untilNoNew) {
            DefriendPages(start, end);
        } else {
            // Zero means no count was taken yet, so the first round uses the range asked for.
            // Asked for 1 to 5 with 50 pages in the list, it takes pages 1 to 5; if the count is
            // then 52, the next round takes 1 to 2; if it is still 52 after that, the run ends.
            int knownTotal = 0;
            for (;;) {
                const std::optional<int> total = TotalPages();
                if (!total) {
                    m_services.error(QStringLiteral("获取总页数失败！"));
                    break;
                }
                // Stopped, the run ends after this one look at the count:
                // pages that appeared meanwhile would be collected no more.
                if (*total <= knownTotal || Stopped())
                    break;
                // The newest followers stand first: the pages that appeared
                // since the last look are the first ones.
                if (knownTotal != 0)
                    end = *total - knownTotal;
                // Stored before the pages are read, so pages added during this round count as new
                // at the next look.
                knownTotal = *total;
                DefriendPages(start, end);
            }
        }
        CoUninitializeHelper();
    }
    // Leaves the flag set after a natural end too. Start joins this thread before clearing it, so
    // this cannot stop the next run.
    Stop();
    // Reached also when the initialising failed, so the window gets its controls back either way.
    m_services.status(QString());
    m_services.finished();
}

QString CDefriendWorker::MemberListUrl() const
{
    return *Service().m_webHost + QStringLiteral("/bawu2/platform/listMember?ie=utf-8&word=")
           + m_services.forum().GetEncodedForumName();
}

std::optional<int> CDefriendWorker::TotalPages()
{
    const QString page = m_services.forum().HTTPGet(MemberListUrl());
    const QString total =
        GetStringBetween(page, QStringLiteral("class=\"tbui_total_page\">共"), QStringLiteral("页"));
    bool number = false;
    const int count = total.toInt(&number);
    // No number gives no value rather than 0, which Run would take for "no new pages" and end
    // without an error message.
    if (!number)
        return std::nullopt;
    return count;
}

void CDefriendWorker::DefriendPages(int start, int end)
{
    // After a stop during the collecting, the members found so far are not blacklisted: the second
    // loop checks the same flag first.
    DefriendMembers(CollectMembers(start, end));
}

std::vector<CDefriendWorker::Member> CDefriendWorker::CollectMembers(int start, int end)
{
    std::vector<Member> members;
    // The page advances at the bottom of the loop, so that a timed-out one is asked for again.
    // Stopping is what ends endless timeouts.
    for (int page = start; page <= end && !Stopped();) {
        m_services.status(QStringLiteral("采集第%1页").arg(page));
        const QString answer = m_services.forum().HTTPGet(MemberListUrl() + QStringLiteral("&pn=") + QString::number(page));
        // An answer that arrives after a stop is dropped, so it is neither parsed nor saved as a
        // page without rows.
        if (Stopped())
            break;
        QStringList rows;
        SplitString(rows, answer, QStringLiteral("<tr><td class=\"left_cell\">"));
        // The first piece is the text before the first row: three rows give four pieces, of which
        // 1 to 3 are members.
        for (qsizetype row = 1; row < rows.size(); ++row) {
            members.push_back({GetStringBetween(rows[row], QStringLiteral("un=\""), QStringLiteral("\"")),
                               GetStringBetween(rows[row], QStringLiteral("id=\""), QStringLiteral("\""))});
        }
        if (rows.size() <= 1) {
            // Read again until it answers; an answer without rows (another
            // account than the chief moderator's gets an error page) is kept
            // for a look at it, and the page skipped.
            if (answer == HTTP_TIMEOUT_TEXT)
                continue;
            WriteString(answer, QStringLiteral("defriend.txt"));
        }
        ++page;
    }
    return members;
}

void CDefriendWorker::DefriendMembers(const std::vector<Member>& members)
{
    for (size_t u = 0; u < members.size() && !Stopped(); ++u) {
        // The current member is not counted: of three, the status shows 2, 1, 0.
        m_services.status(QStringLiteral("拉黑中，剩余%1").arg(members.size() - u - 1));
        const Member& member = members[u];
        const QString code = m_services.forum().Defriend(member.id);
        // The request goes by id, the cache by name. A failed member is not entered.
        if (code == SUCCESS)
            m_services.userCache().m_defriendedUser.Insert(member.name);
        m_services.log(DefriendLogLine(member.name, member.id, code));
        // No pause follows the last member. Were the group size 10, 20 members would bring one
        // pause, after the tenth.
        if ((u + 1) % MEMBERS_PER_PAUSE == 0 && u + 1 < members.size()) {
            m_services.status(QStringLiteral("延迟中"));
            if (!Pause())
                break;
        }
    }
}

bool CDefriendWorker::Pause()
{
    std::unique_lock<std::mutex> lock(m_pauseLock);
    // The wait gives true when stopped and false when the time ran out, so the negated result
    // means "go on". A stop made before the wait began ends it at once.
    return !m_pauseEnd.wait_for(lock, m_services.pause, [this] { return m_stop.load(); });
}
