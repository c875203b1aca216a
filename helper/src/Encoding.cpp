#include <helper/Encoding.h>

#include "HexDigit.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>
#include <cstdint>

namespace {

using helper_detail::HexDigitValue;

// Stateless: a sequence cut at the end of the input becomes a replacement
// character instead of waiting in the converter for bytes that never come.
constexpr auto WHOLE_TEXT = QStringConverter::Flag::Stateless;

// ---- Windows-1252 ---------------------------------------------------------

// 0x80..0x9F of Windows-1252. The five bytes the code page leaves undefined
// map to the C1 controls of the same value, as Windows converts them, so
// every byte survives a round trip.
constexpr std::array<char16_t, 32> CP1252_HIGH = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString Cp1252ToUnicode(const QByteArray& src)
{
    QString out(src.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (const char byte : src) {
        const auto value = static_cast<uint8_t>(byte);
        *dst++ = (value >= 0x80 && value < 0xA0) ? CP1252_HIGH[value - 0x80] : char16_t(value);
    }
    return out;
}

char UnicodeToCp1252(char32_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
        return static_cast<char>(ch);
    }
    for (size_t i = 0; i < CP1252_HIGH.size(); ++i) {
        if (CP1252_HIGH[i] == ch) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

QByteArray UnicodeToCp1252(const QString& src)
{
    QByteArray out;
    out.reserve(src.size());
    const qsizetype size = src.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t ch = src[i].unicode();
        if (QChar::isHighSurrogate(ch) && i + 1 < size && src[i + 1].isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(src[i], src[i + 1]);
            ++i;
        }
        out.append(UnicodeToCp1252(ch));
    }
    return out;
}

// ---- shared ---------------------------------------------------------------

// Windows writes "?" for a character it cannot convert; ICU would drop the
// whole GB18030 output on a lone surrogate instead.
QString WithoutLoneSurrogates(const QString& src)
{
    QString clean = src;
    const qsizetype size = clean.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (clean[i].isHighSurrogate() && i + 1 < size && clean[i + 1].isLowSurrogate()) {
            ++i;
        } else if (clean[i].isSurrogate()) {
            clean[i] = QLatin1Char('?');
        }
    }
    return clean;
}

bool HasLoneSurrogate(const QString& src)
{
    const qsizetype size = src.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (src[i].isHighSurrogate() && i + 1 < size && src[i + 1].isLowSurrogate()) {
            ++i;
        } else if (src[i].isSurrogate()) {
            return true;
        }
    }
    return false;
}

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Writes "%XX" at out and returns the position after it.
char16_t* PutPercentByte(char16_t* out, uint8_t byte)
{
    out[0] = u'%';
    out[1] = char16_t(HEX_DIGITS[byte >> 4]);
    out[2] = char16_t(HEX_DIGITS[byte & 0xF]);
    return out + 3;
}

// Output is written straight into a buffer sized for the worst case and cut
// to length at the end: appending piece by piece costs several times more on
// the long texts of post bodies.
class UnitWriter {
public:
    explicit UnitWriter(qsizetype capacity)
        : m_text(capacity, Qt::Uninitialized)
        , m_begin(reinterpret_cast<char16_t*>(m_text.data()))
        , m_out(m_begin)
    {
    }

    void Put(char16_t unit) { *m_out++ = unit; }
    void PutPercent(uint8_t byte) { m_out = PutPercentByte(m_out, byte); }
    void PutLatin1(QLatin1String text)
    {
        for (const char c : text) {
            *m_out++ = char16_t(uint8_t(c));
        }
    }

    QString Take()
    {
        // Shrinking in place is cheap, and the text may be kept for long
        // (log lines).
        m_text.truncate(m_out - m_begin);
        m_text.squeeze();
        return std::move(m_text);
    }

private:
    QString m_text;
    char16_t* m_begin;
    char16_t* m_out;
};

// ---- ECMAScript URI encoding ----------------------------------------------

using AsciiSet = std::array<bool, 128>;

constexpr AsciiSet MakeSet(const char* extra)
{
    AsciiSet set{};
    for (char c = 'A'; c <= 'Z'; ++c) {
        set[size_t(c)] = true;
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        set[size_t(c)] = true;
    }
    for (char c = '0'; c <= '9'; ++c) {
        set[size_t(c)] = true;
    }
    for (; *extra != '\0'; ++extra) {
        set[size_t(*extra)] = true;
    }
    return set;
}

// uriUnreserved, and for encodeURI additionally uriReserved and "#".
constexpr AsciiSet URI_COMPONENT_KEEP = MakeSet("-_.!~*'()");
constexpr AsciiSet URI_KEEP = MakeSet("-_.!~*'();/?:@&=+$,#");

// The abstract operation Encode of ECMA-262: every character outside the
// kept set goes out as the percent-escaped bytes of its UTF-8 form. A lone
// surrogate is a URIError there; here it gives empty text.
QString EncodeEcma(const QString& src, const AsciiSet& keep)
{
    // At most 12 output units per input unit (a surrogate pair: 4 bytes of 3).
    UnitWriter out(src.size() * 9 + 3);
    const qsizetype size = src.size();
    const char16_t* const data = reinterpret_cast<const char16_t*>(src.constData());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = data[i];
        if (unit < 0x80 && keep[unit]) {
            out.Put(unit);
            continue;
        }
        char32_t ch = unit;
        if (QChar::isSurrogate(unit)) {
            if (!QChar::isHighSurrogate(unit) || i + 1 >= size || !QChar::isLowSurrogate(data[i + 1])) {
                return QString();
            }
            ch = QChar::surrogateToUcs4(unit, data[i + 1]);
            ++i;
        }
        if (ch < 0x80) {
            out.PutPercent(uint8_t(ch));
        } else if (ch < 0x800) {
            out.PutPercent(uint8_t(0xC0 | (ch >> 6)));
            out.PutPercent(uint8_t(0x80 | (ch & 0x3F)));
        } else if (ch < 0x10000) {
            out.PutPercent(uint8_t(0xE0 | (ch >> 12)));
            out.PutPercent(uint8_t(0x80 | ((ch >> 6) & 0x3F)));
            out.PutPercent(uint8_t(0x80 | (ch & 0x3F)));
        } else {
            out.PutPercent(uint8_t(0xF0 | (ch >> 18)));
            out.PutPercent(uint8_t(0x80 | ((ch >> 12) & 0x3F)));
            out.PutPercent(uint8_t(0x80 | ((ch >> 6) & 0x3F)));
            out.PutPercent(uint8_t(0x80 | (ch & 0x3F)));
        }
    }
    return out.Take();
}

// ---- ECMAScript string literal --------------------------------------------

bool IsOctalDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('7');
}

// Reads exactly count hex digits at pos; -1 when they are not there.
int32_t ReadHex(const QString& src, qsizetype pos, int count)
{
    if (pos + count > src.size()) {
        return -1;
    }
    int32_t value = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = HexDigitValue(src[pos + i]);
        if (digit < 0) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

void AppendCodePoint(QString& out, char32_t ch)
{
    if (QChar::requiresSurrogates(ch)) {
        out.append(QChar(QChar::highSurrogate(ch)));
        out.append(QChar(QChar::lowSurrogate(ch)));
    } else {
        out.append(QChar(char16_t(ch)));
    }
}

// Decodes the escape whose letter is at pos (just after the backslash) and
// returns the position after it, or -1 for a malformed escape, which is a
// SyntaxError in ECMAScript.
qsizetype DecodeEscape(const QString& src, qsizetype pos, QString& out)
{
    const QChar letter = src[pos];
    switch (letter.unicode()) {
    case 'b': out.append(QChar(0x08)); return pos + 1;
    case 'f': out.append(QChar(0x0C)); return pos + 1;
    case 'n': out.append(QChar(0x0A)); return pos + 1;
    case 'r': out.append(QChar(0x0D)); return pos + 1;
    case 't': out.append(QChar(0x09)); return pos + 1;
    case 'v': out.append(QChar(0x0B)); return pos + 1;
    case 'x': {
        const int32_t value = ReadHex(src, pos + 1, 2);
        if (value < 0) {
            return -1;
        }
        out.append(QChar(char16_t(value)));
        return pos + 3;
    }
    case 'u': {
        if (pos + 1 < src.size() && src[pos + 1] == QLatin1Char('{')) {
            // \u{...}: one to six digits' worth of a code point up to 10FFFF.
            const qsizetype close = src.indexOf(QLatin1Char('}'), pos + 2);
            if (close < 0 || close == pos + 2) {
                return -1;
            }
            char32_t value = 0;
            for (qsizetype i = pos + 2; i < close; ++i) {
                const int digit = HexDigitValue(src[i]);
                if (digit < 0) {
                    return -1;
                }
                value = value * 16 + char32_t(digit);
                if (value > 0x10FFFF) {
                    return -1;
                }
            }
            AppendCodePoint(out, value);
            return close + 1;
        }
        const int32_t value = ReadHex(src, pos + 1, 4);
        if (value < 0) {
            return -1;
        }
        // A lone surrogate is a legal string value; keep it as written.
        out.append(QChar(char16_t(value)));
        return pos + 5;
    }
    case '\r':
        // Line continuation: the escaped line break is dropped, CR LF as one.
        return (pos + 1 < src.size() && src[pos + 1] == QLatin1Char('\n')) ? pos + 2 : pos + 1;
    case '\n':
    case 0x2028:
    case 0x2029:
        return pos + 1;
    default:
        break;
    }

    if (IsOctalDigit(letter)) {
        // \0 not followed by a digit is NUL; otherwise the legacy octal
        // escapes of Annex B, up to three digits and at most 0377.
        const qsizetype limit = letter <= QLatin1Char('3') ? 3 : 2;
        int value = 0;
        qsizetype end = pos;
        while (end < src.size() && end - pos < limit && IsOctalDigit(src[end])) {
            value = value * 8 + (src[end].unicode() - '0');
            ++end;
        }
        out.append(QChar(char16_t(value)));
        return end;
    }
    // Any other character, 8 and 9 included, stands for itself.
    out.append(letter);
    return pos + 1;
}

} // namespace

QString ANSI2W(const QByteArray& src, unsigned codePage)
{
    if (src.isEmpty()) {
        return QString();
    }
    switch (codePage) {
    case CP_UTF8: {
        // Every byte counts, a byte-order mark included, as on Windows.
        QStringDecoder decoder(QStringConverter::Utf8, WHOLE_TEXT | QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(src);
    }
    case CP_GBK: {
        QStringDecoder decoder("GB18030", WHOLE_TEXT);
        return decoder.isValid() ? QString(decoder.decode(src)) : QString();
    }
    case CP_1252:
        return Cp1252ToUnicode(src);
    default:
        return QString();
    }
}

QByteArray W2ANSI(const QString& src, unsigned codePage)
{
    if (src.isEmpty()) {
        return QByteArray();
    }
    switch (codePage) {
    case CP_UTF8: {
        // U+FFFD for a lone surrogate, as Windows writes it (toUtf8 writes "?").
        QStringEncoder encoder(QStringConverter::Utf8, WHOLE_TEXT);
        return encoder.encode(src);
    }
    case CP_GBK: {
        QStringEncoder encoder("GB18030", WHOLE_TEXT);
        if (!encoder.isValid()) {
            return QByteArray();
        }
        return HasLoneSurrogate(src) ? QByteArray(encoder.encode(WithoutLoneSurrogates(src)))
                                     : QByteArray(encoder.encode(src));
    }
    case CP_1252:
        return UnicodeToCp1252(src);
    default:
        return QByteArray();
    }
}

QString EncodeURI(const QString& src)
{
    return EncodeEcma(src, URI_COMPONENT_KEEP);
}

QString EncodeFullURI(const QString& src)
{
    return EncodeEcma(src, URI_KEEP).replace(QLatin1String("%25"), QLatin1String("%"));
}

QString EncodeURI_GBK(const QString& src)
{
    const QByteArray bytes = W2ANSI(src, CP_GBK);
    UnitWriter out(bytes.size() * 3);
    for (const char byte : bytes) {
        out.PutPercent(static_cast<uint8_t>(byte));
    }
    return out.Take();
}

QString HTMLEscape(const QString& src)
{
    // One pass gives what the four replacements in the order & space < >
    // give: only "&" is escaped into text that holds another "&".
    UnitWriter out(src.size() * 6);
    for (const QChar ch : src) {
        switch (ch.unicode()) {
        case '&': out.PutLatin1(QLatin1String("&amp;")); break;
        case ' ': out.PutLatin1(QLatin1String("&nbsp;")); break;
        case '<': out.PutLatin1(QLatin1String("&lt;")); break;
        case '>': out.PutLatin1(QLatin1String("&gt;")); break;
        default: out.Put(ch.unicode()); break;
        }
    }
    return out.Take();
}

namespace {

// The numeric character reference at view[0] ("&#NNN;" or "&#xHHH;"): its
// code point and length, or 0 when there is none there or it names no
// character (zero, a surrogate, beyond U+10FFFF).
char32_t ReadCharRef(QStringView view, qsizetype& length)
{
    if (view.size() < 4 || view[0] != QLatin1Char('&') || view[1] != QLatin1Char('#'))
        return 0;
    const bool hex = view[2] == QLatin1Char('x') || view[2] == QLatin1Char('X');
    const int base = hex ? 16 : 10;
    qsizetype i = hex ? 3 : 2;
    const qsizetype digitsStart = i;
    char32_t value = 0;
    for (; i < view.size(); ++i) {
        const char16_t c = view[i].unicode();
        const int digit = hex ? HexDigitValue(view[i]) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0)
            break;
        value = value * base + char32_t(digit);
        if (value > 0x10FFFF)
            return 0;   // also keeps the sum from overflowing
    }
    if (i == digitsStart || i >= view.size() || view[i] != QLatin1Char(';'))
        return 0;
    if (value == 0 || QChar::isSurrogate(value))
        return 0;
    length = i + 1;
    return value;
}

// The characters that would turn text back into markup.
bool IsMarkup(char32_t value)
{
    return value == '<' || value == '>' || value == '&' || value == '"' || value == '\'';
}

} // namespace

namespace {

// One left-to-right pass that never looks at its own output. named: the
// named entities and every numeric reference, as text wants them; otherwise
// only numeric references of characters that are no markup, so that HTML
// stays HTML.
QString ResolveReferences(const QString& src, bool named)
{
    // Equivalent to replacing &nbsp; &quot; &#039; &lt; &gt; and lastly &amp;
    // over the whole text: no replacement yields a character another entity
    // is made of, and "&amp;" comes last, so one pass gives the same text,
    // "&amp;lt;" -> "&lt;". Numeric references ("&#x22EF;", "&#12345;")
    // name their character directly; the pages write characters outside the
    // page's own set so.
    struct Entity {
        QLatin1String name;
        QChar value;
    };
    static const Entity ENTITIES[] = {
        {QLatin1String("&nbsp;"), QLatin1Char(' ')}, {QLatin1String("&quot;"), QLatin1Char('"')},
        {QLatin1String("&lt;"), QLatin1Char('<')},   {QLatin1String("&gt;"), QLatin1Char('>')},
        {QLatin1String("&amp;"), QLatin1Char('&')},
    };
    const qsizetype firstAmp = src.indexOf(QLatin1Char('&'));
    if (firstAmp < 0) {
        return src;
    }
    QString out = src.left(firstAmp);
    out.reserve(src.size());
    const QStringView view(src);
    for (qsizetype i = firstAmp; i < src.size();) {
        if (src[i] == QLatin1Char('&')) {
            qsizetype length = 0;
            const char32_t value = ReadCharRef(view.sliced(i), length);
            if (value != 0 && (named || !IsMarkup(value))) {
                AppendCodePoint(out, value);
                i += length;
                continue;
            }
            const auto entity =
                named ? std::find_if(std::begin(ENTITIES), std::end(ENTITIES),
                                     [&](const Entity& e) { return view.sliced(i).startsWith(e.name); })
                      : std::end(ENTITIES);
            if (entity != std::end(ENTITIES)) {
                out.append(entity->value);
                i += entity->name.size();
                continue;
            }
        }
        out.append(src[i]);
        ++i;
    }
    return out;
}

} // namespace

QString HTMLUnescape(const QString& src)
{
    return ResolveReferences(src, true);
}

QString HTMLDecodeCharRefs(const QString& html)
{
    return ResolveReferences(html, false);
}

QString JSUnescape(const QString& src)
{
    QString out;
    out.reserve(src.size());
    const qsizetype size = src.size();
    for (qsizetype i = 0; i < size;) {
        const QChar ch = src[i];
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            return QString();
        }
        if (ch != QLatin1Char('\\')) {
            out.append(ch);
            ++i;
            continue;
        }
        if (i + 1 >= size) {
            return QString();
        }
        i = DecodeEscape(src, i + 1, out);
        if (i < 0) {
            return QString();
        }
    }
    return out;
}
