#pragma once
// The only way to the network. Failures come back in-band: the text
// functions answer "timeout", "failed to create instance" or
// "failed to redirect" instead of a body.

#include <QByteArray>
#include <QString>

enum HTTPRequestResult {
    REQUEST_OK = 0,
    REQUEST_NO_INSTANCE = 1,
    REQUEST_TIMEOUT = 2,
    REQUEST_REDIRECT_FAILED = 3,
};

extern const QString HTTP_TIMEOUT_TEXT;          // "timeout"
extern const QString HTTP_NO_INSTANCE_TEXT;      // "failed to create instance"
extern const QString HTTP_REDIRECT_FAILED_TEXT;  // "failed to redirect"

// Time limit of one request (each redirect starts a new one).
constexpr int HTTP_DEFAULT_TIME_LIMIT_MS = 10000;
// Redirects followed in a row before "failed to redirect".
constexpr int HTTP_MAX_REDIRECTS = 10;

// cookie: "name=value;" pairs back to back, sent as the Cookie header and
// updated in place from Set-Cookie headers; may be null. Callers sharing one
// cookie text between threads serialise the requests that pass it.
// A connection that fails or breaks off answers REQUEST_OK with an empty body;
// 4xx and 5xx pages are answers like any other. Only http and https are fetched.
// A request made under a stopped CRequestStop (RequestStop.h) is aborted at
// once, or never sent, and answers as a timeout.
QString HTTPGet(const QString& url, QString* cookie = nullptr);
QString HTTPPost(const QString& url, const QString& data, QString* cookie = nullptr);
// The body bytes undecoded; body untouched unless REQUEST_OK. status, when
// given, receives the HTTP status of the last answer (after redirects) on
// REQUEST_OK, 0 when no answer came: a 404 page is a body like any other,
// and only the status tells it from the file asked for.
HTTPRequestResult HTTPGetRaw(const QString& url, QByteArray* body, QString* cookie = nullptr, int* status = nullptr);

// Whether the cookie goes on with a redirect from fromUrl to toUrl: only
// within the site first asked, as a browser keeps a domain's cookies to it:
// the same host, its subdomains, or the other subdomains of its parent domain
// when that has two labels or more (tieba.example.com to passport.example.com,
// not example.com to other.com). A host given as an address only to itself.
// Set-Cookie headers of other hosts are not taken either, and a form is not
// posted again to them: such a POST ends as "failed to redirect".
bool CookieFollowsRedirect(const QString& fromUrl, const QString& toUrl);

// Tests shorten the limit so that a server that never answers costs little time.
// Zero or less restores HTTP_DEFAULT_TIME_LIMIT_MS.
void SetHTTPTimeLimit(int milliseconds);
int GetHTTPTimeLimit();
