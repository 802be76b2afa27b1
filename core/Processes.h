#pragma once
// Connections, files and programs: statement time limits, copies, resources, running another
// program and closing the data module's connections.
#include "platform/db/Connection.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QWidget;

// No time limit for statements of the connection (PostgreSQL's statement_timeout; SQLite has none).
bool SetCommandTimeouts(db::Connection &connection);
// Copies the file when the target does not exist yet; true when it copied.
bool CopyFileIfMissing(const QString &source, const QString &target);

enum class RunOutcome { Finished, NotStarted, Crashed, TimedOut, Cancelled };
struct RunResult {
    RunOutcome outcome = RunOutcome::NotStarted;
    int exitCode = 0; // when Finished
};
// Runs the program and waits at most timeoutSeconds for it to end. A modal waiting window keeps
// the program responsive and lets the operator cancel; a program that runs too long or is
// cancelled is stopped.
RunResult RunAndWait(const QString &program, const QStringList &arguments, int timeoutSeconds,
                     QWidget *parent = nullptr);
// The same with the child's environment given, its error output kept in errorOutput (shown on the
// program's own error output otherwise).
RunResult RunAndWait(const QString &program, const QStringList &arguments, int timeoutSeconds, QWidget *parent,
                     const QProcessEnvironment &environment, QString *errorOutput);
// Writes the program's resource ":/<type>/<name>" to the target file; false on any error.
bool ExtractResource(const QString &type, const QString &name, const QString &target);
// Closes the data module's scratch queries and its connections (on exit, after a cancelled login).
void CloseConnections();
