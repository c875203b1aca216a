/*
 * Turns the client API's content and media arrays into web-page markup by joining one piece of
 * text per recognised element, in array order. Content passes each element to Element, which picks
 * a builder from the numeric type and from whether the text belongs to a post or a sub-post;
 * ThreadMedia makes a similar choice between two builders of its own. The builders read their
 * fields through JsonReader, so a missing text field leaves an empty attribute instead of stopping
 * the page. Nothing is kept between calls; hosts and the flash page address are read from
 * Service() each time.
 */
#include "ClientContentHtml.h"

#include "JsonReader.h"

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaClawerWeb.h>

#include <algorithm>
#include <limits>

namespace ClientContentHtml {
namespace {

// Values of "type" in a "content" array. They are the service's numbers, so they can't be
// renumbered; a value without an entry here, such as 6, ends in Element's default case and adds
// nothing.
enum ContentType {
    CONTENT_TEXT = 0,
    CONTENT_LINK = 1,
    CONTENT_SMILEY = 2,
    CONTENT_PICTURE = 3,
    CONTENT_MENTION = 4,
    CONTENT_FLASH = 5,
    CONTENT_VOICE = 10,
};

// Values of "type" in a "media" array, numbered apart from ContentType: 5 is a video here but
// flash there, so the two enums are not interchangeable.
enum MediaType {
    MEDIA_PICTURE = 3,
    MEDIA_VIDEO = 5,
};

QString Link(const rapidjson::Value& element)
{
    return QStringLiteral("<a href=\"") + JsonReader::Text(element, "link") + QStringLiteral("\"  target=\"_blank\">")
           + JsonReader::Text(element, "text") + QStringLiteral("</a>");
}

// "text" is the image's file name without its extension: "abc" gives the static host followed by
// "/tb/editor/images/client/abc.png".
QString Smiley(const rapidjson::Value& element)
{
    return QStringLiteral("<img class=\"BDE_Smiley\" width=\"30\" height=\"30\" changedsize=\"false\" src=\"")
           + *Service().m_staticHost + QStringLiteral("/tb/editor/images/client/") + JsonReader::Text(element, "text")
           + QStringLiteral(".png\" >");
}

// "bsize" is "width,height". Anything else leaves both attributes empty
// rather than guessing: the picture itself is still found through "src".
QString Picture(const rapidjson::Value& element)
{
    // "560,420" splits into two parts and fills width and height. A missing "bsize" reads as empty
    // text, which splits into one empty part, so the size test below fails and neither index is
    // touched.
    const QStringList size = JsonReader::Text(element, "bsize").split(QLatin1Char(','));
    const bool sized = size.size() == 2;
    return QStringLiteral("<img class=\"BDE_Image\" pic_type=\"0\" width=\"") + (sized ? size[0] : QString())
           + QStringLiteral("\" height=\"") + (sized ? size[1] : QString()) + QStringLiteral("\" src=\"")
           + JsonReader::Text(element, "origin_src") + QStringLiteral("\" >");
}

// The text starts with the at sign; the web pages' "username" attribute holds the bare name.
QString Mention(const rapidjson::Value& element)
{
    const QString text = JsonReader::Text(element, "text");
    // For "@abc" the attribute gets "abc" while the visible link text keeps "@abc".
    return QStringLiteral("<a href=\"\"  onclick=\"Stats.sendRequest('fr=tb0_forum&st_mod=pb&st_value=atlink');\" "
                          "onmouseover=\"showattip(this)\" onmouseout=\"hideattip(this)\" username=\"")
           + text.mid(1) + QStringLiteral("\" target=\"_blank\" class=\"at\">") + text + QStringLiteral("</a>");
}

// The movie's address comes from the element's "text", not from a link field.
QString Flash(const rapidjson::Value& element)
{
    return QStringLiteral("<embed class=\"BDE_Flash\" type=\"application/x-shockwave-flash\" pluginspage=\"")
           + *Service().m_flashPlayerUrl
           + QStringLiteral("\" wmode=\"transparent\" play=\"true\" loop=\"false\" menu=\"false\" src=\"")
           + JsonReader::Text(element, "text")
           + QStringLiteral("\" width=\"500\" height=\"450\" allowscriptaccess=\"never\" allowfullscreen=\"true\" "
                            "scale=\"noborder\">");
}

// "during_time" is in milliseconds; the players show whole seconds. A
// negative duration shows 0 seconds, as the web reader shows one.
unsigned VoiceSeconds(const rapidjson::Value& element)
{
    // Division drops the fraction, so 2900 ms shows as 2 seconds; an absent duration reads as 0.
    const int64_t seconds = JsonReader::Int64(element, "during_time") / 1000;
    // The clamp has to happen in 64 bits before the cast: -5000 ms gives -5, which would otherwise
    // wrap to a huge unsigned number.
    return static_cast<unsigned>(std::clamp<int64_t>(seconds, 0, std::numeric_limits<unsigned>::max()));
}

QString PostVoice(const rapidjson::Value& element)
{
    return QStringLiteral("<div class=\"voice_player voice_player_pb\"><a href=\"#\" class=\"voice_player_inner\">"
                          "<span class=\"before\">&nbsp;</span><span class=\"middle\">"
                          "<span class=\"speaker speaker_animate\">&nbsp;</span><span class=\"time\">"
                          "<span class=\"second\">")
           + QString::number(VoiceSeconds(element))
           + QStringLiteral("</span>&quot;</span></span><span class=\"after\">&nbsp;</span></a></div>"
                            "<img class=\"j_voice_ad_gif\" src=\"")
           + *Service().m_assetHost
           + QStringLiteral("/tb/static-pb/img/voice_ad.gif\" alt=\"下载贴吧客户端发语音！\" /><br/>");
}

// Chooses the markup for one element; an empty result leaves the text around it joined without a
// gap.
QString Element(const rapidjson::Value& element, Item item)
{
    // An absent or unreadable type reads as 0, plain text, like every absent number.
    switch (JsonReader::Int64(element, "type")) {
    case CONTENT_TEXT:
        return JsonReader::Text(element, "text");
    case CONTENT_LINK:
        return Link(element);
    case CONTENT_SMILEY:
        return Smiley(element);
    case CONTENT_PICTURE:
        return item == Item::Post ? Picture(element) : QString();
    case CONTENT_MENTION:
        return Mention(element);
    case CONTENT_FLASH:
        return item == Item::Post ? Flash(element) : QString();
    case CONTENT_VOICE:
        // Sub-posts get the player the web pages show under a voice sub-post.
        return item == Item::Post ? PostVoice(element) : TiebaClawerWeb::LzlVoicePlayerHtml(VoiceSeconds(element));
    default:
        return {};
    }
}

// The picture's addresses go into "data-original" and "bpic"; "src" stays empty, so code looking
// for the address must read one of those two.
QString PictureEntry(const rapidjson::Value& element)
{
    return QStringLiteral("<li><a class=\"thumbnail vpic_wrap\"><img src=\"\" attr=\"1234\" data-original=\"")
           + JsonReader::Text(element, "big_pic") + QStringLiteral("\"  bpic=\"") + JsonReader::Text(element, "src_pic")
           + QStringLiteral("\" class=\"threadlist_pic j_m_pic \"  /></a>"
                            "<div class=\"threadlist_pic_highlight j_m_pic_light\"></div></li>");
}

// The entry stops after the play button, its elements left open: rules
// already written against this text expect it exactly as it stands.
QString VideoEntry(const rapidjson::Value& element)
{
    return QStringLiteral("<li><div class=\"threadlist_video\"><img src=\"\"/><a href=\"#\" data-threadid=\"1234\" "
                          "data-forumid=\"1234\" data-isfive=\"0\" data-video=\"")
           + JsonReader::Text(element, "src")
           + QStringLiteral("\" data-type=\"\" data-duration=\"\" class=\"threadlist_btn_play j_m_flash\"></a>");
}

} // namespace

QString Content(const rapidjson::Value* content, Item item)
{
    QString html;
    // Callers pass the result of JsonReader::Member directly, which is null for an absent field,
    // so null is tested before the kind.
    if (!content || !content->IsArray())
        return html;
    for (const rapidjson::Value& element : content->GetArray())
        html += Element(element, item);
    return html;
}

QString ThreadMedia(const rapidjson::Value* media)
{
    QString html;
    if (!media || !media->IsArray())
        return html;
    for (const rapidjson::Value& element : media->GetArray()) {
        // Skips elements that are not objects or have no type. One whose type is unreadable passes
        // this test but reads as 0 and matches neither kind below.
        if (!JsonReader::Member(element, "type"))
            continue;
        const int64_t type = JsonReader::Int64(element, "type");
        if (type == MEDIA_PICTURE)
            html += PictureEntry(element);
        else if (type == MEDIA_VIDEO)
            html += VideoEntry(element);
    }
    return html;
}

} // namespace ClientContentHtml
