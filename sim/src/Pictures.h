#pragma once
// Pictures the service shows: post pictures, the spam reference picture
// and its look-alikes, portraits, smileys and the page's own little images.
// All are real JPEG/PNG files drawn from the seed, made on first request and
// kept in a bounded cache.

#include <forumsim/Records.h>

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace forumsim {

struct PictureData;

// Picture file names are 40 hex digits, as on the service; the last 16 of a
// post picture's name are its id. Thumbnails have a name of their own (the
// client's picture cache names files after the URL's last segment).
std::string PictureName(uint64_t seed, uint64_t id, bool thumbnail);
std::optional<uint64_t> PictureIdFromName(const std::string& name);
std::string PictureUrl(const std::string& base, uint64_t seed, uint64_t id, bool thumbnail = false);
std::string PortraitUrl(const std::string& base, const std::string& portraitKey);
std::string SmileyUrl(const std::string& base, const std::string& name);
std::string ReferencePictureUrl(const std::string& base);
// What the QR code of picture id leads to: CHAT_GROUP_URL and a group number.
constexpr const char* CHAT_GROUP_URL = "https://qun.chat-group.example/join/";
std::string ChatGroupUrl(uint64_t seed, uint64_t id);
// The size a new picture of that kind is shown at; index: the pictures so far.
void DefaultPictureSize(uint64_t seed, uint64_t index, PictureKind kind, int& width, int& height);

std::string DrawPicture(uint64_t seed, uint64_t id, const PictureData& picture);  // JPEG
std::string DrawReferencePicture(uint64_t seed);                                // JPEG
std::string DrawPortrait(uint64_t seed, const std::string& portraitKey);        // JPEG
std::string DrawSmiley(const std::string& name);                                // PNG
std::string DrawDefaultHead();                                                  // JPEG
const std::string& TinyGif();  // the page's decorative GIFs

// Bounded by the bytes it holds; the oldest-used pictures go first.
class PictureCache {
public:
    explicit PictureCache(size_t maxBytes) : m_maxBytes(maxBytes) {}
    std::shared_ptr<const std::string> Find(const std::string& key);
    void Put(const std::string& key, std::shared_ptr<const std::string> bytes);

private:
    using Entry = std::pair<std::string, std::shared_ptr<const std::string>>;
    std::mutex m_mutex;
    std::list<Entry> m_lru;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
    size_t m_bytes = 0;
    size_t m_maxBytes;
};

}  // namespace forumsim
