#include "ControlJson.h"

#include "Encoding.h"

#include <rapidjson/document.h>

#include <stdexcept>

namespace forumsim {

namespace {

// A small writer of one JSON object.
class Obj {
public:
    Obj& Str(const char* key, const std::string& value) {
        Key(key);
        AppendJsonQuoted(m_out, value);
        return *this;
    }
    Obj& Num(const char* key, long long value) {
        Key(key);
        m_out += std::to_string(value);
        return *this;
    }
    // Kept apart from Num because 64-bit ids above 9223372036854775807 would turn negative there.
    Obj& Unsigned(const char* key, unsigned long long value) {
        Key(key);
        m_out += std::to_string(value);
        return *this;
    }
    // std::to_string writes six decimals, so 0.25 becomes 0.250000 and 0.0000001 becomes 0.000000.
    Obj& Real(const char* key, double value) {
        Key(key);
        m_out += std::to_string(value);
        return *this;
    }
    Obj& Bool(const char* key, bool value) {
        Key(key);
        m_out += value ? "true" : "false";
        return *this;
    }
    // Inserts json without quoting or escaping, so it must already be one complete JSON value,
    // such as the result of Array or PiecesJson. Plain text passed here would break the document.
    Obj& Raw(const char* key, const std::string& json) {
        Key(key);
        m_out += json;
        return *this;
    }
    // Returns a new string and leaves m_out open; an object with no members gives {}. The returned
    // string outlives the temporary Obj that the chained calls below are made on.
    std::string Done() { return m_out + "}"; }

private:
    // Starts a member. The opening brace makes m_out one character long, so a longer string means
    // a member is already there and a comma is due: Str("a", "x") and then Num("b", 2) build
    // {"a":"x","b":2 before Done closes it. The key is not escaped, so it must hold no quote,
    // backslash or control character.
    void Key(const char* key) {
        m_out += m_out.size() > 1 ? ",\"" : "\"";
        m_out += key;
        m_out += "\":";
    }
    std::string m_out = "{";
};

// A JSON array of one element per item, each written by element(item).
template <class Items, class Element>
std::string Array(const Items& items, Element element) {
    // The results are joined as they come, so element must return finished JSON. An empty
    // container gives [].
    std::string out = "[";
    bool first = true;
    for (const auto& item : items) {
        if (!first)
            out += ',';
        first = false;
        out += element(item);
    }
    return out + "]";
}

// With no default in the switch, compilers can warn when a new PieceType lacks a name. A value
// outside the enumerators reads as "text".
std::string PieceTypeName(PieceType type) {
    switch (type) {
    case PieceType::Text: return "text";
    case PieceType::Link: return "link";
    case PieceType::Smiley: return "smiley";
    case PieceType::Picture: return "picture";
    case PieceType::Mention: return "mention";
    case PieceType::Flash: return "flash";
    case PieceType::Voice: return "voice";
    }
    return "text";
}

std::string PiecesJson(const std::vector<Piece>& content) {
    return Array(content, [](const Piece& piece) {
        Obj o;
        o.Str("type", PieceTypeName(piece.type)).Str("text", piece.text).Unsigned("number", piece.number);
        // Other pieces have no "picture" key at all, so a reader must not count on it.
        if (piece.type == PieceType::Picture)
            o.Str("picture", PictureKindName(piece.picture));
        return o.Done();
    });
}

std::string StringList(const std::vector<std::string>& items) {
    return Array(items, [](const std::string& item) {
        std::string quoted;
        AppendJsonQuoted(quoted, item);
        return quoted;
    });
}

}  // namespace

std::string ToJson(const AccountRecord& r) {
    return Obj()
        .Str("userName", r.userName)
        .Unsigned("userId", r.userId)
        .Str("role", RoleName(r.role))
        .Str("bduss", r.bduss)
        .Str("stoken", r.stoken)
        .Str("tbs", r.tbs)
        .Str("password", r.password)
        .Str("cookie", r.Cookie())
        .Done();
}

std::string ToJson(const UserRecord& r) {
    return Obj()
        .Unsigned("id", r.id)
        .Str("name", r.name)
        .Str("nameShow", r.nameShow)
        .Str("portrait", r.portrait)
        .Str("signature", r.signature)
        .Str("signaturePicture", r.signaturePicture)
        .Num("level", r.level)
        .Bool("member", r.member)
        .Done();
}

std::string ToJson(const ForumRecord& r) {
    const std::string roles = Array(r.roles, [](const auto& role) {
        return Obj().Str("user", role.first).Str("role", RoleName(role.second)).Done();
    });
    const std::string blacklist = Array(r.blacklist, [](const auto& id) { return std::to_string(id); });
    const std::string bans = Array(r.bans, [](const BanRecord& b) {
        return Obj()
            .Str("user", b.userName)
            .Num("user_id", b.userId)
            .Num("days", b.days)
            .Str("reason", b.reason)
            .Num("time", b.time)
            .Str("by", b.by)
            .Str("through", b.through)
            .Done();
    });
    return Obj()
        .Unsigned("fid", r.fid)
        .Str("name", r.name)
        .Raw("roles", roles)
        .Unsigned("members", r.members)
        .Raw("blacklist", blacklist)
        .Raw("bans", bans)
        .Unsigned("liveThreads", r.liveThreads)
        .Done();
}

// The label is written with SpamKindName, whose names ParseSpamKind compares against, so a label
// taken from this output can be sent back.
std::string ToJson(const ThreadRecord& r) {
    return Obj()
        .Unsigned("tid", r.tid)
        .Unsigned("fid", r.fid)
        .Str("title", r.title)
        .Str("author", r.author)
        .Unsigned("authorId", r.authorId)
        .Num("createTime", r.createTime)
        .Num("lastReplyTime", r.lastReplyTime)
        .Str("lastReplyer", r.lastReplyer)
        .Unsigned("replyNum", r.replyNum)
        .Unsigned("totalPages", r.totalPages)
        .Bool("top", r.top)
        .Bool("good", r.good)
        .Bool("deleted", r.deleted)
        .Str("label", SpamKindName(r.label))
        .Done();
}

// The content goes out as nested JSON through Raw, since Str would turn the list into one quoted
// string. webHtml and plainText are real strings and need the escaping Str gives them.
std::string ToJson(const PostRecord& r) {
    return Obj()
        .Unsigned("pid", r.pid)
        .Unsigned("tid", r.tid)
        .Unsigned("floor", r.floor)
        .Str("author", r.author)
        .Unsigned("authorId", r.authorId)
        .Str("authorNameShow", r.authorNameShow)
        .Num("level", r.level)
        .Num("time", r.time)
        .Raw("content", PiecesJson(r.content))
        .Str("webHtml", r.webHtml)
        .Str("plainText", r.plainText)
        .Unsigned("liveSubPosts", r.liveSubPosts)
        .Bool("deleted", r.deleted)
        .Str("label", SpamKindName(r.label))
        .Done();
}

std::string ToJson(const SubPostRecord& r) {
    return Obj()
        .Unsigned("cid", r.cid)
        .Unsigned("pid", r.pid)
        .Unsigned("tid", r.tid)
        .Str("author", r.author)
        .Unsigned("authorId", r.authorId)
        .Str("authorNameShow", r.authorNameShow)
        .Num("time", r.time)
        .Raw("content", PiecesJson(r.content))
        .Str("webHtml", r.webHtml)
        .Str("plainText", r.plainText)
        .Bool("deleted", r.deleted)
        .Str("label", SpamKindName(r.label))
        .Done();
}

std::string ToJson(const LabeledItem& r) {
    return Obj()
        .Str("kind", ItemKindName(r.kind))
        .Unsigned("tid", r.tid)
        .Unsigned("id", r.id)
        .Str("author", r.author)
        .Str("label", SpamKindName(r.label))
        .Bool("deleted", r.deleted)
        .Done();
}

std::string ToJson(const SpamLifetime& r) {
    return Obj()
        .Str("kind", ItemKindName(r.kind))
        .Unsigned("tid", r.tid)
        .Unsigned("id", r.id)
        .Str("label", SpamKindName(r.label))
        .Num("appearedMs", r.appearedMs)
        .Num("goneMs", r.goneMs)
        .Done();
}

std::string ToJson(const JournalEntry& r) {
    return Obj()
        .Unsigned("seq", r.seq)
        .Num("timeMs", r.timeMs)
        .Str("role", r.role)
        .Str("endpoint", r.endpoint)
        .Str("method", r.method)
        .Str("path", r.path)
        .Str("query", r.query)
        .Str("body", r.body)
        .Str("user", r.user)
        .Num("status", r.status)
        .Str("code", r.code)
        .Str("detail", r.detail)
        .Done();
}

std::string ToJson(const SpamProfile& r) {
    return Obj()
        .Raw("keywords", StringList(r.keywords))
        .Raw("patterns", StringList(r.patterns))
        .Str("referencePictureUrl", r.referencePictureUrl)
        .Done();
}

std::string ToJson(const FaultSettings& r) {
    return Obj()
        .Num("latencyMs", r.latencyMs)
        .Num("jitterMs", r.jitterMs)
        .Real("noAnswerShare", r.noAnswerShare)
        .Num("holdMs", r.holdMs)
        .Real("malformedShare", r.malformedShare)
        .Str("forcedModerationCode", r.forcedModerationCode)
        .Num("forcedModerationCount", r.forcedModerationCount)
        .Num("minDeleteIntervalMs", r.minDeleteIntervalMs)
        .Real("deleteRatePerMinute", r.deleteRatePerMinute)
        .Num("deleteBurst", r.deleteBurst)
        .Bool("gzip", r.gzip)
        .Str("pageEncoding", r.pageEncoding == PageEncoding::Gbk ? "gbk" : "utf-8")
        .Str("lineBreak", r.lineBreak)
        .Raw("endpoints", StringList(r.endpoints))
        .Done();
}

// std::map iterates in key order, so the members come out sorted by name, and an empty map gives
// {}. The names go in as unescaped keys.
std::string ToJson(const std::map<std::string, uint64_t>& counts) {
    Obj o;
    for (const auto& [name, count] : counts)
        o.Unsigned(name.c_str(), count);
    return o.Done();
}

// Tries the short word and the RoleName text of each table entry in turn and returns the first
// match. The comparison is exact, including case and spaces.
Role ParseRole(const std::string& text) {
    const std::pair<const char*, Role> names[] = {
        {"chief", Role::Chief}, {"junior", Role::Junior}, {"voice", Role::VoiceEditor},
        {"picture", Role::PictureEditor}, {"none", Role::None}, {"", Role::None},
    };
    // None is matched only by "none" or an empty string; the guard keeps RoleName(Role::None) out
    // of the comparison.
    for (const auto& [name, role] : names)
        if (text == name || (role != Role::None && text == RoleName(role)))
            return role;
    throw std::invalid_argument("unknown role " + text);
}

SpamKind ParseSpamKind(const std::string& text) {
    for (SpamKind kind : {SpamKind::None, SpamKind::Keyword, SpamKind::Regex, SpamKind::Picture, SpamKind::LowLevel,
                          SpamKind::QRCode})
        if (text == SpamKindName(kind))
            return kind;
    if (text.empty())
        return SpamKind::None;
    throw std::invalid_argument("unknown label " + text);
}

void MergeFaults(const std::string& json, FaultSettings& faults) {
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    if (doc.HasParseError() || !doc.IsObject())
        throw std::invalid_argument("the fault settings must be a JSON object");
    auto integer = [&](const char* key, int& target) {
        if (doc.HasMember(key)) {
            if (!doc[key].IsInt())
                throw std::invalid_argument(std::string(key) + " must be a whole number");
            target = doc[key].GetInt();
        }
    };
    auto share = [&](const char* key, double& target) {
        if (doc.HasMember(key)) {
            if (!doc[key].IsNumber() || doc[key].GetDouble() < 0 || doc[key].GetDouble() > 1)
                throw std::invalid_argument(std::string(key) + " must be a number from 0 to 1");
            target = doc[key].GetDouble();
        }
    };
    auto text = [&](const char* key, std::string& target) {
        if (doc.HasMember(key)) {
            if (!doc[key].IsString())
                throw std::invalid_argument(std::string(key) + " must be a string");
            target = doc[key].GetString();
        }
    };
    integer("latencyMs", faults.latencyMs);
    integer("jitterMs", faults.jitterMs);
    share("noAnswerShare", faults.noAnswerShare);
    integer("holdMs", faults.holdMs);
    share("malformedShare", faults.malformedShare);
    text("forcedModerationCode", faults.forcedModerationCode);
    integer("forcedModerationCount", faults.forcedModerationCount);
    integer("minDeleteIntervalMs", faults.minDeleteIntervalMs);
    if (doc.HasMember("deleteRatePerMinute")) {
        if (!doc["deleteRatePerMinute"].IsNumber() || doc["deleteRatePerMinute"].GetDouble() < 0)
            throw std::invalid_argument("deleteRatePerMinute must be a number, 0 or more");
        faults.deleteRatePerMinute = doc["deleteRatePerMinute"].GetDouble();
    }
    integer("deleteBurst", faults.deleteBurst);
    if (faults.deleteBurst < 1)
        throw std::invalid_argument("deleteBurst must be 1 or more");
    text("lineBreak", faults.lineBreak);
    if (doc.HasMember("gzip")) {
        if (!doc["gzip"].IsBool())
            throw std::invalid_argument("gzip must be true or false");
        faults.gzip = doc["gzip"].GetBool();
    }
    if (doc.HasMember("pageEncoding")) {
        std::string encoding;
        text("pageEncoding", encoding);
        if (encoding == "gbk" || encoding == "GBK")
            faults.pageEncoding = PageEncoding::Gbk;
        else if (encoding == "utf-8" || encoding == "UTF-8")
            faults.pageEncoding = PageEncoding::Utf8;
        else
            throw std::invalid_argument("pageEncoding must be utf-8 or gbk");
    }
    if (doc.HasMember("endpoints")) {
        if (!doc["endpoints"].IsArray())
            throw std::invalid_argument("endpoints must be a list of names");
        faults.endpoints.clear();
        for (const auto& e : doc["endpoints"].GetArray()) {
            if (!e.IsString())
                throw std::invalid_argument("endpoints must be a list of names");
            faults.endpoints.emplace_back(e.GetString());
        }
    }
}

}  // namespace forumsim
