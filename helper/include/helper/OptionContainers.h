#pragma once
// Options holding a std::vector, std::set or std::map of any value type that
// has its own COption. Every entry is one "item" element of the option's
// element; inside it the entry has exactly the form its type's own COption
// gives an element named "value" (and, for maps, "key" in front of it):
//
//     <Reply>
//         <item>
//             <key>12345</key>
//             <value>3</value>
//         </item>
//     </Reply>
//
// The validator judges the whole container: when it rejects what was read,
// the option returns to its default container, not to the entries read so far.

#include <helper/ConfigBase.h>

#include <tinyxml2.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace option_containers {

inline constexpr const char* kItem = "item";

inline QByteArray KeyName()
{
    return QByteArrayLiteral("key");
}

inline QByteArray ValueName()
{
    return QByteArrayLiteral("value");
}

// Entries are read and written through one scratch option per part, named
// as the part and holding the type's empty value as default, so that a
// missing or unreadable part is that empty value.
template <class T>
class Part {
public:
    explicit Part(const QByteArray& name) : m_option(name, T()) {}

    T& Read(const tinyxml2::XMLElement& item)
    {
        // A composite Read might fill only what it finds; start each entry empty.
        m_option.UseDefault();
        m_option.Read(item);
        return m_option.m_value;
    }

    void Write(tinyxml2::XMLElement& item, const T& value)
    {
        m_option.m_value = value;
        m_option.Write(item);
    }

private:
    COption<T> m_option;
};

// ---------------------------------------------------------------------------
// The plain-text path. The per-account cache holds millions of entries, too
// many to pass through a document tree in time, so containers of plain
// scalars (numbers and strings) also read their element straight from the
// file's text and print it straight into the saved file. They read only the
// plain form that the writer itself produces (exact tags, blanks between
// them, text without references or CR); when a file holds anything else
// there, the option is read from the document tree as usual. Both ways give
// the same values.

inline bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The file's text from an option's start tag on. A Take that fails consumes nothing.
class CPlainTextCursor {
public:
    // Told, now and then, up to where the text has been read for good, so
    // that the owner of the text can give the memory behind it back while a
    // large file is still being read.
    using Release = void (*)(void* owner, const char* upTo);

    CPlainTextCursor(const char* position, const char* end, bool gbk, Release release = nullptr,
                     void* owner = nullptr)
        : m_position(position), m_end(end), m_gbk(gbk), m_release(release), m_owner(owner), m_reported(position)
    {
    }

    // The encoding the document declares for its strings.
    bool Gbk() const { return m_gbk; }
    const char* Position() const { return m_position; }

    // After each entry: everything before the cursor has been read for good.
    void Consumed()
    {
        if (m_release != nullptr && size_t(m_position - m_reported) >= RELEASE_STEP) {
            m_release(m_owner, m_position);
            m_reported = m_position;
        }
    }

    void SkipBlanks()
    {
        while (m_position != m_end && IsBlank(*m_position))
            ++m_position;
    }
    bool TakeStartTag(std::string_view name) { return TakeTag("<", name, ">"); }
    bool TakeEndTag(std::string_view name) { return TakeTag("</", name, ">"); }
    bool TakeEmptyTag(std::string_view name) { return TakeTag("<", name, "/>"); }

    // Blanks, then "<name>text</name>" or "<name/>". The text comes out empty
    // when the element holds none or only blanks, which the XML library reads
    // as no text either. False for text with a reference, a CR or a NUL,
    // which only the XML library reads right.
    bool TakeTextElement(std::string_view name, std::string_view& text)
    {
        SkipBlanks();
        if (TakeEmptyTag(name)) {
            text = {};
            return true;
        }
        const char* const start = m_position;
        if (!TakeStartTag(name))
            return false;
        const char* const first = m_position;
        const void* const stop = std::memchr(first, '<', size_t(m_end - first));
        if (!stop) {
            m_position = start;
            return false;
        }
        const char* const last = static_cast<const char*>(stop);
        bool blankOnly = true;
        for (const char* p = first; p != last; ++p) {
            if (*p == '&' || *p == '\r' || *p == '\0') {
                m_position = start;
                return false;
            }
            blankOnly = blankOnly && IsBlank(*p);
        }
        m_position = last;
        if (!TakeEndTag(name)) {
            m_position = start;
            return false;
        }
        text = blankOnly ? std::string_view() : std::string_view(first, size_t(last - first));
        return true;
    }

private:
    bool TakeTag(std::string_view open, std::string_view name, std::string_view close)
    {
        const size_t length = open.size() + name.size() + close.size();
        if (size_t(m_end - m_position) < length || std::memcmp(m_position, open.data(), open.size()) != 0 ||
            std::memcmp(m_position + open.size(), name.data(), name.size()) != 0 ||
            std::memcmp(m_position + open.size() + name.size(), close.data(), close.size()) != 0)
            return false;
        m_position += length;
        return true;
    }

    static constexpr size_t RELEASE_STEP = size_t(1) << 20;

    const char* m_position;
    const char* const m_end;
    const bool m_gbk;
    const Release m_release;
    void* const m_owner;
    const char* m_reported;
};

// Where plain options print to: the saving printer, which lays elements out
// and escapes text exactly as for a document tree.
class CPlainTextSink {
public:
    // name must live until the element ends.
    virtual void StartElement(const char* name) = 0;
    virtual void Text(const char* utf8) = 0;
    virtual void EndElement() = 0;

protected:
    ~CPlainTextSink() = default;
};

// Implemented by the options that take the plain-text path; CConfigBase
// asks each of its options for it.
class CPlainTextOption {
public:
    virtual ~CPlainTextOption();
    // Reads the option's element at the cursor into a value set aside and
    // returns what makes that the option's value (the validator included).
    // Returns an empty function when the element is not in plain form.
    virtual std::function<void()> ReadPlainText(CPlainTextCursor& cursor) = 0;
    // Prints the option's element as Write and the printer would.
    virtual void PrintPlainText(CPlainTextSink& sink) const = 0;
};

// The text forms of the plain scalars, the same as their COption's: an empty
// text reads as the empty value.
template <class T>
struct CPlainText {
    static constexpr bool IS_PLAIN = false;
};

#define KORVANE_PLAIN_TEXT(T)                                      \
    template <>                                                    \
    struct CPlainText<T> {                                         \
        static constexpr bool IS_PLAIN = true;                     \
        static T Read(std::string_view text, bool gbk);            \
        static void Print(const T& value, std::string& text);      \
    };

KORVANE_PLAIN_TEXT(int)
KORVANE_PLAIN_TEXT(int64_t)
KORVANE_PLAIN_TEXT(float)
KORVANE_PLAIN_TEXT(double)
KORVANE_PLAIN_TEXT(QString)
#undef KORVANE_PLAIN_TEXT

template <class T>
inline constexpr bool IS_PLAIN = CPlainText<T>::IS_PLAIN;

inline std::string_view NameOf(const QByteArray& name)
{
    return {name.constData(), size_t(name.size())};
}

// Makes value the option's value once the whole file has been found readable.
template <class Container>
std::function<void()> Adopt(COptionTBase<Container>& option, std::shared_ptr<Container> value)
{
    return [&option, value = std::move(value)] {
        option.m_value = std::move(*value);
        if (!option.m_isValid(option.m_value))
            option.UseDefault();
    };
}

// ---------------------------------------------------------------------------
// Vectors and sets: one "item" holding "value" per entry, in container order.

template <class Container>
class CItemListOption : public COptionTBase<Container> {
public:
    using Entry = typename Container::value_type;
    using COptionTBase<Container>::COptionTBase;
    using COptionTBase<Container>::operator=;

    void Read(const tinyxml2::XMLElement& parent) override
    {
        const tinyxml2::XMLElement* element = parent.FirstChildElement(this->m_name.constData());
        if (!element) {
            this->UseDefault();
            return;
        }
        Container& entries = this->m_value;
        entries.clear();
        if constexpr (requires(Container c, size_t n) { c.reserve(n); }) {
            size_t count = 0;
            for (auto* item = element->FirstChildElement(kItem); item; item = item->NextSiblingElement(kItem))
                ++count;
            entries.reserve(count);
        }
        Part<Entry> value(ValueName());
        // Appends to a vector; a set keeps the first of equal entries.
        for (auto* item = element->FirstChildElement(kItem); item; item = item->NextSiblingElement(kItem))
            entries.insert(entries.end(), std::move(value.Read(*item)));
        if (!this->m_isValid(entries))
            this->UseDefault();
    }

    void Write(tinyxml2::XMLElement& parent) const override
    {
        tinyxml2::XMLElement& element = *parent.InsertNewChildElement(this->m_name.constData());
        Part<Entry> value(ValueName());
        for (const Entry& entry : this->m_value)
            value.Write(*element.InsertNewChildElement(kItem), entry);
    }
};

template <class Container>
class CPlainItemListOption : public CItemListOption<Container>, public CPlainTextOption {
public:
    using Entry = typename Container::value_type;
    using CItemListOption<Container>::CItemListOption;
    using CItemListOption<Container>::operator=;

    std::function<void()> ReadPlainText(CPlainTextCursor& cursor) override
    {
        const std::string_view name = NameOf(this->m_name);
        auto entries = std::make_shared<Container>();
        if (!cursor.TakeEmptyTag(name)) {
            if (!cursor.TakeStartTag(name))
                return {};
            std::string_view text;
            for (;;) {
                cursor.SkipBlanks();
                if (cursor.TakeEndTag(name))
                    break;
                if (!cursor.TakeStartTag(kItem) || !cursor.TakeTextElement("value", text))
                    return {};
                cursor.SkipBlanks();
                if (!cursor.TakeEndTag(kItem))
                    return {};
                entries->insert(entries->end(), CPlainText<Entry>::Read(text, cursor.Gbk()));
                cursor.Consumed();
            }
        }
        return Adopt<Container>(*this, std::move(entries));
    }

    void PrintPlainText(CPlainTextSink& sink) const override
    {
        sink.StartElement(this->m_name.constData());
        std::string text;
        for (const Entry& entry : this->m_value) {
            sink.StartElement(kItem);
            sink.StartElement("value");
            CPlainText<Entry>::Print(entry, text);
            sink.Text(text.c_str());
            sink.EndElement();
            sink.EndElement();
        }
        sink.EndElement();
    }
};

template <class Container>
using ItemListOptionBase = std::conditional_t<IS_PLAIN<typename Container::value_type>,
                                              CPlainItemListOption<Container>, CItemListOption<Container>>;

// ---------------------------------------------------------------------------
// Maps: one "item" holding "key" then "value" per pair, in ascending key
// order. Of two items with equal keys the later one wins.

template <class K, class V>
class CMapOption : public COptionTBase<std::map<K, V>> {
public:
    using COptionTBase<std::map<K, V>>::COptionTBase;
    using COptionTBase<std::map<K, V>>::operator=;

    void Read(const tinyxml2::XMLElement& parent) override
    {
        const tinyxml2::XMLElement* element = parent.FirstChildElement(this->m_name.constData());
        if (!element) {
            this->UseDefault();
            return;
        }
        std::map<K, V>& pairs = this->m_value;
        pairs.clear();
        Part<K> key(KeyName());
        Part<V> value(ValueName());
        for (auto* item = element->FirstChildElement(kItem); item; item = item->NextSiblingElement(kItem)) {
            K& k = key.Read(*item);
            // Files list keys in order, so the end is the right hint and
            // loading stays linear.
            pairs.insert_or_assign(pairs.end(), std::move(k), std::move(value.Read(*item)));
        }
        if (!this->m_isValid(pairs))
            this->UseDefault();
    }

    void Write(tinyxml2::XMLElement& parent) const override
    {
        tinyxml2::XMLElement& element = *parent.InsertNewChildElement(this->m_name.constData());
        Part<K> key(KeyName());
        Part<V> value(ValueName());
        for (const auto& [k, v] : this->m_value) {
            tinyxml2::XMLElement& item = *element.InsertNewChildElement(kItem);
            key.Write(item, k);
            value.Write(item, v);
        }
    }
};

// Reads the values of a map. Text values repeat (the cache records the same
// authors over and over), so equal texts share one string instead of each
// holding a copy; QString's sharing keeps that invisible to every user.
template <class V>
class ValueReader {
public:
    explicit ValueReader(bool gbk) : m_gbk(gbk) {}
    V Read(std::string_view text) { return CPlainText<V>::Read(text, m_gbk); }

private:
    const bool m_gbk;
};

template <>
class ValueReader<QString> {
public:
    explicit ValueReader(bool gbk) : m_gbk(gbk) {}

    QString Read(std::string_view text)
    {
        const auto at = m_read.find(text);
        if (at != m_read.end())
            return at->second;
        QString value = CPlainText<QString>::Read(text, m_gbk);
        if (m_read.size() < MOST_KEPT)
            m_read.emplace(std::string(text), value);
        return value;
    }

private:
    // Bounds what the reader itself holds while a map of mostly distinct
    // texts is read.
    static constexpr size_t MOST_KEPT = size_t(1) << 18;

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    const bool m_gbk;
    // Keyed by the file's bytes, so a repeated text is not even decoded;
    // the keys are copies, as the file's text is given back while it is read.
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_read;
};

template <class K, class V>
class CPlainMapOption : public CMapOption<K, V>, public CPlainTextOption {
public:
    using CMapOption<K, V>::CMapOption;
    using CMapOption<K, V>::operator=;

    std::function<void()> ReadPlainText(CPlainTextCursor& cursor) override
    {
        const std::string_view name = NameOf(this->m_name);
        auto pairs = std::make_shared<std::map<K, V>>();
        if (!cursor.TakeEmptyTag(name)) {
            if (!cursor.TakeStartTag(name))
                return {};
            std::string_view key;
            std::string_view value;
            ValueReader<V> values(cursor.Gbk());
            for (;;) {
                cursor.SkipBlanks();
                if (cursor.TakeEndTag(name))
                    break;
                if (!cursor.TakeStartTag(kItem) || !cursor.TakeTextElement("key", key) ||
                    !cursor.TakeTextElement("value", value))
                    return {};
                cursor.SkipBlanks();
                if (!cursor.TakeEndTag(kItem))
                    return {};
                pairs->insert_or_assign(pairs->end(), CPlainText<K>::Read(key, cursor.Gbk()), values.Read(value));
                cursor.Consumed();
            }
        }
        return Adopt<std::map<K, V>>(*this, std::move(pairs));
    }

    void PrintPlainText(CPlainTextSink& sink) const override
    {
        sink.StartElement(this->m_name.constData());
        std::string text;
        for (const auto& [k, v] : this->m_value) {
            sink.StartElement(kItem);
            sink.StartElement("key");
            CPlainText<K>::Print(k, text);
            sink.Text(text.c_str());
            sink.EndElement();
            sink.StartElement("value");
            CPlainText<V>::Print(v, text);
            sink.Text(text.c_str());
            sink.EndElement();
            sink.EndElement();
        }
        sink.EndElement();
    }
};

template <class K, class V>
using MapOptionBase =
    std::conditional_t<IS_PLAIN<K> && IS_PLAIN<V>, CPlainMapOption<K, V>, CMapOption<K, V>>;

}   // namespace option_containers

template <class T>
class COption<std::vector<T>> : public option_containers::ItemListOptionBase<std::vector<T>> {
    using Base = option_containers::ItemListOptionBase<std::vector<T>>;

public:
    using Base::Base;
    using Base::operator=;
};

template <class T>
class COption<std::set<T>> : public option_containers::ItemListOptionBase<std::set<T>> {
    using Base = option_containers::ItemListOptionBase<std::set<T>>;

public:
    using Base::Base;
    using Base::operator=;
};

template <class K, class V>
class COption<std::map<K, V>> : public option_containers::MapOptionBase<K, V> {
    using Base = option_containers::MapOptionBase<K, V>;

public:
    using Base::Base;
    using Base::operator=;
};
