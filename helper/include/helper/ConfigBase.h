#pragma once
// The XML option framework: every settings file is a CConfigBase whose
// options map one to one to the child elements of its root.

#include <helper/RegexText.h>

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}

class COptionBase {
public:
    explicit COptionBase(const QByteArray& name) : m_name(name) {}
    COptionBase(const COptionBase&) = default;
    // Assigning an option copies its value only: name, default and validator
    // belong to the member it is.
    COptionBase& operator=(const COptionBase&) { return *this; }
    virtual ~COptionBase() = default;

    virtual void UseDefault() = 0;
    virtual void Read(const tinyxml2::XMLElement& parent) = 0;
    virtual void Write(tinyxml2::XMLElement& parent) const = 0;

    const QByteArray m_name;
};

template <class T>
class COptionTBase : public COptionBase {
public:
    using ValueType = T;
    using Validator = bool (*)(const T&);
    static bool AcceptAll(const T&) { return true; }

    COptionTBase(const QByteArray& name, const T& defaultValue, Validator isValid = AcceptAll)
        : COptionBase(name), m_default(defaultValue), m_value(), m_isValid(isValid ? isValid : AcceptAll)
    {
    }
    COptionTBase(const COptionTBase&) = default;
    COptionTBase& operator=(const COptionTBase& other)
    {
        m_value = other.m_value;
        return *this;
    }
    COptionTBase& operator=(const T& value)
    {
        m_value = value;
        return *this;
    }

    void UseDefault() override { m_value = m_default; }

    virtual operator T&() { return m_value; }
    virtual operator const T&() const { return m_value; }
    virtual T& operator*() { return m_value; }
    virtual const T& operator*() const { return m_value; }
    virtual T* operator->() { return &m_value; }
    virtual const T* operator->() const { return &m_value; }

    const T m_default;
    T m_value;
    const Validator m_isValid;
};

// Read and Write for one value type. Helper implements the scalars below;
// the containers live in OptionContainers.h; libraries add their composite
// types as further specialisations.
template <class T>
class COption;

#define KORVANE_SCALAR_OPTION(T)                                                \
    template <>                                                                 \
    class COption<T> : public COptionTBase<T> {                                 \
    public:                                                                     \
        using COptionTBase<T>::COptionTBase;                                    \
        using COptionTBase<T>::operator=;                                       \
        void Read(const tinyxml2::XMLElement& parent) override;                \
        void Write(tinyxml2::XMLElement& parent) const override;               \
    };

KORVANE_SCALAR_OPTION(int)
KORVANE_SCALAR_OPTION(float)
KORVANE_SCALAR_OPTION(double)
KORVANE_SCALAR_OPTION(int64_t)
KORVANE_SCALAR_OPTION(QString)
KORVANE_SCALAR_OPTION(RegexText)
#undef KORVANE_SCALAR_OPTION

// Composite options read and write their parts through scratch options, so a
// part has exactly the form its own type gives it. A scratch option holds the
// type's empty value as default and accepts everything: a missing or
// unreadable part yields defaultValue.
template <class T>
T ReadChildOption(const tinyxml2::XMLElement& parent, const QByteArray& name, const T& defaultValue = T())
{
    COption<T> part(name, defaultValue);
    part.Read(parent);
    return std::move(part.m_value);
}

template <class T>
void WriteChildOption(tinyxml2::XMLElement& parent, const QByteArray& name, const T& value)
{
    COption<T> part(name, T());
    part.m_value = value;
    part.Write(parent);
}

class CConfigBase {
public:
    explicit CConfigBase(const QByteArray& name) : m_name(name) {}
    // m_options points into the object itself, so a copy made member by
    // member would list no options (or another object's) and save nothing.
    // A configuration that must be copied gives itself a copy constructor
    // that delegates to its default constructor, which lists its own
    // members, and then copies the option values.
    CConfigBase(const CConfigBase&) = delete;
    CConfigBase& operator=(const CConfigBase&) = delete;
    virtual ~CConfigBase() = default;

    // Each Load and UseDefault runs exactly one OnChange/PostChange pair.
    // Load is true when the root element was found and the options were read;
    // on false every option holds its default.
    virtual bool Load(const QString& path);
    // Load(path) and LoadFromString call this with a document in which the
    // elements that containers of plain scalars already read from the text
    // are empty: an override calls this base operation for the values of
    // the options and only then adjusts them.
    virtual bool Load(const tinyxml2::XMLDocument& document);
    virtual bool LoadFromString(const char* data, size_t length);
    // Replaces path through CAtomicFile: every write is checked and the file
    // reaches the disk before it is renamed over the old one, so a failed
    // save (false; a full disk among others) leaves the old file intact.
    // A file that the last Load(path) of this object found but could not
    // read is first copied to "<path>.damaged" (or "<path>.damaged.N", one
    // copy of the same content), so that saving the defaults over it never
    // destroys what it held.
    // Calls neither OnChange nor PostChange.
    virtual bool Save(const QString& path) const;
    virtual void UseDefault();
    virtual void OnChange() {}
    virtual void PostChange() {}

    const QByteArray m_name;

    // What Load(path) reads at most, unless a configuration sets its own
    // limit: far above any settings file or plan (50 MB of rules load), far
    // below what would exhaust the memory.
    static constexpr size_t DEFAULT_MAX_FILE_BYTES = size_t(256) << 20;

    // The file the last Load(path) found holding text it could not read,
    // until a copy of it is kept; else empty.
    const QString& UnreadFile() const { return m_unreadFile; }
    // Where the copy of that file was kept; empty while none was made.
    const QString& UnreadFileCopy() const { return m_unreadFileCopy; }
    // When path is the unread file: copies it aside, to "<path>.damaged" or
    // "<path>.damaged.N"; false when that copy cannot be made. Save does this
    // before it replaces the file; an override that saves another object (a
    // snapshot) calls it first, since that object knows nothing of the failed
    // load; a program calls it to tell the user at once where the copy is.
    bool KeepUnreadFile(const QString& path) const;

protected:
    // Non-owning, in declaration order: the order of reading, resetting and writing.
    std::vector<COptionBase*> m_options;
    // A larger file is not read: Load(path) gives the defaults and counts it
    // as a file it could not read.
    size_t m_maxFileBytes = DEFAULT_MAX_FILE_BYTES;

private:
    // Load(path) and LoadFromString: parses the text and hands it to the
    // virtual Load(document), letting the containers of plain scalars read
    // their elements from the text on the way (see OptionContainers.h).
    bool LoadText(const char* data, size_t length);
    bool LoadAgain(const QString& path);
    // Every option's UseDefault, without the hooks.
    void ResetOptions() noexcept;

    // The file of the last Load(path) when it held text that could not be
    // read; emptied once a copy of it is kept.
    mutable QString m_unreadFile;
    mutable QString m_unreadFileCopy;
};
