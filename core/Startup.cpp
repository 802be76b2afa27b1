/*
 * Prepares the process before any window opens and tidies up around its run. OpenProgramFolder
 * must come first, since it sets the folder and opens the settings that the other steps read.
 * StartupCheck then derives the product line and title, takes the role's lock, whose file name
 * depends on that title, and sweeps temporary folders left by dead processes. The skin depends on
 * the product line found there. The remaining functions install the carried updater and refresh
 * its download keys.
 */
#include "core/Startup.h"
#include "core/DataModule.h"
#include "platform/files/InstanceLock.h"
#include "platform/ui/Messages.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <memory>

namespace {

// Holds the lock from a successful StartupCheck until ReleaseInstanceLock or the end of the
// process; null before and after.
std::unique_ptr<files::InstanceLock> &instanceLock()
{
    static std::unique_ptr<files::InstanceLock> lock;
    return lock;
}

const QString PublicSection = QStringLiteral("Public");

} // namespace

void SetProcessFormats()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Without TZ the C library looks at /etc/localtime again at every local date-time it converts
    // (each date read from the server); named, the zone is read once. The zone stays the same.
    if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime"))) {
        // The leading colon marks the rest as a file to read the zone from; tzset makes the C
        // library take it up at once. A TZ set from outside is respected.
        qputenv("TZ", ":/etc/localtime");
        tzset();
    }
}

void OpenProgramFolder(const QString &folder)
{
    AppDir = QDir(folder).absolutePath() + QLatin1Char('/');
    // A new installation starts from the shipped settings.
    const QString settings = AppDir + QStringLiteral("Default.ini");
    // Must precede the opening of the file below. Settings that already exist are not overwritten.
    if (!QFileInfo::exists(settings))
        QFile::copy(settings + QStringLiteral(".shipped"), settings);
    DefaultIni = std::make_unique<IniFile>(AppDir + QStringLiteral("Default.ini"));
    PrintFormatIni = std::make_unique<IniFile>(AppDir + QStringLiteral("PrintFormat.ini"));
    VendorName = DefaultIni->readString(PublicSection, QStringLiteral("VendorName"));
    VendorAddress = DefaultIni->readString(PublicSection, QStringLiteral("VendorAddress"));
    VendorPhones = DefaultIni->readString(PublicSection, QStringLiteral("VendorPhones"));
    VendorWebsite = DefaultIni->readString(PublicSection, QStringLiteral("VendorWebsite"));
}

// Needs the ProductTitle that StartupCheck sets; with another title the path names another lock.
// Title and role both enter the digest, so the back office and the point of sale can run side by
// side.
QString InstanceLockPath(const QString &role)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // The title holds Chinese text: the file is named by its digest.
    const QByteArray digest = QCryptographicHash::hash((ProductTitle + QLatin1Char('-') + role).toUtf8(),
                                                       QCryptographicHash::Sha1).toHex().left(16);
    return folder + QStringLiteral("/kavrel-") + QString::fromLatin1(digest) + QStringLiteral(".lock");
}

bool StartupCheck(const QString &role)
{
    SoftType = DefaultIni->readInteger(PublicSection, QStringLiteral("SoftType"), 2);
    // The title has to be complete before the lock is taken, because the lock's path is made from
    // it.
    if (SoftType == 1)
        ProductTitle = QStringLiteral("Orlith") + DefaultIni->readString(PublicSection, QStringLiteral("SoftName1"), QStringLiteral("商业管理系统"));
    else if (SoftType == 2)
        ProductTitle = QStringLiteral("Varnel") + DefaultIni->readString(PublicSection, QStringLiteral("SoftName2"), QStringLiteral("进销存管理系统"));
    else
        return false;

    auto lock = std::make_unique<files::InstanceLock>(InstanceLockPath(role));
    if (!lock->tryLock()) {
        ui::ShowMsg(nullptr, QStringLiteral("程序已经运行!"), QStringLiteral("提示"), ui::Ok | ui::IconInformation);
        return false;
    }
    // Moved out of the local variable, which would otherwise destroy the lock on return.
    instanceLock() = std::move(lock);
    // The other role may be running at this moment; its folder stays because its process is alive.
    SweepPrivateTempFolders();
    return true;
}

void ReleaseInstanceLock()
{
    instanceLock().reset();
}

namespace {

QString privateTempRoot()
{
    return AppDir + QStringLiteral("tmp/");
}

const QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

} // namespace

QString PrivateTempFolder()
{
    // The process id keeps the folders of programs running at the same time apart and lets the
    // sweep tell whose folder it is.
    const QString folder = privateTempRoot() + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('/');
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        QFile::setPermissions(privateTempRoot(), OwnerOnly);
        QFile::setPermissions(folder, OwnerOnly);
    }
    return folder;
}

void SweepPrivateTempFolders()
{
    const QDir root(privateTempRoot());
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numbered = false;
        // A name that is not a number, or not a positive one, belongs to no run and is removed
        // without asking; kill would take 0 or a negative number for a process group. Only ESRCH
        // proves a process gone: EPERM means it exists under another user, so its folder stays.
        const qint64 pid = name.toLongLong(&numbered);
        // Signal 0 only asks whether the process exists.
        if (!numbered || pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH))
            QDir(root.filePath(name)).removeRecursively();
    }
}

// A global function, because Q_INIT_RESOURCE cannot be used inside a namespace.
static void initSkinResources()
{
    Q_INIT_RESOURCE(skins); // the resources of a static library are registered by hand
}

void ActivateSkin()
{
    initSkinResources();
    // SoftType 1 loads skin1.qss, so StartupCheck must have run before. If the sheet cannot be
    // opened, the appearance stays as it is.
    QFile sheet(QStringLiteral(":/skins/skin%1.qss").arg(SoftType));
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()); // none in a console program
    if (app && sheet.open(QIODevice::ReadOnly))
        app->setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

QString UpdaterPath()
{
    return AppDir + QStringLiteral("Morvane");
}

QByteArray CarriedUpdater()
{
    QFile resource(QStringLiteral(":/MyRes/Morvane"));
    return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}

bool EnsureUpdater(const QString &updaterPath, const QByteArray &carried)
{
    const QFileInfo info(updaterPath);
    // With nothing carried there is nothing to compare or write, so an updater that exists is
    // accepted as it is.
    if (carried.isEmpty())
        return info.exists();
    bool current = info.exists();
    if (current) {
        QDateTime created = info.birthTime();
        if (!created.isValid())
            created = info.lastModified(); // not every file system records the creation time
        current = created >= QDateTime(QDate(2005, 8, 1), QTime(0, 0));
    }
    if (current) {
        QFile installed(updaterPath);
        // The sizes are compared first, so a file of another length is not read at all.
        current = installed.size() == carried.size() && installed.open(QIODevice::ReadOnly) && installed.readAll() == carried;
    }
    if (current)
        return true;
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed
    // write leaves the installed updater intact.
    QSaveFile out(updaterPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(carried) != carried.size() || !out.commit())
        return false;
    // The written file needs the execute bits to be started; its other permissions are kept.
    QFile::setPermissions(updaterPath, QFile::permissions(updaterPath) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return true;
}

void RewriteUpdateKeys()
{
    const QString server = DefaultIni->readString(PublicSection, QStringLiteral("UpdateServer"));
    // Without a server address the URLs already in the file stay, while the path below is copied
    // in either case.
    if (!server.isEmpty()) {
        DefaultIni->writeString(QStringLiteral("Update1"), QStringLiteral("URL"), server);
        DefaultIni->writeString(QStringLiteral("Update2"), QStringLiteral("URL"), server);
    }
    DefaultIni->writeString(QStringLiteral("Update1"), QStringLiteral("Path"),
                            DefaultIni->readString(QStringLiteral("Update2"), QStringLiteral("Path")));
}
