/*
 * Turns the scan engine's events into what the main window shows: the buttons, the status text and
 * one list line per worker. These changes go through PostToMainDlg, so a listener returns without
 * waiting for the GUI thread. A round first adds its worker lines, the workers then overwrite them
 * by index, and the end of the round clears the list. OnConfirm differs: it hands its answer back
 * through its result argument.
 */
#include <main/KVNListeners.h>

#include <main/KorvaneApp.h>
#include <main/KorvaneDlg.h>

#include <base/AppEvents.h>
#include <base/AppObjects.h>
#include <base/Session.h>

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/ILog.h>
#include <core/KVNOperate.h>
#include <core/Operation.h>

#include <dialogs/ConfirmDlg.h>

#include <gui/LogLinkCommands.h>

#include <helper/Encoding.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <utility>

namespace {

// Runs change on the GUI thread with the main window, after everything
// posted before it; dropped when there is no main window by then.
template <class Change>
void PostToMainDlg(Change change)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Posted to the application, not to the window, because the window may be gone by the time the
    // change runs; it is looked up only then.
    QMetaObject::invokeMethod(
        app,
        [change = std::move(change)] {
            if (CKorvaneDlg* dlg = GetMainDlg())
                change(*dlg);
        },
        Qt::QueuedConnection);
}

void SetStatus(const QString& text)
{
    PostToMainDlg([text](CKorvaneDlg& dlg) { dlg.m_stateStatic->setText(text); });
}

// A line of a worker that does not exist is left alone.
void ReplaceWorkerLine(int worker, const QString& text)
{
    // The worker's number is its row in the list, and item() gives null for a row outside it.
    PostToMainDlg([worker, text](CKorvaneDlg& dlg) {
        if (QListWidgetItem* line = dlg.m_stateList->item(worker))
            line->setText(text);
    });
}

void OnScanThreadStart(int& /*result*/)
{
    PostToMainDlg([](CKorvaneDlg& dlg) {
        dlg.m_startButton->setEnabled(false);
        dlg.m_pageEdit->setEnabled(false);
        dlg.m_stopButton->setEnabled(true);
    });
}

void OnScanThreadEnd()
{
    PostToMainDlg([](CKorvaneDlg& dlg) {
        dlg.m_stopButton->setEnabled(false);
        dlg.m_startButton->setEnabled(true);
        dlg.m_pageEdit->setEnabled(true);
        dlg.m_stateStatic->setText(QStringLiteral("待机中"));
    });
}

void OnScanOnceStart(int& /*result*/)
{
    SetStatus(QStringLiteral("扫描主题中"));
    if (*g_plan.m_briefLog == 0)
        CoreLog(QStringLiteral("<font color=green>本轮扫描开始，使用方案：</font>") + HTMLEscape(CurrentPlanName()));
}

void OnScanOnceEnd()
{
    // Clearing matters beyond looks: the next round appends its lines, and worker 0 must find its
    // own at row 0 again.
    PostToMainDlg([](CKorvaneDlg& dlg) {
        dlg.m_stateList->clear();
        dlg.m_stateStatic->setText(QStringLiteral("延时中"));
    });
}

void OnPreScanAllThreads(int& /*result*/)
{
    // Read once here and carried by value, so a later change of the setting cannot alter this
    // round's lines. A count of 3 adds rows 0 to 2.
    const int workers = *g_plan.m_threadCount;
    PostToMainDlg([workers](CKorvaneDlg& dlg) {
        dlg.m_stateStatic->setText(QStringLiteral("扫描帖子中"));
        for (int i = 0; i < workers; ++i)
            dlg.m_stateList->addItem(QStringLiteral("准备中"));
    });
}

void OnPreScanThread(int worker, const ThreadInfo& thread, int& result)
{
    // A thread an earlier listener vetoed (a trusted one) is not scanned.
    if (result == 1)
        ReplaceWorkerLine(worker, thread.tid + QLatin1Char(' ') + thread.title);
}

void OnScanPostThreadEnd(int worker)
{
    ReplaceWorkerLine(worker, QStringLiteral("线程结束"));
}

void OnScanPostPage(int worker, const ThreadInfo& thread, int page, int& /*result*/)
{
    // Page 2 of thread 123 shows as "123:2" followed by the title.
    ReplaceWorkerLine(worker, thread.tid + QLatin1Char(':') + QString::number(page) + QLatin1Char(' ') + thread.title);
}

void OnConfirm(const Operation& op, int& result)
{
    // An earlier listener (a plug-in) may have answered already.
    if (result != CONFIRM_ACCEPTED)
        return;
    // Not posted like the window changes: the answer has to be in result before this listener
    // returns.
    result = CConfirmDlg::Confirm(op, CConfirmPacing::Shared(), &CKVNOperate::GetInstance());
}

} // namespace

CKVNListeners::CKVNListeners()
{
    g_scanThreadStartEvent.AddListener(OnScanThreadStart);
    g_scanThreadEndEvent.AddListener(OnScanThreadEnd);
    g_scanOnceStartEvent.AddListener(OnScanOnceStart);
    g_scanOnceEndEvent.AddListener(OnScanOnceEnd);
    g_preScanAllThreadsEvent.AddListener(OnPreScanAllThreads);
    g_preScanThreadEvent.AddListener(OnPreScanThread);
    g_scanPostThreadEndEvent.AddListener(OnScanPostThreadEnd);
    g_scanPostPageEvent.AddListener(OnScanPostPage);
    g_comfirmEvent.AddListener(OnConfirm);
    g_openLinkInLogEvent.AddListener(RunLogLinkCommand);
}
