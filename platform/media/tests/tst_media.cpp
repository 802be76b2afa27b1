// The multimedia plugin is found in the program's own lib/ folder, and only there: a copy of this
// test started from a folder with the plugin reaches the backend, one without says why it cannot.
#include "platform/media/Media.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstring>

namespace {

const char *const Probe = "--probe";

// The probe's answer: "loaded", or the loader's message.
int probe()
{
    media::Backend *backend = media::Multimedia();
    std::puts(qPrintable(backend ? QStringLiteral("loaded") : media::MultimediaError()));
    return 0;
}

QString runCopy(const QString &folder)
{
    const QString copy = folder + QStringLiteral("/tst_media");
    if (!QFile::copy(QCoreApplication::applicationFilePath(), copy))
        return QStringLiteral("not copied");
    QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner);
    QProcess process;
    process.setWorkingDirectory(QFileInfo(QStringLiteral(KV_MEDIA_PLUGIN)).absoluteDir().filePath("..")); // holds lib/kvmedia.so
    process.start(copy, {Probe});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

class TestMedia : public QObject {
    Q_OBJECT
private slots:
    void loadsFromTheProgramFolder()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("lib"));
        QVERIFY(QFile::copy(QStringLiteral(KV_MEDIA_PLUGIN), dir.filePath("lib/kvmedia.so")));
        QCOMPARE(runCopy(dir.path()), QString("loaded"));
    }

    // The working folder holding the plugin does not count.
    void missingPluginSaysSo()
    {
        QTemporaryDir dir;
        QVERIFY(runCopy(dir.path()).startsWith("多媒体插件不能加载："));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], Probe) == 0)
        return probe();
    TestMedia test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_media.moc"
