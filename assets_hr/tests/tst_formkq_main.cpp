/*
 * Drives the attendance windows with simulated keys and clicks against a test account set and a
 * scripted fingerprint reader, then checks the messages shown and the rows written to KQ_JL. The
 * account set comes first, then the terminal where a test needs one, and the window last, so that
 * it finds employee, shift and reader in place. The reader is installed process-wide and taken out
 * after each test, so no scores carry over.
 */
#include "assets_hr/forms/AssetsHrModule.h"
#include "assets_hr/forms/FormKQ_BC.h"
#include "assets_hr/forms/FormKQ_Main.h"
#include "assets_hr/forms/FormKQ_Query.h"
#include "core/DataModule.h"
#include "core/Fingerprints.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/devices/FingerprintReader.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

using testing::BaseData;
using windowtests::click;
using windowtests::showActive;
using windowtests::typeIntoCell;

// The employee 9001 张三 of 一号门店 with an enrolled finger, one shift, and a module whose
// scores the test sets (above 50 matches).
devices::ScriptedFingerprintReader &prepareTerminal(testing::AccountSet &set)
{
    set.insert("BM_YG", {{"BM", "9001"}, {"MC", "张三"}, {"BMBM", "0101"}, {"QY_FLAG", "T"}, {"Fingerprint", "0A0B0C0D0E"}});
    set.insert("KQ_BC", {{"BM", "01"}, {"MC", "白班"}, {"SBSJ", "08:00"}, {"XBSJ", "18:00"}});
    DefaultIni->writeString("Public", "Fingerprint", "设备(1)");
    // The reference is taken before the move empties the pointer. The module setter receives
    // ownership, so the reference holds until cleanup() replaces the module.
    auto module = std::make_unique<devices::ScriptedFingerprintReader>();
    devices::ScriptedFingerprintReader &reader = *module;
    reader.templateData = QByteArray(256, '\3');
    SetFingerprintModule(std::move(module));
    return reader;
}

// Selects the old text so that the typed digits replace it; Return then makes the window look up
// the employee and fill Edit_MC.
void typeWorkNumber(QWidget &window, const QString &number)
{
    auto *box = window.findChild<QLineEdit *>("Edit_BM");
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, number);
    QTest::keyClick(box, Qt::Key_Return);
}

int records(testing::AccountSet &set)
{
    return set.scalar("select count(*) from KQ_JL").toInt();
}

} // namespace

class TestFormKQ_Main : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAssetsHr(); }
    void cleanup() { SetFingerprintModule(nullptr); }

    void menuOpener()
    {
        const MenuOpener *opener = FindMenuOpener("FZ_KQ");
        QVERIFY(opener && opener->runDialog);
    }

    // The work number typed, Enter, 签到 with the finger matching: the message and the box emptied;
    // a finger that does not match writes nothing; 考勤记录's 汇总 lists the record.
    void signingInWithTheFinger_data() { testing::addKindRows(); }
    void signingInWithTheFinger()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        devices::ScriptedFingerprintReader &reader = prepareTerminal(set);
        TFormKQ_Main window;
        showActive(window);
        typeWorkNumber(window, "9001");
        QCOMPARE(window.findChild<QLineEdit *>("Edit_MC")->text(), QString("张三"));
        click(window, "btSignIn");
        QCOMPARE(records(set), 0); // scores 0: no match
        reader.firstMatcherScore = reader.secondMatcherScore = 90;
        typeWorkNumber(window, "9001");
        click(window, "btSignIn");
        QVERIFY2(set.ui().texts().last().startsWith("签到成功！\r\n\r\n"), qPrintable(set.ui().texts().last()));
        QVERIFY(window.findChild<QLineEdit *>("Edit_BM")->text().isEmpty());
        QCOMPARE(records(set), 1);
        QVERIFY(testing::SaveScreenshot(window, QString("attendance-%1").arg(kind)));

        // Stays -1 unless the callback gets as far as counting, so a dialog that never opened
        // fails the comparison with 1.
        int listed = -1;
        // Queued before the click because btMX opens a modal dialog and the click does not return
        // until it closes. The callback runs in the dialog's event loop, and its reject() lets the
        // click return.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<TFormKQ_MXB *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            click(*dialog, "btHZ");
            listed = dialog->rows().recordCount();
            QVERIFY(testing::SaveScreenshot(*dialog, QString("attendance-records-%1").arg(kind)));
            dialog->reject();
        });
        click(window, "btMX");
        QCOMPARE(listed, 1);
    }

    // A new shift takes the next code; a time that is not "hh:mm" stops the save at its row.
    void shiftEditor()
    {
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        TFormKQ_BC dialog;
        showActive(dialog);
        grid::DataGrid *grid = dialog.findChild<grid::DataGrid *>("DBGridEh1");
        click(dialog, "navInsert");
        QCOMPARE(dialog.shifts()->list()["BM"].asString(), QString("01"));
        typeIntoCell(grid, "MC", "白班");
        // A one-digit hour breaks "hh:mm". The refused row stays in the grid, so retyping this one
        // cell is enough for the second save.
        typeIntoCell(grid, "SBSJ", "8:00");
        typeIntoCell(grid, "XBSJ", "17:30");
        click(dialog, "tbSave");
        QCOMPARE(set.ui().texts().last(), QString("当前行[上班时间]应为\"hh:mm\"格式的时间！"));
        typeIntoCell(grid, "SBSJ", "08:00");
        click(dialog, "tbSave");
        QCOMPARE(set.ui().texts().last(), QString("保存成功！"));
        click(dialog, "navInsert");
        QCOMPARE(dialog.shifts()->list()["BM"].asString(), QString("02"));
        // Set before reject(), because shift 02 is still unsaved and the question about it comes
        // up inside that call.
        set.ui().answer(ui::Answer::Yes);
        dialog.reject();
    }

    // 旷工 needs no finger but the right to register it.
    void absenceNeedsTheRight()
    {
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        // The scores are not raised here, so the absence written in the end shows that no finger
        // match was needed.
        prepareTerminal(set);
        set.loginEmployee("9002", "李四");
        TFormKQ_Main window;
        showActive(window);
        typeWorkNumber(window, "9001");
        QTest::keyClick(&window, Qt::Key_F4);
        click(window, "btSignIn");
        QVERIFY2(set.ui().texts().last().startsWith("对不起，您没有[登记旷工请假]！"), qPrintable(set.ui().texts().last()));
        QCOMPARE(records(set), 0);
        // The window keeps its number and the F4 choice across the refusal. The next click
        // succeeds under the new login, so the right is read at the click and not when the window
        // opens.
        set.loginAdmin();
        click(window, "btSignIn");
        QCOMPARE(set.ui().texts().last(), QString("旷工登记成功！"));
        QCOMPARE(set.scalar("select QDZT from KQ_JL").toString(), QString("旷工"));
    }
};

QTEST_MAIN(TestFormKQ_Main)
#include "tst_formkq_main.moc"
