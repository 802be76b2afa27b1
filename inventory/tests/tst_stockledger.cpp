// The stock ledger's rules on shipped formal account sets of both kinds: every movement kind's
// rows, the running balance and totals, the counting start, the department, warehouse and goods
// scope, the grouped sums from the same kinds, and the two repairs (更新库存, 重摊成本). Documents are
// written as rows of their dictionary tables, as their approvals leave them.
#include "core/DataModule.h"
#include "core/Settings.h"
#include "inventory/StockLedger.h"
#include "testing/AccountSet.h"
#include "testing/DatasetRows.h"
#include "testing/TestDb.h"

#include <QtTest>

namespace {

// Checks the stock ledger end to end by writing document rows into a newly built account set,
// running the ledger over them and comparing the resulting rows as text. A test describes its
// documents as maps, a fixture turns them into header and line rows, and the same fixture fills
// the ledger and reads stock rows back. Documents have to be stored before the ledger is filled,
// and the summary has to pass through a fill before its balance is used for a stock update. Data
// functions repeat their cases for the account set kinds, so an expectation has to hold for each
// kind it is listed under.
const QDate Day(2026, 3, 2);
const QString Dept = QStringLiteral("0101");         // 一号门店, its section 010101 收银组
const QString Store = QStringLiteral("010101");      // 一号门店仓库
const QString ColdStore = QStringLiteral("010102");  // 一号门店冷库
const QString OtherDept = QStringLiteral("0103");    // 二号门店, made by the fixture
const QString OtherStore = QStringLiteral("010301");

// The default of ten o'clock leaves room for an earlier document on the same day: cases that need
// a receipt to precede a sale or an adjustment store it at(Day, 9).
QDateTime at(const QDate &day, int hour = 10)
{
    return QDateTime(day, QTime(hour, 0));
}

// A line of the goods: SL 4, the priced columns DJ 3 / JE 12 and the cost columns CBJJ 2.5 /
// XSCB 10 / DBCB 10, so a kind reading the wrong pair shows.
QVariantMap line(const QVariantMap &values = {})
{
    QVariantMap line{{"SPBM", "G1"}, {"SL", 4},   {"DJ", 3},      {"JE", 12},   {"CBJJ", 2.5},
                     {"XSCB", 10},   {"DBCB", 10}, {"CKBM", Store}, {"CKMC", "一号门店仓库"}};
    // Inserting a map over existing keys replaces their values, so a case names just the fields it
    // changes. The derived ones are not recalculated: line({{"SL", 5}}) still has JE 12 and XSCB
    // 10, so a case that reads amounts has to give them too.
    line.insert(values);
    return line;
}

// One document: its kind code, number, date, header values over the defaults and lines.
QVariantMap document(const QString &code, const QString &id, const QVariantMap &header = {},
                     const QVariantList &lines = {line()}, const QDateTime &when = at(Day))
{
    // This map is the contract with Ledger::store: code selects the tables, id links header and
    // lines, at becomes RQ, and header overrides the defaults set there. It holds plain values, so
    // documents can travel through test data columns before an account set exists.
    return {{"code", code}, {"id", id}, {"at", when}, {"header", header}, {"lines", lines}};
}

// Owns one formal account set and the dataset the ledger is filled into. Tests create it inside
// the test function, so documents, stock rows and a login of one data row do not reach the next.
class Ledger {
public:
    explicit Ledger(int kind) : set(kind, testing::BaseData::Formal), rows(&set.connection())
    {
        PriceDecimals = 2;
        // Today is pinned to Day because the stock update accepts only a summary that ends today;
        // with the real date the accepted case would be refused. The two decimals of PriceDecimals
        // show in averages such as 9.5 / 3 = 3.17.
        ServerToday = Day;
        // Codes 01 and 001 are there for the scope test: they are equal as numbers and differ only
        // as text, so a numeric or padded comparison of goods codes would mix their documents.
        for (const char *code : {"G1", "G2", "01", "001"})
            set.insert("BM_SP", {{"BM", code}, {"MC", QString(QStringLiteral("商品") + QLatin1String(code))}, {"JLDW", "个"}, {"QY_FLAG", "T"}});
        set.insert("BM_BM", {{"BM", OtherDept}, {"MC", "二号门店"}, {"LX", "门店"}, {"FL", "01"}, {"CC", 1}, {"QY_FLAG", "T"}});
        set.insert("BM_CK", {{"BM", OtherStore}, {"MC", "二号门店仓库"}, {"BMBM", OtherDept}, {"QY_FLAG", "T"}});
        DeclareStockLedgerFields(rows);
    }

    // Values whose columns the table lacks are left out, so one set of defaults serves every kind.
    void insert(const QString &table, const QVariantMap &values)
    {
        // Keys are matched to columns without regard to case, and a key that matches none is
        // dropped without an error. A new case must therefore use a real column name, or its value
        // never reaches the table and the expectation tests the default instead.
        const QStringList columns = set.connection().tableColumns(table);
        QVariantMap kept;
        for (auto it = values.begin(); it != values.end(); ++it)
            if (columns.contains(it.key(), Qt::CaseInsensitive))
                kept.insert(it.key(), it.value());
        set.insert(table, kept);
    }
    void store(const QVariantMap &doc)
    {
        const QString code = doc["code"].toString(), id = doc["id"].toString();
        // The defaults make an approved document of Dept and Store. SH is T here, so a case that
        // wants an unapproved document has to say so, and the warehouse is put on the header as
        // well because some kinds keep it there and not on the lines.
        QVariantMap header{{"ID", id},          {"RQ", doc["at"]},   {"SH", "T"},     {"BMBM", Dept}, {"BMMC", "一号门店"},
                           {"DWMC", "甲"},      {"JBRMC", "小王"},   {"ZY", "摘要"},  {"CKBM", Store}, {"CKMC", "一号门店仓库"}};
        // Applied after the defaults so that the case's own header wins, for example SH F or
        // another BMBM.
        header.insert(doc["header"].toMap());
        insert(code + "_ZB", header);
        int number = 0;
        for (const QVariant &values : doc["lines"].toList()) {
            QVariantMap row = values.toMap();
            // ID and XH go in last, so they replace any such values in the line. XH starts at 1
            // and follows the order of the list.
            row.insert({{"ID", id}, {"XH", ++number}});
            insert(code + "_MX", row);
        }
    }
    // Documents are written in list order, which need not be their ledger order; the rows are
    // expected by moment, with receipts first among equals.
    void store(const QVariantList &docs)
    {
        for (const QVariant &doc : docs)
            store(doc.toMap());
    }

    LedgerSummary summary(const QString &goods = "G1", const QString &dept = Dept, const QString &warehouse = AllCode,
                          const QDate &from = QDate(2026, 1, 1), const QDate &to = Day)
    {
        // A refused counting start becomes a null date here and its message is lost. A test that
        // expects the refusal has to call LedgerCountingStart itself, as countingStart() does
        // before it asks for a summary.
        const Result<QDate> start = LedgerCountingStart(set.connection(), from, to);
        return {dept, warehouse, goods, start ? start.value() : QDate(), from, to};
    }
    // The ledger's rows as "LX|..." of the fields; the summary keeps the balance.
    QStringList fill(LedgerSummary &summary, const QStringList &fields)
    {
        // The summary is passed on by reference and comes back with the closing balance. On
        // failure the message is returned as the only row, so the comparison in the test fails and
        // prints the reason.
        const Outcome filled = FillStockLedger(set.connection(), rows, summary);
        if (!filled)
            return {filled.message()};
        return testing::RowsAsText(rows, fields);
    }
    QStringList fill(const QStringList &fields)
    {
        // For tests that need only the rows: the default summary is made here and dropped with its
        // balance afterwards.
        LedgerSummary made = summary();
        return fill(made, fields);
    }
    // Writes a G1 stock row directly, without a document. The average follows from the amount, 100
    // / 10 = 10, and is 0 for quantity 0 to avoid the division. KYSL equals the quantity unless
    // more, applied last, says otherwise.
    void stock(const QString &dept, const QString &warehouse, double quantity, double amount, const QVariantMap &more = {})
    {
        QVariantMap row{{"BMBM", dept}, {"CKBM", warehouse}, {"SPBM", "G1"}, {"KCSL", quantity}, {"KYSL", quantity},
                        {"KCJE", amount}, {"CBJJ", quantity ? amount / quantity : 0}};
        row.insert(more);
        set.insert("KC_KCDTB", row);
    }
    // "BMBM CKBM KCSL KYSL KCJE CBJJ CKMC" of the goods' stock rows in key order.
    QStringList stockRows()
    {
        QStringList found;
        (void)set.connection().forEachRow(
            "select BMBM,CKBM,KCSL,KYSL,KCJE,CBJJ,CKMC from KC_KCDTB where SPBM='G1' order by BMBM,CKBM", {}, [&](const db::Row &row) {
                QStringList values;
                // Columns 2 to 5 are numbers and are formatted with 12 significant digits, so
                // 105.0 and 105 give the same text. A row without a warehouse name ends in a
                // blank, which is why many expected strings do too.
                for (int i = 0; i < 7; ++i)
                    values << (i >= 2 && i <= 5 ? QString::number(row.value(i).toDouble(), 'g', 12) : row.value(i).toString());
                found << values.join(' ');
            });
        return found;
    }
    // The column count comes from the commas in fields, so an expression with a comma of its own
    // would be miscounted. Columns are joined by a bar and rows by a blank, sorted by the first
    // column: two lines give "8|8|2 8|8|2".
    QString values(const QString &table, const QString &fields, const QString &where)
    {
        QStringList found;
        (void)set.connection().forEachRow("select " + fields + " from " + table + " where " + where + " order by 1", {},
                                          [&](const db::Row &row) {
                                              QStringList values;
                                              for (int i = 0; i < fields.count(',') + 1; ++i)
                                                  values << QString::number(row.value(i).toDouble(), 'g', 12);
                                              found << values.join('|');
                                          });
        return found.join(' ');
    }

    // Declared before rows because rows is built on this set's connection. Members are constructed
    // in declaration order and destroyed in reverse, so the connection exists for as long as the
    // dataset does.
    testing::AccountSet set;
    db::Dataset rows;
};

// The order fixes the cells of the expected strings: three receipt cells, three issue cells, then
// the text. A receipt thus reads "4|3|12" followed by three empty cells, and an issue has the
// three empty cells first.
const QStringList KindFields{"LX", "RKSL", "RKDJ", "RKJE", "CKSL", "CKDJ", "CKJE", "ZY", "JBRMC"};
const QStringList BalanceFields{"LX", "RKSL", "RKDJ", "RKJE", "CKSL", "CKDJ", "CKJE", "JCSL", "CBJJ", "JCJE"};

} // namespace

// Qt Test runs the private slots as tests and feeds each from the slot of the same name ending in
// _data. The column names there have to match the names fetched in the test.
class TestStockLedger : public QObject {
    Q_OBJECT
private slots:
    // Each kind's row, with its twin that must not count (unapproved, unconfirmed, awaiting
    // repair) and the goods G2 on the other side of a split or an assembly.
    void everyKindEntersTheLedger_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariantMap>("counted");
        QTest::addColumn<QVariantMap>("twin");
        QTest::addColumn<QString>("row");
        const QVariantMap unapproved{{"SH", "F"}};
        const QVariantMap pieceG2{{"SPBM", "G2"}};
        // Splits and assemblies carry one goods on the header and the others on the lines, and the
        // two sides move in opposite directions. With G1 on one side and G2 on the other, a ledger
        // of G1 shows just the side under test.
        const QVariantMap wholeG1{{"SPBM", "G1"}, {"SL", 4}, {"DJ", 3}, {"JE", 12}};
        const QVariantMap wholeG2{{"SPBM", "G2"}, {"SL", 1}, {"DJ", 12}, {"JE", 12}};
        // A transfer names both ends in its header. Here Dept receives from OtherDept, so the
        // sending side lies outside the summary's department and only the receipt can appear. The
        // twin stays approved and differs in QR alone, which proves that confirmation is what
        // makes the receipt count.
        const QVariantMap received{{"QR", "T"}, {"DRBMBM", Dept}, {"DRCKBM", Store}, {"DCBMBM", OtherDept}, {"DCCKBM", OtherStore},
                                   {"DCBMMC", "二号门店"}, {"DRBMMC", "一号门店"}};
        QVariantMap receivedTwin = received;
        receivedTwin["QR"] = "F";
        // The reverse direction: the sender's issue counts as soon as the transfer is approved,
        // with QR still F. Its twin therefore has to lack the approval, not the confirmation.
        const QVariantMap sent{{"QR", "F"}, {"DCBMBM", Dept}, {"DCCKBM", Store}, {"DRBMBM", OtherDept}, {"DRCKBM", OtherStore},
                               {"DCBMMC", "一号门店"}, {"DRBMMC", "二号门店"}};
        QVariantMap sentTwin = sent;
        sentTwin["SH"] = "F";
        const auto kindRow = [](const QString &code, const QVariantMap &header, const QVariantList &lines) {
            // The counted document ends in 1 and its twin in 2, so both can lie in the same tables
            // under different IDs.
            return document(code, code + "1", header, lines);
        };
        const auto twinRow = [](const QString &code, const QVariantMap &header, const QVariantList &lines) {
            return document(code, code + "2", header, lines);
        };
        struct Case {
            const char *name;
            QString code;
            QVariantMap header, twinHeader;
            QVariantList lines;
            QString row;
        };
        // The goods line has 3 / 12 in the price columns and 2.5 / 10 in the cost columns, so the
        // numbers in an expected row tell which pair the kind reads. A sales return comes in at
        // 2.5 / 10, a purchase at 3 / 12. The repair order turns the usual test round: it counts
        // unapproved once its WXZT is 维修中, while its approved twin waiting for repair does not.
        // The value adjustment fills only the issue amount.
        const QList<Case> cases{
            {"1 期初库存单", "QCKCD", {}, unapproved, {line()}, "期初库存单|4|3|12||||摘要-一号门店|"},
            {"2 采购入库单", "RKD", {}, unapproved, {line()}, "采购入库单|4|3|12||||摘要-甲|小王"},
            {"3 拆零单 pieces", "CLD", pieceG2, QVariantMap{{"SH", "F"}, {"SPBM", "G2"}}, {line()}, "拆零单|4|3|12||||摘要-一号门店|小王"},
            {"4 组装单 assembled", "ASS", wholeG1, QVariantMap{{"SH", "F"}, {"SPBM", "G1"}}, {line(pieceG2)},
             "组装单|4|3|12||||摘要-一号门店|小王"},
            {"5 销售退货单 at cost", "XTD", {}, unapproved, {line()}, "销售退货单|4|2.5|10||||摘要-甲|小王"},
            {"6 调拨单 received once confirmed", "DBD", received, receivedTwin, {line()}, "调拨单|4|3|12||||摘要-从[二号门店]调入|小王"},
            {"7 报溢单", "BYD", {}, unapproved, {line()}, "报溢单|4|3|12||||摘要-一号门店|小王"},
            {"8 销售出库单 at cost", "XSD", {}, unapproved, {line()}, "销售出库单||||4|2.5|10|摘要-甲|小王"},
            {"9 采购退货单", "THD", {}, unapproved, {line()}, "采购退货单||||4|3|12|摘要-甲|小王"},
            {"10 盘点单 gain", "PDD", {}, unapproved, {line()}, "盘点单|4|3|12||||摘要-一号门店|小王"},
            {"11 报损单", "BSD", {}, unapproved, {line()}, "报损单||||4|3|12|摘要-一号门店|小王"},
            {"12 拆零单 whole", "CLD", wholeG1, QVariantMap{{"SH", "F"}, {"SPBM", "G1"}}, {line(pieceG2)},
             "拆零单||||4|3|12|摘要-一号门店|小王"},
            {"13 组装单 components", "ASS", wholeG2, QVariantMap{{"SH", "F"}, {"SPBM", "G2"}}, {line()},
             "组装单||||4|3|12|摘要-一号门店|小王"},
            {"14 维修单 started, unapproved", "WXD", QVariantMap{{"SH", "F"}, {"WXZT", "维修中"}}, QVariantMap{{"WXZT", "待维修"}},
             {line()}, "维修单||||4|2.5|10|摘要-一号门店|小王"},
            {"15 调拨单 sent before confirmation", "DBD", sent, sentTwin, {line()}, "调拨单||||4|2.5|10|摘要-调出至[二号门店]|小王"},
            {"16 库存调整单 value only", "TZD", {}, unapproved, {line()}, "库存调整单||||||12|摘要-一号门店|小王"},
        };
        // The lambda runs once per account set kind, and its prefix goes into the row name so that
        // a failure tells which kind it belongs to.
        testing::forEachKind([&](int kind, const QString &prefix) {
            for (const Case &c : cases)
                QTest::newRow(qPrintable(prefix + ": " + QString::fromUtf8(c.name)))
                    << kind << kindRow(c.code, c.header, c.lines) << twinRow(c.code, c.twinHeader, c.lines) << c.row;
        });
    }
    void everyKindEntersTheLedger()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QVariantMap, counted);
        QFETCH(QVariantMap, twin);
        QFETCH(QString, row);
        Ledger ledger(kind);
        ledger.store(QVariantList{counted, twin});
        const QStringList rows = ledger.fill(KindFields);
        // One movement and the totals row. A twin that counted would make it three, as it has the
        // same goods, department and day.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.first(), row);
        QVERIFY(rows.last().startsWith(LedgerTotalCaption));
    }

    // The balance walk and the totals; from 02-01 on the first row shown carries what came before.
    void runningBalanceAndTotals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QStringList>("rows");
        // Receipts 10 + 10 = 20 for 50 + 70 = 120, average 6; issues 5 for 30; left 15 for 90,
        // average 6. Both periods expect this same line, so the totals include the movements
        // counted before the first day shown, not just the visible rows.
        const QString total = "合  计|20|6|120|5|6|30|15|6|90";
        testing::forEachKind([&](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + ": from 01-01"))
                << kind << QDate(2026, 1, 1)
                << QStringList{"期初库存单|10|5|50||||10|5|50", "采购入库单|10|7|70||||20|6|120", "销售出库单||||5|6|30|15|6|90", total};
            // The opening row of January is hidden, yet its 10 for 50 is in the balance: the first
            // row shown already stands at 20 for 120.
            QTest::newRow(qPrintable(prefix + ": from 02-01"))
                << kind << QDate(2026, 2, 1) << QStringList{"采购入库单|10|7|70||||20|6|120", "销售出库单||||5|6|30|15|6|90", total};
        });
    }
    void runningBalanceAndTotals()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QDate, from);
        QFETCH(QStringList, rows);
        Ledger ledger(kind);
        // Receipt and sale share this exact moment. Were the sale taken first, the balance would
        // pass through 5 for 20 at an average of 4 instead of 20 for 120.
        const QDateTime february = at(QDate(2026, 2, 1));
        // The sale first in the table: rows of one moment go receipts first.
        ledger.store(document("XSD", "S1", {}, {line({{"SL", 5}, {"CBJJ", 6}, {"XSCB", 30}})}, february));
        ledger.store(document("QCKCD", "Q1", {}, {line({{"SL", 10}, {"DJ", 5}, {"JE", 50}})}, at(QDate(2026, 1, 1))));
        ledger.store(document("RKD", "R1", {}, {line({{"SL", 10}, {"DJ", 7}, {"JE", 70}})}, february));
        LedgerSummary summary = ledger.summary("G1", Dept, AllCode, from);
        QCOMPARE(ledger.fill(summary, BalanceFields), rows);
        // The closing balance has to be in the summary as well as in the last row, because the
        // stock update takes it from there.
        QCOMPARE(summary.balanceQuantity, 15.0);
        QCOMPARE(summary.balanceAmount, 90.0);
    }

    // Issues shown positive, value-only moves, the truncating rule and the empty cells.
    void balanceCells_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariantList>("documents");
        QTest::addColumn<QStringList>("rows");
        const QVariantList received{document("RKD", "R1", {}, {line({{"SL", 10}, {"DJ", 5}, {"JE", 50}})}, at(Day, 9))};
        // Both ends lie in Dept, in different warehouses, so one document can give an issue and a
        // receipt in the same ledger. QR decides whether the receipt side is there.
        const QVariantMap inside{{"DCBMBM", Dept}, {"DCCKBM", Store}, {"DRBMBM", Dept}, {"DRCKBM", ColdStore}, {"DCBMMC", "一号门店"},
                                 {"DRBMMC", "一号门店"}};
        QVariantMap confirmed = inside;
        confirmed["QR"] = "T";
        QVariantMap unconfirmed = inside;
        unconfirmed["QR"] = "F";
        // The two sides have different values on purpose: the receipt reads DJ 6 / JE 12, the
        // issue CBJJ 5 / DBCB 10. Once confirmed, the quantity returns to 0 while 12 - 10 = 2 of
        // value remains.
        const QVariantList moved{line({{"SL", 2}, {"DJ", 6}, {"JE", 12}, {"CBJJ", 5}, {"DBCB", 10}})};
        testing::forEachKind([&](int kind, const QString &prefix) {
            // The issue cells show the count line without its sign, while the balance keeps it: -3
            // and -15. The average stays empty although -15 / -3 would give 5; the other rows here
            // with a balance quantity below or at zero leave it empty too.
            QTest::newRow(qPrintable(prefix + ": count line -3/-15 is an issue of 3"))
                << kind << QVariantList{document("PDD", "P1", {}, {line({{"SL", -3}, {"DJ", 5}, {"JE", -15}})})}
                << QStringList{"盘点单||||3|5|15|-3||-15", "合  计||||3|5|15|-3||-15"};
            // The truncating rule moves a negative average toward zero: -5 shows -4.99.
            QTest::newRow(qPrintable(prefix + ": adjustment 100 lowers the value only"))
                << kind << (received + QVariantList{document("TZD", "T1", {}, {line({{"JE", 100}})})})
                << QStringList{"采购入库单|10|5|50||||10|5|50", "库存调整单||||||100|10|-4.99|-50", "合  计|10|5|50|||100|10|-4.99|-50"};
            // The balance is 0 - 2.444 = -2.444 for one piece. Both negative averages fit adding
            // half a hundredth and then cutting the fraction: -244.4 + 0.5 = -243.9 gives -2.43,
            // and -500 + 0.5 = -499.5 gives -4.99. The amounts themselves stay unrounded. A zero
            // amount is printed as 0 in the receipt's own cell but left empty in the balance and
            // the totals.
            QTest::newRow(qPrintable(prefix + ": -2.444 truncates to -2.43"))
                << kind
                << QVariantList{document("RKD", "R1", {}, {line({{"SL", 1}, {"DJ", 0}, {"JE", 0}})}, at(Day, 9)),
                                document("TZD", "T1", {}, {line({{"JE", 2.444}})})}
                << QStringList{"采购入库单|1|0|0||||1|0|", "库存调整单||||||2.444|1|-2.43|-2.444", "合  计|1|0||||2.444|1|-2.43|-2.444"};
            // Ten pieces come in for 50 and go out for 48, so 2 of value is left on no pieces.
            // Quantity and average are then empty cells, but the amount must stay visible.
            QTest::newRow(qPrintable(prefix + ": balance quantity 0 keeps its value"))
                << kind << (received + QVariantList{document("XSD", "S1", {}, {line({{"SL", 10}, {"CBJJ", 4.8}, {"XSCB", 48}})})})
                << QStringList{"采购入库单|10|5|50||||10|5|50", "销售出库单||||10|4.8|48|||2", "合  计|10|5|50|10|4.8|48|||2"};
            QTest::newRow(qPrintable(prefix + ": transfer inside the department, unconfirmed"))
                << kind << QVariantList{document("DBD", "D1", unconfirmed, moved)}
                << QStringList{"调拨单||||2|5|10|-2||-10", "合  计||||2|5|10|-2||-10"};
            QTest::newRow(qPrintable(prefix + ": transfer inside the department, confirmed"))
                << kind << QVariantList{document("DBD", "D1", confirmed, moved)}
                << QStringList{"调拨单|2|6|12||||2|6|12", "调拨单||||2|5|10|||2", "合  计|2|6|12|2|5|10|||2"};
        });
    }
    void balanceCells()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QVariantList, documents);
        QFETCH(QStringList, rows);
        Ledger ledger(kind);
        ledger.store(documents);
        QCOMPARE(ledger.fill(BalanceFields), rows);
    }

    // Counting from 1 January of the end's year when it has an approved opening, else since 1899.
    void countingStart_data()
    {
        QTest::addColumn<int>("kind");
        // An empty string means that no opening is stored at all, which is a different case from a
        // stored one with SH F. The start column holds either the expected counting start or, when
        // the range is refused, the message.
        QTest::addColumn<QString>("opening"); // SH of an opening document of the end's year; empty: none
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("firstRow");
        testing::forEachKind([&](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + ": approved opening, start the year before"))
                << kind << "T" << QDate(2025, 12, 1) << "日期范围不能跨年度！" << QString();
            QTest::newRow(qPrintable(prefix + ": approved opening, start this year"))
                << kind << "T" << QDate(2026, 3, 1) << "2026-01-01 00:00:00" << "采购入库单|3";
            // The receipt of 5 from December 2025 is before the period and so not shown, but it is
            // counted: the first visible row stands at 5 + 3 = 8. With an approved opening the
            // same period gives 3, because counting begins on 1 January.
            QTest::newRow(qPrintable(prefix + ": no opening, over two years"))
                << kind << QString() << QDate(2026, 3, 1) << "1899-01-01 00:00:00" << "采购入库单|8";
            QTest::newRow(qPrintable(prefix + ": unapproved opening"))
                << kind << "F" << QDate(2025, 12, 1) << "1899-01-01 00:00:00" << "采购入库单|5";
        });
    }
    void countingStart()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, opening);
        QFETCH(QDate, from);
        QFETCH(QString, start);
        QFETCH(QString, firstRow);
        Ledger ledger(kind);
        ledger.store(document("RKD", "R0", {}, {line({{"SL", 5}})}, at(QDate(2025, 12, 20))));
        ledger.store(document("RKD", "R1", {}, {line({{"SL", 3}})}, at(Day)));
        // The opening is for G2, so it can decide the counting start without adding a row or a
        // quantity to the ledger of G1.
        if (!opening.isEmpty())
            ledger.store(document("QCKCD", "Q1", {{"SH", opening}}, {line({{"SPBM", "G2"}})}, at(QDate(2026, 1, 1))));
        const Result<QDate> counted = LedgerCountingStart(ledger.set.connection(), from, Day);
        // Has to return before the summary is made, since that would turn the refusal into a null
        // start date.
        if (!counted) {
            QCOMPARE(counted.message(), start);
            return;
        }
        LedgerSummary summary = ledger.summary("G1", Dept, AllCode, from);
        QCOMPARE(summary.startText(), start);
        QCOMPARE(ledger.fill(summary, {"LX", "JCSL"}).first(), firstRow);
    }

    // Exactly the goods code asked for; the department with its sub-departments (or the operator's
    // departments for 全部); the warehouse on the lines or the header, as the kind keeps it.
    void scope_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QString>("deptRights"); // empty: the administrator
        QTest::addColumn<QStringList>("ids");
        testing::forEachKind([&](int kind, const QString &prefix) {
            // R3 belongs to section 010101 and is expected under its parent Dept; R5 has the goods
            // 001 and must stay out.
            QTest::newRow(qPrintable(prefix + ": 01 beside 001")) << kind << "01" << Dept << AllCode << QString()
                                                                  << QStringList{"R1", "R2", "R3", "B1"};
            QTest::newRow(qPrintable(prefix + ": 001")) << kind << "001" << Dept << AllCode << QString() << QStringList{"R5"};
            // B1 is expected here because its header names this warehouse, and missing from the
            // next case although its line names the other one.
            QTest::newRow(qPrintable(prefix + ": one warehouse")) << kind << "01" << Dept << Store << QString()
                                                                  << QStringList{"R1", "B1"};
            QTest::newRow(qPrintable(prefix + ": the other warehouse")) << kind << "01" << Dept << ColdStore << QString()
                                                                        << QStringList{"R2", "R3"};
            QTest::newRow(qPrintable(prefix + ": all departments")) << kind << "01" << AllCode << AllCode << QString()
                                                                    << QStringList{"R1", "R2", "R3", "R4", "B1"};
            QTest::newRow(qPrintable(prefix + ": the operator's department")) << kind << "01" << AllCode << AllCode << "'0103'"
                                                                              << QStringList{"R4"};
            // An empty deptRights already stands for the administrator, so two quote marks stand
            // for an employee without departments. The test turns them into an empty string at
            // login.
            QTest::newRow(qPrintable(prefix + ": an operator without departments"))
                << kind << "01" << AllCode << AllCode << "''" << QStringList{};
        });
    }
    void scope()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, goods);
        QFETCH(QString, dept);
        QFETCH(QString, warehouse);
        QFETCH(QString, deptRights);
        QFETCH(QStringList, ids);
        Ledger ledger(kind);
        const QVariantMap cold{{"SPBM", "01"}, {"CKBM", ColdStore}};
        ledger.store(document("RKD", "R1", {}, {line({{"SPBM", "01"}})}));
        ledger.store(document("RKD", "R2", {}, {line(cold)}));
        ledger.store(document("RKD", "R3", {{"BMBM", "010101"}}, {line(cold)})); // the section's
        ledger.store(document("RKD", "R4", {{"BMBM", OtherDept}}, {line({{"SPBM", "01"}, {"CKBM", OtherStore}})}));
        ledger.store(document("RKD", "R5", {}, {line({{"SPBM", "001"}})}));
        // A loss report keeps its warehouse on the header; its line's CKBM is the other one.
        ledger.store(document("BSD", "B1", {{"CKBM", Store}}, {line(cold)}));
        // Without this login the set keeps the user it was built with. The login comes after the
        // documents are stored and before the ledger is filled, so it can only affect what is
        // read.
        if (!deptRights.isEmpty())
            ledger.set.loginEmployee("E1", "小王", {}, {}, {}, deptRights == "''" ? QString() : deptRights);
        LedgerSummary summary = ledger.summary(goods, dept, warehouse);
        QStringList rows = ledger.fill(summary, {"ID"});
        // The totals row has no ID and is there even when nothing matched, so it is taken off
        // before the comparison with an empty list.
        QCOMPARE(rows.takeLast(), QString()); // the totals row
        QCOMPARE(rows, ids);
    }

    // The period reports' grouped sums come from the same kinds: per goods they add up to the
    // ledger's totals, the count sheet split by its sign.
    void sumsByGoodsMatchTheLedger_data()
    {
        QTest::addColumn<int>("kind");
        testing::forEachKind([](int kind, const QString &prefix) { QTest::newRow(qPrintable(prefix)) << kind; });
    }
    void sumsByGoodsMatchTheLedger()
    {
        KV_FETCH_KIND(kind);
        Ledger ledger(kind);
        // A second line of other goods goes into each document, so a sum that is not grouped by
        // goods would spoil the figures of G1.
        const QVariantMap other{{"SPBM", "G2"}, {"SL", 1}, {"JE", 1}, {"XSCB", 1}, {"DBCB", 1}};
        // A confirmed transfer within the department counts on both sides, 4 in for 12 and 4 out
        // for 10.
        const QVariantMap sideways{{"QR", "T"}, {"DCBMBM", Dept}, {"DCCKBM", Store}, {"DRBMBM", Dept}, {"DRCKBM", ColdStore}};
        int number = 0;
        for (const char *code : {"QCKCD", "RKD", "CLD", "ASS", "XTD", "DBD", "BYD", "XSD", "THD", "PDD", "BSD", "TZD", "WXD"}) {
            // The last header is meant for the split and the assembly, which need goods on the
            // header; for other kinds insert() drops the columns their tables lack. G1 is then on
            // both sides of those two documents, so both directions are summed.
            const QVariantMap header = QString(code) == "DBD" ? sideways : QString(code) == "WXD" ? QVariantMap{{"WXZT", "维修中"}}
                                                                                                    : QVariantMap{{"SPBM", "G1"}, {"SL", 4}, {"DJ", 3}, {"JE", 12}};
            ledger.store(document(code, QString("N%1").arg(++number), header, {line(), line(other)}));
        }
        // The count sheet now has lines above, below and at zero. Going by the rows expected in
        // the first test, G1 comes to 32 in for 94 and 31 out for 99, where this line adds 3 for 9
        // to the issues and the zero line nothing.
        ledger.store(document("PDD", "P2", {}, {line({{"SL", -3}, {"JE", -9}}), line({{"SL", 0}, {"JE", 0}})}));
        LedgerSummary summary = ledger.summary();
        (void)ledger.fill(summary, {"ID"});
        QVERIFY(ledger.rows.last());
        // The totals row is the last one, and the four fields are asked for in the order in which
        // the sums below are kept.
        const QString totals = testing::RowsAsText(ledger.rows, {"RKSL", "RKJE", "CKSL", "CKJE"}).last();

        // The end is the last second of Day, because the documents are dated ten o'clock and an
        // end at midnight would leave them out. The goods filter stays empty, so the statements
        // return G1 and G2 together.
        const StockMovementScope scope{summary.countingStart.startOfDay(), QDateTime(Day, QTime(23, 59, 59)), Dept, AllCode, {}};
        QMap<QString, QList<double>> sums; // goods -> receipts quantity, amount, issues quantity, amount
        for (const StockMovementKind &movementKind : StockMovementKinds()) {
            const ReportStatement statement =
                StockMovementStatement(ledger.set.connection(), movementKind, scope, MovementShape::SumsByGoods);
            QVERIFY2(ledger.set.connection().forEachRow(statement.sql, statement.params,
                                                        [&](const db::Row &row) {
                                                            QList<double> &goods = sums[row.value(0).toString()];
                                                            // A goods seen for the first time gets four zeros;
                                                            // for one already there the size does not change and
                                                            // its sums stay. That lets several kinds add to the
                                                            // same entry.
                                                            goods.resize(4);
                                                            // The sign in the second column picks the pair:
                                                            // above zero goes to places 0 and 1 for receipts,
                                                            // otherwise to 2 and 3 for issues.
                                                            const int side = row.value(1).toInt() > 0 ? 0 : 2;
                                                            goods[side] += row.value(2).toDouble();
                                                            goods[side + 1] += row.value(3).toDouble();
                                                        }),
                     qPrintable(ledger.set.connection().lastError()));
        }
        const QList<double> &g1 = sums["G1"];
        QCOMPARE(QString("%1|%2|%3|%4").arg(g1[0]).arg(g1[1]).arg(g1[2]).arg(g1[3]), totals);
        // The map's keys come sorted, so the order is fixed. A further key would mean that a
        // statement returned a group with a wrong or empty goods code.
        QCOMPARE(sums.keys(), QStringList({"G1", "G2"}));
    }

    // A kind whose tables the set lacks adds nothing; the others still count.
    void missingTablesAddNothing_data()
    {
        QTest::addColumn<int>("kind");
        testing::forEachKind([](int kind, const QString &prefix) { QTest::newRow(qPrintable(prefix)) << kind; });
    }
    void missingTablesAddNothing()
    {
        KV_FETCH_KIND(kind);
        Ledger ledger(kind);
        ledger.store(document("RKD", "R1"));
        QVERIFY(ledger.set.connection().exec("drop table WXD_MX"));
        // Placed between the drop and the fill, so that the ledger is not built on table knowledge
        // gathered while WXD_MX still existed.
        ledger.set.connection().invalidateSchema();
        QCOMPARE(ledger.fill({"LX", "JCSL"}), QStringList({"采购入库单|4", "合  计|4"}));
    }

    // Conditions a summary has to meet before its balance may be written to stock. An empty
    // refusal means accepted. The first case leaves both department and warehouse open and expects
    // the department's message, so that check has to come first.
    void stockUpdateRefusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("refusal");
        testing::forEachKind([&](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + ": 全部 departments"))
                << kind << AllCode << AllCode << Day << "请先选择具体的[部门]作为条件汇总！";
            QTest::newRow(qPrintable(prefix + ": 全部 warehouses"))
                << kind << Dept << AllCode << Day << "请先选择具体的[仓库]作为条件汇总！";
            QTest::newRow(qPrintable(prefix + ": ended yesterday"))
                << kind << Dept << Store << Day.addDays(-1) << "请先以当天为截止日期汇总！";
            // Compare with the last case: Dept also has a section below it, yet is accepted. What
            // matters is whether the departments below keep stock of their own, not whether there
            // are any.
            QTest::newRow(qPrintable(prefix + ": sub-departments of their own stock"))
                << kind << "01" << "0101" << Day << "请先选择末级部门作为条件汇总！";
            QTest::newRow(qPrintable(prefix + ": a section counts with its parent")) << kind << Dept << Store << Day << QString();
        });
    }
    void stockUpdateRefusals()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, dept);
        QFETCH(QString, warehouse);
        QFETCH(QDate, to);
        QFETCH(QString, refusal);
        Ledger ledger(kind);
        LedgerSummary summary = ledger.summary("G1", dept, warehouse, QDate(2026, 1, 1), to);
        // Only the summary's conditions are asked about here, so no documents are stored and no
        // fill is needed.
        QCOMPARE(StockUpdateAccepted(ledger.set.connection(), summary).message(), refusal);
    }

    // The balance written: KYSL from the row's reservations and loans, the average kept when no
    // quantity is left, a missing row created with the warehouse's name, the change logged.
    void stockUpdateWrites_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("rowStored");
        QTest::addColumn<QVariantMap>("sale");
        QTest::addColumn<QStringList>("rows");
        testing::forEachKind([&](int kind, const QString &prefix) {
            // In 4 for 12, out 4 at a cost of 6, so 0 pieces and 6 of value remain. KYSL is 0 - 1
            // - 2 + 4 = 1 from YDSL, JCSL and JRSL of the stored row. The average stays at the
            // stored 30 / 5 = 6, as there is no quantity to divide by, and the old warehouse name
            // stays although another one is passed in.
            QTest::newRow(qPrintable(prefix + ": balance 0"))
                << kind << true << QVariantMap{{"SL", 4}, {"XSCB", 6}} << QStringList{"0101 010101 0 1 6 6 旧名"};
            // 4 - 1 = 3 pieces for 12 - 2.5 = 9.5, average 3.17. With no row to take a name from,
            // the new one gets the name handed to the update.
            QTest::newRow(qPrintable(prefix + ": no row yet"))
                << kind << false << QVariantMap{{"SL", 1}, {"XSCB", 2.5}} << QStringList{"0101 010101 3 3 9.5 3.17 冷库名"};
        });
    }
    void stockUpdateWrites()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, rowStored);
        QFETCH(QVariantMap, sale);
        QFETCH(QStringList, rows);
        Ledger ledger(kind);
        if (rowStored)
            ledger.stock(Dept, Store, 5, 30, {{"YDSL", 1}, {"JCSL", 2}, {"JRSL", 4}, {"CKMC", "旧名"}});
        ledger.store(document("RKD", "R1", {}, {line({{"SL", 4}, {"JE", 12}})}, at(Day, 9)));
        ledger.store(document("XSD", "S1", {}, {line(sale)}));
        // The fill has to come before the update: it puts the balance into this summary, and the
        // rows themselves are not needed.
        LedgerSummary summary = ledger.summary("G1", Dept, Store);
        (void)ledger.fill(summary, {"ID"});
        // Read just before the update, so the expected increase of one belongs to the update alone
        // and not to the set-up.
        const int logged = ledger.set.scalar("select count(*) from GG_LOG").toInt();
        const Outcome updated = UpdateStockFromLedger(ledger.set.connection(), summary, "冷库名");
        QVERIFY2(updated.ok(), qPrintable(updated.message()));
        QCOMPARE(ledger.stockRows(), rows);
        QCOMPARE(ledger.set.scalar("select count(*) from GG_LOG").toInt(), logged + 1);
    }

    // Re-costing one document: its lines, its totals and the stock rows its approval posted.
    void reapportionCost_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariantMap>("doc");
        QTest::addColumn<double>("cost");
        QTest::addColumn<QString>("lineFields");
        QTest::addColumn<QString>("headerFields");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("rows");
        // The stock row of the other department as stored, with the trailing blank of its empty
        // warehouse name. It is expected unchanged in all four cases, including the transfer that
        // delivers to it.
        const QString untouched = "0103 010301 10 10 100 10 ";
        testing::forEachKind([&](int kind, const QString &prefix) {
            // 10 pieces at 12 cost 120 instead of 125, so the profit rises from 75 to 80. The 5 no
            // longer charged to the sale goes back into stock: 100 + 5 = 105, average 10.5, with
            // the quantity unchanged.
            QTest::newRow(qPrintable(prefix + ": sale"))
                << kind
                << document("XSD", "S1", {{"ZCB", 125}, {"ZML", 75}}, {line({{"SL", 10}, {"CBJJ", 12.5}, {"XSCB", 125}, {"XSML", 75}})})
                << 12.0 << "CBJJ,XSCB,XSML" << "ZCB,ZML" << "12|120|80" << "120|80"
                << QStringList{"0101 010101 10 10 105 10.5 ", "0101 010102 10 10 100 10 ", untouched};
            // The line keeps its sign: -3 x 6 = -18 instead of -15. The difference of -3 goes into
            // the stock value, 100 - 3 = 97.
            QTest::newRow(qPrintable(prefix + ": count line -3"))
                << kind << document("PDD", "P1", {{"ZJE", -15}}, {line({{"SL", -3}, {"DJ", 5}, {"JE", -15}})}) << 6.0 << "DJ,JE"
                << "ZJE" << "6|-18" << "-18" << QStringList{"0101 010101 10 10 97 9.7 ", "0101 010102 10 10 100 10 ", untouched};
            // At 4 instead of 5 the sender's cost falls from 20 to 16 and DBCE rises from 8 to 28
            // - 16 = 12. The sending row gains the 4, giving 104.
            QTest::newRow(qPrintable(prefix + ": transfer, the receiving row left alone"))
                << kind
                << document("DBD", "D1",
                            {{"ZCB", 20}, {"ZCE", 8}, {"QR", "T"}, {"DCBMBM", Dept}, {"DCCKBM", ColdStore}, {"DRBMBM", OtherDept},
                             {"DRCKBM", OtherStore}},
                            {line({{"SL", 4}, {"CBJJ", 5}, {"DBCB", 20}, {"DBCE", 8}, {"JE", 28}})})
                << 4.0 << "CBJJ,DBCB,DBCE" << "ZCB,ZCE" << "4|16|12" << "16|12"
                << QStringList{"0101 010101 10 10 100 10 ", "0101 010102 10 10 104 10.4 ", untouched};
            // Both lines have the same goods but different warehouses. Each falls from 10 to 8 and
            // returns 2 to its own row, while the header takes the sum: cost 16, profit 4.
            QTest::newRow(qPrintable(prefix + ": two warehouses, each its own row"))
                << kind
                << document("XSD", "S1", {{"ZCB", 20}, {"ZML", 0}},
                            {line({{"SL", 1}, {"XSCB", 10}, {"XSML", 0}}), line({{"SL", 1}, {"XSCB", 10}, {"XSML", 0}, {"CKBM", ColdStore}})})
                << 8.0 << "CBJJ,XSCB,XSML" << "ZCB,ZML" << "8|8|2 8|8|2" << "16|4"
                << QStringList{"0101 010101 10 10 102 10.2 ", "0101 010102 10 10 102 10.2 ", untouched};
        });
    }
    void reapportionCost()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QVariantMap, doc);
        QFETCH(double, cost);
        QFETCH(QString, lineFields);
        QFETCH(QString, headerFields);
        QFETCH(QString, lines);
        QFETCH(QString, header);
        QFETCH(QStringList, rows);
        Ledger ledger(kind);
        // The rows stand for stock after the document was posted. Storing the document touches
        // only its own tables, so a difference found later comes from the re-costing.
        for (const auto &[dept, warehouse] : {std::pair{Dept, Store}, {Dept, ColdStore}, {OtherDept, OtherStore}})
            ledger.stock(dept, warehouse, 10, 100);
        ledger.store(doc);
        const QString code = doc["code"].toString(), id = doc["id"].toString();
        QVERIFY(ReapportionAllowed(ledger.set.connection(), code, id).ok());
        const Outcome done = ReapportionCost(ledger.set.connection(), code, id, "G1", cost);
        QVERIFY2(done.ok(), qPrintable(done.message()));
        QCOMPARE(ledger.values(code + "_MX", lineFields, "ID='" + id + "'"), lines);
        QCOMPARE(ledger.values(code + "_ZB", headerFields, "ID='" + id + "'"), header);
        QCOMPARE(ledger.stockRows(), rows);
    }

    // Refused before any question, or inside the transaction with nothing written.
    void reapportionRefusals_data()
    {
        QTest::addColumn<int>("kind");
        // The kind as it stands in the ledger's LX column, not the table code; ReapportionKind
        // translates it or refuses. An empty refusal marks a case that has to go through.
        QTest::addColumn<QString>("ledgerKind");
        QTest::addColumn<QVariantMap>("header");
        QTest::addColumn<QString>("refusal");
        const QString onlyFor = "[重摊成本]仅适用于销售出库单.销售退货单.调拨单.报损单.报溢单.盘点单及期初库存单！";
        testing::forEachKind([&](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + ": a receipt")) << kind << "采购入库单" << QVariantMap{} << onlyFor;
            QTest::newRow(qPrintable(prefix + ": the totals row")) << kind << LedgerTotalCaption << QVariantMap{} << onlyFor;
            QTest::newRow(qPrintable(prefix + ": vouchered")) << kind << "报损单" << QVariantMap{{"PZH", "记-1"}}
                                                              << "该单据已记帐,不能再重新分摊成本！";
            // The same PZH that blocks the loss report must not block an opening document.
            QTest::newRow(qPrintable(prefix + ": an opening document with PZH")) << kind << "期初库存单" << QVariantMap{{"PZH", "记-1"}}
                                                                                 << QString();
            QTest::newRow(qPrintable(prefix + ": reversed meanwhile")) << kind << "报损单" << QVariantMap{{"SH", "F"}}
                                                                       << "该单的审核状态已被其它操作改变，请重新打开！";
        });
    }
    void reapportionRefusals()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, ledgerKind);
        QFETCH(QVariantMap, header);
        QFETCH(QString, refusal);
        Ledger ledger(kind);
        ledger.stock(Dept, Store, 10, 100);
        const QStringList before = ledger.stockRows();
        const Result<QString> code = ReapportionKind(ledgerKind);
        // A kind that cannot be re-costed has no table code, so there is no document to store and
        // the test ends with the message.
        if (!code) {
            QCOMPARE(code.message(), refusal);
            return;
        }
        ledger.store(document(code.value(), "X1", header));
        // Takes the steps in order, the check first and the re-costing only if the check passes,
        // so whichever step refuses supplies the message. After a success the message is empty and
        // matches an empty refusal.
        Outcome refused = ReapportionAllowed(ledger.set.connection(), code.value(), "X1");
        if (refused)
            refused = ReapportionCost(ledger.set.connection(), code.value(), "X1", "G1", 1);
        QCOMPARE(refused.message(), refusal);
        if (!refusal.isEmpty()) {
            // The line still has its 12; 4 pieces at the new cost of 1 would give 4. Together with
            // the unchanged stock rows this shows that a refusal leaves nothing half written.
            QCOMPARE(ledger.values(code.value() + "_MX", "JE", "ID='X1'"), QString("12"));
            QCOMPARE(ledger.stockRows(), before);
        }
    }
};

// Provides main() for the test class. As a class with Q_OBJECT is defined in a .cpp, its generated
// moc code has to be included after it, or the program does not link.
QTEST_MAIN(TestStockLedger)
#include "tst_stockledger.moc"
