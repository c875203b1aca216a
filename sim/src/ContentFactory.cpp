/*
 * Makes the titles and bodies of generated items as ordered lists of pieces, which the page
 * writers later turn into markup. A label chooses the path: spam labels go to MakeSpamBody, while
 * None builds chatter from a series of weighted draws. The functions keep no state of their own;
 * they share the caller's Random, and each draw advances it. Adding, removing or reordering a draw
 * therefore changes what later calls produce from the same seed.
 */
#include "ContentFactory.h"

#include "TextGen.h"

namespace forumsim {

namespace {

std::string SmileyName(Random& rng) { return "image_emoticon" + std::to_string(rng.Between(1, 50)); }

PictureKind PickSpamPicture(Random& rng) {
    switch (rng.Below(3)) {
    case 0: return PictureKind::SpamExact;
    case 1: return PictureKind::SpamNear;
    default: return PictureKind::SpamEmbedded;
    }
}

// Gives a full address rather than a path, so ResolveUrl leaves it unchanged when the page is
// written.
std::string LinkTarget(Random& rng) {
    std::string path;
    for (int i = 0; i < 6; ++i)
        path += static_cast<char>('a' + rng.Below(26));
    return "https://baike.example.org/item/" + path;
}

// Expects a spam label; both callers handle None themselves, since it would fall into the default
// branch here. Picture spam borrows the LowLevel text but carries a picture in place of the link.
std::vector<Piece> MakeSpamBody(Random& rng, SpamKind label) {
    std::vector<Piece> body;
    switch (label) {
    case SpamKind::Picture:
        body.push_back(Piece::MakeText(MakeSpamText(rng, SpamKind::LowLevel)));
        body.push_back(Piece::MakePicture(PickSpamPicture(rng)));
        break;
    case SpamKind::LowLevel:
        body.push_back(Piece::MakeText(MakeSpamText(rng, SpamKind::LowLevel)));
        body.push_back(Piece::MakeLink(MakeSpamLink(rng)));
        break;
    default:
        body.push_back(Piece::MakeText(MakeSpamText(rng, label)));
        if (rng.Chance(0.3))
            body.push_back(Piece::MakeSmiley(SmileyName(rng)));
        break;
    }
    return body;
}

}  // namespace

SpamKind PickSpamKind(Random& rng, bool allowPicture) {
    // Without pictures the draw covers 0 to 2 only, so the default branch cannot be reached and
    // the other three kinds share the mix.
    switch (rng.Below(allowPicture ? 4 : 3)) {
    case 0: return SpamKind::Keyword;
    case 1: return SpamKind::Regex;
    case 2: return SpamKind::LowLevel;
    default: return SpamKind::Picture;
    }
}

std::string MakeThreadTitle(Random& rng, SpamKind label) {
    switch (label) {
    case SpamKind::None: return MakeTitle(rng);
    case SpamKind::Keyword:
    case SpamKind::Regex: return MakeSpamText(rng, label);
    // A title is text alone, so picture spam gets the same kind of title as LowLevel spam.
    default: return MakeSpamText(rng, SpamKind::LowLevel);
    }
}

std::vector<Piece> MakePostBody(Random& rng, SpamKind label, bool opening, bool allowLink,
                                const std::vector<UserData>& users) {
    if (label != SpamKind::None)
        return MakeSpamBody(rng, label);
    std::vector<Piece> body;
    // A voice reply is the whole body, so it returns before any text is added. The length is in
    // milliseconds, from 1.5 to 59 seconds.
    if (!opening && rng.Chance(0.03)) {
        body.push_back(Piece::MakeVoice(static_cast<uint64_t>(rng.Between(1500, 59000))));
        return body;
    }
    // The chance is drawn before the list is checked, so an empty user list still uses up that
    // draw; Pick is reached only when there is someone to pick.
    if (!opening && rng.Chance(0.05) && !users.empty()) {
        body.push_back(Piece::MakeMention(rng.Pick(users).name));
        body.push_back(Piece::MakeText(" "));
    }
    body.push_back(Piece::MakeText(MakeSentence(rng)));
    if (opening && rng.Chance(0.5))
        body.push_back(Piece::MakeText(MakeSentence(rng)));
    if (rng.Chance(0.1))
        body.push_back(Piece::MakeSmiley(SmileyName(rng)));
    // The count is drawn only when the chance succeeds: 30% of openings and 12% of replies get one
    // to three pictures.
    int pictures = rng.Chance(opening ? 0.3 : 0.12) ? static_cast<int>(rng.Between(1, 3)) : 0;
    for (int i = 0; i < pictures; ++i)
        body.push_back(Piece::MakePicture());
    // The video is stored as a path such as "/video/12345.swf"; the leading slash makes ResolveUrl
    // put the server's base in front.
    if (opening && rng.Chance(0.03))
        body.push_back(Piece{PieceType::Flash, "/video/" + std::to_string(rng.Between(10000, 99999)) + ".swf", 0,
                             PictureKind::Ordinary});
    if (allowLink && rng.Chance(0.02))
        body.push_back(Piece::MakeLink(LinkTarget(rng)));
    return body;
}

std::vector<Piece> MakeSubPostBody(Random& rng, SpamKind label, const std::vector<UserData>& users) {
    // Picture is mapped to LowLevel before the call, so the result is text and a link, with no
    // picture piece that a sub-post could not show.
    if (label != SpamKind::None)
        return MakeSpamBody(rng, label == SpamKind::Picture ? SpamKind::LowLevel : label);
    std::vector<Piece> body;
    if (rng.Chance(0.03)) {
        body.push_back(Piece::MakeVoice(static_cast<uint64_t>(rng.Between(1500, 59000))));
        return body;
    }
    // Builds the "回复 @name :" opening from three pieces, so that the name stays a mention and not
    // plain text.
    if (rng.Chance(0.4) && !users.empty()) {
        body.push_back(Piece::MakeText("回复 "));
        body.push_back(Piece::MakeMention(rng.Pick(users).name));
        body.push_back(Piece::MakeText(" :"));
    }
    body.push_back(Piece::MakeText(MakeSentence(rng)));
    if (rng.Chance(0.1))
        body.push_back(Piece::MakeSmiley(SmileyName(rng)));
    return body;
}

// Pieces are joined without a separator, and names, link addresses and smileys are left out. A
// sub-post of "回复 ", a mention, " :" and "X" reads "回复  :X"; a voice reply gives an empty string.
std::string PlainText(const std::vector<Piece>& content) {
    std::string text;
    for (const Piece& piece : content)
        if (piece.type == PieceType::Text)
            text += piece.text;
    return text;
}

}  // namespace forumsim
