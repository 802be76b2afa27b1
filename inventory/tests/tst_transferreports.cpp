// The transfer and lending reports on shipped account sets of both kinds: transfers by goods
// between the sides chosen, the operator's departments bounding the target only; goods borrowed
// and lent in the period, cumulatively and outstanding, the twins as rows of one table; the
// condition bound. Transfers, other receipts and issues are written as rows of their dictionary
// tables, as their approvals leave them.
#include "core/ListFillers.h"
#include "core/QueryConditions.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "inventory/TransferReports.h"
#include "inventory/forms/FormKc109.h"
#include "inventory/forms/FormKcLending.h"
#include "inventory/forms/InventoryModule.h"
#include "masterdata/ProductRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportTemplate.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/DatasetRows.h"
#include "testing/GridTexts.h"
#include "testing/ReportChecks.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Makes the type usable as a test data column, where values travel inside the meta type system.
// The declaration has to stand outside the namespace and before the first addColumn or QFETCH of
// the type.
Q_DECLARE_METATYPE(TransferSide)

namespace {

const QDate First(2024, 3, 1);
const QDate Last(2024, 3, 31);
// The four moments follow from the period, March 2024: this one is 10 March, the next one 10
// February. The last is 1 April at midnight, the first instant outside, so it catches a period end
// that is taken one step too far.
const QDateTime Within(First.addDays(9), QTime(10, 0));
const QDateTime Before(First.addDays(-20), QTime(10, 0));
const QDateTime After = Last.addDays(1).startOfDay();

// A transfer with a single line. Source and target are written as "department/warehouse", for
// example "0101/010102". The two states default to "T", so a test names them only when it needs an
// unapproved or unconfirmed document.
struct Transfer {
    QString id;
    QDateTime when;
    QString source;          // department/warehouse
    QString target;
    QString goods;
    double quantity, amount, cost;
    QString approved = "T";
    QString confirmed = "T";
};

class Stock {
public:
    // All goods are put into one category of their own, "T1", so a filter on another category has
    // to leave the report empty. SX01 holds a text for each goods item that the export check looks
    // for.
    explicit Stock(int kind) : set(kind, testing::BaseData::Formal)
    {
        set.insert("BM_SPLB", {{"BM", "T1"}, {"MC", "测试类"}, {"FL", "*"}, {"CC", 0}, {"QY_FLAG", "T"}});
        for (const QString &code : QStringList{"G1", "G2", "G3", "G9"})
            set.insert("BM_SP", {{"BM", code}, {"MC", QString("商品" + code)}, {"LB", "T1"}, {"JLDW", "个"},
                                 {"SX01", QString("红" + code)}, {"QY_FLAG", "T"}});
    }

    void transfer(const Transfer &t)
    {
        // Both parts of each side are read by position, so a side without the slash would run past
        // the end of the list.
        const QStringList from = t.source.split('/'), to = t.target.split('/');
        set.insert("DBD_ZB", {{"ID", t.id}, {"RQ", t.when}, {"DCBMBM", from[0]}, {"DCCKBM", from[1]}, {"DRBMBM", to[0]},
                              {"DRCKBM", to[1]}, {"SH", t.approved}, {"QR", t.confirmed}});
        // The last column is derived, amount less cost: 50 - 40 = 10. It cannot contradict the
        // other two, whatever a test passes. The document has one line, so a second line of goods
        // needs another transfer with its own number.
        set.insert("DBD_MX", {{"ID", t.id}, {"XH", 1}, {"SPBM", t.goods}, {"SL", t.quantity}, {"JE", t.amount},
                              {"DBCB", t.cost}, {"DBCE", t.amount - t.cost}});
    }

    // An other receipt ("ORD") or issue ("OCD") of the type with one line.
    void stockDocument(const QString &kind, const QString &type, const QDateTime &when, const QString &goods, double quantity,
                       const QString &dept = "0101", const QString &partner = "P1", const QString &approved = "T")
    {
        // The running number is shared by both kinds of document, so a test can write as many as
        // it likes without choosing numbers. The warehouse is the department code followed by
        // "01": "0101" gives "010101".
        const QString id = kind + QString::number(++m_number);
        set.insert(QString(kind + "_ZB"), {{"ID", id}, {"RQ", when}, {"BMBM", dept}, {"CKBM", QString(dept + "01")},
                                          {"DWBM", partner}, {"DWMC", QString("单位" + partner)}, {"JBRBM", "E1"},
                                          {"JBRMC", "张三"}, {"LX", type}, {"SH", approved}});
        set.insert(QString(kind + "_MX"), {{"ID", id}, {"XH", 1}, {"SPBM", goods}, {"SL", quantity}});
    }
    // An opening document has type "0" and a settling one type "1". Which document kind each is
    // comes from the report description, so the same test data can be written for either twin.
    void opened(const LendingReport &report, const QDateTime &when, const QString &goods, double quantity,
                const QString &dept = "0101")
    {
        stockDocument(report.openingKind, "0", when, goods, quantity, dept);
    }
    void settled(const LendingReport &report, const QDateTime &when, const QString &goods, double quantity)
    {
        stockDocument(report.settlingKind, "1", when, goods, quantity);
    }

    testing::AccountSet set;
    // The dataset has no connection of its own. The tests declare the report's fields on it first
    // and then let the fill routine, which is given the connection, put the rows in.
    db::Dataset rows;

private:
    int m_number = 0;
};

ReportRun lendingRun(const QString &dept = AllCode, const QString &category = AllCode)
{
    // The period is fixed to March, while department and category default to 全部. The remaining
    // parts stay empty, and the condition test sets the extra condition on the returned run.
    return {{First, Last}, dept, {}, category, {}};
}

const LendingReport &reportOf(const QString &windowClass)
{
    // The test data carries the window class as text, and this turns it back into the report. Any
    // other text gives the report of lent goods, so data rows have to use a class name taken from
    // one of the two.
    return windowClass == QLatin1String(BorrowedGoodsReport().windowClass) ? BorrowedGoodsReport() : LentGoodsReport();
}
const LendingReport &twinOf(const LendingReport &report)
{
    // The comparison is by address, not by content. It works as long as each of the two functions
    // returns a reference to the same object on every call.
    return &report == &BorrowedGoodsReport() ? LentGoodsReport() : BorrowedGoodsReport();
}

QStringList lendingFields(const LendingReport &report)
{
    // The order fixes how the expected rows read: code, name, opened and settled in the period,
    // opened and settled in total, outstanding. The column names differ between the twins and
    // therefore come from the description.
    return {"SPBM", "SPMC", report.periodOpened.field, report.periodSettled.field, report.totalOpened.field,
            report.totalSettled.field, report.outstanding.field};
}

const auto shown = &testing::RowsAsText;
const auto gridColumn = &testing::GridColumnTexts;

void click(QToolButton *button)
{
    // The click goes through the widget's mouse handling, so a disabled button does not react, as
    // it would not for a user.
    QTest::mouseClick(button, Qt::LeftButton);
}

void choose(QComboBox *box, const QString &code)
{
    // Changing the index sends the box's change signal, on which the dependent warehouse box
    // relies. A code that is not in the list gives -1 and clears the choice, so the check that
    // follows fails rather than testing the old choice.
    box->setCurrentIndex(box->findData(code));
}

QStringList codesOf(const QComboBox *box)
{
    QStringList codes;
    for (int i = 0; i < box->count(); ++i)
        codes << box->itemData(i).toString();
    return codes;
}

QStringList titlesOf(grid::DataGrid &grid)
{
    QStringList titles;
    // Hidden columns are skipped, so the positions in the result are those of the visible columns,
    // not of the model.
    for (int column = 0; column < grid.model()->columnCount(); ++column)
        if (grid.isColumnVisible(column))
            titles << grid.model()->headerData(column, Qt::Horizontal).toString();
    return titles;
}

// The window the menu item opens, the period chosen.
template <class Window>
Window *openedFromMenu(const QString &item)
{
    // An unknown menu item or a window of another class gives null, and the tests check for that
    // before they go on. On success the period is set here, so the callers only choose
    // departments.
    const MenuOpener *opener = FindMenuOpener(item);
    auto *window = opener ? qobject_cast<Window *>(ShowChildWindow(opener->windowClass)) : nullptr;
    if (window) {
        window->resize(1100, 500);
        window->DateTimePicker1->setDate(First);
        window->DateTimePicker2->setDate(Last);
    }
    return window;
}

QString pageText(const report::ScriptedOutput &output)
{
    // Takes the first page of the first output. Missing records or pages give an empty text
    // instead of an assertion. A test that prints more than once reads the later records itself.
    return output.records().value(0).pageTexts.value(0).join('|');
}

void addTwinRows()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("report");
    testing::forEachKind([](int kind, const QString &name) {
        // Each database kind gets one row per report, so the tests using this run for both twins.
        // The row name includes the window class, which tells in a failure which twin it was.
        for (const LendingReport *report : {&BorrowedGoodsReport(), &LentGoodsReport()})
            QTest::newRow(qPrintable(name + " " + report->windowClass)) << kind << QString(report->windowClass);
    });
}

} // namespace

// The quantity and scope tests call the fill routines directly on both database kinds. The window
// tests below them use SQLite and work through the controls, checking what the grid, the print and
// the export show.
class TestTransferReports : public QObject {
    Q_OBJECT
private slots:
    // Opened 10 before the period and 4 within, 6 settled within: 4, 6, 14, 6, 8 outstanding;
    // a loan settled before the period shows only its cumulative quantities; a settlement
    // without a loan stands negative. Unapproved documents, documents after the period, those
    // of the other type and the twin report's documents are never counted.
    void lendingQuantities_data() { addTwinRows(); }
    void lendingQuantities()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, report);
        const LendingReport &lending = reportOf(report);
        Stock s(kind);
        s.opened(lending, Before, "G1", 10);
        s.opened(lending, Within, "G1", 4);
        s.settled(lending, Within, "G1", 6);
        s.opened(lending, Before, "G2", 5);
        s.settled(lending, Before.addDays(1), "G2", 5);
        // This settlement is at 16:00 on the last day. It counts only if the period reaches to the
        // end of that day and not to its midnight start.
        s.settled(lending, QDateTime(Last, QTime(16, 0)), "G3", 3);
        // The quantities of documents that must not count are large on purpose: 100 for the
        // unapproved and 1000 for those after the period. A wrongly included one would stand out
        // in the sums.
        s.stockDocument(lending.openingKind, "0", Within, "G1", 100, "0101", "P1", "F");
        s.stockDocument(lending.settlingKind, "1", Within, "G1", 100, "0101", "P1", "F");
        s.opened(lending, After, "G1", 1000);
        s.settled(lending, After, "G1", 1000);
        const LendingReport &twin = twinOf(lending);
        // The twin's documents use goods G9, which nothing else in this test does. If the reports
        // mixed their tables, an additional row would appear.
        s.opened(twin, Within, "G9", 7);
        s.settled(twin, Within, "G9", 2);
        DeclareLendingReportFields(s.rows, lending);
        VERIFY_OK(FillLendingReport(s.set.connection(), s.rows, lending, lendingRun()));
        // After the fill the dataset stands on the first row, which in these reports is the totals
        // row.
        QCOMPARE(s.rows.recNo(), 1);
        // For G1 the total is 10 + 4 = 14, less 6 leaves 8. The totals row adds each column:
        // settled 6 + 3 = 9, opened in total 14 + 5 = 19, settled in total 6 + 5 + 3 = 14,
        // outstanding 8 + 0 - 3 = 5. Zeros are shown empty, as in the last column of G2.
        QCOMPARE(shown(s.rows, lendingFields(lending)),
                 QStringList({"|合  计|4|9|19|14|5", "G1|商品G1|4|6|14|6|8", "G2|商品G2|||5|5|", "G3|商品G3||3||3|-3"}));
    }

    // A department takes its sub-departments by code; 全部 takes the operator's departments,
    // only the empty totals row for an operator without any; a category narrows the goods.
    void lendingScope_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("deptRights");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QStringList>("expected");
        testing::forEachKind([](int kind, const QString &name) {
            // Department "01" has no document of its own here; its 3 are the 1 of "0101" and the 2
            // of "0102". The 4 of "03" stay out because that code does not begin with "01".
            QTest::newRow(qPrintable(name + " 01 takes 0101")) << kind << "01" << AllCode << "" << true
                                                              << QStringList{"|3", "G1|1", "G2|2"};
            QTest::newRow(qPrintable(name + " 0102")) << kind << "0102" << AllCode << "" << true << QStringList{"|2", "G2|2"};
            // An administrator sees all three documents. G1 was borrowed in two departments, and
            // its 1 and 4 are added into one row of 5.
            QTest::newRow(qPrintable(name + " admin all")) << kind << AllCode << AllCode << "" << true
                                                          << QStringList{"|7", "G1|5", "G2|2"};
            QTest::newRow(qPrintable(name + " own")) << kind << AllCode << AllCode << "0101" << false
                                                    << QStringList{"|1", "G1|1"};
            // No departments means no data, not all data. The totals row still appears, without a
            // number.
            QTest::newRow(qPrintable(name + " no departments")) << kind << AllCode << AllCode << "" << false
                                                               << QStringList{"|"};
            QTest::newRow(qPrintable(name + " other category")) << kind << AllCode << "T9" << "" << true
                                                               << QStringList{"|"};
        });
    }
    void lendingScope()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, dept);
        QFETCH(QString, category);
        QFETCH(QString, deptRights);
        QFETCH(bool, admin);
        QFETCH(QStringList, expected);
        const LendingReport &lending = BorrowedGoodsReport();
        Stock s(kind);
        s.opened(lending, Within, "G1", 1, "0101");
        s.opened(lending, Within, "G2", 2, "0102");
        s.opened(lending, Within, "G1", 4, "03");
        // The login is changed only for the cases with an ordinary operator. It has to happen
        // before the fill, which takes the operator's departments into account when 全部 is chosen.
        if (!admin)
            s.set.loginEmployee("E1", "张三", {}, {}, {}, deptRights);
        DeclareLendingReportFields(s.rows, lending);
        VERIFY_OK(FillLendingReport(s.set.connection(), s.rows, lending, lendingRun(dept, category)));
        QCOMPARE(shown(s.rows, {"SPBM", "BQJR"}), expected);
    }

    // The shipped condition items of both reports are offered; a partner condition runs with its
    // value bound, so a quote in it finds nothing and breaks nothing; a condition on a table the
    // queries do not join fails with the database's message.
    void lendingCondition_data() { addTwinRows(); }
    void lendingCondition()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, report);
        const LendingReport &lending = reportOf(report);
        Stock s(kind);
        s.stockDocument(lending.openingKind, "0", Within, "G1", 1, "0101", "P1");
        s.stockDocument(lending.openingKind, "0", Within, "G2", 2, "0101", "P2");
        db::Dataset items(&s.set.connection());
        QVERIFY(items.open("select XM, LX, Z1, Z2, ZD from GG_CXXM where BB = :bb order by XH", {{"bb", lending.conditionKey}}));
        QStringList offered;
        std::optional<ConditionItem> partner;
        for (bool more = items.first(); more; more = items.next()) {
            const std::optional<ConditionItem> item = ConditionItemOf(s.set.connection(), items["XM"].asString(), items["LX"].asString(),
                                                                      items["Z1"].asString(), items["Z2"].asString(), items["ZD"].asString());
            // Every shipped item has to turn into a usable condition; one that does not fails the
            // test with its name instead of being missed in the list.
            QVERIFY2(item, qPrintable(items["XM"].asString()));
            offered << item->caption + "=" + item->column;
            if (item->caption == "往来单位")
                partner = item;
        }
        // The captions come in the stored order. The columns are addressed through Z and M, so the
        // report's queries have to keep these aliases, or the stored items stop working.
        QCOMPARE(offered, QStringList({"往来单位=Z.DWBM", "经办人=Z.JBRMC", "商品=M.SPBM"}));
        DeclareLendingReportFields(s.rows, lending);
        // The second value contains quotes. Put into the statement as text it would make the
        // condition true for every row; bound as a value it is compared as a whole, no partner has
        // it, and only the totals row with its empty code remains.
        const QList<std::pair<QString, QStringList>> cases{{"P1", {"", "G1"}}, {"x' or '1'='1", {""}}};
        for (const auto &[value, goods] : cases) {
            const Result<QList<Condition>> conditions = MakeConditions(*partner, "=", value, value);
            VERIFY_OK(conditions);
            // A fresh run is made for each value, so that the condition of one case does not carry
            // over into the next.
            ReportRun run = lendingRun();
            run.extra = ConditionQuery(conditions.value());
            VERIFY_OK(FillLendingReport(s.set.connection(), s.rows, lending, run));
            QCOMPARE(shown(s.rows, {"SPBM"}), goods);
        }
        ReportRun outside = lendingRun();
        // The alias W does not occur in the report's queries, so the statement itself is refused.
        // The value is supplied so that the unknown alias is the only fault.
        outside.extra = {"W.BM = :cx1", {{"cx1", "P1"}}};
        const Outcome failed = FillLendingReport(s.set.connection(), s.rows, lending, outside);
        QVERIFY(!failed);
        QVERIFY(!failed.message().isEmpty());
    }

    // Approved transfers to the last second of the period, confirmed or not, summed by goods in
    // code order with the totals row last; +5 and -5 of one goods item leave its quantity empty.
    // The source needs no right: with both sides 全部 an operator sees the transfers into his
    // departments from anywhere; a department takes its sub-departments, a warehouse narrows it.
    void transfers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<TransferSide>("source");
        QTest::addColumn<TransferSide>("target");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("deptRights");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QStringList>("expected");
        testing::forEachKind([](int kind, const QString &name) {
            // The helper returns a pointer because a lambda with a deduced return type would copy
            // the row that newRow refers to. The cases below dereference it and stream their
            // values into the real row.
            const auto row = [&](const char *what) { return &QTest::newRow(qPrintable(name + " " + what)); };
            *row("all") << kind << TransferSide{} << TransferSide{} << AllCode << QString() << true
                        << QStringList{"G1|商品G1|8|80|64|16", "G3|商品G3||5||5", "|合  计|8|85|64|21"};
            *row("source 01 takes 0101") << kind << TransferSide{"01"} << TransferSide{} << AllCode << QString() << true
                                         << QStringList{"G1|商品G1|8|80|64|16", "G3|商品G3|5|50|40|10", "|合  计|13|130|104|26"};
            *row("source warehouse") << kind << TransferSide{"0101", "010101"} << TransferSide{} << AllCode << QString() << true
                                     << QStringList{"G1|商品G1|5|50|40|10", "|合  计|5|50|40|10"};
            *row("target") << kind << TransferSide{} << TransferSide{"0101"} << AllCode << QString() << true
                           << QStringList{"G1|商品G1|3|30|24|6", "G3|商品G3|-5|-45|-40|-5", "|合  计|-2|-15|-16|1"};
            *row("target warehouse") << kind << TransferSide{} << TransferSide{"0101", "010102"} << AllCode << QString() << true
                                     << QStringList{"G1|商品G1|3|30|24|6", "|合  计|3|30|24|6"};
            *row("operator's target only") << kind << TransferSide{} << TransferSide{} << AllCode << "0101" << false
                                           << QStringList{"G1|商品G1|3|30|24|6", "G3|商品G3|-5|-45|-40|-5", "|合  计|-2|-15|-16|1"};
            *row("operator without departments") << kind << TransferSide{} << TransferSide{} << AllCode << "" << false
                                                 << QStringList{"|合  计||||"};
            *row("other category") << kind << TransferSide{} << TransferSide{} << "T9" << QString() << true
                                   << QStringList{"|合  计||||"};
        });
    }
    void transfers()
    {
        KV_FETCH_KIND(kind);
        QFETCH(TransferSide, source);
        QFETCH(TransferSide, target);
        QFETCH(QString, category);
        QFETCH(QString, deptRights);
        QFETCH(bool, admin);
        QFETCH(QStringList, expected);
        Stock s(kind);
        // Transfer D1 tests two edges at once: it lies on the last day at 16:00, and it is
        // approved but not confirmed. It still counts, which gives G1 its 5 pieces from warehouse
        // "010101".
        s.transfer({"D1", QDateTime(Last, QTime(16, 0)), "0101/010101", "0102/010201", "G1", 5, 50, 40, "T", "F"});
        s.transfer({"D2", Within, "0102/010201", "0101/010102", "G1", 3, 30, 24});
        s.transfer({"D3", Within, "0101/010101", "0102/010201", "G2", 7, 70, 56, "F"});
        // D4 and D5 cancel out in quantity and cost but not in amount. For G3 that leaves 50 - 45
        // = 5 as amount and 10 - 5 = 5 as difference, while the other two columns are empty.
        s.transfer({"D4", Within, "0101/010102", "03/0301", "G3", 5, 50, 40});
        s.transfer({"D5", Within, "03/0301", "0101/010101", "G3", -5, -45, -40});
        s.transfer({"D6", After, "0101/010101", "0102/010201", "G1", 9, 90, 72});
        if (!admin)
            s.set.loginEmployee("E1", "张三", {}, {}, {}, deptRights);
        DeclareTransferReportFields(s.rows);
        // Source and target are passed separately because they are treated differently. An
        // operator with "0101" gets D2 and D5, which come from departments outside his own, but
        // neither D1 nor D4, which leave his department.
        VERIFY_OK(FillTransferReport(s.set.connection(), s.rows, {{First, Last}, source, target, category}));
        // The totals row adds up the goods rows of each column. For the target "0101" that is 3 -
        // 5 = -2 pieces, 30 - 45 = -15 as amount, 24 - 40 = -16 as cost and 6 - 5 = 1 as
        // difference.
        QCOMPARE(shown(s.rows, {"SPBM", "SPMC", "DBSL", "DBJE", "DBCB", "DBCE"}), expected);
    }

    // Qt Test calls this slot once before the first test. The window tests afterwards look their
    // windows up by menu item and by class name.
    void initTestCase() { RegisterInventory(); }

    // Through its controls: a source department enables its warehouses and "全部", "全部"
    // disables the box again; a print before the first run prints an empty result; 汇总 by the
    // sides chosen; the grid print with its title, range and date; 导出 read back.
    void transferWindow()
    {
        Stock s(db::SQLite);
        s.transfer({"D1", QDateTime(Last, QTime(16, 0)), "0101/010101", "0102/010201", "G1", 5, 50, 40, "T", "F"});
        s.transfer({"D2", Within, "0102/010201", "0101/010102", "G3", 3, 30, 24});
        // The guarded pointer turns null when the window is destroyed, which is how the end of the
        // test can tell that closing also deletes it.
        QPointer<TFormKc109> window = openedFromMenu<TFormKc109>("KC_DBMXB");
        QVERIFY(window);
        // The window is shown before its controls are examined: a child of a window not yet shown
        // is never visible, so the check on the single department box would prove nothing.
        window->show();
        QCOMPARE(window->windowTitle(), QString("调拨商品明细表"));
        QVERIFY(!window->DBLookupComboboxEh_BM->isVisible());
        for (QComboBox *box : {window->DBLookupComboboxEh_DCCK, window->DBLookupComboboxEh_DRCK}) {
            QVERIFY(!box->isEnabled());
            QCOMPARE(codesOf(box), QStringList({AllCode}));
        }
        QCOMPARE(codesOf(window->DBLookupComboboxEh_DCBM), QStringList({AllCode, "01", "0101", "010101", "0102"}));

        // From here on prints end up in this object's records. It lives through the rest of the
        // test, so the second print is added behind the first.
        report::ScriptedOutput output;
        click(window->tbPrint);
        QCOMPARE(output.records().size(), 1);
        QVERIFY2(!pageText(output).contains("商品G1"), qPrintable(pageText(output)));

        choose(window->DBLookupComboboxEh_DCBM, "0101");
        // The choice of a department fills the warehouse box with that department's two warehouses
        // and puts 全部 in front as the current entry. Going back to 全部 takes them out again.
        QVERIFY(window->DBLookupComboboxEh_DCCK->isEnabled());
        QCOMPARE(codesOf(window->DBLookupComboboxEh_DCCK), QStringList({AllCode, "010101", "010102"}));
        QCOMPARE(window->DBLookupComboboxEh_DCCK->currentText(), QString("全部"));
        choose(window->DBLookupComboboxEh_DCBM, AllCode);
        QVERIFY(!window->DBLookupComboboxEh_DCCK->isEnabled());
        QCOMPARE(codesOf(window->DBLookupComboboxEh_DCCK), QStringList({AllCode}));

        choose(window->DBLookupComboboxEh_DRBM, "0102");
        // With target "0102" only D1 is left, so the row of G1 and the totals row both show 50 -
        // 40 = 10. The totals row is last here, unlike in the lending reports.
        click(window->tbHZ);
        QCOMPARE(gridColumn(*window->DBGridEh1, "SPMC"), QStringList({"商品G1", "合  计"}));
        QCOMPARE(gridColumn(*window->DBGridEh1, "DBCE"), QStringList({"10.00", "10.00"}));
        choose(window->DBLookupComboboxEh_DRBM, AllCode);
        click(window->tbHZ);
        QCOMPARE(gridColumn(*window->DBGridEh1, "SPBM"), QStringList({"G1", "G3", ""}));

        QTemporaryDir dir;
        output.keepPdfs(dir.path());
        click(window->tbPrint);
        QCOMPARE(output.records().size(), 2);
        // The print made before the first run is still in the list, so the last record is the one
        // to examine.
        const report::OutputRecord &printed = output.records().last();
        QCOMPARE(printed.title, QString("调拨商品明细表"));
        const QString page = printed.pageTexts.value(0).join('|');
        QVERIFY2(page.contains("日期范围:2024-03-01至2024-03-31") && page.contains("制表日期：") && page.contains("商品G3"),
                 qPrintable(page));
        testing::SaveScreenshot(*window, "TFormKc109");

        // The file name is given before the click, so that it is there when the export needs one.
        s.set.ui().file(dir.filePath("transfers.xlsx"));
        click(window->tbDC);
        const Result<QStringList> rows = testing::WorkbookRows(dir.filePath("transfers.xlsx"));
        QVERIFY2(rows.ok(), qPrintable(rows.message()));
        // The exported row has more columns than the fill test compares: the SX01 text and the
        // unit stand between name and quantity.
        QVERIFY2(rows.value().contains("G1|商品G1|红G1|个|5|50|40|10"), qPrintable(rows.value().join('\n')));
        window->close();
        // The window may be deleted only when control returns to the event loop. QTRY_VERIFY keeps
        // that loop running and checks again until the pointer is null or the time is up.
        QTRY_VERIFY(!window);
    }

    // With the KC109 print format the report previews it with the period and the four side boxes.
    void transferTemplate()
    {
        Stock s(db::SQLite);
        const report::ReportTemplate format =
            testing::TitleLineTemplate("调拨", "[起始日期]至[截止日期] [调出部门]/[调出仓库] [调入部门]/[调入仓库]");
        // The format is stored in the shipped report row of KC109, which already exists and is
        // therefore updated. This has to be done before the print, which then previews through the
        // format instead of printing the grid.
        QVERIFY(s.set.connection().exec("update GG_BB set FileName = 'kc109.frf', FileData = :data, AddDate = :day"
                                        " where ShortName = 'KC109'",
                                        {{"data", report::toJson(format)}, {"day", QDateTime(First, QTime(8, 0))}}));
        TFormKc109 window(nullptr);
        window.show();
        window.DateTimePicker1->setDate(First);
        window.DateTimePicker2->setDate(Last);
        // The department has to be chosen before the warehouse: until then the warehouse box holds
        // only 全部, and "010102" would not be found in it.
        choose(window.DBLookupComboboxEh_DCBM, "0101");
        choose(window.DBLookupComboboxEh_DCCK, "010102");
        click(window.tbHZ);
        report::ScriptedOutput output;
        click(window.tbPrint);
        QCOMPARE(output.records().size(), 1);
        QCOMPARE(output.records().first().kind, QString("preview"));
        // The format gets the texts of the boxes, not the codes. The source shows the names of
        // department and warehouse, the untouched target shows 全部 for both. The heading is filled
        // although there are no transfers.
        QVERIFY2(pageText(output).contains("2024-03-01至2024-03-31 一号门店/一号门店冷库 全部/全部"), qPrintable(pageText(output)));
    }

    // An operator who may not see costs sees only the quantity of the four.
    void transferCosts()
    {
        Stock s(db::SQLite);
        // The flag is global to the program. It is set before the window is created, and the
        // window then stays unchanged for the checks.
        CostHidden = true;
        TFormKc109 window(nullptr);
        window.show();
        click(window.tbHZ);
        // The flag is set back before the first check, because a failed check leaves the function
        // at once and the tests after it would run with hidden costs.
        CostHidden = false;
        QVERIFY(window.DBGridEh1->isColumnVisible(window.DBGridEh1->columnOf("DBSL")));
        for (const QString &field : QStringList{"DBJE", "DBCB", "DBCE"})
            QVERIFY2(!window.DBGridEh1->isColumnVisible(window.DBGridEh1->columnOf(field)), qPrintable(field));
    }

    // The twins from their menu items, each with its own captions; the borrowed goods report
    // through its boxes: the department, the period, 汇总, the totals row first, the goods
    // picture on a double click, the print.
    void lendingWindows()
    {
        Stock s(db::SQLite);
        s.opened(BorrowedGoodsReport(), Before, "G1", 10);
        s.opened(BorrowedGoodsReport(), Within, "G1", 4);
        s.settled(BorrowedGoodsReport(), Within, "G1", 6);
        // These goods were borrowed in department "0102". They separate the run for "0101", which
        // must not show them, from the run for 全部.
        s.opened(BorrowedGoodsReport(), Within, "G2", 2, "0102");
        const QList<std::pair<QString, QStringList>> twins{
            {"KC_JRMXB", {"借入商品明细表", "本期借入", "本期归还", "累计借入", "累计归还", "尚未归还"}},
            {"KC_JCMXB", {"借出商品明细表", "本期借出", "本期收回", "累计借出", "累计收回", "尚未收回"}}};
        for (const auto &[item, captions] : twins) {
            QPointer<TFormKcLending> twin = openedFromMenu<TFormKcLending>(item);
            QVERIFY2(twin, qPrintable(item));
            twin->show();
            QCOMPARE(twin->windowTitle(), captions[0]);
            QVERIFY(twin->tbTJ->isVisible());
            // The first five visible columns are passed over; the five quantity columns after them
            // carry the captions in which the twins differ.
            QCOMPARE(titlesOf(*twin->DBGridEh1).mid(5), captions.mid(1));
            // Only the window for lent goods is closed. The one for borrowed goods stays open and
            // is used again below.
            if (item == "KC_JCMXB") {
                twin->close();
                QTRY_VERIFY(!twin);
            }
        }
        // The period is not chosen again here. The print further down shows March all the same, so
        // this call has to bring back the window left open in the loop.
        auto *window = qobject_cast<TFormKcLending *>(ShowChildWindow("TFormKc101"));
        QVERIFY(window);
        choose(window->DBLookupComboboxEh_BM, "0101");
        click(window->tbHZ);
        QCOMPARE(gridColumn(*window->DBGridEh1, "SPMC"), QStringList({"合  计", "商品G1"}));
        // The outstanding quantity includes what was borrowed before the period: 10 + 4 - 6 = 8.
        // G1 is the only goods item of the department, so the totals row shows the same.
        QCOMPARE(gridColumn(*window->DBGridEh1, "LJWH"), QStringList({"8.00", "8.00"}));
        choose(window->DBLookupComboboxEh_BM, AllCode);
        click(window->tbHZ);
        // With 全部 the totals row comes first, with 4 + 2 = 6, followed by G1 and G2. Only
        // quantities borrowed within the period count in this column, so the earlier 10 are not in
        // it.
        QCOMPARE(gridColumn(*window->DBGridEh1, "BQJR"), QStringList({"6.00", "4.00", "2.00"}));
        QStringList pictured;
        // The picture window is replaced by a function that notes the goods it is asked for and
        // returns at once, so no dialog opens and waits for input.
        RegisterPicker(GoodsPictureWindow, PickerKey<Confirmed, GoodsWindowQuery>::Function(
                                               [&pictured](QWidget *, const GoodsWindowQuery &query) {
                                                   pictured << query.code + " " + query.name;
                                                   return Confirmed{};
                                               }));
        // Row 0 is the totals row, so G1 is at row 1. The rectangle is in the coordinates of the
        // viewport, which is why the mouse events are sent there and not to the grid itself.
        const QRect g1 = window->DBGridEh1->visualRect(window->DBGridEh1->model()->index(1, 1));
        QTest::mouseClick(window->DBGridEh1->viewport(), Qt::LeftButton, {}, g1.center());
        QTest::mouseDClick(window->DBGridEh1->viewport(), Qt::LeftButton, {}, g1.center());
        // A single click came before the double click, yet there is one entry: only the double
        // click opens the picture, and it passes both code and name.
        QCOMPARE(pictured, QStringList({"G1 商品G1"}));
        report::ScriptedOutput output;
        click(window->tbPrint);
        QCOMPARE(output.records().value(0).title, QString("借入商品明细表"));
        QVERIFY2(pageText(output).contains("日期范围:2024-03-01至2024-03-31"), qPrintable(pageText(output)));
        testing::SaveScreenshot(*window, "TFormKc101");
        window->close();
    }
};

QTEST_MAIN(TestTransferReports)
#include "tst_transferreports.moc"
