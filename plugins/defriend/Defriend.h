#pragma once
// The batch-blacklist plug-in's object: the one worker and the window that
// starts and stops it. The worker outlives the window (closing it does not
// stop a run); what the worker shows reaches the window on the window
// thread, and only while the window exists.

#include "DefriendWorker.h"

#include <QObject>
#include <QPointer>

class CDefriendDlg;

class CDefriend {
public:
    // services' status, error and finished are the object's own: they are
    // replaced.
    explicit CDefriend(DefriendServices services);
    // Closes the window; the worker is stopped and joined.
    ~CDefriend();
    CDefriend(const CDefriend&) = delete;
    CDefriend& operator=(const CDefriend&) = delete;

    // "设置": the window, unless no forum is set or it is open already.
    void OpenDialog();
    CDefriendDlg* Dialog() const;
    CDefriendWorker& Worker() { return m_worker; }

private:
    DefriendServices Bound(DefriendServices services);
    // Runs on the window thread, later, unless the object is gone by then.
    void OnWindowThread(std::function<void()> call);

    std::function<CTiebaOperate&()> m_forum;
    // Lives on the window thread; queued calls made through it are dropped
    // once it is destroyed, which happens after the worker was joined.
    QObject m_windowThread;
    QPointer<CDefriendDlg> m_dialog;
    CDefriendWorker m_worker;
};
