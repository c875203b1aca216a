// The control API under /__sim/, for tests and tools that run the simulator
// as a process: the library API's operations over HTTP, JSON in and out.
// Its requests are not journaled.
//
//   GET  /__sim/health | service.xml | accounts | users | forum | threads
//        | thread?tid= | labels[?all=1] | lifetimes | spam | journal[?since=N]
//        | journal/counts | faults | traffic | reference.jpg
//   POST /__sim/journal/reset | faults | traffic | threads | posts | subposts
//        | users | roles | update/info | update/signature
//        | update/file?path= | update/clear

#include "ControlJson.h"
#include "Encoding.h"
#include "Exchange.h"
#include "SimulatorImpl.h"

#include <rapidjson/document.h>

#include <stdexcept>

namespace forumsim {

namespace {

// JsonAnswer builds the answer, then the status is overwritten, which lets errors share the path
// of successes.
Answer Json(std::string body, int status = 200) {
    Answer a = JsonAnswer(std::move(body));
    a.status = status;
    return a;
}

// The message can hold text from the request, such as a path or a piece type, so it is quoted as
// JSON instead of being pasted in.
Answer Error(int status, const std::string& message) {
    std::string body = "{\"error\":";
    AppendJsonQuoted(body, message);
    body += "}";
    return Json(std::move(body), status);
}

// Insists on an object, not just valid JSON, because the HasMember and [] calls made on the result
// require one. An empty body or a list such as [1] throws, which ServeControl answers with 400.
rapidjson::Document ParseObject(const std::string& body) {
    rapidjson::Document doc;
    doc.Parse(body.data(), body.size());
    if (doc.HasParseError() || !doc.IsObject())
        throw std::invalid_argument("the body must be a JSON object");
    return doc;
}

// An absent key reads as the empty string, so optional fields need no test at the call. A key that
// is present with another type, null included, throws.
std::string Text(const rapidjson::Value& doc, const char* key) {
    if (!doc.HasMember(key))
        return {};
    if (!doc[key].IsString())
        throw std::invalid_argument(std::string(key) + " must be a string");
    return doc[key].GetString();
}

// Unlike Text, this has no default: a missing key throws. The id may be a JSON number or a string,
// so 123 and "123" give the same result; negative and fractional numbers are refused.
uint64_t Id(const rapidjson::Value& doc, const char* key) {
    if (!doc.HasMember(key))
        throw std::invalid_argument(std::string(key) + " is missing");
    const auto& v = doc[key];
    if (v.IsUint64())
        return v.GetUint64();
    if (v.IsString()) {
        // A result of 0 counts as "not an id" here and falls through to the throw.
        uint64_t id = ToUint(v.GetString());
        if (id != 0)
            return id;
    }
    throw std::invalid_argument(std::string(key) + " must be an id");
}

// Compares against PictureKindName for every listed kind, so the accepted words follow that
// function. No name at all means an ordinary picture, so {"type": "picture"} is enough.
PictureKind ParsePictureKind(const std::string& text) {
    if (text.empty())
        return PictureKind::Ordinary;
    for (PictureKind kind : ALL_PICTURE_KINDS)
        if (text == PictureKindName(kind))
            return kind;
    throw std::invalid_argument("unknown picture kind " + text);
}

// "content": [{"type": "text", "text": ...}, {"type": "picture", "picture":
// "exact"}, {"type": "voice", "ms": 5000}, ...], or "text": "..." alone.
std::vector<Piece> ParseContent(const rapidjson::Value& doc) {
    std::vector<Piece> content;
    // "content" wins when both keys are present, and with neither the list stays empty. Pieces
    // keep the order of the request.
    if (doc.HasMember("content")) {
        if (!doc["content"].IsArray())
            throw std::invalid_argument("content must be a list of pieces");
        for (const auto& p : doc["content"].GetArray()) {
            if (!p.IsObject())
                throw std::invalid_argument("every piece must be an object");
            // Both fields are read before the type is looked at, so a "text" that is not a string
            // is refused even on a picture. A voice piece without a usable "ms" lasts 3000.
            std::string type = Text(p, "type");
            std::string text = Text(p, "text");
            if (type == "text")
                content.push_back(Piece::MakeText(text));
            else if (type == "link")
                content.push_back(Piece::MakeLink(text));
            else if (type == "smiley")
                content.push_back(Piece::MakeSmiley(text));
            else if (type == "mention")
                content.push_back(Piece::MakeMention(text));
            else if (type == "picture")
                content.push_back(Piece::MakePicture(ParsePictureKind(Text(p, "picture"))));
            else if (type == "voice")
                content.push_back(Piece::MakeVoice(p.HasMember("ms") && p["ms"].IsUint64() ? p["ms"].GetUint64() : 3000));
            else
                throw std::invalid_argument("unknown piece type " + type);
        }
    } else if (doc.HasMember("text")) {
        content.push_back(Piece::MakeText(Text(doc, "text")));
    }
    return content;
}

}  // namespace

// Dispatches on the path after the prefix: reads first, then the posts that take a raw body or
// none, then those that need a JSON object. The work is done by the public Simulator methods of
// the owner, as for a caller of the library. The path must begin with /__sim/, since the prefix is
// cut off by length without a check.
Answer Simulator::Impl::ServeControl(Request& rq) {
    const std::string what = rq.path.substr(std::string("/__sim/").size());
    // Every method other than POST is handled as a read.
    const bool post = rq.method == "POST";
    Simulator& sim = *owner;
    // The helpers report bad input by throwing std::invalid_argument, which becomes a 400 below.
    // Other exceptions pass through to the caller.
    try {
        if (!post) {
            if (what == "health")
                return Json("{\"ok\":true,\"port\":" + std::to_string(port.load()) + "}");
            if (what == "service.xml") {
                Answer a = BinaryAnswer(sim.ServiceXml(), "text/xml");
                return a;
            }
            if (what == "accounts")
                return Json(ToJson(sim.Accounts()));
            if (what == "users")
                return Json(ToJson(sim.Users(rq.Query("forum"))));
            if (what == "forum")
                return Json(ToJson(sim.Forum(rq.Query("name"))));
            if (what == "threads")
                return Json(ToJson(sim.Threads(rq.Query("forum"), rq.Query("deleted") == "1")));
            if (what == "thread") {
                uint64_t tid = ToUint(rq.Query("tid"));
                std::optional<ThreadRecord> thread = sim.Thread(tid);
                if (!thread)
                    return Error(404, "no thread " + rq.Query("tid"));
                // The flag goes to the posts and the sub-posts alike; the thread itself is looked
                // up without it.
                bool all = rq.Query("deleted") == "1";
                return Json("{\"thread\":" + ToJson(*thread) + ",\"posts\":" + ToJson(sim.Posts(tid, all)) +
                            ",\"subposts\":" + ToJson(sim.SubPosts(tid, 0, all)) + "}");
            }
            // The sense is inverted: the argument is true by default and false only for all=1.
            if (what == "labels")
                return Json(ToJson(sim.Labels(rq.Query("all") != "1")));
            if (what == "lifetimes")
                return Json(ToJson(sim.Lifetimes()));
            if (what == "spam")
                return Json(ToJson(sim.Spam()));
            if (what == "journal")
                return Json(ToJson(sim.Journal(ToUint(rq.Query("since")))));
            if (what == "journal/counts")
                return Json(ToJson(sim.EndpointCounts()));
            if (what == "faults")
                return Json(ToJson(sim.Faults()));
            if (what == "traffic")
                return Json("{\"perMinute\":" + std::to_string(sim.TrafficPerMinute()) + "}");
            if (what == "reference.jpg")
                return BinaryAnswer(sim.ReferencePicture(), "image/jpeg");
            // A POST-only name asked for with GET, such as journal/reset, also ends here with 404.
            return Error(404, "no control endpoint " + rq.path);
        }
        // The endpoints from here to update/clear come before ParseObject because their bodies may
        // be empty or raw bytes.
        if (what == "journal/reset") {
            sim.ResetJournal();
            return Json("{\"ok\":true}");
        }
        if (what == "faults") {
            // Works on a copy, so if MergeFaults throws, the settings in force stay as they were.
            // The answer shows the merged result.
            FaultSettings settings = sim.Faults();
            MergeFaults(rq.body, settings);
            sim.SetFaults(settings);
            return Json(ToJson(settings));
        }
        if (what == "update/info") {
            // PublishUpdateInfo takes the information and its signature together, so the signature
            // stored earlier by update/signature is read back and passed along.
            sim.PublishUpdateInfo(rq.body, updates.Get(std::string(UPDATE_INFO_PATH) + ".sig"));
            return Json("{\"url\":\"" + sim.UpdateInfoUrl() + "\"}");
        }
        if (what == "update/signature") {
            // The body is stored byte for byte under the same key that update/info reads.
            updates.Put(std::string(UPDATE_INFO_PATH) + ".sig", rq.body);
            return Json("{\"url\":\"" + sim.UpdateInfoUrl() + ".sig\"}");
        }
        if (what == "update/file") {
            // The path travels in the query because the whole body is the file. It is also why the
            // URL below is quoted: part of it comes from the request.
            std::string path = rq.Query("path");
            sim.PublishUpdateFile(path, rq.body);
            std::string body = "{\"url\":";
            AppendJsonQuoted(body, sim.UpdateFileUrl(path));
            return Json(body + "}");
        }
        if (what == "update/clear") {
            sim.ClearUpdates();
            return Json("{\"ok\":true}");
        }
        // Everything below needs a JSON object, and this runs before the name is matched: an
        // unknown name posted with an empty body answers 400, not 404.
        rapidjson::Document doc = ParseObject(rq.body);
        if (what == "traffic") {
            // The order of the tests matters: the value may be looked up only once the key is
            // known to exist, and read as a double only once it is a number.
            if (!doc.HasMember("perMinute") || !doc["perMinute"].IsNumber() || doc["perMinute"].GetDouble() < 0)
                throw std::invalid_argument("perMinute must be a number, 0 or more");
            sim.SetTraffic(doc["perMinute"].GetDouble());
            return Json("{\"perMinute\":" + std::to_string(sim.TrafficPerMinute()) + "}");
        }
        if (what == "threads") {
            // Braced initialisers are evaluated left to right, so when several fields are bad the
            // error names the first in this order.
            NewThread t{Text(doc, "forum"), Text(doc, "author"), Text(doc, "title"), ParseContent(doc),
                        ParseSpamKind(Text(doc, "label")), 0};
            return Json("{\"tid\":" + std::to_string(sim.AddThread(t)) + "}");
        }
        if (what == "posts") {
            NewPost p{Id(doc, "tid"), Text(doc, "author"), ParseContent(doc), ParseSpamKind(Text(doc, "label")), 0};
            return Json("{\"pid\":" + std::to_string(sim.AddPost(p)) + "}");
        }
        if (what == "subposts") {
            // Both the thread and the floor must be given; Id throws if either is missing.
            NewSubPost s{Id(doc, "tid"), Id(doc, "pid"), Text(doc, "author"), ParseContent(doc),
                         ParseSpamKind(Text(doc, "label")), 0};
            return Json("{\"cid\":" + std::to_string(sim.AddSubPost(s)) + "}");
        }
        if (what == "users") {
            // Level falls back to 1 when absent or not an integer. Member is true unless the body
            // holds the JSON value false.
            NewUser u{Text(doc, "name"), Text(doc, "nameShow"),
                      doc.HasMember("level") && doc["level"].IsInt() ? doc["level"].GetInt() : 1,
                      !doc.HasMember("member") || !doc["member"].IsBool() || doc["member"].GetBool()};
            return Json("{\"id\":" + std::to_string(sim.AddUser(u)) + "}");
        }
        if (what == "roles") {
            sim.SetRole(Text(doc, "user"), ParseRole(Text(doc, "role")), Text(doc, "forum"));
            return Json("{\"ok\":true}");
        }
        return Error(404, "no control endpoint " + rq.path);
    } catch (const std::invalid_argument& e) {
        // The exception's text is the answer, so messages thrown by the helpers should make sense
        // to the client.
        return Error(400, e.what());
    }
}

}  // namespace forumsim
