/*
 * Checks the login dialog by driving its widgets and reading back what it leaves behind.
 * ShopFolder builds a program folder with two account sets and one employee, then closes its
 * connections; a test then fills in TFormLogin, clicks its buttons and looks at the dialog result,
 * the global operator variables, the databases and the recorded message boxes. Each test builds
 * its own folder, but the globals and FormDM are program-wide. Where a test opens the dialog
 * twice, the first must have logged in and the main connection must be closed before the second,
 * which shows what was remembered.
 */
#include "core/AccountDbCreation.h"
#include "core/Passwords.h"
#include "core/Processes.h"
#include "core/Registry.h"
#include "core/forms/FormLogin.h"
#include "core/forms/FormOperatorDialogs.h"
#include "testing/Compare.h"
#include "testing/AccountSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// A program folder whose registry lists one embedded account set "本店" with its database.
struct ShopFolder {
    // Built before the constructor body runs, so the folder is in place when OpenRegistry is
    // called. Tests declare their dialogs after the ShopFolder, so the dialogs are destroyed
    // first.
    testing::ProgramFolder folder;
    ShopFolder()
    {
        VERIFY_OK(OpenRegistry());
        AccountSetRow row;
        row.name = "本店";
        row.dbName1 = "shop";
        QVERIFY(CreateAccountDatabase(nullptr, row, {}, false, 0, "创建正式数据库"));
        db::Connection &zt = FormDM->ZTConnection;
        QVERIFY(zt.exec("insert into GG_ZT (XH, MC, DBType, DBName1, TimeOut, \"Default\", ZTType) values (1, '本店', 0, 'shop', 0, 1, 0)"));
        // No database is created for this second row, so choosing it leads to the file
        // DATA/missing.db, which does not exist.
        QVERIFY(zt.exec("insert into GG_ZT (XH, MC, DBType, DBName1, \"Default\", ZTType) values (2, '丢失', 0, 'missing', 0, 0)"));
        // The doubled quotes in the SQL store QX_CD as 'XT_Log' with its single quotes, which is
        // the form MenuRights is expected to have after the login.
        QVERIFY(FormDM->MainConnection.exec("insert into BM_YG (BM, ID, MC, DLMC, MM, QY_FLAG, BMBM, QX_CD) values "
                                            "('002', '02', '李四', 'lisi', :mm, 'T', '01', '''XT_Log''')",
                                            {{"mm", ProtectPassword("pw1")}}));
        // The dialog has to open the connections itself: were they left open, the isOpen checks in
        // the tests would see this setup's work instead of the login's.
        FormDM->MainConnection.close();
        zt.close();
        folder.ui().clear();
    }
};

} // namespace

class TestFormLogin : public QObject {
    Q_OBJECT
private slots:
    // In a new registry the dialog already offers admin with a filled password box, so a single
    // click on the button logs in. The handler runs inside click(), which is why the result can be
    // read on the next line without exec().
    void administratorLogsInWithTheRememberedPassword()
    {
        ShopFolder shop;
        TFormLogin login;
        QCOMPARE(login.ComboBox_ZT->count(), 2);
        QCOMPARE(login.ComboBox_ZT->currentText(), QString("本店"));
        QCOMPARE(login.DBLookupComboboxEh_LoginName->currentText(), QString("admin"));
        QVERIFY(login.CheckBox_Password->isChecked());
        QCOMPARE(login.Edit_Password->text(), QString("946"));
        QVERIFY(login.windowTitle().endsWith(" Ver18.0312"));
        login.btLogin->click();
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QCOMPARE(CurrentOperatorName, QString("管理员"));
        QCOMPARE(CurrentOperatorCode, QString("000"));
        QCOMPARE(CurrentAccountSet, QString("本店"));
        QCOMPARE(DocNumberSite, QString("00"));
        QVERIFY(FormDM->MainConnection.isOpen());
        QCOMPARE(DefaultIni->readString("Public", "LoginName"), QString("admin"));
        QVERIFY(ServerToday.isValid());
    }

    void employeeLoginIsRemembered()
    {
        ShopFolder shop;
        {
            TFormLogin login;
            // The list of a new folder holds one name, admin, so the employee's name is typed into
            // the edit field instead of being picked.
            login.DBLookupComboboxEh_LoginName->setEditText("lisi");
            login.Edit_Password->setText("pw1");
            login.CheckBox_Password->setChecked(true);
            login.btLogin->click();
            QCOMPARE(login.result(), int(QDialog::Accepted));
            QCOMPARE(CurrentOperatorName, QString("李四"));
            QCOMPARE(MenuRights, QString("'XT_Log'"));
        }
        // The next opening offers the login with its password.
        FormDM->MainConnection.close();
        TFormLogin again;
        QCOMPARE(again.DBLookupComboboxEh_LoginName->currentText(), QString("lisi"));
        QCOMPARE(again.Edit_Password->text(), QString("pw1"));
    }

    // The administrator logs in with the remembered initial password and must choose his own;
    // the next start offers the new one, whether the registry was open at the change or not, in
    // the back office and at the front desk alike.
    void forcedChangeReplacesTheRememberedPassword_data()
    {
        QTest::addColumn<QString>("captionSuffix");
        QTest::addColumn<bool>("registryOpen");
        QTest::newRow("back office") << QString() << false;
        QTest::newRow("front desk") << QString("-前台销售") << false;
        QTest::newRow("registry open at the change") << QString() << true;
    }
    void forcedChangeReplacesTheRememberedPassword()
    {
        QFETCH(QString, captionSuffix);
        QFETCH(bool, registryOpen);
        ShopFolder shop;
        {
            TFormLogin login(nullptr, captionSuffix);
            QCOMPARE(login.Edit_Password->text(), QString("946"));
            login.btLogin->click();
            QCOMPARE(login.result(), int(QDialog::Accepted));
        }
        // The login has closed the registry again. The rows with registryOpen false depend on
        // this, as the password change must then reach the registry without finding it open.
        QVERIFY(!FormDM->ZTConnection.isOpen());
        if (registryOpen)
            VERIFY_OK(OpenRegistry());
        TFormChangePass choose(nullptr, true);
        choose.show();
        QTest::keyClicks(choose.Edit_Old, "946");
        QTest::keyClick(choose.Edit_Old, Qt::Key_Return);
        // The quote in the new password would break any SQL statement that pasted the text in
        // unescaped, both when it is stored and when it is remembered.
        QTest::keyClicks(choose.Edit_New, "n1'x");
        QTest::keyClick(choose.Edit_New, Qt::Key_Return);
        QTest::keyClicks(choose.Edit_Verify, "n1'x");
        QTest::keyClick(choose.Edit_Verify, Qt::Key_Return); // Enter in the last box confirms
        QCOMPARE(shop.folder.ui().texts(), QStringList{"密码更改成功！"});
        QCOMPARE(choose.result(), int(QDialog::Accepted));
        CloseConnections(); // the program ends

        // Drops the success message, so that the empty list expected after the second login proves
        // that login showed no box.
        shop.folder.ui().clear();
        TFormLogin again(nullptr, captionSuffix);
        QCOMPARE(again.DBLookupComboboxEh_LoginName->currentText(), QString("admin"));
        QCOMPARE(again.Edit_Password->text(), QString("n1'x"));
        const QString remembered = FormDM->ZTConnection.scalar("select MM from GG_DL where BM='000'").toString();
        // Kept protected: the clear text never stands in it (its quote is no character of the
        // protected form, whose random letters may well hold "n1").
        QVERIFY(!remembered.isEmpty() && !remembered.contains("n1'x"));
        again.btLogin->click();
        QCOMPARE(again.result(), int(QDialog::Accepted));
        QCOMPARE(shop.folder.ui().texts(), QStringList());
        const QString stored = FormDM->MainConnection.scalar("select AdminPassword from GG_XTBL").toString();
        QVERIFY(PasswordMatches("n1'x", stored));
    }

    void threeWrongPasswordsEndTheDialog()
    {
        ShopFolder shop;
        TFormLogin login;
        // Shown so that the isVisible check at the end means something; a dialog never shown would
        // pass it at once.
        login.show();
        for (int attempt = 1; attempt <= 3; ++attempt) {
            login.Edit_Password->setText("wrong");
            if (attempt == 2)
                login.ComboBox_ZT->setCurrentIndex(0); // choosing again does not reset the count
            login.btLogin->click();
            QCOMPARE(login.lbMsg->text(), QString()); // no progress left over from connecting
        }
        // Attempts 1 and 2 each bring this box; attempt 3 ends the dialog without one, hence two
        // texts for three clicks.
        QCOMPARE(shop.folder.ui().texts(), QStringList({"[登录密码]不正确,请重新填写!", "[登录密码]不正确,请重新填写!"}));
        QCOMPARE(login.result(), int(QDialog::Rejected));
        QVERIFY(!login.isVisible());
    }

    void missingAccountFileIsReported()
    {
        ShopFolder shop;
        TFormLogin login;
        login.ComboBox_ZT->setCurrentIndex(1);
        login.btLogin->click();
        QVERIFY(shop.folder.ui().lastText().startsWith("当前所选帐套配置的数据库文件[" + AppDir + "DATA/missing.db]不存在！"));
        QVERIFY(!FormDM->MainConnection.isOpen());
        // Earlier tests log in and fill this global, so the empty name also shows that no operator
        // carries over into a failed login.
        QCOMPARE(CurrentOperatorName, QString());
    }

    void clearListAsksFirst()
    {
        ShopFolder shop;
        TFormLogin login;
        // The answer is set before the click because the question is asked and answered inside it.
        // No must leave the one name in the list, Yes must empty it.
        shop.folder.ui().answer(ui::Answer::No);
        login.spClearList->click();
        QCOMPARE(login.DBLookupComboboxEh_LoginName->count(), 1);
        shop.folder.ui().answer(ui::Answer::Yes);
        login.spClearList->click();
        QCOMPARE(login.DBLookupComboboxEh_LoginName->count(), 0);
        QCOMPARE(shop.folder.ui().lastText(), QString("您确信要清空[登录名称]列表吗?"));
    }
};

// QTEST_MAIN supplies the QApplication that the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFormLogin)
#include "tst_formlogin.moc"
