#include <helper/HTTPHelper.h>

#include <helper/Encoding.h>
#include <helper/PlatformHooks.h>
#include <helper/RequestStop.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

const QString HTTP_TIMEOUT_TEXT = QStringLiteral("timeout");
const QString HTTP_NO_INSTANCE_TEXT = QStringLiteral("failed to create instance");
const QString HTTP_REDIRECT_FAILED_TEXT = QStringLiteral("failed to redirect");

// One transfer's place under the stop switch of the calling thread, for as
// long as the transfer runs. Outside the anonymous namespace: the switch
// names it as the one class that may register with it.
class CRequestWait {
public:
    explicit CRequestWait(CURLM* multi) : m_stop(CRequestStop::Current()), m_multi(multi)
    {
        m_allowed = m_stop == nullptr || m_stop->Attach(m_multi);
    }
    ~CRequestWait()
    {
        if (m_stop != nullptr && m_allowed)
            m_stop->Detach(m_multi);
    }
    CRequestWait(const CRequestWait&) = delete;
    CRequestWait& operator=(const CRequestWait&) = delete;

    // False when the switch was stopped before the transfer began: it must not be sent.
    bool Allowed() const { return m_allowed; }
    bool Stopped() const { return m_stop != nullptr && m_stop->IsStopped(); }

private:
    CRequestStop* const m_stop;
    CURLM* const m_multi;
    bool m_allowed = true;
};

namespace {

// libcurl's global state lives exactly as long as the library is loaded.
// Static construction runs while the library is being loaded, before any
// thread of ours can make a request.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_ALL); }
    ~CurlGlobal() { curl_global_cleanup(); }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
};
const CurlGlobal s_curlGlobal;

std::atomic<int> s_timeLimitMs{HTTP_DEFAULT_TIME_LIMIT_MS};

// How long one wait may last on the GUI thread before its events are served
// again: short enough that windows stay responsive, long enough not to spin.
constexpr std::chrono::milliseconds EVENT_PUMP_SLICE{50};

// The browser this client passes itself off as.
const char* const FIXED_HEADERS[] = {
    "Connection: Keep-Alive",
    "User-Agent: Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/54.0.2840.99 Safari/537.36",
    "Accept: */*",
    "Accept-Language: zh-CN,zh;q=0.8",
};
// Not a header: stops libcurl from announcing "Expect: 100-continue" on large
// bodies, which no browser sends and which stalls servers that never answer it.
const char* const NO_EXPECT = "Expect:";

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// Keeps the easy handle attached to the multi handle for the length of one
// transfer; detaching must come before either handle is cleaned up.
class MultiAttachment {
public:
    MultiAttachment(CURLM* multi, CURL* easy) : m_multi(multi), m_easy(easy)
    {
        m_attached = curl_multi_add_handle(m_multi, m_easy) == CURLM_OK;
    }
    ~MultiAttachment()
    {
        if (m_attached)
            curl_multi_remove_handle(m_multi, m_easy);
    }
    MultiAttachment(const MultiAttachment&) = delete;
    MultiAttachment& operator=(const MultiAttachment&) = delete;
    bool attached() const { return m_attached; }

private:
    CURLM* m_multi;
    CURL* m_easy;
    bool m_attached = false;
};

// Null when memory runs out.
HeaderList RequestHeaders()
{
    HeaderList list;
    for (const char* header : FIXED_HEADERS) {
        // Appending never moves the head; it only fails, leaving the list as it was.
        curl_slist* head = curl_slist_append(list.get(), header);
        if (head == nullptr)
            return {};
        if (!list)
            list.reset(head);
    }
    if (curl_slist_append(list.get(), NO_EXPECT) == nullptr)
        return {};
    return list;
}

size_t AppendToBuffer(char* data, size_t size, size_t count, void* buffer)
{
    const size_t bytes = size * count;
    static_cast<QByteArray*>(buffer)->append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

enum class Method { Get, Post };

// What one exchange with one server gave, before redirects are looked at.
struct Exchange {
    HTTPRequestResult result = REQUEST_OK;
    long status = 0;
    // False when the transfer broke off or never connected: whatever status
    // came is no answer.
    bool complete = true;
    QByteArray body;
    QString redirectTarget;
    QString charset;
};

// Only the thread that owns the Qt application has events to serve; every
// other thread may block for the whole remaining time limit.
bool CallerServesEvents()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

enum class WaitEnd { Finished, TimedOut, Stopped };

// Runs the transfer until it ends, the time limit measured from `start` has
// passed, or the thread's stop switch is thrown (which wakes the poll).
WaitEnd WaitForTransfer(CURLM* multi, std::chrono::steady_clock::time_point start, const CRequestWait& wait)
{
    using namespace std::chrono;
    const milliseconds limit{s_timeLimitMs.load()};
    const bool servesEvents = CallerServesEvents();

    int running = 0;
    curl_multi_perform(multi, &running);
    while (running > 0) {
        if (wait.Stopped())
            return WaitEnd::Stopped;
        const auto left = limit - (steady_clock::now() - start);
        if (left <= steady_clock::duration::zero())
            return WaitEnd::TimedOut;
        // Rounded up so that a wait never wakes just short of the limit and spins.
        milliseconds pause = ceil<milliseconds>(left);
        if (servesEvents)
            pause = std::min(pause, EVENT_PUMP_SLICE);
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(pause.count()), nullptr);
        if (servesEvents)
            PumpEvents();
        if (wait.Stopped())
            return WaitEnd::Stopped;
        curl_multi_perform(multi, &running);
    }
    return WaitEnd::Finished;
}

CURLcode TransferOutcome(CURLM* multi)
{
    CURLcode outcome = CURLE_OK;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE)
            outcome = message->data.result;
    }
    return outcome;
}

// The charset parameter of a Content-Type value, lower-cased; empty when it
// names none. Parameter names are case-insensitive and values may be quoted.
QString CharsetOf(const char* contentType)
{
    const QString type = QString::fromLatin1(contentType);
    const QLatin1String key("charset=");
    const qsizetype at = type.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    const qsizetype from = at + key.size();
    const qsizetype end = type.indexOf(QLatin1Char(';'), from);
    QString charset = type.mid(from, end < 0 ? -1 : end - from).trimmed().toLower();
    if (charset.size() >= 2 && charset.startsWith(QLatin1Char('"')) && charset.endsWith(QLatin1Char('"')))
        charset = charset.mid(1, charset.size() - 2);
    return charset;
}

// Start of the pair `key` (name and "=") in the cookie text: at the start or
// after a ";" (blanks after the ";" allowed, as browsers write them). -1 if absent.
qsizetype FindCookiePair(const QString& cookie, const QString& key)
{
    for (qsizetype at = cookie.indexOf(key); at >= 0; at = cookie.indexOf(key, at + 1)) {
        qsizetype before = at;
        while (before > 0 && cookie.at(before - 1) == QLatin1Char(' '))
            --before;
        if (before == 0 || cookie.at(before - 1) == QLatin1Char(';'))
            return at;
    }
    return -1;
}

void SetCookiePair(QString& cookie, const QString& name, const QString& value)
{
    const QString key = name + QLatin1Char('=');
    const qsizetype at = FindCookiePair(cookie, key);
    if (at < 0) {
        // A text whose last pair lacks its ";" must not have the new pair
        // glued onto that pair's value.
        qsizetype last = cookie.size();
        while (last > 0 && cookie.at(last - 1).isSpace())
            --last;
        if (last > 0 && cookie.at(last - 1) != QLatin1Char(';'))
            cookie += QLatin1Char(';');
        cookie += key + value + QLatin1Char(';');
        return;
    }
    const qsizetype valueStart = at + key.size();
    qsizetype valueEnd = cookie.indexOf(QLatin1Char(';'), valueStart);
    if (valueEnd < 0)
        valueEnd = cookie.size();
    cookie.replace(valueStart, valueEnd - valueStart, value);
}

// Every "name=value;" that the response sets, in header order. The header
// name is matched in any letter case: HTTP/2, which libcurl negotiates for
// https, delivers every header name in lower case. Attributes are ignored.
void MergeSetCookies(const QByteArray& headers, QString& cookie)
{
    static const QRegularExpression setCookie(
        QStringLiteral("^Set-Cookie:[ \\t]*([^\\r\\n]*?)=([^\\r\\n]*?);"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    const QString text = ANSI2W(headers, CP_GBK);
    for (auto it = setCookie.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        if (!name.isEmpty())
            SetCookiePair(cookie, name, match.captured(2));
    }
}

// One request to one URL; redirects are left to the caller.
Exchange ExchangeOnce(Method method, const QString& url, const QString& form, QString* cookie)
{
    Exchange exchange;
    // Declared first so that it outlives the handle that points at it.
    const HeaderList headerList = RequestHeaders();
    EasyHandle easy(curl_easy_init());
    MultiHandle multi(curl_multi_init());
    if (!headerList || !easy || !multi) {
        exchange.result = REQUEST_NO_INSTANCE;
        return exchange;
    }
    CURL* const e = easy.get();

    const QByteArray target = EncodeFullURI(url).toUtf8();
    curl_easy_setopt(e, CURLOPT_URL, target.constData());
    // Any other scheme would let a link or a Location header read local files.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);

    QByteArray headers;
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &AppendToBuffer);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &headers);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &AppendToBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &exchange.body);

    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");

    if (method == Method::Post) {
        const QByteArray body = EncodeFullURI(form).toUtf8();
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.constData());
    }

    QByteArray cookieHeader;
    if (cookie != nullptr && !cookie->isEmpty()) {
        cookieHeader = W2ANSI(*cookie, CP_GBK);
        curl_easy_setopt(e, CURLOPT_COOKIE, cookieHeader.constData());
    }

    {
        MultiAttachment attachment(multi.get(), e);
        if (!attachment.attached()) {
            exchange.result = REQUEST_NO_INSTANCE;
            return exchange;
        }
        // Registered before the first byte goes out, so that no request
        // starts once its thread's work has been stopped.
        const CRequestWait wait(multi.get());
        // A stopped request ends as a timed-out one: no answer, nothing done.
        if (!wait.Allowed() || WaitForTransfer(multi.get(), std::chrono::steady_clock::now(), wait) != WaitEnd::Finished) {
            exchange.result = REQUEST_TIMEOUT;
            return exchange;
        }
        // A transfer cut off half-way is no answer: a truncated body must not
        // pass for the whole one.
        if (TransferOutcome(multi.get()) != CURLE_OK) {
            exchange.body.clear();
            exchange.complete = false;
        }
    }

    // Before the status is looked at, so that cookies set by a redirect
    // travel on with the redirected request.
    if (cookie != nullptr)
        MergeSetCookies(headers, *cookie);

    if (curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &exchange.status) != CURLE_OK)
        exchange.status = 200;
    char* location = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr)
        exchange.redirectTarget = QString::fromUtf8(location);
    char* contentType = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType != nullptr)
        exchange.charset = CharsetOf(contentType);
    return exchange;
}

// A host written as an IPv4 or IPv6 address.
bool IsAddress(const QString& host)
{
    return host.contains(u':') ||
           std::all_of(host.begin(), host.end(), [](QChar ch) { return ch == u'.' || (ch >= u'0' && ch <= u'9'); });
}

// host is domain or one of its subdomains.
bool WithinDomain(const QString& host, const QString& domain)
{
    return host == domain || host.endsWith(u'.' + domain);
}

bool IsRedirect(long status)
{
    return status >= 300 && status <= 399;
}

// The whole request: redirects are followed with the same method and body,
// each with a time limit of its own, up to HTTP_MAX_REDIRECTS in a row so
// that a server sending us round in circles cannot hold the caller forever.
Exchange Request(Method method, QString url, const QString& form, QString* cookie)
{
    const QString firstUrl = url;
    for (int redirects = 0;; ++redirects) {
        QString* const sent = redirects == 0 || CookieFollowsRedirect(firstUrl, url) ? cookie : nullptr;
        Exchange exchange = ExchangeOnce(method, url, form, sent);
        if (exchange.result != REQUEST_OK || !IsRedirect(exchange.status))
            return exchange;
        // A form may carry the account's secrets as the cookie does: it is
        // not posted again to a host outside the site.
        const bool formLeavesSite =
            method == Method::Post && !CookieFollowsRedirect(firstUrl, exchange.redirectTarget);
        if (exchange.redirectTarget.isEmpty() || redirects == HTTP_MAX_REDIRECTS || formLeavesSite) {
            exchange.result = REQUEST_REDIRECT_FAILED;
            return exchange;
        }
        url = exchange.redirectTarget;
    }
}

QString DecodeBody(const QByteArray& body, const QString& charset)
{
    if (charset == u"utf-8" || charset == u"utf8")
        return ANSI2W(body, CP_UTF8);
    if (charset == u"gbk" || charset == u"gb2312" || charset == u"gb18030")
        return ANSI2W(body, CP_GBK);
    return ANSI2W(body, CP_1252);
}

QString RequestText(Method method, const QString& url, const QString& form, QString* cookie)
{
    const Exchange exchange = Request(method, url, form, cookie);
    switch (exchange.result) {
    case REQUEST_OK:
        return DecodeBody(exchange.body, exchange.charset);
    case REQUEST_NO_INSTANCE:
        return HTTP_NO_INSTANCE_TEXT;
    case REQUEST_TIMEOUT:
        return HTTP_TIMEOUT_TEXT;
    case REQUEST_REDIRECT_FAILED:
        return HTTP_REDIRECT_FAILED_TEXT;
    }
    return {};
}

}  // namespace

QString HTTPGet(const QString& url, QString* cookie)
{
    return RequestText(Method::Get, url, QString(), cookie);
}

QString HTTPPost(const QString& url, const QString& data, QString* cookie)
{
    return RequestText(Method::Post, url, data, cookie);
}

HTTPRequestResult HTTPGetRaw(const QString& url, QByteArray* body, QString* cookie, int* status)
{
    Exchange exchange = Request(Method::Get, url, QString(), cookie);
    if (exchange.result == REQUEST_OK && body != nullptr)
        *body = std::move(exchange.body);
    if (exchange.result == REQUEST_OK && status != nullptr)
        *status = exchange.complete ? int(exchange.status) : 0;
    return exchange.result;
}

bool CookieFollowsRedirect(const QString& fromUrl, const QString& toUrl)
{
    const QString from = QUrl(fromUrl).host().toLower();
    const QString to = QUrl(toUrl).host().toLower();
    if (from.isEmpty() || to.isEmpty())
        return false;
    if (IsAddress(from) || IsAddress(to))
        return from == to;
    if (WithinDomain(to, from))
        return true;
    const qsizetype dot = from.indexOf(u'.');
    const QString parent = dot < 0 ? QString() : from.mid(dot + 1);
    return parent.contains(u'.') && WithinDomain(to, parent);
}

void SetHTTPTimeLimit(int milliseconds)
{
    s_timeLimitMs.store(milliseconds > 0 ? milliseconds : HTTP_DEFAULT_TIME_LIMIT_MS);
}

int GetHTTPTimeLimit()
{
    return s_timeLimitMs.load();
}
