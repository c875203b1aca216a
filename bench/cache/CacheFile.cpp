/*
 * Supplies the cache benchmark with its data and with the tinyxml2 port it is compared to.
 * FillCache fills a CUserCache with pseudo-random entries from a fixed seed. LoadTree and SaveTree
 * carry a TreeCache from and to a file through one document held whole in memory, reading with
 * Items, Number and Text and writing with AddText. Under the Cache root, each map is a list of
 * item elements with a key and a value child.
 */
#include "CacheFile.h"

#include <core/UserCache.h>

#include <tinyxml2.h>

#include <random>
#include <set>
#include <vector>

namespace cache_bench {

namespace {

// UserName picks from these three arrays with the literal moduli 10, 8 and 8, which must follow
// their lengths.
const char16_t* const HEADS[] = {u"清风", u"明月", u"阿狸", u"小白", u"星河", u"木子", u"南山", u"北海", u"云朵", u"橘子"};
const char16_t* const TAILS[] = {u"同学", u"乐园", u"小站", u"爱吃鱼", u"不说话", u"在路上", u"的猫", u"酱"};
const char* const LATIN[] = {"sky", "momo", "lucky", "tiger", "kiki", "leo", "nana", "coco"};

QString UserName(std::mt19937_64& random, size_t index)
{
    QString suffix;
    // Writes the index in base 26, lowest digit first: 0 gives "a", 25 "z", 26 "ab". No two
    // indexes share a suffix, and the part before it never ends in a small Latin letter, so names
    // are unique.
    for (size_t n = index;; n /= 26) {
        suffix += QChar(char16_t(u'a' + n % 26));
        if (n < 26)
            break;
    }
    if (random() % 10 < 3)
        return QString::fromLatin1(LATIN[random() % 8]) + QStringLiteral("_") + suffix;
    return QString::fromUtf16(HEADS[random() % 10]) + QString::fromUtf16(TAILS[random() % 8]) + suffix;
}

// A missing child and an empty one both give a null string.
QString Text(const tinyxml2::XMLElement* element, const char* name)
{
    const tinyxml2::XMLElement* child = element->FirstChildElement(name);
    const char* text = child ? child->GetText() : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

// Gives 0 for a missing or empty child, and also for text that does not start with a number.
int64_t Number(const tinyxml2::XMLElement* element, const char* name)
{
    const tinyxml2::XMLElement* child = element->FirstChildElement(name);
    const char* text = child ? child->GetText() : nullptr;
    return text ? std::strtoll(text, nullptr, 10) : 0;
}

// Calls each for the items in document order; a missing list counts as empty.
template <class Each>
void Items(const tinyxml2::XMLElement* root, const char* name, Each each)
{
    const tinyxml2::XMLElement* list = root->FirstChildElement(name);
    for (const tinyxml2::XMLElement* item = list ? list->FirstChildElement("item") : nullptr; item;
         item = item->NextSiblingElement("item"))
        each(item);
}

void AddText(tinyxml2::XMLDocument& document, tinyxml2::XMLElement* parent, const char* name, const QByteArray& text)
{
    // tinyxml2 copies the text, so callers may pass a temporary.
    parent->InsertEndChild(document.NewElement(name))->ToElement()->SetText(text.constData());
}

}  // namespace

// Needs at least one trigger when replies or banned is not 0, because names are drawn modulo
// names.size().
void FillCache(CUserCache& cache, const CacheSize& size)
{
    std::mt19937_64 random(2024);
    std::vector<QString> names;
    for (size_t i = 0; i < size.triggers; ++i)
        names.push_back(UserName(random, i));

    std::map<int64_t, int> reply;
    std::map<int64_t, QString> lastAuthor;
    int64_t tid = 6000000000;
    for (size_t i = 0; i < size.replies; ++i) {
        // Steps of 1 to 40 keep the ids strictly rising, so no key repeats and the hint at the end
        // is right for both maps.
        tid += 1 + int64_t(random() % 40);
        reply.emplace_hint(reply.end(), tid, int(random() % 3000));
        // Each entry its own string, as reading a file makes it.
        const QString& name = names[random() % names.size()];
        lastAuthor.emplace_hint(lastAuthor.end(), tid, QString(name.constData(), name.size()));
    }
    std::map<QString, int> trigCount;
    for (const QString& name : names)
        trigCount.emplace(name, 1 + int(random() % 5));
    std::set<int64_t> ignoredThreads, ignoredPosts, ignoredSubPosts;
    // Sets drop repeated draws, so they may end up with fewer entries than asked for.
    for (size_t i = 0; i < size.ignored; ++i) {
        ignoredThreads.insert(int64_t(6000000000 + random() % 40000000));
        ignoredPosts.insert(int64_t(130000000000 + random() % 4000000000));
        ignoredSubPosts.insert(int64_t(140000000000 + random() % 4000000000));
    }
    std::set<QString> banned, defriended;
    for (size_t i = 0; i < size.banned; ++i) {
        banned.insert(names[random() % names.size()]);
        defriended.insert(names[random() % names.size()]);
    }
    cache.m_reply.Assign(std::move(reply));
    cache.m_lastAuthor.Assign(std::move(lastAuthor));
    cache.m_trigCount.Assign(std::move(trigCount));
    cache.m_ignoredTID.Assign(std::move(ignoredThreads));
    cache.m_ignoredPID.Assign(std::move(ignoredPosts));
    cache.m_ignoredLZLID.Assign(std::move(ignoredSubPosts));
    cache.m_bannedUser.Assign(std::move(banned));
    cache.m_defriendedUser.Assign(std::move(defriended));
}

// Adds to what the cache already holds, so callers pass an empty one. It is untouched when the
// file does not parse or has no Cache root.
bool LoadTree(const QString& path, TreeCache& cache)
{
    tinyxml2::XMLDocument document;
    if (document.LoadFile(path.toLocal8Bit().constData()) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* root = document.FirstChildElement("Cache");
    if (root == nullptr)
        return false;
    Items(root, "Reply", [&](const tinyxml2::XMLElement* item) {
        cache.reply[Number(item, "key")] = int(Number(item, "value"));
    });
    Items(root, "LastAuthor", [&](const tinyxml2::XMLElement* item) {
        cache.lastAuthor[Number(item, "key")] = Text(item, "value");
    });
    Items(root, "TrigCount", [&](const tinyxml2::XMLElement* item) {
        cache.trigCount[Text(item, "key")] = int(Number(item, "value"));
    });
    // These lists are counted, not stored, so SaveTree has no entries of theirs to write.
    for (const char* name : {"IgnoredTID", "IgnoredPID", "IgnoredLZLID", "BannedUser", "DefriendedUser"})
        Items(root, name, [&](const tinyxml2::XMLElement*) { ++cache.otherEntries; });
    return true;
}

bool SaveTree(const QString& path, const TreeCache& cache)
{
    tinyxml2::XMLDocument document;
    document.InsertEndChild(document.NewDeclaration());
    tinyxml2::XMLElement* root = document.NewElement("Cache");
    document.InsertEndChild(root);
    const auto list = [&](const char* name) {
        return root->InsertEndChild(document.NewElement(name))->ToElement();
    };
    tinyxml2::XMLElement* reply = list("Reply");
    for (const auto& [key, value] : cache.reply) {
        tinyxml2::XMLElement* item = reply->InsertEndChild(document.NewElement("item"))->ToElement();
        AddText(document, item, "key", QByteArray::number(qlonglong(key)));
        AddText(document, item, "value", QByteArray::number(value));
    }
    tinyxml2::XMLElement* lastAuthor = list("LastAuthor");
    for (const auto& [key, value] : cache.lastAuthor) {
        tinyxml2::XMLElement* item = lastAuthor->InsertEndChild(document.NewElement("item"))->ToElement();
        AddText(document, item, "key", QByteArray::number(qlonglong(key)));
        AddText(document, item, "value", value.toUtf8());
    }
    tinyxml2::XMLElement* trigCount = list("TrigCount");
    for (const auto& [key, value] : cache.trigCount) {
        tinyxml2::XMLElement* item = trigCount->InsertEndChild(document.NewElement("item"))->ToElement();
        AddText(document, item, "key", key.toUtf8());
        AddText(document, item, "value", QByteArray::number(value));
    }
    // Nothing reaches the disk before this call; until then the tree and the cache are both in
    // memory.
    return document.SaveFile(path.toLocal8Bit().constData()) == tinyxml2::XML_SUCCESS;
}

}  // namespace cache_bench
