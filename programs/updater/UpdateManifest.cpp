/*
 * Makes and checks the signed list of an update's files. For the publisher, SignFolder has
 * DescribeFiles hash the files, ManifestText turn the entries into text and SignatureHex sign
 * exactly those bytes. For the updater, VerifiedManifest checks the signature over the received
 * bytes first and only then lets parseLine look at the lines. Both directions pass names through
 * IsSafeFileName, and ReadKeyFile brings the keys of either side back to raw bytes.
 */
#include "programs/updater/UpdateManifest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <sodium.h>

namespace updater {
namespace {

const QByteArray Magic = QByteArrayLiteral("KVUPDATE 1");

bool sodiumReady()
{
    // The static is set once, at the first call. sodium_init gives 0 at first, 1 when it was done
    // before and -1 on failure, hence >= 0.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Only the first two spaces separate fields, so a name may hold spaces itself: "<64 digits> 11 my
// file" gives the size 11 and the name "my file".
Result<ManifestEntry> parseLine(const QByteArray &line)
{
    const qsizetype first = line.indexOf(' ');
    const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
    const auto bad = [&] { return Outcome::failure(QStringLiteral("升级清单的格式有误")); };
    if (second < 0)
        return bad();
    ManifestEntry entry;
    bool sizeOk = false;
    entry.sha256 = QByteArray::fromHex(line.left(first));
    entry.size = line.mid(first + 1, second - first - 1).toLongLong(&sizeOk);
    entry.name = QString::fromUtf8(line.mid(second + 1));
    // fromHex skips characters that are not hexadecimal and takes an odd count, so both lengths
    // are checked: 63 digits still decode to 32 bytes, while 64 characters with two wrong ones
    // decode to 31.
    if (first != 64 || entry.sha256.size() != 32 || !sizeOk || entry.size < 0)
        return bad();
    if (!IsSafeFileName(entry.name))
        return Outcome::failure(QStringLiteral("升级清单中的文件名[%1]指向程序文件夹以外").arg(entry.name));
    return entry;
}

} // namespace

// "lib/PortApi.so" passes; "../x", "a//b" and "lib/" fail on one of their parts. A line break
// would split the entry's line in the list.
bool IsSafeFileName(const QString &name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('\n'))
        || name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char(':')))
        return false;
    for (const QString &part : name.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

QByteArray ManifestText(const QList<ManifestEntry> &entries)
{
    QByteArray text = Magic + '\n';
    for (const ManifestEntry &entry : entries)
        text += entry.sha256.toHex() + ' ' + QByteArray::number(entry.size) + ' ' + entry.name.toUtf8() + '\n';
    return text;
}

Result<QList<ManifestEntry>> VerifiedManifest(const QByteArray &text, const QByteArray &signatureHex, const QByteArray &publicKey)
{
    const QByteArray signature = QByteArray::fromHex(signatureHex.trimmed());
    if (!sodiumReady())
        return Outcome::failure(QStringLiteral("无法使用签名校验库"));
    // The sizes are compared first because the verify call takes no length for key or signature
    // and reads a fixed number of bytes from both.
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES
        || crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(text.constData()), size_t(text.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData()))
               != 0)
        return Outcome::failure(QStringLiteral("升级清单的签名无效"));
    QList<QByteArray> lines = text.split('\n');
    // The last line break is required because removeLast drops what follows it: "KVUPDATE 1\n"
    // splits into the first line and an empty part, which leaves a valid list of no files.
    if (lines.value(0) != Magic || !text.endsWith('\n'))
        return Outcome::failure(QStringLiteral("升级清单的格式有误"));
    lines.removeFirst();
    lines.removeLast(); // after the last line break
    QList<ManifestEntry> entries;
    // One bad line refuses the whole list, the good entries before it included.
    for (const QByteArray &line : std::as_const(lines)) {
        const Result<ManifestEntry> entry = parseLine(line);
        if (!entry)
            return entry.outcome();
        entries << entry.value();
    }
    return entries;
}

Result<QByteArray> ReadKeyFile(const QString &path, int size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::failure(QStringLiteral("无法读取密钥文件[%1]：%2").arg(path, file.errorString()));
    // The read is bounded: for a 32-byte key at most 128 characters, of which the key needs 64.
    const QByteArray key = QByteArray::fromHex(file.read(4 * size).trimmed());
    if (key.size() != size)
        return Outcome::failure(QStringLiteral("密钥文件[%1]的格式有误").arg(path));
    return key;
}

KeyPair NewKeyPair()
{
    KeyPair pair;
    pair.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    pair.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    if (sodiumReady())
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                            reinterpret_cast<unsigned char *>(pair.secretKey.data()));
    return pair;
}

Result<QList<ManifestEntry>> DescribeFiles(const QString &folder, const QStringList &names)
{
    const QDir root(folder);
    QStringList listed = names;
    if (listed.isEmpty()) {
        QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString name = root.relativeFilePath(files.next());
            // SignFolder writes these two itself after the hashing, so an entry for a copy from an
            // earlier signing would no longer match.
            if (name != ManifestName && name != SignatureName)
                listed << name;
        }
        // Directory order is not fixed; sorting gives the same text for the same files.
        listed.sort();
    }
    QList<ManifestEntry> entries;
    for (const QString &name : std::as_const(listed)) {
        if (!IsSafeFileName(name))
            return Outcome::failure(QStringLiteral("文件名[%1]指向文件夹以外").arg(name));
        QFile file(root.filePath(name));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
            return Outcome::failure(QStringLiteral("无法读取文件[%1]：%2").arg(name, file.errorString()));
        entries.append({name, file.size(), hash.result()});
    }
    return entries;
}

// Gives an empty text on failure, which SignFolder takes as its sign of a bad key.
QByteArray SignatureHex(const QByteArray &text, const QByteArray &secretKey)
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    if (!sodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES
        || crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                                reinterpret_cast<const unsigned char *>(text.constData()), size_t(text.size()),
                                reinterpret_cast<const unsigned char *>(secretKey.constData()))
               != 0)
        return {};
    return signature.toHex();
}

Outcome SignFolder(const QString &folder, const QByteArray &secretKey, const QStringList &names)
{
    const Result<QList<ManifestEntry>> entries = DescribeFiles(folder, names);
    if (!entries)
        return entries.outcome();
    // Text and signature are complete before the first write, so a wrong key leaves the folder's
    // earlier list as it was.
    const QByteArray text = ManifestText(entries.value());
    const QByteArray signature = SignatureHex(text, secretKey);
    if (signature.isEmpty())
        return Outcome::failure(QStringLiteral("签名失败：密钥有误"));
    const QDir root(folder);
    for (const auto &[name, bytes] : {std::pair{ManifestName, text}, std::pair{SignatureName, QByteArray(signature + '\n')}}) {
        QFile file(root.filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return Outcome::failure(QStringLiteral("无法写入文件[%1]：%2").arg(name, file.errorString()));
    }
    return {};
}

} // namespace updater
