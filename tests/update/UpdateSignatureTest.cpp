/*
 * Checks the verification of signed update documents, the decoding of public keys, and the signing
 * script against both. The first two tests run tables of good and damaged inputs made with fresh
 * TestKey pairs. The last one lets the script create a key and sign a document, then feeds its
 * output to the same decoding and verifying functions.
 */
#include "UpdateTestSupport.h"

#include <update/Update.h>
#include <update/UpdateSignature.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QByteArray DOCUMENT = UpdateDocument(QStringLiteral("B"), QStringLiteral("notes"), {});

TEST(UpdateSignatureTest, OnlyTheKeysOwnSignatureOfTheseVeryBytesVerifies)
{
    const TestKey key;
    const TestKey otherKey;
    // Sign returns a base64 line, so trimming and decoding it gives the 64 raw signature bytes.
    const QByteArray good = key.Sign(DOCUMENT);
    const QByteArray raw = QByteArray::fromBase64(good.trimmed());
    QByteArray tampered = DOCUMENT;
    // "<Version>" is 9 characters long, so the offset lands on the "B". The document stays
    // well-formed and differs in one byte.
    tampered[tampered.indexOf("<Version>B") + 9] = 'C';
    QByteArray flippedSignature = raw;
    // Changes only the lowest bit of one byte, leaving the length valid.
    flippedSignature[10] = char(flippedSignature[10] ^ 1);

    // Each failing row spoils one input and keeps the others good, so a wrong result points at one
    // check. The short rows are one byte under the valid lengths: 63 of 64 for the signature, 31
    // of 32 for the key.
    struct Case {
        const char* what;
        QByteArray document;
        QByteArray signature;
        QByteArray publicKey;
        bool verifies;
    } cases[] = {
        {"base64 line", DOCUMENT, good, key.PublicKey(), true},
        {"raw bytes", DOCUMENT, raw, key.PublicKey(), true},
        {"base64 among blanks", DOCUMENT, "  \r\n" + good + "\r\n", key.PublicKey(), true},
        {"document changed after signing", tampered, good, key.PublicKey(), false},
        {"one signature bit flipped", DOCUMENT, flippedSignature, key.PublicKey(), false},
        {"signed with another key", DOCUMENT, otherKey.Sign(DOCUMENT), key.PublicKey(), false},
        {"no signature", DOCUMENT, QByteArray(), key.PublicKey(), false},
        {"an error page for a signature", DOCUMENT, "<html>404 Not Found</html>", key.PublicKey(), false},
        {"truncated signature", DOCUMENT, raw.left(63), key.PublicKey(), false},
        {"no key", DOCUMENT, good, QByteArray(), false},
        {"key of the wrong length", DOCUMENT, good, key.PublicKey().left(31), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VerifyUpdateSignature(c.document, c.signature, c.publicKey), c.verifies) << c.what;
}

TEST(UpdateSignatureTest, PublicKeysAreReadAsHexOrBase64)
{
    const QByteArray key = TestKey().PublicKey();
    // A key is 32 bytes, so 64 hex digits or the base64 of 32 bytes. Anything else must give an
    // empty array. The row of 64 "g" is valid base64, but it decodes to 48 bytes and so is refused
    // as well.
    struct Case {
        const char* what;
        QByteArray text;
        QByteArray expected;
    } cases[] = {
        {"lower-case hex", key.toHex(), key},
        {"upper-case hex with blanks", " " + key.toHex().toUpper() + "\n", key},
        {"base64", key.toBase64(), key},
        {"hex one digit short", key.toHex().left(63), QByteArray()},
        {"base64 of 31 bytes", key.left(31).toBase64(), QByteArray()},
        {"not hex", QByteArray(64, 'g'), QByteArray()},
        {"empty", QByteArray(), QByteArray()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeUpdatePublicKey(c.text), c.expected) << c.what;

    // A build whose key setting were malformed would verify nothing at all.
    EXPECT_EQ(UpdatePublicKey().size(), 32);
}

// scripts/sign-update is what the project signs releases with; what it writes
// must be exactly what the program accepts.
TEST(UpdateSignatureTest, SignaturesOfTheSigningScriptVerify)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "openssl is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = QStringLiteral(KORVANE_SOURCE_DIR "/scripts/sign-update");
    const QString secret = dir.filePath(QStringLiteral("secret.pem"));
    const QString document = dir.filePath(QStringLiteral("UpdateInfo.xml"));
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(DOCUMENT);
    // Closed so that the content is flushed to disk before the script reads it.
    file.close();

    // Returns only the standard output. It uses EXPECT because the fatal ASSERT macros need a
    // function returning void; a failed call therefore shows up in the checks below too.
    const auto run = [&](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("bash"), QStringList{script} + arguments);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    };
    // Must come first: it writes the secret key that both later calls read, and prints the
    // matching public key.
    const QByteArray printedKey = run({QStringLiteral("--new-key"), secret});
    // Leaves the signature beside the document, under the same name with ".sig" added.
    run({secret, document});

    QFile signature(document + QStringLiteral(".sig"));
    ASSERT_TRUE(signature.open(QIODevice::ReadOnly));
    const QByteArray signatureText = signature.readAll();
    const QByteArray publicKey = DecodeUpdatePublicKey(printedKey);
    ASSERT_EQ(publicKey.size(), 32) << printedKey.toStdString();
    // The public key derived again from the stored secret must equal the one printed at creation.
    EXPECT_EQ(DecodeUpdatePublicKey(run({QStringLiteral("--public-key"), secret})), publicKey);
    EXPECT_TRUE(VerifyUpdateSignature(DOCUMENT, signatureText, publicKey));
    // One trailing blank means nothing in XML, yet it must break the signature, which covers the
    // bytes.
    EXPECT_FALSE(VerifyUpdateSignature(DOCUMENT + " ", signatureText, publicKey));
}

}  // namespace
