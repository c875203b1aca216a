/*
 * Compares MD5 results with fixed upper-case hex digests, for whole buffers, data fed in pieces,
 * text and an open device. The piecewise route must start a context, update it any number of times
 * and then finish it. The last test treats a digest as a value that can be parsed, printed,
 * compared, copied and combined.
 */
#include <helper/MD5.h>

#include <gtest/gtest.h>

#include <QBuffer>

#include <string>

namespace {

QString Md5Of(const QByteArray& bytes)
{
    CMD5 md5;
    md5.GenerateMD5(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    return md5.ToString();
}

// A byte pattern that is not periodic in 64, so misplaced blocks show.
QByteArray Pattern(int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i) {
        // Moving on by 64 bytes adds 448, which is 192 modulo 256, so neighbouring blocks differ;
        // the pattern repeats only after 256 bytes.
        bytes.append(char((i * 7 + 3) % 256));
    }
    return bytes;
}

TEST(MD5, Rfc1321TestSuite)
{
    const struct {
        const char* input;
        const char* digest;
    } suite[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : suite) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Md5Of(QByteArray(c.input)), QString::fromLatin1(c.digest));
    }
    // A million bytes are exactly 15625 blocks, so the padding falls into a block of its own.
    EXPECT_EQ(Md5Of(QByteArray(1000000, 'a')), QStringLiteral("7707D6AE4E027C70EEA2A935C2296F21"));
}

TEST(MD5, PiecewiseUpdatesGiveTheOneShotDigest)
{
    const QByteArray data = Pattern(1000);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    // Piece sizes around the 64-byte block and the 56-byte padding edge.
    for (const size_t piece : {size_t(1), size_t(55), size_t(56), size_t(63), size_t(64), size_t(65), size_t(200)}) {
        SCOPED_TRACE(piece);
        CMD5::md5_context ctx;
        // A fresh context for each piece size keeps the previous round's state out of this digest.
        CMD5::md5_starts(&ctx);
        for (size_t at = 0; at < size_t(data.size()); at += piece) {
            // The last piece may be shorter: with 64-byte pieces, 15 of them cover 960 bytes and
            // 40 remain.
            CMD5::md5_update(&ctx, bytes + at, std::min(piece, size_t(data.size()) - at));
        }
        uint8_t digest[16];
        CMD5::md5_finish(&ctx, digest);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(digest), 16).toHex().toUpper(),
                  QByteArray("10046F077F2082AC19676B8079F1CB1A"));
    }
    // Message lengths that end right at and around the padding edge.
    EXPECT_EQ(Md5Of(QByteArray(55, 'x')), QStringLiteral("04364420E25C512FD958A70738AA8F72"));
    // One marker byte and an 8-byte length follow the message. 55 bytes plus these 9 fill one
    // block exactly, while 56 bytes already need a second.
    EXPECT_EQ(Md5Of(QByteArray(56, 'x')), QStringLiteral("668A72D5BA17F08E62DABCAFAD6DB14B"));
    EXPECT_EQ(Md5Of(QByteArray(64, 'x')), QStringLiteral("C1BB4F81D892B2D57947682AEB252456"));
}

TEST(MD5, Utf8TextDigest)
{
    EXPECT_EQ(GetMD5_UTF8(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_EQ(GetMD5_UTF8(QStringLiteral("贴吧")), QStringLiteral("F0694566DB2EA0EBA37557AC73A73A60"));
    // Empty text gives an empty string, unlike empty bytes, which have a digest of their own.
    EXPECT_EQ(GetMD5_UTF8(QString()), QString()) << "empty text is not signed";
}

TEST(MD5, FileDigestReadsFromTheCurrentPositionToTheEnd)
{
    QByteArray content = Pattern(3000);   // crosses several 1024-byte reads
    QBuffer buffer(&content);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    ASSERT_TRUE(buffer.seek(10));
    // Hashing starts at offset 10, so 2990 bytes are covered and the final read is a short one.
    EXPECT_EQ(GetMD5_File(buffer), QStringLiteral("51D4657347803D2875078ED878CAD0D3"));
    EXPECT_EQ(GetMD5_File(buffer), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E")) << "nothing left to read";
}

TEST(MD5, DigestValueSemantics)
{
    CMD5 abc;
    abc.GenerateMD5(reinterpret_cast<const uint8_t*>("abc"), 3);
    const QString hex = abc.ToString();

    EXPECT_EQ(CMD5(hex), abc);
    EXPECT_EQ(CMD5(hex.toLower()), abc);
    // Text that is not a full digest in hex gives the default value, whose 16 bytes are all zero.
    EXPECT_EQ(CMD5(QString()), CMD5());
    EXPECT_EQ(CMD5(QStringLiteral("9001")), CMD5()) << "half a digest is no digest";
    EXPECT_EQ(CMD5(QStringLiteral("900150983CD24FB0D6963F7D28E17FZZ")), CMD5());
    EXPECT_EQ(CMD5().ToString(), QString(32, QLatin1Char('0')));

    // The words are the digest's bytes in memory order, least significant first.
    EXPECT_EQ(CMD5(0x04030201, 0x08070605, 0x0C0B0A09, 0x100F0E0D).ToString(),
              QStringLiteral("0102030405060708090A0B0C0D0E0F10"));

    // + is a byte-wise exclusive or.
    const CMD5 mask(0xFFFFFFFF, 0, 0x0000FF00, 0);
    EXPECT_FALSE(abc + mask == abc);
    EXPECT_EQ((abc + mask) + mask, abc);
    EXPECT_EQ(abc + abc, CMD5());
    EXPECT_EQ((CMD5(hex) + CMD5()).ToString(), hex);

    CMD5 copy;
    copy = abc;
    EXPECT_EQ(copy.ToString(), hex);
}

} // namespace
