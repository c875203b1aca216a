#include <helper/Encoding.h>

#include <gtest/gtest.h>

namespace {

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QString WithUnit(const QString& before, char16_t unit, const QString& after)
{
    return before + QChar(unit) + after;
}

// ---- URI encoders ---------------------------------------------------------

TEST(UriEncoders, FollowEncodeUriComponentAndEncodeUri)
{
    struct Case {
        QString input;
        QString component;   // EncodeURI
        QString full;        // EncodeFullURI
    };
    const Case cases[] = {
        {U("AZaz09-_.!~*'()"), U("AZaz09-_.!~*'()"), U("AZaz09-_.!~*'()")},
        {U(";/?:@&=+$,#"), U("%3B%2F%3F%3A%40%26%3D%2B%24%2C%23"), U(";/?:@&=+$,#")},
        {U("[]{}|\\^`\"<> "), U("%5B%5D%7B%7D%7C%5C%5E%60%22%3C%3E%20"), U("%5B%5D%7B%7D%7C%5C%5E%60%22%3C%3E%20")},
        {U("贴吧"), U("%E8%B4%B4%E5%90%A7"), U("%E8%B4%B4%E5%90%A7")},
        {U("\xC3\xA9\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"), U("%C3%A9%DF%BF%E0%A0%80%EF%BF%BF"),
         U("%C3%A9%DF%BF%E0%A0%80%EF%BF%BF")},   // 2- and 3-byte boundaries
        {U("\xF0\x9F\x98\x80"), U("%F0%9F%98%80"), U("%F0%9F%98%80")},   // one 4-byte escape, not two surrogates
        {U("\xF4\x8F\xBF\xBF"), U("%F4%8F%BF%BF"), U("%F4%8F%BF%BF")},
        {QString(QChar(0)) + QChar(0x7F), U("%00%7F"), U("%00%7F")},
        // Existing escapes survive the full encoder; a lone percent stays lone.
        {U("a%20b c"), U("a%2520b%20c"), U("a%20b%20c")},
        {U("100%"), U("100%25"), U("100%")},
        {U("/f?kw=贴吧&ie=utf-8"), U("%2Ff%3Fkw%3D%E8%B4%B4%E5%90%A7%26ie%3Dutf-8"),
         U("/f?kw=%E8%B4%B4%E5%90%A7&ie=utf-8")},
        {QString(), QString(), QString()},
        // An unpaired surrogate is a URIError there: empty text here.
        {WithUnit(U("a"), 0xD83D, U("b")), QString(), QString()},
        {WithUnit(U("a"), 0xDE00, QString()), QString(), QString()},
        {WithUnit(QString(), 0xD83D, QString()), QString(), QString()},
        {WithUnit(U("x"), 0xDE00, U("\xF0\x9F\x98\x80")), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(EncodeURI(c.input), c.component);
        EXPECT_EQ(EncodeFullURI(c.input), c.full);
    }
}

TEST(UriEncoders, GbkEscapesEveryByte)
{
    EXPECT_EQ(EncodeURI_GBK(U("贴吧")), U("%CC%F9%B0%C9"));
    EXPECT_EQ(EncodeURI_GBK(U("a1 %")), U("%61%31%20%25"));
    EXPECT_EQ(EncodeURI_GBK(U("\xF0\x9F\x98\x80")), U("%94%39%FC%36"));   // GB18030 four-byte form
    EXPECT_EQ(EncodeURI_GBK(QString()), QString());
}

// ---- code pages -----------------------------------------------------------

TEST(CodePages, GbkRoundTrip)
{
    struct Case {
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {U("第一行二贴吧"), QByteArray::fromHex("b5dad2bbd0d0b6feccf9b0c9")},
        {U("abc 123"), QByteArray("abc 123")},
        {U("\xF0\x9F\x98\x80标题"), QByteArray::fromHex("9439fc36b1eacce2")},   // emoji in a title survives
        {QString(QChar(0)) + U("中"), QByteArray::fromHex("00d6d0")},       // embedded zero bytes count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(W2ANSI(c.text, CP_GBK), c.bytes);
        EXPECT_EQ(ANSI2W(c.bytes, CP_GBK), c.text);
    }
    EXPECT_EQ(W2ANSI(U("贴吧")), QByteArray::fromHex("ccf9b0c9")) << "936 is the default code page";
}

TEST(CodePages, Cp1252HighBytesAreWindowsCharacters)
{
    // 0x80..0x9F are printable characters in Windows-1252, not C1 controls.
    const struct {
        char byte;
        char16_t ch;
    } cases[] = {
        {'\x80', 0x20AC}, {'\x82', 0x201A}, {'\x85', 0x2026}, {'\x8A', 0x0160}, {'\x8C', 0x0152},
        {'\x91', 0x2018}, {'\x93', 0x201C}, {'\x96', 0x2013}, {'\x99', 0x2122}, {'\x9F', 0x0178},
        {'\x81', 0x0081}, {'\x9D', 0x009D},   // the undefined bytes pass through
        {'\xA0', 0x00A0}, {'\xE9', 0x00E9}, {'\xFF', 0x00FF}, {'A', 'A'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(static_cast<unsigned char>(c.byte)));
        EXPECT_EQ(ANSI2W(QByteArray(1, c.byte), CP_1252), QString(QChar(c.ch)));
        EXPECT_EQ(W2ANSI(QString(QChar(c.ch)), CP_1252), QByteArray(1, c.byte));
    }

    QByteArray everyByte;
    for (int b = 1; b < 256; ++b) {
        everyByte.append(char(b));
    }
    EXPECT_EQ(W2ANSI(ANSI2W(everyByte, CP_1252), CP_1252), everyByte);
    EXPECT_EQ(W2ANSI(U("a中\xF0\x9F\x98\x80" "b"), CP_1252), QByteArray("a??b")) << "one ? per character";
}

TEST(CodePages, Utf8KeepsEveryByte)
{
    EXPECT_EQ(ANSI2W(QByteArray("a\0b", 3), CP_UTF8), QString(QStringLiteral("a")) + QChar(0) + U("b"));
    EXPECT_EQ(ANSI2W(QByteArray("\xEF\xBB\xBFx"), CP_UTF8), QString(QChar(0xFEFF)) + U("x"));
    EXPECT_EQ(W2ANSI(U("贴吧\xF0\x9F\x98\x80"), CP_UTF8), QByteArray("\xE8\xB4\xB4\xE5\x90\xA7\xF0\x9F\x98\x80"));
    EXPECT_EQ(W2ANSI(WithUnit(U("a"), 0xD800, U("b")), CP_UTF8), QByteArray("a\xEF\xBF\xBD" "b"));
}

TEST(CodePages, InvalidBytesBecomeReplacementsAndTheRestSurvives)
{
    const QString replacement(QChar::ReplacementCharacter);
    struct Case {
        QByteArray bytes;
        unsigned codePage;
        QString text;
    };
    const Case cases[] = {
        {QByteArray("a\xFF" "b"), CP_UTF8, U("a") + replacement + U("b")},
        {QByteArray("a\xC0\xAF" "b"), CP_UTF8, U("a") + replacement + replacement + U("b")},   // overlong "/"
        {QByteArray("\xFF" "abc"), CP_GBK, replacement + U("abc")},
        {QByteArray("\xCC" " a\xCC\xF9"), CP_GBK, replacement + U(" a贴")},   // a lead byte without its trail
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(ANSI2W(c.bytes, c.codePage), c.text);
    }
    // A character cut off at the end of the text: what stands before survives,
    // nothing of the cut bytes passes as a character of its own.
    for (const unsigned codePage : {CP_UTF8, CP_GBK}) {
        SCOPED_TRACE(codePage);
        const QByteArray cut = W2ANSI(U("完整"), codePage);
        const QString text = ANSI2W(cut + cut.left(1), codePage);
        EXPECT_TRUE(text.startsWith(U("完整")));
        EXPECT_LE(text.size(), 3);
    }
    // A lone surrogate cannot be written in GBK; it becomes "?" as on Windows
    // and does not take the rest of the text with it.
    EXPECT_EQ(W2ANSI(WithUnit(U("贴"), 0xDC00, U("吧")), CP_GBK), QByteArray::fromHex("ccf93fb0c9"));
}

TEST(CodePages, EmptyOrUnknownGivesEmpty)
{
    EXPECT_TRUE(ANSI2W(QByteArray(), CP_UTF8).isEmpty());
    EXPECT_TRUE(W2ANSI(QString(), CP_GBK).isEmpty());
    EXPECT_TRUE(ANSI2W(QByteArray("abc"), 437).isEmpty());
    EXPECT_TRUE(W2ANSI(U("abc"), 437).isEmpty());
}

// ---- HTML -----------------------------------------------------------------

TEST(HtmlText, EscapeAndUnescape)
{
    struct Case {
        const char* raw;
        const char* escaped;
    };
    const Case escapes[] = {
        {"<b>a b</b>", "&lt;b&gt;a&nbsp;b&lt;/b&gt;"},
        {"say \"hi\" & 'bye'", "say&nbsp;\"hi\"&nbsp;&amp;&nbsp;'bye'"},   // quotes stay
        {"&lt;", "&amp;lt;"},
        {"贴吧", "贴吧"},
        {"", ""},
    };
    for (const Case& c : escapes) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(HTMLEscape(U(c.raw)), U(c.escaped));
        EXPECT_EQ(HTMLUnescape(HTMLEscape(U(c.raw))), U(c.raw));
    }

    const Case unescapes[] = {
        {"a b\"c'd<e>f&g", "a&nbsp;b&quot;c&#039;d&lt;e&gt;f&amp;g"},
        {"&lt;", "&amp;lt;"},               // doubly escaped: one level only
        {"&nbsp;", "&amp;nbsp;"},
        {"&&", "&&amp;"},
        {"&copy; ' &apos;", "&copy; &#39; &apos;"},   // no other named entity is one
        {"&lt", "&lt"},
        {"<<", "&lt;&lt;"},
    };
    for (const Case& c : unescapes) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(HTMLUnescape(U(c.escaped)), U(c.raw));
    }
}

TEST(HtmlText, NumericReferencesNameTheirCharacter)
{
    struct Case {
        const char* html;
        const char* unescaped;    // HTMLUnescape
        const char* charsOnly;    // HTMLDecodeCharRefs: markup characters stay references
    };
    const Case cases[] = {
        {"&#x22EF;&#x22ef;|&#XFF9F;|&#12345;", "⋯⋯|ﾟ|〹", "⋯⋯|ﾟ|〹"},
        {"&#x1F600;&#128512;", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},   // a surrogate pair each
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"&#60;b&#x3E; &#38;lt; &#34;&#39;", "<b> &lt; \"'", "&#60;b&#x3E; &#38;lt; &#34;&#39;"},
        // No character: zero, surrogates, beyond Unicode, no digits, unclosed, not a digit.
        {"&#0;&#xD800;&#xDFFF;&#x110000;&#99999999999;", "&#0;&#xD800;&#xDFFF;&#x110000;&#99999999999;",
         "&#0;&#xD800;&#xDFFF;&#x110000;&#99999999999;"},
        {"&#;&#x;&#65&#x41 &#6a;&#x4G;", "&#;&#x;&#65&#x41 &#6a;&#x4G;", "&#;&#x;&#65&#x41 &#6a;&#x4G;"},
        {"&amp;#65; &lt;", "&#65; <", "&amp;#65; &lt;"},   // one level only; named entities stay in HTML
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(HTMLUnescape(U(c.html)), U(c.unescaped));
        EXPECT_EQ(HTMLDecodeCharRefs(U(c.html)), U(c.charsOnly));
    }
    EXPECT_EQ(HTMLUnescape(U("&#x1F600;")).size(), 2);
}

// ---- script strings -------------------------------------------------------

TEST(ScriptText, UnescapesLikeAStringLiteral)
{
    struct Case {
        QString body;
        QString value;
    };
    const Case cases[] = {
        {U("\\u8d34\\u5427\\u5427\\u4E3B"), U("贴吧吧主")},
        {U("plain 名字"), U("plain 名字")},
        {U("\\\"quoted\\\" \\'single\\' \\\\"), U("\"quoted\" 'single' \\")},
        {U("\\b\\f\\n\\r\\t\\v"), U("\b\f\n\r\t\v")},
        {U("\\x41\\x7a\\xE9"), U("Az\xC3\xA9")},
        {U("\\u{1F600}|\\u{41}"), U("\xF0\x9F\x98\x80|A")},
        {U("\\uD83D\\uDE00"), U("\xF0\x9F\x98\x80")},   // a pair written as two escapes
        {U("\\uD83D!"), WithUnit(QString(), 0xD83D, U("!"))},   // a lone one is a legal value
        {U("\\q\\/\\8"), U("q/8")},                       // any other character stands for itself
        {U("\\0"), QString(QChar(0))},
        {U("\\101\\7\\0101"), U("A\a\b1")},               // legacy octal escapes
        {U("a\\\nb\\\r\nc\\\xE2\x80\xA8" "d"), U("abcd")},   // line continuations
        {U("a\xE2\x80\xA8" "b"), U("a\xE2\x80\xA8" "b")},   // U+2028 may stand unescaped
        {QString(), QString()},
        // Text that cannot stand inside a double-quoted literal.
        {U("name\\"), QString()},
        {U("a\"b"), QString()},
        {U("a\nb"), QString()},
        {U("a\rb"), QString()},
        // Malformed escapes are syntax errors.
        {U("\\x4"), QString()},
        {U("\\xZZ"), QString()},
        {U("\\u12"), QString()},
        {U("\\u{110000}"), QString()},
        {U("\\u{}"), QString()},
        {U("\\u{41"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        EXPECT_EQ(JSUnescape(c.body), c.value);
    }
}

} // namespace
