/*
 * Sends the tests' HTTP requests to a local port and takes apart the pages and forms that go back
 * and forth. A request builds a fresh connection and comes back as a plain Reply, so nothing is
 * shared between calls. Page text goes through cutting, then unescaping, then JSON parsing; that
 * order matters, because the cutting relies on quotes still being escaped. The cutting helpers
 * report a missing marker as an empty string, which looks the same as an empty match.
 */
#include "SimTestSupport.h"

#include <httplib.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace simtest {

// Names are stored in lower case, so "Content-Type" finds nothing while "content-type" does. A
// missing header gives an empty string; for a repeated one a single value comes back, and the
// others have to be read from headers.
std::string Reply::Header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

namespace {

// Without a result the Reply keeps its defaults, answered false and status 0. An error status such
// as 404 still counts as answered.
Reply FromResult(const httplib::Result& res) {
    Reply r;
    if (!res)
        return r;
    r.answered = true;
    r.status = res->status;
    r.body = res->body;
    for (const auto& [name, value] : res->headers) {
        std::string lower = name;
        // The unsigned char parameter matters: std::tolower is undefined for the negative values
        // that bytes above 127 can have as plain char.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        r.headers.emplace(lower, value);
    }
    return r;
}

httplib::Client MakeClient(int port, int timeLimitMs) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(0, timeLimitMs * 1000);
    // The limit is split into seconds and microseconds: 1500 ms becomes 1 s and 500000 µs. It
    // bounds the wait for data, not the whole exchange.
    client.set_read_timeout(timeLimitMs / 1000, (timeLimitMs % 1000) * 1000);
    // A compressed body reaches the test as it was sent, so its bytes and its encoding header
    // still belong together.
    client.set_decompress(false);
    return client;
}

}  // namespace

Reply Client::Get(const std::string& target, const std::string& cookie,
                  const std::map<std::string, std::string>& headers) const {
    httplib::Client client = MakeClient(m_port, m_timeLimitMs);
    httplib::Headers h;
    if (!cookie.empty())
        h.emplace("Cookie", cookie);
    for (const auto& [name, value] : headers)
        h.emplace(name, value);
    return FromResult(client.Get(target.c_str(), h));
}

// The form goes out as given, so its values must already be percent-encoded, for instance by
// Encode or SignedForm.
Reply Client::Post(const std::string& target, const std::string& form, const std::string& cookie) const {
    httplib::Client client = MakeClient(m_port, m_timeLimitMs);
    httplib::Headers h;
    if (!cookie.empty())
        h.emplace("Cookie", cookie);
    return FromResult(client.Post(target.c_str(), h, form, "application/x-www-form-urlencoded"));
}

forumsim::SimulatorOptions SmallForum(uint64_t seed, int threads) {
    forumsim::SimulatorOptions options;
    options.seed = seed;
    options.forums = {{FORUM, threads}};
    options.serverThreads = 8;
    return options;
}

// Works byte by byte on UTF-8, so one Chinese character becomes three escapes: 吧 gives %E5%90%A7.
// A space becomes %20 and not a plus sign.
std::string Encode(const std::string& utf8) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : utf8) {
        if (std::isalnum(c) || std::strchr("-_.!~*'()", c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string Between(const std::string& s, const std::string& left, const std::string& right) {
    size_t l = s.find(left);
    if (l == std::string::npos)
        return {};
    l += left.size();
    size_t r = s.find(right, l);
    return r == std::string::npos ? std::string() : s.substr(l, r - l);
}

// Like Between, but the markers stay in the result: for "a[b]c" with "[" and "]" Between gives "b"
// and this gives "[b]".
std::string BetweenWith(const std::string& s, const std::string& left, const std::string& right) {
    size_t l = s.find(left);
    if (l == std::string::npos)
        return {};
    size_t r = s.find(right, l + left.size());
    return r == std::string::npos ? std::string() : s.substr(l, r + right.size() - l);
}

// N separators give N+1 pieces, empty ones included: "a,b," gives "a", "b" and "". There is always
// at least one piece, which the callers that erase the first one rely on. The separator must not
// be empty, or start would never move on.
std::vector<std::string> Split(const std::string& s, const std::string& separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t at = s.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(s.substr(start));
            return pieces;
        }
        pieces.push_back(s.substr(start, at - start));
        start = at + separator.size();
    }
}

std::string HtmlUnescape(std::string s) {
    // The order counts: &amp; comes last, so "&amp;lt;" becomes "&lt;" as it should. Replaced
    // first, it would produce a new entity that a later pass turned into "<".
    const std::pair<const char*, const char*> entities[] = {
        {"&nbsp;", " "}, {"&quot;", "\""}, {"&#039;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"},
    };
    for (const auto& [entity, text] : entities) {
        std::string out;
        size_t pos = 0;
        for (size_t at; (at = s.find(entity, pos)) != std::string::npos; pos = at + std::strlen(entity))
            out += s.substr(pos, at - pos) + text;
        s = out + s.substr(pos);
    }
    return s;
}

// Puts the text in quotes and lets the JSON parser decode the escapes. Text that is not a valid
// JSON string body, such as one with a bare double quote, gives an empty string.
std::string JsUnescape(const std::string& s) {
    std::string json = "\"" + s + "\"";
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    return doc.IsString() ? doc.GetString() : std::string();
}

bool ParseObject(const std::string& json, rapidjson::Document& doc) {
    doc.Parse(json.data(), json.size());
    return !doc.HasParseError() && doc.IsObject();
}

// GB18030 contains GBK, so this decoder reads GBK pages unchanged.
std::string GbkToUtf8(const std::string& gbk) {
    QStringDecoder decoder("GB18030");
    QString text = decoder(QByteArray(gbk.data(), static_cast<qsizetype>(gbk.size())));
    return text.toUtf8().toStdString();
}

std::string Md5Upper(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Md5)
        .toHex()
        .toUpper()
        .toStdString();
}

// The form and the signed text differ: fields {a, 1} and {b, "x y"} send "a=1&b=x%20y" but sign
// "a=1b=x y" followed by the key, without separators or encoding. The field order therefore
// changes the signature.
std::string SignedForm(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& key) {
    std::string form, signing;
    for (const auto& [name, value] : fields) {
        if (!form.empty())
            form += '&';
        form += name + "=" + Encode(value);
        signing += name + "=" + value;
    }
    return form + "&sign=" + Md5Upper(signing + key);
}

std::vector<std::string> ThreadListPieces(const std::string& page) {
    std::vector<std::string> pieces = Split(page, "<li class=\" j_thread_list");
    pieces.erase(pieces.begin());
    // The last entry runs on to the end of the page, so it is cut at the list's bottom marker. If
    // the marker is missing the entry becomes empty, rather than carrying the rest of the page
    // along.
    if (!pieces.empty()) {
        size_t bottom = pieces.back().find("<div class=\"thread_list_bottom");
        pieces.back() = bottom == std::string::npos ? std::string() : pieces.back().substr(0, bottom);
    }
    return pieces;
}

std::vector<std::string> PostPieces(const std::string& page) {
    std::vector<std::string> pieces = Split(page, "<div class=\"l_post");
    pieces.erase(pieces.begin());
    return pieces;
}

// The attribute is cut out before unescaping, since an unescaped apostrophe inside the record
// would end it early. Without the attribute the text is empty, parsing fails and the result is
// false.
bool Record(const std::string& piece, rapidjson::Document& doc) {
    return ParseObject(HtmlUnescape(Between(piece, "data-field='", "'")), doc);
}

// pn is a thread offset: 50 asks for the second list page.
std::string ForumPath(const std::string& forum, size_t pn) {
    return "/f?ie=utf-8&kw=" + Encode(forum) + "&pn=" + std::to_string(pn);
}

}  // namespace simtest
