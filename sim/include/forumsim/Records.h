#pragma once
// Value types through which tests see and change the simulated forum. All
// text is UTF-8. Records are copies taken under the state lock: holding one
// never blocks the server.

#include <cstdint>
#include <string>
#include <vector>

namespace forumsim {

// Moderator roles as the moderator list page names them ("吧主", "小吧主",
// "语音小编"); PictureEditor ("图片小编") is a role the client does not accept.
enum class Role : uint8_t { None, Chief, Junior, VoiceEditor, PictureEditor };

// Ground truth of one item: why the seeding or the traffic generator made it
// spam, or None for an ordinary item.
enum class SpamKind : uint8_t {
    None,
    Keyword,   // holds one of SpamProfile::keywords
    Regex,     // matches one of SpamProfile::patterns
    Picture,   // shows the reference picture (identical, near-identical or embedded)
    LowLevel,  // a level-1 author posting an outside link
    QRCode,    // shows a QR code that leads to a chat group (SpamProfile::chatGroupUrl)
};

enum class ItemKind : uint8_t { Thread, Post, SubPost };

enum class PictureKind : uint8_t {
    Ordinary,      // a picture of its own, drawn from its id
    SpamExact,     // the reference picture, byte for byte
    SpamNear,      // the reference picture with faint noise, re-encoded
    SpamEmbedded,  // the reference picture pasted into a larger one
    // The reference as picture spam re-posts it:
    SpamReencoded,    // re-encoded as JPEG of quality 30
    SpamHalf,         // scaled to 50 %
    SpamEnlarged,     // scaled to 150 %
    SpamCropped,      // 5 % cut off at one edge (which one follows the id)
    SpamWatermarked,  // a text watermark across it
    SpamGif,          // as a GIF
    // Not the reference:
    SpamQRCode,     // a QR code to a chat group pasted into an ordinary photo
    NearDuplicate,  // an ordinary photo that pictures of neighbouring ids (id / 4 alike) re-post
                    // resized and re-encoded: near-duplicates of each other
};

// One element of a post body, in the client API's terms.
enum class PieceType : uint8_t {
    Text = 0,
    Link = 1,
    Smiley = 2,
    Picture = 3,
    Mention = 4,
    Flash = 5,
    Voice = 10,
};

struct Piece {
    PieceType type = PieceType::Text;
    // Text: the text; Link and Flash: the URL; Smiley: its name
    // ("image_emoticon3"); Mention: the user name mentioned.
    std::string text;
    // Picture: the picture id (assigned when added); Voice: milliseconds.
    uint64_t number = 0;
    PictureKind picture = PictureKind::Ordinary;

    static Piece MakeText(std::string s) { return {PieceType::Text, std::move(s), 0, PictureKind::Ordinary}; }
    static Piece MakeLink(std::string url) { return {PieceType::Link, std::move(url), 0, PictureKind::Ordinary}; }
    static Piece MakeSmiley(std::string name) { return {PieceType::Smiley, std::move(name), 0, PictureKind::Ordinary}; }
    static Piece MakePicture(PictureKind kind = PictureKind::Ordinary) { return {PieceType::Picture, {}, 0, kind}; }
    static Piece MakeMention(std::string user) { return {PieceType::Mention, std::move(user), 0, PictureKind::Ordinary}; }
    static Piece MakeVoice(uint64_t ms) { return {PieceType::Voice, {}, ms, PictureKind::Ordinary}; }
};

struct UserRecord {
    uint64_t id = 0;
    std::string name;      // the account name ban requests use
    std::string nameShow;  // the nickname pages show
    std::string portrait;  // portrait key
    std::string signature;        // signature text, may be empty
    std::string signaturePicture; // URL of the signature picture, may be empty
    int level = 0;         // level in the forum asked about (0: never posted there)
    bool member = false;   // follows the forum asked about
};

struct AccountRecord {
    std::string userName;
    uint64_t userId = 0;
    Role role = Role::None;  // in the first forum
    std::string bduss;
    std::string stoken;
    std::string tbs;
    std::string password;  // for the passport login form
    // The cookie text the client keeps: "BDUSS=...;STOKEN=...;".
    std::string Cookie() const { return "BDUSS=" + bduss + ";STOKEN=" + stoken + ";"; }
};

struct BanRecord {
    std::string userName;  // empty for an account with only a display name
    uint64_t userId = 0;
    int days = 0;
    std::string reason;
    int64_t time = 0;
    std::string by;       // user name of the moderator
    std::string through;  // "web" or "client"
};

struct ForumRecord {
    uint64_t fid = 0;
    std::string name;
    std::vector<std::pair<std::string, Role>> roles;  // user name, role
    size_t members = 0;
    std::vector<uint64_t> blacklist;                  // user ids
    std::vector<BanRecord> bans;
    size_t liveThreads = 0;
};

struct ThreadRecord {
    uint64_t tid = 0;
    uint64_t fid = 0;
    std::string title;
    std::string author;  // user name
    uint64_t authorId = 0;
    int64_t createTime = 0;
    int64_t lastReplyTime = 0;
    std::string lastReplyer;  // user name
    uint32_t replyNum = 0;    // live floors after the first plus live sub-posts
    uint32_t totalPages = 0;  // post pages of 30 live floors
    bool top = false;
    bool good = false;
    bool deleted = false;
    SpamKind label = SpamKind::None;
};

struct PostRecord {
    uint64_t pid = 0;
    uint64_t tid = 0;
    uint32_t floor = 0;
    std::string author;
    uint64_t authorId = 0;
    std::string authorNameShow;
    int level = 0;
    int64_t time = 0;
    std::vector<Piece> content;
    std::string webHtml;    // the body exactly as the post page shows it
    std::string plainText;  // the text pieces joined
    uint32_t liveSubPosts = 0;
    bool deleted = false;
    SpamKind label = SpamKind::None;
};

struct SubPostRecord {
    uint64_t cid = 0;
    uint64_t pid = 0;
    uint64_t tid = 0;
    std::string author;
    uint64_t authorId = 0;
    std::string authorNameShow;
    int64_t time = 0;
    std::vector<Piece> content;
    std::string webHtml;  // "content" of the sub-post answer
    std::string plainText;
    bool deleted = false;
    SpamKind label = SpamKind::None;
};

// One item of the ground truth: what should be removed and whether it was.
struct LabeledItem {
    ItemKind kind = ItemKind::Post;
    uint64_t tid = 0;
    uint64_t id = 0;  // tid, pid or cid
    std::string author;
    SpamKind label = SpamKind::None;
    bool deleted = false;
};

// How long one spam item added after the seeding stayed up: from the moment
// it was added to the moment it went, by its own deletion or by that of its
// floor or its thread, whichever came first. goneMs 0: still up.
struct SpamLifetime {
    ItemKind kind = ItemKind::Post;
    uint64_t tid = 0;
    uint64_t id = 0;  // tid, pid or cid
    SpamKind label = SpamKind::None;
    int64_t appearedMs = 0;
    int64_t goneMs = 0;
};

// What the seeded spam is made of, so that a test can write the rules that
// catch it.
struct SpamProfile {
    std::vector<std::string> keywords;
    std::vector<std::string> patterns;  // ECMAScript regular expressions
    std::string referencePictureUrl;
    // Every QR code of the QR-code spam holds this address followed by a
    // group number.
    std::string chatGroupUrl;
};

struct JournalEntry {
    uint64_t seq = 0;
    int64_t timeMs = 0;
    std::string role;      // web, client, passport, portrait, static, asset, picture, update
    std::string endpoint;  // e.g. "web.forum", "mod.deletePost", "client.pb"
    std::string method;
    std::string path;
    std::string query;     // as received
    std::string body;      // form body with credentials masked
    std::string user;      // the user the request's login identifies, or empty
    int status = 0;        // HTTP status; 0 when the request was held unanswered
    std::string code;      // the service's result code where the answer has one
    std::string detail;    // what the request did (ids, faults applied)
};

// New items added on demand. Empty author: a seeded ordinary user, unless
// authorId names one (the only way to name an account without a user name);
// time 0: now.
struct NewThread {
    std::string forum;  // empty: the first forum
    std::string author;
    std::string title;
    std::vector<Piece> content;
    SpamKind label = SpamKind::None;
    int64_t time = 0;
    uint64_t authorId = 0;  // instead of author
};

struct NewPost {
    uint64_t tid = 0;
    std::string author;
    std::vector<Piece> content;
    SpamKind label = SpamKind::None;
    int64_t time = 0;
    uint64_t authorId = 0;  // instead of author
};

struct NewSubPost {
    uint64_t tid = 0;
    uint64_t pid = 0;
    std::string author;
    std::vector<Piece> content;
    SpamKind label = SpamKind::None;
    int64_t time = 0;
    uint64_t authorId = 0;  // instead of author
};

struct NewUser {
    std::string name;      // empty: an account with only a display name, as many newer ones are
    std::string nameShow;  // empty: the name
    int level = 1;         // in the first forum
    bool member = true;
};

const char* RoleName(Role role);          // "吧主", "小吧主", ...; "" for None
const char* SpamKindName(SpamKind kind);  // "none", "keyword", "regex", "picture", "lowlevel", "qrcode"
const char* ItemKindName(ItemKind kind);
// "ordinary", "exact", "near", "embedded", "reencoded", "half", "enlarged",
// "cropped", "watermarked", "gif", "qrcode", "nearduplicate".
const char* PictureKindName(PictureKind kind);
constexpr PictureKind ALL_PICTURE_KINDS[] = {
    PictureKind::Ordinary,      PictureKind::SpamExact,      PictureKind::SpamNear,        PictureKind::SpamEmbedded,
    PictureKind::SpamReencoded, PictureKind::SpamHalf,       PictureKind::SpamEnlarged,    PictureKind::SpamCropped,
    PictureKind::SpamWatermarked, PictureKind::SpamGif,      PictureKind::SpamQRCode,      PictureKind::NearDuplicate,
};  // "thread", "post", "subpost"

}  // namespace forumsim
