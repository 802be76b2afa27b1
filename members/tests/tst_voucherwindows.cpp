/*
 * Drives the voucher dialog and the voucher window by typing and clicking, then compares the
 * messages, the controls and the stored rows. Each test that opens a window first makes an account
 * set and sets ServerToday, since the windows take their data and default dates from there.
 * Messages and questions go through set.ui(), which keeps the last text and supplies the answer
 * set beforehand. Batches and redemptions that a test merely needs as a starting point are made by
 * direct calls, without the windows.
 */
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "members/forms/MembersModule.h"
#include "members/Vouchers.h"
#include "members/forms/FormDJQ_Add.h"
#include "members/forms/FormDJQ_Main.h"
#include "members/forms/MemberListFooter.h"
#include "core/Paging.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

namespace {

// Assigned to ServerToday in the tests, so default dates and the year's range are the same on any
// day of running.
const QDate Today(2026, 12, 20);

// Types into the box as the operator does (Chinese text as an input method hands it over) and
// leaves it with Enter.
void type(QLineEdit *box, const QString &text)
{
    box->setFocus();
    // The whole content is selected so that insert replaces it; otherwise the new text would be
    // added to the old.
    box->selectAll();
    box->insert(text);
    // The tests read the resulting message or the computed last number straight after this key, so
    // the boxes' checks must have run by then.
    QTest::keyClick(box, Qt::Key_Return);
}

// Writes through the program's main connection, so an account set has to exist before the call.
// The batch is valid from its issue date to Today, which means the date passed must not be later
// than Today.
void addBatch(const QString &code, int count, const QString &first, const QDate &issued)
{
    VoucherBatch batch;
    batch.code = code;
    batch.name = QStringLiteral("券") + code;
    batch.issued = batch.validFrom = issued;
    batch.validTo = Today;
    batch.count = count;
    batch.faceValue = 50;
    batch.first = first;
    VERIFY_OK(CreateVoucherBatch(FormDM->MainConnection, batch));
}

} // namespace

class TestVoucherWindows : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests; listAndDelete later looks for the voucher window's menu opener.
    void initTestCase() { RegisterMembers(); }

    // A new batch through the dialog's boxes: a used code, a count missing, a first number that
    // is not one, then the batch saved with its numbers.
    void newBatch()
    {
        testing::AccountSet set(db::SQLite);
        // Set before the dialog is created, because the dialog's date starts from it, as the
        // DateTimePicker_ZQ comparison shows.
        ServerToday = Today;
        addBatch("P0", 2, "1", Today);
        // Without a dataset the dialog opens for a new batch: the hint is shown and the buttons
        // for moving between batches are hidden.
        std::unique_ptr<TFormDJQ_Add> dialog(TFormDJQ_Add::CreateForBatch(nullptr, nullptr));
        windowtests::showActive(*dialog);
        QCOMPARE(dialog->windowTitle(), QString("代金券信息－新增"));
        QVERIFY(dialog->Label_Hint->isVisible());
        QVERIFY(!dialog->btPrior->isVisible() && !dialog->btNext->isVisible());
        QCOMPARE(dialog->DateTimePicker_ZQ->date(), Today);

        type(dialog->Edit_PH, "P0");
        QCOMPARE(set.ui().lastText(), QString("该批号已经使用！"));
        // A used code is not only reported but also removed from the box.
        QCOMPARE(dialog->Edit_PH->text(), QString());
        type(dialog->Edit_PH, "P1");
        type(dialog->Edit_MC, "五十元券");
        dialog->ComboBox_MZ->setCurrentText("50");
        // The last number can't be worked out without a count, so the dialog complains and moves
        // the focus to the count box.
        type(dialog->Edit_QH, "501");
        QCOMPARE(set.ui().lastText(), QString("[发行数量]不能为零！"));
        QCOMPARE(QApplication::focusWidget(), dialog->Edit_SL);
        type(dialog->Edit_SL, "100");
        QCOMPARE(dialog->Edit_QH->text(), QString()); // a new count clears the numbers
        type(dialog->Edit_QH, "12a");
        QCOMPARE(set.ui().lastText(), QString("[起止号码]必须为数字！"));
        type(dialog->Edit_QH, "501");
        // 501 + 100 - 1 = 600, filled in by the dialog once both count and first number are valid.
        QCOMPARE(dialog->Edit_ZH->text(), QString("600"));
        // Differs from the default Today, so the comparison with column ZQ at the end proves that
        // the chosen date was saved.
        dialog->DateTimePicker_ZQ->setDate(Today.addDays(30));
        QTest::mouseClick(dialog->btSave, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        // A successful save also closes the dialog as accepted.
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(set.scalar("select count(*) from DJQ_MX where PH='P1' and ZT='0'").toInt(), 100);
        QCOMPARE(set.scalar("select CZY from DJQ_ZB where PH='P1'").toString(), CurrentOperatorName);
        QCOMPARE(set.scalar("select ZQ from DJQ_ZB where PH='P1'").toDate(), Today.addDays(30));
    }

    // Saving refuses a batch without a code, and one whose numbers another batch holds, keeping
    // the dialog open with what was typed.
    void refusedSave()
    {
        testing::AccountSet set(db::SQLite);
        ServerToday = Today;
        // Ten from 1 end at 10, so P0 is stored as 01 to 10.
        addBatch("P0", 10, "1", Today);
        std::unique_ptr<TFormDJQ_Add> dialog(TFormDJQ_Add::CreateForBatch(nullptr, nullptr));
        windowtests::showActive(*dialog);
        type(dialog->Edit_MC, "十元券");
        dialog->ComboBox_MZ->setCurrentText("10");
        type(dialog->Edit_SL, "5");
        type(dialog->Edit_QH, "8");
        // 8 + 5 - 1 = 12 makes this batch two digits wide, so its first voucher is 08 and meets
        // P0's 08. Typing the numbers raises no objection; the clash shows up on saving.
        QCOMPARE(dialog->Edit_ZH->text(), QString("12"));
        QTest::mouseClick(dialog->btSave, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("请先填写[批号]！"));
        // With the code filled in, the next save gets past the dialog's own check and is refused
        // while creating the batch, hence the message with the reason attached.
        type(dialog->Edit_PH, "P1");
        QTest::mouseClick(dialog->btSave, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("保存失败！原因：代金券编号(08)已在批次[P0]中使用！"));
        QVERIFY(dialog->isVisible());
        // The one batch left is P0, so neither attempt stored anything.
        QCOMPARE(set.scalar("select count(*) from DJQ_ZB").toInt(), 1);
        // Leaving with unsaved data asks first; No keeps the dialog.
        set.ui().answer(ui::Answer::No);
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QCOMPARE(set.ui().lastText(), QString("数据还没有保存，您确信要退出吗？"));
        QVERIFY(dialog->isVisible());
    }

    // A saved batch: code, count and first number read-only; 下移 loads the next; the name saved.
    void editBatches()
    {
        testing::AccountSet set(db::SQLite);
        ServerToday = Today;
        addBatch("P1", 3, "1", Today);
        addBatch("P2", 3, "11", Today);
        db::Dataset batches(&set.connection());
        // Ordered by code, P1 is the current row when the dialog opens. That is why the button
        // back is disabled and the one forward is not.
        QVERIFY(batches.open("select * from DJQ_ZB order by PH"));
        // Passing a dataset opens the dialog for editing, and the dataset is also what the dialog
        // moves through.
        std::unique_ptr<TFormDJQ_Add> dialog(TFormDJQ_Add::CreateForBatch(nullptr, &batches));
        windowtests::showActive(*dialog);
        QCOMPARE(dialog->windowTitle(), QString("代金券信息－编辑"));
        QVERIFY(!dialog->Label_Hint->isVisible());
        for (QLineEdit *fixed : {dialog->Edit_PH, dialog->Edit_SL, dialog->Edit_QH})
            QVERIFY(fixed->isReadOnly());
        QVERIFY(!dialog->btPrior->isEnabled() && dialog->btNext->isEnabled());
        QTest::mouseClick(dialog->btNext, Qt::LeftButton);
        QCOMPARE(dialog->Edit_PH->text(), QString("P2"));
        // P2 runs from 11 to 13, so the last number follows the batch just loaded.
        QCOMPARE(dialog->Edit_ZH->text(), QString("13"));
        type(dialog->Edit_MC, "二十元券");
        dialog->ComboBox_MZ->setCurrentText("20");
        // The save must reach P2, the batch moved to, and not P1, with which the dialog was
        // opened.
        QTest::mouseClick(dialog->btSave, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select MC from DJQ_ZB where PH='P2'").toString(), QString("二十元券"));
        QCOMPARE(set.scalar("select MZ from DJQ_ZB where PH='P2'").toDouble(), 20.0);
        // Changing the name and face value leaves the three voucher rows in place.
        QCOMPARE(set.scalar("select count(*) from DJQ_MX where PH='P2'").toInt(), 3);
    }

    // The menu opens the window; 汇总 lists the year's batches; 已使用 shows the used ones with
    // their sum; a used batch stays, a free one goes after the question.
    void listAndDelete_data() { testing::addKindRows(); }
    void listAndDelete()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        ServerToday = Today;
        addBatch("P1", 5, "1", Today.addDays(-3));
        addBatch("P2", 2, "11", Today);
        // Issued on 20 December 2025, before the default start date of 1 January 2026, so it must
        // stay out of the list.
        addBatch("P9", 2, "91", Today.addYears(-1));
        // Leaves 2 and 5 of P1 free and P2 untouched, which gives the filters and both deletions
        // below something to tell apart.
        VERIFY_OK(RedeemVouchers(set.connection(), "S1", {"1", "3", "4"}, Today));
        const MenuOpener *opener = FindMenuOpener("FZ_DJQ");
        QVERIFY(opener && opener->windowClass == "TFormDJQ_Main");
        TFormDJQ_Main window;
        windowtests::showActive(window);
        QCOMPARE(window.DateTimePicker1->date(), QDate(2026, 1, 1));
        // Opening the window runs no query; the list is filled by the tbHZ click.
        QVERIFY(!window.SQL_ZB.isActive());
        windowtests::click(window, "tbHZ");
        QCOMPARE(window.SQL_ZB.recordCount(), 2);
        QCOMPARE(window.SQL_ZB["PH"].asString(), QString("P1"));
        // The label belongs to the current batch P1: 5 vouchers of 50 make 250.
        QCOMPARE(window.lbTotal->text(), QString("( 共5 张 ; 面值 250 )"));
        QTest::mouseClick(window.rb1, Qt::LeftButton);
        // The used ones are 1, 3 and 4, so 3 * 50 = 150.
        QCOMPARE(window.lbTotal->text(), QString("( 共3 张 ; 面值 150 )"));
        QCOMPARE(window.SQL_MX["ID"].asString(), QString("S1"));
        QTest::mouseClick(window.rb0, Qt::LeftButton);
        QCOMPARE(window.SQL_MX.recordCount(), 2);

        // P1 is still the current row, and its used vouchers block the deletion.
        windowtests::click(window, "tbDel");
        QCOMPARE(set.ui().lastText(), QString("该代金券已有使用记录，不能删除！"));
        QCOMPARE(set.scalar("select count(*) from DJQ_MX where PH='P1'").toInt(), 5);
        window.SQL_ZB.last();
        // The answer has to be set before the click, because the question is asked and answered
        // while the click is being handled.
        set.ui().answer(ui::Answer::Yes);
        windowtests::click(window, "tbDel");
        QCOMPARE(set.ui().lastText(), QString("您确信要删除当前行吗?"));
        QCOMPARE(set.scalar("select count(*) from DJQ_ZB where PH='P2'").toInt(), 0);
        QCOMPARE(set.scalar("select count(*) from DJQ_MX where PH='P2'").toInt(), 0);
        QCOMPARE(window.SQL_ZB.recordCount(), 1);
    }

    // The vouchers of a batch are listed a page at a time; the label counts every page, and the
    // page size typed is kept for the next opening.
    void vouchersArePaged_data() { testing::addKindRows(); }
    void vouchersArePaged()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        ServerToday = Today;
        addBatch("P1", 5, "1", Today);
        addBatch("P2", 3, "11", Today);
        // Used are 2, 4 and 5. Their pages of two are 2, 4 and then 5, which differ from the pages
        // of the whole batch.
        VERIFY_OK(RedeemVouchers(set.connection(), "S1", {"2", "4", "5"}, Today));
        {
            // Allocated with new because the window deletes itself on closing; the QPointer turns
            // null when that has happened.
            QPointer<TFormDJQ_Main> alive(new TFormDJQ_Main);
            TFormDJQ_Main &window = *alive;
            windowtests::showActive(window);
            // Typed before the list is loaded, so the very first page already has two rows.
            type(window.VoucherPages->pageSize, "2");
            windowtests::click(window, "tbHZ");
            QCOMPARE(window.SQL_MX.recordCount(), 2);
            QCOMPARE(window.SQL_MX["HM"].asString(), QString("1"));
            // Two rows are loaded, but the sum covers the whole batch: 5 * 50 = 250.
            QCOMPARE(window.lbTotal->text(), QString("( 共5 张 ; 面值 250 )"));
            QTRY_VERIFY(window.VoucherPages->pages->lastButton()->isEnabled()); // once the pages are counted
            QTest::mouseClick(window.VoucherPages->pages->lastButton(), Qt::LeftButton);
            // Five vouchers in twos give the pages 1 and 2, 3 and 4, and 5 alone.
            QCOMPARE(window.SQL_MX.recordCount(), 1);
            QCOMPARE(window.SQL_MX["HM"].asString(), QString("5"));
            QTest::mouseClick(window.VoucherPages->pages->priorButton(), Qt::LeftButton);
            QCOMPARE(window.SQL_MX["HM"].asString(), QString("3"));
            // Another kind starts from its own first page.
            QTest::mouseClick(window.rb1, Qt::LeftButton);
            QCOMPARE(window.lbTotal->text(), QString("( 共3 张 ; 面值 150 )"));
            QCOMPARE(window.SQL_MX["HM"].asString(), QString("2"));
            QTest::mouseClick(window.VoucherPages->pages->nextButton(), Qt::LeftButton);
            QCOMPARE(window.SQL_MX["HM"].asString(), QString("5"));
            // Another batch too.
            window.SQL_ZB.last();
            // The filter for used vouchers stays on when the batch changes, and P2 has none.
            QCOMPARE(window.SQL_MX.recordCount(), 0);
            QTest::mouseClick(window.rb_all, Qt::LeftButton);
            QCOMPARE(window.SQL_MX["HM"].asString(), QString("11"));
            QCOMPARE(window.lbTotal->text(), QString("( 共3 张 ; 面值 150 )"));
            window.close(); // deletes the window
            // Waits in the event loop, as the deletion needn't be finished when close returns.
            QTRY_VERIFY(alive.isNull());
        }
        // A second window must come up with the typed size, so it was stored outside the first
        // one.
        TFormDJQ_Main again;
        QCOMPARE(again.VoucherPages->pageSize->text(), QString("2"));
    }

    // 新增 opens the empty dialog; after the save the list holds the new batch, selected; 编辑
    // opens the current batch and keeps it selected afterwards.
    void addAndEditFromTheWindow()
    {
        testing::AccountSet set(db::SQLite);
        ServerToday = Today;
        addBatch("P1", 3, "1", Today);
        TFormDJQ_Main window;
        windowtests::showActive(window);
        QString caption;
        // Queued before the click, since the click doesn't return until the modal dialog has
        // closed. The function runs inside the dialog's own event loop and finds it as the active
        // modal widget.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TFormDJQ_Add *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            caption = dialog->windowTitle();
            type(dialog->Edit_PH, "P5");
            type(dialog->Edit_MC, "百元券");
            dialog->ComboBox_MZ->setCurrentText("100");
            type(dialog->Edit_SL, "2");
            type(dialog->Edit_QH, "51");
            // The successful save closes the dialog, which lets the click on tbAdd return.
            QTest::mouseClick(dialog->btSave, Qt::LeftButton);
        });
        windowtests::click(window, "tbAdd");
        QCOMPARE(caption, QString("代金券信息－新增"));
        // The list was never loaded by hand here; after the save it holds both P1 and P5.
        QCOMPARE(window.SQL_ZB.recordCount(), 2);
        QCOMPARE(window.SQL_ZB["PH"].asString(), QString("P5"));
        QCOMPARE(window.lbTotal->text(), QString("( 共2 张 ; 面值 200 )"));

        window.SQL_ZB.first();
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TFormDJQ_Add *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // Title and code are joined into one string so that a single comparison shows the mode
            // and the batch opened.
            caption = dialog->windowTitle() + dialog->Edit_PH->text();
            // Moves the dialog on to P5 and then leaves without a change. The window must still be
            // on P1, the batch it was opened for.
            QTest::mouseClick(dialog->btNext, Qt::LeftButton);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        windowtests::click(window, "tbEdit");
        QCOMPARE(caption, QString("代金券信息－编辑P1"));
        QCOMPARE(window.SQL_ZB["PH"].asString(), QString("P1"));
    }

    // The rules panel is written when the window closes: the promotion on needs both amounts,
    // a failed write shows its reason and keeps the window.
    void rulePanel()
    {
        testing::AccountSet set(db::SQLite);
        ServerToday = Today;
        // Starts with the promotion off and both amounts zero, so that each refusal below can be
        // brought about in turn.
        set.insert("GG_XTBL", {{"DWMC", "店"}, {"DJQ_QY", "F"}, {"DJQ_JF", "F"}, {"DJQ_MZJE", 0}, {"DJQ_DKJE", 0}});
        auto *window = new TFormDJQ_Main;
        QPointer<TFormDJQ_Main> alive(window);
        windowtests::showActive(*window);
        QVERIFY(!window->cb_QY->isChecked());
        QTest::mouseClick(window->cb_QY, Qt::LeftButton);
        QTest::mouseClick(window->cb_JF, Qt::LeftButton);
        // The checks run on closing: the spending amount is asked for first, and the deduction
        // only after it has been given.
        window->close();
        QCOMPARE(set.ui().lastText(), QString("[消费金额满]不能为零！"));
        type(window->Edit_MZJE, "100");
        window->close();
        QCOMPARE(set.ui().lastText(), QString("[抵扣金额]不能为零！"));
        QVERIFY(window->isVisible());
        // A refused close has written nothing, although the box is already ticked on screen.
        QCOMPARE(set.scalar("select DJQ_QY from GG_XTBL").toString(), QString("F"));

        type(window->Edit_DKJE, "10");
        // Without the settings row there is nothing to write to, which makes the write fail after
        // the amounts have passed their checks.
        set.connection().exec("delete from GG_XTBL");
        window->close();
        QCOMPARE(set.ui().lastText(), QString("保存代金券促销规则失败！原因：系统参数表[GG_XTBL]中没有记录！"));
        QVERIFY(window->isVisible());

        // The row comes back without the rule values, so those compared below were written by the
        // close that follows.
        set.insert("GG_XTBL", {{"DWMC", "店"}});
        window->close();
        QTRY_VERIFY(!alive);
        QCOMPARE(set.scalar("select DJQ_QY from GG_XTBL").toString(), QString("T"));
        QCOMPARE(set.scalar("select DJQ_MZJE from GG_XTBL").toDouble(), 100.0);
        QCOMPARE(set.scalar("select DJQ_DKJE from GG_XTBL").toDouble(), 10.0);
        QCOMPARE(set.scalar("select DJQ_DZ from GG_XTBL").toString(), QString("F"));
        // The tick in cb_JF must also reach the setting held in memory, not just the table.
        QVERIFY(VoucherEarnsPoints);
    }
};

// The windows need a QApplication, which this macro creates when widgets are in use.
QTEST_MAIN(TestVoucherWindows)
#include "tst_voucherwindows.moc"
