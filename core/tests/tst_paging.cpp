/*
 * Tests reading a table page by page in key order, the bar that shows the position and asks for
 * another page, and the search conditions for partners and goods. PagedSelect fills a dataset and
 * its totals; with a cursor it keeps state between calls, and the total may follow later from a
 * background count. PagingBar does not read data itself: it sends pageRequested, and the receiver
 * loads the page and hands the new state back through setPageInfo. The search tests compare the
 * SQL text first and then run it on both databases, with goods and partners inserted per test.
 */
#include "core/Paging.h"
#include "core/Settings.h"
#include "core/tests/GridTestTables.h"
#include "testing/AccountSet.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// Goods 0001 .. 0082: odd codes in category 01 (41 rows), even ones in 02.
void insertGoods(testing::AccountSet &set)
{
    // Codes are padded to four digits so that their text order is the numeric order. Every tenth
    // row has JP "KKKL", eight in all, and the other 74 have "SP"; the search for the first 50
    // goods relies on this split.
    db::Connection &c = set.connection();
    db::Transaction t(c);
    for (int i = 1; i <= 82; ++i)
        QVERIFY2(c.exec("insert into BM_SP (BM, MC, JP, LB) values (:bm, :mc, :jp, :lb)",
                        {{"bm", QString("%1").arg(i, 4, 10, QChar('0'))}, {"mc", QString("商品%1").arg(i)},
                         {"jp", i % 10 == 0 ? "KKKL" : "SP"}, {"lb", i % 2 ? "01" : "02"}}),
                 qPrintable(c.lastError()));
    QVERIFY(t.commit());
}

// Reads the rows by index instead of moving through the dataset. The list is empty when nothing
// was found, so first() may be called on it only after checking that there are rows.
QStringList codes(db::Dataset &ds)
{
    QStringList result;
    for (int r = 0; r < ds.recordCount(); ++r)
        result << ds.valueAt(r, ds.fieldIndex("BM")).toString();
    return result;
}

} // namespace

class TestPaging : public QObject {
    Q_OBJECT
private slots:
    // Page p holds the first n rows whose key is above the largest key of the first n * (p - 1)
    // rows meeting the condition; the counts are the condition's.
    void pagedSelectPagesByKey_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("pages");
        const QString odd = "LB='01'";
        // AND binds tighter than OR in SQL. Without brackets round the condition, the key test
        // would apply to LB='09' alone, and page 3 would start again at 0001 instead of 0081.
        const QString oddOrNone = "LB='01' or LB='09'"; // must stay one condition beside the key test
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "page 1")) << kind << odd << 1 << 20 << "0001" << 20 << 41 << 3;
            // The first 20 odd codes end at 0039, so page 2 starts at 0041. 41 rows in pages of 20
            // make 3 pages, the last one holding 0081 alone.
            QTest::newRow(qPrintable(k + "page 2")) << kind << odd << 2 << 20 << "0041" << 20 << 41 << 3;
            QTest::newRow(qPrintable(k + "page 3")) << kind << odd << 3 << 20 << "0081" << 1 << 41 << 3;
            QTest::newRow(qPrintable(k + "or condition")) << kind << oddOrNone << 3 << 20 << "0081" << 1 << 41 << 3;
            // A page past the end comes back empty, and its total and page count are 0, not the 41
            // and 3 of the condition.
            QTest::newRow(qPrintable(k + "beyond the last")) << kind << odd << 4 << 20 << "" << 0 << 0 << 0;
            QTest::newRow(qPrintable(k + "no condition")) << kind << "" << 5 << 20 << "0081" << 2 << 82 << 5;
            // Page size 0 turns paging off: the 41 rows come in one go, and both counts remain at
            // the -1 the test starts them with.
            QTest::newRow(qPrintable(k + "paging off")) << kind << odd << 1 << 0 << "0001" << 41 << -1 << -1;
        }
    }
    void pagedSelectPagesByKey()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, condition);
        QFETCH(int, page);
        QFETCH(int, pageSize);
        QFETCH(QString, first);
        QFETCH(int, rows);
        QFETCH(int, total);
        QFETCH(int, pages);
        testing::AccountSet set(kind);
        gridtests::ensureTables(set.connection());
        insertGoods(set);
        db::Dataset ds(&set.connection());
        int rowTotal = -1, pageCount = -1;
        QVERIFY2(PagedSelect(ds, "BM_SP", "BM", rowTotal, pageCount, page, pageSize, condition, "BM,MC"), qPrintable(ds.lastError()));
        QCOMPARE(ds.recordCount(), rows);
        // first() needs a list that is not empty, and the row beyond the last page has none.
        if (rows > 0)
            QCOMPARE(codes(ds).first(), first);
        const QStringList got = codes(ds);
        QVERIFY(std::is_sorted(got.begin(), got.end()));
        QCOMPARE(rowTotal, total);
        QCOMPARE(pageCount, pages);
    }

    // A cursor reads the same pages from the bounds it keeps, whatever way the list moves, and
    // counts the rows once per condition.
    void cursorReadsTheSamePages_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("sqlite") << int(db::SQLite);
        QTest::newRow("pg") << int(db::PostgreSQL);
    }
    void cursorReadsTheSamePages()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        gridtests::ensureTables(set.connection());
        insertGoods(set);
        db::Dataset plain(&set.connection()), paged(&set.connection());
        PageCursor cursor;
        // Reads the same page twice, without a cursor as the reference and with the shared cursor,
        // and compares keys and totals. The cursor lives across the calls, so the order of the
        // calls below is part of the test.
        const auto samePage = [&](const QString &condition, int page, int pageSize) {
            int plainTotal = -1, plainPages = -1, total = -1, pages = -1;
            QVERIFY2(PagedSelect(plain, "BM_SP", "BM", plainTotal, plainPages, page, pageSize, condition, "BM,MC"),
                     qPrintable(plain.lastError()));
            QVERIFY2(PagedSelect(paged, "BM_SP", "BM", total, pages, page, pageSize, condition, "BM,MC", &cursor),
                     qPrintable(paged.lastError()));
            QCOMPARE(codes(paged), codes(plain));
            // While the count is still running the total is negative and the page count is only a
            // lower bound, the current page plus one. The reference must agree that a further page
            // exists.
            if (total < 0) { // still being counted: at least one page follows
                QCOMPARE(pages, page + 1);
                QVERIFY(plainPages > page);
                return;
            }
            QCOMPARE(total, plainTotal);
            QCOMPARE(pages, plainPages);
        };
        // next, repeated, last (from the total), previous from the last, a jump, beyond the end
        for (int page : {1, 2, 3, 3, 5, 4, 2, 1, 4, 5, 7, 1})
            samePage({}, page, 20);
        // Starts at page 3, so the last page of 41 rows is read before the cursor has met the
        // earlier pages of this condition.
        for (int page : {3, 2, 1, 2, 3})
            samePage("LB='01'", page, 20); // another condition starts afresh
        // Same condition, smaller pages: page 2 now starts at 0015, the eighth odd code, so bounds
        // kept for pages of 20 must not be used.
        for (int page : {1, 2})
            samePage("LB='01'", page, 7);

        // Written rows are seen once the list resets its cursor.
        QVERIFY(set.connection().exec("insert into BM_SP (BM, MC, LB) values ('0000', '新商品', '01')"));
        // The cursor does not learn of the insert by itself; without the reset it would go on with
        // the old bounds and the old count.
        cursor.reset();
        for (int page : {1, 2, 6})
            samePage("LB='01'", page, 7);
    }

    // A list with a cursor shows its first page at once: while its rows are counted in the
    // background the bar reads "共?页" with 下页 on and 尾页 off; then the total comes, and 尾页
    // reads the last page. A first page that ends the rows gives the total without a count.
    void firstPageComesBeforeItsTotal_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("firstTotal"); // as page 1 gives it
        QTest::addColumn<QString>("counted");
        QTest::addColumn<QStringList>("lastPage");
        for (const auto &[kind, name] : {std::pair{int(db::SQLite), "sqlite"}, std::pair{int(db::PostgreSQL), "pg"}}) {
            // -1 means that page 1 arrives before its total; 82 rows in pages of 20 then give 5
            // pages, the last with two rows.
            QTest::addRow("%s: counted later", name) << kind << "" << 20 << -1 << "第1页 共5页 记录总数：82"
                                                     << QStringList{"0081", "0082"};
            QTest::addRow("%s: one short page", name) << kind << "LB='01'" << 50 << 41 << "第1页 共1页 记录总数：41"
                                                      << QStringList();
            // The page is full and yet the rows end with it, so the number of rows on the page is
            // not enough to tell whether more follow. The total must still be known at once.
            QTest::addRow("%s: one full page", name) << kind << "LB='01'" << 41 << 41 << "第1页 共1页 记录总数：41"
                                                     << QStringList();
        }
    }
    void firstPageComesBeforeItsTotal()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, condition);
        QFETCH(int, pageSize);
        QFETCH(int, firstTotal);
        QFETCH(QString, counted);
        QFETCH(QStringList, lastPage);
        testing::AccountSet set(kind);
        gridtests::ensureTables(set.connection());
        insertGoods(set);
        db::Dataset list(&set.connection());
        PageState paging;
        paging.pageSize = pageSize;
        PagingBar bar;
        bar.show();
        // Does what a list window does: notes the page, reads it into the shared paging state and
        // shows that state on the bar. It serves the first load and, through the signal, the click
        // on the last button.
        const auto load = [&](int page) {
            paging.page = page;
            QVERIFY2(PagedSelect(list, "BM_SP", "BM", paging.rowTotal, paging.pageCount, page, pageSize, condition, "BM,MC", &paging.cursor),
                     qPrintable(list.lastError()));
            bar.setPageInfo(paging);
        };
        connect(&bar, &PagingBar::pageRequested, this, load);
        load(1);
        QCOMPARE(list.recordCount(), std::min(pageSize, 41));
        QCOMPARE(paging.rowTotal, firstTotal);
        if (firstTotal < 0) {
            // The next page is known to exist before the count is done, but the number of the last
            // page is not, hence one button on and the other off.
            QCOMPARE(bar.label()->text(), QString("第1页 共?页 记录总数：?"));
            QVERIFY(bar.nextButton()->isEnabled());
            QVERIFY(!bar.lastButton()->isEnabled());
        }
        // Keeps the event loop running until the text matches or the time is up, which lets the
        // background count reach the bar.
        QTRY_COMPARE(bar.label()->text(), counted);
        QCOMPARE(bar.lastButton()->isEnabled(), !lastPage.isEmpty());
        // With a single page the last button is off, so there is nothing to click.
        if (lastPage.isEmpty())
            return;
        // The signal calls load directly in the same thread, so the list already holds page 5 when
        // the click returns.
        QTest::mouseClick(bar.lastButton(), Qt::LeftButton);
        QCOMPARE(codes(list), lastPage);
        QCOMPARE(paging.rowTotal, 82);
        QCOMPARE(bar.label()->text(), QString("第5页 共5页 记录总数：82"));
        QVERIFY(!bar.lastButton()->isEnabled());
    }

    void pagedSelectReportsAnError()
    {
        testing::AccountSet set(db::SQLite);
        db::Dataset ds(&set.connection());
        int total = 0, pages = 0;
        // A failed read returns false and leaves its message on the dataset, which is where a
        // caller has to look for it.
        QVERIFY(!PagedSelect(ds, "NO_SUCH_TABLE", "BM", total, pages, 1, 20, {}, "*"));
        QVERIFY(!ds.lastError().isEmpty());
    }

    void pagingBarFollowsThePosition_data()
    {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("forward");
        QTest::newRow("last of three") << 20 << 41 << 3 << 3 << "第3页 共3页 记录总数：41" << true << false;
        QTest::newRow("middle") << 20 << 93 << 5 << 2 << "第2页 共5页 记录总数：93" << true << true;
        QTest::newRow("first") << 20 << 41 << 3 << 1 << "第1页 共3页 记录总数：41" << false << true;
        QTest::newRow("one page") << 20 << 7 << 1 << 1 << "第1页 共1页 记录总数：7" << false << false;
        // The page stays 4 in the label although there are no pages. Going back is off too, so a
        // page number above 1 is not enough to enable it.
        QTest::newRow("nothing found") << 20 << 0 << 0 << 4 << "第4页 共0页 记录总数：0" << false << false;
        // Page size 0 wins over the position: page 2 of 3 would otherwise allow both directions,
        // but the label is hidden and the buttons are off.
        QTest::newRow("paging off") << 0 << 41 << 3 << 2 << "" << false << false;
    }
    void pagingBarFollowsThePosition()
    {
        QFETCH(int, pageSize);
        QFETCH(int, total);
        QFETCH(int, pages);
        QFETCH(int, page);
        QFETCH(QString, label);
        QFETCH(bool, back);
        QFETCH(bool, forward);
        PagingBar bar;
        // isVisible is false for a child of a window that has not been shown, so the label check
        // needs this call.
        bar.show();
        bar.setPageInfo(total, pages, page, pageSize);
        QCOMPARE(bar.label()->isVisible(), pageSize != 0);
        if (pageSize != 0)
            QCOMPARE(bar.label()->text(), label);
        QCOMPARE(bar.firstButton()->isEnabled(), back);
        QCOMPARE(bar.priorButton()->isEnabled(), back);
        QCOMPARE(bar.nextButton()->isEnabled(), forward);
        QCOMPARE(bar.lastButton()->isEnabled(), forward);
    }

    void pagingBarButtonsAskForTheirPage()
    {
        PagingBar bar;
        bar.show();
        // 93 rows in pages of 20 give 5 pages. Nobody answers the requests here, so the bar stays
        // on page 2 and the four clicks ask for 1, 1, 3 and 5.
        bar.setPageInfo(93, 5, 2, 20);
        QSignalSpy requested(&bar, &PagingBar::pageRequested);
        for (QToolButton *button : {bar.firstButton(), bar.priorButton(), bar.nextButton(), bar.lastButton()})
            QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(requested.count(), 4);
        QCOMPARE(requested.at(0).first().toInt(), 1);
        QCOMPARE(requested.at(1).first().toInt(), 1);
        QCOMPARE(requested.at(2).first().toInt(), 3);
        QCOMPARE(requested.at(3).first().toInt(), 5);
    }

    void searchConditions_data()
    {
        QTest::addColumn<bool>("goods");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("condition");
        // An empty result means no restriction, so a caller must not place it after "where" or
        // "and" unchecked.
        QTest::newRow("empty text") << false << "编码" << "" << "" << 0 << "";
        QTest::newRow("one column") << false << "编码" << "01" << "" << 0 << "BM like '%01%' escape '\\'";
        QTest::newRow("alias") << false << "简拼" << "kk" << "W" << 0 << "W.JP like '%kk%' escape '\\'";
        QTest::newRow("quote doubled") << false << "名称" << "O'B" << "" << 0 << "MC like '%O''B%' escape '\\'";
        // The typed text is a\_b% and its backslash is doubled because it is the escape character
        // of the pattern. The typed "_" and "%" stay as wildcards, and the final "%" is the one
        // the filter adds.
        QTest::newRow("backslash escaped") << false << "名称" << "a\\_b%" << "" << 0 << "MC like '%a\\\\_b%%' escape '\\'";
        QTest::newRow("all, plain") << false << "全部" << "x" << "" << 0
                                    << "BM like '%x%' escape '\\' or MC like '%x%' escape '\\' or DZ like '%x%' escape '\\' or DH like '%x%' escape '\\' or SJ like '%x%' escape '\\' or "
                                       "CZ like '%x%' escape '\\' or JP like '%x%' escape '\\'";
        // Kind 1 searches two columns more than kind 0, CARD and STATE.
        QTest::newRow("all, cards") << false << "全部" << "x" << "" << 1
                                    << "BM like '%x%' escape '\\' or MC like '%x%' escape '\\' or DZ like '%x%' escape '\\' or DH like '%x%' escape '\\' or SJ like '%x%' escape '\\' or "
                                       "CZ like '%x%' escape '\\' or JP like '%x%' escape '\\' or CARD like '%x%' escape '\\' or STATE like '%x%' escape '\\'";
        QTest::newRow("birthday") << false << "生日" << "05-01" << "" << 2 << "SR like '%05-01%' escape '\\'";
        // A choice that the kind does not offer gives no condition at all, so the search is then
        // unrestricted instead of failing.
        QTest::newRow("not a choice of the kind") << false << "卡号" << "9" << "" << 0 << "";
        QTest::newRow("goods barcode") << true << "条码" << "690" << "S" << 0 << "S.TM like '%690%' escape '\\'";
        QTest::newRow("goods attribute") << true << "产地" << "杭州" << "" << 0 << "SX02 like '%杭州%' escape '\\'";
        // The first attribute caption is set to 名称 below, the same word as the fixed choice for
        // MC. The attribute column SX01 takes precedence.
        QTest::newRow("caption like a word: later wins") << true << "名称" << "茶" << "" << 0 << "SX01 like '%茶%' escape '\\'";
        QTest::newRow("goods shelf") << true << "货位编号" << "A1" << "" << 0 << "HWBH like '%A1%' escape '\\'";
        // SX03 is searched although its caption is empty in this test; a fourth attribute column
        // is not part of the search.
        QTest::newRow("goods all") << true << "全部" << "q" << "" << 0
                                   << "BM like '%q%' escape '\\' or TM like '%q%' escape '\\' or MC like '%q%' escape '\\' or JP like '%q%' escape '\\' or SX01 like '%q%' escape '\\' or "
                                      "SX02 like '%q%' escape '\\' or SX03 like '%q%' escape '\\' or HWBH like '%q%' escape '\\'";
    }
    void searchConditions()
    {
        QFETCH(bool, goods);
        QFETCH(QString, choice);
        QFETCH(QString, text);
        QFETCH(QString, alias);
        QFETCH(int, kind);
        QFETCH(QString, condition);
        testing::AccountSet set(db::SQLite);
        // The captions decide which column a choice stands for: 产地 is the second one and leads to
        // SX02. They are set after the account set is created and before the filter is built.
        AttributeCaptions = {"名称", "产地", "", ""};
        const QString got = goods ? ProductSearchFilter(choice, text, alias) : PartnerSearchFilter(choice, text, alias, kind);
        QCOMPARE(got, condition);
    }

    void searchFieldListsFollowTheKind()
    {
        testing::AccountSet set(db::SQLite);
        AttributeCaptions = {"颜色", "产地", "规格", "备用"};
        QComboBox combo;
        FillPartnerSearchFields(combo, 1);
        // 全部 plus the nine columns that the search over all of them uses for kind 1.
        QCOMPARE(combo.count(), 10);
        QCOMPARE(combo.currentText(), QString("全部"));
        QCOMPARE(combo.itemText(8), QString("卡号"));
        FillPartnerSearchFields(combo, 2);
        QCOMPARE(combo.itemText(combo.count() - 1), QString("生日"));
        FillProductSearchFields(combo);
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        // The combo was filled twice before, so an exact match shows that filling replaces the old
        // entries. The fourth caption, 备用, is not offered.
        QCOMPARE(items, QStringList({"全部", "编码", "条码", "名称", "简拼", "颜色", "产地", "规格", "货位编号"}));
    }

    // Typed quotes match literally, typed "%" and "_" as wildcards, letter case is ignored.
    void searchMatchesOnTheDatabase_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "quote")) << kind << "o'b" << QStringList{"10002"};
            // "_" stands for one character, so both abc and AXC match, whatever the case of the
            // letters.
            QTest::newRow(qPrintable(k + "wildcard")) << kind << "A_C" << QStringList{"10001", "10003"};
            QTest::newRow(qPrintable(k + "percent")) << kind << "a%c" << QStringList{"10001", "10003"};
            QTest::newRow(qPrintable(k + "backslash")) << kind << "d:\\货" << QStringList{"10004"};
            // A backslash followed by "%" is read as a literal backslash and then a wildcard. Were
            // it read as an escaped "%", the name D:\货架 would not be found.
            QTest::newRow(qPrintable(k + "backslash before a wildcard")) << kind << "\\%" << QStringList{"10004"};
            QTest::newRow(qPrintable(k + "empty")) << kind << "" << QStringList{"10001", "10002", "10003", "10004"};
        }
    }
    void searchMatchesOnTheDatabase()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        testing::AccountSet set(kind);
        gridtests::ensureTables(set.connection());
        set.insert("BM_WLDW", {{"BM", "10001"}, {"MC", "abc"}, {"DWLX", 1}});
        set.insert("BM_WLDW", {{"BM", "10002"}, {"MC", "O'Brien"}, {"DWLX", 1}});
        set.insert("BM_WLDW", {{"BM", "10003"}, {"MC", "AXC"}, {"DWLX", 1}});
        set.insert("BM_WLDW", {{"BM", "10004"}, {"MC", "D:\\货架"}, {"DWLX", 1}});
        // Has the same name as 10001 but DWLX 2, so it must be missing from each result; the
        // search restricts the kind as well as the text.
        set.insert("BM_WLDW", {{"BM", "20001"}, {"MC", "abc"}, {"DWLX", 2}});
        db::Dataset ds(&set.connection());
        QVERIFY2(SearchPartners("名称", text, ds, 1), qPrintable(ds.lastError()));
        QCOMPARE(codes(ds), found);
    }

    // A search text written to break out of its literal where a backslash escapes a quote finds the
    // partner it names and changes nothing, also on a server whose default is the legacy setting.
    void searchTextCannotChangeTheStatement_data() { testing::addKindRows(); }
    void searchTextCannotChangeTheStatement()
    {
        KV_FETCH_KIND(kind);
        const QString injection = "x\\'); drop table GG_LOG; --";
        testing::AccountSet set(kind);
        db::Connection &c = set.connection();
        gridtests::ensureTables(c);
        // The name holds the whole search text, so it is found only if the text arrives complete
        // as one literal. The partner named "x" would turn up if the text were cut after its first
        // character.
        set.insert("BM_WLDW", {{"BM", "10001"}, {"MC", QVariant("a" + injection)}, {"DWLX", 1}});
        set.insert("BM_WLDW", {{"BM", "10002"}, {"MC", "x"}, {"DWLX", 1}});
        if (kind == db::PostgreSQL) {
            // This changes the default for new sessions only, so the connection is opened again
            // below. The value "on" read after that shows that open() sets it for its own session.
            QVERIFY(c.exec("alter database " + c.scalar("select current_database()").toString()
                           + " set standard_conforming_strings to off"));
            QVERIFY2(c.open(set.database().params()), qPrintable(c.lastError())); // a new session
            QCOMPARE(c.scalar("show standard_conforming_strings").toString(), QString("on"));
            QCOMPARE(c.scalar("show client_encoding").toString(), QString("UTF8"));
        }
        db::Dataset ds(&c);
        QVERIFY2(SearchPartners("名称", injection, ds, 1), qPrintable(ds.lastError()));
        QCOMPARE(codes(ds), QStringList{"10001"});
        QVERIFY(c.tableExists("GG_LOG"));
        QVERIFY(c.exec("select count(*) from GG_LOG"));
        // The setting exists on PostgreSQL only, so the rest does not apply to SQLite.
        if (kind == db::SQLite)
            return;

        // A session left at the legacy setting: literals with quotes doubled only are not safe there.
        db::Connection legacy;
        QVERIFY(legacy.open(set.database().params()));
        QVERIFY(legacy.exec("set standard_conforming_strings to off"));
        legacy.exec("select BM from BM_WLDW where DWLX=1 and (MC like " + db::Connection::quoted("%" + injection + "%") + ")");
        c.invalidateSchema();
        QVERIFY(!c.tableExists("GG_LOG"));
    }

    void searchProductsTop50ReadsOrFilters_data() { testing::addKindRows(); }
    void searchProductsTop50ReadsOrFilters()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        gridtests::ensureTables(set.connection());
        insertGoods(set);
        db::Dataset ds(&set.connection());
        // 74 goods have JP "SP", more than the limit of 50. Small letters find them, and 0010 is
        // missing because its JP is "KKKL".
        QVERIFY2(SearchProductsTop50("简拼", "sp", ds, 0), qPrintable(ds.lastError()));
        QCOMPARE(ds.recordCount(), 50);
        QCOMPARE(codes(ds).first(), QString("0001"));
        QVERIFY(!codes(ds).contains("0010"));

        // Reads the first 50 goods, 0001 to 0050, which the local filter below works on. It has to
        // come first, as the rows of the previous search contain no "KKKL".
        QVERIFY(SearchProductsTop50("全部", "", ds, 0));
        QCOMPARE(ds.recordCount(), 50);
        // Only the rows already read are filtered, so 0060, 0070 and 0080 are not found although
        // they match in the table.
        QVERIFY(SearchProductsTop50("简拼", "kk", ds, 1)); // local: the 50 rows read stay
        QCOMPARE(codes(ds), QStringList({"0010", "0020", "0030", "0040", "0050"}));
        // An empty text lifts the local filter and the 50 rows show again.
        QVERIFY(SearchProductsTop50("简拼", "", ds, 1));
        QCOMPARE(ds.recordCount(), 50);
    }

    void makeWhereClause_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("clause");
        // The leading blanks and the word itself are dropped, while the two blanks after it stay
        // and follow the one in " where ".
        QTest::newRow("leading and") << "  and  FL='01'" << " where   FL='01'";
        QTest::newRow("And in capitals") << "AND(QY_FLAG='T')" << " where (QY_FLAG='T')";
        QTest::newRow("plain") << "FL='01'" << " where FL='01'";
        // "and" is removed only as a whole word; a column name that begins with these letters must
        // stay intact.
        QTest::newRow("a column starting with and") << "ANDX=1" << " where ANDX=1";
        // For a blank condition the output is not written, so a caller keeps what its variable
        // held before and has to initialise it.
        QTest::newRow("empty keeps the clause") << "   " << "unchanged";
    }
    void makeWhereClause()
    {
        QFETCH(QString, condition);
        QFETCH(QString, clause);
        QString got = "unchanged";
        MakeWhereClause(condition, got);
        QCOMPARE(got, clause);
    }
};

QTEST_MAIN(TestPaging)
#include "tst_paging.moc"
