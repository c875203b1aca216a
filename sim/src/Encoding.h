#pragma once
// Text encodings and escapes the service's answers are written in. Our own
// small implementations: the stand-in must not share the client's encoders,
// or it would hide their faults.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace forumsim {

bool IsValidUtf8(std::string_view s);
// GB18030 is the superset of GBK that also holds every character of UTF-8
// text (emoji in titles), as browsers read a "gbk" page.
std::string Utf8ToGbk(std::string_view utf8);
std::string GbkToUtf8(std::string_view gbk);

// %XX sequences decoded; '+' becomes a space where forms and queries say so.
std::string PercentDecode(std::string_view s, bool plusIsSpace);
// A decoded form or query value as UTF-8: UTF-8 when the bytes are valid
// UTF-8, else GBK (requests mix both, whatever their "ie" field says).
std::string DecodeValue(std::string_view raw, bool plusIsSpace);
// encodeURIComponent of UTF-8 text.
std::string PercentEncode(std::string_view utf8);
// The GBK form percent-encoded: every byte as %XX, letters and digits
// included (allBytes), or only the bytes outside ASCII letters and digits
// (as mention links carry user names).
std::string PercentEncodeGbk(std::string_view utf8, bool allBytes);

// The five characters HTML attributes and text need escaped, the apostrophe
// as "&#039;" (the form the service's pages use).
void AppendHtml(std::string& out, std::string_view s);
// A JSON string body as the web pages embed it: non-ASCII as \uXXXX (with
// surrogate pairs), "/" as "\/".
void AppendJsonAscii(std::string& out, std::string_view s);
// A JSON string body with UTF-8 kept as it is (client API, control API).
void AppendJsonUtf8(std::string& out, std::string_view s);
// A quoted JSON string, UTF-8 kept.
inline void AppendJsonQuoted(std::string& out, std::string_view s) {
    out += '"';
    AppendJsonUtf8(out, s);
    out += '"';
}

// Appends the parts in order; page templates are written with it, which
// spares the temporaries of chained "+".
inline void Cat(std::string& out, std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts)
        out.append(part.data(), part.size());
}

// Decodes the next UTF-8 code point at pos and advances pos; invalid bytes
// read as U+FFFD.
uint32_t NextCodePoint(std::string_view s, size_t& pos);
void AppendUtf8(std::string& out, uint32_t codePoint);
// Length in code points.
size_t CodePointCount(std::string_view s);
// The first n code points.
std::string CodePointPrefix(std::string_view s, size_t n);

std::string ToHex(std::string_view bytes, bool upper = false);
std::string Hex16(uint64_t value);  // 16 lower-case hex digits
std::string Md5Hex(std::string_view bytes);  // upper-case, 32 digits

}  // namespace forumsim
