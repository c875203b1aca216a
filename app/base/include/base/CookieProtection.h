#pragma once
// The login cookie is the account's secret, so "ck.xml" holds it sealed
// (libsodium crypto_secretbox) with a random key of the user's own:
// $XDG_CONFIG_HOME/korvane/key (~/.config/korvane/key when unset), mode 0600,
// made on first use. The sealed form is Base64 (RFC 4648, with padding) of
// the 24-byte nonce followed by the box. A plain cookie can never pass for
// it: its ";" and inner "=" are outside the Base64 alphabet.

#include <QString>

#include <optional>

QString CookieKeyPath();
// Reads the key, making it when there is none; false when neither works.
bool PrepareCookieKey();

// The sealed form; an empty cookie stays empty. Nothing when the key can be
// neither read nor made: the caller must then not write the cookie at all.
std::optional<QString> ProtectCookie(const QString& cookie);

struct OpenedCookie {
    enum Kind {
        PLAIN,       // text was not in the sealed form: it is the cookie itself
        OPENED,      // unsealed with this user's key
        UNOPENABLE,  // in the sealed form, but this user's key does not open it
    };
    Kind kind = PLAIN;
    // PLAIN and UNOPENABLE: the text as it stands, so that a plain file stays
    // readable; OPENED: the cookie.
    QString cookie;
};

// Never makes a key: a missing key opens nothing.
OpenedCookie OpenCookie(const QString& text);
