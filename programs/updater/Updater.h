#pragma once
// The updater's rules: what to fetch from where, read from "Default.ini" of its own folder, and
// the replacement of one installed file by a checked download.
#include "platform/net/Http.h"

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
};

UpdateSource ReadUpdateSource(const IniFile &settings);

QString WindowCaption(const UpdateSource &source);
QString TitleLine(const UpdateSource &source);

// "PortApi.dll" -> "PortApi_bak.dll", "Kavrel" -> "Kavrel_bak"; the cut is made in the file's
// name, never in its folder.
QString BackupPath(const QString &installedPath);

// Whether a running process was started from this file (every process's /proc/<pid>/exe).
bool IsRunning(const QString &path);

// Fetches folderUrl/name and its published SHA-256 (name + ".sha256") and puts the file in
// programFolder: the installed file keeps its path at every moment and its old version stays as
// the backup. Gives the line for the message list.
QString UpdateFile(const UpdateSource &source, const QString &programFolder, const QString &name,
                   const std::function<void(qint64, qint64)> &progress = {});

} // namespace updater
