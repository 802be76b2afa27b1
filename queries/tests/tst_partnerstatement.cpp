// A partner's statement, the open documents behind its balances and the balance list's rules, on
// formal account sets of both kinds: each source's mapping, the opening row and running balances,
// the closing rows after every document, the rows without partner, the year limit; the analyses'
// sources and totals; the list condition, the net column and the totals.
#include "core/DataModule.h"
#include "queries/OpenDocuments.h"
#include "queries/PartnerBalances.h"
#include "queries/PartnerStatement.h"
#include "testing/AccountSet.h"
#include "testing/DatasetRows.h"
#include "testing/TestDb.h"

#include <QtTest>

namespace {

// LX has to stay first: movesOf() takes it on its own and then skips it with mid(1). The rest of
// the order is the order in which the amounts appear in the expected texts.
const QStringList MoveFields{"LX", "YS_ZJ", "YS_JS", "YS_YE", "YF_ZJ", "YF_JS", "YF_YE",
                             "US_ZJ", "US_JS", "US_YE", "UF_ZJ", "UF_JS", "UF_YE", "BDWJS"};

// The row's kind and its amounts that are not empty, as "LX YS_ZJ=100 YS_JS=30".
QString movesOf(db::Dataset &rows, int row)
{
    QStringList shown{rows.valueAt(row, rows.fieldIndex("LX")).toString()};
    // Null alone is left out; a stored 0 would show as "YS_YE=0". An expected text without YS_YE
    // therefore also asserts that a balance of zero is left empty, as in the purchase return of
    // 100 paid in full.
    for (const QString &field : MoveFields.mid(1))
        if (const QVariant value = rows.valueAt(row, rows.fieldIndex(field)); !value.isNull())
            shown << field + "=" + QString::number(value.toDouble(), 'g', 12);
    return shown.join(' ');
}
const QDate March1(2024, 3, 1);
// The default date in header(), 10 March, falls inside this period, so a document given without a
// date is listed as a row of its own.
const ReportPeriod March{QDate(2024, 3, 1), QDate(2024, 3, 31)};

// An approved header of the partner K1 (unless the values name another), dated in March.
void header(testing::AccountSet &set, const QString &table, const QString &id, const QVariantMap &values,
            const QDateTime &date = QDateTime(QDate(2024, 3, 10), QTime(15, 30)))
{
    // The defaults go in first and the caller's values replace them: {"SH", "F"} makes the
    // document unapproved, and {"DWBM", QVariant()} removes the partner instead of leaving K1.
    QVariantMap row{{"ID", id}, {"RQ", date}, {"SH", "T"}, {"DWBM", "K1"}};
    row.insert(values);
    set.insert(table, row);
}

// Adds one line of the partner K1 to an opening document. The document's header is written on the
// first call for an ID, so later calls with that ID add a line and their date and approval are
// ignored.
void openingLine(testing::AccountSet &set, const QString &id, const QDate &date, const QString &kind, double amount,
                 double open, const QString &approved = "T")
{
    if (!set.scalar("select count(*) from QCWLD_ZB where ID=:id", {{"id", id}}).toInt())
        set.insert("QCWLD_ZB", {{"ID", id}, {"RQ", date.startOfDay()}, {"SH", approved}});
    // Lines are numbered from 1 by counting those already stored under the ID: the second call for
    // QC1 finds one and gets XH 2.
    const int line = set.scalar("select count(*) from QCWLD_MX where ID=:id", {{"id", id}}).toInt() + 1;
    // The settled part is derived from the other two: an amount of 100 with 60 open stores EJS 40.
    set.insert("QCWLD_MX", {{"ID", id}, {"XH", line}, {"DWBM", "K1"}, {"KXLX", kind}, {"YJS", amount}, {"EJS", amount - open},
                            {"WJS", open}});
}

// Returns the filled rows as text even when the fill fails, so the comparison in the test still
// runs. A caller expecting a refusal passes a pointer and gets the message there; otherwise the
// message goes to the log, where it explains the mismatch that follows.
QStringList statement(testing::AccountSet &set, const QString &partner, const ReportPeriod &period,
                      const QStringList &fields = MoveFields, double *net = nullptr, QString *refusal = nullptr)
{
    db::Dataset rows;
    DeclareStatementFields(rows);
    const Outcome filled = FillPartnerStatement(set.connection(), rows, partner, period, net);
    if (refusal)
        *refusal = filled.message();
    else if (!filled)
        qWarning("%s", qPrintable(filled.message()));
    return testing::RowsAsText(rows, fields);
}

// Reads one balance's open documents for K1, so documents of other partners in the set must not
// show up. The reference day is fixed, and the documents these tests enter are dated before it.
QStringList analysisRows(testing::AccountSet &set, OpenBalance balance, const QStringList &fields,
                          const QDate &reference = QDate(2024, 6, 1))
{
    db::Dataset rows;
    DeclareOpenDocumentFields(rows, balance);
    const Outcome filled = FillOpenDocuments(set.connection(), rows, balance, "K1", reference);
    if (!filled)
        qWarning("%s", qPrintable(filled.message()));
    return testing::RowsAsText(rows, fields);
}

// Tests the condition by running it: its text becomes the where clause and its parameters are
// bound separately. Sorting by code lets the result be compared with a plain list.
QStringList codesListed(testing::AccountSet &set, const BalanceListFilter &filter)
{
    const BalanceCondition condition = PartnerBalanceCondition(filter);
    QStringList codes;
    // A condition that filters nothing may have an empty text; a bare "where" would then be
    // invalid SQL.
    const QString where = condition.text.isEmpty() ? QString() : " where " + condition.text;
    set.connection().forEachRow("select BM from BM_WLDW" + where + " order by BM", condition.params,
                                [&](const db::Row &row) { codes << row.value(0).toString(); });
    return codes;
}

} // namespace

// Each test function fills an account set of its own and reads it through the helpers above, which
// is why numbers such as D1, S1 and QC1 can be reused from test to test. The _data functions
// repeat their cases for both database kinds.
class TestPartnerStatement : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test function, so the setting is in place before a
    // dataset is declared.
    void initTestCase() { db::SetStrictFieldNames(true); }

    // Each source's row: its kind and the accounts it moves; the rows of the period start with
    // the opening row, whose sums are empty here, and end with the two closing rows.
    void sources_data()
    {
        QTest::addColumn<int>("kind");
        // Empty for the opening line, which needs a header and a line and is therefore entered
        // through openingLine() instead of header().
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("expected");
        // What StatementRowOpen() must answer. In the cases below it is true exactly where the
        // expected text has a BDWJS.
        QTest::addColumn<bool>("red");
        // A card payment is split off from the amount paid. The delivery of 100 has 50 paid, 20 of
        // it by card: YS_JS is 50 - 20 = 30 and YS_YE 100 - 30 = 70, while the card takes 20 from
        // US; 70 - 20 gives the 50 still open. The sales return works the other way and puts its
        // 30 back on US. For a write-off, LX picks the two accounts that fall together: 0 is YS
        // and US, 1 is YF and UF, 2 is YS and YF; 3 moves none, yet the row is still listed.
        const QList<std::tuple<const char *, const char *, QVariantMap, const char *, bool>> cases{
            {"opening receivable", "", {}, "期初往来单 YS_ZJ=300 YS_YE=300 BDWJS=300", true},
            {"purchase receipt", "RKD_ZB", {{"YJS", 100}, {"XJS", 40}, {"WJS", 60}}, "采购入库单 YF_ZJ=100 YF_JS=40 YF_YE=60 BDWJS=60", true},
            {"purchase return", "THD_ZB", {{"YJS", 100}, {"XJS", 100}, {"WJS", 0}}, "采购退货单 YS_ZJ=100 YS_JS=100", false},
            {"delivery paid partly by card", "XSD_ZB", {{"YJS", 100}, {"XJS", 50}, {"CZJE", 20}, {"WJS", 50}},
             "销售出库单 YS_ZJ=100 YS_JS=30 YS_YE=70 US_JS=20 US_YE=-20 BDWJS=50", true},
            {"sales return to the card", "XTD_ZB", {{"YJS", 80}, {"XJS", 80}, {"CZJE", 30}, {"WJS", 0}},
             "销售退货单 YF_ZJ=80 YF_JS=50 YF_YE=30 US_ZJ=30 US_YE=30", false},
            {"settling receipt", "SKD_ZB", {{"ZJE", 80}, {"YSE", 80}, {"YFE", 0}, {"WJS", 0}, {"BJ", "F"}},
             "收款单 YS_JS=80 YS_YE=-80", false},
            {"receipt of a prepayment back", "SKD_ZB", {{"ZJE", 30}, {"YSE", 0}, {"YFE", 30}, {"BJ", "F"}},
             "收款单 UF_JS=30 UF_YE=-30", false},
            {"advance receipt", "SKD_ZB", {{"ZJE", 500}, {"WJS", 500}, {"BJ", "T"}}, "收款单 US_ZJ=500 US_YE=500 BDWJS=500", true},
            {"settling payment", "FKD_ZB", {{"ZJE", 70}, {"YFE", 50}, {"YSE", 20}, {"BJ", "F"}},
             "付款单 YF_JS=50 YF_YE=-50 US_JS=20 US_YE=-20", false},
            {"advance payment", "FKD_ZB", {{"ZJE", 90}, {"WJS", 90}, {"BJ", "T"}}, "付款单 UF_ZJ=90 UF_YE=90 BDWJS=90", true},
            {"write-off kind 0", "HXD_ZB", {{"ZJE", 60}, {"LX", 0}}, "核销单 YS_JS=60 YS_YE=-60 US_JS=60 US_YE=-60", false},
            {"write-off kind 1", "HXD_ZB", {{"ZJE", 60}, {"LX", 1}}, "核销单 YF_JS=60 YF_YE=-60 UF_JS=60 UF_YE=-60", false},
            {"write-off kind 2", "HXD_ZB", {{"ZJE", 60}, {"LX", 2}}, "核销单 YS_JS=60 YS_YE=-60 YF_JS=60 YF_YE=-60", false},
            {"write-off kind 3", "HXD_ZB", {{"ZJE", 60}, {"LX", 3}}, "核销单", false},
            {"recharge", "CZD_ZB", {{"HJ", 200}}, "充值单 US_ZJ=200 US_YE=200", false},
            {"other income", "SRD_ZB", {{"ZJE", 40}, {"XJS", 10}, {"WJS", 30}}, "收入单 YS_ZJ=40 YS_JS=10 YS_YE=30 BDWJS=30", true},
            {"other expense", "ZCD_ZB", {{"ZJE", 40}, {"XJS", 40}, {"WJS", 0}}, "支出单 YF_ZJ=40 YF_JS=40", false},
            {"repair", "WXD_ZB", {{"YJS", 25}, {"XJS", 0}, {"WJS", 25}}, "维修单 YS_ZJ=25 YS_YE=25 BDWJS=25", true},
            {"purchase order", "DHD_ZB", {{"YJS", 15}, {"WJS", 15}}, "采购订货单 UF_ZJ=15 UF_YE=15 BDWJS=15", true},
            {"sales order", "XDD_ZB", {{"YJS", 35}, {"WJS", 35}}, "销售订货单 US_ZJ=35 US_YE=35 BDWJS=35", true},
        };
        // The kind's name in front keeps the data row names distinct when the same case runs on
        // both kinds.
        testing::forEachKind([&](int kind, const QString &name) {
            for (const auto &[row, table, values, expected, red] : cases)
                QTest::newRow(qPrintable(name + " " + row)) << kind << QString(table) << values << QString(expected) << red;
        });
    }
    void sources()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, table);
        QFETCH(QVariantMap, values);
        QFETCH(QString, expected);
        QFETCH(bool, red);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        if (table.isEmpty())
            openingLine(set, "QC1", QDate(2024, 3, 5), "应收账款", 300, 300);
        else
            header(set, table, "D1", values);
        header(set, "XSD_ZB", "D9", {{"YJS", 999}, {"SH", "F"}}); // not approved: never listed
        db::Dataset rows;
        DeclareStatementFields(rows);
        QVERIFY(FillPartnerStatement(set.connection(), rows, "K1", March));
        // The opening row, the one document and two closing rows. A fifth row would mean that the
        // unapproved D9 was listed.
        QCOMPARE(rows.recordCount(), 4);
        // Row 0 is the opening row. It is empty here, so the running balances in row 1 are the
        // document's own effect.
        QCOMPARE(movesOf(rows, 1), expected);
        QCOMPARE(StatementRowOpen(rows, 1), red);
        QCOMPARE(rows.valueAt(1, rows.fieldIndex("ID")).toString(), QString(table.isEmpty() ? "QC1" : "D1"));
    }

    // The rows before the from-date are only the opening row; the period's rows carry their
    // balance on from it; the closing rows come last although every document is dated after the
    // day they are made (today), and they keep that day; the opening row has no date.
    void openingAndClosingRows_data() { testing::addKindRows(); }
    // The documents are dated in 2099 so that they lie after today, the date the closing rows
    // carry. Sorting by date alone would then put the closing rows above them.
    void openingAndClosingRows()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        // With the receipt S1 of 400 this is all that lies before the from-date: 1000 - 400 opens
        // the period at 600.
        openingLine(set, "QC1", QDate(2099, 1, 1), "应收账款", 1000, 1000);
        header(set, "SKD_ZB", "S1", {{"ZJE", 400}, {"YSE", 400}, {"BJ", "F"}}, QDate(2099, 2, 20).startOfDay());
        // Entered before D0 but expected after it, so the order of entry cannot produce the right
        // result by accident.
        header(set, "XSD_ZB", "D1", {{"YJS", 200}, {"XJS", 0}, {"WJS", 200}, {"ZY", "送货"}}, QDateTime(QDate(2099, 3, 5), QTime(9, 0)));
        header(set, "XSD_ZB", "D0", {{"YJS", 50}, {"XJS", 50}}, QDateTime(QDate(2099, 3, 5), QTime(8, 0))); // same day: by number
        header(set, "SKD_ZB", "S2", {{"ZJE", 100}, {"YSE", 100}, {"BJ", "F"}}, QDateTime(QDate(2099, 3, 8), QTime(10, 0)));
        // Midnight after the to-date is the first moment outside the period. Counting it would
        // bring the closing balance down to 600.
        header(set, "SKD_ZB", "S3", {{"ZJE", 100}, {"YSE", 100}, {"BJ", "F"}}, QDateTime(QDate(2099, 4, 1), QTime(0, 0))); // after the range
        const ReportPeriod march{QDate(2099, 3, 1), QDate(2099, 3, 31)};
        db::Dataset rows;
        DeclareStatementFields(rows);
        double net = 0;
        QVERIFY(FillPartnerStatement(set.connection(), rows, "K1", march, &net));
        // The balance runs 600 + 50 - 50 = 600, + 200 = 800, - 100 = 700. The period row sums the
        // documents listed, 50 + 200 = 250 and 50 + 100 = 150; the last row adds the opening sums,
        // 1000 + 250 = 1250 and 400 + 150 = 550, and carries the balance of 700.
        QCOMPARE(testing::RowsAsText(rows, {"SORT", "LX", "ID", "ZY", "YS_ZJ", "YS_JS", "YS_YE", "BDWJS"}),
                 QStringList({"0|期初发生额及余额|||1000|400|600|", "4|销售出库单|D0||50|50|600|", "4|销售出库单|D1|送货|200||800|200",
                              "6|收款单|S2|||100|700|", "88|本期发生额|||250|150||", "99|累计发生额及余额|||1250|550|700|"}));
        QStringList dates;
        for (int row = 0; row < rows.recordCount(); ++row)
            dates << rows.valueAt(row, rows.fieldIndex("RQ")).toDateTime().toString(Qt::ISODate);
        const QString today = QDate::currentDate().startOfDay().toString(Qt::ISODate);
        // Deliveries come back with their day at midnight although they were stored at 8:00 and
        // 9:00, while the receipt keeps its 10:00. The empty first text is the opening row's
        // missing date.
        QCOMPARE(dates, QStringList({"", "2099-03-05T00:00:00", "2099-03-05T00:00:00", "2099-03-08T10:00:00", today, today}));
        // Only the receivable account was moved, so the net equals its closing balance.
        QCOMPARE(net, 700.0);
    }

    // Without a partner: every partner's documents, receipts without one too, but no other income,
    // expense, repair or order without one.
    void withoutPartner_data() { testing::addKindRows(); }
    void withoutPartner()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        // An explicit null is needed here, because header() would otherwise fill in K1.
        header(set, "SKD_ZB", "S1", {{"ZJE", 10}, {"YSE", 10}, {"BJ", "F"}, {"DWBM", QVariant()}});
        header(set, "SKD_ZB", "S2", {{"ZJE", 20}, {"YSE", 20}, {"BJ", "F"}, {"DWBM", "K2"}});
        header(set, "SRD_ZB", "R1", {{"ZJE", 30}, {"WJS", 30}, {"DWBM", QVariant()}});
        // An empty code must count as no partner just as the null in R1 does; both are left out.
        header(set, "SRD_ZB", "R2", {{"ZJE", 40}, {"WJS", 40}, {"DWBM", ""}});
        header(set, "SRD_ZB", "R3", {{"ZJE", 50}, {"WJS", 50}, {"DWBM", "K2"}});
        header(set, "XDD_ZB", "O1", {{"YJS", 60}, {"WJS", 60}, {"DWBM", ""}});
        // Has the partner K1, so its absence from the list can only come from the amount of 0.
        header(set, "XDD_ZB", "O2", {{"YJS", 0}, {"WJS", 0}}); // an order without an advance: never
        // The empty texts are the opening row in front and the two closing rows at the end, which
        // have no ID.
        QCOMPARE(statement(set, {}, March, {"ID"}), QStringList({"", "S1", "S2", "R3", "", ""}));
        QCOMPARE(statement(set, "K2", March, {"ID"}), QStringList({"", "S2", "R3", "", ""}));
    }

    // The range must stay in one year once the to-date's year has an approved opening document;
    // without one the statement reads from 1899.
    void yearLimit_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("rows");
        testing::forEachKind([](int kind, const QString &name) {
            // A refused fill leaves no rows at all, not even the opening and closing ones.
            QTest::newRow(qPrintable(name + " approved opening")) << kind << "T" << "日期范围不能跨年度！" << QStringList();
            // The 70 of 1990 reaches the opening row and the 20 of January is the period's own,
            // together 90. The unapproved opening line of 500 must not be counted, or the opening
            // row would show 570.
            QTest::newRow(qPrintable(name + " opening not approved"))
                << kind << "F" << "" << QStringList({"期初发生额及余额|70", "销售出库单|20", "本期发生额|20", "累计发生额及余额|90"});
        });
    }
    void yearLimit()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, opening);
        QFETCH(QString, refusal);
        QFETCH(QStringList, rows);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        openingLine(set, "QC1", QDate(2024, 1, 1), "应收账款", 500, 500, opening);
        header(set, "XSD_ZB", "D1", {{"YJS", 70}}, QDate(1990, 5, 1).startOfDay());
        header(set, "XSD_ZB", "D2", {{"YJS", 20}}, QDate(2024, 1, 15).startOfDay());
        QString refused;
        // The range runs from December into January and so crosses a year. Passing the pointer
        // keeps the expected refusal out of the log.
        QCOMPARE(statement(set, "K1", {QDate(2023, 12, 1), QDate(2024, 1, 31)}, {"LX", "YS_ZJ"}, nullptr, &refused), rows);
        // After a fill that succeeds the message must be empty, which is what the second case
        // expects.
        QCOMPARE(refused, refusal);
    }

    // The advances received: open advances, every recharge and card payment, card refunds negative,
    // one row per card line; the totals row first with 未结算, 充值, 消费 and 余额.
    void advancesReceived_data() { testing::addKindRows(); }
    void advancesReceived()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        header(set, "CZD_ZB", "C1", {{"HJ", 1000}, {"JBRMC", "小王"}}, QDate(2024, 2, 1).startOfDay());
        // Has BJ "T" and 200 still open, so it is listed with its WJS. The next two receipts each
        // miss one of these conditions.
        header(set, "SKD_ZB", "S1", {{"ZJE", 200}, {"EJS", 0}, {"WJS", 200}, {"BJ", "T"}}, QDate(2024, 2, 2).startOfDay());
        header(set, "SKD_ZB", "S2", {{"ZJE", 90}, {"EJS", 90}, {"WJS", 0}, {"BJ", "T"}}); // used up
        header(set, "SKD_ZB", "S3", {{"ZJE", 70}, {"WJS", 70}, {"BJ", "F"}});             // not an advance
        // The card amounts come from the settlement lines in XSD_JS; the header sets no CZJE here.
        header(set, "XSD_ZB", "D1", {{"YJS", 300}}, QDate(2024, 2, 3).startOfDay());
        set.insert("XSD_JS", {{"ID", "D1"}, {"XH", 1}, {"BM", "03"}, {"LX", 2}, {"JSJE", 120}});
        set.insert("XSD_JS", {{"ID", "D1"}, {"XH", 2}, {"BM", "03"}, {"LX", 2}, {"JSJE", 180}});
        // Not a card line: its 5 must neither get a row nor enter the total of 消费.
        set.insert("XSD_JS", {{"ID", "D1"}, {"XH", 3}, {"BM", "01"}, {"LX", 0}, {"JSJE", 5}});
        header(set, "XTD_ZB", "T1", {{"YJS", 50}}, QDate(2024, 2, 4).startOfDay());
        set.insert("XTD_JS", {{"ID", "T1"}, {"XH", 1}, {"BM", "03"}, {"LX", 2}, {"JSJE", 50}});
        // The refund lowers the consumption: 120 + 180 - 50 = 250. The balance is then 200 open +
        // 1000 recharged - 250 = 950. Row by row, a payment shows a negative JYE and the refund a
        // positive one.
        const QStringList rows = analysisRows(set, OpenBalance::AdvanceReceived, {"LX", "ID", "WJS", "CZE", "XFE", "JYE"});
        QCOMPARE(rows, QStringList({"合  计||200|1000|250|950", "充值单|C1||1000||1000", "收款单|S1|200|||200",
                                    "销售出库单|D1|||120|-120", "销售出库单|D1|||180|-180", "销售退货单|T1|||-50|50"}));
    }

    // The other three: open documents and opening lines of the balance only, dated from the
    // start of the year that has an approved opening document; a partner with none gets the
    // totals row at 0.
    void openDocuments_data()
    {
        QTest::addColumn<int>("kind");
        // The enum travels as an int and is cast back in openDocuments().
        QTest::addColumn<int>("balance");
        QTest::addColumn<QStringList>("expected");
        testing::forEachKind([](int kind, const QString &name) {
            // The total is 60 + 50 + 30 + 20 = 160 of open amounts; the other columns of the
            // totals row stay empty. W1 comes before R1, which has the same date and was entered
            // first.
            QTest::newRow(qPrintable(name + " receivables"))
                << kind << int(OpenBalance::Receivable)
                << QStringList{"合  计||||160", "期初往来余额单|QC1|100|40|60", "销售出库单|D1|50||50", "维修单|W1|30||30",
                               "收入单|R1|30|10|20"};
            QTest::newRow(qPrintable(name + " payables"))
                << kind << int(OpenBalance::Payable) << QStringList{"合  计||||45", "支出单|Z1|45||45"};
            // QC1 also holds receivable lines, so this case shows that lines are picked by their
            // own KXLX and not by document.
            QTest::newRow(qPrintable(name + " prepayments"))
                << kind << int(OpenBalance::Prepaid) << QStringList{"合  计||||10", "期初往来余额单|QC1|10||10"};
            QTest::newRow(qPrintable(name + " advances received, none open"))
                << kind << int(OpenBalance::AdvanceReceived) << QStringList{"合  计||||0"};
        });
    }
    void openDocuments()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, balance);
        QFETCH(QStringList, expected);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        // Approved and dated 1 January 2024, this document also sets the start that shuts out D3,
        // dated one day earlier.
        openingLine(set, "QC1", QDate(2024, 1, 1), "应收账款", 100, 60);
        // The same ID adds a second line to QC1 rather than a second document.
        openingLine(set, "QC1", QDate(2024, 1, 1), "应收账款", 80, 0);  // settled: not listed
        openingLine(set, "QC1", QDate(2024, 1, 1), "预付账款", 10, 10); // another balance
        header(set, "XSD_ZB", "D1", {{"YJS", 50}, {"WJS", 50}}, QDate(2024, 1, 5).startOfDay());
        header(set, "XSD_ZB", "D2", {{"YJS", 50}, {"EJS", 50}, {"WJS", 0}});
        header(set, "XSD_ZB", "D3", {{"YJS", 99}, {"WJS", 99}}, QDate(2023, 12, 31).startOfDay()); // before the start
        // Open and inside the dates, but of another partner than the K1 that analysisRows() asks
        // for.
        header(set, "XSD_ZB", "D4", {{"YJS", 99}, {"WJS", 99}, {"DWBM", "K2"}});
        header(set, "SRD_ZB", "R1", {{"ZJE", 30}, {"EJS", 10}, {"WJS", 20}}, QDate(2024, 2, 1).startOfDay());
        header(set, "WXD_ZB", "W1", {{"YJS", 30}, {"WJS", 30}}, QDate(2024, 2, 1).startOfDay());
        // An expense is owed by us, so it must turn up under the payables and not in the
        // receivables' total of 160.
        header(set, "ZCD_ZB", "Z1", {{"ZJE", 45}, {"WJS", 45}});
        QCOMPARE(analysisRows(set, OpenBalance(balance), {"LX", "ID", "YJS", "EJS", "WJS"}), expected);
    }

    // The list condition: type, debt and search, with the types the operator may not see left
    // out of 全部.
    void balanceCondition_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("debt");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("suppliers");
        QTest::addColumn<bool>("members");
        QTest::addColumn<QStringList>("codes");
        testing::forEachKind([](int kind, const QString &name) {
            const auto row = [&](const char *title, int type, DebtChoice debt, const char *search, bool suppliers, bool members,
                                 const QStringList &codes) {
                QTest::newRow(qPrintable(name + " " + title))
                    << kind << type << int(debt) << QString(search) << suppliers << members << codes;
            };
            row("all", AllPartnerTypes, DebtChoice::All, "", true, true, {"K1", "K2", "K3", "K4", "K5"});
            row("suppliers", SupplierType, DebtChoice::All, "", true, true, {"K1"});
            // The sign of WLYE decides: negative means we owe, positive that they owe. Of the five
            // partners only K1, at -250, is below zero.
            row("we owe", AllPartnerTypes, DebtChoice::WeOwe, "", true, true, {"K1"});
            row("they owe", AllPartnerTypes, DebtChoice::TheyOwe, "", true, true, {"K3", "K4"});
            // K5 stores 0 and K2 has no balance at all. A plain comparison with 0 is not true for
            // null in SQL, so K2 checks that the missing balance is handled too.
            row("even, no balance stored", AllPartnerTypes, DebtChoice::Even, "", true, true, {"K2", "K5"});
            // The code is stored as K1, so the search has to ignore case.
            row("search code", AllPartnerTypes, DebtChoice::All, "k1", true, true, {"K1"});
            row("search name", AllPartnerTypes, DebtChoice::All, "丙", true, true, {"K3"});
            // The name matches K4 and K5 and the debt K3 and K4; both conditions must hold, which
            // leaves K4.
            row("search and debt", AllPartnerTypes, DebtChoice::TheyOwe, "客户", true, true, {"K4"});
            row("no suppliers", AllPartnerTypes, DebtChoice::All, "", false, true, {"K2", "K3", "K4", "K5"});
            // The one partner we owe is a supplier, so hiding suppliers leaves an empty list, not
            // an unfiltered one.
            row("no suppliers, suppliers owing", AllPartnerTypes, DebtChoice::WeOwe, "", false, true, {});
            // Without the right to members both DWLX 2 and DWLX 3 disappear, that is K3 as well as
            // K2.
            row("no members", AllPartnerTypes, DebtChoice::All, "", true, false, {"K1", "K4", "K5"});
            row("neither", AllPartnerTypes, DebtChoice::All, "", false, false, {"K4", "K5"});
        });
    }
    void balanceCondition()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, type);
        QFETCH(int, debt);
        QFETCH(QString, search);
        QFETCH(bool, suppliers);
        QFETCH(bool, members);
        QFETCH(QStringList, codes);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        // The five partners cover DWLX 1 to 4 and a negative, missing, positive and zero balance,
        // so that each filter leaves a different part of them.
        set.insert("BM_WLDW", {{"BM", "K1"}, {"MC", "甲供货商"}, {"DWLX", 1}, {"WLYE", -250}});
        set.insert("BM_WLDW", {{"BM", "K2"}, {"MC", "乙会员"}, {"DWLX", 3}});
        set.insert("BM_WLDW", {{"BM", "K3"}, {"MC", "丙经销商"}, {"DWLX", 2}, {"WLYE", 10}});
        set.insert("BM_WLDW", {{"BM", "K4"}, {"MC", "丁客户"}, {"DWLX", 4}, {"WLYE", 5}});
        set.insert("BM_WLDW", {{"BM", "K5"}, {"MC", "戊客户"}, {"DWLX", 4}, {"WLYE", 0}});
        QCOMPARE(codesListed(set, {type, DebtChoice(debt), "全部", search, {suppliers, members}}), codes);
    }

    // The net column and its footer under each debt filter; totals over every match.
    void balanceNetAndTotals_data() { testing::addKindRows(); }
    void balanceNetAndTotals()
    {
        KV_FETCH_KIND(kind);
        // With all partners shown, a negative net stands in brackets without a minus sign. Under
        // WeOwe the same -250 is plain 250.00, and BalanceNetInBrackets() has to agree with the
        // text in both cases.
        QCOMPARE(BalanceNetText(-250, DebtChoice::All), QString("(250.00)"));
        QVERIFY(BalanceNetInBrackets(-250, DebtChoice::All));
        QCOMPARE(BalanceNetText(-250, DebtChoice::WeOwe), QString("250.00"));
        QVERIFY(!BalanceNetInBrackets(-250, DebtChoice::WeOwe));
        QCOMPARE(BalanceNetText(30, DebtChoice::TheyOwe), QString("30.00"));
        // Under Even the column stays empty whatever the amount; under All it is empty for 0.
        QCOMPARE(BalanceNetText(30, DebtChoice::Even), QString());
        QCOMPARE(BalanceNetText(0, DebtChoice::All), QString());
        testing::AccountSet set(kind, testing::BaseData::Formal);
        set.insert("BM_WLDW", {{"BM", "K1"}, {"MC", "甲"}, {"DWLX", 1}, {"YINFYE", 300}, {"YUFYE", 50}, {"WLYE", -250}});
        // No YUFYE is given here, and the missing amount must not spoil the sum of the
        // prepayments, which stays 50.
        set.insert("BM_WLDW", {{"BM", "K2"}, {"MC", "乙"}, {"DWLX", 1}, {"YINFYE", 100}, {"WLYE", -100}});
        // Both partners are of the supplier type and are counted below, so the empty last member
        // must not hide suppliers.
        const BalanceCondition weOwe = PartnerBalanceCondition({AllPartnerTypes, DebtChoice::WeOwe, "全部", "", {}});
        const Result<BalanceTotals> totals = PartnerBalanceTotals(set.connection(), weOwe);
        // Checked before the arrow is used: QVERIFY2 leaves the test on failure, so the totals are
        // not read from a failed result.
        QVERIFY2(totals, qPrintable(totals.message()));
        QCOMPARE(totals->payable, 400.0);
        QCOMPARE(totals->prepaid, 50.0);
        // 400 payable - 50 prepaid = 350, shown positive under WeOwe and as -350 under All. The
        // latter matches the sum of the stored balances, -250 - 100.
        QCOMPARE(totals->netShown(DebtChoice::WeOwe), 350.0);
        QCOMPARE(totals->netShown(DebtChoice::All), -350.0);
    }
};

// Supplies the main() that runs the private slots. The .moc file has to be included below because
// the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestPartnerStatement)
#include "tst_partnerstatement.moc"
