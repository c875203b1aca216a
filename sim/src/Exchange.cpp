/*
 * Splits raw query, form and cookie text into fields, looks fields up by name and makes the basic
 * HTTP answers. ParseFields and ParseCookies add to containers the caller supplies, and Request's
 * lookups read its field lists. A lookup that finds nothing returns an empty string and the number
 * parsers return a fallback, so callers get a usable value without an exception for malformed
 * text.
 */
#include "Exchange.h"

#include "Encoding.h"

#include <charconv>

namespace forumsim {

namespace {

const std::string EMPTY;

// The result refers into fields or to EMPTY, so it must not be kept longer than the fields. The
// first of several equal names wins. A missing field and an empty one look the same here; HasForm
// tells them apart for form fields.
const std::string& FirstOf(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& name) {
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    return EMPTY;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

const std::string& Request::Query(const std::string& name) const { return FirstOf(query, name); }
const std::string& Request::Form(const std::string& name) const { return FirstOf(form, name); }

bool Request::HasForm(const std::string& name) const {
    for (const auto& field : form)
        if (field.first == name)
            return true;
    return false;
}

// An empty form value counts as absent, so the query value is used then too.
const std::string& Request::Field(const std::string& name) const {
    const std::string& v = Form(name);
    return v.empty() ? Query(name) : v;
}

Answer HtmlAnswer(std::string body, int status) {
    Answer a;
    a.status = status;
    a.contentType = "text/html";
    a.body = std::move(body);
    a.htmlPage = true;
    return a;
}

Answer JsonAnswer(std::string body) {
    Answer a;
    a.contentType = "application/json";
    a.body = std::move(body);
    return a;
}

Answer BinaryAnswer(std::string body, std::string contentType) {
    Answer a;
    a.contentType = std::move(contentType);
    a.body = std::move(body);
    a.text = false;
    return a;
}

Answer NotFoundAnswer() {
    Answer a;
    a.status = 404;
    a.contentType = "text/html";
    a.body = "<html><head><title>404 Not Found</title></head><body><h1>404 Not Found</h1></body></html>";
    return a;
}

Answer RedirectAnswer(const std::string& location) {
    Answer a;
    a.status = 302;
    a.contentType = "text/html";
    a.headers.emplace_back("Location", location);
    return a;
}

// Empty parts are skipped and a name without '=' gets an empty value: a=1&&b gives a with 1 and b
// with nothing. The bytes list, when wanted, gets the same fields in the same order without
// charset conversion.
void ParseFields(const std::string& raw, bool plusIsSpace, std::vector<std::pair<std::string, std::string>>& utf8,
                 std::vector<std::pair<std::string, std::string>>* bytes) {
    size_t pos = 0;
    while (pos <= raw.size()) {
        size_t amp = raw.find('&', pos);
        if (amp == std::string::npos)
            amp = raw.size();
        std::string_view pair(raw.data() + pos, amp - pos);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            std::string_view name = pair.substr(0, eq);
            std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
            utf8.emplace_back(DecodeValue(name, plusIsSpace), DecodeValue(value, plusIsSpace));
            if (bytes)
                bytes->emplace_back(PercentDecode(name, plusIsSpace), PercentDecode(value, plusIsSpace));
        }
        pos = amp + 1;
    }
}

// Values are stored without percent-decoding. Parts with no '=' or no name are dropped, and the
// last of several equal names wins.
void ParseCookies(const std::string& header, std::map<std::string, std::string>& cookies) {
    size_t pos = 0;
    while (pos < header.size()) {
        size_t semi = header.find(';', pos);
        if (semi == std::string::npos)
            semi = header.size();
        std::string_view pair = Trim(std::string_view(header).substr(pos, semi - pos));
        size_t eq = pair.find('=');
        if (eq != std::string_view::npos && eq > 0)
            cookies[std::string(pair.substr(0, eq))] = std::string(pair.substr(eq + 1));
        pos = semi + 1;
    }
}

// The whole string must be one number in range: an empty string, "12x", " 5", "+5" or an
// overflowing value gives the fallback.
int64_t ToInt(const std::string& s, int64_t fallback) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return (ec == std::errc() && end == s.data() + s.size() && !s.empty()) ? v : fallback;
}

// Works as ToInt does, but a minus sign is refused too, so "-1" gives the fallback instead of
// wrapping round.
uint64_t ToUint(const std::string& s, uint64_t fallback) {
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return (ec == std::errc() && end == s.data() + s.size() && !s.empty()) ? v : fallback;
}

}  // namespace forumsim
