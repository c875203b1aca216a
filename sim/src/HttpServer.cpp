#include "HttpServer.h"

#include "Encoding.h"

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace forumsim {

namespace {

// The library listens with a backlog of 5: a client opening sixteen
// connections at once has some of its SYNs dropped and waits a second to
// send them again. Listening again on a socket that already listens only
// changes its backlog, so the listening socket is found by its port and
// given a real one.
void WidenBacklog(int port) {
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(folder))
            continue;
        sockaddr_in address{};
        socklen_t length = sizeof address;
        int listening = 0;
        socklen_t flagLength = sizeof listening;
        if (::getsockname(int(fd), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
            address.sin_family == AF_INET && ntohs(address.sin_port) == port &&
            ::getsockopt(int(fd), SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagLength) == 0 && listening != 0)
            ::listen(int(fd), SOMAXCONN);
    }
    ::closedir(folder);
}

Request FromWire(const httplib::Request& req) {
    Request rq;
    rq.method = req.method;
    rq.path = req.path;
    // A client using the simulator as its proxy names the host in the
    // request line ("GET http://tieba.example.test/f?kw=… HTTP/1.1"); every
    // host is served alike, by path.
    for (const char* scheme : {"http://", "https://"}) {
        if (rq.path.rfind(scheme, 0) == 0) {
            const size_t slash = rq.path.find('/', std::string(scheme).size());
            rq.path = slash == std::string::npos ? "/" : rq.path.substr(slash);
        }
    }
    size_t question = req.target.find('?');
    if (question != std::string::npos)
        rq.rawQuery = req.target.substr(question + 1);
    rq.body = req.body;
    ParseFields(rq.rawQuery, true, rq.query, nullptr);
    if (rq.method == "POST") {
        std::string type = req.get_header_value("Content-Type");
        if (type.empty() || type.find("application/x-www-form-urlencoded") != std::string::npos)
            ParseFields(rq.body, true, rq.form, &rq.formBytes);
    }
    for (size_t i = 0; i < req.get_header_value_count("Cookie"); ++i)
        ParseCookies(req.get_header_value("Cookie", i), rq.cookies);
    rq.acceptsGzip = req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
    return rq;
}

void ToWire(Answer& answer, httplib::Response& res) {
    res.status = answer.status;
    for (const auto& [name, value] : answer.headers)
        res.set_header(name, value);
    if (answer.compress || answer.body.empty()) {
        // The library compresses what it is given as a whole body for
        // clients that accept gzip (an empty body stays empty); a provider
        // of no bytes would be asked for them again and again.
        res.set_content(std::move(answer.body), answer.contentType);
        return;
    }
    // A body given through a provider of known length goes out as it is.
    auto body = std::make_shared<std::string>(std::move(answer.body));
    res.set_content_provider(
        body->size(), answer.contentType,
        [body](size_t offset, size_t length, httplib::DataSink& sink) {
            return sink.write(body->data() + offset, length);
        },
        nullptr);
}

}  // namespace

HttpServer::HttpServer(Handler handler, int threads)
    : m_handler(std::move(handler)), m_server(std::make_unique<httplib::Server>()) {
    size_t count = threads > 0 ? static_cast<size_t>(threads) : std::max<size_t>(32, 4 * std::thread::hardware_concurrency());
    m_server->new_task_queue = [count] { return new httplib::ThreadPool(count); };
    m_server->set_tcp_nodelay(true);
    m_server->set_keep_alive_timeout(2);
    m_server->set_read_timeout(5);
    m_server->set_payload_max_length(64 * 1024 * 1024);
    auto serve = [this](const httplib::Request& req, httplib::Response& res) {
        Request rq = FromWire(req);
        bool held = false;
        Answer answer = m_handler(rq, held);
        if (held) {
            // The client has given up long ago; end the connection without
            // a meaningful answer.
            res.status = 503;
            res.set_header("Connection", "close");
            return;
        }
        ToWire(answer, res);
    };
    m_server->Get(".*", serve);
    m_server->Post(".*", serve);
    m_server->Put(".*", serve);
    m_server->Delete(".*", serve);
}

HttpServer::~HttpServer() { Stop(); }

int HttpServer::Bind(int port) {
    int bound = port == 0 ? m_server->bind_to_any_port("127.0.0.1") : (m_server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0)
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    WidenBacklog(bound);
    return bound;
}

void HttpServer::Start() {
    m_listening = true;
    m_listener = std::thread([this] {
        m_server->listen_after_bind();
        m_listening = false;
    });
}

void HttpServer::Stop() {
    if (!m_listener.joinable())
        return;
    // The library ignores a stop that comes before its loop runs.
    while (m_listening && !m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_server->stop();
    m_listener.join();
}

}  // namespace forumsim
