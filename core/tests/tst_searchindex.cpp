#include "core/AccountConnect.h"
#include "core/Paging.h"
#include "core/SearchIndex.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"

#include <QtTest>
#include <sqlite3.h>

namespace {

struct Search {
    bool goods;
    QString choice, text;
    bool indexedOnBothKinds; // the index narrows it on either kind
};

// Typed texts of 1, 2, 3 and 5 characters, letter case, wildcards, a backslash, a quote, Chinese
// names and a character outside the BMP.
const QList<Search> Searches = {
    {true, "编码", "1", false},        {true, "编码", "12", false},     {true, "编码", "123", false},
    {true, "编码", "12345", false},    {true, "简拼", "g", false},      {true, "简拼", "gc", true},
    {true, "简拼", "GC", true},        {true, "简拼", "Gc", true},      {true, "简拼", "GCN", false},
    {true, "简拼", "gcnv", false},     {true, "简拼", "茶", false},     {true, "简拼", "XY", true},
    {true, "名称", "茶", false},       {true, "名称", "绿茶", false},   {true, "名称", "西湖龙井", false},
    {true, "名称", "a%c", false},      {true, "名称", "A_C", false},    {true, "名称", "\\", false},
    {true, "名称", "d:\\货", false},   {true, "名称", "O'B", false},    {true, "名称", "o'brien", false},
    {true, "名称", "𠀀ab", false},     {true, "全部", "12345", false},  {true, "全部", "gc", false},
    {true, "全部", "abc", false},      {true, "全部", "\"x", false},     {true, "名称", "\"x\"", false},    {false, "简拼", "kh", true},
    {false, "全部", "客户", false},    {false, "名称", "ABC", false},  {false, "全部", "0012", false},
};

QString conditionOf(const Search &s)
{
    return s.goods ? ProductSearchFilter(s.choice, s.text, {}) : PartnerSearchFilter(s.choice, s.text, {}, 0);
}

// The codes found and the total PagedSelect gives for a condition (page 1 of 3 rows).
QString found(db::Connection &c, const Search &s, const QString &condition)
{
    const QString table = s.goods ? "BM_SP" : "BM_WLDW";
    QStringList codes;
    c.forEachRow("select BM from " + table + " where " + condition + " order by BM", {},
                 [&](const db::Row &q) { codes << q.value(0).toString(); });
    db::Dataset page(&c);
    int total = -1, pages = -1;
    if (!PagedSelect(page, table, "BM", total, pages, 1, 3, condition, "*"))
        return "error: " + page.lastError();
    return codes.join(',') + QString(" | total %1, page %2").arg(total).arg(page.recordCount());
}

void insertGoods(testing::AccountSet &set, int from, int to)
{
    static const QStringList names = {"西湖龙井绿茶", "abc", "AXC", "O'Brien", "D:\\货架", "a%c 100%", "𠀀abc", "\"x\" 茶"};
    static const QStringList initials = {"XHLJLC", "GC", "gcnv", "AGCX", "DHJ", "XY", "G", "CHA茶"};
    for (int i = from; i < to; ++i)
        set.insert("BM_SP", {{"BM", QString("%1").arg(i * 617 % 100000, 8, 10, QChar('0'))},
                             {"TM", QString("69%1").arg(i * 12345)}, {"MC", QString(names[i % names.size()] + QString::number(i % 7))},
                             {"JP", initials[(i / 3) % initials.size()]}, {"LB", "01"}, {"QY_FLAG", "T"}});
}

// Runs the statement on the file through the sqlite3 library alone, as an outside client does
// (none of the program's SQL functions): its error text, empty when it ran.
QString runOutside(const QString &file, const char *sql)
{
    sqlite3 *handle = nullptr;
    QString error;
    if (sqlite3_open_v2(qPrintable(file), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        error = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_close(handle);
    return error.isEmpty() ? QString() : error + " in " + sql;
}

// The goods codes whose barcode ends with the text, through the index of reversed barcodes.
QString codesEndingWith(testing::AccountSet &set, const QString &text)
{
    db::Params params;
    const QString sql = "select S.BM from BM_SP S where " + BarcodeEndsWithCondition(set.connection(), "S", text, params) + " order by S.BM";
    QStringList codes;
    set.connection().forEachRow(sql, params, [&](const db::Row &q) { codes << q.value(0).toString(); });
    return codes.join(',');
}

} // namespace

class TestSearchIndex : public QObject {
    Q_OBJECT
private slots:
    // The indexed conditions find exactly the rows and totals of the scan, for indexes built
    // over rows already there and kept by the triggers through inserts, updates and deletes.
    void indexedSearchMatchesTheScan_data() { testing::addKindRows(); }
    void indexedSearchMatchesTheScan()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        db::Connection &c = set.connection();
        insertGoods(set, 0, 60);
        set.insert("BM_WLDW", {{"BM", "00120"}, {"MC", "客户甲abc"}, {"JP", "KHJ"}, {"DWLX", 1}});
        set.insert("BM_WLDW", {{"BM", "00121"}, {"MC", "供应商"}, {"JP", "GYS"}, {"DWLX", 2}});
        QStringList plain;
        for (const Search &s : Searches)
            plain << conditionOf(s);

        VERIFY_OK(CreateSearchIndexes(c));
        VERIFY_OK(CreateSearchIndexes(c)); // a second run finds them made
        const auto compare = [&](const char *step) {
            for (qsizetype i = 0; i < Searches.size(); ++i) {
                const Search &s = Searches[i];
                const QString indexed = conditionOf(s);
                const QString where = QString("%1 %2 \"%3\"").arg(step, s.choice, s.text);
                if (s.indexedOnBothKinds || (kind == db::SQLite && s.text.toUcs4().size() >= 3 && !s.text.contains('%') && !s.text.contains('_')))
                    QVERIFY2(indexed != plain[i], qPrintable(where + " not narrowed"));
                QCOMPARE(found(c, s, indexed), found(c, s, plain[i]));
                QVERIFY2(!found(c, s, plain[i]).startsWith("error"), qPrintable(where));
            }
        };
        compare("built");

        insertGoods(set, 60, 90);
        set.insert("BM_WLDW", {{"BM", "00122"}, {"MC", "新客户"}, {"JP", "XKH"}, {"DWLX", 1}});
        if (kind == db::SQLite) // not held to the column's width there: longer than the kept pieces
            set.insert("BM_SP", {{"BM", "99999999"}, {"MC", "长"}, {"JP", QString(QString(300, 'X') + "GC")}, {"QY_FLAG", "T"}});
        compare("inserted");

        QVERIFY(c.exec("update BM_SP set MC='绿茶abc', JP='LCGC' where JP='DHJ'"));       // name change: new initials
        QVERIFY(c.exec("update BM_SP set BM='7' || BM where MC like '%O''Brien%'"));     // a code change
        QVERIFY(c.exec("update BM_SP set TM=null, JP=null where JP='XY'"));
        QVERIFY(c.exec("update BM_WLDW set JP='KHY', MC='客户乙' where BM='00120'"));
        compare("updated");

        QVERIFY(c.exec("delete from BM_SP where JP='GC' or MC like '%西湖%'"));
        QVERIFY(c.exec("delete from BM_WLDW where BM='00122'"));
        compare("deleted");
        QVERIFY(c.scalar("select count(*) from BM_SP_PAIR where BM not in (select BM from BM_SP)").toInt() == 0);
    }

    // Without the indexes (an account set made before them) the conditions are the plain scan.
    void withoutIndexesTheScanStands()
    {
        testing::AccountSet set(db::SQLite);
        QCOMPARE(ProductSearchFilter("简拼", "gc", "S"), QString("S.JP like '%gc%' escape '\\'"));
        VERIFY_OK(CreateSearchIndexes(set.connection()));
        QCOMPARE(ProductSearchFilter("简拼", "gc", "S"),
                 QString("S.BM in (select BM from BM_SP_PAIR where PIECE in ('', lower('gc'))) and (S.JP like '%gc%' escape '\\')"));
        QCOMPARE(PartnerSearchFilter("简拼", "gc", {}, 1), QString("JP like '%gc%' escape '\\'")); // member tables
    }

    // A searched table made again (its triggers gone with it) gets its index tables afresh.
    void aTableMadeAgainGetsThemAfresh_data() { testing::addKindRows(); }
    void aTableMadeAgainGetsThemAfresh()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        db::Connection &c = set.connection();
        set.insert("BM_SP", {{"BM", "0001"}, {"MC", "旧商品甲"}, {"JP", "JSPJ"}});
        VERIFY_OK(CreateSearchIndexes(c));
        QVERIFY2(c.exec("drop table BM_SP"), qPrintable(c.lastError()));
        QVERIFY(c.exec(CreateTableSql(*testing::ShippedDictionary().table("BM_SP"), kind)));
        set.insert("BM_SP", {{"BM", "0002"}, {"MC", "新商品乙"}, {"JP", "XSPY"}});
        VERIFY_OK(CreateSearchIndexes(c));
        for (const auto &[choice, text] : {std::pair{"名称", "商品"}, std::pair{"简拼", "SP"}})
            QCOMPARE(set.scalar(QString("select max(BM) || count(*) from BM_SP where ") + ProductSearchFilter(choice, text, {})).toString(),
                     QString("00021"));
    }

    // A plain SQLite client inserts and updates goods of an embedded set, whose index of reversed
    // barcodes stays right for the barcode-end search; a file made with the older index (over the
    // program's own reverse()) gets the new one when its indexes are made.
    void anOutsideClientWritesGoods_data()
    {
        QTest::addColumn<bool>("olderIndex");
        QTest::newRow("new set") << false;
        QTest::newRow("older index") << true;
    }
    void anOutsideClientWritesGoods()
    {
        QFETCH(bool, olderIndex);
        testing::AccountSet set(db::SQLite);
        db::Connection &c = set.connection();
        set.insert("BM_SP", {{"BM", "0001"}, {"TM", "6901234567892"}, {"MC", "绿茶"}});
        if (olderIndex)
            QVERIFY2(c.exec("create index INDEX_BM_SP_TMR on BM_SP (reverse(TM))"), qPrintable(c.lastError()));
        VERIFY_OK(CreateSearchIndexes(c));
        const QString file = set.database().params().filePath;
        QCOMPARE(runOutside(file, "insert into BM_SP (BM, TM, MC) values ('0002', '6909999967892', '红茶');"
                                  "insert into BM_SP (BM, TM, MC) values ('0003', '12345', '花茶');"
                                  "insert into BM_SP (BM, TM, MC) values ('0004', 'A' || replace(printf('%59s', ''), ' ', '3'), '长码');"
                                  "update BM_SP set TM='6900000000' where BM='0001'"),
                 QString());
        QCOMPARE(codesEndingWith(set, "67892"), QString("0002"));
        QCOMPARE(codesEndingWith(set, "0000"), QString("0001"));
        QCOMPARE(codesEndingWith(set, "12345"), QString("0003"));
        QCOMPARE(codesEndingWith(set, QString(55, '3')), QString("0004")); // longer than the reversed characters kept
        QCOMPARE(codesEndingWith(set, "B" + QString(55, '3')), QString());
        // The search reads the index, not every goods row.
        db::Params params;
        QString plan;
        c.forEachRow("explain query plan select S.BM from BM_SP S where " + BarcodeEndsWithCondition(c, "S", "67892", params), params,
                     [&](const db::Row &q) { plan += q.value(3).toString(); });
        QVERIFY2(plan.contains("INDEX_BM_SP_TMR"), qPrintable(plan));
    }

    // An account set made before the indexes gets them, over its rows, when it is opened.
    void openingAnOlderAccountSetAddsThem()
    {
        testing::AccountSet set(db::SQLite);
        set.insert("BM_SP", {{"BM", "0001"}, {"MC", "绿茶"}, {"JP", "LC"}});
        QVERIFY(!set.connection().tableExists("BM_SP_FTS"));
        AccountSetRow row;
        row.dbName1 = set.database().params().filePath;
        VERIFY_OK(ConnectAccountSet(set.connection(), row, {}, ServerTarget::AccountSet));
        QCOMPARE(set.scalar("select count(*) from BM_SP_PAIR where PIECE='lc'").toInt(), 1);
        QCOMPARE(set.scalar("select count(*) from BM_SP where " + ProductSearchFilter("名称", "绿茶", {})).toInt(), 1);
    }
};

QTEST_MAIN(TestSearchIndex)
#include "tst_searchindex.moc"
