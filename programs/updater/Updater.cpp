/*
 * Turns the settings into an UpdateSource and replaces installed files by downloads that match the
 * signed list. ReadUpdateSource comes first; its result tells FetchManifest which key to read and
 * where the list and its signature are. UpdateFile then takes the outcome of that fetch, good or
 * failed, together with one file name. It goes from the cheap refusals to the download into a
 * temporary file, then to the check, the backup and the commit, and a failure at any step returns
 * before the commit. Nothing is remembered between calls.
 */
#include "programs/updater/Updater.h"

#include "platform/files/FileReplacement.h"
#include "platform/settings/IniFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace updater {
namespace {

// A type-3 build takes its keys from its own section, then from "Update1", then from "Update".
QString ReadSourceKey(const IniFile &settings, int type, const QString &key)
{
    const QString section = QStringLiteral("Update%1").arg(type);
    QString value = settings.readString(section, key);
    // An empty value counts as missing, so a key left blank in "Update3" falls through as well.
    if (type == 3) {
        if (value.isEmpty())
            value = settings.readString(QStringLiteral("Update1"), key);
        if (value.isEmpty())
            value = settings.readString(QStringLiteral("Update"), key);
    }
    return value;
}

QString FolderUrl(const IniFile &settings, const UpdateSource &source, const QString &baseUrl)
{
    QString path = ReadSourceKey(settings, source.type, QStringLiteral("Path"));
    if (source.type == 3)
        path = QStringLiteral("OEM/") + path + QString::number(source.oemType);
    // A path that already contains the base is taken as the full address and not joined to it
    // again.
    if (!path.contains(baseUrl))
        path = baseUrl + QLatin1Char('/') + path;
    // The callers put their own "/" before the file name.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString Failed(const QString &name, const QString &reason)
{
    return QStringLiteral("升级[%1]失败！原因：%2。").arg(name, reason);
}

Result<QByteArray> FetchText(const UpdateSource &source, const QString &name)
{
    const QUrl url(source.folderUrl + QLatin1Char('/') + name);
    // Decided before the request, so a refused address is never contacted.
    if (!net::IsTransportAllowed(url, source.allowPlainHttp))
        return Outcome::failure(QStringLiteral("地址[%1]未加密，只能用 https 下载").arg(url.toString()));
    net::RequestOptions options;
    options.timeoutMs = source.stallMs;
    const Result<QByteArray> body = net::HttpFetch(url, options);
    if (!body)
        return Outcome::failure(QStringLiteral("无法取得%1(%2)").arg(name, body.message()));
    return body;
}

// Hands on the failure of the list itself, so the message of every file tells why the list could
// not be used. Names are compared exactly, and of two entries with one name the first counts.
Result<ManifestEntry> ListedEntry(const Result<QList<ManifestEntry>> &manifest, const QString &name)
{
    if (!manifest)
        return manifest.outcome();
    for (const ManifestEntry &entry : manifest.value())
        if (entry.name == name)
            return entry;
    return Outcome::failure(QStringLiteral("签名的升级清单中没有该文件"));
}

// Makes backupPath a second name of the installed file; a copy where the file system has no links.
Outcome KeepBackup(const QString &installedPath, const QString &backupPath)
{
    // link() and QFile::copy both refuse an existing target, so the previous backup has to go
    // first.
    if (QFileInfo::exists(backupPath) && !QFile::remove(backupPath))
        return Outcome::failure(QString());
    // The link adds a name without moving the file: the installed path stays there while the
    // backup is made.
    if (::link(QFile::encodeName(installedPath).constData(), QFile::encodeName(backupPath).constData()) == 0)
        return {};
    if (QFile::copy(installedPath, backupPath))
        return {};
    return Outcome::failure(QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

UpdateSource ReadUpdateSource(const IniFile &settings)
{
    UpdateSource source;
    source.type = settings.readInteger(QStringLiteral("Public"), QStringLiteral("SoftType"), 2);
    source.oemType = settings.readInteger(QStringLiteral("OEM"), QStringLiteral("OemType"), 0);
    // An OemType above 0 overrides SoftType: SoftType 1 with OemType 5 is read as type 3.
    if (source.oemType > 0)
        source.type = 3;
    QString baseUrl;
    // The URL comes from the type's own section alone; the fallback of ReadSourceKey holds for
    // Path and the file names, not for this key.
    if (source.type >= 1 && source.type <= 3)
        baseUrl = settings.readString(QStringLiteral("Update%1").arg(source.type), QStringLiteral("URL"));
    if (source.type == 1)
        source.brand = QStringLiteral("Orlith");
    else if (source.type == 2)
        source.brand = QStringLiteral("Varnel");
    if (source.type == 1 || source.type == 2) {
        source.productName = settings.readString(QStringLiteral("Public"), QStringLiteral("SoftName%1").arg(source.type));
        source.edition = settings.readString(QStringLiteral("Public"), QStringLiteral("VerType%1").arg(source.type));
    } else {
        source.productName = settings.readString(QStringLiteral("OEM"), QStringLiteral("SoftName"));
        source.edition = settings.readString(QStringLiteral("OEM"), QStringLiteral("VerType"));
    }
    source.folderUrl = FolderUrl(settings, source, baseUrl);
    // For type 3 each number falls back by itself, so FileName1 may come from "Update3" and
    // FileName2 from "Update1".
    for (int i = 1;; ++i) {
        const QString name = ReadSourceKey(settings, source.type, QStringLiteral("FileName%1").arg(i));
        if (name.isEmpty())
            break;
        source.fileNames << name;
    }
    source.stallMs = 1000 * settings.readInteger(QStringLiteral("Public"), QStringLiteral("UpdateStallSeconds"), 30);
    source.allowPlainHttp = settings.readBool(QStringLiteral("Public"), QStringLiteral("UpdateAllowHttp"), false);
    source.publicKeyFile = settings.readString(QStringLiteral("Public"), QStringLiteral("UpdateKeyFile"), QStringLiteral("update.pub"));
    return source;
}

QString WindowCaption(const UpdateSource &source)
{
    return source.brand + QStringLiteral("软件自动升级工具 Ver15.0909");
}

QString TitleLine(const UpdateSource &source)
{
    return QStringLiteral(" 升级 << %1%2[%3] >> ...").arg(source.brand, source.productName, source.edition);
}

QString BackupPath(const QString &installedPath)
{
    const QFileInfo info(installedPath);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // The last dot counts, and a dot in first place is no extension: "x.tar.gz" gives
    // "x.tar_bak.gz", ".conf" gives ".conf_bak".
    const qsizetype cut = dot > 0 ? dot : name.size();
    return info.dir().filePath(name.left(cut) + QStringLiteral("_bak") + name.mid(cut));
}

bool IsRunning(const QString &path)
{
    // The exe links of /proc name the real file, so symbolic links in the given path are resolved
    // before comparing. A file that does not exist has no canonical path and counts as not
    // running.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    if (wanted.isEmpty())
        return false;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        // The process folders of /proc are the ones named by a number; other entries are passed
        // over.
        if (pid.front().isDigit()
            && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == wanted)
            return true;
    }
    return false;
}

Result<QList<ManifestEntry>> FetchManifest(const UpdateSource &source, const QString &programFolder)
{
    // The key is read first: without a usable one no request is sent.
    const Result<QByteArray> key = ReadKeyFile(QDir(programFolder).filePath(source.publicKeyFile), 32);
    if (!key)
        return key.outcome();
    const Result<QByteArray> text = FetchText(source, ManifestName);
    if (!text)
        return text.outcome();
    const Result<QByteArray> signature = FetchText(source, SignatureName);
    if (!signature)
        return signature.outcome();
    return VerifiedManifest(text.value(), signature.value(), key.value());
}

QString UpdateFile(const UpdateSource &source, const Result<QList<ManifestEntry>> &manifest, const QString &programFolder,
                   const QString &name, const std::function<void(qint64, qint64)> &progress)
{
    // The name becomes part of both the local path and the URL, so it is checked before either is
    // built.
    if (!IsSafeFileName(name))
        return Failed(name, QStringLiteral("文件名指向程序文件夹以外"));
    const QString installed = QDir(programFolder).filePath(name);
    if (IsRunning(installed))
        return QStringLiteral("下载[%1]失败，原因：该文件正在运行，请先关闭！").arg(name);
    // A file missing from the list is refused here, before anything is downloaded or written.
    const Result<ManifestEntry> listed = ListedEntry(manifest, name);
    if (!listed)
        return Failed(name, listed.message());
    const QUrl url(source.folderUrl + QLatin1Char('/') + name);
    files::FileReplacement replacement(installed);
    QFile temp(replacement.tempPath());
    // Either object can be the one that failed, and the message takes the reason from that one.
    if (!replacement.isValid() || !temp.open(QIODevice::WriteOnly))
        return Failed(name, replacement.isValid() ? temp.errorString() : replacement.errorString());
    net::DownloadOptions options;
    options.stallMs = source.stallMs;
    options.allowPlainHttp = source.allowPlainHttp;
    options.progress = progress;
    const Outcome downloaded = net::HttpDownload(url, temp, options);
    // Closing writes out what is still buffered; the check below reads the file again from the
    // disk, so it covers the bytes that commit will install.
    temp.close();
    if (!downloaded)
        return Failed(name, downloaded.message());
    if (!temp.open(QIODevice::ReadOnly))
        return Failed(name, temp.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&temp);
    temp.close();
    if (temp.size() != listed->size || hash.result() != listed->sha256)
        return Failed(name, QStringLiteral("文件的大小或SHA-256校验值与签名的升级清单不符"));

    // The backup waits until the download has passed, because KeepBackup removes the previous one:
    // a bad download must not cost it. A file installed for the first time has nothing to back up.
    if (QFileInfo::exists(installed) && !KeepBackup(installed, BackupPath(installed)))
        return QStringLiteral("下载[%1]失败，原因：备份[%2]失败！").arg(name, installed);
    QString error;
    if (!replacement.commit(&error))
        return Failed(name, error);
    // Only the last part is shown: "lib/PortApi.so" is reported as "PortApi.so".
    return QStringLiteral("恭喜您，[%1]升级完成！").arg(QFileInfo(name).fileName());
}

} // namespace updater
