/*
 * Verifies a detached libsodium signature over an update document. The key is accepted as hex or
 * base64 text, the signature as raw bytes or base64 text. Both end up as raw bytes of libsodium's
 * fixed lengths, and a failed decode becomes an empty array that the length checks reject.
 */
#include <update/UpdateSignature.h>

#include <sodium.h>

namespace {

// Strict base64 (standard alphabet, padding as usual); empty on any error.
QByteArray FromBase64(const QByteArray& text)
{
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

// QByteArray::fromHex skips invalid characters instead of failing, so they must be ruled out
// first. Empty text passes here; the caller's length test excludes it.
bool IsHex(const QByteArray& text)
{
    for (char c : text) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit)
            return false;
    }
    return true;
}

}  // namespace

QByteArray DecodeUpdatePublicKey(const QByteArray& text)
{
    const QByteArray trimmed = text.trimmed();
    QByteArray key;
    // A 32-byte key is 64 hex digits but 44 base64 characters, so length separates the two forms.
    if (trimmed.size() == 2 * static_cast<qsizetype>(crypto_sign_PUBLICKEYBYTES) && IsHex(trimmed))
        key = QByteArray::fromHex(trimmed);
    else
        key = FromBase64(trimmed);
    return key.size() == static_cast<qsizetype>(crypto_sign_PUBLICKEYBYTES) ? key : QByteArray();
}

bool VerifyUpdateSignature(const QByteArray& document, const QByteArray& signatureFile,
                           const QByteArray& publicKey)
{
    // libsodium takes no length for key or signature, so a shorter buffer would be read past its
    // end.
    if (publicKey.size() != static_cast<qsizetype>(crypto_sign_PUBLICKEYBYTES))
        return false;
    // Exactly 64 bytes can only be the raw signature: its base64 text is 88.
    const QByteArray signature = signatureFile.size() == static_cast<qsizetype>(crypto_sign_BYTES)
                                     ? signatureFile
                                     : FromBase64(signatureFile.trimmed());
    if (signature.size() != static_cast<qsizetype>(crypto_sign_BYTES))
        return false;
    // A repeat call returns 1, so only negative values mean failure.
    if (sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(document.constData()),
                                       static_cast<unsigned long long>(document.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData()))
           == 0;
}
