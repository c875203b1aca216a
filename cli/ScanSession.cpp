#include "ScanSession.h"

#include "Console.h"
#include "ConsoleLog.h"
#include "ExitCodes.h"
#include "ScanDisplay.h"
#include "Subscriptions.h"

#include <base/AppEvents.h>
#include <base/AppObjects.h>
#include <base/BannedUserReset.h>
#include <base/CurrentUser.h>
#include <base/HistoryRecording.h>
#include <base/Paths.h>
#include <base/Session.h>

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/ILog.h>
#include <core/KVNOperate.h>
#include <core/KVNScan.h>

#include <helper/Encoding.h>

#include <algorithm>

namespace {

// The waits between tries of the forum check: doubled after each try, up to
// the longest, so that a service that is back soon is found soon and one that
// stays away is not asked every second.
constexpr std::chrono::milliseconds FIRST_RETRY_WAIT{1000};
constexpr std::chrono::milliseconds LONGEST_RETRY_WAIT{30000};

QString Seconds(std::chrono::milliseconds duration)
{
    return QString::number(double(duration.count()) / 1000.0, 'g', 3);
}

}  // namespace

CScanSession::CScanSession(CConsole& console) : m_console(console) {}

void CScanSession::RequestStop()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_stopRequested.exchange(true)) {
        m_console.Err(QStringLiteral("already stopping: waiting for the requests under way"));
        return;
    }
    m_console.Err(QStringLiteral("stopping: the scan ends, nothing more is done, the files are saved"));
    // The request of an operation under way is cut off, and its later steps not sent.
    CKVNOperate::GetInstance().StopOperations();
    // Under the lock: Run clears it before the answers it points to are gone.
    if (m_interruptQuestions)
        m_interruptQuestions();
    m_wake.notify_all();
}

bool CScanSession::WaitUnlessStopped(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(m_lock);
    return !m_wake.wait_for(lock, wait, [this] { return m_stopRequested.load(); });
}

CTiebaOperate::SetTiebaResult CScanSession::CheckForum(const QString& name, std::chrono::milliseconds retryFor)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point giveUp = Clock::now() + retryFor;
    std::chrono::milliseconds wait = FIRST_RETRY_WAIT;
    for (;;) {
        m_console.SetStatus(QStringLiteral("验证贴吧中"), true);
        const CTiebaOperate::SetTiebaResult set = g_tiebaOperate.SetTieba(name);
        m_console.SetStatus(QStringLiteral("待机中"), false);
        if (set != CTiebaOperate::FORUM_TIMEOUT || m_stopRequested)
            return set;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(giveUp - Clock::now());
        if (left <= std::chrono::milliseconds::zero())
            return set;
        wait = std::min(wait, left);
        m_console.Warning(QStringLiteral("连接超时... (trying again in ") + Seconds(wait) +
                          QStringLiteral(" s, for at most ") + Seconds(left) + QStringLiteral(" s more: --retry-start)"));
        if (!WaitUnlessStopped(wait))
            return set;
        wait = std::min(wait * 2, LONGEST_RETRY_WAIT);
    }
}

int CScanSession::SetForum(const QString& name, std::chrono::milliseconds retryFor)
{
    int result = 1;
    g_preSetTiebaEvent(name, result);
    if (result == 0) {
        m_console.Error(QStringLiteral("setting the forum was refused"));
        return EXIT_FAILED;
    }
    const CTiebaOperate::SetTiebaResult set = CheckForum(name, retryFor);
    switch (set) {
    case CTiebaOperate::FORUM_SET:
        break;
    case CTiebaOperate::FORUM_TIMEOUT:
        m_console.Error(QStringLiteral("连接超时..."));
        return EXIT_TIMEOUT;
    case CTiebaOperate::FORUM_NOT_FOUND:
        m_console.Error(QStringLiteral("贴吧不存在！(也可能是度娘抽了...)"));
        return EXIT_NO_FORUM;
    case CTiebaOperate::FORUM_NOT_LOGGED_IN:
        m_console.Error(QStringLiteral("请在设置-账号管理登录百度账号 (the cookie of \"") + CurrentUserName() +
                        QStringLiteral("\" holds no login any more: korvane-cli account add ") + CurrentUserName() +
                        QLatin1Char(')'));
        return EXIT_ACCOUNT;
    case CTiebaOperate::FORUM_NOT_MODERATOR:
        // Scanning still works; operations will fail.
        m_console.Warning(QStringLiteral("您不是吧主或小吧主或语音小编，无法删帖封号！"));
        break;
    case CTiebaOperate::FORUM_NO_TBS:
        m_console.Error(QStringLiteral("获取口令号失败！"));
        return EXIT_NO_TOKEN;
    }

    *g_userConfig.m_forumName = g_tiebaOperate.GetForumName();
    g_userConfig.Save(USER_CONFIG_PATH);
    // The names come from the service: escaped, they cannot add markup to the log.
    CoreLog(QStringLiteral("<font color=green>确认监控贴吧：</font>") + HTMLEscape(g_tiebaOperate.GetForumName()) +
        QStringLiteral("<font color=green> 吧，使用账号：</font>") + HTMLEscape(g_tiebaOperate.GetUserName_()));
    g_postSetTiebaEvent(name);
    return EXIT_OK;
}

void CScanSession::WaitForEnd(const ScanRun& run)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = run.duration.count() > 0 ? Clock::now() + run.duration : Clock::time_point::max();
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        // Polled: a scan whose start a listener refused ends without telling.
        m_wake.wait_for(lock, std::chrono::milliseconds(100));
        if (m_passesDone || m_stopRequested || Clock::now() >= deadline || !CKVNScan::GetInstance().IsScanning())
            return;
    }
}

int CScanSession::Run(const ScanRun& run, const CConsoleLog& log)
{
    if (g_plan.m_illegalRules->empty()) {
        m_console.Error(QStringLiteral("至少设置一个违规规则！ (plan \"") + run.planName + QStringLiteral("\")"));
        return EXIT_PLAN;
    }
    ForgetBannedUsers();
    CBannedUserReset bannedUserReset(g_userCache);

    CScanDisplay display(m_console, run.planName);
    CConfirmAnswers answers(
        m_console, run.confirm, [this](const Operation&) { return m_stopRequested.load(); },
        [this] { RequestStop(); });
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_interruptQuestions = [&answers] { answers.Interrupt(); };
        m_passesDone = false;
    }
    // After the answers' listener, so that it records their answers; it
    // outlives the operations waited for below.
    const std::unique_ptr<CHistoryRecorder> history = StartHistoryRecorder(g_tiebaOperate.GetForumName());
    CSubscriptions subscriptions;
    // Once stopping, nothing more is done; what was queued is judged again next time.
    subscriptions.Add(g_preOperateEvent, [this](const Operation&, int& result) {
        if (m_stopRequested)
            result = 0;
    });
    int passesStarted = 0;
    subscriptions.Add(g_scanOnceStartEvent, [&](int&) {
        ++passesStarted;
        if (run.onPassStart)
            run.onPassStart(passesStarted);
    });
    int passesEnded = 0;
    subscriptions.Add(g_scanOnceEndEvent, [&] {
        if (run.passes > 0 && ++passesEnded >= run.passes) {
            // From the scan thread itself, so that no further pass starts.
            CKVNScan::GetInstance().StopScan();
            std::lock_guard<std::mutex> lock(m_lock);
            m_passesDone = true;
            m_wake.notify_all();
        }
    });

    CKVNOperate& operate = CKVNOperate::GetInstance();
    CKVNScan::GetInstance().StartScan(run.page);
    WaitForEnd(run);
    // Fired as the desktop program fires it when its window closes. A
    // listener's wish to keep a window open has nothing to keep here, and a
    // stop once requested is never taken back: the questions it ended would
    // otherwise let operations through unanswered.
    RequestClose();

    StopScanAndWait();
    if (!m_stopRequested)
        m_console.SetStatus(QStringLiteral("finishing the operations already queued"), true);
    // The scan has ended: nothing adds to the queues any more. Once stopping,
    // what is left there is vetoed and goes quickly.
    operate.WaitUntilIdle();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_interruptQuestions = nullptr;
    }
    subscriptions.Clear();
    m_console.SetStatus(QStringLiteral("待机中"), false);

    int code = EXIT_OK;
    if (!run.saveLogDir.isEmpty() && !log.Document().Save(run.saveLogDir)) {
        m_console.Error(QStringLiteral("cannot save the log into ") + run.saveLogDir);
        code = EXIT_FAILED;
    }
    if (!SaveLogIfAsked(log.Document())) {
        m_console.Error(QStringLiteral("cannot save the log into ") + LOG_DIR);
        code = EXIT_FAILED;
    }
    if (!SaveOnDestroy(run.planName)) {
        m_console.Error(QStringLiteral("the account's files, the settings or the plan could not all be saved"));
        code = EXIT_FAILED;
    }
    return code;
}
