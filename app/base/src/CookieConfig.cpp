/*
 * Unseals an account's login cookie on reading and seals it on writing, while a sealed text that
 * this user's key cannot open passes through both unchanged.
 */
#include <base/CookieConfig.h>

#include <base/CookieProtection.h>

void CSealedTextOption::Read(const tinyxml2::XMLElement& parent)
{
    const OpenedCookie opened = OpenCookie(ReadChildOption<QString>(parent, m_name));
    m_value = opened.cookie;
    m_unopenable = opened.kind == OpenedCookie::UNOPENABLE;
    m_unopened = m_unopenable ? opened.cookie : QString();
}

bool CSealedTextOption::Unopenable() const
{
    // Assigning a new cookie leaves the flag set, so the comparison is what notices the
    // replacement and lets Write seal it.
    return m_unopenable && m_value == m_unopened;
}

void CSealedTextOption::UseDefault()
{
    COptionTBase<QString>::UseDefault();
    m_unopenable = false;
    m_unopened.clear();
}

void CSealedTextOption::Write(tinyxml2::XMLElement& parent) const
{
    // Sealing it again would bury the login under a second key.
    if (Unopenable()) {
        WriteChildOption<QString>(parent, m_name, m_value);
        return;
    }
    if (const std::optional<QString> sealed = ProtectCookie(m_value))
        WriteChildOption<QString>(parent, m_name, *sealed);
}

CCookieConfig::CCookieConfig() : CConfigBase("Cookie"), m_cookie("Cookie")
{
    m_options = {&m_cookie};
    m_cookie.UseDefault();
    // A sealed cookie takes a few kilobytes.
    m_maxFileBytes = 1 << 20;
}

bool CCookieConfig::Save(const QString& path) const
{
    // Write has no way to report a failure, so the key is secured beforehand; an empty cookie
    // needs none.
    if (!m_cookie->isEmpty() && !PrepareCookieKey())
        return false;
    return CConfigBase::Save(path);
}
