// Held sales: the hold and its checks, the list within its limits and period, the filter, the
// maker of a recalled sale, and the window TFormXS_TD driven offscreen through its controls.
#include "CounterFixture.h"

#include "checkout/forms/CheckoutModule.h"
#include "checkout/HeldSales.h"
#include "checkout/forms/FormXS_TD.h"
#include "platform/grid/DataGrid.h"
#include "testing/TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

using namespace counter;

namespace {

// Held sales of two cashiers and departments, one from yesterday and one posted.
void addSales(testing::AccountSet &set)
{
    // All rows of one day share this single RQ, so the order the tests expect within a day comes
    // from the ID, descending: B12, A3, A2, A1.
    const QDateTime now(ServerToday, QTime(9, 30));
    // Each row differs in one respect that a test relies on. The digits 12 sit in another column
    // each time: A1's customer, A2's quantity, A3's amount, B12's number. A4 has another maker, A5
    // another department, A6 is from yesterday and A7 is approved.
    const struct {
        const char *id, *maker, *dept, *customer, *salesperson, *approved;
        double quantity, amount;
        int daysBack;
    } rows[] = {
        {"A1", "收银员", "D1", "客户12号", "小王", "F", 3, 30, 0},
        {"A2", "收银员", "D1", "散客", "小李", "F", 12, 40, 0},
        {"A3", "收银员", "D1", "散客", "小李", "F", 5, 12, 0},
        {"A4", "别人", "D1", "散客", "小李", "F", 1, 1, 0},
        {"A5", "收银员", "D2", "散客", "小李", "F", 1, 1, 0},
        {"A6", "收银员", "D1", "散客", "小李", "F", 1, 1, 1},
        {"A7", "收银员", "D1", "散客", "小李", "T", 1, 1, 0},
        {"B12", "收银员", "D1", "散客", "小李", "F", 2, 2, 0},
    };
    for (const auto &row : rows)
        set.insert("XSD_ZB", {{"ID", row.id}, {"RQ", now.addDays(-row.daysBack)}, {"ZDR", row.maker}, {"BMBM", row.dept},
                              {"DWMC", row.customer}, {"JBRMC", row.salesperson}, {"SH", row.approved},
                              {"ZSL", row.quantity}, {"ZJE", row.amount}});
}

// Collects the IDs in the list's own order. It walks the dataset itself, so the current record has
// moved afterwards; an empty list gives no IDs.
QStringList ids(db::Dataset &list)
{
    QStringList values;
    for (bool more = list.first(); more; more = list.next())
        values << list["ID"].asString();
    return values;
}

// The name equals the ZDR of the cashier's own rows and D1 their BMBM, so with both limits on
// today's list is A1, A2, A3 and B12.
void loginCashier(testing::AccountSet &set)
{
    set.loginEmployee("E9", "收银员", "0009", {}, "'XSD1','XSD2','XSD5','XSD6'");
    CurrentOperatorDept = "D1";
}

} // namespace

class TestHeldSales : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again for each data row, so every run
    // starts from useSettings().
    void init() { useSettings(); }

    void holdWithoutLines_data() { testing::addKindRows(); }
    void holdWithoutLines()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        Sale sale(set.connection(), NextDocNumber(DeliveryKind));
        sale.lines.edit();
        // An emptied goods code makes the only edited line count as no line at all.
        sale.lines["SPBM"].setValue(QString());
        sale.lines.post();
        // A refused hold must leave no trace: one message, no header row in XSD_ZB, and isNew
        // still set, so the sale on screen remains an unsaved one.
        QVERIFY(!HoldSale(nullptr, sale.sale));
        QCOMPARE(set.ui().texts(), QStringList{"还没有填写商品明细呢！"});
        QCOMPARE(set.scalar("select count(*) from XSD_ZB").toInt(), 0);
        QVERIFY(sale.input.isNew);
    }

    void list_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("ownOnly");
        QTest::addColumn<bool>("ownDept");
        QTest::addColumn<int>("daysBack");
        QTest::addColumn<QStringList>("listed");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            // Traced over the rows: A4 falls to the own limit, A5 to the department limit, A6 to
            // the period and A7 because it is approved.
            QTest::newRow(qPrintable(prefix + "own and department")) << kind << true << true << 0 << QStringList{"B12", "A3", "A2", "A1"};
            QTest::newRow(qPrintable(prefix + "boxes cleared")) << kind << false << false << 0
                                                                << QStringList{"B12", "A5", "A4", "A3", "A2", "A1"};
            // A6 comes first although IDs run downwards: the older day leads, and only within one
            // day does the higher ID come first.
            QTest::newRow(qPrintable(prefix + "from yesterday")) << kind << true << true << 1
                                                                 << QStringList{"A6", "B12", "A3", "A2", "A1"};
        }
    }
    void list()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, ownOnly);
        QFETCH(bool, ownDept);
        QFETCH(int, daysBack);
        QFETCH(QStringList, listed);
        testing::AccountSet set(kind);
        addSales(set);
        loginCashier(set);
        db::Dataset list(&set.connection());
        // Both ends of the period count. With daysBack 0 they are the same date, and the sales of
        // 9:30 that day must still be listed.
        VERIFY_OK(OpenHeldSales(list, ServerToday.addDays(-daysBack), ServerToday, {ownOnly, ownDept}));
        QCOMPARE(ids(list), listed);
    }

    void filter_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("listed");
        // 全部 searches texts and figures together, so one "12" finds four sales, each through a
        // different column.
        QTest::newRow("全部: texts and figures") << "全部" << "12" << QStringList{"B12", "A3", "A2", "A1"};
        QTest::newRow("全部: salesperson") << "全部" << "小王" << QStringList{"A1"};
        QTest::newRow("单号") << "单号" << "12" << QStringList{"B12"};
        QTest::newRow("客户") << "客户" << "12" << QStringList{"A1"};
        QTest::newRow("总数量") << "总数量" << "12" << QStringList{"A2"};
        QTest::newRow("总金额") << "总金额" << "12" << QStringList{"A3"};
        // A text that is no number matches nothing in a figure column; it neither fails nor lifts
        // the filter.
        QTest::newRow("总金额, no number") << "总金额" << "十二" << QStringList();
        // An empty text lifts the filter whatever item is chosen.
        QTest::newRow("empty text") << "客户" << "" << QStringList{"B12", "A3", "A2", "A1"};
    }
    void filter()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(QStringList, listed);
        testing::AccountSet set(db::SQLite);
        addSales(set);
        loginCashier(set);
        db::Dataset list(&set.connection());
        // The empty braces leave both limits at their defaults, which are on: A4 and A5 are
        // missing even from the row with an empty text.
        VERIFY_OK(OpenHeldSales(list, ServerToday, ServerToday, {}));
        list.setFilter(HeldSalesFilter(item, text));
        QCOMPARE(ids(list), listed);
    }

    // A sale held by another cashier becomes the recalling operator's once saved again.
    void recalledSaleMaker_data() { testing::addKindRows(); }
    void recalledSaleMaker()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        const QString id = NextDocNumber(DeliveryKind);
        set.loginEmployee("E8", "甲收银", "0008", {}, "'XSD5','XSD6'");
        {
            Sale held(set.connection(), id);
            QVERIFY(HoldSale(nullptr, held.sale));
        }
        set.loginEmployee("E9", "乙收银", "0009", {}, "'XSD5','XSD6'");
        // The first Sale is already destroyed and the second cashier logged in, so this one reads
        // the stored sale under the same number.
        Sale recalled(set.connection(), id, "K1", 0, true);
        // This has to come before the second hold, because the header loaded from the database
        // still names 甲收银 as its maker.
        TakeOverRecalledSale(recalled.header);
        QVERIFY(HoldSale(nullptr, recalled.sale));
        QCOMPARE(set.scalar("select ZDR from XSD_ZB where ID=:id", {{"id", id}}).toString(), QString("乙收银"));
    }

    // The window: its remembered boxes, the list of today, the filter typed, the arrow into the
    // list and Enter choosing; Esc gives nothing; closing remembers the boxes.
    void window()
    {
        testing::AccountSet set(db::SQLite);
        addSales(set);
        loginCashier(set);
        // Written before the window is built, since the constructor reads it: CheckBox2 opens
        // cleared and A5 of department D2 is listed, while A4 stays out through CheckBox1.
        DefaultIni->writeBool("Public", "LIMIT_BM", false);
        {
            TFormXS_TD form;
            QCOMPARE(form.windowTitle(), QString("提单(操作员：收银员)"));
            QVERIFY(form.CheckBox1->isChecked());
            QVERIFY(!form.CheckBox2->isChecked());
            QCOMPARE(form.DateTimePicker1->date(), ServerToday);
            QCOMPARE(ids(form.SQL_TD), (QStringList{"B12", "A5", "A3", "A2", "A1"}));
            QCOMPARE(form.ComboBox_FilterItems->currentText(), QString("全部"));
            QCOMPARE(form.DBGridEh1->model()->index(0, 0).data().toString(),
                     QDateTime(ServerToday, QTime(9, 30)).toString("yyyy-MM-dd hh:mm:ss"));
            form.show();
            // Keyboard focus is only settled once the window is exposed, so the focus checks and
            // typed keys have to wait for it.
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QCOMPARE(QApplication::focusWidget(), form.Edit_FilterContent);
            QTest::keyClicks(form.Edit_FilterContent, "12");
            QCOMPARE(form.SQL_TD.recordCount(), 4);
            form.ComboBox_FilterItems->setCurrentText("总数量");
            // Changing the item clears the text; otherwise the next keys would append and filter
            // for "1212".
            QCOMPARE(form.Edit_FilterContent->text(), QString());
            QTest::keyClicks(form.Edit_FilterContent, "12");
            QCOMPARE(ids(form.SQL_TD), QStringList{"A2"});
            QTest::keyClick(form.Edit_FilterContent, Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), form.DBGridEh1);
            // a preset sets the period; the list is read by 汇总
            form.ComboBox_sd->setCurrentText("昨天");
            // Qt emits textActivated only for a choice made by the user, not for setCurrentText,
            // so the test emits it itself.
            emit form.ComboBox_sd->textActivated("昨天"); // as the operator's choice
            QCOMPARE(form.DateTimePicker1->date(), ServerToday.addDays(-1));
            // Yesterday holds only A6 with quantity 1, so a list read again would be empty here;
            // A2 proves that the preset moved the dates alone.
            QCOMPARE(ids(form.SQL_TD), QStringList{"A2"});
            form.DateTimePicker1->setDate(ServerToday.addDays(-1));
            form.DateTimePicker2->setDate(ServerToday);
            form.tbHZ->click();
            QCOMPARE(ids(form.SQL_TD), QStringList{"A2"}); // the filter still holds
            form.ComboBox_FilterItems->setCurrentText("全部");
            // A6 appears only now that the filter is gone, which shows that 汇总 did read both days.
            QCOMPARE(ids(form.SQL_TD), (QStringList{"A6", "B12", "A5", "A3", "A2", "A1"}));
            form.ComboBox_FilterItems->setCurrentText("总数量");
            // Filtering down to A2 leaves Enter a single row to choose.
            QTest::keyClicks(form.Edit_FilterContent, "12");
            form.DBGridEh1->setFocus();
            form.CheckBox2->setChecked(true);
            QTest::keyClick(form.DBGridEh1, Qt::Key_Return);
            QCOMPARE(form.result(), int(QDialog::Accepted));
            QCOMPARE(form.ChosenId(), QString("A2"));
        }
        // Read after the window is gone. The stored value was false and so is the fallback, so
        // only the window itself can have written true.
        QVERIFY(DefaultIni->readBool("Public", "LIMIT_BM", false));
        {
            TFormXS_TD form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QTest::keyClick(form.Edit_FilterContent, Qt::Key_Escape);
            QCOMPARE(form.result(), int(QDialog::Rejected));
            // The list had rows, yet a cancelled window must not hand out its current one.
            QCOMPARE(form.ChosenId(), QString());
        }
        // the window as the counter program registers it, with the payment the counter needs
        RegisterCheckout();
        QVERIFY(FindPicker(PaymentDialog));
        // ChooseHeldSale blocks in its own event loop, so the click must be queued beforehand; it
        // runs once the modal window is up.
        QTimer::singleShot(0, [] {
            if (auto *form = qobject_cast<TFormXS_TD *>(QApplication::activeModalWidget()))
                form->tbChoiceClick();
        });
        // Nothing moved in the list, so the choice falls on its first row, B12.
        QCOMPARE(ChooseHeldSale(nullptr), QString("B12"));
    }
};

QTEST_MAIN(TestHeldSales)
#include "tst_heldsales.moc"
