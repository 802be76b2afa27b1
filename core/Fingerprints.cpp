/*
 * Enrols and verifies fingerprints through one of two routes chosen in the settings: a reader
 * module driven step by step, or an external program that exchanges a data file with this one.
 * Templates travel as text in both routes. The module route captures a template, scores it against
 * the stored one and closes the module; the program route runs the program on a file in a private
 * folder and reads back the first line. Failures along either route end in an empty template or in
 * no match, so callers need no separate error path.
 */
#include "core/Fingerprints.h"

#include "core/DataModule.h"
#include "core/Processes.h"
#include "platform/ui/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

namespace {

constexpr quint32 ModuleAddress = 0xFFFFFFFF;
constexpr int TemplateBytes = 256;
constexpr int ImageRetries = 300;
constexpr int MessageSeconds = 2;
const QString PublicSection = QStringLiteral("Public");

// A function-local static, so the reader exists at the first call whatever the order of
// initialisation. It is never null, as SetFingerprintModule puts a driverless reader in place of a
// null one.
std::unique_ptr<devices::FingerprintReader> &installedModule()
{
    static std::unique_ptr<devices::FingerprintReader> module = std::make_unique<devices::DriverlessFingerprintReader>();
    return module;
}

// Returns the fallback also while no settings file is loaded.
QString setting(const QString &key, const QString &fallback)
{
    return DefaultIni ? DefaultIni->readString(PublicSection, key, fallback) : fallback;
}

QByteArray modulePassword()
{
    const QByteArray hex = setting(QStringLiteral("FingerprintPassword"), QStringLiteral("00000000")).toLatin1();
    // Brings the setting to exactly four bytes: "0102" becomes 01 02 00 00, and longer values are
    // cut.
    return QByteArray::fromHex(hex).leftJustified(4, '\0', true);
}

// The open attempts in order: two fixed settings, then sixteen port numbers.
QList<devices::FingerprintOpenArgs> openAttempts()
{
    QList<devices::FingerprintOpenArgs> attempts = {{0, 0, 1, 2}, {2, 0, 1, 2}};
    for (int port = 1; port <= 16; ++port)
        attempts.append({1, port, 6, 2});
    return attempts;
}

bool openModule(devices::FingerprintReader &module)
{
    // The first setting that opens the module wins; without a device all eighteen are tried before
    // this fails.
    for (const devices::FingerprintOpenArgs &args : openAttempts())
        if (module.open(args))
            return true;
    return false;
}

bool takeImage(devices::FingerprintReader &module)
{
    // The counter is tested after the attempt and runs from 300 down to -1, which makes 302
    // attempts at most, with a pause of at least 1 ms after each.
    for (int retries = ImageRetries;; --retries) {
        if (module.takeImage(ModuleAddress))
            return true;
        // Keeps the windows responsive during the wait. Other handlers can run here, so the module
        // must not be replaced while a capture is under way.
        QCoreApplication::processEvents();
        QThread::msleep(1);
        if (retries < 0)
            return false;
    }
}

// Hexadecimal text as up to 256 bytes, the rest 0; nullopt for a pair that is no hexadecimal.
std::optional<QByteArray> templateBytes(const QString &text)
{
    QByteArray bytes(TemplateBytes, '\0');
    // Two digits make one byte: "03AB" gives 03 AB and 254 zero bytes. A single digit left at the
    // end is ignored, as is everything after 512 digits.
    for (int i = 0; i < TemplateBytes && 2 * i + 1 < text.size(); ++i) {
        bool ok = false;
        bytes[i] = char(text.mid(2 * i, 2).toUInt(&ok, 16));
        if (!ok)
            return std::nullopt;
    }
    return bytes;
}

// A folder only this user can enter, removed with the object.
std::unique_ptr<QTemporaryDir> privateFolder()
{
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kv-fingerprint-XXXXXX"));
    if (!folder->isValid() ||
        !QFile::setPermissions(folder->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return nullptr;
    return folder;
}

QString firstLine(const QByteArray &content)
{
    return QString::fromUtf8(content.left(content.indexOf('\n'))).remove(QLatin1Char('\r'));
}

std::optional<QByteArray> readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool programPresent(QWidget *parent)
{
    const QString program = FingerprintProgramPath();
    if (QFileInfo(program).isFile())
        return true;
    ui::ShowMsg(parent, QLatin1Char('[') + QFileInfo(program).fileName() + QStringLiteral("]文件不存在！"), ui::DefaultCaption,
                ui::IconWarning);
    return false;
}

// Runs the program on the data file; true when it ended within its time limit.
bool runProgram(const QString &mode, const QString &dataFile, QWidget *parent)
{
    return RunAndWait(FingerprintProgramPath(), {mode, dataFile}, FingerprintProgramTimeout(), parent).outcome ==
           RunOutcome::Finished;
}

QString enrolWithProgram(QWidget *parent)
{
    if (!programPresent(parent))
        return {};
    // Must live until the file has been read, because its destruction deletes the folder with its
    // contents.
    const std::unique_ptr<QTemporaryDir> folder = privateFolder();
    if (!folder)
        return {};
    const QString dataFile = folder->filePath(QStringLiteral("Fingerprint.dat"));
    if (!runProgram(QStringLiteral("1"), dataFile, parent))
        return {};

    const std::optional<QByteArray> content = readAll(dataFile);
    return content ? firstLine(*content) : QString();
}

// A match needs the program to have ended in time and rewritten the file with its result line.
bool verifyWithProgram(const QString &stored, QWidget *parent)
{
    const std::unique_ptr<QTemporaryDir> folder = privateFolder();
    if (!folder)
        return false;
    const QString dataFile = folder->filePath(QStringLiteral("Fingerprint.dat"));
    const QByteArray written = stored.toUtf8();
    QFile file(dataFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(written) != written.size())
        return false;
    // Closing flushes the buffered text to disk before the program opens the file.
    file.close();
    if (!programPresent(parent) || !runProgram(QStringLiteral("2"), dataFile, parent))
        return false;
    const std::optional<QByteArray> content = readAll(dataFile);
    // Unchanged content means the program wrote no result. Without this comparison a stored
    // template whose own fourth character is "1" would count as a match.
    if (!content || *content == written)
        return false;
    const QString result = firstLine(*content);
    return result.size() >= 4 && result[3] == QLatin1Char('1');
}

} // namespace

FingerprintReaderKind ConfiguredFingerprintReader()
{
    const QString reader = setting(QStringLiteral("Fingerprint"), {});
    // The texts must agree exactly; any other setting, or none, means that no reader is used.
    if (reader == QStringLiteral("设备(1)"))
        return FingerprintReaderKind::Module;
    if (reader == QStringLiteral("设备(2)"))
        return FingerprintReaderKind::Program;
    return FingerprintReaderKind::None;
}

devices::FingerprintReader &FingerprintModule()
{
    return *installedModule();
}

void SetFingerprintModule(std::unique_ptr<devices::FingerprintReader> module)
{
    // The previous reader is destroyed here, so references obtained earlier from
    // FingerprintModule() must no longer be used.
    installedModule() = module ? std::move(module) : std::make_unique<devices::DriverlessFingerprintReader>();
}

// Each step relies on the one before, and the first failure reports its text and returns an empty
// string. The module is left open on success and on failure alike, so the caller has to close it.
QString CaptureFingerprintTemplate(devices::FingerprintReader &module, const FingerprintStatus &status)
{
    const auto fail = [&status](const QString &text) {
        status(text, MessageSeconds);
        return QString();
    };
    QString reason;
    if (!module.load(reason))
        return fail(QStringLiteral("打开接口失败!") + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason));
    if (!openModule(module))
        return fail(QStringLiteral("打开设备失败，请检查连接!"));
    status(QStringLiteral("打开设备成功!"), 0);
    if (!module.verifyPassword(ModuleAddress, modulePassword()))
        return fail(QStringLiteral("较验密码失败!"));
    status(QStringLiteral("请将手指压在指纹仪上..."), 0);
    if (!takeImage(module))
        return fail(QStringLiteral("生成指纹图出错!"));
    QByteArray image;
    if (!module.uploadImage(ModuleAddress, image))
        return fail(QStringLiteral("下指纹图出错!"));
    const std::unique_ptr<QTemporaryDir> folder = privateFolder();
    // The first 256 bytes of the upload are left out of the picture. The file disappears with its
    // folder when the function returns, yet failing to write it ends the capture.
    if (!folder || !module.writeImageFile(image.mid(TemplateBytes), folder->filePath(QStringLiteral("finger.bmp"))))
        return fail(QStringLiteral("载入指纹图片失败!"));
    // The 2 here and in uploadTemplate must agree, so that the template fetched is the one just
    // made.
    module.makeTemplate(ModuleAddress, 2);
    QByteArray data;
    if (!module.uploadTemplate(ModuleAddress, 2, data))
        return fail(QStringLiteral("生成指纹特征码失败!"));
    status(QStringLiteral("采集指纹特征码完成!"), MessageSeconds);
    // At most 256 bytes are kept, giving up to 512 uppercase hexadecimal digits, the form
    // templateBytes reads back.
    return QString::fromLatin1(data.left(TemplateBytes).toHex().toUpper());
}

int FingerprintMatchScore(devices::FingerprintReader &module, const QString &captured, const QString &stored)
{
    if (captured.isEmpty() || stored.isEmpty())
        return 0;
    const std::optional<QByteArray> capturedBytes = templateBytes(captured);
    const std::optional<QByteArray> storedBytes = templateBytes(stored);
    if (!capturedBytes || !storedBytes)
        return 0;
    // The captured template alone selects the matcher: text beginning with "03" takes First,
    // anything else Second. Reading byte 0 needs no length check, as templateBytes always returns
    // 256 bytes.
    const auto matcher = capturedBytes->at(0) == 3 ? devices::FingerprintReader::Matcher::First
                                                   : devices::FingerprintReader::Matcher::Second;
    return module.score(matcher, *capturedBytes, *storedBytes);
}

bool MatchFingerprint(devices::FingerprintReader &module, const QString &stored)
{
    // The status callback does nothing, so a failed capture looks to the caller like a finger that
    // does not match.
    const QString captured = CaptureFingerprintTemplate(module, [](const QString &, int) {});
    const bool matched = !captured.isEmpty() && FingerprintScoreMatches(FingerprintMatchScore(module, captured, stored));
    module.close();
    return matched;
}

QString FingerprintProgramPath()
{
    const QString path = setting(QStringLiteral("FingerprintProgram"), QStringLiteral("Fingerprint/Fingerprint.exe"));
    // A relative path is appended directly to AppDir, which therefore has to end with a separator.
    return QDir::isAbsolutePath(path) ? path : AppDir + path;
}

int FingerprintProgramTimeout()
{
    bool ok = false;
    const int seconds = setting(QStringLiteral("FingerprintTimeout"), QStringLiteral("60")).toInt(&ok);
    // Text that is no number, zero and negative values all fall back to 60 seconds.
    return ok && seconds > 0 ? seconds : 60;
}

QString EnrolFingerprint(QWidget *parent)
{
    QString captured;
    switch (ConfiguredFingerprintReader()) {
    case FingerprintReaderKind::Module:
        if (FingerprintEnrolWindow)
            captured = FingerprintEnrolWindow(parent);
        break;
    case FingerprintReaderKind::Program:
        captured = enrolWithProgram(parent);
        break;
    case FingerprintReaderKind::None:
        break;
    }
    // A template too short to store is dropped, so the caller sees the same empty result as after
    // a cancelled enrolment.
    return captured.size() >= StorableFingerprintLength ? captured : QString();
}

bool VerifyFingerprint(const QString &stored, QWidget *parent)
{
    // Tested before the reader is looked up, so an employee without a registered fingerprint gets
    // this message even when no reader is configured.
    if (stored.size() < VerifiableFingerprintLength) {
        ui::ShowMsg(parent, QStringLiteral("请先在[基础资料-员工资料]中注册指纹信息！"), ui::DefaultCaption, ui::IconWarning);
        return false;
    }
    switch (ConfiguredFingerprintReader()) {
    case FingerprintReaderKind::Module:
        return MatchFingerprint(FingerprintModule(), stored);
    case FingerprintReaderKind::Program:
        return verifyWithProgram(stored, parent);
    case FingerprintReaderKind::None:
        break;
    }
    // With no reader configured the verification fails rather than being skipped.
    return false;
}
