// Files the service serves: pictures of every host role (post pictures,
// portraits, smileys, the page's own images) and the update files.

#include "SimulatorImpl.h"

namespace forumsim {

namespace {

bool EndsWith(const std::string& s, const char* suffix) {
    // The size test comes first because s.size() - n would wrap around for a name shorter than the
    // suffix.
    size_t n = std::char_traits<char>::length(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

const char* ImageType(const std::string& name) {
    return EndsWith(name, ".png") ? "image/png" : EndsWith(name, ".gif") ? "image/gif" : "image/jpeg";
}

}  // namespace

// Pictures are drawn on the first request and then served from the cache under their full path.
// The not-found and video branches return from inside the switch, so neither reaches the cache.
Answer Simulator::Impl::ServePicture(const Request& rq, const Route& route) {
    const std::string& path = rq.path;
    if (auto cached = pictures.Find(path))
        return BinaryAnswer(*cached, ImageType(path));
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path becomes the
    // name.
    std::string name = path.substr(path.rfind('/') + 1);
    std::string bytes;
    switch (route.endpoint) {
    case Endpoint::Portrait:
        bytes = DrawPortrait(options.seed, name);
        break;
    case Endpoint::Smiley:
        if (!EndsWith(name, ".png"))
            return NotFoundAnswer();
        bytes = DrawSmiley(name.substr(0, name.size() - 4));
        break;
    case Endpoint::Asset:
        if (EndsWith(name, ".gif")) {
            bytes = TinyGif();
        } else if (name == "head_80.jpg") {
            bytes = DrawDefaultHead();
        } else if (name == "video_cover.jpg") {
            bytes = DrawPicture(options.seed, 0, PictureData{PictureKind::Ordinary, 320, 180});
        } else {
            return NotFoundAnswer();
        }
        break;
    case Endpoint::Video:
        return BinaryAnswer("FWS\x0A", "application/x-shockwave-flash");
    default: {
        if (name == "reference.jpg") {
            bytes = DrawReferencePicture(options.seed);
            break;
        }
        std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
        std::optional<uint64_t> id = PictureIdFromName(stem);
        PictureData picture;
        {
            std::shared_lock lock(stateMutex);
            // Ids count from 1: with three pictures, 1 to 3 pass and id 3 is read from index 2.
            // The stem must also equal one of the two names built for that id, so a name that
            // merely decodes to a valid id is refused.
            if (!id || *id == 0 || *id > state.pictures.size() ||
                (stem != PictureName(options.seed, *id, false) && stem != PictureName(options.seed, *id, true)))
                return NotFoundAnswer();
            // Copied so that the lock is released before the drawing, which then holds up no
            // writer of the state.
            picture = state.pictures[*id - 1];
        }
        bytes = DrawPicture(options.seed, *id, picture);
        break;
    }
    }
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    pictures.Put(path, shared);
    Answer a = BinaryAnswer(*shared, ImageType(name));
    a.detail = name;
    return a;
}

Answer Simulator::Impl::ServeUpdate(const Request& rq) {
    std::optional<std::string> bytes = updates.Get(rq.path);
    if (!bytes)
        return NotFoundAnswer();
    Answer a = BinaryAnswer(std::move(*bytes), EndsWith(rq.path, ".xml") ? "text/xml" : "application/octet-stream");
    // The size comes from the answer's body, since the bytes were moved out of the optional.
    a.detail = std::to_string(a.body.size()) + " bytes";
    return a;
}

}  // namespace forumsim
