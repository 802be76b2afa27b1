/*
 * Keeps passwords in settings files as encrypted text, sealed with a random key that belongs to
 * this installation and lies in its own file. Sealing produces a marker followed by the Base64 of
 * nonce, authentication tag and ciphertext; opening checks the marker first, and text without it
 * is treated as an older form, plain or XOR-scrambled. Both directions need libsodium initialised
 * and the key loaded, but only sealing may create a missing key file. Failures are logged and
 * reach the caller as an empty optional or false.
 */
#include "core/Secrets.h"
#include "core/DataModule.h"
#include "platform/settings/IniFile.h"
#include "platform/loader/Libsodium.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Key bytes by position, all with the high bit set, so that a scrambled ASCII password holds no
// control character and no character of the settings-file syntax.
constexpr std::array<char16_t, 32> ScrambleKey = {
    0xA7, 0xD3, 0xB5, 0xE9, 0xC2, 0xF1, 0x9B, 0xAE, 0xD8, 0xC6, 0xB1, 0xFA, 0x8D, 0xE4, 0xBC, 0xCF,
    0x96, 0xEB, 0xA3, 0xD5, 0xF7, 0x89, 0xC9, 0xB8, 0xE2, 0x9F, 0xAA, 0xDD, 0xC4, 0xF3, 0x92, 0xB6,
};

constexpr size_t NonceBytes = crypto_secretbox_NONCEBYTES;
constexpr size_t MacBytes = crypto_secretbox_MACBYTES;

// The installation key, wiped when it goes out of scope.
struct SecretKey {
    std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes;
    ~SecretKey() { libsodium::sodium_memzero(bytes.data(), bytes.size()); }
};

void logSecretFailure(const QString &what)
{
    qWarning().noquote() << QStringLiteral("密码保护：%1").arg(what);
}

bool sodiumReady()
{
    // Initialisation runs once per process. sodium_init returns 1 when the library was already
    // initialised, so only a negative result is a failure.
    static const bool ready = libsodium::sodium_init() >= 0;
    if (!ready)
        logSecretFailure(QStringLiteral("加密库无法初始化"));
    return ready;
}

// Missing is kept apart from Unusable because only a missing file may lead to a new key: replacing
// an existing one would make every secret sealed with it unreadable.
enum class KeyFile { Read, Missing, Unusable };

// Reads or writes the whole buffer, going on after interrupted and partial transfers.
template <typename Buffer, typename Transfer>
bool transferAll(int fd, Buffer *buffer, size_t size, Transfer transfer)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = transfer(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A read returns 0 at the end of the file, so a file that ends before the buffer is full
        // fails here instead of looping forever.
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool readAll(int fd, unsigned char *buffer, size_t size)
{
    return transferAll(fd, buffer, size, ::read);
}

bool writeAll(int fd, const unsigned char *buffer, size_t size)
{
    return transferAll(fd, buffer, size, ::write);
}

KeyFile readKeyFile(const QString &path, SecretKey &key)
{
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link; errno is
    // then not ENOENT, so the result is Unusable and no key is created.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? KeyFile::Missing : KeyFile::Unusable;
    struct stat info {};
    // The checks go through the open descriptor, so they describe the very file that is read. A
    // key file of any other length than the key is refused, not padded or cut.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && size_t(info.st_size) == key.bytes.size();
    if (ok && (info.st_mode & 077) != 0) {
        // Someone widened the access: narrow it again before using the key.
        logSecretFailure(QStringLiteral("密钥文件的权限过宽，已改为仅所有者可读写"));
        ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    }
    ok = ok && readAll(fd, key.bytes.data(), key.bytes.size());
    ::close(fd);
    return ok ? KeyFile::Read : KeyFile::Unusable;
}

// Writes a fresh key under a temporary name (mkstemp makes it 0600) and links it into place, so
// that a key file is never seen half written and two processes starting together end up
// sharing whichever key was linked first.
bool createKeyFile(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    // The temporary file lies in the key's own folder because a hard link cannot cross file
    // systems. mkstemp replaces the X characters in this buffer, which afterwards holds the real
    // name for link and unlink.
    QByteArray temporary = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    SecretKey key;
    libsodium::randombytes_buf(key.bytes.data(), key.bytes.size());
    // Synced before linking, so that the final name is not given to contents that have not reached
    // the disk.
    const bool written = writeAll(fd, key.bytes.data(), key.bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // Unlike a rename, link never replaces an existing file. EEXIST means another process was
    // first, which counts as success although the key made here is then dropped.
    const bool linked = written && (::link(temporary.constData(), QFile::encodeName(path).constData()) == 0
                                    || errno == EEXIST);
    ::unlink(temporary.constData());
    return linked;
}

bool loadKey(SecretKey &key, bool createWhenMissing)
{
    const QString path = SecretKeyPath();
    if (path.isEmpty()) {
        logSecretFailure(QStringLiteral("程序目录未设置，没有密钥文件"));
        return false;
    }
    KeyFile state = readKeyFile(path, key);
    if (state == KeyFile::Missing && createWhenMissing) {
        if (!createKeyFile(path)) {
            logSecretFailure(QStringLiteral("无法创建密钥文件 %1").arg(path));
            return false;
        }
        // Read back from the file, since the key in place may be the one another process linked.
        state = readKeyFile(path, key);
    }
    if (state != KeyFile::Read)
        logSecretFailure(QStringLiteral("无法读取密钥文件 %1").arg(path));
    return state == KeyFile::Read;
}

QString unscrambled(const QString &stored)
{
    QString clear;
    ScramblePassword(stored, 1, clear);
    return clear;
}

} // namespace

// Appends to result without clearing it. XOR is its own inverse, so modes 0 and 1 do the same
// work: "A" (0x41) at position 0 becomes 0xE6 with key byte 0xA7, and a second pass gives 0x41
// again. The key repeats after 32 characters; any other mode leaves result untouched.
void ScramblePassword(const QString &text, int mode, QString &result)
{
    if (mode != 0 && mode != 1)
        return;
    result.reserve(result.size() + text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        result += QChar(char16_t(text.at(i).unicode() ^ ScrambleKey[size_t(i) % ScrambleKey.size()]));
}

QString SecretKeyPath()
{
    // Joined without a separator, so AppDir has to end with a slash.
    return AppDir.isEmpty() ? QString() : AppDir + QStringLiteral("data/secret.key");
}

bool IsProtectedSecret(const QString &stored)
{
    return stored.startsWith(SecretMarker);
}

std::optional<QString> ProtectSecret(const QString &clear)
{
    // An empty password stays an empty text and needs no key; it is a value, unlike the nullopt of
    // a failure.
    if (clear.isEmpty())
        return QString();
    SecretKey key;
    if (!sodiumReady() || !loadKey(key, true))
        return std::nullopt;
    QByteArray plain = clear.toUtf8();
    // The box is nonce, tag, then ciphertext as long as the UTF-8 text: 8 bytes of password give
    // 24 + 16 + 8 = 48 bytes, or 64 Base64 characters.
    QByteArray box(qsizetype(NonceBytes + MacBytes) + plain.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A fresh random nonce for each call, so sealing the same password twice gives different
    // texts.
    libsodium::randombytes_buf(nonce, NonceBytes);
    libsodium::crypto_secretbox_easy(nonce + NonceBytes, reinterpret_cast<const unsigned char *>(plain.constData()),
                          size_t(plain.size()), nonce, key.bytes.data());
    libsodium::sodium_memzero(plain.data(), size_t(plain.size()));
    return SecretMarker + QString::fromLatin1(box.toBase64());
}

std::optional<QString> RevealSecret(const QString &stored, LegacySecret legacy)
{
    if (!IsProtectedSecret(stored))
        return legacy == LegacySecret::Scrambled ? unscrambled(stored) : stored;
    const auto decoding = QByteArray::fromBase64Encoding(stored.mid(SecretMarker.size()).toLatin1(),
                                                         QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray &box = decoding.decoded;
    // The length check also protects the unsigned subtractions below, which would wrap for a box
    // shorter than nonce and tag.
    if (!decoding || box.size() < qsizetype(NonceBytes + MacBytes)) {
        logSecretFailure(QStringLiteral("受保护的密码已损坏"));
        return std::nullopt;
    }
    SecretKey key;
    // No key is created here: a new one could not open a box sealed with another.
    if (!sodiumReady() || !loadKey(key, false))
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const size_t cipherSize = size_t(box.size()) - NonceBytes;
    QByteArray plain(qsizetype(cipherSize - MacBytes), Qt::Uninitialized);
    // The tag is verified before decryption, so a changed box or a different key gives an error,
    // not garbled text.
    if (libsodium::crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + NonceBytes, cipherSize,
                                   nonce, key.bytes.data())
        != 0) {
        logSecretFailure(QStringLiteral("受保护的密码无法解开（已被改动，或不是用本机密钥保护的）"));
        return std::nullopt;
    }
    const QString clear = QString::fromUtf8(plain);
    libsodium::sodium_memzero(plain.data(), size_t(plain.size()));
    return clear;
}

std::optional<QString> ReadIniSecret(const IniFile &ini, const QString &section, const QString &key,
                                     LegacySecret legacy)
{
    return RevealSecret(ini.readString(section, key), legacy);
}

bool WriteIniSecret(IniFile &ini, const QString &section, const QString &key, const QString &clear)
{
    const std::optional<QString> stored = ProtectSecret(clear);
    // When sealing fails nothing is written, and the entry keeps its former value.
    return stored && ini.writeString(section, key, *stored);
}
