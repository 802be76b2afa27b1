// The money reports' fills on formal account sets of both kinds: every kind into its column and
// direction, the in and out totals, the selection (department prefix and scope, approval, the
// period's last second), the groupings, the method summary, and the document-by-document list.
#include "queries/tests/MoneyBooks.h"
#include "testing/Compare.h"
#include "testing/DatasetRows.h"
#include "testing/TestDb.h"

#include <QtTest>

using moneytests::Books;
using moneytests::Day;
using moneytests::Header;

namespace {

const auto shown = &testing::RowsAsText;
const QStringList SummaryFields{"BM", "MC", "SK_XSD", "SK_SKD", "SK_HJ", "FK_RKD", "FK_HJ", "SFKJE"};
const QStringList DocumentFields{"SORT", "LX", "ID", "ZJ", "JS", "DWMC"};

// Each listed row as its day, SORT, ID and amounts.
QStringList listed(db::Dataset &rows)
{
    const QStringList rest = shown(rows, {"SORT", "ID", "ZJ", "JS"});
    QStringList texts;
    int row = 0;
    for (bool more = rows.first(); more; more = rows.next())
        texts << rows["RQ"].asDateTime().toString("yyyy-MM-dd") + "|" + rest[row++];
    return texts;
}

struct Document {
    QString kind;
    QString id;
    double amount;
};

} // namespace

Q_DECLARE_METATYPE(QList<Document>)

class TestMoneyKinds : public QObject {
    Q_OBJECT
private slots:
    // A group's kinds merge into one row with the totals and their difference; zeros stay
    // empty; the totals row comes first (its key empty).
    void summaryRowAndTotals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<Document>>("documents");
        QTest::addColumn<QStringList>("expected");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " in and out"))
                << kind << QList<Document>{{"XSD", "S1", 500}, {"SKD", "R1", 300}, {"RKD", "P1", 200}}
                << QStringList{"|合  计|500|300|800|200|200|600", "2024-03-05|2024-03-05|500|300|800|200|200|600"};
            QTest::newRow(qPrintable(name + " payments only"))
                << kind << QList<Document>{{"RKD", "P1", 200}}
                << QStringList{"|合  计||||200|200|-200", "2024-03-05|2024-03-05||||200|200|-200"};
            QTest::newRow(qPrintable(name + " nothing")) << kind << QList<Document>{} << QStringList{"|合  计||||||"};
        });
    }
    void summaryRowAndTotals()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QList<Document>, documents);
        QFETCH(QStringList, expected);
        Books b(kind);
        for (const Document &document : documents)
            b.document(document.kind, document.id, document.amount);
        DeclareMoneySummaryFields(b.rows);
        VERIFY_OK(FillMoneySummary(b.set.connection(), b.rows, b.grouping("日期"), b.selection()));
        QCOMPARE(shown(b.rows, SummaryFields), expected);
    }

    // Each kind lands in its own column with its direction, and in the document list under 增加
    // or 减少 with its name and sort number; amounts keep their stored sign.
    void everyKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("in");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("sort");
        const QList<std::tuple<QString, QString, bool, QString, int>> kinds{
            {"XDD", "SK_XDD", true, "销售订货单", 0}, {"XSD", "SK_XSD", true, "销售出库单", 1},
            {"THD", "SK_THD", true, "采购退货单", 2},  {"SKD", "SK_SKD", true, "收款单", 3},
            {"SRD", "SK_SRD", true, "收入单", 4},      {"CZD", "SK_CZD", true, "充值单", 5},
            {"WXD", "SK_WXD", true, "维修单", 6},      {"DHD", "FK_DHD", false, "采购订货单", 7},
            {"RKD", "FK_RKD", false, "采购入库单", 9}, {"XTD", "FK_XTD", false, "销售退货单", 10},
            {"FKD", "FK_FKD", false, "付款单", 11},    {"ZCD", "FK_ZCD", false, "支出单", 12},
            {"FSD", "FK_FSD", false, "待摊费用发生单", 15}};
        testing::forEachKind([&](int kind, const QString &name) {
            for (const auto &[code, column, in, kindName, sort] : kinds)
                QTest::newRow(qPrintable(name + " " + code)) << kind << code << column << in << kindName << sort;
        });
    }
    void everyKind()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, code);
        QFETCH(QString, column);
        QFETCH(bool, in);
        QFETCH(QString, name);
        QFETCH(int, sort);
        Books b(kind);
        b.document(code, "D1", Day.startOfDay().addSecs(3600), {{"01", 70}, {"02", -30}});
        DeclareMoneySummaryFields(b.rows);
        VERIFY_OK(FillMoneySummary(b.set.connection(), b.rows, b.grouping("部门"), b.selection()));
        QCOMPARE(shown(b.rows, {"BM", column, "SK_HJ", "FK_HJ", "SFKJE"}),
                 QStringList({in ? "|40|40||40" : "|40||40|-40", in ? "0101|40|40||40" : "0101|40||40|-40"}));
        QCOMPARE(MoneyAmountFields().count(column), 1);

        db::Dataset documents;
        DeclareMoneyDocumentFields(documents);
        VERIFY_OK(FillMoneyDocuments(b.set.connection(), documents, b.selection()));
        const QString partner = code == "FSD" ? "" : "甲单位";
        const QString increase = in ? "40" : "", decrease = in ? "" : "40";
        QCOMPARE(shown(documents, DocumentFields),
                 QStringList({QStringList{QString::number(sort), name, "D1", increase, decrease, partner}.join('|'),
                              QStringList{"99", "合 计", "", increase, decrease, ""}.join('|')}));
    }

    // 01 takes 0101 and 0102 and leaves 02; 全部 for an operator without departments finds
    // nothing; unapproved documents and those after the last second of the to-date count nowhere.
    void selection_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QStringList>("keys");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " 01")) << kind << "01" << true << QStringList{"", "0101", "0102"};
            QTest::newRow(qPrintable(name + " admin all")) << kind << AllCode << true << QStringList{"", "0101", "0102", "02"};
            QTest::newRow(qPrintable(name + " no departments")) << kind << AllCode << false << QStringList{""};
        });
    }
    void selection()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, dept);
        QFETCH(bool, admin);
        QFETCH(QStringList, keys);
        Books b(kind);
        const QDateTime lastSecond(Day, QTime(23, 59, 59));
        for (const QString code : {"0101", "0102", "02"}) {
            Header header;
            header.dept = code;
            b.document("SKD", "R" + code, lastSecond, {{"01", 10}}, header);
        }
        Header pending;
        pending.approved = "F";
        b.document("SKD", "PENDING", 99, pending);
        b.document("SKD", "LATE", lastSecond.addSecs(1), {{"01", 99}});
        if (!admin)
            b.set.loginEmployee("E1", "张三");
        DeclareMoneySummaryFields(b.rows);
        VERIFY_OK(FillMoneySummary(b.set.connection(), b.rows, b.grouping("部门"), b.selection(dept)));
        QCOMPARE(shown(b.rows, {"BM"}), keys);
        const double total = b.rows.first() ? b.rows["SK_SKD"].asFloat() : -1;
        QCOMPARE(total, 10.0 * (keys.size() - 1));
    }

    // Each grouping's key and label, the same text on both kinds; 日期 and 年月 as text; two
    // handlers whose 11-character codes differ only in the last stay two rows.
    void groupings_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("grouping");
        QTest::addColumn<QStringList>("rows");
        testing::forEachKind([](int kind, const QString &name) {
            const auto row = [&](const char *grouping, const QStringList &rows) {
                QTest::newRow(qPrintable(name + " " + grouping)) << kind << grouping << rows;
            };
            row("部门", {"0101|部门0101|30"});
            row("日期", {"2024-03-05|2024-03-05|10", "2024-03-20|2024-03-20|20"});
            row("年月", {"2024-03|2024-03|30"});
            row("经办人", {"EMPLOYEE001|张三|10", "EMPLOYEE002|张三丰|20"});
            row("制单人", {"李四|李四|30"});
            row("审核人", {"王五|王五|10", "赵六|赵六|20"});
        });
    }
    void groupings()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, grouping);
        QFETCH(QStringList, rows);
        Books b(kind);
        Header first, second;
        first.handler = "EMPLOYEE001";
        second.handler = "EMPLOYEE002";
        second.handlerName = "张三丰";
        second.approver = "赵六";
        b.document("SKD", "R1", Day.startOfDay().addSecs(3600), {{"01", 10}}, first);
        b.document("SKD", "R2", QDateTime(QDate(2024, 3, 20), QTime(8, 0)), {{"01", 20}}, second);
        MoneySelection selection = b.selection();
        selection.period = {QDate(2024, 3, 1), QDate(2024, 3, 31)};
        DeclareMoneySummaryFields(b.rows);
        VERIFY_OK(FillMoneySummary(b.set.connection(), b.rows, b.grouping(grouping), selection));
        QCOMPARE(shown(b.rows, {"BM", "MC", "SK_SKD"}), QStringList{"|合  计|30"} + rows);
    }

    // A kind whose tables the set lacks adds nothing and fails nothing.
    void missingKindAddsNothing()
    {
        Books b(db::SQLite);
        b.document("SKD", "R1", 10);
        b.document("RKD", "P1", 4);
        QVERIFY(b.set.connection().exec("drop table CZD_JS"));
        b.set.connection().invalidateSchema();
        DeclareMoneySummaryFields(b.rows);
        VERIFY_OK(FillMoneySummary(b.set.connection(), b.rows, b.grouping("部门"), b.selection()));
        QCOMPARE(shown(b.rows, {"BM", "SK_HJ", "FK_HJ", "SFKJE"}), QStringList({"|10|4|6", "0101|10|4|6"}));
        db::Dataset documents;
        DeclareMoneyDocumentFields(documents);
        VERIFY_OK(FillMoneyDocuments(b.set.connection(), documents, b.selection()));
        QCOMPARE(documents.recordCount(), 3);
    }

    // By method: one method used both ways is one row with both; the handler filters by code,
    // the maker and the approver by name, every one of them a value, never a part of the SQL.
    void byMethod_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("approver");
        QTest::addColumn<QStringList>("rows");
        testing::forEachKind([](int kind, const QString &name) {
            const auto row = [&](const char *filter, const QString &handler, const QString &maker, const QString &approver,
                                 const QStringList &rows) {
                QTest::newRow(qPrintable(name + " " + filter)) << kind << handler << maker << approver << rows;
            };
            row("all", AllCode, AllCode, AllCode, {"|合  计|90|20|70", "01|现金|60|20|40", "02|银行卡|30||30"});
            row("handler", "E2", AllCode, AllCode, {"|合  计|30||30", "02|银行卡|30||30"});
            row("maker", AllCode, "李四", AllCode, {"|合  计|60|20|40", "01|现金|60|20|40"});
            row("approver", AllCode, AllCode, "赵六", {"|合  计|30||30", "02|银行卡|30||30"});
            row("nobody", AllCode, "E2", AllCode, {"|合  计|||"});
            row("quoted name", AllCode, "李四' or 'a'='a", AllCode, {"|合  计|||"});
        });
    }
    void byMethod()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, handler);
        QFETCH(QString, maker);
        QFETCH(QString, approver);
        QFETCH(QStringList, rows);
        Books b(kind);
        b.document("XSD", "S1", 60);
        b.document("RKD", "P1", 20);
        Header other;
        other.handler = "E2";
        other.maker = "孙七";
        other.approver = "赵六";
        b.document("SKD", "R1", Day.startOfDay().addSecs(3600), {{"02", 30}}, other);
        MoneySelection selection = b.selection();
        selection.handler = handler;
        selection.maker = maker;
        selection.approver = approver;
        DeclareMethodSummaryFields(b.rows);
        VERIFY_OK(FillMoneySummary(b.set.connection(), b.rows, MethodGrouping(), selection));
        QCOMPARE(shown(b.rows, {"BM", "MC", "SK_HJ", "FK_HJ", "SFKJE"}), rows);
    }

    // Document by document: two methods' lines summed (or only the chosen method's), lines
    // netting to 0 left out, one kind chosen, deliveries by their day, ordered by date, kind and
    // number, and the totals row last even below a document dated tomorrow.
    void documents_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("rows");
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        const QString tomorrow = QDate::currentDate().addDays(1).toString("yyyy-MM-dd");
        testing::forEachKind([&](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " all")) << kind << AllCode << AllName
                << QStringList{today + "|1|S2|5|", today + "|9|P1||7", today + "|3|R1|100|", tomorrow + "|1|S3|8|",
                               today + "|99||113|7"};
            QTest::newRow(qPrintable(name + " cash")) << kind << "01" << AllName
                << QStringList{today + "|1|S2|5|", today + "|9|P1||7", today + "|3|R1|60|", tomorrow + "|1|S3|8|",
                               today + "|99||73|7"};
            QTest::newRow(qPrintable(name + " receipts of goods")) << kind << AllCode << "采购入库单"
                << QStringList{today + "|9|P1||7", today + "|99|||7"};
        });
    }
    void documents()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, method);
        QFETCH(QString, type);
        QFETCH(QStringList, rows);
        Books b(kind);
        const QDate today = QDate::currentDate();
        b.document("SKD", "R1", today.startOfDay().addSecs(3600), {{"01", 60}, {"02", 40}});
        b.document("SKD", "R0", today.startOfDay().addSecs(3600), {{"01", 50}, {"01", -50}});
        b.document("RKD", "P1", today.startOfDay(), {{"01", 7}});
        // Deliveries are listed by their day: this one, late in the day, comes before the goods
        // received at midnight.
        b.document("XSD", "S2", today.startOfDay().addSecs(23 * 3600), {{"01", 5}});
        b.document("XSD", "S3", today.addDays(1).startOfDay().addSecs(3600), {{"01", 8}});
        MoneySelection selection = b.selection();
        selection.period = {today, today.addDays(1)};
        selection.method = method;
        selection.kindName = type;
        DeclareMoneyDocumentFields(b.rows);
        VERIFY_OK(FillMoneyDocuments(b.set.connection(), b.rows, selection));
        QCOMPARE(listed(b.rows), rows);
        QCOMPARE(shown(b.rows, {"LX"}).last(), QString("合 计"));
    }
};

QTEST_MAIN(TestMoneyKinds)
#include "tst_moneykinds.moc"
