/*
 * Drives the account set windows as an operator would, by filling boxes and clicking buttons, and
 * checks the messages, the database rows, the files and the stored settings that result. Each test
 * makes its own embedded set and calls prepare before it builds a window. Answers to questions are
 * queued in set.ui() before the click that raises them, because the click returns only when its
 * work is done; lastText then gives the last message shown. Some tests change globals such as
 * AccountSetEnabled and ServerToday, which the windows read.
 */
#include "accountsets/Backups.h"
#include "accountsets/Enabling.h"
#include "accountsets/forms/FormZT_Backup.h"
#include "accountsets/forms/FormZT_Clear.h"
#include "accountsets/forms/FormZT_InOut.h"
#include "accountsets/forms/FormZT_Option.h"
#include "testing/ShippedRows.h"
#include "accountsets/TableTransfer.h"
#include "accountsets/forms/TableTickList.h"
#include "accountsets/forms/FormZT_JZ.h"
#include "accountsets/forms/FormZT_QY.h"
#include "accountsets/forms/FormZT_Restore.h"
#include "core/DataModule.h"
#include "core/Numbering.h"
#include "core/Registry.h"
#include "core/Secrets.h"
#include "members/devices/CardReader.h"
#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/Screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// The option row goes in before LoadEnablingState, so that the state loaded is the one given by
// the enabled argument. The backup folder is created here for the tests that write into it
// directly.
void prepare(testing::AccountSet &set, const QString &enabled = "F")
{
    set.insert("GG_XTBL", {{"DWMC", "测试公司"}, {"QYBJ", enabled}, {"QYND", 2023}, {"QYYF", 1}, {"DQYF", 1}});
    VERIFY_OK(LoadEnablingState(set.connection()));
    VERIFY_OK(StoreDictionary(set.connection(), testing::ShippedDictionary(), "GG_TB_ZB", "GG_TB_MX"));
    QDir().mkpath(DefaultBackupFolder());
}

} // namespace

class TestAccountSetWindows : public QObject {
    Q_OBJECT

private slots:
    void backupWindowWritesTheDefaultFile()
    {
        testing::AccountSet set(db::SQLite);
        prepare(set);
        QVERIFY(QDir(DefaultBackupFolder()).removeRecursively()); // a fresh program folder has none
        TFormZT_Backup window;
        window.show();
        QVERIFY(testing::SaveScreenshot(window, "FormZT_Backup"));
        // An embedded set offers the local mode only.
        QVERIFY(window.RadioLocal->isChecked());
        QVERIFY(!window.RadioRemote->isEnabled());
        QVERIFY(!window.CheckCopy->isEnabled());
        QVERIFY(window.Edit_Path->isEnabled());
        QCOMPARE(window.Edit_FileName->text(), DefaultBackupFileName("测试帐套", ServerToday));

        // The text is typed without a closing slash but the message shows one, so the window
        // completes the folder name before it looks for the folder.
        window.Edit_Path->setText("/no/such/folder");
        QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("备份文件存放位置[/no/such/folder/]不存在。"));
        QVERIFY(!window.backedUp());

        // An empty folder box falls back to the default backup folder, which was removed at the
        // start of this test, so the backup has to create it again.
        window.Edit_Path->clear();
        QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("数据备份成功！"));
        QVERIFY(window.backedUp());
        const QString path = DefaultBackupFolder() + window.Edit_FileName->text();
        VERIFY_OK(ReadBackupFile(path));
        // The log keeps the full path, not the bare file name, together with the operator's code.
        QCOMPARE(set.scalar("select BF_FILE from GG_LOG_BF").toString(), path);
        QCOMPARE(set.scalar("select CZY from GG_LOG_BF").toString(), QString("000"));

        window.Edit_FileName->clear();
        QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("[备份文件名称]还没有填写呢！"));
        window.Edit_Path->setText("/srv/kept");
        QTest::mouseClick(window.BitBtn2, Qt::LeftButton);
        // The folder is kept exactly as typed, with no slash added, and without the message about
        // a missing folder.
        QCOMPARE(DefaultIni->readString("Backup", "BackupPath"), QString("/srv/kept"));
    }

    void restoreWindowPutsATickedBackupBack()
    {
        testing::AccountSet set(db::SQLite);
        prepare(set);
        const QString path = DefaultBackupFolder() + "a.bak";
        // The file and its log row are made before the department is added, so a restore must make
        // that department disappear.
        VERIFY_OK(WriteBackupFile(set.connection(), path, CurrentAccountSet));
        VERIFY_OK(AddBackupLog(set.connection(), path));
        set.insert("BM_BM", {{"BM", "09"}, {"MC", "备份后加的部门"}});

        TFormZT_Restore window;
        window.show();
        QVERIFY(testing::SaveScreenshot(window, "FormZT_Restore"));
        QCOMPARE(window.DBGridEh1->rowCount(), 1);
        // Column 0 holds the tick and column 2 the path of the logged file.
        QCOMPARE(window.DBGridEh1->item(0, 2)->text(), path);
        QTest::mouseClick(window.ButtonRestore, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("请选择备件文件！"));

        // Ticking the row is enough to fill Edit_File. The click above, with nothing ticked, ended
        // in a message and restored nothing.
        window.DBGridEh1->item(0, 0)->setCheckState(Qt::Checked);
        QCOMPARE(window.Edit_File->text(), path);
        set.ui().answer(ui::Answer::Yes);
        QTest::mouseClick(window.ButtonRestore, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("数据恢复成功！"));
        QVERIFY(window.restored());
        // Zero because the only department was added after the backup was written.
        QCOMPARE(set.scalar("select count(*) from BM_BM").toInt(), 0);
        QCOMPARE(window.DBGridEh1->rowCount(), 1); // the log stays, ticks cleared
        QCOMPARE(window.DBGridEh1->item(0, 0)->checkState(), Qt::Unchecked);

        // The restore cleared the ticks, so the row has to be ticked again before the delete
        // button has anything to work on. Deleting takes away both the log row and the file.
        QTest::mouseClick(window.ButtonAll, Qt::LeftButton);
        set.ui().answer(ui::Answer::Yes);
        QTest::mouseClick(window.ButtonDelete, Qt::LeftButton);
        QCOMPARE(window.DBGridEh1->rowCount(), 0);
        QVERIFY(!QFileInfo::exists(path));
    }

    void enablingWindowSwitchesItsPage()
    {
        testing::AccountSet set(db::SQLite);
        prepare(set);
        TFormZT_QY window;
        window.show();
        QVERIFY(testing::SaveScreenshot(window, "FormZT_QY-enable"));
        // One page serves both directions: its caption and the read-only state of its boxes change
        // with the set's state, within the same open window.
        QCOMPARE(window.PageControl1->count(), 1);
        QCOMPARE(window.PageControl1->tabText(0), QString("帐套启用"));
        QVERIFY(!window.Edit_Year->isReadOnly());
        QVERIFY(window.Edit_CurrentMonth->isReadOnly());
        window.Edit_Year->setText("2024");
        window.Edit_FirstMonth->setText("3");
        set.ui().answer(ui::Answer::Yes);
        QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("帐套启用成功！"));
        QCOMPARE(set.scalar("select QYBJ from GG_XTBL").toString(), QString("T"));
        QCOMPARE(window.PageControl1->tabText(0), QString("帐套取消启用"));
        QVERIFY(window.Edit_Year->isReadOnly());
        // The first month entered becomes the current month, so the 3 typed above shows up in a
        // box the operator cannot edit.
        QCOMPARE(window.Edit_CurrentMonth->text(), QString("3"));
        QVERIFY(testing::SaveScreenshot(window, "FormZT_QY-cancel"));

        // Without the right to cancel, nothing changes.
        set.loginEmployee("E01", "张三", "E01", {}, {}, {}, "'ZTQY'");
        QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
        QCOMPARE(set.scalar("select QYBJ from GG_XTBL").toString(), QString("T"));
    }

    void clearingWindowBacksUpThenEmptiesTheTickedKind()
    {
        testing::AccountSet set(db::SQLite);
        prepare(set);
        // One row in a table of category 2 and one in a table outside it, so the clearing can be
        // seen to take the first and spare the second.
        set.insert("XSD_ZB", {{"ID", "X1"}});
        set.insert("BM_JLDW", {{"BM", "01"}, {"MC", "个"}});
        TFormZT_Clear window;
        window.show();
        QVERIFY(testing::SaveScreenshot(window, "FormZT_Clear"));
        QVERIFY(window.Tables->tableCount() > 20);

        // Nothing ticked: nothing done, no backup.
        set.ui().answer(ui::Answer::Yes);
        QTest::mouseClick(window.tbStart, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("帐套数据清理成功！"));
        QVERIFY(window.backupPath().isEmpty());

        // click() emits clicked, which is what ticks the rows; setChecked would change the box and
        // leave the grid untouched.
        window.Tables->CategoryBoxes.value("2")->click();
        QVERIFY(window.Tables->tickedTables().contains("XSD_ZB"));
        QVERIFY(!window.Tables->tickedTables().contains("BM_JLDW"));
        // Two answers are queued here, against one for the run with nothing ticked.
        set.ui().answer(ui::Answer::Yes);
        set.ui().answer(ui::Answer::Yes);
        QTest::mouseClick(window.tbStart, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("帐套数据清理成功！"));
        // The success message is the same as in the run that cleared nothing, so the row counts
        // are what prove the clearing.
        QCOMPARE(set.scalar("select count(*) from XSD_ZB").toInt(), 0);
        QCOMPARE(set.scalar("select count(*) from BM_JLDW").toInt(), 1);
        VERIFY_OK(ReadBackupFile(window.backupPath()));
        // A single log row shows that the run with nothing ticked logged no backup, and that the
        // log itself outlives the clearing of category 2.
        QCOMPARE(set.scalar("select count(*) from GG_LOG_BF").toInt(), 1);

        // An employee, or an enabled set, is refused before anything is asked.
        set.loginEmployee("E01", "张三", "E01", {}, {}, {}, "'SJQL'");
        // With the earlier texts gone, texts() must hold the refusal alone, which shows that no
        // question came before it.
        set.ui().clear();
        QTest::mouseClick(window.tbStart, Qt::LeftButton);
        QCOMPARE(set.ui().texts(), QStringList{"只有系统管理员(admin)才能执行数据清理操作！"});
        AccountSetEnabled = true;
        set.ui().clear();
        QTest::mouseClick(window.tbStart, Qt::LeftButton);
        // The employee is still logged in here, yet the message speaks of the enabled set: that
        // check comes before the one for the administrator.
        QCOMPARE(set.ui().texts(), QStringList{"该帐套已启用，不能再执行数据清理操作！"});
        // The flag is a global that outlives this window and set, so it must not stay true for the
        // tests that follow.
        AccountSetEnabled = false;
    }

    void importExportWindowMovesTheTickedKind()
    {
        testing::AccountSet set(db::SQLite);
        prepare(set);
        set.insert("BM_JLDW", {{"BM", "01"}, {"MC", "个"}});
        TFormZT_InOut window;
        window.show();
        QVERIFY(testing::SaveScreenshot(window, "FormZT_InOut"));
        QVERIFY(window.Operations[2]->isChecked()); // 导出
        QVERIFY(window.FileTypes[2]->isChecked());  // Dat
        QCOMPARE(window.Edit_Path->text(), AppDir + "backup");

        window.Edit_Path->setText("/no/such/folder");
        QTest::mouseClick(window.tbStart, Qt::LeftButton);
        // Here the folder is shown as typed, without the closing slash that the backup window
        // adds.
        QCOMPARE(set.ui().lastText(), QString("文件存放位置[/no/such/folder]不存在。请重新设置！"));

        window.Edit_Path->setText(DefaultTransferFolder());
        window.Tables->CategoryBoxes.value("1")->click();
        // Moves away from the preselected format; the file looked for below must then be the Xls
        // one.
        window.FileTypes[1]->setChecked(true);
        set.ui().answer(ui::Answer::Yes);
        QTest::mouseClick(window.tbStart, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("导出成功！"));
        QVERIFY(QFileInfo::exists(TransferFilePath(DefaultTransferFolder(), "BM_JLDW", TransferFormat::Xls)));

        // With the table emptied, the row found after the import can only have come from the
        // exported file. The category's tick from the export still stands, so the same tables are
        // imported.
        QVERIFY(set.connection().exec("delete from BM_JLDW"));
        window.Operations[1]->setChecked(true); // 导入(替换)
        set.ui().answer(ui::Answer::Yes);
        QTest::mouseClick(window.tbStart, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("导入成功！"));
        QCOMPARE(set.scalar("select MC from BM_JLDW where BM = '01'").toString(), QString("个"));
        // Leaving by the exit button stores the folder last typed, which the ini file must then
        // return.
        QTest::mouseClick(window.tbExit, Qt::LeftButton);
        QCOMPARE(DefaultIni->readString("Public", "InOutPath"), DefaultTransferFolder());
    }

    void optionsWindowKeepsWhatItChecks()
    {
        testing::AccountSet set(db::SQLite);
        prepare(set);
        // These rows must be in place before the window is built, since the checks below read
        // grids and boxes that show them.
        for (const char *table : {"GG_TB_XS", "GG_ZD", "GG_JGGZFS", "GG_SX"})
            testing::LoadShippedRows(set, table);
        TFormZT_Option window;
        window.show();
        QVERIFY(testing::SaveScreenshot(window, "FormZT_Option"));
        QCOMPARE(window.PageControl1->tabText(0), QString("常规"));
        for (int page = 0; page < window.PageControl1->count(); ++page)
            QVERIFY(window.PageControl1->tabText(page) != "会计科目"); // not enabled
        QCOMPARE(window.SystemBoxes.value("DWMC")->text(), QString("测试公司"));
        // The sales amounts are shown with the precision in effect.
        QCOMPARE(qobject_cast<QComboBox *>(window.IniControls.value("Public/JD"))->currentText(), QString("分"));

        QTableWidgetItem *decimals = window.DecimalsGrid->item(0, 1);
        const QString old = decimals->text();
        // Setting the cell's text from code runs the same check as typing. A refused value is
        // replaced by the previous one, so the next attempt starts again from the old text.
        decimals->setText("5");
        QCOMPARE(set.ui().lastText(), QString("[保留小数位位数]的值[5]超出允许范围[0 - 4]！"));
        QCOMPARE(decimals->text(), old);
        decimals->setText("a");
        QCOMPARE(set.ui().lastText(), QString("[保留小数位位数]的值[a]不是合法的整数！"));

        QLineEdit *supplier = window.SystemBoxes.value("DEFAULT_GHS");
        supplier->setText("NOPE");
        // QLineEdit clears its modified flag on setText, so the flag is set by hand to make the
        // text look typed before partnerTyped is called.
        supplier->setModified(true);
        window.partnerTyped("GHS");
        QCOMPARE(set.ui().lastText(), QString("无符合条件的供货商！"));
        QVERIFY(supplier->text().isEmpty());

        // Choosing the number type in column 3 must fill the width in column 4 and the decimals in
        // column 5 without further input.
        qobject_cast<QComboBox *>(window.ColumnsGrid->cellWidget(0, 3))->setCurrentText("数值型");
        QCOMPARE(window.ColumnsGrid->item(0, 4)->text(), QString("12"));
        QCOMPARE(window.ColumnsGrid->item(0, 5)->text(), QString("2"));
        QTest::mouseClick(window.btRebuild, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("重新生成字段成功！"));
        // The rebuild works on the real table at once; it does not wait for the save button below.
        QCOMPARE(set.connection().declaredType("XSD_MX", "DEF1"), QString("NUMERIC"));

        window.SystemBoxes.value("DWMC")->setText("新公司");
        window.SystemFlags.value("ALLOW_FKC")->setChecked(true);
        window.AdvertisingColour->setCurrentText("clGreen");
        window.AttributeBoxes[0]->setText("颜色");
        // One click has to store edits from several pages, which end up in different places:
        // GG_XTBL, GG_SX and the ini file.
        QTest::mouseClick(window.btSave, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select DWMC from GG_XTBL").toString(), QString("新公司"));
        QCOMPARE(set.scalar("select ALLOW_FKC from GG_XTBL").toString(), QString("T"));
        QCOMPARE(set.scalar("select Adv_FontColor from GG_XTBL").toString(), QString("clGreen"));
        QCOMPARE(set.scalar("select SX01 from GG_SX").toString(), QString("颜色"));
        QCOMPARE(set.scalar("select LX from GG_ZD where XH = 1").toString(), QString("数值型"));
        // The default of -1 makes a missing key fail the check. The 2 belongs to the choice 分 that
        // the box showed above.
        QCOMPARE(DefaultIni->readInteger("Public", "JD", -1), 2);

        // An enabled set shows its standard account codes, and saves them with the rest.
        testing::LoadShippedRows(set, "GG_KM");
        AccountSetEnabled = true;
        // The flag is needed only while the constructor runs, where the accounts grid is made. It
        // can be reset at once, and the save below still stores the edited code.
        TFormZT_Option enabled;
        AccountSetEnabled = false;
        QVERIFY(enabled.AccountsGrid);
        QVERIFY(enabled.AccountsGrid->rowCount() > 10);
        QCOMPARE(enabled.AccountsGrid->item(0, 0)->text(), QString("库存现金"));
        enabled.AccountsGrid->item(0, 1)->setText("1009");
        QTest::mouseClick(enabled.btSave, Qt::LeftButton);
        QCOMPARE(set.scalar("select KMBM from GG_KM where KMMC = '库存现金'").toString(), QString("1009"));
    }

    // The card keys typed on the counter page go protected into Default.ini and are not shown
    // again; the user-defined columns' page says what they are for.
    void optionsWindowStoresTheCardKeys()
    {
        testing::AccountSet set(db::SQLite);
        prepare(set);
        set.loginAdmin();
        {
            TFormZT_Option window;
            QCOMPARE(window.PageControl1->tabText(window.PageControl1->indexOf(window.ColumnsNote->parentWidget())), QString("自定义字段"));
            QCOMPARE(window.ColumnsNote->text(), QString("用于重新定义入库单、销售订货单、销售出库单明细表及库存动态表中的自定义字段"));
            QTest::keyClicks(window.CardChipKeyBox, "A1B2C3");
            QTest::keyClicks(window.CardRfKeyBox, "0123456789AB");
            QTest::mouseClick(window.btSave, Qt::LeftButton);
            QCOMPARE(set.ui().lastText(), QString("保存成功！"));
            QVERIFY(window.CardChipKeyBox->text().isEmpty());
        }
        // The stored text must be in protected form, while the two readers below must still give
        // back exactly what was typed.
        QVERIFY(IsProtectedSecret(DefaultIni->readString("Public", "CardChipKey")));
        QVERIFY(IsProtectedSecret(DefaultIni->readString("Public", "CardRfKey")));
        QCOMPARE(ChipCardSecurityCode().value(), QString("A1B2C3"));
        QCOMPARE(ContactlessSectorKey().value(), QString("0123456789AB"));
        TFormZT_Option reopened;
        QVERIFY(reopened.CardChipKeyBox->text().isEmpty());
        QVERIFY(reopened.CardRfKeyBox->text().isEmpty());
    }

    void yearEndWindowRunsItsStepsInOrder()
    {
        testing::AccountSet set(db::SQLite);
        prepare(set);
        // With the server's date in January 2024 the window offers 2023, the year just ended.
        ServerToday = QDate(2024, 1, 10);
        TFormZT_JZ window;
        window.show();
        QVERIFY(testing::SaveScreenshot(window, "FormZT_JZ"));
        QCOMPARE(window.DBNumberEditEh1->text(), QString("2023"));
        // The sale lies in the year to be closed, is marked SH = T and has 40 in WJS; the later
        // steps turn it into a receivable and then clear it away.
        set.insert("XSD_ZB", {{"ID", "X1"}, {"RQ", QDateTime(QDate(2023, 5, 1), QTime(9, 0))}, {"SH", "T"}, {"WJS", 40}, {"DWBM", "C01"}});

        // The second step before the first must be refused with a message naming the missing step.
        QTest::mouseClick(window.BitBtn2, Qt::LeftButton);
        QVERIFY(set.ui().lastText().startsWith("请先执行[第一步：备份帐套]"));

        // The first step's backup window, driven while it is up.
        QTimer::singleShot(0, [] {
            auto *backup = qobject_cast<TFormZT_Backup *>(QApplication::activeModalWidget());
            QVERIFY(backup);
            QTest::mouseClick(backup->BitBtn1, Qt::LeftButton);
            backup->reject();
        });
        QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("数据备份成功！"));

        set.ui().answer(ui::Answer::Yes);
        QTest::mouseClick(window.BitBtn2, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("帐套结转成功！"));
        // The open sale must arrive in the new year as exactly one receivable row under its own
        // ID.
        QCOMPARE(set.scalar("select count(*) from QCWLD_MX where DJID='X1' and KXLX='应收账款'").toInt(), 1);
        QCOMPARE(AccountYear, 2024);

        set.ui().answer(ui::Answer::Yes);
        QTest::mouseClick(window.BitBtn3, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("帐套清理成功！"));
        // The sale itself may go only now, as its open amount has already been carried into
        // QCWLD_MX.
        QCOMPARE(set.scalar("select count(*) from XSD_ZB").toInt(), 0);

        // An emptied year is refused with its own message, even though all the steps have been
        // run.
        window.DBNumberEditEh1->clear();
        QTest::mouseClick(window.BitBtn2, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("请先填写[结转数据所属年度]!"));
    }
};

QTEST_MAIN(TestAccountSetWindows)
#include "tst_accountsetwindows.moc"
