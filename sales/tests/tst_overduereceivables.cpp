// A customer's overdue receivables on both kinds, and the window that lists them before a sale,
// driven offscreen through its buttons.
#include "core/DataModule.h"
#include "platform/grid/DataGrid.h"
#include "sales/OverdueReceivables.h"
#include "sales/forms/FormCX_CQWFKJL.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Fixed reference day. The due dates below are set around it and the window test copies it into
// ServerToday, so results don't depend on the day the test runs.
const QDate Today(2024, 5, 9);

// Writes one sale with a fixed total of 100 and derives the settled part from the open one: open
// 20 stores EJS 80 and WJS 20, open 0 gives a fully settled sale. The defaults make an approved
// sale of customer D1.
void addSale(testing::AccountSet &set, const QString &id, const QDate &date, const QDate &due, double open,
             const QString &customer = "D1", const QString &approved = "T")
{
    set.insert("XSD_ZB", {{"ID", id}, {"RQ", date.startOfDay()}, {"DWBM", customer}, {"SH", approved},
                          {"SKQZ", due.startOfDay()}, {"YJS", 100}, {"EJS", 100 - open}, {"WJS", open},
                          {"BMMC", "门店"}, {"JBRMC", "张三"}, {"ZY", QString("销售[" + id + "]")}});
}

// An opening item takes two rows under one ID: the approved header with the document date, and a
// line with customer D1, the kind of account, the open amount and its own due date.
void addOpening(testing::AccountSet &set, const QString &id, const QDate &date, const QDate &due, double open,
                const QString &kind = "应收账款")
{
    set.insert("QCWLD_ZB", {{"ID", id}, {"RQ", date.startOfDay()}, {"SH", "T"}});
    set.insert("QCWLD_MX", {{"ID", id}, {"XH", 1}, {"DWBM", "D1"}, {"KXLX", kind}, {"YJS", open}, {"EJS", 0},
                            {"WJS", open}, {"JSQZ", due.startOfDay()}, {"BZ", "期初"}});
}

// Reduces the items to their numbers in the order returned, so one comparison checks both
// selection and sorting.
QStringList numbers(const QList<OverdueItem> &items)
{
    QStringList ids;
    for (const OverdueItem &item : items)
        ids << item.number;
    return ids;
}

// Clicks the named button of the modal window once it is up.
void clickInModal(const QString &button)
{
    // The zero timer is only queued here and fires once an event loop runs, which is the modal
    // window's own loop. If no modal window is up by then, nothing is clicked.
    QTimer::singleShot(0, [button] {
        if (QWidget *modal = QApplication::activeModalWidget())
            if (auto *target = modal->findChild<QPushButton *>(button))
                target->click();
    });
}

} // namespace

// Qt Test runs a slot once per row of its _data partner, so the same checks run on both database
// kinds, each run with a fresh AccountSet.
class TestOverdueReceivables : public QObject {
    Q_OBJECT
private slots:
    // Due today counts, tomorrow not; settled, unapproved, other customers' and payable items
    // never; opening items come first.
    void listsWhatIsDue_data() { testing::addKindRows(); }
    void listsWhatIsDue()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // Each rejected row below breaks exactly one condition, so a lost filter shows up as that
        // row's number in the list. S3 is due on the reference day itself and S2 one day later,
        // which pins the boundary.
        addSale(set, "S3", QDate(2023, 4, 1), Today, 20);
        addSale(set, "S2", QDate(2023, 3, 1), Today.addDays(1), 20);
        addSale(set, "S1", QDate(2023, 2, 1), QDate(2024, 1, 1), 0);
        addSale(set, "S0", QDate(2023, 2, 1), QDate(2024, 1, 1), 5, "D1", "F");
        addSale(set, "X1", QDate(2023, 2, 1), QDate(2024, 1, 1), 5, "D2");
        addOpening(set, "Q1", QDate(2022, 12, 31), QDate(2023, 1, 31), 30);
        addOpening(set, "Q2", QDate(2022, 12, 31), QDate(2023, 1, 31), 30, "应付账款");
        const Result<QList<OverdueItem>> items = ReadOverdueReceivables(set.connection(), "D1", Today);
        VERIFY_OK(items);
        QCOMPARE(numbers(items.value()), QStringList({"Q1", "S3"}));
        const OverdueItem &sale = items->at(1);
        QCOMPARE(sale.kindName(), QString("销售出库单"));
        QCOMPARE(sale.due, Today);
        COMPARE_EXACT(sale.open, 20);
        QCOMPARE(items->at(0).kindName(), QString("期初往来余额单"));
        QCOMPARE(items->at(0).remark, QString("期初"));
    }

    // An approved opening document of this year starts the period: older sales go, the opening
    // items dated at its start stay.
    void openingOfThisYearHidesOlderSales_data() { testing::addKindRows(); }
    void openingOfThisYearHidesOlderSales()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // Overdue since 5 January and still open, so only its date before the opening document of
        // 1 January 2024 keeps it out.
        addSale(set, "OLD", QDate(2023, 12, 30), QDate(2024, 1, 5), 20);
        addSale(set, "NEW", QDate(2024, 2, 1), QDate(2024, 3, 1), 20);
        addOpening(set, "Q24", QDate(2024, 1, 1), QDate(2024, 2, 1), 30);
        const Result<QList<OverdueItem>> items = ReadOverdueReceivables(set.connection(), "D1", Today);
        VERIFY_OK(items);
        QCOMPARE(numbers(items.value()), QStringList({"Q24", "NEW"}));
    }

    // The window: none found, no window; found, footer and caption; without CQWFKKHXS only
    // 停止销售; 继续销售 lets the sale go on.
    void window_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("goesOn");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "continue")) << kind << "'CQWFKKHXS'" << "btContinue" << true;
            QTest::newRow(qPrintable(k + "stop")) << kind << "'CQWFKKHXS'" << "btStop" << false;
            // Without the right btContinue is hidden, so this row can only press btStop.
            QTest::newRow(qPrintable(k + "no right")) << kind << "" << "btStop" << false;
        }
    }
    void window()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, rights);
        QFETCH(QString, button);
        QFETCH(bool, goesOn);
        testing::AccountSet set(kind);
        set.loginEmployee("0101", "李四", "11", {}, {}, {}, rights);
        // OverdueCheckAllowsSale takes no date, so the day is set through this global before the
        // first call.
        ServerToday = Today;
        // No click is queued here: a window opened by mistake would wait with nobody to close it.
        QVERIFY(OverdueCheckAllowsSale(nullptr, "D1", "经销商甲")); // nothing overdue: no window
        addSale(set, "S3", QDate(2023, 4, 1), Today, 20);
        addSale(set, "S4", QDate(2023, 4, 2), Today, 15);

        // Built directly and not run modally, so its caption, buttons and grid can be read without
        // an event loop.
        const auto form = TFormCX_CQWFKJL::CreateForCustomer(nullptr, "D1", "经销商甲");
        QVERIFY(form->HasRows());
        QCOMPARE(form->windowTitle(), QString("客户超期未付款记录-经销商甲"));
        // The form is never shown, so isVisible() would be false for both buttons; isVisibleTo()
        // tells whether the button would appear along with its form.
        QCOMPARE(form->btContinue->isVisibleTo(form.get()), !rights.isEmpty());
        grid::DataGrid &grid = *form->DBGridEh1;
        QCOMPARE(grid.footerText(grid.columnOf("ID")), QString("合计(记录:2)"));
        // 20 + 15 from S3 and S4.
        QCOMPARE(grid.footerText(grid.columnOf("WJS")), QString("35.00"));
        QVERIFY(!grid.isColumnVisible(grid.columnOf("SORT")));
        QCOMPARE(form->SQL_Items.recNo(), 1);

        // Must be queued before the call below, which doesn't return until the window is closed.
        clickInModal(button);
        QCOMPARE(OverdueCheckAllowsSale(nullptr, "D1", "经销商甲"), goesOn);
        QVERIFY(set.ui().texts().isEmpty());
    }
};

QTEST_MAIN(TestOverdueReceivables)
#include "tst_overduereceivables.moc"
