/*
 * The driverless reader fails at load with a message for the operator, while the scripted one
 * answers from its public fields and records calls in others for a test to inspect.
 */
#include "platform/devices/FingerprintReader.h"

#include <QFile>
#include <QFileInfo>

namespace devices {

bool DriverlessFingerprintReader::load(QString &reason)
{
    reason = QStringLiteral("本系统没有[设备(1)]指纹仪的驱动程序，请改用[设备(2)]。");
    return false;
}

bool ScriptedFingerprintReader::load(QString &reason)
{
    if (!loads)
        reason = QStringLiteral("脚本：没有驱动");
    return loads;
}

bool ScriptedFingerprintReader::open(const FingerprintOpenArgs &args)
{
    // Recorded before the answer, so failed attempts count too: with failingOpens at 2 the third
    // open is the first to succeed.
    opens << args;
    return opens.size() > failingOpens;
}

bool ScriptedFingerprintReader::uploadImage(quint32, QByteArray &image)
{
    image = QByteArray(73984, '\x7f');
    return true;
}

bool ScriptedFingerprintReader::writeImageFile(const QByteArray &imageData, const QString &path)
{
    imagePath = path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(imageData) != imageData.size())
        return false;
    file.close();
    // Noted right after writing, so a test can still learn of the file if the caller deletes it
    // later.
    imageFileExisted = QFile::exists(path);
    imageFolderPermissions = QFileInfo(QFileInfo(path).path()).permissions();
    return true;
}

bool ScriptedFingerprintReader::uploadTemplate(quint32, int, QByteArray &data)
{
    data = templateData;
    return !templateData.isEmpty();
}

int ScriptedFingerprintReader::score(Matcher matcher, const QByteArray &captured, const QByteArray &stored)
{
    matchers << matcher;
    lastCaptured = captured;
    lastStored = stored;
    return matcher == Matcher::First ? firstMatcherScore : secondMatcherScore;
}

} // namespace devices
