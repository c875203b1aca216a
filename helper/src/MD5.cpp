/*
 * Computes MD5 digests of memory blocks, strings and devices, and converts them to and from hex
 * text. Hashing runs in a fixed order on a context: md5_starts resets it, md5_update takes input
 * in pieces of whatever length, and md5_finish pads the message and writes 16 bytes. Both of the
 * latter feed md5_process, which folds one 64-byte block into the state. CMD5 keeps a finished
 * digest as four words loaded little-endian, so the first digest byte is the low byte of word 0.
 */
#include <helper/MD5.h>

#include "HexDigit.h"

#include <QIODevice>

#include <cstring>

namespace {

using helper_detail::HexDigitValue;

// Little-endian loads and stores: MD5 defines its words that way, whatever
// the machine's byte order.
uint32_t LoadLE(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void StoreLE(uint32_t value, uint8_t* p)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

// n must lie in 1..31, because shifting a 32-bit value by 32 is undefined; the amounts in S run
// from 4 to 23.
constexpr uint32_t RotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// The sine table of RFC 1321, T[i] = floor(2^32 * abs(sin(i + 1))).
constexpr uint32_t T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Per-round shift amounts.
constexpr int S[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Index 5, for example, picks word 1 and shifts it by 8, giving its second-lowest byte: the same
// order StoreLE writes.
uint8_t DigestByte(const uint32_t words[4], int index)
{
    return uint8_t(words[index / 4] >> (8 * (index % 4)));
}

// The context counts bits, as RFC 1321 does, in two 32-bit halves.
uint64_t BitCount(const CMD5::md5_context* ctx)
{
    return (uint64_t(ctx->total[1]) << 32) | ctx->total[0];
}

// The low half of the count is enough: a block is 512 bits, which divides 2^32, so a carry into
// total[1] does not alter the remainder. After 100 bytes total[0] is 800, and 100 & 0x3F gives 36.
size_t BufferedBytes(const CMD5::md5_context* ctx)
{
    return size_t(ctx->total[0] >> 3) & 0x3F;
}

} // namespace

CMD5::CMD5()
    : m_data{0, 0, 0, 0}
{
}

CMD5::CMD5(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
    : m_data{w0, w1, w2, w3}
{
}

CMD5::CMD5(const QString& hex)
    : CMD5()
{
    // Anything but exactly 32 hex digits (either case, so ToString's text
    // reads back) leaves the zero digest rather than half a digest.
    if (hex.size() != 32) {
        return;
    }
    // Decoding into a local array keeps m_data untouched until all 16 pairs have proved valid.
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) {
        const int high = HexDigitValue(hex[2 * i]);
        const int low = HexDigitValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return;
        }
        bytes[i] = uint8_t(high * 16 + low);
    }
    for (int i = 0; i < 4; ++i) {
        m_data[i] = LoadLE(bytes + 4 * i);
    }
}

void CMD5::md5_starts(md5_context* ctx)
{
    ctx->total[0] = 0;
    ctx->total[1] = 0;
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    std::memset(ctx->buffer, 0, sizeof ctx->buffer);
}

// data may be the context's own buffer or point straight into the caller's input; it needs no
// alignment, since the words are assembled byte by byte.
void CMD5::md5_process(md5_context* ctx, const uint8_t data[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = LoadLE(data + 4 * i);
    }
    uint32_t a = ctx->state[0];
    uint32_t b = ctx->state[1];
    uint32_t c = ctx->state[2];
    uint32_t d = ctx->state[3];

    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        uint32_t f = 0;
        int k = 0;
        // In each round k visits all 16 words once, in a different order: round 1 starts 1, 6, 11,
        // 0 and round 2 starts 5, 8, 11, 14.
        switch (round) {
        case 0: f = (b & c) | (~b & d); k = i; break;
        case 1: f = (b & d) | (c & ~d); k = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
        }
        // Must be computed before the registers move on, as it needs the old a and an f built from
        // the old b, c and d. The sums wrap modulo 2^32, as MD5 requires.
        const uint32_t rotated = RotateLeft(a + f + x[k] + T[i], S[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }

    ctx->state[0] += a;
    ctx->state[1] += b;
    ctx->state[2] += c;
    ctx->state[3] += d;
}

// With 10 bytes buffered and 150 arriving, 54 complete the buffer, 64 are processed directly from
// the input and the last 32 are stored for the next call.
void CMD5::md5_update(md5_context* ctx, const uint8_t* input, size_t length)
{
    if (length == 0) {
        return;
    }
    // Taken before the totals change; afterwards it would give the fill level after this input,
    // not the offset to append at.
    const size_t used = BufferedBytes(ctx);
    const uint64_t bits = BitCount(ctx) + (uint64_t(length) << 3);
    ctx->total[0] = uint32_t(bits);
    ctx->total[1] = uint32_t(bits >> 32);

    if (used != 0) {
        const size_t fill = 64 - used;
        if (length < fill) {
            std::memcpy(ctx->buffer + used, input, length);
            return;
        }
        std::memcpy(ctx->buffer + used, input, fill);
        md5_process(ctx, ctx->buffer);
        input += fill;
        length -= fill;
    }
    for (; length >= 64; input += 64, length -= 64) {
        md5_process(ctx, input);
    }
    // Whatever was buffered has been processed by now, so the remainder, under 64 bytes, starts at
    // the front of the buffer.
    if (length > 0) {
        std::memcpy(ctx->buffer, input, length);
    }
}

void CMD5::md5_finish(md5_context* ctx, uint8_t digest[16])
{
    // Saved before padding, because md5_update counts the padding too and the trailer must hold
    // the message length alone.
    const uint64_t bits = BitCount(ctx);
    uint8_t lengthBytes[8];
    StoreLE(uint32_t(bits), lengthBytes);
    StoreLE(uint32_t(bits >> 32), lengthBytes + 4);

    // A 0x80 byte, zeros up to 56 mod 64, then the bit length.
    static const uint8_t PADDING[64] = {0x80};
    const size_t used = BufferedBytes(ctx);
    // Between 1 and 64 bytes, so PADDING always suffices. With 3 bytes buffered it is 53, and the
    // length completes one block; with 60 it is also 60, reaching 120, and the length completes a
    // second block.
    const size_t padLength = used < 56 ? 56 - used : 120 - used;
    md5_update(ctx, PADDING, padLength);
    md5_update(ctx, lengthBytes, 8);

    for (int i = 0; i < 4; ++i) {
        StoreLE(ctx->state[i], digest + 4 * i);
    }
}

void CMD5::GenerateMD5(const uint8_t* input, size_t length)
{
    md5_context ctx;
    md5_starts(&ctx);
    md5_update(&ctx, input, length);
    uint8_t digest[16];
    md5_finish(&ctx, digest);
    for (int i = 0; i < 4; ++i) {
        m_data[i] = LoadLE(digest + 4 * i);
    }
}

// Prints in digest byte order, not as four numbers: a word 0x67452301 comes out as 01234567.
QString CMD5::ToString() const
{
    static const char HEX[] = "0123456789ABCDEF";
    QString out;
    out.reserve(32);
    for (int i = 0; i < 16; ++i) {
        const uint8_t byte = DigestByte(m_data, i);
        out.append(QLatin1Char(HEX[byte >> 4]));
        out.append(QLatin1Char(HEX[byte & 0xF]));
    }
    return out;
}

// XOR of the words, so the order of operands does not matter and a digest combined with itself
// gives zero.
CMD5 CMD5::operator+(const CMD5& other) const
{
    return CMD5(m_data[0] ^ other.m_data[0], m_data[1] ^ other.m_data[1], m_data[2] ^ other.m_data[2],
                m_data[3] ^ other.m_data[3]);
}

bool CMD5::operator==(const CMD5& other) const
{
    return std::memcmp(m_data, other.m_data, sizeof m_data) == 0;
}

QString GetMD5_UTF8(const QString& src)
{
    // Empty text yields an empty string here, whereas GenerateMD5 with length 0 yields the digest
    // of an empty message.
    if (src.isEmpty()) {
        return QString();
    }
    const QByteArray bytes = src.toUtf8();
    CMD5 md5;
    md5.GenerateMD5(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    return md5.ToString();
}

// Hashes from the device's current position, so the caller has to open and position it first.
// Reading in blocks keeps memory use constant whatever the size.
QString GetMD5_File(QIODevice& file)
{
    CMD5::md5_context ctx;
    CMD5::md5_starts(&ctx);
    char block[1024];
    for (;;) {
        const qint64 got = file.read(block, sizeof block);
        if (got <= 0) {
            break;
        }
        CMD5::md5_update(&ctx, reinterpret_cast<const uint8_t*>(block), size_t(got));
    }
    uint8_t digest[16];
    CMD5::md5_finish(&ctx, digest);
    uint32_t words[4];
    for (int i = 0; i < 4; ++i) {
        words[i] = LoadLE(digest + 4 * i);
    }
    return CMD5(words[0], words[1], words[2], words[3]).ToString();
}
