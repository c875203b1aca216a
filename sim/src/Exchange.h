#pragma once
// One request as the endpoints see it and the answer they give, free of the
// HTTP library: the server fills a Request from the wire and writes the
// Answer back (with faults, encoding and compression applied there).

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace forumsim {

struct AccountData;

struct Request {
    std::string method;
    std::string path;      // percent-decoded
    std::string rawQuery;  // as received, without "?"
    std::string body;      // as received
    // Query and form fields in arrival order, names and values decoded to
    // UTF-8 (UTF-8 when valid, else GBK).
    std::vector<std::pair<std::string, std::string>> query;
    std::vector<std::pair<std::string, std::string>> form;
    // Form fields decoded to bytes only, as the client's signature sees them.
    std::vector<std::pair<std::string, std::string>> formBytes;
    std::map<std::string, std::string> cookies;
    bool acceptsGzip = false;
    // The account the BDUSS cookie identifies, or null.
    AccountData* account = nullptr;

    // First value of a field; empty when absent.
    const std::string& Query(const std::string& name) const;
    const std::string& Form(const std::string& name) const;
    bool HasForm(const std::string& name) const;
    // Query or form field, as a web form may send either.
    const std::string& Field(const std::string& name) const;
};

struct Answer {
    int status = 200;
    std::string contentType;  // without charset
    std::string body;         // UTF-8 for text answers
    bool text = true;         // carries a charset
    bool htmlPage = false;    // a web page: served in the page encoding set by the faults
    std::vector<std::pair<std::string, std::string>> headers;
    std::string code;    // the service's result code, journaled
    std::string detail;  // what was done, journaled
    bool compress = false;  // gzip for clients that accept it
};

Answer HtmlAnswer(std::string body, int status = 200);
Answer JsonAnswer(std::string body);
Answer BinaryAnswer(std::string body, std::string contentType);
Answer NotFoundAnswer();
Answer RedirectAnswer(const std::string& location);

// "k=v&k=v" into decoded pairs.
void ParseFields(const std::string& raw, bool plusIsSpace, std::vector<std::pair<std::string, std::string>>& utf8,
                 std::vector<std::pair<std::string, std::string>>* bytes);
void ParseCookies(const std::string& header, std::map<std::string, std::string>& cookies);

// Whole decimal numbers; fallback when the text is not one.
int64_t ToInt(const std::string& s, int64_t fallback = 0);
uint64_t ToUint(const std::string& s, uint64_t fallback = 0);

}  // namespace forumsim
