#pragma once
// A window whose work goes on off the window thread: a progress bar with
// "停止" beside it on top, the window's own content in the middle, a status
// line with "关闭" at the bottom. "停止" asks the work to end early; closing
// the window during the work stops it too, and the window closes once the
// work has noticed, rather than holding the window thread in a join. The
// window joins the work's thread before it goes.
//
// The work hands what it learns to the window with Post; the calls queued
// for a window that has gone are dropped. Since the base joins the thread
// only after the derived window is gone, the work must own everything it
// reads (capture by value or move) and reach the window only through Post.

#include <dialogkit/NormalDlg.h>

#include <QMetaObject>

#include <atomic>
#include <thread>
#include <utility>

class QLabel;
class QProgressBar;
class QPushButton;

class CBackgroundWorkDlg : public CNormalDlg {
    Q_OBJECT

public:
    ~CBackgroundWorkDlg() override;

    bool Running() const { return m_thread.joinable() && !m_finished; }

    QProgressBar* const m_progress;
    QLabel* const m_status;
    QPushButton* const m_stop;   // "停止"
    QPushButton* const m_close;  // "关闭"

signals:
    // The work has ended and its result is shown.
    void finished();

protected:
    // startText stands in the status line until the first progress.
    CBackgroundWorkDlg(const QString& startText, QWidget* parent);

    // Puts the window's own content between the progress bar and the status
    // line; the keyboard reaches it before "停止" and "关闭". Called once, by
    // every derived window's constructor.
    void SetBody(QWidget* body);

    template <class Work>
    void Start(Work&& work)
    {
        m_thread = std::thread(std::forward<Work>(work));
    }
    template <class Call>
    void Post(Call&& call)
    {
        QMetaObject::invokeMethod(this, std::forward<Call>(call), Qt::QueuedConnection);
    }
    // Set once "停止" is clicked or the window is closed.
    const std::atomic<bool>& Cancel() const { return m_cancel; }

    // Ignored once the result is shown; the text gives way to "正在停止…"
    // once the work is asked to end.
    void ShowProgress(int value, int maximum, const QString& text);
    // Ends the run with status in the status line; a window closed during
    // the run closes now.
    void ShowDone(const QString& status);

    void OnOK() override;
    void OnCancel() override;
    // The close box as "关闭": during the work it stops it and waits.
    void OnClose() override;

private:
    void Stop();
    void StopAndJoin();

    std::atomic<bool> m_cancel{false};
    bool m_finished = false;
    bool m_closeWhenDone = false;
    std::thread m_thread;
};
