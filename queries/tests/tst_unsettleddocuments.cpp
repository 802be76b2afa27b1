// The open items of each balance kind on formal account sets of both kinds: the open-amount start,
// the sources of each kind and their order, the overdue cut, the opening lines' kind values and
// summaries, the total row.
#include "core/DataModule.h"
#include "queries/UnsettledDocuments.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/DatasetRows.h"
#include "testing/TestDb.h"

#include <QtTest>

namespace {

// The two dates differ so that the tests can tell them apart: Closing bounds which documents
// belong to the range, Today decides what is overdue. An item due on 10 June is inside the range
// and still not overdue.
const QDate Closing(2024, 6, 30);
const QDate Today(2024, 6, 10);

struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal) {}

    // Inserts one approved document whose open amount WJS is the figure the tests look for. The
    // other values are defaults shared by the tables; a test passes only what it needs to differ.
    void document(const QString &table, const QString &id, const QDate &date, double open,
                  const QVariantMap &more = {})
    {
        QVariantMap values{{"ID", id}, {"RQ", date.startOfDay()}, {"SH", "T"}, {"WJS", open}, {"EJS", 0},
                           {"BMBM", "0101"}, {"DWBM", "P1"}, {"DWMC", "甲"}, {"ZJE", 100}};
        if (table != "SRD_ZB" && table != "ZCD_ZB" && table != "SKD_ZB" && table != "FKD_ZB")
            values.insert("YJS", 100);
        // Applied last so that an entry of the same name replaces its default: {"SH", "F"} turns
        // the approved document into an unapproved one.
        for (auto it = more.begin(); it != more.end(); ++it)
            values.insert(it.key(), it.value());
        set.insert(table, values);
    }
    // Adds a line to the single opening document QC1. The result shows the line under its DJID, so
    // number is what a test expects in the ID column, not QC1.
    void openingLine(const QString &kind, const QString &number, const QDate &due, double open, const QString &summary = {})
    {
        // The header is inserted with the first line only; later calls add further XH numbers to
        // it. A fixture that never calls this has no opening document at all, which
        // openingYearStartsTheRange relies on.
        if (!openingMade) {
            set.insert("QCWLD_ZB", {{"ID", "QC1"}, {"RQ", QDate(2024, 1, 1).startOfDay()}, {"SH", "T"}});
            openingMade = true;
        }
        // YJS and WJS are equal and EJS is 0, so the line is wholly unsettled. An empty summary is
        // stored as null, not as an empty text.
        set.insert("QCWLD_MX", {{"ID", "QC1"}, {"XH", ++lines}, {"DJLX", "QCWLD-YS"}, {"DJID", number},
                                {"DJRQ", QDate(2023, 12, 31).startOfDay()}, {"KXLX", kind}, {"YJS", open}, {"EJS", 0},
                                {"WJS", open}, {"JSQZ", due.startOfDay()}, {"BMBM", "0101"}, {"DWBM", "P1"},
                                {"ZY", summary.isEmpty() ? QVariant() : QVariant(summary)}});
    }
    // Runs the query and gives each row as "LX|ID|WJS", the total row last. A failure comes back
    // as a single text, so the comparison in the test prints the message instead of a bare
    // mismatch.
    QStringList collect(OpenItemKind kind, bool overdue = false)
    {
        db::Dataset rows;
        DeclareUnsettledFields(rows);
        UnsettledQuery query;
        query.kind = kind;
        query.closing = Closing;
        query.dept = "%";
        query.overdueOnly = overdue;
        query.businessDate = Today;
        const Outcome done = CollectUnsettledDocuments(set.connection(), rows, query);
        if (!done)
            return {"failed: " + done.message()};
        return testing::RowsAsText(rows, {"LX", "ID", "WJS"});
    }

    testing::AccountSet set;
    bool openingMade = false;
    int lines = 0;
};

} // namespace

// Qt Test runs each test once per row of its _data function. Every run builds its own Fixture, so
// opening lines and documents of one run are not counted in another's header flag or line numbers.
class TestUnsettledDocuments : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { db::SetStrictFieldNames(true); }

    // An approved opening document of the closing year starts the range on 1 January: an open
    // delivery of the year before goes; without one it stays.
    void openingYearStartsTheRange_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("opening");
        QTest::addColumn<QStringList>("expected");
        testing::forEachKind([](int kind, const QString &name) {
            // With the opening document S1 of November 2023 drops out and the total is 5 + 20 =
            // 25; without it S1 counts and the total is 10 + 20 = 30. S3 is in neither list.
            QTest::newRow(qPrintable(name + " with opening")) << kind << true
                                                               << QStringList{"QCWLD-YS|O1|5", "销售出库单|S2|20", "合  计||25"};
            QTest::newRow(qPrintable(name + " without")) << kind << false
                                                          << QStringList{"销售出库单|S1|10", "销售出库单|S2|20", "合  计||30"};
        });
    }
    void openingYearStartsTheRange()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, opening);
        QFETCH(QStringList, expected);
        Fixture f(kind);
        f.document("XSD_ZB", "S1", QDate(2023, 11, 5), 10);
        f.document("XSD_ZB", "S2", QDate(2024, 2, 5), 20);
        f.document("XSD_ZB", "S3", QDate(2024, 7, 1), 40); // after the closing date
        if (opening)
            f.openingLine("应收账款", "O1", QDate(2024, 1, 31), 5);
        QCOMPARE(f.collect(OpenItemKind::Receivable), expected);
    }

    // The sources of each kind, in date order, the opening lines found under the kind's own value
    // (账, where the choice writes 帐); settled, unapproved and non-advance items never.
    void sourcesOfEachKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("itemKind");
        QTest::addColumn<QStringList>("expected");
        testing::forEachKind([](int kind, const QString &name) {
            // The amounts identify the source: a document carries 10 plus the position of its
            // table in the test's list, an opening line carries 1 to 4. Here 1 + 10 + 11 + 12 + 13
            // = 47. The payables also come to 47, so the rows matter, not just the total.
            QTest::newRow(qPrintable(name + " 应收账款"))
                << kind << int(OpenItemKind::Receivable)
                << QStringList{"QCWLD-YS|O-YS|1", "销售出库单|XSD1|10", "采购退货单|THD1|11", "维修单|WXD1|12", "收入单|SRD1|13",
                               "合  计||47"};
            QTest::newRow(qPrintable(name + " 应付帐款"))
                << kind << int(OpenItemKind::Payable)
                << QStringList{"QCWLD-YS|O-YF|2", "采购入库单|RKD1|14", "销售退货单|XTD1|15", "支出单|ZCD1|16", "合  计||47"};
            // The documents share one date, so their order is not the order of insertion: SKD1 is
            // expected before XDD1 although XDD_ZB is filled first.
            QTest::newRow(qPrintable(name + " 预收帐款"))
                << kind << int(OpenItemKind::AdvanceReceived)
                << QStringList{"QCWLD-YS|O-US|3", "收款单|SKD1|18", "销售订货单|XDD1|17", "合  计||38"};
            QTest::newRow(qPrintable(name + " 预付帐款"))
                << kind << int(OpenItemKind::AdvancePaid)
                << QStringList{"QCWLD-YS|O-UF|4", "采购订货单|DHD1|19", "付款单|FKD1|20", "合  计||43"};
        });
    }
    void sourcesOfEachKind()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, itemKind);
        QFETCH(QStringList, expected);
        Fixture f(kind);
        f.openingLine("应收账款", "O-YS", Closing, 1);
        f.openingLine("应付账款", "O-YF", Closing, 2);
        f.openingLine("预收账款", "O-US", Closing, 3);
        f.openingLine("预付账款", "O-UF", Closing, 4);
        const QStringList tables{"XSD_ZB", "THD_ZB", "WXD_ZB", "SRD_ZB", "RKD_ZB", "XTD_ZB", "ZCD_ZB", "XDD_ZB", "SKD_ZB",
                                 "DHD_ZB", "FKD_ZB"};
        // Each table gets three documents: one open, one with nothing left open and one
        // unapproved. Only the first may appear, under an ID such as XSD1 from XSD_ZB.
        for (int i = 0; i < tables.size(); ++i) {
            const QString table = tables[i];
            QVariantMap more;
            if (table == "SKD_ZB" || table == "FKD_ZB")
                more.insert("BJ", "T");
            f.document(table, table.left(3) + "1", QDate(2024, 3, 1), 10 + i, more);
            f.document(table, table.left(3) + "-settled", QDate(2024, 3, 1), 0, more);
            f.document(table, table.left(3) + "-pending", QDate(2024, 3, 1), 5, {{"SH", "F"}});
        }
        // These two are approved and open but have BJ 'F'. If they were counted, the advance
        // totals would be 30 too high.
        f.document("SKD_ZB", "SKD-settling", QDate(2024, 3, 1), 30, {{"BJ", "F"}});
        f.document("FKD_ZB", "FKD-settling", QDate(2024, 3, 1), 30, {{"BJ", "F"}});
        QCOMPARE(f.collect(OpenItemKind(itemKind)), expected);
    }

    // Overdue receivables: only items due before the business date, and no income documents.
    void overdueReceivables_data() { testing::addKindRows(); }
    void overdueReceivables()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        // The pair pins the edge of the cut: due on 9 June is overdue, due on 10 June, the
        // business date itself, is not.
        f.openingLine("应收账款", "O-due", Today.addDays(-1), 1);
        f.openingLine("应收账款", "O-today", Today, 2);
        // For deliveries the due date is SKQZ, here 7 and 13 June, both after the document dates.
        // Only the first counts, so the total is 1 + 10 = 11.
        f.document("XSD_ZB", "S-due", QDate(2024, 3, 1), 10, {{"SKQZ", Today.addDays(-3).startOfDay()}});
        f.document("XSD_ZB", "S-later", QDate(2024, 3, 2), 20, {{"SKQZ", Today.addDays(3).startOfDay()}});
        f.document("SRD_ZB", "R1", QDate(2024, 3, 1), 30);
        // The extra parentheses keep the commas of the list from being read as separate macro
        // arguments.
        QCOMPARE(f.collect(OpenItemKind::Receivable, true),
                 (QStringList{"QCWLD-YS|O-due|1", "销售出库单|S-due|10", "合  计||11"}));
    }

    // The opening lines' summary, with and without a summary of their own.
    void openingSummaries_data() { testing::addKindRows(); }
    void openingSummaries()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.openingLine("应收账款", "O1", Closing, 1, "旧帐");
        f.openingLine("应收账款", "O2", Closing, 2);
        // The query is built here because collect does not return ZY. Its kind is left unset, so
        // the expected receivable lines rest on the default of UnsettledQuery.
        db::Dataset rows;
        DeclareUnsettledFields(rows);
        UnsettledQuery query;
        query.closing = Closing;
        query.dept = "%";
        query.businessDate = Today;
        VERIFY_OK(CollectUnsettledDocuments(f.set.connection(), rows, query));
        // The last text is the total row, which has neither an ID nor a summary.
        QCOMPARE(testing::RowsAsText(rows, {"ID", "ZY"}),
                 (QStringList{"O1|期初往来余额-旧帐", "O2|期初往来余额", "|"}));
    }
};

// The Q_OBJECT class lives in this source file, so the moc output has to be included after it.
QTEST_MAIN(TestUnsettledDocuments)
#include "tst_unsettleddocuments.moc"
