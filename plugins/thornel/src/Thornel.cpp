#include <thornel/Thornel.h>

#include <thornel/ThornelDlg.h>

#include <plugin/HostApi.h>

#include <base/AppEvents.h>

#include <core/CoreGlobals.h>
#include <core/KVNCoreConfig.h>
#include <core/KVNOperate.h>

#include <forumlink/TiebaClawerWeb.h>
#include <forumlink/TiebaOperate.h>

#include <helper/PlatformHooks.h>
#include <helper/ThreadHelper.h>

#include <QCoreApplication>

#include <vector>

namespace {

constexpr std::chrono::milliseconds WAIT_STEP{100};

// The deletion the retry link repeats is the post's: "dp:", not "dl:",
// which deletes a sub-post. The floor and the code come from the service:
// text like any other.
QString FailureLine(const QString& floor, const QString& code, const QString& tid, const QString& pid)
{
    return QStringLiteral("锁帖： ") + floor.toHtmlEscaped() + QStringLiteral("楼") +
           ErrorHtml(QStringLiteral("删除失败！"), code) +
           RetryLinkHtml(QStringLiteral("dp:") + tid + QLatin1Char(',') + pid);
}

// The plan's DeleteInterval as it stands now, in whole steps.
int DeleteIntervalSteps()
{
    if (!g_pKvnCoreConfig)
        return 0;
    return static_cast<int>(g_pKvnCoreConfig->Snapshot().deleteInterval * 10);
}

} // namespace

CThornel::CThornel(void* module) : m_module(module), m_windowThread(std::make_unique<QObject>())
{
    m_postInitListener = g_mainDialogPostInitEvent.AddListener([this] { OnPostInit(); }, m_module);
}

CThornel::~CThornel()
{
    // The host removes a plug-in's listeners itself; an object made
    // elsewhere (the tests') removes its own.
    g_mainDialogPostInitEvent.DeleteListener(m_postInitListener);
    if (m_dlg) {
        // Now, not from the event loop: the window's code is the library's.
        CThornelDlg* dlg = m_dlg;
        dlg->DestroyWindow();
        delete dlg;
    }
    Stop();
    EndWorker();
    // Hand-overs the worker queued and nobody ran yet go with their target.
    m_windowThread.reset();
}

void CThornel::OnPostInit()
{
    CPlugin* record = GetPlugin(m_module);
    if (!record)
        return;
    record->m_description = QStringLiteral("锁帖插件");
    record->m_onConfig = [this] { OpenDialog(); };
}

void CThornel::OpenDialog()
{
    if (!GetTiebaOperate().HasSetTieba()) {
        ShowMessage(QStringLiteral("请先确认贴吧！"), QCoreApplication::applicationName(), MessageIcon::Error);
        return;
    }
    if (m_dlg)
        return;
    // Owned by the desktop, as the main window's other windows are.
    auto* dlg = new CThornelDlg(*this);
    dlg->show();
}

void CThornel::StartWorker(const Target& target)
{
    m_stopFlag = true;
    EndWorker();
    m_stopFlag = false;
    m_worker = std::thread([this, target] { Run(target); });
}

void CThornel::Join()
{
    if (m_worker.joinable())
        m_worker.join();
}

void CThornel::EndWorker()
{
    // A worker told to stop may still be inside a request: cut it short, so
    // that the window thread waits for the worker's next check, not for the
    // request's time limit.
    if (m_worker.joinable())
        m_requestStop.Stop();
    Join();
    m_requestStop.Reset();
}

void CThornel::Run(Target target)
{
    CRequestStop::Scope requests(m_requestStop);
    if (!CoInitializeHelper())
        return;
    while (!m_stopFlag) {
        DeleteAbove(target);
        Wait(m_passPause);
    }
    m_stopFlag = true;
    CoUninitializeHelper();
    ShowStoppedLater();
}

void CThornel::DeleteAbove(const Target& target)
{
    // The web pages whatever reader the plan chose: they give every floor's
    // post id and number.
    std::vector<PostInfo> posts;
    if (!TiebaClawer::PostsRead(TiebaClawerWeb::GetInstance().GetPosts(target.tid, target.page, posts)))
        return;
    for (const PostInfo& post : posts) {
        if (m_stopFlag)
            return;
        if (post.floor.toInt() <= target.floor)
            continue;
        const QString code = GetTiebaOperate().DeletePost(target.tid, post.pid);
        // Cut short by a new start or the unload: not the service's refusal.
        if (m_requestStop.IsStopped())
            return;
        if (code != QStringLiteral("0")) {
            GetLog().Log(FailureLine(post.floor, code, target.tid, post.pid));
            continue;
        }
        PlaySoundFile(QStringLiteral("删贴.wav"));
        GetLog().Log(QStringLiteral("<font color=red>锁帖：删除 </font>") + post.floor.toHtmlEscaped() +
                     QStringLiteral("楼"));
        // Read afresh at every step: a changed plan applies at once.
        for (int step = 0; step < DeleteIntervalSteps(); ++step) {
            if (!Wait(WAIT_STEP))
                return;
        }
    }
}

bool CThornel::Wait(std::chrono::milliseconds duration) const
{
    for (std::chrono::milliseconds waited{0}; waited < duration; waited += WAIT_STEP) {
        if (m_stopFlag)
            return false;
        std::this_thread::sleep_for(std::min(WAIT_STEP, duration - waited));
    }
    return !m_stopFlag;
}

void CThornel::ShowStoppedLater()
{
    QMetaObject::invokeMethod(
        m_windowThread.get(),
        [this] {
            if (m_dlg)
                m_dlg->ShowStopped();
        },
        Qt::QueuedConnection);
}
