#pragma once
// A server on 127.0.0.1 (a port of its own) that answers every request with
// one saved body. The client reader fetches its thread list and has no way
// to parse a list it did not fetch, so a saved list is handed to it through
// this server.

#include <QByteArray>
#include <QList>

#include <thread>

class CLoopbackAnswer {
public:
    explicit CLoopbackAnswer(QByteArray body);
    CLoopbackAnswer(const CLoopbackAnswer&) = delete;
    CLoopbackAnswer& operator=(const CLoopbackAnswer&) = delete;
    // Stops serving and joins the thread.
    ~CLoopbackAnswer();

    // 0 when no port could be had.
    int Port() const { return m_port; }

private:
    void Serve();
    void Answer(int connection) const;

    const QByteArray m_body;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::thread m_thread;
};
