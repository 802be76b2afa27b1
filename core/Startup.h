#pragma once
// Program start-up and shutdown shared by the back office and the point of sale: formats, the
// program folder, the single-instance lock, the skin, the updater. The program bodies, which open
// the login and main windows, are in core/forms/ProgramBody.h.
#include <QString>

// Process-wide date and time formats (Qt format strings).
inline const QString ShortDateFormat = QStringLiteral("yyyy-MM-dd");
inline const QString LongDateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
inline const QString LongTimeFormat = QStringLiteral("hh:mm:ss");

inline const QString BackOfficeRole = QStringLiteral("后台");
inline const QString PosRole = QStringLiteral("前台");

// The process's locale (Chinese) and its local time zone read once.
void SetProcessFormats();

// AppDir := the folder (with a trailing separator); DefaultIni and PrintFormatIni opened there.
void OpenProgramFolder(const QString &folder);

// Reads the product line, sets SoftType and ProductTitle and takes the single-instance lock of
// the role. False when the program must end: a bad product line (silently) or a second copy
// of the role ("程序已经运行!" has been shown). The lock lasts until ReleaseInstanceLock() or
// the end of the process; a crashed copy leaves no lock behind.
bool StartupCheck(const QString &role);
void ReleaseInstanceLock();
QString InstanceLockPath(const QString &role); // where the role's lock lives (for tests)

// This run's own folder for temporary copies (dumps, snapshots): AppDir + "tmp/" + the process
// id, readable by the owner only, made at the first call. A run killed on the way leaves its
// folder; the next start (StartupCheck) sweeps the folders of runs that are no longer alive.
QString PrivateTempFolder();
void SweepPrivateTempFolders();

// The style sheet of the product line in place of the skins.
void ActivateSkin();

// The updater next to the program: written when missing, created before 1 August 2005, or
// different from the one the program carries. Returns true when it is current afterwards.
bool EnsureUpdater(const QString &updaterPath, const QByteArray &carried);
QString UpdaterPath();       // AppDir + "Morvane"
QByteArray CarriedUpdater(); // the updater embedded in the program (empty when not built in)

// The download keys of Update1/Update2, rewritten at every exit from the installation's
// download server address (Public/UpdateServer of "Default.ini").
void RewriteUpdateKeys();
