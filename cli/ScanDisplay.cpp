/*
 * Turns scan events into one terminal status line. Listeners update the pass number, the stage or
 * a worker's entry under m_lock, and Show rebuilds the whole line from that state for the console.
 * Pass and stage changes go out as milestones, single worker updates do not. The worker list is
 * filled before the posts are scanned and emptied when the pass ends.
 */
#include "ScanDisplay.h"

#include "Console.h"
#include "TerminalText.h"

#include <base/AppObjects.h>

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/ILog.h>
#include <core/KVNOperate.h>

#include <QStringList>

#include <utility>

CScanDisplay::CScanDisplay(CConsole& console, QString planName) : m_console(console), m_planName(std::move(planName))
{
    m_subscriptions.Add(g_scanThreadEndEvent, [this] { SetStage(QStringLiteral("待机中")); });
    m_subscriptions.Add(g_scanOnceStartEvent, [this](int&) {
        {
            // Released before SetStage, which takes the same non-recursive mutex and would
            // otherwise deadlock.
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_pass;
        }
        SetStage(QStringLiteral("扫描主题中"));
        if (*g_plan.m_briefLog == 0)
            CoreLog(QStringLiteral("<font color=green>本轮扫描开始，使用方案：</font>") + m_planName);
    });
    m_subscriptions.Add(g_scanOnceEndEvent, [this] {
        std::lock_guard<std::mutex> lock(m_lock);
        m_workers.clear();
        m_stage = QStringLiteral("延时中");
        Show(true);
    });
    m_subscriptions.Add(g_preScanAllThreadsEvent, [this](int&) {
        std::lock_guard<std::mutex> lock(m_lock);
        // Replaces every entry, so no line of an earlier pass remains; a negative count gives no
        // entries instead of wrapping to a huge size.
        m_workers.assign(size_t(std::max(0, *g_plan.m_threadCount)), QStringLiteral("准备中"));
        m_stage = QStringLiteral("扫描帖子中");
        Show(true);
    });
    m_subscriptions.Add(g_preScanThreadEvent, [this](int worker, const ThreadInfo& thread, int& result) {
        // A thread an earlier listener skipped (a trusted one) keeps the worker's line.
        if (result != 0)
            SetWorker(worker, thread.tid + QLatin1Char(' ') + TerminalSafe(thread.title));
    });
    m_subscriptions.Add(g_scanPostThreadEndEvent, [this](int worker) { SetWorker(worker, QStringLiteral("线程结束")); });
    m_subscriptions.Add(g_scanPostPageEvent, [this](int worker, const ThreadInfo& thread, int page, int&) {
        SetWorker(worker,
                  thread.tid + QLatin1Char(':') + QString::number(page) + QLatin1Char(' ') + TerminalSafe(thread.title));
    });
}

void CScanDisplay::SetStage(const QString& stage)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_stage = stage;
    Show(true);
}

void CScanDisplay::SetWorker(int worker, const QString& line)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Drops a worker number outside the current list, including an event that arrives after the
    // pass end has emptied it.
    if (worker < 0 || size_t(worker) >= m_workers.size())
        return;
    m_workers[size_t(worker)] = line;
    Show(false);
}

void CScanDisplay::Show(bool milestone)
{
    // Before the first pass only the stage shows. In pass 2 with two workers the line reads "第2轮
    // 扫描帖子中 | 0 准备中 | 1 准备中".
    QString status = m_pass > 0 ? QStringLiteral("第%1轮 %2").arg(m_pass).arg(m_stage) : m_stage;
    for (size_t i = 0; i < m_workers.size(); ++i)
        status += QStringLiteral(" | %1 %2").arg(i).arg(m_workers[i]);
    m_console.SetStatus(status, milestone);
}
