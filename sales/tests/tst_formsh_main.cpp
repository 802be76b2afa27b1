// The repair board driven offscreen through its controls: an order registered, put into repair
// with the employee picker, its parts taken, finished, collected with payment (refused without
// the arrears right, then with it) and the collection cancelled on the query page; the buttons
// following the row, the quick filter and the period box.
#include "sales/forms/FormSH_Main.h"
#include "masterdata/tests/WindowDriving.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "platform/grid/DataGrid.h"
#include "sales/Payment.h"
#include "sales/forms/FormSH_GetGoods.h"
#include "sales/forms/FormSH_InputDate.h"
#include "sales/forms/FormSH_InputWXD.h"
#include "sales/forms/SalesModule.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace {

// Runs work on the modal window of the type once it is up (the click that opens it waits).
template <class Window>
void onModal(const std::function<void(Window &)> &work)
{
    // The click that opens a modal window returns after that window closes. A zero timer set
    // beforehand fires inside the modal event loop, so call this before the click. If the active
    // modal window is of another type, the work is not run.
    QTimer::singleShot(0, [work] {
        if (auto *window = qobject_cast<Window *>(QApplication::activeModalWidget())) {
            window->activateWindow(); // the grid's cell editors need the active window
            if (QTest::qWaitForWindowActive(window))
                work(*window);
        }
    });
}

struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal)
    {
        QtyDecimals = 2;
        AllowNegativeStock = false;
        // All balances start at 0, so receivable() later shows exactly what a collection has
        // booked.
        set.insert("BM_WLDW", {{"BM", "C1"}, {"MC", "张三"}, {"JP", "ZS"}, {"DH", "13800001111"}, {"YINSYE", 0}, {"YUSYE", 0},
                               {"YINFYE", 0}, {"YUFYE", 0}, {"WLYE", 0}});
        set.insert("BM_SP", {{"BM", "G1"}, {"MC", "主板"}, {"JP", "ZB"}, {"LB", "01"}, {"LSJ", 300}, {"QY_FLAG", "T"}});
        set.insert("BM_SP", {{"BM", "P1"}, {"MC", "手机"}, {"JP", "SJ"}, {"LB", "02"}, {"QY_FLAG", "T"}});
        set.insert("BM_GZMS", {{"BM", "01"}, {"MC", "不开机"}, {"JP", "BKJ"}});
        // Ten pieces in store 0101 at a cost of 20, 200 in all. The order must be taken in at that
        // store for the part to be found.
        set.insert("KC_KCDTB", {{"BMBM", "0101"}, {"CKBM", "010101"}, {"CKMC", "仓库"}, {"SPBM", "G1"}, {"KCSL", 10}, {"KYSL", 10},
                                {"KCJE", 200}, {"CBJJ", 20}});
        set.insert("WXD_ZB", {{"ID", "W0"}, {"RQ", QDateTime::currentDateTime().addDays(-1)}, {"BMBM", "0101"}, {"DWMC", "李四"},
                              {"LXDH", "13900002222"}, {"WXZT", "维修中"}, {"FCZT", "返厂中"}, {"QJZT", "未取件"}, {"SH", "F"}});
        RegisterPicker(EmployeePicker, PickerKey<CodeChoice, EmployeeQuery>::Function([this](QWidget *, const EmployeeQuery &query) {
                           askedEmployee = query;
                           return std::optional<CodeChoice>(CodeChoice{"E1", "王师傅"});
                       }));
        // The payment dialog as the cashier leaves it: 280 of the amount due in cash.
        RegisterPicker(PaymentDialog, PickerKey<Confirmed, PaymentQuery>::Function([this](QWidget *, const PaymentQuery &query) {
                           // Notes the kinds of the methods offered, so that the test can check
                           // which ones a repair order leaves out.
                           offeredKinds.clear();
                           for (bool more = query.methods->first(); more; more = query.methods->next())
                               offeredKinds << query.methods->field("LX").asInteger();
                           db::Dataset &header = *query.header;
                           header.edit();
                           header["SK"].setValue(280);
                           header["ZL"].setValue(0);
                           header["XJS"].setValue(280);
                           header["EJS"].setValue(280);
                           // What is left open is the amount due less 280: a 300 order keeps 20,
                           // the arrears throughRepair works with.
                           header["WJS"].setValue(header["YJS"].asFloat() - 280);
                           header.post();
                           query.lines->append();
                           query.lines->field("ID").setValue(header["ID"].value());
                           query.lines->field("XH").setValue(1);
                           query.lines->field("BM").setValue("01");
                           query.lines->field("SK").setValue(280);
                           query.lines->field("JSJE").setValue(280);
                           query.lines->post();
                           return std::optional<Confirmed>(Confirmed{});
                       }));
    }
    // Reads the table and not the board's datasets, so a match shows that the change was really
    // saved.
    QVariant value(const QString &id, const char *field)
    {
        return set.scalar(QStringLiteral("select %1 from WXD_ZB where ID=:id").arg(field), {{"id", id}});
    }
    double receivable() { return set.scalar("select YINSYE from BM_WLDW where BM='C1'").toDouble(); }

    testing::AccountSet set;
    EmployeeQuery askedEmployee;
    QList<int> offeredKinds;
};

// The board's current list on the row of the number.
void goTo(db::Dataset &list, const QString &id)
{
    // Stops with the dataset on the matching row. The buttons follow the current row, so tests
    // call this before checking or clicking them.
    for (bool more = list.first(); more; more = list.next()) {
        if (list["ID"].asString() == id)
            return;
    }
    QFAIL(qPrintable("no row " + id));
}

} // namespace

class TestFormSH_Main : public QObject {
    Q_OBJECT
private slots:
    // Runs before any Fixture is built. The order matters, because each Fixture then puts its own
    // two pickers over the registered ones.
    void initTestCase() { RegisterSales(); }

    void throughRepair_data() { testing::addKindRows(); }
    void throughRepair()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        TFormSH_Main board(nullptr);
        windowtests::showActive(board);
        QCOMPARE(board.SQL_WX.recordCount(), 1);
        // W0 is already under repair and away at the factory, so of these three buttons the one
        // for its return is the usable one.
        QVERIFY(!board.btStart->isEnabled() && board.btBack->isEnabled() && !board.btToFactory->isEnabled());
        onModal<TFormSH_InputDate>([](TFormSH_InputDate &prompt) {
            QCOMPARE(prompt.windowTitle(), QString("请输入返回日期"));
            prompt.btOK->click();
        });
        f.set.ui().clear();
        board.btBack->click();
        QCOMPARE(f.set.ui().texts(), QStringList{"您确信已经返回了吗?"});
        QCOMPARE(f.value("W0", "FCZT").toString(), QString("已返回"));
        QCOMPARE(f.value("W0", "FHRQ").toDate(), ServerToday);
        QVERIFY(!board.btBack->isEnabled() && !board.btToFactory->isEnabled()); // back once: not sent again

        QString id;
        // The number is taken from the window while it is open, since the test needs it to find
        // the new order in the lists afterwards.
        onModal<TFormSH_InputWXD>([&id](TFormSH_InputWXD &window) {
            id = window.Edit_ID->text();
            const int store = window.ComboBox_BM->findData("0101"); // the store that keeps the parts
            window.ComboBox_BM->setCurrentIndex(store);
            emit window.ComboBox_BM->activated(store);
            // Customer, article and fault are each found by their short code: ZS, SJ and BKJ are
            // the JP values of the rows in the fixture.
            windowtests::typeIntoBox(window.Edit_DWBM, "ZS");
            windowtests::typeIntoBox(window.Edit_SPBM, "SJ");
            windowtests::typeIntoBox(window.Edit_GZMS, "BKJ");
            window.btSave->click();
        });
        board.btAdd->click();
        QVERIFY(!id.isEmpty());
        QCOMPARE(board.SQL_WX.recordCount(), 2);
        goTo(board.SQL_WX, id);
        QVERIFY(board.btStart->isEnabled() && board.btToFactory->isEnabled() && !board.btFinish->isEnabled());

        // W0's telephone starts with 139 and the new order's customer has 138, so the filter
        // leaves one of the two rows. Clearing it brings both back.
        windowtests::typeIntoBox(board.Edit_Filter1, "139"); // the other order's telephone
        QCOMPARE(board.SQL_WX.recordCount(), 1);
        board.Edit_Filter1->clear();
        QCOMPARE(board.SQL_WX.recordCount(), 2);
        goTo(board.SQL_WX, id);

        board.btStart->click();
        QCOMPARE(f.askedEmployee.title, QString("维修人员"));
        QCOMPARE(f.value(id, "WXZT").toString(), QString("维修中"));
        QCOMPARE(f.value(id, "JBRMC").toString(), QString("王师傅"));
        QVERIFY(!board.btStart->isEnabled() && board.btFinish->isEnabled() && board.btParts->isEnabled());

        f.set.ui().clear();
        // Finishing needs the repair measures filled in. Taking parts fills them from the part's
        // name, so the same click works after the parts window.
        board.btFinish->click(); // no measures yet
        QCOMPARE(f.set.ui().texts(), QStringList{"还没有填写[维修措施]呢！"});
        onModal<TFormSH_GetGoods>([](TFormSH_GetGoods &window) {
            windowtests::typeIntoCell(window.DBGridEh1, "SPBM", "ZB");
            window.btSave->click();
        });
        board.btParts->click();
        // One piece of the ten in stock went into the repair.
        QCOMPARE(f.set.scalar("select KCSL from KC_KCDTB where SPBM='G1'").toDouble(), 9.0);
        QCOMPARE(board.Edit_WXCS->text(), QString("更换[主板]等配件"));
        f.set.ui().clear();
        board.btFinish->click(); // Yes preselected
        QCOMPARE(f.set.ui().texts(), QStringList{"您确信已经完成维修工作了吗?"});
        QCOMPARE(f.value(id, "WXZT").toString(), QString("已完工"));
        QCOMPARE(board.SQL_WX.recordCount(), 1);

        board.PageControl1->setCurrentIndex(1);
        QCOMPARE(board.SQL_QJ.recordCount(), 1);
        QVERIFY(board.btCollect->isEnabled() && board.btCredit->isEnabled());
        // The payment dialog reports success with 280 of 300 paid. The collection is still
        // refused, because the remaining 20 needs the arrears right, and the order stays
        // uncollected.
        f.set.loginEmployee("E9", "收银员", {}, {}, {}, {}, {}); // no arrears right
        f.set.ui().clear();
        board.btCollect->click(); // 280 of 300
        QCOMPARE(f.set.ui().texts(), QStringList{"有欠款，不能取件！"});
        QCOMPARE(f.value(id, "QJZT").toString(), QString("未取件"));
        // Kinds 2, 4 and 8, which are stored value cards, vouchers and points in the other test's
        // list, must not be offered for a repair.
        QCOMPARE(f.offeredKinds.contains(2) || f.offeredKinds.contains(4) || f.offeredKinds.contains(8), false);
        f.set.loginAdmin();
        f.set.ui().answer(ui::Answer::Yes);
        board.btCollect->click();
        QCOMPARE(f.value(id, "QJZT").toString(), QString("已取件"));
        QCOMPARE(f.value(id, "SH").toString(), QString("T"));
        QCOMPARE(f.value(id, "SKQZ").toDate(), ServerToday);
        // The 20 left unpaid is now owed by the customer, starting from a balance of 0.
        QCOMPARE(f.receivable(), 20.0);
        QCOMPARE(board.SQL_QJ.recordCount(), 0);

        board.PageControl1->setCurrentIndex(2);
        board.ComboBox_Period->setCurrentIndex(board.ComboBox_Period->findText("本年"));
        emit board.ComboBox_Period->activated(board.ComboBox_Period->currentIndex());
        QCOMPARE(board.DateTimePicker1->date(), QDate(ServerToday.year(), 1, 1));
        board.btQuery->click();
        goTo(board.SQL_CX, id);
        // recNo() counts from 1 and the grid's rows from 0, hence the minus one. A collected order
        // with an open amount is shown in red.
        QCOMPARE(board.DBGridEh3->rowForeground()(board.SQL_CX.recNo() - 1), QColor(Qt::red));
        QVERIFY(board.btCancelCollect->isEnabled());
        QCOMPARE(board.DBGridEh3->footerText(board.DBGridEh3->columnOf("WJS")).trimmed(), QString("20.00"));
        if (!testing::ScreenshotFolder().isEmpty() && kind == db::SQLite)
            QVERIFY(testing::SaveScreenshot(board, "FormSH_Main")); // for the record
        f.set.ui().clear();
        f.set.ui().answer(ui::Answer::Yes);
        board.btCancelCollect->click();
        QCOMPARE(f.set.ui().texts(), QStringList{"您确信要取消取件(即恢复至未取件状态)吗?"});
        QCOMPARE(f.value(id, "QJZT").toString(), QString("未取件"));
        // Cancelling takes the debt back as well: the 20 booked at collection is gone.
        QCOMPARE(f.receivable(), 0.0);
    }

    // On credit the whole amount stays open: the arrears right is needed, No is preselected.
    void creditCollection()
    {
        Fixture f(db::SQLite);
        // The order is inserted finished and uncollected with 300 due, so the test can start on
        // the collection page without going through a repair.
        f.set.insert("WXD_ZB", {{"ID", "W5"}, {"RQ", QDateTime::currentDateTime()}, {"BMBM", "0101"}, {"DWBM", "C1"}, {"DWMC", "张三"},
                                {"WXZT", "已完工"}, {"FCZT", "未返厂"}, {"QJZT", "未取件"}, {"SH", "F"}, {"YJS", 300}, {"WJS", 300}});
        TFormSH_Main board(nullptr);
        windowtests::showActive(board);
        board.PageControl1->setCurrentIndex(1);
        QCOMPARE(board.SQL_QJ.recordCount(), 1);
        QString costWindow;
        onModal<TFormSH_GetGoods>([&costWindow](TFormSH_GetGoods &window) {
            // A finished order's parts can be looked at but not changed, which shows in the hidden
            // save button.
            costWindow = window.btSave->isHidden() ? "read-only" : "editable";
            window.btExit->click();
        });
        board.btCost2->click(); // 费用明细
        QCOMPARE(costWindow, QString("read-only"));
        f.set.loginEmployee("E9", "收银员", {}, {}, {}, {}, {});
        f.set.ui().clear();
        // Without the right the refusal comes before any question, so the message list holds
        // nothing else.
        board.btCredit->click();
        QCOMPARE(f.set.ui().texts(), QStringList{"有欠款，不能取件！"});
        // The same employee logs in again, now with the arrears right. The right's name is passed
        // in quotes, as an entry of a list.
        f.set.loginEmployee("E9", "收银员", {}, {}, {}, {}, "'POS_AllowArrears'");
        f.set.ui().clear();
        // No answer is queued, so the question gets its preselected one. With No as the default,
        // nothing is collected until the test answers Yes.
        board.btCredit->click(); // No, the preselected answer
        QCOMPARE(f.set.ui().texts(), QStringList{"您确信要欠款取件吗?"});
        QVERIFY(f.set.ui().shown().last().flags & ui::DefaultButton2);
        QCOMPARE(f.value("W5", "QJZT").toString(), QString("未取件"));
        f.set.ui().answer(ui::Answer::Yes);
        board.btCredit->click();
        QCOMPARE(f.value("W5", "QJZT").toString(), QString("已取件"));
        QCOMPARE(f.value("W5", "SHR").toString(), QString("收银员"));
        // No payment is made here, so the whole 300 becomes the customer's debt, against 20 in the
        // test with a part payment.
        QCOMPARE(f.receivable(), 300.0);
        QCOMPARE(board.SQL_QJ.recordCount(), 0);
    }
};

QTEST_MAIN(TestFormSH_Main)
#include "tst_formsh_main.moc"
