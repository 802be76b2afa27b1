// The publisher's signing of an update folder, for the updater of the shops:
//   kv_signupdate --new-key SECRET_FILE PUBLIC_FILE   makes a key pair (the secret file readable by its owner only)
//   kv_signupdate SECRET_FILE FOLDER [FILE...]        lists the folder's files (or the named ones) with
//                                                    their sizes and SHA-256 and signs the list
// The public file ships beside the programs; the secret file never leaves the publisher.
#include "programs/updater/UpdateManifest.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

namespace {

bool writeKey(const QString &path, const QByteArray &key, QFileDevice::Permissions permissions)
{
    QFile file(path);
    if (file.exists() || !file.open(QIODevice::NewOnly | QIODevice::WriteOnly) || !file.setPermissions(permissions))
        return false;
    const QByteArray text = key.toHex() + '\n';
    return file.write(text) == text.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("--new-key")) {
        const updater::KeyPair pair = updater::NewKeyPair();
        if (!writeKey(args[1], pair.secretKey, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || !writeKey(args[2], pair.publicKey, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
            std::fprintf(stderr, "cannot write the key files (an existing one is never replaced)\n");
            return 1;
        }
        return 0;
    }
    if (args.size() < 2 || args[0].startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: kv_signupdate --new-key SECRET_FILE PUBLIC_FILE\n       kv_signupdate SECRET_FILE FOLDER [FILE...]\n");
        return 2;
    }
    const Result<QByteArray> key = updater::ReadKeyFile(args[0], 64);
    const Outcome signedFolder = key ? updater::SignFolder(args[1], key.value(), args.mid(2)) : key.outcome();
    if (!signedFolder) {
        std::fprintf(stderr, "%s\n", qPrintable(signedFolder.message()));
        return 1;
    }
    return 0;
}
