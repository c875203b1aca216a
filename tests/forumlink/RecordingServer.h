#pragma once
// A small HTTP server on 127.0.0.1 (port chosen by the system) that records
// every request it receives and answers each path with a reply set by the
// test. Requests and replies are guarded by one lock: the code under test
// may call from several threads.

#include <QString>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct RecordedRequest {
    std::string method;
    std::string target;   // path and query exactly as sent
    std::string body;
    std::string cookie;   // the Cookie header, empty when none was sent
    bool hasCookie = false;
};

struct CannedReply {
    std::string body;
    std::string setCookie;   // one Set-Cookie header value, or none when empty
    bool hang = false;       // never answer (until the server stops): the client times out
    std::chrono::milliseconds delay{0};

    // A reply that never comes.
    static CannedReply Hanging() { return CannedReply{{}, {}, true, {}}; }
};

class RecordingServer {
public:
    RecordingServer()
    {
        const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            Handle(request, response);
        };
        m_server.Get(".*", handler);
        m_server.Post(".*", handler);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() does nothing to a server that is not running yet, and the
        // destructor would then wait for ever.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~RecordingServer()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_released.notify_all();
        m_server.stop();
        m_thread.join();
    }

    QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    // Replies to requests whose path (without query) is path.
    void Reply(const std::string& path, CannedReply reply)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_replies[path] = std::move(reply);
    }
    void Reply(const std::string& path, const std::string& body) { Reply(path, CannedReply{body, {}, false, {}}); }

    std::vector<RecordedRequest> Requests() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    // The most requests carrying a cookie that were in progress at one time.
    int MaxConcurrentCookieRequests() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_maxCookieInFlight;
    }

private:
    void Handle(const httplib::Request& request, httplib::Response& response)
    {
        CannedReply reply;
        const bool hasCookie = request.has_header("Cookie");
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_requests.push_back({request.method, request.target, request.body, request.get_header_value("Cookie"),
                                  hasCookie});
            const auto it = m_replies.find(request.path);
            if (it != m_replies.end())
                reply = it->second;
            if (hasCookie)
                m_maxCookieInFlight = std::max(m_maxCookieInFlight, ++m_cookieInFlight);
            if (reply.hang)
                m_released.wait(lock, [this] { return m_stopping; });
        }
        if (reply.delay.count() > 0)
            std::this_thread::sleep_for(reply.delay);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (hasCookie)
                --m_cookieInFlight;
        }
        if (!reply.setCookie.empty())
            response.set_header("Set-Cookie", reply.setCookie);
        response.set_content(reply.body, "application/json; charset=utf-8");
    }

    httplib::Server m_server;
    int m_port = -1;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_stopping = false;
    std::map<std::string, CannedReply> m_replies;
    std::vector<RecordedRequest> m_requests;
    int m_cookieInFlight = 0;
    int m_maxCookieInFlight = 0;
};
