#pragma once
// The HTTP side: cpp-httplib bound to 127.0.0.1, turning wire requests into
// Requests and Answers back into responses. Nothing here knows the forum.

#include "Exchange.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace httplib {
class Server;
}

namespace forumsim {

class HttpServer {
public:
    // held is set by the handler when the request is to go unanswered.
    using Handler = std::function<Answer(Request&, bool& held)>;

    HttpServer(Handler handler, int threads);
    ~HttpServer();

    // Binds 127.0.0.1:port (0: any free port) and returns the port.
    int Bind(int port);
    void Start();  // serves on a background thread
    void Stop();   // closes the socket and joins every thread

private:
    Handler m_handler;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_listener;
    std::atomic<bool> m_listening{false};
};

}  // namespace forumsim
