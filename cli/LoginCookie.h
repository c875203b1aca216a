#pragma once
// Taking a login cookie in. It is a secret, so it never comes from the
// command line (every user of the machine can read that in the process list).

#include <QString>

#include <optional>

class CConsole;

// The text of path, or of standard input when path is empty; on a terminal
// it is asked for without echo. nullopt with error set when nothing can be
// read, or when the source holds far more than any cookie (it is not read
// to its end).
std::optional<QString> ReadLoginCookieText(const QString& path, CConsole& console, QString* error);

// "BDUSS=...;STOKEN=...;" from a cookie text in any of the usual shapes
// (blanks, line breaks, a browser's whole cookie line); empty when either
// value is missing or too short to be a login.
QString NormalizeLoginCookie(const QString& text);
