/*
 * Accepts loopback connections one at a time on a single thread, reads each request through its
 * declared body and sends the stored body back. The constructor opens the socket and a wake pipe
 * before starting the thread; the destructor writes to the pipe, joins, and closes the descriptors
 * only when the thread no longer polls them.
 */
#include "LoopbackAnswer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace {

constexpr int READ_TIME_LIMIT_MS = 5000;

bool ReadSome(int fd, QByteArray& into)
{
    // The limit covers one wait for data, not the whole request. A timeout, an error and a closed
    // peer all give false, and Answer then leaves without replying.
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, READ_TIME_LIMIT_MS) <= 0)
        return false;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return false;
    into.append(buffer, n);
    return true;
}

void SendAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // send may take part of the bytes, so the loop goes on from done. MSG_NOSIGNAL makes a
        // vanished peer an error return instead of a SIGPIPE that could end the process.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += n;
    }
}

}  // namespace

CLoopbackAnswer::CLoopbackAnswer(QByteArray body) : m_body(std::move(body))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 4) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

CLoopbackAnswer::~CLoopbackAnswer()
{
    if (m_thread.joinable()) {
        const char stop = 0;
        (void)!::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (int fd : {m_listener, m_wake[0], m_wake[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void CLoopbackAnswer::Serve()
{
    for (;;) {
        pollfd ready[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0)
            continue;
        // Looked at before the listener, so a stop wins over a client waiting at the same moment.
        if (ready[1].revents != 0)
            return;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Answer(connection);
        ::close(connection);
    }
}

void CLoopbackAnswer::Answer(int connection) const
{
    // The request is read to its end before answering, so that the client
    // never sees its own sending cut short.
    QByteArray request;
    qsizetype headerEnd = -1;
    while ((headerEnd = request.indexOf("\r\n\r\n")) < 0) {
        if (!ReadSome(connection, request))
            return;
    }
    qsizetype bodyLength = 0;
    for (const QByteArray& line : request.left(headerEnd).split('\n')) {
        const QByteArray header = line.trimmed().toLower();
        if (header.startsWith("content-length:"))
            bodyLength = header.mid(15).trimmed().toLongLong();
    }
    // The 4 is the blank line's length: with headerEnd 100 and a content length of 20, reading
    // goes on until 124 bytes are held.
    while (request.size() < headerEnd + 4 + bodyLength) {
        if (!ReadSome(connection, request))
            return;
    }
    SendAll(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                            QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
}
