#pragma once
// The login cookie of one account: "ck.xml" of its folder, root "Cookie".
// In memory the cookie is plain; in the file it is sealed (CookieProtection.h).

#include <helper/ConfigBase.h>

#include <QString>

// A text option stored sealed. Reading takes a plain text as it stands, so a
// plain file stays readable; the next save writes it sealed.
class CSealedTextOption : public COptionTBase<QString> {
public:
    explicit CSealedTextOption(const QByteArray& name) : COptionTBase<QString>(name, QString()) {}
    using COptionTBase<QString>::operator=;

    void UseDefault() override;
    void Read(const tinyxml2::XMLElement& parent) override;
    // Writes nothing at all when the text cannot be sealed; CCookieConfig::Save
    // makes sure it can before it writes.
    void Write(tinyxml2::XMLElement& parent) const override;

    // The element read last was sealed with a key other than this user's
    // (a data folder from another machine or user) and the value has not
    // been replaced since: it is then the sealed text itself, which no
    // service accepts. Saved, it is written back as it was read, so that
    // the owner of the key still finds his login.
    bool Unopenable() const;

private:
    // The sealed text of an element that could not be opened.
    QString m_unopened;
    bool m_unopenable = false;
};

class CCookieConfig : public CConfigBase {
public:
    CCookieConfig();

    // False, and the file untouched, when the cookie cannot be sealed (no
    // key can be read or made): a cookie is never written in the clear.
    bool Save(const QString& path) const override;

    // "BDUSS=...;STOKEN=...;", sent with every request of the forum context.
    CSealedTextOption m_cookie;
};
