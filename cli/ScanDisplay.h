#pragma once
// What the desktop program's listeners show in its window during a scan,
// shown on the terminal instead: the status (pass, stage, one entry per post
// worker) and the log line that opens each pass.

#include "Subscriptions.h"

#include <QString>

#include <mutex>
#include <vector>

class CConsole;

class CScanDisplay {
public:
    // planName: the plan the pass-start line names.
    CScanDisplay(CConsole& console, QString planName);

private:
    void SetStage(const QString& stage);
    void SetWorker(int worker, const QString& line);
    // Composes and shows the status; called with m_lock held.
    void Show(bool milestone);

    CConsole& m_console;
    const QString m_planName;
    std::mutex m_lock;
    int m_pass = 0;
    QString m_stage;
    std::vector<QString> m_workers;
    // Last: the listeners go before what they use.
    CSubscriptions m_subscriptions;
};
