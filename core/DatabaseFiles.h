#pragma once
// Copies of an embedded account database that never leave half a file: a snapshot taken while
// other connections work, checked, and put in place by one rename.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QString>

// Writes a consistent copy of the open embedded database to `copy` (VACUUM INTO: one read
// transaction, so writers of other connections neither wait for it nor show half in it).
// An existing `copy` is replaced.
Outcome SnapshotDatabase(db::Connection &source, const QString &copy);
// Opens the embedded database file and runs PRAGMA integrity_check on it.
Outcome CheckDatabaseFile(const QString &path);
// Renames `replacement` over `target` in one step: a reader sees either the old or the new file,
// and after a power cut the disk holds one of them whole (the data and the rename are synced).
Outcome ReplaceFileInOneStep(const QString &replacement, const QString &target);
// Removes an embedded database file with its companions (-wal, -shm, -journal).
void RemoveDatabaseFile(const QString &path);
