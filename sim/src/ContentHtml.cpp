/*
 * Writes lists of pieces as web page markup, appending to the caller's string so that a page can
 * be built in one buffer. The meaning of a piece's fields depends on its type: text holds words,
 * an address, a smiley name or a user name, and number holds a picture's position or a voice
 * length in milliseconds. Posts render pictures, videos and voice in place; sub-posts skip them,
 * and their voice length is read separately through VoiceMs. Stored paths become full addresses
 * through ResolveUrl.
 */
#include "ContentHtml.h"

#include "Encoding.h"
#include "Pictures.h"

#include <ctime>

namespace forumsim {

namespace {

constexpr int64_t FORUM_UTC_OFFSET = 8 * 3600;

// The name is written twice in different forms: percent-encoded by PercentEncodeGbk in the
// username attribute, and through AppendHtml as the visible text after the @.
void AppendMention(std::string& out, const std::string& name) {
    out += "<a href=\"\"  onclick=\"Stats.sendRequest('fr=tb0_forum&st_mod=pb&st_value=atlink');\" "
           "onmouseover=\"showattip(this)\" onmouseout=\"hideattip(this)\" username=\"";
    out += PercentEncodeGbk(name, false);
    out += "\" target=\"_blank\" class=\"at\">@";
    AppendHtml(out, name);
    out += "</a>";
}

void AppendLink(std::string& out, const std::string& base, const std::string& url) {
    // Resolved once and used for both the target and the visible text, so the two show the same
    // address.
    std::string resolved = ResolveUrl(base, url);
    out += "<a href=\"";
    AppendHtml(out, resolved);
    out += "\"  target=\"_blank\">";
    AppendHtml(out, resolved);
    out += "</a>";
}

void AppendSmiley(std::string& out, const std::string& base, const std::string& name) {
    out += "<img class=\"BDE_Smiley\" width=\"30\" height=\"30\" changedsize=\"false\" src=\"";
    AppendHtml(out, SmileyUrl(base, name));
    out += "\" >";
}

}  // namespace

std::string ResolveUrl(const std::string& base, const std::string& url) {
    // The empty check comes first because front() on an empty string is undefined. The base is
    // joined as it is, so it must not end in a slash: "/video/1.swf" already brings its own.
    return !url.empty() && url.front() == '/' ? base + url : url;
}

void AppendWebPostBody(std::string& out, const std::vector<Piece>& content, const State& st, const std::string& base) {
    for (const Piece& piece : content) {
        switch (piece.type) {
        case PieceType::Text:
            AppendHtml(out, piece.text);
            break;
        case PieceType::Link:
            AppendLink(out, base, piece.text);
            break;
        case PieceType::Smiley:
            AppendSmiley(out, base, piece.text);
            break;
        case PieceType::Picture: {
            // Picture numbers start at 1, so number 1 is element 0. The piece must already have
            // been given the number of a picture in st.pictures, because 0 or a number past the
            // end is not caught here.
            const PictureData& picture = st.pictures[piece.number - 1];
            out += "<img class=\"BDE_Image\" src=\"";
            out += PictureUrl(base, st.seed, piece.number);
            out += "\" pic_ext=\"jpeg\"  ";
            // Only pictures wider than 560 carry the mark; one of exactly 560 does not. The width
            // printed next is the stored one in both cases.
            if (picture.width > 560)
                out += "changedsize=\"true\" ";
            out += "width=\"" + std::to_string(picture.width) + "\" height=\"" + std::to_string(picture.height) + "\">";
            break;
        }
        case PieceType::Mention:
            AppendMention(out, piece.text);
            break;
        case PieceType::Flash:
            out += "<embed class=\"BDE_Flash\" type=\"application/x-shockwave-flash\" pluginspage=\"";
            out += base + "/flash/install";
            out += "\" wmode=\"transparent\" play=\"true\" loop=\"false\" menu=\"false\" src=\"";
            AppendHtml(out, ResolveUrl(base, piece.text));
            out += "\" width=\"500\" height=\"450\" allowscriptaccess=\"never\" allowfullscreen=\"true\" "
                   "scale=\"noborder\">";
            break;
        case PieceType::Voice:
            out += "<div class=\"voice_player voice_player_pb\"><a href=\"#\" class=\"voice_player_inner\"><span "
                   "class=\"before\">&nbsp;</span><span class=\"middle\"><span class=\"speaker "
                   "speaker_animate\">&nbsp;</span><span class=\"time\"><span class=\"second\">";
            // Whole seconds, rounded down: 1500 ms is shown as 1 and 59000 ms as 59.
            out += std::to_string(piece.number / 1000);
            out += "</span>&quot;</span></span><span class=\"after\">&nbsp;</span></a></div><img "
                   "class=\"j_voice_ad_gif\" src=\"";
            out += base + "/tb/static-pb/img/voice_ad.gif";
            out += "\" alt=\"下载贴吧客户端发语音！\" /><br/>";
            break;
        }
    }
}

void AppendWebSubPostBody(std::string& out, const std::vector<Piece>& content, const std::string& base) {
    for (const Piece& piece : content) {
        switch (piece.type) {
        case PieceType::Text: AppendHtml(out, piece.text); break;
        case PieceType::Link: AppendLink(out, base, piece.text); break;
        case PieceType::Smiley: AppendSmiley(out, base, piece.text); break;
        case PieceType::Mention: AppendMention(out, piece.text); break;
        default: break;  // sub-posts show no pictures or videos; voice is marked by "ptype"
        }
    }
}

// Returns the length of the first voice piece. Because 0 means "no voice", a voice piece with a
// length of 0 reads as an ordinary reply.
uint64_t VoiceMs(const std::vector<Piece>& content) {
    for (const Piece& piece : content)
        if (piece.type == PieceType::Voice)
            return piece.number;
    return 0;
}

std::string ForumTime(int64_t seconds, const char* format) {
    // The offset is added first and the sum is then split as if it were UTC, so the result does
    // not depend on the time zone of the host. Second 0 prints as 08:00 on 1 January 1970, and
    // 57600, 16:00 UTC, as 00:00 the next day.
    std::time_t local = static_cast<std::time_t>(seconds + FORUM_UTC_OFFSET);
    std::tm tm{};
    // gmtime_r fills the caller's tm, whereas gmtime returns a buffer shared between calls, which
    // threads writing pages at once could overwrite.
    gmtime_r(&local, &tm);
    char buf[64];
    // The expanded format must fit in 63 bytes plus the terminator.
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

}  // namespace forumsim
