#pragma once
// The thread lock: one page of one thread is read again and again, and
// every post on it above a chosen floor is deleted, until the moderator
// stops it. Its inputs live in its window (CThornelDlg) while it runs;
// nothing is saved.
//
// Threads: the window and everything it shows belong to the window thread.
// The worker reads the page and deletes on its own thread and hands every
// change of the window's controls to the window thread; it shares nothing
// with it but the stop flag and the values it was started with. The window
// can close while the worker runs (the worker goes on) and shows the
// running state when it opens again.

#include <helper/RequestStop.h>

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

class CThornelDlg;

class CThornel {
public:
    // What one run watches, as the window gave it.
    struct Target {
        QString tid;
        QString page;
        int floor = 1;
    };

    // module: the library's handle, with which every listener is added.
    // Subscribes to the main window's initialisation, where it fills in its
    // plug-in record.
    explicit CThornel(void* module);
    // Closes the window, stops the worker and waits for its end: the
    // library's code goes after this.
    ~CThornel();
    CThornel(const CThornel&) = delete;
    CThornel& operator=(const CThornel&) = delete;

    // The record's settings callback: refuses without a forum set ("请先确认
    // 贴吧！"), does nothing while the window is open, else opens it.
    void OpenDialog();
    CThornelDlg* Dialog() const { return m_dlg; }

    // Stops a worker still running and waits for it, then starts one.
    void StartWorker(const Target& target);
    // Returns at once; the worker ends at its next look at the flag.
    void Stop() { m_stopFlag = true; }
    // True from StartWorker until the worker has seen the stop flag.
    bool IsRunning() const { return !m_stopFlag; }
    // Waits for the worker's end (after Stop).
    void Join();

    // Between two readings of the page; tests shorten it.
    void SetPassPause(std::chrono::milliseconds pause) { m_passPause = pause; }

private:
    friend class CThornelDlg;

    void OnPostInit();
    void Run(Target target);
    // Waits duration in steps of 100 ms; false when stopped meanwhile.
    bool Wait(std::chrono::milliseconds duration) const;
    void DeleteAbove(const Target& target);
    // After Stop: cuts a request in flight short and joins the worker.
    void EndWorker();
    // On the window thread, if the window is open then.
    void ShowStoppedLater();

    void* m_module;
    int m_postInitListener = -1;
    // Set and cleared by the window itself (CModelessDlg), on the window thread.
    CThornelDlg* m_dlg = nullptr;
    std::thread m_worker;
    // Set: no worker runs, or the running one must stop. Starts set.
    std::atomic<bool> m_stopFlag{true};
    std::chrono::milliseconds m_passPause{3000};
    // Bound to the worker's requests; thrown only to end a worker at once.
    CRequestStop m_requestStop;
    // Lives on the window thread: the worker's hand-overs are queued on it,
    // and those still queued go with it before the library is unloaded.
    std::unique_ptr<QObject> m_windowThread;
};
