/*
 * Converts text between UTF-8 and the GBK family and escapes it for URLs, HTML and JSON, with
 * small hex and MD5 helpers at the end. Charset conversion goes through iconv and replaces broken
 * bytes with question marks instead of failing. Reading by code point goes through NextCodePoint,
 * which gives U+FFFD for broken bytes and serves the ASCII JSON form and CodePointPrefix. The
 * Append functions add to the end of the caller's string and leave what is there alone.
 */
#include "Encoding.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <iconv.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace forumsim {

namespace {

// Calls iconv until the input is used up, and between calls either doubles a full buffer or
// replaces one unreadable byte with '?'. The UTF-8 input 41 FF 42 comes out as A?B. Throws
// std::runtime_error when iconv does not know the pair of encodings.
std::string Convert(std::string_view in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    std::string out;
    // A first guess that usually avoids growing: 100 bytes of two-byte GBK characters need 150
    // bytes of UTF-8 and get 216. The added 16 keeps the size above zero, which the doubling below
    // relies on.
    out.resize(in.size() * 2 + 16);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    size_t written = 0;
    while (inLeft > 0) {
        // Taken anew on each round, since resize may have moved the buffer.
        char* outPtr = out.data() + written;
        size_t outLeft = out.size() - written;
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // Recorded before the result is checked, because iconv may have converted part of the
        // input before it stopped. inPtr and inLeft have moved on by that same part, so the next
        // call continues from there.
        written = out.size() - outLeft;
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else {
            // An invalid or cut sequence: skip one byte, mark it, go on.
            ++inPtr;
            --inLeft;
            if (out.size() - written < 4)
                out.resize(out.size() * 2);
            out[written++] = '?';
        }
    }
    iconv_close(cd);
    out.resize(written);
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Indexed by byte value and filled at compile time. The characters must match the switch in
// AppendHtml: one added here alone would fall into its default branch and come out as an
// apostrophe.
constexpr auto NEEDS_HTML_ESCAPE = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : std::string_view("&<>\"'"))
        table[c] = true;
    return table;
}();

const char HEX_UPPER[] = "0123456789ABCDEF";
const char HEX_LOWER[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, uint32_t unit) {
    out += "\\u";
    out += HEX_LOWER[(unit >> 12) & 0xF];
    out += HEX_LOWER[(unit >> 8) & 0xF];
    out += HEX_LOWER[(unit >> 4) & 0xF];
    out += HEX_LOWER[unit & 0xF];
}

// Escapes shared by both JSON forms; returns false for characters the
// caller writes itself.
bool AppendJsonControl(std::string& out, char c) {
    switch (c) {
    case '"': out += "\\\""; return true;
    case '\\': out += "\\\\"; return true;
    case '\n': out += "\\n"; return true;
    case '\r': out += "\\r"; return true;
    case '\t': out += "\\t"; return true;
    case '\b': out += "\\b"; return true;
    case '\f': out += "\\f"; return true;
    case '/': out += "\\/"; return true;
    default:
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and
        // count as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
            AppendUnicodeEscape(out, static_cast<unsigned char>(c));
            return true;
        }
        return false;
    }
}

}  // namespace

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t min;
        // The high bits of the lead byte give the length, and min is the smallest code point that
        // needs that length.
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            min = 0x10000;
        } else {
            return false;
        }
        if (i + len > s.size())
            return false;
        uint32_t cp = c & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses overlong forms, values past the Unicode range and surrogates. C0 AF decodes to
        // 0x2F, below the two-byte minimum of 0x80, so it is not valid.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string Utf8ToGbk(std::string_view utf8) { return Convert(utf8, "GB18030", "UTF-8"); }
std::string GbkToUtf8(std::string_view gbk) { return Convert(gbk, "UTF-8", "GB18030"); }

// A percent sign without two hex digits after it is kept, so "100%" survives. Decoded bytes are
// not looked at again: %2541 gives %41, and %2B stays a plus even when plusIsSpace is set.
std::string PercentDecode(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%' && i + 2 < s.size()) {
            int hi = HexValue(s[i + 1]);
            int lo = HexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

// The escapes are undone first, because the charset can be judged only from the real bytes. %D6%D0
// is not valid UTF-8, since D0 is no continuation byte, and is read as GBK; %E4%B8%AD is valid and
// kept. Both give U+4E2D.
std::string DecodeValue(std::string_view raw, bool plusIsSpace) {
    std::string bytes = PercentDecode(raw, plusIsSpace);
    if (IsValidUtf8(bytes))
        return bytes;
    return GbkToUtf8(bytes);
}

std::string PercentEncode(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 3);
    for (char ch : utf8) {
        unsigned char c = static_cast<unsigned char>(ch);
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' ||
                          c == '(' || c == ')';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX_UPPER[c >> 4];
            out += HEX_UPPER[c & 0xF];
        }
    }
    return out;
}

// The letter a followed by U+4E2D gives a%D6%D0, or %61%D6%D0 with allBytes. Punctuation such as -
// and _ is escaped here, unlike in PercentEncode.
std::string PercentEncodeGbk(std::string_view utf8, bool allBytes) {
    std::string gbk = Utf8ToGbk(utf8);
    std::string out;
    out.reserve(gbk.size() * 3);
    for (char ch : gbk) {
        unsigned char c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (plain && !allBytes) {
            out += ch;
            continue;
        }
        out += '%';
        out += HEX_UPPER[c >> 4];
        out += HEX_UPPER[c & 0xF];
    }
    return out;
}

void AppendHtml(std::string& out, std::string_view s) {
    // Runs without a character to escape are copied whole: this is the
    // hottest loop of page rendering.
    size_t pos = 0;
    while (pos < s.size()) {
        size_t next = pos;
        while (next < s.size() && !NEEDS_HTML_ESCAPE[static_cast<unsigned char>(s[next])])
            ++next;
        out.append(s.data() + pos, next - pos);
        if (next == s.size())
            return;
        switch (s[next]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += "&#039;"; break;
        }
        pos = next + 1;
    }
}

void AppendJsonAscii(std::string& out, std::string_view s) {
    size_t pos = 0;
    while (pos < s.size()) {
        size_t run = pos;
        while (run < s.size()) {
            unsigned char c = static_cast<unsigned char>(s[run]);
            // This list has to agree with AppendJsonControl. Its result is ignored below, so an
            // ASCII character that stops the run but has no escape there would be lost.
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\' || c == '/')
                break;
            ++run;
        }
        out.append(s.data() + pos, run - pos);
        pos = run;
        if (pos == s.size())
            return;
        char c = s[pos];
        if (static_cast<unsigned char>(c) < 0x80) {
            AppendJsonControl(out, c);
            ++pos;
            continue;
        }
        uint32_t cp = NextCodePoint(s, pos);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            AppendUnicodeEscape(out, 0xD800 + (cp >> 10));
            AppendUnicodeEscape(out, 0xDC00 + (cp & 0x3FF));
        } else {
            AppendUnicodeEscape(out, cp);
        }
    }
}

// Going byte by byte works because the bytes of a multi-byte UTF-8 character are 0x80 or above, so
// none is taken for a quote or a control character.
void AppendJsonUtf8(std::string& out, std::string_view s) {
    for (char c : s) {
        if (!AppendJsonControl(out, c))
            out += c;
    }
}

// pos must be less than s.size(), as the first byte is read unchecked. pos moves on by at least
// one byte even on broken input, so loops over it end.
uint32_t NextCodePoint(std::string_view s, size_t& pos) {
    unsigned char c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80) {
        ++pos;
        return c;
    }
    size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || pos + len > s.size()) {
        ++pos;
        return 0xFFFD;
    }
    uint32_t cp = c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[pos + k]);
        if ((cc & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is read again as
            // a possible start: E4 41 42 gives U+FFFD, A, B.
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    pos += len;
    return cp;
}

// cp must be a valid code point, as nothing is checked here. 0x4E2D takes the three-byte branch
// and becomes E4 B8 AD.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Counts the bytes that are not continuation bytes, one per character in valid UTF-8: 61 E4 B8 AD
// counts as 2.
size_t CodePointCount(std::string_view s) {
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

// Stepping with NextCodePoint keeps the cut from falling inside a well-formed character. An n
// beyond the end gives all of s.
std::string CodePointPrefix(std::string_view s, size_t n) {
    size_t pos = 0;
    for (size_t k = 0; k < n && pos < s.size(); ++k)
        NextCodePoint(s, pos);
    return std::string(s.substr(0, pos));
}

std::string ToHex(std::string_view bytes, bool upper) {
    const char* digits = upper ? HEX_UPPER : HEX_LOWER;
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

// Fills from the last digit back, so leading zeros remain: 255 gives 00000000000000ff.
std::string Hex16(uint64_t value) {
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        out[static_cast<size_t>(i)] = HEX_LOWER[value & 0xF];
    return out;
}

std::string Md5Hex(std::string_view bytes) {
    QByteArray digest = QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                                 QCryptographicHash::Md5);
    return ToHex(std::string_view(digest.constData(), static_cast<size_t>(digest.size())), true);
}

}  // namespace forumsim
