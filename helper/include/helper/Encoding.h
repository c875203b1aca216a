#pragma once
// Code-page conversion, URL encoders and the HTML and script-string escapes.

#include <QByteArray>
#include <QString>

// Code pages the system uses.
constexpr unsigned CP_UTF8 = 65001;
constexpr unsigned CP_GBK = 936;   // read and written as GB18030, a superset of GBK
constexpr unsigned CP_1252 = 1252;

// Every byte is converted, zero bytes included. Invalid bytes become U+FFFD;
// characters the code page cannot hold (and lone surrogates) become "?"
// (U+FFFD in UTF-8). Empty text when the conversion yields nothing (empty
// input, unknown code page).
QString ANSI2W(const QByteArray& src, unsigned codePage = CP_GBK);
QByteArray W2ANSI(const QString& src, unsigned codePage = CP_GBK);

// ECMAScript encodeURIComponent; empty for text with an unpaired surrogate.
QString EncodeURI(const QString& src);
// ECMAScript encodeURI with every "%25" turned back into "%".
QString EncodeFullURI(const QString& src);
// Every byte of the GBK form as "%XX".
QString EncodeURI_GBK(const QString& src);

QString HTMLEscape(const QString& src);
// The named entities &nbsp; &quot; &#039; &lt; &gt; &amp; and every numeric
// character reference that names a character, resolved in one pass.
QString HTMLUnescape(const QString& src);
// HTML with its numeric character references resolved, except those that
// stand for markup characters (< > & " '): it shows the same and stays HTML,
// but text rules see the characters themselves.
QString HTMLDecodeCharRefs(const QString& html);
// The value of a double-quoted ECMAScript string literal whose body is src;
// empty when src cannot stand inside one.
QString JSUnescape(const QString& src);
