#pragma once
// Ed25519 signatures of the update information (libsodium).

#include <QByteArray>

// A public key written as 64 hex digits or as base64 of its 32 bytes,
// surrounding blanks allowed; empty when the text is neither.
QByteArray DecodeUpdatePublicKey(const QByteArray& text);

// True when signatureFile holds a valid signature of document made with the
// secret key of publicKey (32 raw bytes). The signature file holds the 64
// signature bytes either raw or as base64 text (what scripts/sign-update
// writes), surrounding blanks allowed.
bool VerifyUpdateSignature(const QByteArray& document, const QByteArray& signatureFile,
                           const QByteArray& publicKey);
