/*
 * Checks how secrets are stored and read back: the reversible scramble kept for older values, the
 * protected form that starts with SecretMarker, and the ini helpers that accept both. AppDir is a
 * global that decides where the key file lies, so every run gets its own temporary program folder,
 * set before the test and cleared after it. The first ProtectSecret of a non-empty text makes the
 * key file and later calls reuse it, so several tests depend on the order of these calls. A marked
 * value that cannot be opened comes back as nullopt together with a warning, and the test has to
 * announce that warning before the call.
 */
#include "core/DataModule.h"
#include "core/Secrets.h"
#include "platform/settings/IniFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Keeps only the nine rwx bits, so the result compares directly with a mode such as 0600. A failed
// stat gives 0, so a missing file cannot pass as one with the expected mode.
mode_t permissionsOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// Mode 0 scrambles and mode 1 turns the text back. ScramblePassword appends to its last argument,
// so the result has to start empty here.
QString scrambled(const QString &text)
{
    QString result;
    ScramblePassword(text, 0, result);
    return result;
}

} // namespace

class TestSecrets : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // QtTest runs init before each data row as well as each test function, so no key file
        // carries over from one row to the next. Assigning a new folder also deletes the previous
        // one.
        m_folder = std::make_unique<QTemporaryDir>();
        // The slash at the end is needed because paths are built by plain concatenation, as in
        // AppDir + "data/secret.key".
        AppDir = m_folder->path() + QLatin1Char('/');
    }
    void cleanup() { AppDir.clear(); }

    void scrambleIsItsOwnInverse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("ascii") << "abc123";
        QTest::newRow("chinese") << "收银密码";
        QTest::newRow("longer than the key") << QString(45, QLatin1Char('x'));
        // The emoji takes two UTF-16 units, so this text has size 4. The scramble has to keep that
        // count and bring both halves back.
        QTest::newRow("surrogate pair") << "a😀b";
    }
    void scrambleIsItsOwnInverse()
    {
        QFETCH(QString, text);
        const QString once = scrambled(text);
        QCOMPARE(once.size(), text.size());
        // Empty text scrambles to empty text, so only non-empty rows can be required to differ.
        if (!text.isEmpty())
            QVERIFY(once != text);
        QString back = QStringLiteral("前缀"); // the result is appended to
        ScramblePassword(once, 1, back);
        QCOMPARE(back, QStringLiteral("前缀") + text);
    }

    void scrambledAsciiStaysFreeOfControlCharacters()
    {
        // The input holds characters with a meaning in ini files, such as = ; [ ] and line ends.
        // With every scrambled unit at 0x80 or above, none of them can turn up in a stored value
        // and break its line.
        for (const QChar c : scrambled(QStringLiteral("=;[] \t\r\nAz09")))
            QVERIFY2(c.unicode() >= 0x80, qPrintable(QString::number(c.unicode(), 16)));
    }

    void scrambleOtherModeLeavesTheResult()
    {
        QString result = QStringLiteral("不变");
        // A mode other than 0 and 1 neither appends to the result nor clears it.
        ScramblePassword(QStringLiteral("abc"), 2, result);
        QCOMPARE(result, QStringLiteral("不变"));
    }

    void protectedRoundTrip_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::newRow("ascii") << "Sekr1t!";
        QTest::newRow("chinese") << "总店数据库密码";
        QTest::newRow("long") << QString(300, QLatin1Char('p'));
    }
    void protectedRoundTrip()
    {
        QFETCH(QString, clear);
        const std::optional<QString> stored = ProtectSecret(clear);
        QVERIFY(stored);
        QVERIFY(stored->startsWith(SecretMarker));
        QVERIFY(IsProtectedSecret(*stored));
        QVERIFY(!stored->contains(clear));
        QCOMPARE(RevealSecret(*stored, LegacySecret::Clear), clear);
        QCOMPARE(RevealSecret(*stored, LegacySecret::Scrambled), clear); // the marker decides
        QVERIFY(ProtectSecret(clear) != stored); // a fresh nonce every time
    }

    void keyFileIsMadeOnceForItsOwnerOnly()
    {
        // Asking for the path does not make the key; the ProtectSecret call that follows does.
        QVERIFY(!QFile::exists(SecretKeyPath()));
        const std::optional<QString> first = ProtectSecret(QStringLiteral("a"));
        QVERIFY(first);
        QCOMPARE(SecretKeyPath(), AppDir + "data/secret.key");
        QCOMPARE(permissionsOf(SecretKeyPath()), mode_t(0600));
        QCOMPARE(QFileInfo(SecretKeyPath()).size(), 32);
        QFile key(SecretKeyPath());
        QVERIFY(key.open(QIODevice::ReadOnly));
        const QByteArray bytes = key.readAll();
        QVERIFY(ProtectSecret(QStringLiteral("b")));
        QVERIFY(key.seek(0));
        QCOMPARE(key.readAll(), bytes); // reused, not replaced
        QVERIFY(QDir(AppDir + "data").entryList(QDir::Files).size() == 1); // no temporary left
    }

    void widenedKeyFileIsNarrowedAgain()
    {
        const std::optional<QString> stored = ProtectSecret(QStringLiteral("a"));
        QVERIFY(stored);
        // 0644 lets group and others read the key. RevealSecret must still open the value, but it
        // warns and sets the mode back to 0600 on the way.
        QVERIFY(::chmod(QFile::encodeName(SecretKeyPath()).constData(), 0644) == 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("权限过宽"));
        QCOMPARE(RevealSecret(*stored, LegacySecret::Clear), QStringLiteral("a"));
        QCOMPARE(permissionsOf(SecretKeyPath()), mode_t(0600));
    }

    void legacyValuesStillRead_data()
    {
        QTest::addColumn<QString>("stored");
        // The enum travels through the data table as an int and is cast back in the test, so it
        // needs no metatype of its own.
        QTest::addColumn<int>("legacy");
        QTest::addColumn<QString>("clear");
        QTest::newRow("clear") << "oldpass" << int(LegacySecret::Clear) << "oldpass";
        QTest::newRow("scrambled") << scrambled("oldpass") << int(LegacySecret::Scrambled) << "oldpass";
        QTest::newRow("empty clear") << "" << int(LegacySecret::Clear) << "";
        QTest::newRow("empty scrambled") << "" << int(LegacySecret::Scrambled) << "";
    }
    void legacyValuesStillRead()
    {
        QFETCH(QString, stored);
        QFETCH(int, legacy);
        QFETCH(QString, clear);
        QCOMPARE(RevealSecret(stored, LegacySecret(legacy)), clear);
        QVERIFY(!QFile::exists(SecretKeyPath())); // reading a legacy value makes no key
    }

    void emptyTextStaysEmpty()
    {
        // The result must hold an empty string. A nullopt, which stands for failure, would not
        // compare equal to QString().
        QCOMPARE(ProtectSecret(QString()), QString());
        QVERIFY(!QFile::exists(SecretKeyPath()));
    }

    void alteredValueIsRefused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("changed character") << "change";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("lengthened") << "lengthen";
        QTest::newRow("not base64") << "garbage";
        QTest::newRow("marker only") << "marker";
        QTest::newRow("another installation's key") << "rekey";
    }
    void alteredValueIsRefused()
    {
        QFETCH(QString, how);
        QString stored = *ProtectSecret(QStringLiteral("总店密码"));
        // Twenty characters past the marker lies inside the encoded body, so the marker stays
        // whole and the value is still taken for a protected one.
        const qsizetype middle = SecretMarker.size() + 20;
        // Swapping in A, or B where A already stands, makes sure the character really changes. The
        // cut and the insertion both work with four characters, one base64 group of three bytes,
        // so the length alone does not spoil the encoding.
        if (how == "change")
            stored[middle] = stored[middle] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        else if (how == "cut")
            stored.chop(4);
        else if (how == "lengthen")
            stored.insert(middle, QStringLiteral("AAAA"));
        else if (how == "garbage")
            stored = SecretMarker + QStringLiteral("!!不是!!");
        else if (how == "marker")
            stored = SecretMarker;
        else if (how == "rekey") {
            // With the old key gone, the next ProtectSecret makes another one, and the stored
            // value then meets a key it was not made with.
            QVERIFY(QFile::remove(SecretKeyPath()));
            QVERIFY(ProtectSecret(QStringLiteral("x"))); // makes a new key
        }
        // Each row must log a warning and yield no text. LegacySecret::Clear does not make the
        // damaged value pass as an old clear password, because the marker is still in front.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^密码保护："));
        QCOMPARE(RevealSecret(stored, LegacySecret::Clear), std::nullopt);
    }

    void withoutProgramFolderNothingIsProtected()
    {
        AppDir.clear();
        // Without a program folder there is no place for the key, so the result is nullopt and not
        // the clear text.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("程序目录未设置"));
        QCOMPARE(ProtectSecret(QStringLiteral("a")), std::nullopt);
    }

    void settingsFileKeys()
    {
        IniFile ini(AppDir + "Default.ini");
        QVERIFY(WriteIniSecret(ini, "JK", "Password", "Sekr1t!"));
        QVERIFY(IsProtectedSecret(ini.readString("JK", "Password")));
        // The file is read as raw bytes, past IniFile and the reveal step, to see what really lies
        // on disk.
        QFile file(ini.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("Sekr1t!"));
        QCOMPARE(ReadIniSecret(ini, "JK", "Password", LegacySecret::Clear), QStringLiteral("Sekr1t!"));

        // A plain writeString replaces the protected value with an unmarked one, as an old
        // settings file would hold it. ReadIniSecret then goes by the legacy kind it is given.
        ini.writeString("JK", "Password", "inclear");
        QCOMPARE(ReadIniSecret(ini, "JK", "Password", LegacySecret::Clear), QStringLiteral("inclear"));
        ini.writeString("SMS", "Pwd", scrambled("gateway"));
        QCOMPARE(ReadIniSecret(ini, "SMS", "Pwd", LegacySecret::Scrambled), QStringLiteral("gateway"));
        // A missing key reads as empty text, the same as an empty stored value.
        QCOMPARE(ReadIniSecret(ini, "SMS", "Missing", LegacySecret::Scrambled), QString());
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

// The Q_OBJECT class is declared in a .cpp file, so the moc output has to be included below it for
// the test to link.
QTEST_MAIN(TestSecrets)
#include "tst_secrets.moc"
