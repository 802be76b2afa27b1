#pragma once
// Debian's Python with openpyxl and xlwt (python3-openpyxl, python3-xlwt) as an independent
// reader and writer of workbooks in tests, through workbook_tool.py beside this header.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

namespace testing {

// Runs a command of workbook_tool.py; false with its error output when it fails.
inline bool runWorkbookTool(const QString &command, const QStringList &args, QByteArray *output, QString *error)
{
    const QString tool = qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/platform/files/tests/workbook_tool.py");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{tool, command} + args);
    const bool finished = python.waitForFinished(60000);
    if (output)
        *output = python.readAllStandardOutput();
    if (finished && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0)
        return true;
    if (error)
        *error = QString::fromUtf8(python.readAllStandardError()) + python.errorString();
    return false;
}

// A workbook made by the tool's command at path; the failure text, empty on success.
inline QString makeWorkbook(const QString &command, const QString &path)
{
    QString error;
    return runWorkbookTool(command, {path}, nullptr, &error) ? QString() : error;
}

// What openpyxl reads of the first sheet (see dump() in workbook_tool.py); empty on failure.
inline QJsonObject openpyxlDump(const QString &path, int dataRow, QString *error)
{
    QByteArray output;
    if (!runWorkbookTool(QStringLiteral("dump"), {path, QString::number(dataRow)}, &output, error))
        return {};
    return QJsonDocument::fromJson(output).object();
}

} // namespace testing
