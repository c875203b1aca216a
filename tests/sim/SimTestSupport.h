#pragma once
// What the forumsim tests share: a small seeded forum, a plain HTTP client
// on 127.0.0.1, and the cutting and unescaping the readers do, written here
// independently of the simulator's own code.

#include <forumsim/Simulator.h>

#include <rapidjson/document.h>

#include <map>
#include <string>
#include <vector>

namespace simtest {

struct Reply {
    bool answered = false;  // false: no answer within the client's time limit
    int status = 0;
    std::string body;
    std::multimap<std::string, std::string> headers;  // names lower-cased
    std::string Header(const std::string& lowerName) const;
};

class Client {
public:
    explicit Client(int port, int timeLimitMs = 5000) : m_port(port), m_timeLimitMs(timeLimitMs) {}
    Reply Get(const std::string& target, const std::string& cookie = {},
              const std::map<std::string, std::string>& headers = {}) const;
    Reply Post(const std::string& target, const std::string& form, const std::string& cookie = {}) const;

private:
    int m_port;
    int m_timeLimitMs;
};

// A forum small enough to seed in milliseconds, big enough for three list
// pages and a thread of many post pages.
forumsim::SimulatorOptions SmallForum(uint64_t seed = 7, int threads = 220);
inline const std::string FORUM = "模拟吧";

std::string Encode(const std::string& utf8);  // encodeURIComponent
std::string Between(const std::string& s, const std::string& left, const std::string& right);
std::string BetweenWith(const std::string& s, const std::string& left, const std::string& right);
std::vector<std::string> Split(const std::string& s, const std::string& separator);
std::string HtmlUnescape(std::string s);
// JSON escapes of the page scripts (\uXXXX with surrogate pairs).
std::string JsUnescape(const std::string& s);
bool ParseObject(const std::string& json, rapidjson::Document& doc);
std::string GbkToUtf8(const std::string& gbk);
std::string Md5Upper(const std::string& bytes);

// A signed client-API form: fields in the order given, then "&sign=".
std::string SignedForm(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& key);

// A forum page cut into its thread-list entries and a post page into its
// floors, as the web reader cuts them (the page head left out).
std::vector<std::string> ThreadListPieces(const std::string& page);
std::vector<std::string> PostPieces(const std::string& page);
// The data record of an entry or floor, unescaped and parsed.
bool Record(const std::string& piece, rapidjson::Document& doc);

std::string ForumPath(const std::string& forum, size_t pn = 0);

}  // namespace simtest
