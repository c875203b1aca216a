// The encoders every request and every log line goes through. Any text,
// lone surrogates included, must pass without a fault; for well-formed
// text each encoding must decode back to the text it was made from.

#include <FuzzSupport.h>

#include <helper/Encoding.h>

namespace {

bool HasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (ch.isSurrogate())
            return true;
    }
    return false;
}

bool IsUriUnreserved(char16_t ch)
{
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') ||
           QStringView(u"-_.!~*'()").contains(QChar(ch));
}

bool IsUpperHex(char16_t ch)
{
    return (ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'F');
}

// Only unreserved characters and "%XX" with upper-case hex digits.
bool IsPercentEncoded(const QString& text, bool everyByte)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%') {
            if (i + 2 >= text.size() || !IsUpperHex(text[i + 1].unicode()) || !IsUpperHex(text[i + 2].unicode()))
                return false;
            i += 2;
        } else if (everyByte || !IsUriUnreserved(text[i].unicode())) {
            return false;
        }
    }
    return true;
}

// The body of a double-quoted script literal for text, each character
// written in one of the literal's forms, chosen by its position.
QString ScriptLiteralBody(const QString& text)
{
    QString body;
    uint index = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++index) {
        const char16_t ch = text[i].unicode();
        const bool pair = QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const bool mustEscape = ch == u'"' || ch == u'\\' || ch == u'\n' || ch == u'\r';
        switch (index % 4) {
        case 0:
            if (!mustEscape) {
                body += QChar(ch);
                break;
            }
            [[fallthrough]];
        case 1:
            body += QStringLiteral("\\u%1").arg(uint(ch), 4, 16, QLatin1Char('0'));
            break;
        case 2:
            if (ch < 0x100) {
                body += QStringLiteral("\\x%1").arg(uint(ch), 2, 16, QLatin1Char('0'));
                break;
            }
            [[fallthrough]];
        default:
            if (pair) {
                body += QStringLiteral("\\u{%1}").arg(QChar::surrogateToUcs4(ch, text[i + 1].unicode()), 0, 16);
                ++i;
            } else {
                body += QStringLiteral("\\u{%1}").arg(uint(ch), 0, 16);
            }
        }
    }
    return body;
}

void WellFormedText(const QString& text)
{
    fuzz::ExpectEqual("UTF-8 round trip", text, ANSI2W(W2ANSI(text, CP_UTF8), CP_UTF8));
    // GB18030 holds every character, so the forum names of any script survive.
    fuzz::ExpectEqual("code page 936 round trip", text, ANSI2W(W2ANSI(text, CP_GBK), CP_GBK));
    fuzz::ExpectEqual("HTML escape round trip", text, HTMLUnescape(HTMLEscape(text)));
    fuzz::ExpectEqual("script literal round trip", text, JSUnescape(ScriptLiteralBody(text)));

    const QString component = EncodeURI(text);
    fuzz::Expect("a URI component holds unreserved characters and escapes only", IsPercentEncoded(component, false));
    // Compared as bytes: Qt's own decoding of escapes drops a leading byte-order mark.
    fuzz::ExpectEqual("URI component round trip", text.toUtf8(), QByteArray::fromPercentEncoding(component.toLatin1()));

    const QString gbk = EncodeURI_GBK(text);
    fuzz::Expect("the GBK form escapes every byte", IsPercentEncoded(gbk, true));
    fuzz::ExpectEqual("GBK escapes round trip", text, ANSI2W(QByteArray::fromPercentEncoding(gbk.toLatin1()), CP_GBK));
}

void AnyText(const QString& text)
{
    const bool lone = HasLoneSurrogate(text);
    fuzz::Expect("a URI component of a lone surrogate is empty, of anything else not",
                 EncodeURI(text).isEmpty() == (lone || text.isEmpty()));
    (void)EncodeFullURI(text);
    (void)EncodeURI_GBK(text);
    (void)HTMLUnescape(text);
    (void)JSUnescape(text);
    (void)W2ANSI(text, CP_1252);
    if (!lone)
        WellFormedText(text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (unsigned codePage : {CP_UTF8, CP_GBK, CP_1252})
        (void)ANSI2W(bytes, codePage);
    AnyText(fuzz::Utf8Text(data, size));
    AnyText(fuzz::Utf16Text(data, size));
    return 0;
}
