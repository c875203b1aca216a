#pragma once
// Where the core writes its HTML log lines; the application's log view.

#include <QString>

class ILog {
public:
    virtual ~ILog() = default;
    // One HTML fragment as one entry. Called from the scan, worker,
    // operation and confirmation threads.
    virtual void Log(const QString& html) = 0;
};
