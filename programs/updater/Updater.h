#pragma once
// The updater's rules: what to fetch from where, read from "Default.ini" of its own folder, and
// the replacement of one installed file by a checked download.
#include "platform/net/Http.h"
#include "programs/updater/UpdateManifest.h"

#include <QString>
#include <QStringList>

class IniFile;

namespace updater {

struct UpdateSource {
    int type = 2;            // 1, 2, or 3 for an OEM build
    int oemType = 0;
    QString brand;           // "Orlith", "Varnel" or none
    QString productName;
    QString edition;
    QString folderUrl;       // where the files are, without trailing "/"
    QStringList fileNames;   // in the order of FileName1, FileName2, ... up to the first empty one
    int stallMs = 30000;
    bool allowPlainHttp = false;
    QString publicKeyFile;   // the publisher's public key; relative to the program folder
};

UpdateSource ReadUpdateSource(const IniFile &settings);

QString WindowCaption(const UpdateSource &source);
QString TitleLine(const UpdateSource &source);

// "PortApi.dll" -> "PortApi_bak.dll", "Kavrel" -> "Kavrel_bak"; the cut is made in the file's
// name, never in its folder.
QString BackupPath(const QString &installedPath);

// Whether a running process was started from this file (every process's /proc/<pid>/exe).
bool IsRunning(const QString &path);

// The published list of the update's files (folderUrl/Update.manifest), checked against its
// signature with the public key of the installation.
Result<QList<ManifestEntry>> FetchManifest(const UpdateSource &source, const QString &programFolder);

// Fetches folderUrl/name and puts the file in programFolder when the signed list names it with
// the size and SHA-256 of what came: the installed file keeps its path at every moment and its
// old version stays as the backup. A name leading out of the folder, a list that failed its
// check and a file it does not name are refused, the installed file kept. Gives the line for the
// message list.
QString UpdateFile(const UpdateSource &source, const Result<QList<ManifestEntry>> &manifest, const QString &programFolder,
                   const QString &name, const std::function<void(qint64, qint64)> &progress = {});

} // namespace updater
