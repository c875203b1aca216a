// The HTTP client against a small server on 127.0.0.1 that records what it
// receives and answers what each test tells it to.

#include <helper/HTTPHelper.h>
#include <helper/PlatformHooks.h>
#include <helper/RequestStop.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QTemporaryFile>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

// Readable failures: gtest would otherwise print a QString as raw UTF-16 units.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Compared as part of a complete header line, so a single changed character fails the wire test.
const std::string USER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/54.0.2840.99 Safari/537.36";

// Types httplib would compress again on its own when the client accepts gzip;
// bodies that a test encodes itself use one httplib leaves alone.
const std::string OPAQUE_UTF8 = "application/x-korvane-test; charset=utf-8";

struct Canned {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

struct Received {
    std::string method;
    std::string target;
    std::string body;
    httplib::Headers headers;

    // The marker tells a header that was not sent from one sent with an empty value.
    std::string header(const std::string& name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string("<absent>") : it->second;
    }
};

// Runs httplib on its own thread. Handlers record each request before answering, then either play
// a fixed part (stall, hop, mirror, cut off) or look up the canned answer for the path. Tests call
// answer() first, make the request, and then inspect received() or last().
class LocalServer {
public:
    LocalServer()
    {
        // Holds the request until the destructor sets m_released, so the client's own time limit
        // has to end the wait.
        const auto stall = [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_released; });
            res.set_content("too late", "text/plain");
        };
        m_server.Get("/stall", stall);
        m_server.Post("/stall", stall);
        // Each hop takes a while, then sends the client one step further.
        m_server.Get(R"(/slow-hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            {
                std::unique_lock lock(m_mutex);
                // Waits the full 250 ms unless the server is being torn down, in which case the
                // predicate ends the wait early.
                m_wake.wait_for(lock, 250ms, [this] { return m_released; });
            }
            const int left = std::stoi(req.matches[1]);
            if (left > 0)
                res.set_redirect("/slow-hop/" + std::to_string(left - 1));
            else
                res.set_content("arrived", "text/plain; charset=utf-8");
        });
        m_server.Get(R"(/chain/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            // The number counts the redirects still to come: /chain/2 leads to /chain/1, then
            // /chain/0, which answers "end" on the third request.
            const int left = std::stoi(req.matches[1]);
            if (left > 0)
                res.set_redirect("/chain/" + std::to_string(left - 1));
            else
                res.set_content("end", "text/plain; charset=utf-8");
        });
        // Answers with the cookie it was sent and sets one named after the query.
        m_server.Get(R"(/mirror)", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_header("Set-Cookie", "SEEN=" + req.get_param_value("n") + "; path=/");
            // The body is the Cookie header as received, so an empty body means that no cookie was
            // sent.
            res.set_content(req.get_header_value("Cookie"), "text/plain; charset=utf-8");
        });
        // Promises 100 bytes, sends 10, then drops the connection.
        m_server.Get(R"(/cut-off)", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content_provider(100, "application/octet-stream",
                                     [](size_t, size_t, httplib::DataSink& sink) {
                                         sink.write("0123456789", 10);
                                         // Returning false tells httplib to give up on the body,
                                         // leaving 90 of the promised bytes unsent.
                                         return false;
                                     });
        });
        const auto canned = [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            std::lock_guard lock(m_mutex);
            // The lookup uses the path without its query, so an answer set for /f also serves
            // /f?kw=x.
            const auto it = m_canned.find(req.path);
            if (it == m_canned.end()) {
                // A path without a canned answer gets a status that none of the tests sets up.
                res.status = 599;
                return;
            }
            res.status = it->second.status;
            for (const auto& [name, value] : it->second.headers)
                res.set_header(name, value);
            // Assigned directly instead of through set_content, which would need a content type of
            // its own; here the type comes from the canned headers.
            res.body = it->second.body;
        };
        // httplib tries handlers in the order they were registered, so these catch-alls must come
        // after the specific routes.
        m_server.Get(".*", canned);
        m_server.Post(".*", canned);

        // The system picks a free port. Binding happens before the thread starts, so m_port is
        // already final when url() is first called.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() only takes effect once the accept loop runs.
        while (!m_server.is_running())
            std::this_thread::yield();
    }

    ~LocalServer()
    {
        {
            // The flag changes under the mutex, so a handler that has just tested it cannot miss
            // the wake-up. Releasing must also come before stop() and join(), which would
            // otherwise wait for a stalled handler.
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
        m_server.stop();
        m_thread.join();
    }

    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    QString url(const std::string& pathAndQuery) const
    {
        return QString::fromStdString("http://127.0.0.1:" + std::to_string(m_port) + pathAndQuery);
    }

    // May be called while the server runs; a second answer for the same path replaces the first.
    void answer(const std::string& path, Canned canned)
    {
        std::lock_guard lock(m_mutex);
        m_canned[path] = std::move(canned);
    }

    // Returns a copy made under the lock, so the caller can walk it while further requests arrive.
    std::vector<Received> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

    // Gives an empty record when nothing has arrived, so a comparison fails cleanly instead of
    // reading past an empty list.
    Received last() const
    {
        const auto all = received();
        return all.empty() ? Received{} : all.back();
    }

private:
    // Takes m_mutex itself, and the mutex is not recursive: handlers must call this before they
    // lock. Recording ahead of the answer also means the entry is there once the client has its
    // response.
    void record(const httplib::Request& req)
    {
        std::lock_guard lock(m_mutex);
        m_received.push_back({req.method, req.target, req.body, req.headers});
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    // Guards m_released, m_canned and m_received, which the test thread shares with httplib's
    // worker threads.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    std::map<std::string, Canned> m_canned;
    std::vector<Received> m_received;
};

// Answers every connection with the same bytes and keeps the last request as
// it came off the wire: for what httplib would hide (header order) or add
// (a Content-Type).
class RawServer {
public:
    explicit RawServer(std::string response) : m_response(std::move(response))
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        // Zero initialisation leaves the port at 0, which asks the system for a free one;
        // getsockname then writes the chosen port back into the same structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(m_listener, 8) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "raw server cannot listen";
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~RawServer()
    {
        shutdown(m_listener, SHUT_RDWR);   // wakes the blocked accept
        m_thread.join();
        // Closed only after the join, so the descriptor number cannot be reused while serve() may
        // still pass it to accept.
        close(m_listener);
    }

    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    QString url(const std::string& path) const
    {
        return QString::fromStdString("http://127.0.0.1:" + std::to_string(m_port) + path);
    }

    std::string request() const
    {
        std::lock_guard lock(m_mutex);
        return m_request;
    }

private:
    // Handles one connection at a time and ends when accept fails, which the destructor brings
    // about.
    void serve()
    {
        for (;;) {
            const int connection = accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            std::string request;
            char buffer[4096];
            // The header block may arrive in several pieces, so reading goes on until the blank
            // line that ends it. A request body is not waited for, which is enough for the GET
            // requests made here.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
            }
            {
                std::lock_guard lock(m_mutex);
                // Stored before the response goes out, so a test that has its answer already finds
                // the matching request here.
                m_request = request;
            }
            // Without MSG_NOSIGNAL, a client that has already hung up would raise SIGPIPE and end
            // the whole test program.
            send(connection, m_response.data(), m_response.size(), MSG_NOSIGNAL);
            close(connection);
        }
    }

    std::string m_response;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::string m_request;
};

// Skips the request line and stops at the blank line. For "GET / HTTP/1.1\r\nA: 1\r\n\r\n" the
// first line end is at 14 and the next at 20, so 4 characters from 16 on give "A: 1"; the
// following line is empty and ends the loop.
std::vector<std::string> HeaderLines(const std::string& request)
{
    std::vector<std::string> lines;
    size_t from = request.find("\r\n");
    while (from != std::string::npos) {
        const size_t end = request.find("\r\n", from + 2);
        if (end == std::string::npos || end == from + 2)
            break;
        lines.push_back(request.substr(from + 2, end - from - 2));
        from = end;
    }
    return lines;
}

// The window bits choose the wrapper as well as the window size: 15 gives a zlib stream, and
// adding 16 gives a gzip one.
std::string Compressed(const std::string& plain, int windowBits)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The buffer holds the worst case, so one deflate call with Z_FINISH can complete the stream;
    // the excess is cut off afterwards.
    std::string out(deflateBound(&stream, plain.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A port on which nothing listens: bound once, then closed again.
int UnusedPort()
{
    // Port 0 again lets the system choose, so the number handed out was free a moment ago. Nothing
    // reserves it after the close.
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    close(sock);
    return ntohs(address.sin_port);
}

class HTTPHelperTest : public ::testing::Test {
protected:
    // The tests shorten the limit through a free function, so the setting would carry over into
    // the next test if it were not put back.
    void TearDown() override { SetHTTPTimeLimit(HTTP_DEFAULT_TIME_LIMIT_MS); }

    LocalServer server;
};

TEST(HTTPHelperWireTest, SendsTheBrowserHeadersInOrderAndTheCookieInCodePage936)
{
    // The raw server is needed here because the order of header lines is part of what is checked.
    RawServer server("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 2\r\n\r\nok");
    const std::vector<std::string> browser = {
        "Connection: Keep-Alive",
        "User-Agent: " + USER_AGENT,
        "Accept: */*",
        "Accept-Language: zh-CN,zh;q=0.8",
    };
    struct Case {
        const char* name;
        bool withCookie;
        std::string cookieLine;
    } const cases[] = {
        {"anonymous", false, ""},
        {"with cookie", true, "Cookie: BDUSS=\xC3\xD8;STOKEN=s;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString cookie = QStringLiteral("BDUSS=秘;STOKEN=s;");
        EXPECT_EQ(HTTPGet(server.url("/page"), c.withCookie ? &cookie : nullptr), "ok");
        // The response sets no cookie, so the caller's string must come back unchanged.
        EXPECT_EQ(cookie, QStringLiteral("BDUSS=秘;STOKEN=s;"));

        const std::vector<std::string> lines = HeaderLines(server.request());
        std::vector<std::string> sentBrowser;
        std::string cookieLine;
        for (const std::string& line : lines) {
            // Keeps only the expected lines, in the order sent. Comparing the result with the list
            // then checks presence, order and repetition, while other headers may stand in
            // between.
            if (std::find(browser.begin(), browser.end(), line) != browser.end())
                sentBrowser.push_back(line);
            if (line.rfind("Cookie:", 0) == 0)
                cookieLine = line;
            // rfind with start 0 can only match at the very beginning, so a result other than 0
            // means the line is not an Expect header.
            EXPECT_NE(line.rfind("Expect:", 0), 0u) << line;
        }
        EXPECT_EQ(sentBrowser, browser);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Accept-Encoding: gzip, deflate"), lines.end());
        EXPECT_EQ(cookieLine, c.cookieLine);
    }
}

TEST(HTTPHelperWireTest, BodyWithoutContentTypeIsCodePage1252)
{
    // Five bytes, as Content-Length says: "caf", then 0xE9 for é and 0x80 for the euro sign. In
    // Latin-1 the last would be a control character.
    RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\ncaf\xE9\x80");
    EXPECT_EQ(HTTPGet(server.url("/")), QStringLiteral("café€"));
}

TEST_F(HTTPHelperTest, PercentEncodesChineseInUrlAndFormButKeepsSeparatorsAndEscapes)
{
    server.answer("/f", {200, {{"Content-Type", "text/html; charset=utf-8"}}, "list"});
    server.answer("/commit", {200, {{"Content-Type", "application/json; charset=utf-8"}}, R"({"no":0})"});

    // The query mixes an existing %20 with a plain blank. Both must reach the server as %20,
    // neither as %2520.
    EXPECT_EQ(HTTPGet(server.url("/f?kw=贴吧&ie=utf-8&q=a%20b c")), "list");
    EXPECT_EQ(server.last().target, "/f?kw=%E8%B4%B4%E5%90%A7&ie=utf-8&q=a%20b%20c");

    EXPECT_EQ(HTTPPost(server.url("/commit"), QStringLiteral("kw=贴吧&word=%E5%90%A7&reason=a b&z=1")),
              R"({"no":0})");
    const Received post = server.last();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.body, "kw=%E8%B4%B4%E5%90%A7&word=%E5%90%A7&reason=a%20b&z=1");
    // The length has to count the escaped body, since that is what is sent, not the shorter text
    // passed in.
    EXPECT_EQ(post.header("Content-Length"), std::to_string(post.body.size()));
    EXPECT_EQ(post.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(post.header("Expect"), "<absent>");
}

TEST_F(HTTPHelperTest, RedirectedPostKeepsMethodBodyAndTheCookieTheRedirectSet)
{
    // By the HTTP standard a 303 is followed with GET. This client is expected to repeat the POST
    // for all three statuses.
    for (const int status : {302, 303, 307}) {
        SCOPED_TRACE(status);
        server.answer("/post", {status, {{"Location", "/landing?from=帖子"}, {"Set-Cookie", "HOP=1; path=/; HttpOnly"}}, ""});
        server.answer("/landing", {200, {{"Content-Type", "text/html; charset=utf-8"}}, "已到达"});
        // The server keeps its records across the loop, so each round counts from where it began.
        const size_t before = server.received().size();

        QString cookie = QStringLiteral("BDUSS=x;");
        EXPECT_EQ(HTTPPost(server.url("/post"), QStringLiteral("tbs=t&content=贴"), &cookie), "已到达");
        // Only the name and value are taken over; path and HttpOnly are dropped.
        EXPECT_EQ(cookie, "BDUSS=x;HOP=1;");

        const auto all = server.received();
        ASSERT_EQ(all.size(), before + 2);
        const Received& followed = all.back();
        EXPECT_EQ(followed.method, "POST");
        // Escapes in either letter case are the same URL.
        EXPECT_EQ(QString::fromStdString(followed.target).toUpper(), "/LANDING?FROM=%E5%B8%96%E5%AD%90");
        EXPECT_EQ(followed.body, "tbs=t&content=%E8%B4%B4");
        EXPECT_EQ(followed.header("Cookie"), "BDUSS=x;HOP=1;");
    }
}

TEST(HTTPHelperCookieScope, TheCookieFollowsRedirectsOnlyWithinTheSite)
{
    // Hosts under the same example.com count as one site, whatever the port or letter case. A
    // shared ending is not enough: otherexample.com lacks the dot before the name, and a host name
    // in the query does not count. Numeric addresses must match in full, so 9.10.0.0.1 does not
    // pass for 10.0.0.1.
    const struct {
        const char* from;
        const char* to;
        bool follows;
    } cases[] = {
        {"https://tieba.example.com/f", "https://tieba.example.com/p/1", true},
        {"https://tieba.example.com/f", "http://TIEBA.example.com:8080/x", true},
        {"https://tieba.example.com/f", "https://passport.example.com/login", true},
        {"https://tieba.example.com/f", "https://example.com/", true},
        {"https://tieba.example.com/f", "https://a.b.example.com/", true},
        {"https://example.com/f", "https://www.example.com/", true},
        {"https://tieba.example.com/f", "https://example.com.other.net/", false},
        {"https://tieba.example.com/f", "https://otherexample.com/", false},
        {"https://example.com/f", "https://other.com/", false},
        {"https://tieba.example.com/f", "https://evil.test/?tieba.example.com", false},
        {"http://127.0.0.1:8080/f", "http://127.0.0.1:9090/g", true},
        {"http://127.0.0.1:8080/f", "http://localhost:8080/f", false},
        {"http://10.0.0.1/f", "http://9.10.0.0.1/f", false},
        {"http://[::1]:80/f", "http://[::1]:81/f", true},
        {"https://tieba.example.com/f", "/relative", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(CookieFollowsRedirect(QString::fromUtf8(c.from), QString::fromUtf8(c.to)), c.follows);
    }
}

TEST_F(HTTPHelperTest, ARedirectToAnotherHostGetsNoCookieAndSetsNone)
{
    // The same server under another name: a host the cookie was not for.
    const QString elsewhere = server.url("/mirror?n=2").replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    server.answer("/away", {302, {{"Location", elsewhere.toStdString()}, {"Set-Cookie", "HOP=1; path=/"}}, ""});
    QString cookie = QStringLiteral("BDUSS=secret;");
    // /mirror echoes the cookie it was sent, so the empty answer already shows that none crossed
    // over; the recorded header confirms it.
    EXPECT_EQ(HTTPGet(server.url("/away"), &cookie), "");
    EXPECT_EQ(server.received().back().header("Cookie"), "<absent>");
    EXPECT_EQ(cookie, "BDUSS=secret;HOP=1;") << "the first host's own cookie is kept, the other's is not";

    // Back on the first host, the cookie travels again.
    server.answer("/back", {302, {{"Location", server.url("/mirror?n=3").toStdString()}}, ""});
    // The body shows the cookie as sent, before the answer added SEEN=3 to the caller's string.
    EXPECT_EQ(HTTPGet(server.url("/back"), &cookie), "BDUSS=secret;HOP=1;");
    EXPECT_EQ(cookie, "BDUSS=secret;HOP=1;SEEN=3;");

    // A form (the client ban carries BDUSS in it) is not posted there again.
    server.answer("/post-away", {307, {{"Location", elsewhere.toStdString()}}, ""});
    const size_t before = server.received().size();
    EXPECT_EQ(HTTPPost(server.url("/post-away"), QStringLiteral("BDUSS=secret&day=1"), &cookie),
              HTTP_REDIRECT_FAILED_TEXT);
    // Just the first POST arrived. The second hop must be refused before anything is sent, not
    // after.
    EXPECT_EQ(server.received().size(), before + 1);
}

TEST_F(HTTPHelperTest, RedirectsEndAfterTenInARowOrWithoutTarget)
{
    server.answer("/loop", {302, {{"Location", "/loop"}}, ""});
    // A redirect without a Location cannot be followed, and its "moved" page must not be returned
    // as if it were the result.
    server.answer("/nowhere", {302, {}, "moved"});
    struct Case {
        std::string path;
        QString expected;
        // Eleven is the first request plus ten redirects. From /chain/10 the eleventh request
        // reaches /chain/0 and gets "end"; from /chain/11 it only reaches /chain/1, whose redirect
        // would be one too many.
        size_t requests;
    } const cases[] = {
        {"/chain/10", "end", 11},
        {"/chain/11", HTTP_REDIRECT_FAILED_TEXT, 11},
        {"/loop", HTTP_REDIRECT_FAILED_TEXT, 11},
        {"/nowhere", HTTP_REDIRECT_FAILED_TEXT, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const size_t before = server.received().size();
        EXPECT_EQ(HTTPGet(server.url(c.path)), c.expected);
        EXPECT_EQ(server.received().size() - before, c.requests);
    }
}

TEST_F(HTTPHelperTest, SetCookieReplacesThePairOrAppendsIt)
{
    // Names must match whole: TOKEN= also occurs inside STOKEN=, yet has to be appended. A
    // replaced value keeps its place, so A=1, B=2, A=3 gives "A=3;B=2;". Appending adds any
    // missing separator, while replacing leaves the punctuation as it was.
    struct Case {
        const char* name;
        QString cookie;
        std::vector<std::string> setCookies;
        QString expected;
    } const cases[] = {
        {"value replaced, attributes ignored", "BDUSS=b;STOKEN=s;", {"STOKEN=new; path=/; domain=.example"}, "BDUSS=b;STOKEN=new;"},
        {"suffix of another name appended", "BDUSS=b;STOKEN=s;", {"TOKEN=t; path=/"}, "BDUSS=b;STOKEN=s;TOKEN=t;"},
        {"several in header order", "", {"A=1; path=/", "B=2; path=/", "A=3; path=/"}, "A=3;B=2;"},
        {"deleted cookie keeps an empty value", "BDUSS=b;STOKEN=s;", {"STOKEN=; expires=Thu, 01-Jan-1970 00:00:01 GMT"}, "BDUSS=b;STOKEN=;"},
        {"no trailing semicolon, append", "BDUSS=b", {"TOKEN=t; path=/"}, "BDUSS=b;TOKEN=t;"},
        {"no trailing semicolon, replace", "BDUSS=b", {"BDUSS=n; path=/"}, "BDUSS=n"},
        {"browser-style blanks after separators", "BDUSS=b; STOKEN=s", {"STOKEN=n; path=/"}, "BDUSS=b; STOKEN=n"},
        {"value holding an equals sign", "BDUSS=b;", {"SIG=a=b; path=/"}, "BDUSS=b;SIG=a=b;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canned canned{200, {{"Content-Type", "text/plain; charset=utf-8"}}, "ok"};
        for (const std::string& value : c.setCookies)
            canned.headers.emplace_back("Set-Cookie", value);
        server.answer("/login", canned);

        QString cookie = c.cookie;
        EXPECT_EQ(HTTPGet(server.url("/login"), &cookie), "ok");
        EXPECT_EQ(cookie, c.expected);
    }
}

TEST_F(HTTPHelperTest, SetCookieHeaderNameMatchesInAnyLetterCase)
{
    // HTTP/2 answers carry every header name in lower case.
    server.answer("/h2", {200, {{"set-cookie", "STOKEN=n; path=/"}, {"SET-COOKIE", "TOKEN=t; path=/"}}, ""});
    QString cookie = QStringLiteral("BDUSS=b;STOKEN=s;");
    HTTPGet(server.url("/h2"), &cookie);
    // One spelling replaces an existing pair and the other appends a new one, so both must have
    // been recognised.
    EXPECT_EQ(cookie, "BDUSS=b;STOKEN=n;TOKEN=t;");
}

TEST_F(HTTPHelperTest, DecodesTheBodyByItsCharset)
{
    // A missing charset and one the client does not handle, such as big5 here, both fall back to
    // code page 1252. The bytes C3 A9 then read as two characters, Ã and ©, instead of é.
    struct Case {
        const char* contentType;
        std::string body;
        QString expected;
    } const cases[] = {
        {"text/html; charset=GBK", "\xCC\xF9\xB0\xC9", QStringLiteral("贴吧")},
        {"text/html; charset=gb2312", "\xCC\xF9\xB0\xC9", QStringLiteral("贴吧")},
        {"text/html; charset=utf-8", "\xE8\xB4\xB4\xE5\x90\xA7", QStringLiteral("贴吧")},
        {"application/json;charset=UTF8", "\xE8\xB4\xB4", QStringLiteral("贴")},
        {"text/html; Charset=\"UTF-8\"", "\xE5\x90\xA7", QStringLiteral("吧")},
        // Code page 1252, not UTF-8 and not Latin-1: 0x80 is the euro sign.
        {"text/html", "caf\xC3\xA9 \x80", QStringLiteral("cafÃ© €")},
        {"text/html; charset=big5", "\x80", QStringLiteral("€")},
    };
    // Gives every case a path of its own, so no answer overwrites an earlier one.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        const std::string path = "/charset" + std::to_string(index++);
        server.answer(path, {200, {{"Content-Type", c.contentType}}, c.body});
        EXPECT_EQ(HTTPGet(server.url(path)), c.expected);
    }
}

TEST_F(HTTPHelperTest, BodyNotInItsDeclaredCharsetStillComesBack)
{
    server.answer("/liar", {200, {{"Content-Type", "text/html; charset=utf-8"}}, "head \xCC\xF9\xB0\xC9 tail"});
    // The middle four bytes are GBK text and not valid UTF-8. Only the ends are checked, which
    // leaves open how many replacement characters stand between them.
    const QString text = HTTPGet(server.url("/liar"));
    EXPECT_TRUE(text.startsWith("head ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(" tail")) << text.toStdString();
}

TEST_F(HTTPHelperTest, CompressedBodiesAreInflated)
{
    // Builds 42,890 bytes of repetitive text, so the inflated body is much longer than what
    // travels over the wire.
    std::string plain;
    for (int i = 0; i < 4000; ++i)
        plain += "第" + std::to_string(i) + "楼 ";
    // What HTTP calls deflate is the zlib format, hence plain 15 here.
    for (const auto& [encoding, windowBits] : {std::pair{"gzip", 15 + 16}, std::pair{"deflate", 15}}) {
        SCOPED_TRACE(encoding);
        const std::string path = std::string("/") + encoding;
        server.answer(path, {200, {{"Content-Type", OPAQUE_UTF8}, {"Content-Encoding", encoding}},
                             Compressed(plain, windowBits)});
        EXPECT_EQ(HTTPGet(server.url(path)), QString::fromStdString(plain));
    }
}

TEST_F(HTTPHelperTest, ErrorStatusesReturnTheirPage)
{
    // An error status is not a failed request: callers get the page text and cannot tell the
    // status from it.
    for (const int status : {403, 404, 500, 503}) {
        SCOPED_TRACE(status);
        server.answer("/error", {status, {{"Content-Type", "text/html; charset=utf-8"}}, "<h1>出错了</h1>"});
        EXPECT_EQ(HTTPGet(server.url("/error")), "<h1>出错了</h1>");
    }
}

TEST_F(HTTPHelperTest, RawBodyIsExactBytes)
{
    std::string bytes;
    // 7 and 256 share no factor, so the values run through all 256 bytes before repeating, with a
    // zero at every 256th position.
    for (int i = 0; i < 70000; ++i)
        bytes += static_cast<char>((i * 7) % 256);   // zero bytes included
    server.answer("/image.jpg", {200, {{"Content-Type", "image/jpeg"}}, bytes});

    // Starts with old content so that appending instead of replacing would be noticed.
    QByteArray body("stale");
    EXPECT_EQ(HTTPGetRaw(server.url("/image.jpg"), &body), REQUEST_OK);
    EXPECT_EQ(body, QByteArray::fromStdString(bytes));
}

TEST_F(HTTPHelperTest, FailedConnectionsAnswerEmptyAndTheLimitLeavesTheBodyAlone)
{
    const QString refused = QString("http://127.0.0.1:%1/").arg(UnusedPort());
    EXPECT_EQ(HTTPGet(refused), "");
    QByteArray body("stale");
    // A refused connection still reports REQUEST_OK; only the emptied body shows that nothing
    // came. Callers have to check the body as well as the result.
    EXPECT_EQ(HTTPGetRaw(refused, &body), REQUEST_OK);
    EXPECT_EQ(body, "");

    // A download cut off half-way must not pass for the whole file.
    body = "stale";
    EXPECT_EQ(HTTPGetRaw(server.url("/cut-off"), &body), REQUEST_OK);
    EXPECT_EQ(body, "");

    SetHTTPTimeLimit(300);
    body = "stale";
    // Running into the limit is the one failure here with a result of its own, and unlike the
    // others it leaves the caller's buffer untouched.
    EXPECT_EQ(HTTPGetRaw(server.url("/stall"), &body), REQUEST_TIMEOUT);
    EXPECT_EQ(body, "stale");
}

TEST_F(HTTPHelperTest, RawDownloadsReportTheStatusOfTheLastAnswer)
{
    server.answer("/moved.jpg", {302, {{"Location", "/image.jpg"}}, ""});
    server.answer("/image.jpg", {200, {{"Content-Type", "image/jpeg"}}, "jpeg bytes"});
    server.answer("/gone.jpg", {404, {{"Content-Type", "text/html"}}, "<h1>404</h1>"});
    server.answer("/broken.jpg", {500, {{"Content-Type", "text/html"}}, "<h1>500</h1>"});
    const struct {
        QString url;
        int status;
        QByteArray body;
    } cases[] = {
        {server.url("/image.jpg"), 200, "jpeg bytes"},
        {server.url("/moved.jpg"), 200, "jpeg bytes"},
        {server.url("/gone.jpg"), 404, "<h1>404</h1>"},
        {server.url("/broken.jpg"), 500, "<h1>500</h1>"},
        // No answer at all, or half of one.
        {QString("http://127.0.0.1:%1/").arg(UnusedPort()), 0, ""},
        {server.url("/cut-off"), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        QByteArray body;
        int status = -1;
        EXPECT_EQ(HTTPGetRaw(c.url, &body, nullptr, &status), REQUEST_OK);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(body, c.body);
    }

    SetHTTPTimeLimit(300);
    int status = -1;
    QByteArray body;
    EXPECT_EQ(HTTPGetRaw(server.url("/stall"), &body, nullptr, &status), REQUEST_TIMEOUT);
    EXPECT_EQ(status, -1) << "no status without an answer";
}

TEST_F(HTTPHelperTest, OnlyHttpSchemesAreFetched)
{
    QTemporaryFile local;
    ASSERT_TRUE(local.open());
    local.write("local secret");
    // Without the flush the text might still sit in the buffer, and the empty bodies below would
    // prove nothing about the scheme.
    local.flush();
    const QString fileUrl = "file://" + local.fileName();
    server.answer("/to-file", {302, {{"Location", fileUrl.toStdString()}}, ""});

    QByteArray body;
    EXPECT_EQ(HTTPGetRaw(fileUrl, &body), REQUEST_OK);
    EXPECT_EQ(body, "");
    // The scheme must be checked on each hop, since this request starts as plain http and only the
    // redirect names a file.
    EXPECT_EQ(HTTPGetRaw(server.url("/to-file"), &body), REQUEST_OK);
    EXPECT_EQ(body, "");
}

TEST_F(HTTPHelperTest, ServerThatNeverAnswersTimesOutAtTheLimit)
{
    SetHTTPTimeLimit(300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HTTPGet(server.url("/stall")), HTTP_TIMEOUT_TEXT);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the client really waited, rather than failing at once with the
    // same text.
    EXPECT_GE(elapsed, 300ms);
    EXPECT_LT(elapsed, 5s);   // the limit set, not the default
    EXPECT_EQ(HTTPPost(server.url("/stall"), "a=1"), HTTP_TIMEOUT_TEXT);
}

TEST_F(HTTPHelperTest, EveryRedirectStartsANewLimit)
{
    // Three hops of 250 ms each: together longer than the limit, each well within it.
    SetHTTPTimeLimit(600);
    // /slow-hop/2 makes three requests of about 250 ms, 750 ms in all. A single limit of 600 ms
    // over the whole chain would end it before "arrived".
    EXPECT_EQ(HTTPGet(server.url("/slow-hop/2")), "arrived");
}

TEST_F(HTTPHelperTest, GuiThreadKeepsServingEventsWhileItWaits)
{
    int argc = 1;
    char name[] = "helper_http_tests";
    char* argv[] = {name, nullptr};
    // QCoreApplication keeps references to argc and argv, so they are declared first and outlive
    // it.
    QCoreApplication app(argc, argv);
    // The pump runs the event loop while the request waits; without it the timer below could not
    // fire.
    SetEventPump([] { QCoreApplication::processEvents(); });

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);

    EXPECT_EQ(HTTPGet(server.url("/slow-hop/0")), "arrived");
    // Taken out before app is destroyed, so that later requests do not process events without an
    // application.
    SetEventPump({});
    // A 10 ms timer could fire about 25 times in the 250 ms wait. Asking for two leaves room for a
    // slow machine.
    EXPECT_GE(ticks, 2);
}

TEST_F(HTTPHelperTest, ConcurrentRequestsKeepTheirOwnCookiesAndBodies)
{
    constexpr int THREADS = 4;   // httplib listens with a backlog of 5
    // Each thread uses only the element with its own index, so the arrays need no lock; they are
    // read after the joins.
    QString cookies[THREADS];
    QString bodies[THREADS];
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        cookies[i] = QString("ID=%1;").arg(i);
        // The index is captured by value because the loop variable moves on while the thread runs.
        threads.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round)
                bodies[i] = HTTPGet(server.url("/mirror?n=" + std::to_string(i)), &cookies[i]);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < THREADS; ++i) {
        EXPECT_EQ(cookies[i], QString("ID=%1;SEEN=%1;").arg(i));
        // The first round sends only ID and receives SEEN. The later rounds send both and replace
        // SEEN with the same value, so the last body equals the final cookie; another thread's
        // number in either would mean shared state.
        EXPECT_EQ(bodies[i], QString("ID=%1;SEEN=%1;").arg(i));
    }
}

}  // namespace

TEST_F(HTTPHelperTest, AStopAbortsTheRequestsInFlightAndSendsNoMore)
{
    // Longer than any test may run: only the stop can end the wait.
    SetHTTPTimeLimit(10 * 60 * 1000);
    CRequestStop stop;
    QString stalled;
    QString posted;
    std::thread worker([&] {
        const CRequestStop::Scope scope(stop);
        stalled = HTTPGet(server.url("/stall"));
        posted = HTTPPost(server.url("/stall"), "a=1");
    });
    while (server.received().empty())
        std::this_thread::sleep_for(1ms);
    stop.Stop();
    worker.join();
    EXPECT_EQ(stalled, HTTP_TIMEOUT_TEXT);
    // Started after the stop: answered at once, never sent.
    EXPECT_EQ(posted, HTTP_TIMEOUT_TEXT);
    EXPECT_EQ(server.received().size(), 1u);

    // Threads bound to no switch, or to another one, go on as before.
    server.answer("/ok", {200, {{"Content-Type", "text/plain; charset=utf-8"}}, "fine"});
    CRequestStop other;
    std::thread bystander([&] {
        const CRequestStop::Scope scope(other);
        EXPECT_EQ(HTTPGet(server.url("/ok")), "fine");
    });
    bystander.join();
    EXPECT_EQ(HTTPGet(server.url("/ok")), "fine");

    // Stopped until reset; scopes nest and the inner one ends with its block.
    std::thread again([&] {
        const CRequestStop::Scope scope(stop);
        QByteArray body("stale");
        EXPECT_EQ(HTTPGetRaw(server.url("/ok"), &body), REQUEST_TIMEOUT);
        EXPECT_EQ(body, "stale");
        {
            const CRequestStop::Scope inner(other);
            EXPECT_EQ(HTTPGet(server.url("/ok")), "fine");
        }
        EXPECT_EQ(HTTPGet(server.url("/ok")), HTTP_TIMEOUT_TEXT);
        stop.Reset();
        EXPECT_EQ(HTTPGet(server.url("/ok")), "fine");
    });
    again.join();
    EXPECT_EQ(server.received().size(), 5u);
}
