#include <base/CookieProtection.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QFile>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype KEY_SIZE = crypto_secretbox_KEYBYTES;
constexpr qsizetype NONCE_SIZE = crypto_secretbox_NONCEBYTES;
constexpr qsizetype MAC_SIZE = crypto_secretbox_MACBYTES;

// Wipes the key from memory when the caller is done with it.
class KeyBytes {
public:
    KeyBytes() = default;
    KeyBytes(const KeyBytes&) = delete;
    KeyBytes& operator=(const KeyBytes&) = delete;
    ~KeyBytes() { sodium_memzero(m_bytes, sizeof m_bytes); }

    unsigned char* Data() { return m_bytes; }

private:
    unsigned char m_bytes[KEY_SIZE] = {};
};

QString ConfigHome()
{
    // A relative value is to be ignored, as the XDG base directory rules say.
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

bool ReadWhole(int fd, unsigned char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    // A longer file is not a key of ours.
    unsigned char extra;
    return ::read(fd, &extra, 1) == 0;
}

bool WriteWhole(int fd, const unsigned char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool ReadKey(const QByteArray& path, KeyBytes& key)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool read = ReadWhole(fd, key.Data(), KEY_SIZE);
    ::close(fd);
    return read;
}

// The key appears under its name complete or not at all: it is written to a
// temporary file first and linked into place, and link never replaces a key
// that another process made meanwhile (that one is then read).
bool MakeKey(const QByteArray& path, KeyBytes& key)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
    if (!QDir().mkpath(QFile::decodeName(folder)))
        return false;
    ::chmod(folder.constData(), S_IRWXU);

    QByteArray temporary = folder + "/.key-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0)
        return false;
    randombytes_buf(key.Data(), KEY_SIZE);
    const bool written = WriteWhole(fd, key.Data(), KEY_SIZE) && ::fsync(fd) == 0;
    ::close(fd);
    bool ok = false;
    if (written) {
        if (::link(temporary.constData(), path.constData()) == 0)
            ok = true;
        else if (errno == EEXIST)
            ok = ReadKey(path, key);
    }
    ::unlink(temporary.constData());
    return ok;
}

bool LoadKey(bool create, KeyBytes& key)
{
    if (sodium_init() < 0)
        return false;
    const QByteArray path = QFile::encodeName(CookieKeyPath());
    if (ReadKey(path, key))
        return true;
    // Only a missing key is made anew; a damaged one is left for the user to
    // look at, since replacing it would lose every cookie sealed with it.
    return create && !QFileInfo::exists(CookieKeyPath()) && MakeKey(path, key);
}

}  // namespace

QString CookieKeyPath()
{
    return ConfigHome() + QStringLiteral("/korvane/key");
}

bool PrepareCookieKey()
{
    KeyBytes key;
    return LoadKey(true, key);
}

std::optional<QString> ProtectCookie(const QString& cookie)
{
    if (cookie.isEmpty())
        return QString();
    KeyBytes key;
    if (!LoadKey(true, key))
        return std::nullopt;
    const QByteArray plain = cookie.toUtf8();
    QByteArray sealed(NONCE_SIZE + MAC_SIZE + plain.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, NONCE_SIZE);
    crypto_secretbox_easy(nonce + NONCE_SIZE, reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce, key.Data());
    return QString::fromLatin1(sealed.toBase64());
}

OpenedCookie OpenCookie(const QString& text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns anything beyond Latin-1 into "?", outside the alphabet too.
    if (text.isEmpty() || !decoded || decoded.decoded.size() < NONCE_SIZE + MAC_SIZE)
        return {OpenedCookie::PLAIN, text};

    const QByteArray& sealed = decoded.decoded;
    KeyBytes key;
    if (!LoadKey(false, key))
        return {OpenedCookie::UNOPENABLE, text};
    QByteArray plain(sealed.size() - NONCE_SIZE - MAC_SIZE, Qt::Uninitialized);
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + NONCE_SIZE,
                                   static_cast<unsigned long long>(sealed.size() - NONCE_SIZE), nonce,
                                   key.Data()) != 0)
        return {OpenedCookie::UNOPENABLE, text};
    return {OpenedCookie::OPENED, QString::fromUtf8(plain)};
}
