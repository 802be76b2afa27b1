// The counter settings window through its controls, and the input methods it lists.
#include "posapp/CounterSettings.h"
#include "posapp/forms/FormSetupPosCS.h"

#include "core/Secrets.h"
#include "core/Settings.h"
#include "members/devices/CardReader.h"
#include "members/tests/VendorLibraryDoubles.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/Screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Drives the counter settings window through its controls and checks what it leaves behind. The
// window tests log in to an account set, build the window, set controls and click buttons, then
// compare the message shown with the keys in DefaultIni and with globals such as DrawerPort.
// Stored settings have to be in DefaultIni, and loaded, before the window is built, because it
// shows them from the start. The card key test goes on to the readers, and the input method test
// needs only a temporary folder filled by this helper.
void writeFile(const QString &path, const QByteArray &text)
{
    // QFile creates a file but not its parent folders, so the path is made first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

// QtTest runs the private slots one by one; those that need an account set build their own, so no
// slot relies on rows inserted by another.
class TestSetupPosCS : public QObject {
    Q_OBJECT
private slots:
    // Without [POS] keys only "自动新增单号" is ticked; saving stores the switches and the
    // settlement code as typed, listed or not.
    void switchesAndSettlementAreStored()
    {
        testing::AccountSet set(db::SQLite);
        set.loginAdmin();
        set.insert("BM_JSFS", {{"BM", "01"}, {"MC", "现金"}, {"QY_FLAG", "T"}});
        // The disabled row is there to be left out: the list must count 1, not 2.
        set.insert("BM_JSFS", {{"BM", "02"}, {"MC", "停用卡"}, {"QY_FLAG", "F"}});
        TFormSetupPosCS window;
        QVERIFY(window.CheckBox1->isChecked());
        for (QCheckBox *box : {window.CheckBox2, window.CheckBox3, window.CheckBox4, window.CheckBox5})
            QVERIFY(!box->isChecked());
        QCOMPARE(window.DBLookupComboboxEh_JSFS->count(), 1);
        window.DBLookupComboboxEh_JSFS->setCurrentText("01");
        QCOMPARE(window.st_jsfsmc->text(), QString("现金"));

        // No row has code 99, so the name label empties, yet the code must still be saved.
        window.DBLookupComboboxEh_JSFS->setCurrentText("99");
        QCOMPARE(window.st_jsfsmc->text(), QString());
        window.CheckBox1->setChecked(false);
        window.CheckBox4->setChecked(true);
        window.ComboBox_GX_XH->setCurrentText("HK-VC110");
        window.BitBtn1->click();
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(DefaultIni->readString("Public", "JSFS"), QString("99"));
        QCOMPARE(DefaultIni->readString("Public", "GXType"), QString("HK-VC110"));
        // The fallback passed to each read is the opposite of the expected value, so a key that
        // was never written fails the check.
        QCOMPARE(DefaultIni->readBool("POS", "DH", true), false);
        QCOMPARE(DefaultIni->readBool("POS", "LJ", false), true);
        window.BitBtn2->click();
        QCOMPARE(DefaultSettlement, QString("99")); // the close reloaded the settings
    }

    // A drawer port tried but not saved is dropped when the window closes.
    void testedPortIsDroppedAtClose()
    {
        testing::AccountSet set(db::SQLite);
        set.loginAdmin();
        DefaultIni->writeString("Public", "QXFS", "LPT1");
        DefaultIni->writeString("Public", "QXSTR", "03:Chr(27)");
        LoadSettings();
        TFormSetupPosCS window;
        QCOMPARE(window.ComboBox_QX_FS->currentText(), QString("LPT1"));
        window.ComboBox_QX_FS->setCurrentText("USB3");
        window.ComboBox_QX_KZF->setCurrentText("05:Chr(27)+'p'+Chr(0)+Chr(60)+Chr(255)");
        // The test button puts the typed port and command into the globals without touching
        // DefaultIni.
        window.BitBtn_Test->click();
        QCOMPARE(DrawerPort, QString("USB3"));
        QCOMPARE(DrawerCommand, QString("05:Chr(27)+'p'+Chr(0)+Chr(60)+Chr(255)"));
        // Closing goes back to the stored values: DrawerPort returns from USB3 to LPT1.
        window.reject();
        QCOMPARE(DrawerPort, QString("LPT1"));
        QCOMPARE(DrawerCommand, QString("03:Chr(27)"));
        QCOMPARE(DefaultIni->readString("Public", "QXFS"), QString("LPT1"));
    }

    // A drawer opened by a program runs that program: only the administrator names it.
    void drawerProgramIsTheAdministratorsOnly()
    {
        testing::AccountSet set(db::SQLite);
        // This employee can use the window through the right QT_CSPZ but is not the administrator.
        set.loginEmployee("0101", "张三", "01", "'QT_CSPZ'");
        {
            // The block destroys this window before the next login, so each window is built under
            // the user it is meant to test.
            TFormSetupPosCS window;
            window.ComboBox_QX_FS->setCurrentText("指令");
            window.ComboBox_QX_KZF->setCurrentText("/tmp/open-drawer");
            window.BitBtn1->click();
            QCOMPARE(set.ui().lastText(), QString("只有管理员才能设置以[指令]方式弹出钱箱的程序！"));
            QCOMPARE(DefaultIni->readString("Public", "QXFS"), QString());
            window.BitBtn_Test->click();
            // One refusal came from saving and one from testing, hence two messages; the test must
            // not reach DrawerPort either.
            QCOMPARE(set.ui().shown().size(), 2);
            QVERIFY(DrawerPort != "指令");
        }
        set.loginAdmin();
        {
            TFormSetupPosCS window;
            window.ComboBox_QX_FS->setCurrentText("指令");
            window.ComboBox_QX_KZF->setCurrentText("/tmp/open-drawer");
            window.BitBtn1->click();
            QCOMPARE(set.ui().lastText(), QString("保存成功！"));
            window.reject();
        }
        // The cashier keeps the administrator's program and may change the other settings.
        set.loginEmployee("0101", "张三", "01", "'QT_CSPZ'");
        // The port is still 指令 here, but the save passes because the cashier leaves the stored
        // program as it is.
        TFormSetupPosCS window;
        QCOMPARE(window.ComboBox_QX_KZF->currentText(), QString("/tmp/open-drawer"));
        window.ComboBox_Card_DK->setCurrentText("USB");
        window.BitBtn1->click();
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(DefaultIni->readString("Public", "CardPort"), QString("USB"));
    }

    // Rows for cardKeysAreStoredProtected, which QtTest pairs by the _data suffix. The last two
    // columns are what the readers must present; where no key was stored they are ffffff and
    // FFFFFFFFFFFF.
    void cardKeysAreStoredProtected_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QString>("chipKey");
        QTest::addColumn<QString>("rfKey");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("chipPresented");
        QTest::addColumn<QString>("rfPresented");
        // The chip key is typed in capitals and presented in lower case: A1B2C3 becomes a1b2c3.
        QTest::newRow("both keys") << true << "A1B2C3" << "0123456789AB" << "保存成功！" << "a1b2c3" << "0123456789AB";
        QTest::newRow("chip key alone") << true << "a1b2c3" << "" << "保存成功！" << "a1b2c3" << "FFFFFFFFFFFF";
        // One bad digit refuses the whole save: the contactless key is well formed, yet it is not
        // stored either.
        QTest::newRow("not hexadecimal") << true << "A1B2CX" << "0123456789AB"
                                         << "卡密码必须是十六进制数字：IC卡6位，非接触卡12位！" << "ffffff" << "FFFFFFFFFFFF";
        // The key fields are disabled for a cashier, so the typing has no effect and the save
        // succeeds without keys.
        QTest::newRow("cashier") << false << "A1B2C3" << "0123456789AB" << "保存成功！" << "ffffff" << "FFFFFFFFFFFF";
    }
    // The keys typed are stored protected, never shown back, and are what the readers present.
    void cardKeysAreStoredProtected()
    {
        QFETCH(bool, administrator);
        QFETCH(QString, chipKey);
        QFETCH(QString, rfKey);
        testing::AccountSet set(db::SQLite);
        if (administrator)
            set.loginAdmin();
        else
            set.loginEmployee("0101", "张三", "01", "'QT_CSPZ'");
        {
            TFormSetupPosCS window;
            QCOMPARE(window.Edit_CardChipKey->echoMode(), QLineEdit::Password);
            QCOMPARE(window.Edit_CardChipKey->isEnabled(), administrator);
            QTest::keyClicks(window.Edit_CardChipKey, chipKey);
            QTest::keyClicks(window.Edit_CardRfKey, rfKey);
            window.BitBtn1->click();
            QTEST(set.ui().lastText(), "message");
            window.reject();
        }
        QFile ini(DefaultIni->path()); // none when nothing was stored
        const QString stored = ini.open(QIODevice::ReadOnly) ? QString::fromUtf8(ini.readAll()) : QString();
        // Every string contains the empty string, so an empty key has to be skipped. Case is
        // ignored because a key may be stored in another case than typed.
        for (const QString &key : {chipKey, rfKey})
            QVERIFY(key.isEmpty() || !stored.contains(key, Qt::CaseInsensitive));
        TFormSetupPosCS reopened;
        QVERIFY(reopened.Edit_CardChipKey->text().isEmpty());
        QVERIFY(reopened.Edit_CardRfKey->text().isEmpty());

        ScriptedVendorLibraries libraries;
        installLibraries(libraries);
        // Clears earlier entries so that the checks see only the calls made by the reads below.
        journal.clear();
        // Both models are read, since the journal must end up with a chip call and a contactless
        // call.
        for (const char *model : {"YLE4442", "URF-R330"}) {
            CardReaderModel = QLatin1String(model);
            CardReaderPort = "1";
            ReadCard();
        }
        QFETCH(QString, chipPresented);
        QFETCH(QString, rfPresented);
        // The journal is a string list, so a whole entry has to match: for the first row,
        // "csc_4442 3 a1b2c3".
        QVERIFY2(journal.contains("csc_4442 3 " + chipPresented), qPrintable(journal.join(", ")));
        QVERIFY2(journal.contains("rf_load_key_hex 0 1 " + rfPresented), qPrintable(journal.join(", ")));
    }

    void installedInputMethods()
    {
        QTemporaryDir root;
        writeFile(root.filePath("ibus/component/pinyin.xml"),
                  "<component><name>org.freedesktop.IBus.Pinyin</name><engines>"
                  "<engine><name>pinyin</name><longname>Pinyin</longname></engine>"
                  "<engine><name>bopomofo</name></engine></engines></component>");
        writeFile(root.filePath("fcitx5/inputmethod/rime.conf"), "[InputMethod]\nName=中州韻\nIcon=rime\n");
        writeFile(root.filePath("fcitx/inputmethod/wubi.conf"), "[InputMethod]\nName=五笔\n");
        writeFile(root.filePath("fcitx5/inputmethod/notes.txt"), "Name=不是输入法\n");
        // An ibus engine is listed by its name element, not its longname, and an fcitx method by
        // its Name key. The .txt file is passed over, and the result is sorted: bopomofo comes
        // before pinyin although the file has them the other way round.
        QCOMPARE(InstalledInputMethods({root.path()}), QStringList({"bopomofo", "pinyin", "中州韻", "五笔"}));
        QVERIFY(InstalledInputMethods({root.filePath("missing")}).isEmpty());
    }

    // The window as the administrator sees it, for the record (KV_SCREENSHOT_DIR names the folder).
    void screenshot()
    {
        if (testing::ScreenshotFolder().isEmpty())
            QSKIP("KV_SCREENSHOT_DIR not set");
        testing::AccountSet set(db::SQLite);
        set.loginAdmin();
        set.insert("BM_JSFS", {{"BM", "01"}, {"MC", "现金"}, {"QY_FLAG", "T"}});
        DefaultIni->writeString("Public", "JSFS", "01");
        DefaultIni->writeString("Public", "QXFS", "COM1");
        LoadSettings();
        TFormSetupPosCS window;
        window.show();
        // The picture is taken only once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(testing::SaveScreenshot(window, "FormSetupPosCS"));
    }
};

// Supplies a main() with a QApplication, which widgets need; the moc file is included below
// because the Q_OBJECT class lives in a .cpp file.
QTEST_MAIN(TestSetupPosCS)
#include "tst_setupposcs.moc"
