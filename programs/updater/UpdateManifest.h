#pragma once
// The signed list of an update's files. The publisher lists every file of the update folder with
// its size and SHA-256 and signs that list with the Ed25519 key only the publisher holds; the
// updater installs a file only when a list signed by the public key shipped beside the programs
// names it with the size and digest of what was downloaded.
//
// The list ("Update.manifest") is UTF-8 text: the line "KVUPDATE 1", then one line per file,
// "<sha256 hex> <size> <name>". The signature ("Update.manifest.sig") is the hexadecimal text of
// the detached signature of the list's exact bytes. Key files hold their key in hexadecimal.
#include "platform/Outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace updater {

inline const QString ManifestName = QStringLiteral("Update.manifest");
inline const QString SignatureName = QStringLiteral("Update.manifest.sig");

struct ManifestEntry {
    QString name;      // relative to the program folder
    qint64 size = 0;
    QByteArray sha256; // raw bytes
};

// Whether a file name stays inside the program folder: relative, without "..", "." or empty
// parts, without a backslash or a line break.
bool IsSafeFileName(const QString &name);

QByteArray ManifestText(const QList<ManifestEntry> &entries);

// The entries of the list when the signature over it is valid for the public key (raw 32
// bytes); refused for any other list, signature or key, and for a list naming an unsafe file.
Result<QList<ManifestEntry>> VerifiedManifest(const QByteArray &text, const QByteArray &signatureHex,
                                              const QByteArray &publicKey);

// The key of a key file: raw bytes of the expected size, from the hexadecimal text of the file.
Result<QByteArray> ReadKeyFile(const QString &path, int size);

// --- the publisher's side ----------------------------------------------------------------------

struct KeyPair {
    QByteArray publicKey; // raw
    QByteArray secretKey; // raw
};
KeyPair NewKeyPair();

// The entries of the named files of the folder (every file below it, when no names are given).
Result<QList<ManifestEntry>> DescribeFiles(const QString &folder, const QStringList &names = {});

// The hexadecimal text of the detached signature of the text.
QByteArray SignatureHex(const QByteArray &text, const QByteArray &secretKey);

// Writes the list of the folder's files and its signature into the folder.
Outcome SignFolder(const QString &folder, const QByteArray &secretKey, const QStringList &names = {});

} // namespace updater
