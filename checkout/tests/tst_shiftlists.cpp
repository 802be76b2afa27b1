// The cashier's shift lists without their windows, on both kinds: which documents a shift or
// today holds, the goods list's sums, rates and stock, and the saved handovers of a range.
#include "checkout/ShiftLists.h"

#include "checkout/ShiftHandover.h"
#include "core/Numbering.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"
#include "checkout/tests/ShiftFixture.h"

#include <QtTest>

using namespace shifttests;

namespace {

// Runs a list query and returns its ID column in the query's order, so comparisons check the
// sorting too.
QStringList idsOf(testing::AccountSet &set, const BoundSql &query)
{
    QStringList ids;
    // A failed query adds its error text as an entry; otherwise a test that expects an empty list
    // would pass on broken SQL.
    if (!set.connection().forEachRow(query.sql, query.params, [&](const db::Row &q) { ids << q.value("ID").toString(); }))
        ids << "error: " + set.connection().lastError();
    return ids;
}

// The cashier is fixed to 甲; the documents of 乙 in the fixture, such as S9, are there to be left
// out.
QStringList documents(testing::AccountSet &set, ShiftDocKind kind, ShiftScope scope, bool owing = false)
{
    return idsOf(set, ShiftDocumentQuery(set.connection(), kind, scope, owing, "甲"));
}

// The kind is the table prefix, XSD for sales or XTD for returns. XH is fixed at 1, so a document
// takes one line through this helper. The margin follows from the amount and the cost: 1000 less
// 700 stores 300.
void addLine(testing::AccountSet &set, const QString &kind, const QString &id, const QString &goods, double sl, double je,
             double cost)
{
    set.insert(kind + "_MX", {{"ID", id}, {"XH", 1}, {"SPBM", goods}, {"SL", sl}, {"JE", je}, {"XSCB", cost}, {"XSML", je - cost}});
}

// 甲's shift of the fixture with a sale S3 settled in full, his pending sale SP, and yesterday's
// sale SY already handed over.
void prepareDocuments(testing::AccountSet &set)
{
    prepareShift(set);
    // WJS 0 is what keeps S3 out of the 欠帐 list while it stays in the full one.
    addDocument(set, "XSD", "S3", "甲", {{"YJS", 10}, {"EJS", 10}, {"WJS", 0}}, {});
    // SP is not approved, so it may appear in no list, not even 欠帐, although its WJS of 5 is open.
    addDocument(set, "XSD", "SP", "甲", {{"SH", "F"}, {"WJS", 5}}, {});
    // SY misses both scopes for different reasons: its stamp keeps it out of the current shift,
    // its date out of today.
    addDocument(set, "XSD", "SY", "甲", {{"RQ", ServerToday.addDays(-1)}, {"ID_JBD", "旧班"}}, {});
}

// Goods G1 sold 10 and 2 returned, G2 only returned, G3 in stock only; G1 of category L101.
void prepareGoods(testing::AccountSet &set)
{
    prepareShift(set);
    for (auto [code, category] : {std::pair{"G1", "L101"}, {"G2", "L2"}, {"G3", "L101"}})
        set.insert("BM_SP", {{"BM", QString(code)}, {"MC", QString("品%1").arg(code)}, {"LB", QString(category)}, {"JLDW", "个"}});
    // With the return below, G1 nets 10 - 2 = 8 pieces, 1000 - 200 = 800 in amount, 700 - 140 =
    // 560 in cost and 240 in margin, a rate of 30 %.
    addLine(set, "XSD", "S1", "G1", 10, 1000, 700);
    addLine(set, "XTD", "T1", "G1", 2, 200, 140);
    // The line of T2 needs a header that belongs to 甲, since the shift is decided by the document
    // and not by its lines.
    addDocument(set, "XTD", "T2", "甲", {}, {});
    addLine(set, "XTD", "T2", "G2", 1, 50, 30);
    addLine(set, "XSD", "S9", "G2", 4, 400, 100); // 乙's
    // G1 has 5 in D1 and 12 over both departments. The 3 and -3 of G2 lie in two warehouses of D1
    // and cancel out, to test a zero sum. G3 has stock but no movement.
    for (auto [dept, warehouse, goods, stock] : {std::tuple{"D1", "D101", "G1", 5.0}, {"D2", "D201", "G1", 7.0},
                                                 {"D1", "D101", "G2", 3.0}, {"D1", "D102", "G2", -3.0}, {"D1", "D101", "G3", 9.0}})
        set.insert("KC_KCDTB", {{"BMBM", QString(dept)}, {"CKBM", QString(warehouse)}, {"SPBM", QString(goods)}, {"KCSL", stock}});
}

// Renders a row as code, sold quantity/amount, returned quantity/amount, net quantity, net amount,
// cost, margin, rate and stock. The first arg call fills %1 to %9 in one pass, the most it
// accepts; the second fills the two markers left, %10 and %11.
QString describe(const ShiftGoodsRow &row)
{
    // A missing value becomes "-", so it cannot be mistaken for a real zero.
    const auto text = [](std::optional<double> value) { return value ? QString::number(*value) : QString("-"); };
    return QString("%1 %2/%3 %4/%5 %6 %7 %8 %9 %10 %11")
        .arg(row.code, QString::number(row.soldQty), QString::number(row.soldAmount), QString::number(row.returnedQty),
             QString::number(row.returnedAmount), QString::number(row.netQty()), QString::number(row.netAmount()),
             QString::number(row.cost), QString::number(row.margin))
        .arg(text(row.marginRate()), text(row.stock));
}

// Keeps the order of the rows, so the comparison covers the sorting by goods code as well.
QStringList describe(const QList<ShiftGoodsRow> &rows)
{
    QStringList texts;
    for (const ShiftGoodsRow &row : rows)
        texts << describe(row);
    return texts;
}

} // namespace

// Each test builds its own account set, so no test depends on the documents or handovers of
// another. The _data functions repeat the cases for SQLite and PostgreSQL wherever SQL is
// involved.
class TestShiftLists : public QObject {
    Q_OBJECT
private slots:
    // Only 甲's approved documents; the current shift without the stamped ones, today with them;
    // 欠帐 keeps an open WJS on sales and returns and is ignored for recharges.
    void documentLists_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("docKind");
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("owing");
        QTest::addColumn<QStringList>("ids");
        for (int kind : {db::SQLite, db::PostgreSQL}) {
            const char *name = kind == db::SQLite ? "sqlite" : "postgresql";
            // The enums travel through the data table as int and are cast back in the test.
            const auto row = [&](const char *what, ShiftDocKind docKind, ShiftScope scope, bool owing, const QStringList &ids) {
                QTest::addRow("%s %s", name, what) << kind << int(docKind) << int(scope) << owing << ids;
            };
            // S0 is missing because it is stamped, SP because it is pending and S9 because it is
            // 乙's.
            row("sales open", ShiftDocKind::Sales, ShiftScope::Open, false, {"S1", "S3"});
            // S0 was handed over today and returns in this scope; SY is from yesterday and does
            // not.
            row("sales today", ShiftDocKind::Sales, ShiftScope::Today, false, {"S0", "S1", "S3"});
            row("sales owing", ShiftDocKind::Sales, ShiftScope::Open, true, {"S1"});
            row("returns owing", ShiftDocKind::Returns, ShiftScope::Open, true, {});
            row("returns today", ShiftDocKind::Returns, ShiftScope::Today, false, {"T1"});
            // The owing flag is set, yet C1 must still be listed.
            row("recharges owing ignored", ShiftDocKind::Recharges, ShiftScope::Open, true, {"C1"});
        }
    }
    void documentLists()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, docKind);
        QFETCH(int, scope);
        QFETCH(bool, owing);
        QFETCH(QStringList, ids);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepareDocuments(set);
        QCOMPARE(documents(set, ShiftDocKind(docKind), ShiftScope(scope), owing), ids);
    }

    // Right after a handover the current shift's documents and goods are empty; today's stay.
    void handoverEmptiesTheShift_data() { testing::addKindRows(); }
    void handoverEmptiesTheShift()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepareGoods(set);
        // The totals have to be loaded before the handover, because SaveHandover stamps the
        // documents counted in them.
        const Result<ShiftTotals> shift = LoadShift(set.connection(), "甲", "E1");
        VERIFY_OK(shift);
        HandoverInput input;
        input.proposedId = NextDocNumber(set.connection(), "JBD", {"JBD_ZB"});
        input.cashierName = "甲";
        input.successor.row.name = "乙";
        input.successor.row.code = "E2";
        VERIFY_OK(SaveHandover(set.connection(), shift.value(), input));
        for (ShiftDocKind docKind : {ShiftDocKind::Sales, ShiftDocKind::Returns, ShiftDocKind::Recharges})
            QCOMPARE(documents(set, docKind, ShiftScope::Open), QStringList());
        // Today's list goes by date and ignores the stamp, so S1 stays beside S0 after the
        // handover.
        QCOMPARE(documents(set, ShiftDocKind::Sales, ShiftScope::Today), QStringList({"S0", "S1"}));
        QCOMPARE(LoadShiftGoods(set.connection(), ShiftScope::Open, "甲", "%", QString("D1"))->size(), 0);
        // The two goods are G1 and G2, the same ones the current shift has just lost.
        QCOMPARE(LoadShiftGoods(set.connection(), ShiftScope::Today, "甲", "%", QString("D1"))->size(), 2);
    }

    // Sales less returns with cost and margin; an item only returned is negative without a rate;
    // stock of the stock department only, a zero sum empty, goods not moved not listed; the
    // category takes its sub-categories.
    void goodsList_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("allDepts");
        QTest::addColumn<QStringList>("rows");
        for (int kind : {db::SQLite, db::PostgreSQL}) {
            const char *name = kind == db::SQLite ? "sqlite" : "postgresql";
            // The closing %1 stands for the stock, the only figure that depends on the department
            // asked for.
            const QString g1 = "G1 10/1000 2/200 8 800 560 240 30 %1";
            // G2 was only returned, so its net figures and cost are negative. The first dash is
            // the rate, the second the stock that sums to zero.
            const QString g2 = "G2 0/0 1/50 -1 -50 -30 -20 - -";
            QTest::addRow("%s all", name) << kind << "%" << false << QStringList{g1.arg(5), g2};
            QTest::addRow("%s every department", name) << kind << "%" << true << QStringList{g1.arg(12), g2};
            // L1 reaches G1 through its sub-category L101 and drops G2 of L2. G3 is of L101 too,
            // but without movement it stays out.
            QTest::addRow("%s category", name) << kind << "L1" << false << QStringList{g1.arg(5)};
        }
    }
    void goodsList()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, category);
        QFETCH(bool, allDepts);
        QFETCH(QStringList, rows);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepareGoods(set);
        // No department at all means the stock of every one, which raises G1 from 5 to 12.
        const std::optional<QString> dept = allDepts ? std::nullopt : std::optional<QString>("D1");
        const Result<QList<ShiftGoodsRow>> goods = LoadShiftGoods(set.connection(), ShiftScope::Open, "甲", category, dept);
        VERIFY_OK(goods);
        QCOMPARE(describe(goods.value()), rows);
    }

    void marginRate_data()
    {
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("sold");
        QTest::addColumn<double>("returned");
        QTest::addColumn<double>("rate"); // -1: none
        // The rate is a percentage rounded to two decimals: 12.344 on 100 goes down to 12.34, and
        // 12.346 in the next row up to 12.35.
        QTest::newRow("down") << 12.344 << 100.0 << 0.0 << 12.34;
        QTest::newRow("up") << 12.346 << 100.0 << 0.0 << 12.35;
        // Sold 100 and returned 100 leave nothing to divide by, so there is no rate.
        QTest::newRow("net zero") << 5.0 << 100.0 << 100.0 << -1.0;
        // Dividing -5 by -50 would give a plausible 10 %; a negative net amount must give no rate
        // instead.
        QTest::newRow("net negative") << -5.0 << 0.0 << 50.0 << -1.0;
    }
    void marginRate()
    {
        QFETCH(double, margin);
        QFETCH(double, sold);
        QFETCH(double, returned);
        QFETCH(double, rate);
        ShiftGoodsRow row;
        row.margin = margin;
        row.soldAmount = sold;
        row.returnedAmount = returned;
        QCOMPARE(row.marginRate().value_or(-1), rate);
    }

    // 30 % on 100 and 1.11 % on 900: the totals' rate is 40 / 1000, not the rows' average.
    void totalsRateFromTheTotals()
    {
        ShiftGoodsRow a, b;
        a.soldAmount = 100;
        a.margin = 30;
        b.soldAmount = 1000;
        // The return belongs to the case: the totals must add up returns as well as sales to reach
        // 100 + 1000 - 100 = 1000. Averaging the two rates would give about 15.56 instead of 4.
        b.returnedAmount = 100;
        b.margin = 10;
        const ShiftGoodsRow total = ShiftGoodsTotals({a, b});
        QCOMPARE(total.name, QString("合  计"));
        QCOMPARE(total.netAmount(), 1000.0);
        QCOMPARE(total.marginRate().value_or(-1), 4.0);
    }

    // A section takes its parent's stock, a store or a top department its own, admin every one.
    void stockDepartment_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QString>("stockDept"); // empty: every department
        for (int kind : {db::SQLite, db::PostgreSQL}) {
            const char *name = kind == db::SQLite ? "sqlite" : "postgresql";
            QTest::addRow("%s section", name) << kind << "010101" << "0101";
            QTest::addRow("%s store", name) << kind << "0101" << "0101";
            QTest::addRow("%s top", name) << kind << "01" << "01";
            QTest::addRow("%s admin", name) << kind << "" << "";
        }
    }
    void stockDepartment()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, dept);
        QFETCH(QString, stockDept);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        // An empty department marks the administrator's row.
        if (dept.isEmpty())
            set.loginAdmin();
        else
            set.loginEmployee("E1", "甲", "0001");
        // Set after the login, so that ShiftStockDept works with the department of the data row.
        CurrentOperatorDept = dept;
        // No value, meaning every department, is compared as an empty text.
        QCOMPARE(ShiftStockDept().value_or(QString()), stockDept);
    }

    // Handovers of the range through the last day's evening; a department takes its
    // sub-departments; 全部 the operator's departments, none without any, all for admin.
    void handoverRecords_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QString>("deptRights"); // "admin": the administrator
        QTest::addColumn<int>("daysBack");
        QTest::addColumn<QStringList>("ids");
        for (int kind : {db::SQLite, db::PostgreSQL}) {
            const char *name = kind == db::SQLite ? "sqlite" : "postgresql";
            // A department named outright takes J2 of its section 010101 along.
            QTest::addRow("%s store with section", name) << kind << "0101" << "'0101'" << 0 << QStringList{"J1", "J2"};
            // The earlier day comes first and the IDs run upwards within a day, hence J4 before J1
            // and J2.
            QTest::addRow("%s two days", name) << kind << "0101" << "'0101'" << 1 << QStringList{"J4", "J1", "J2"};
            // With % the rights are matched code by code: '0101' does not cover 010101, so J2 is
            // missing here.
            QTest::addRow("%s all of the operator's", name) << kind << "%" << "'0101'" << 0 << QStringList{"J1"};
            // Empty rights must give an empty list, not an unrestricted one.
            QTest::addRow("%s no departments", name) << kind << "%" << "" << 0 << QStringList{};
            QTest::addRow("%s admin", name) << kind << "%" << "admin" << 0 << QStringList{"J1", "J2", "J3"};
        }
    }
    void handoverRecords()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, dept);
        QFETCH(QString, deptRights);
        QFETCH(int, daysBack);
        QFETCH(QStringList, ids);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        // A fixed day keeps the dates of the rows and the range together, whenever the test runs.
        ServerToday = QDate(2026, 12, 20);
        if (deptRights == "admin")
            set.loginAdmin();
        else
            set.loginEmployee("E1", "甲", "0001", {}, {}, deptRights);
        // An evening time shows that the range runs through its last day and does not stop at that
        // day's midnight.
        const QDateTime evening(ServerToday, QTime(18, 30));
        // J3 lies in the sibling department 0102, J4 a day before and J5 a day after, so each
        // tests one border of the query.
        for (auto [id, bm, rq] : {std::tuple{"J1", "0101", evening}, {"J2", "010101", evening}, {"J3", "0102", evening},
                                  {"J4", "0101", evening.addDays(-1)}, {"J5", "0101", evening.addDays(1)}})
            set.insert("JBD_ZB", {{"ID", id}, {"RQ", rq}, {"BMBM", bm}, {"SH", "T"}});
        QCOMPARE(idsOf(set, HandoverRecordsQuery(ServerToday.addDays(-daysBack), ServerToday, dept)), ids);
    }

    void handoverLines_data() { testing::addKindRows(); }
    void handoverLines()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        for (auto [xh, bm] : {std::pair{2, "02"}, {1, "01"}})
            set.insert("JBD_MX", {{"ID", "J1"}, {"XH", xh}, {"BM", bm}});
        QStringList codes;
        const BoundSql lines = HandoverLinesQuery("J1");
        QVERIFY(set.connection().forEachRow(lines.sql, lines.params, [&](const db::Row &q) { codes << q.value("BM").toString(); }));
        QCOMPARE(codes, QStringList({"01", "02"}));
        // J2 has no lines. The empty result also proves that the query ran, since a failure would
        // have added an error entry.
        QCOMPARE(idsOf(set, HandoverLinesQuery("J2")), QStringList());
    }
};

QTEST_MAIN(TestShiftLists)
#include "tst_shiftlists.moc"
