/*
 * Runs another program under a modal waiting window and holds small helpers for statement limits,
 * file copies, resources and closing connections. RunAndWait turns whichever comes first, the
 * program's end, the time limit or the cancel button, into one outcome, and stops the program in
 * the last two cases.
 */
#include "core/Processes.h"
#include "core/DataModule.h"
#include "platform/ui/Messages.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTimer>
#include <optional>

namespace {

// Asks the program to end and kills it if it is still there after three seconds, since a program
// may ignore the request. The caller can be blocked for about six seconds.
void stopProcess(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

bool SetCommandTimeouts(db::Connection &connection)
{
    return connection.isSQLite() || connection.exec(QStringLiteral("set statement_timeout = 0"));
}

bool CopyFileIfMissing(const QString &source, const QString &target)
{
    if (QFileInfo::exists(target))
        return false;
    // False means either that the target was already there or that the copy failed; only the
    // failure is logged.
    if (QFile::copy(source, target))
        return true;
    qWarning().noquote() << QStringLiteral("文件无法复制：%1 -> %2").arg(source, target);
    return false;
}

RunResult RunAndWait(const QString &program, const QStringList &arguments, int timeoutSeconds, QWidget *parent)
{
    return RunAndWait(program, arguments, timeoutSeconds, parent, QProcessEnvironment::systemEnvironment(), nullptr);
}

RunResult RunAndWait(const QString &program, const QStringList &arguments, int timeoutSeconds, QWidget *parent,
                     const QProcessEnvironment &environment, QString *errorOutput)
{
    QProcess process;
    // With errorOutput the error channel must stay unforwarded, or there would be nothing to read
    // from it at the end.
    process.setProcessChannelMode(errorOutput ? QProcess::ForwardedOutputChannel : QProcess::ForwardedChannels);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {RunOutcome::NotStarted, 0};

    QEventLoop loop;
    std::optional<RunOutcome> outcome; // the first of the three ends the wait
    auto end = [&](RunOutcome how) {
        if (!outcome)
            outcome = how;
        loop.quit();
    };
    QProgressDialog waiting(QStringLiteral("正在等待[%1]结束……").arg(QFileInfo(program).fileName()),
                            QStringLiteral("取消"), 0, 0, parent);
    waiting.setWindowTitle(ui::DefaultCaption);
    waiting.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop, [&] { end(RunOutcome::Finished); });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] { end(RunOutcome::TimedOut); });
    QObject::connect(&waiting, &QProgressDialog::canceled, &loop, [&] { end(RunOutcome::Cancelled); });
    // A limit of 0 or less is raised to one second.
    limit.start(qMax(timeoutSeconds, 1) * 1000);
    waiting.show();
    // A program that ended before the signals were connected would never quit the loop by its
    // finish, so the loop is skipped; outcome then stays empty and counts as Finished below.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    waiting.hide();
    // Read before the program is stopped, so a timed-out or cancelled run also returns what it had
    // written so far.
    if (errorOutput)
        *errorOutput = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();

    if (outcome.value_or(RunOutcome::Finished) != RunOutcome::Finished) {
        stopProcess(process);
        return {*outcome, 0};
    }
    // Tested first because the exit code has a meaning only after a normal exit.
    if (process.exitStatus() == QProcess::CrashExit)
        return {RunOutcome::Crashed, 0};
    return {RunOutcome::Finished, process.exitCode()};
}

bool ExtractResource(const QString &type, const QString &name, const QString &target)
{
    QFile resource(QStringLiteral(":/%1/%2").arg(type, name));
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = resource.readAll();
    // QSaveFile replaces the target only at commit, so a failed write leaves an existing file as
    // it was.
    QSaveFile out(target);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

void CloseConnections()
{
    if (!FormDM)
        return;
    // The queries are closed while their connections are still open.
    FormDM->closeScratchQueries();
    FormDM->MainConnection.close();
    FormDM->ZTConnection.close();
}
