/*
 * Runs the updater against a local HTTP server and a temporary program folder and compares message
 * lines, file contents and what is left in the folder. Installation sets up both sides: its
 * constructor writes the settings, an old program and the public key, publish serves a body with a
 * freshly signed list, and update makes the same calls as the window for one name. The fault
 * tables start from a good release and then spoil one part of it. A slot ending in _data fills the
 * rows for the slot of the same name, which Qt Test runs once per row.
 */
#include "platform/settings/IniFile.h"
#include "programs/updater/FormMorvane.h"
#include "programs/updater/Updater.h"
#include "testing/Compare.h"
#include "testing/LocalHttpServer.h"

#include <QCryptographicHash>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that cannot be opened reads as "<missing>", so a comparison tells it from an empty one.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// On failure QVERIFY returns from this helper only: the test is marked as failed, but its caller
// runs on.
void WriteFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// A program folder with "Default.ini" pointing at the test's server, one installed program and
// the public key of a publisher made for the test; what is published comes with a list signed by
// that publisher.
struct Installation {
    QTemporaryDir dir;
    testing::LocalHttpServer server;
    // A new pair for each installation, so a list signed with any other key must fail here.
    updater::KeyPair publisher = updater::NewKeyPair();
    QList<updater::ManifestEntry> published;
    QString installed() const { return dir.filePath("Kavrel"); }

    // The names go into the settings only; on the disk there is just the old "Kavrel", so updating
    // another name is a first installation.
    Installation(const QStringList &files = {"Kavrel"})
    {
        IniFile ini(dir.filePath("Default.ini"));
        // No SoftType is written, so ReadUpdateSource takes its default 2 and reads "Update2". URL
        // and Path join to an address ending in "/down/v15", the prefix of the routes below.
        ini.writeString("Update2", "URL", server.baseUrl() + "down");
        ini.writeString("Update2", "Path", "v15");
        for (int i = 0; i < files.size(); ++i)
            ini.writeString("Update2", QString("FileName%1").arg(i + 1), files[i]);
        // One second in place of the default 30 keeps the stall row short.
        ini.writeInteger("Public", "UpdateStallSeconds", 1);
        WriteFile(installed(), "old program");
        QFile::setPermissions(installed(), QFile::permissions(installed()) | QFile::ExeOwner);
        // "update.pub" is the default of UpdateKeyFile, so the settings need not name it.
        WriteFile(dir.filePath("update.pub"), publisher.publicKey.toHex());
    }
    // Serves the file and a list of every file published so far, signed by the publisher.
    void publish(const QString &name, const QByteArray &body)
    {
        server.route("/down/v15/" + name, 200, body);
        // ListedEntry takes the first entry of a name; an older one left in the list would be
        // compared with the new body and refuse it.
        published.removeIf([&](const updater::ManifestEntry &entry) { return entry.name == name; });
        published.append({name, body.size(), QCryptographicHash::hash(body, QCryptographicHash::Sha256)});
        serveManifest(updater::ManifestText(published), publisher.secretKey);
    }
    // Text and key are parameters, so a case can serve any list under any signature.
    void serveManifest(const QByteArray &text, const QByteArray &secretKey)
    {
        server.route("/down/v15/Update.manifest", 200, text);
        server.route("/down/v15/Update.manifest.sig", 200, updater::SignatureHex(text, secretKey));
    }
    // Reads the settings and fetches the list anew at each call, so a route changed in between
    // takes effect.
    QString update(const QString &name)
    {
        IniFile ini(dir.filePath("Default.ini"));
        const updater::UpdateSource source = updater::ReadUpdateSource(ini);
        return updater::UpdateFile(source, updater::FetchManifest(source, dir.path()), dir.path(), name);
    }
    // Hidden files are included, so a temporary file left behind under a dotted name would show.
    QStringList leftovers() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

} // namespace

class TestUpdater : public QObject {
    Q_OBJECT
private slots:
    void goodFileReplacedAndBackupKept()
    {
        Installation inst;
        inst.publish("Kavrel", "new program");
        // The update puts a newly written file in this place; the comparison below demands that it
        // has the old one's rights, the execute right among them.
        const QFileDevice::Permissions before = QFile::permissions(inst.installed());
        QCOMPARE(inst.update("Kavrel"), QString("恭喜您，[Kavrel]升级完成！"));
        QCOMPARE(ReadAll(inst.installed()), QByteArray("new program"));
        QCOMPARE(ReadAll(inst.dir.filePath("Kavrel_bak")), QByteArray("old program"));
        QCOMPARE(QFile::permissions(inst.installed()), before);
        // The exact list also proves that no temporary file remains.
        QCOMPARE(inst.leftovers(), QStringList({"Default.ini", "Kavrel", "Kavrel_bak", "update.pub"}));

        // Again: the earlier backup gives way to the version replaced now.
        inst.publish("Kavrel", "newer program");
        QCOMPARE(inst.update("Kavrel"), QString("恭喜您，[Kavrel]升级完成！"));
        QCOMPARE(ReadAll(inst.dir.filePath("Kavrel_bak")), QByteArray("new program"));
    }

    // "reason" is only a part of the expected line, as the text around it depends on the step that
    // failed.
    void failedDownloadLeavesInstalledFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("truncated body") << "truncated" << "Connection closed";
        QTest::newRow("file not found") << "404" << "HTTP 404";
        QTest::newRow("stall") << "stall" << "连接超时";
    }
    void failedDownloadLeavesInstalledFile()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        Installation inst;
        const QByteArray body = "new program";
        inst.publish("Kavrel", body);
        // The truncated route gets 4 of the body's 11 bytes together with the full size.
        if (fault == "truncated")
            inst.server.route("/down/v15/Kavrel", 200, body.left(4), body.size());
        else if (fault == "404")
            inst.server.route("/down/v15/Kavrel", 404, "gone");
        else
            inst.server.stall();
        const QString line = inst.update("Kavrel");
        QVERIFY2(line.startsWith("升级[Kavrel]失败！原因：") && line.contains(reason) && line.endsWith("。"), qPrintable(line));
        QCOMPARE(ReadAll(inst.installed()), QByteArray("old program"));
        // There is no "Kavrel_bak": the backup is made only after the download has passed its
        // check.
        QCOMPARE(inst.leftovers(), QStringList({"Default.ini", "Kavrel", "update.pub"}));
    }

    // Only a file that a list signed by the installation's publisher names, with the size and
    // digest of what came, is installed; anything else leaves the installed file as it was.
    void onlyFilesOfTheSignedListAreInstalled_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason"); // empty: installed
        QTest::newRow("signed") << "" << "Kavrel" << "";
        // Each 404 must be reported under the name of the file that could not be fetched, here the
        // signature and in the next row the list.
        QTest::newRow("unsigned") << "unsigned" << "Kavrel" << "无法取得Update.manifest.sig(HTTP 404)";
        QTest::newRow("no list") << "no list" << "Kavrel" << "无法取得Update.manifest(HTTP 404)";
        QTest::newRow("another publisher's key") << "wrong key" << "Kavrel" << "升级清单的签名无效";
        QTest::newRow("no public key installed") << "no public key" << "Kavrel" << "无法读取密钥文件";
        QTest::newRow("tampered file") << "tampered file" << "Kavrel" << "与签名的升级清单不符";
        QTest::newRow("tampered list") << "tampered list" << "Kavrel" << "升级清单的签名无效";
        QTest::newRow("file not in the list") << "not listed" << "Kavrel" << "签名的升级清单中没有该文件";
        // Here "Kavrel" itself is listed correctly; the one bad name makes the whole list
        // unusable.
        QTest::newRow("list naming a file outside") << "list escapes" << "Kavrel" << "指向程序文件夹以外";
        // This name and the absolute one are refused by the first check of UpdateFile, whatever
        // the list says.
        QTest::newRow("name with ../") << "" << "../Kavrel" << "文件名指向程序文件夹以外";
        // The folder's path is not known while the table is filled, so the test puts the real path
        // in place of this word.
        QTest::newRow("absolute name") << "" << "<absolute>" << "文件名指向程序文件夹以外";
    }
    void onlyFilesOfTheSignedListAreInstalled()
    {
        QFETCH(QString, fault);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        Installation inst;
        if (name == "<absolute>")
            name = inst.installed();
        const QString outside = QDir::cleanPath(inst.dir.path() + '/' + name); // where a name leading out would write
        const QByteArray body = "new program";
        inst.publish("Kavrel", body);
        // The good list, which the rows below sign with another key, alter or extend.
        const QByteArray text = updater::ManifestText(inst.published);
        // "new progrAm" has the same 11 bytes in length as the body, so only the digest can tell
        // them apart. The altered list keeps its old signature. For the escaping list mid(11) cuts
        // the first line "KVUPDATE 1" and its line break (10 + 1 characters), which leaves one
        // well-formed line to append; the whole is then signed properly, so the name alone is at
        // fault.
        if (fault == "unsigned")
            inst.server.route("/down/v15/Update.manifest.sig", 404, {});
        else if (fault == "no list")
            inst.server.route("/down/v15/Update.manifest", 404, {});
        else if (fault == "wrong key")
            inst.serveManifest(text, updater::NewKeyPair().secretKey);
        else if (fault == "no public key")
            QFile::remove(inst.dir.filePath("update.pub"));
        else if (fault == "tampered file")
            inst.server.route("/down/v15/Kavrel", 200, "new progrAm");
        else if (fault == "tampered list")
            inst.server.route("/down/v15/Update.manifest", 200, QByteArray(text).replace("Kavrel", "Tillor"));
        else if (fault == "not listed")
            inst.serveManifest(updater::ManifestText({}), inst.publisher.secretKey);
        else if (fault == "list escapes")
            inst.serveManifest(text + updater::ManifestText({{"../x", 1, QByteArray(32, 'a')}}).mid(11), inst.publisher.secretKey);
        const QString line = inst.update(name);
        if (reason.isEmpty()) {
            QCOMPARE(line, QString("恭喜您，[Kavrel]升级完成！"));
            QCOMPARE(ReadAll(inst.installed()), body);
            return;
        }
        QVERIFY2(line.startsWith("升级[" + name + "]失败！原因：") && line.contains(reason), qPrintable(line));
        QCOMPARE(ReadAll(inst.installed()), QByteArray("old program"));
        // The filter keeps every name containing "Kavrel", so a backup made in spite of the
        // refusal would appear beside it.
        QCOMPARE(inst.leftovers().filter("Kavrel"), QStringList{"Kavrel"});
        // Only a name with ".." has its target outside the folder; for the absolute name the path
        // built above means nothing.
        if (name.startsWith(".."))
            QVERIFY(!QFileInfo::exists(outside));
    }

    // The publisher's way: a folder signed as a whole is installed file by file.
    void signedFolderIsInstalled()
    {
        Installation inst({"Kavrel", "lib/PortApi.so"});
        QTemporaryDir release;
        QVERIFY(QDir(release.path()).mkdir("lib"));
        WriteFile(release.filePath("Kavrel"), "new program");
        WriteFile(release.filePath("lib/PortApi.so"), "new library");
        // With no names given, SignFolder walks the folder itself and so finds the library in
        // "lib" too.
        VERIFY_OK(updater::SignFolder(release.path(), inst.publisher.secretKey));
        // The files are served byte for byte as written, including the line break after the
        // signature, which VerifiedManifest trims.
        for (const QString &name : {"Kavrel", "lib/PortApi.so", "Update.manifest", "Update.manifest.sig"})
            inst.server.route("/down/v15/" + name, 200, ReadAll(release.filePath(name)));
        QVERIFY(QDir(inst.dir.path()).mkdir("lib"));
        QCOMPARE(inst.update("Kavrel"), QString("恭喜您，[Kavrel]升级完成！"));
        // The library was not installed before, so this update succeeds without a backup.
        QCOMPARE(inst.update("lib/PortApi.so"), QString("恭喜您，[PortApi.so]升级完成！"));
        QCOMPARE(ReadAll(inst.dir.filePath("lib/PortApi.so")), QByteArray("new library"));
    }

    void backupKeepsExtension_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("backup");
        QTest::newRow("library") << "/opt/a/PortApi.dll" << "/opt/a/PortApi_bak.dll";
        QTest::newRow("program") << "/opt/a/Kavrel" << "/opt/a/Kavrel_bak";
        // A search for the dot in the whole path would cut inside "v1.5"; only the file's name may
        // be searched.
        QTest::newRow("dotted folder") << "/opt/v1.5/Kavrel" << "/opt/v1.5/Kavrel_bak";
        QTest::newRow("two dots") << "/opt/a/x.tar.gz" << "/opt/a/x.tar_bak.gz";
    }
    void backupKeepsExtension()
    {
        QFETCH(QString, installed);
        QFETCH(QString, backup);
        QCOMPARE(updater::BackupPath(installed), backup);
    }

    void sourceFromSettings_data()
    {
        QTest::addColumn<QStringList>("keys"); // "Section/Key=value"
        QTest::addColumn<QString>("folderUrl");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("caption");
        // One key per step of the fallback: URL from "Update3", Path from "Update1", FileName1
        // from "Update". The caption has no brand, as type 3 sets none.
        QTest::newRow("OEM falls back to Update1")
            << QStringList{"OEM/OemType=5", "Update3/URL=https://u.example", "Update1/Path=soft", "Update/FileName1=Kavrel"}
            << "https://u.example/OEM/soft5" << QStringList{"Kavrel"} << "软件自动升级工具 Ver15.0909";
        // The Path already contains the URL, so it is not joined to it; its last "/" is cut.
        QTest::newRow("full path kept")
            << QStringList{"Public/SoftType=1", "Update1/URL=https://u.example", "Update1/Path=https://u.example/x/",
                           "Update1/FileName1=A", "Update1/FileName2=B"}
            << "https://u.example/x" << QStringList{"A", "B"} << "Orlith软件自动升级工具 Ver15.0909";
        // FileName2 is missing, so FileName3 is never read. Without a SoftType the type is 2,
        // hence "Varnel" in the caption.
        QTest::newRow("gap ends the list")
            << QStringList{"Update2/URL=https://u.example", "Update2/Path=p", "Update2/FileName1=A", "Update2/FileName3=C"}
            << "https://u.example/p" << QStringList{"A"} << "Varnel软件自动升级工具 Ver15.0909";
    }
    void sourceFromSettings()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, folderUrl);
        QFETCH(QStringList, files);
        QFETCH(QString, caption);
        QTemporaryDir dir;
        IniFile ini(dir.filePath("Default.ini"));
        for (const QString &key : keys)
            ini.writeString(key.section('/', 0, 0), key.section('/', 1).section('=', 0, 0), key.section('=', 1));
        const updater::UpdateSource source = updater::ReadUpdateSource(ini);
        QCOMPARE(source.folderUrl, folderUrl);
        QCOMPARE(source.fileNames, files);
        QCOMPARE(updater::WindowCaption(source), caption);
    }

    // The switch for plain HTTP opens that scheme alone: ftp stays refused even for the loopback
    // address with the switch on.
    void plainHttpOnlyForLoopbackOrWhenAllowed()
    {
        QVERIFY(net::IsTransportAllowed(QUrl("http://127.0.0.1:1/x"), false));
        QVERIFY(net::IsTransportAllowed(QUrl("https://u.example/x"), false));
        QVERIFY(!net::IsTransportAllowed(QUrl("http://u.example/x"), false));
        QVERIFY(net::IsTransportAllowed(QUrl("http://u.example/x"), true));
        QVERIFY(!net::IsTransportAllowed(QUrl("ftp://127.0.0.1/x"), true));
    }

    // The window's run: a running program is skipped, a failing file stops none after it.
    void windowRunsEveryFile()
    {
        Installation inst({"Kavrel", "PortApi.dll", "Tillora"});
        // A process must really run from the installed path, because IsRunning compares the exe
        // links of /proc. The old file goes first, as QFile::copy does not overwrite.
        QFile::remove(inst.installed());
        QVERIFY(QFile::copy("/bin/sleep", inst.installed()));
        QProcess running;
        // The 30 seconds are meant to outlast the update; the process is killed as soon as the
        // click returns.
        running.start(inst.installed(), {"30"});
        QVERIFY(running.waitForStarted());
        inst.publish("Kavrel", "new program");
        // "PortApi.dll" is not published either, so the signed list does not name it and it fails
        // before its download.
        inst.server.route("/down/v15/PortApi.dll", 404, {});
        inst.publish("Tillora", "new till");

        TFormMorvane window(inst.dir.path());
        window.show();
        // The slot runs within click(), so the whole update is over when this line returns.
        window.findChild<QPushButton *>("BitBtn1")->click();
        running.kill();
        running.waitForFinished();

        QStringList lines;
        for (int i = 0; i < window.messages()->count(); ++i)
            lines << window.messages()->item(i)->text();
        // Two lines for each of the three files, the announcement and then the outcome: the
        // outcomes are at 1, 3 and 5.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[1], QString("下载[Kavrel]失败，原因：该文件正在运行，请先关闭！"));
        QVERIFY2(lines[3].startsWith("升级[PortApi.dll]失败！原因："), qPrintable(lines[3]));
        QCOMPARE(lines[5], QString("恭喜您，[Tillora]升级完成！"));
        QCOMPARE(ReadAll(inst.dir.filePath("Tillora")), QByteArray("new till"));
        // The running program must be skipped before its download, so the server never saw a
        // request for it.
        QVERIFY(!inst.server.targets().contains("/down/v15/Kavrel"));
    }
};

// QTEST_MAIN also creates the application object, without which TFormMorvane, a widget, could not
// be built.
QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
