#pragma once
// MD5 (RFC 1321): request signing and update verification.

#include <QString>

#include <cstddef>
#include <cstdint>

class QIODevice;

class CMD5 {
public:
    struct md5_context {
        uint32_t total[2];
        uint32_t state[4];
        uint8_t buffer[64];
    };

    CMD5();
    CMD5(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);
    explicit CMD5(const QString& hex);

    void GenerateMD5(const uint8_t* input, size_t length);
    QString ToString() const;

    CMD5 operator+(const CMD5& other) const;
    bool operator==(const CMD5& other) const;
    CMD5& operator=(const CMD5& other) = default;

    static void md5_starts(md5_context* ctx);
    static void md5_update(md5_context* ctx, const uint8_t* input, size_t length);
    static void md5_process(md5_context* ctx, const uint8_t data[64]);
    static void md5_finish(md5_context* ctx, uint8_t digest[16]);

private:
    uint32_t m_data[4];
};

// Upper-case hex MD5 of the UTF-8 bytes; empty text gives empty text.
QString GetMD5_UTF8(const QString& src);
// Reads from the current position to the end in 1024-byte blocks.
QString GetMD5_File(QIODevice& file);
