/*
 * Joins the worker to its window. The worker's status, error and finished callbacks are replaced
 * by ones that queue their work for the window thread. A window opened during a run is given the
 * same worker and so can show and stop that run.
 */
#include "Defriend.h"

#include "DefriendDlg.h"

#include <forumlink/TiebaOperate.h>

#include <helper/PlatformHooks.h>

#include <QMetaObject>

CDefriend::CDefriend(DefriendServices services) : m_forum(services.forum), m_worker(Bound(std::move(services))) {}

CDefriend::~CDefriend()
{
    // The window refers to the worker, so it goes before the members do. After a close the pointer
    // is null and this does nothing.
    delete m_dialog.data();
}

DefriendServices CDefriend::Bound(DefriendServices services)
{
    services.status = [this](const QString& text) {
        OnWindowThread([this, text] {
            // Checked when the queued call runs, since the window may close between the posting
            // and the showing.
            if (m_dialog)
                m_dialog->ShowStatus(text);
        });
    };
    services.finished = [this] {
        OnWindowThread([this] {
            if (m_dialog)
                m_dialog->ShowRunning(false);
        });
    };
    // Never a box raised from the worker: it would wait for the window
    // thread, which may be waiting for the worker.
    services.error = [this](const QString& text) {
        OnWindowThread([text] { ShowMessage(text, QString(), MessageIcon::Error); });
    };
    return services;
}

void CDefriend::OnWindowThread(std::function<void()> call)
{
    QMetaObject::invokeMethod(&m_windowThread, std::move(call), Qt::QueuedConnection);
}

void CDefriend::OpenDialog()
{
    if (!m_forum().HasSetTieba()) {
        ShowMessage(QStringLiteral("请先确认贴吧！"), QString(), MessageIcon::Error);
        return;
    }
    // The pointer empties itself when the window is deleted, so a later call makes a new one.
    if (m_dialog)
        return;
    m_dialog = new CDefriendDlg(m_worker);
    m_dialog->show();
}

CDefriendDlg* CDefriend::Dialog() const
{
    return m_dialog.data();
}
