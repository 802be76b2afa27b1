// The store's download from the head office: a head office on the server kind made as a shop's
// account set is, and a store account set of either kind; the replacement of a table, the
// department condition on both sides, a table the head office lacks, a refill that fails or loses
// its link midway, the promotions of the last seven days and today, two counters at once, and
// page 2 of the exchange window offscreen.
#include "posapp/HeadOfficeDownload.h"
#include "posapp/HeadOfficeUpload.h"
#include "posapp/forms/FormZT_Up_DownData.h"
#include "posapp/tests/HeadOfficeFixtures.h"

#include "core/DataModule.h"
#include "core/LineArithmetic.h"
#include "core/SearchIndex.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <thread>

using headoffice::dayAt;
using headoffice::put;
using headoffice::todayAt;

namespace {

const QString Goods = QStringLiteral("BM_SP");
const QString GoodsCaption = QStringLiteral("商品资料");
const QString Warehouses = QStringLiteral("BM_CK");

// The store's account set and a copy of the head office's; the head office's goods and
// warehouses are the test's own.
class Chain {
public:
    Chain(int storeKind, const testing::TempDatabase &headOffice) : store(storeKind, testing::BaseData::Formal), headDb(headOffice)
    {
        head = headDb.connect();
        for (db::Connection *side : {&storeDb(), head.get()})
            QVERIFY(side->exec("delete from BM_SP") && side->exec("delete from BM_CK"));
    }

    db::Connection &storeDb() { return store.connection(); }

    DownloadRun download(const QList<DownloadTable> &tables, bool promotions = false, const DownloadProbe &probe = {})
    {
        return DownloadFromHeadOffice(storeDb(), *head, {tables, promotions}, probe);
    }
    // The store's keys of the table (or of its rows a condition picks), in order.
    QStringList codes(const QString &table, const QString &key = QStringLiteral("BM"))
    {
        QStringList codes;
        db::SelectedRows rows;
        if (!storeDb().readAll("select " + key + " from " + table + " order by " + key, {}, rows))
            qFatal("%s", qPrintable(storeDb().lastError()));
        for (const QList<QVariant> &row : rows.rows)
            codes << row.value(0).toString();
        return codes;
    }
    // Goods code, name and 简拼 on a side.
    void goods(db::Connection &side, const QString &code, const QString &name, const QString &jp)
    {
        put(side, Goods, {{"BM", code}, {"TM", QString("69" + code)}, {"MC", name}, {"JP", jp}, {"LSJ", 10}});
    }
    // Goods G0001.. of the head office, made by the server.
    void manyGoods(int count)
    {
        QVERIFY(head->exec("insert into BM_SP (BM, MC, JP, LSJ) select 'G' || lpad(g::text, 4, '0'), '总店商品' || g, 'ZDSP', 10 "
                           "from generate_series(1, :n) g",
                           {{"n", count}}));
    }
    int storeCount(const QString &sql) { return storeDb().scalar(sql).toInt(); }

    testing::AccountSet store;
    testing::TempDatabase headDb;
    std::unique_ptr<db::Connection> head;
};

const DownloadTable GoodsTable{Goods, GoodsCaption};

// An approved (unless sh says otherwise) promotion of the head office dated rq: goods G1's retail
// price at 8 in every department from yesterday for a week.
void promotion(db::Connection &head, const QString &id, const QString &rq, const QString &sh = QStringLiteral("T"))
{
    put(head, "TJD_ZB", {{"ID", id}, {"RQ", rq}, {"BMBM", "%"}, {"SSSJ1", dayAt(-1, "00:00:00")}, {"SSSJ2", dayAt(6, "23:59:59")},
                         {"SH", sh}});
    put(head, "TJD_MX", {{"ID", id}, {"XH", 1}, {"SPBM", "G1"}, {"LSJ_OLD", 10}, {"LSJ", 8}});
    put(head, "TJD_MX", {{"ID", id}, {"XH", 2}, {"SPBM", "G2"}, {"LSJ_OLD", 10}, {"LSJ", 9}});
}

} // namespace

class TestHeadOfficeDownload : public QObject {
    Q_OBJECT
private:
    // The head office, made once by CreateAccountDatabase with the formal base data and copied
    // for every test.
    std::unique_ptr<testing::TempDatabase> m_headOffice;

    void needServer()
    {
        if (!m_headOffice)
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
    }

private slots:
    void initTestCase()
    {
        if (!testing::postgresAvailable())
            return;
        testing::AccountSet made(db::PostgreSQL, testing::BaseData::Formal);
        made.connection().close();
        m_headOffice = std::make_unique<testing::TempDatabase>(made.database());
    }
    void cleanupTestCase() { m_headOffice.reset(); }

    // Head office 3 goods, store 5: exactly the 3, once even run twice; a column only the head
    // office has is ignored, one only the store has stays empty; the search indexes find the new
    // goods by three characters and by two of 简拼, and no longer the old ones.
    void replacesTheTable_data() { testing::addKindRows(); }
    void replacesTheTable()
    {
        needServer();
        KV_FETCH_KIND(kind);
        Chain chain(kind, *m_headOffice);
        QVERIFY(chain.head->exec("alter table BM_SP add column ZB_ONLY varchar(10)"));
        QVERIFY(chain.storeDb().exec("alter table BM_SP add column MD_ONLY varchar(10)"));
        chain.storeDb().invalidateSchema();
        for (int i = 1; i <= 5; ++i)
            chain.goods(chain.storeDb(), QStringLiteral("S%1").arg(i), QStringLiteral("门店旧货%1").arg(i), "MDJH");
        QVERIFY(chain.storeDb().exec("update BM_SP set MD_ONLY='店'"));
        for (int i = 1; i <= 3; ++i)
            chain.goods(*chain.head, QStringLiteral("G%1").arg(i), QStringLiteral("总店新货%1").arg(i), "ZDXH");
        QVERIFY(chain.head->exec("update BM_SP set ZB_ONLY='总'"));
        for (int run = 1; run <= 2; ++run) {
            const DownloadRun done = chain.download({GoodsTable});
            QVERIFY2(done.ok(), qPrintable(done.failure));
            QCOMPARE(done.memo, (QStringList{"商品资料: 3 条", ""}));
            QCOMPARE(done.closingText(), QStringLiteral("下载成功！"));
            QCOMPARE(chain.codes(Goods), (QStringList{"G1", "G2", "G3"}));
        }
        QCOMPARE(chain.storeCount("select count(*) from BM_SP where MD_ONLY is null and LSJ=10"), 3);
        const auto found = [&](const QStringList &columns, const QString &text) {
            const QString plain = columns.first() + " like " + db::Connection::quoted("%" + text + "%");
            return chain.codes("BM_SP where " + IndexedSearchCondition(chain.storeDb(), Goods, columns, text, {}, plain));
        };
        QCOMPARE(found({"MC"}, "新货2"), QStringList{"G2"});
        QCOMPARE(found({"MC"}, "旧货2"), QStringList{});
        QCOMPARE(found({"JP"}, "XH"), (QStringList{"G1", "G2", "G3"}));
        QCOMPARE(found({"JP"}, "JH"), QStringList{});
        db::Params barcode;
        const QString endsWith = BarcodeEndsWithCondition(chain.storeDb(), "T", "9G2", barcode);
        QCOMPARE(chain.storeDb().scalar("select T.BM from BM_SP T where " + endsWith, barcode).toString(), QStringLiteral("G2"));
        // The index still follows single writes afterwards.
        chain.goods(chain.storeDb(), "G4", "总店新货4", "ZDXH");
        QCOMPARE(found({"MC"}, "新货4"), QStringList{"G4"});
    }

    // A department-bound table is read and replaced under the same condition: an operator of 01
    // replaces 01's rows and keeps 02's, one without departments changes nothing, the
    // administrator replaces the whole table.
    void departmentBoundTable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("departments"); // "admin": the administrator
        QTest::addColumn<QStringList>("expected");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": operator of 01")) << kind << "'01'" << QStringList{"H01", "S02"};
            QTest::newRow(qPrintable(name + ": operator of 01 and 02")) << kind << "'01','02'" << QStringList{"H01", "H02"};
            QTest::newRow(qPrintable(name + ": operator without departments")) << kind << "" << QStringList{"S01", "S02"};
            QTest::newRow(qPrintable(name + ": administrator")) << kind << "admin" << QStringList{"H01", "H02", "H03"};
        });
    }
    void departmentBoundTable()
    {
        needServer();
        KV_FETCH_KIND(kind);
        QFETCH(QString, departments);
        QFETCH(QStringList, expected);
        Chain chain(kind, *m_headOffice);
        for (const char *dept : {"01", "02"}) {
            put(chain.storeDb(), Warehouses, {{"BM", QString(QString("S") + dept)}, {"MC", "门店仓"}, {"BMBM", QString(dept)}});
            put(*chain.head, Warehouses, {{"BM", QString(QString("H") + dept)}, {"MC", "总店仓"}, {"BMBM", QString(dept)}});
        }
        put(*chain.head, Warehouses, {{"BM", "H03"}, {"MC", "总店仓"}, {"BMBM", "03"}});
        if (departments != "admin")
            chain.store.loginEmployee("E1", "店员", {}, {}, {}, departments);
        const DownloadRun done = chain.download({{Warehouses, "仓库"}});
        QVERIFY2(done.ok(), qPrintable(done.failure));
        QCOMPARE(chain.codes(Warehouses), expected);
    }

    // A table the head office lacks, or may not read, is passed over without a word and the
    // store's rows stay; the tables after it are downloaded.
    void tableTheHeadOfficeLacks()
    {
        needServer();
        Chain chain(db::SQLite, *m_headOffice);
        put(chain.storeDb(), "SP_KB", {{"SPBM", "S1"}, {"XH", 1}, {"KBBM", "S2"}});
        QVERIFY(chain.head->exec("drop table SP_KB"));
        chain.goods(*chain.head, "G1", "总店新货1", "ZDXH");
        const DownloadRun done = chain.download({{"SP_KB", "捆绑销售"}, GoodsTable});
        QVERIFY2(done.ok(), qPrintable(done.failure));
        QCOMPARE(done.memo, (QStringList{"商品资料: 1 条", ""}));
        QCOMPARE(chain.storeCount("select count(*) from SP_KB"), 1);
    }

    // Only a table the store's dictionary offers for download is named in SQL.
    void tableNotOffered_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("a document table") << "XSD_ZB";
        QTest::newRow("SQL in the name") << "BM_SP; delete from BM_WLDW";
        QTest::newRow("a table of no dictionary") << "PG_CLASS";
    }
    void tableNotOffered()
    {
        needServer();
        QFETCH(QString, table);
        Chain chain(db::SQLite, *m_headOffice);
        chain.goods(chain.storeDb(), "S1", "门店旧货1", "MDJH");
        put(chain.storeDb(), "BM_WLDW", {{"BM", "K1"}, {"MC", "甲客户"}});
        const DownloadRun done = chain.download({{table, "表"}, GoodsTable});
        QCOMPARE(done.failure, "[" + table + "]不是可下载的基础数据表！");
        QCOMPARE(chain.codes(Goods), QStringList{"S1"});
        QVERIFY(chain.codes("BM_WLDW").contains("K1"));
    }

    // The refill of the goods fails midway: the goods stay as they were, the categories before
    // them are new, the message names the goods and no success follows; where the link was lost
    // a second run completes the download.
    void refillFailsMidway_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("fault"); // "wide", "head killed", "store killed", "cut"
        QTest::addColumn<bool>("rerun");
        QTest::newRow("sqlite: head office's session ended") << int(db::SQLite) << "head killed" << true;
        QTest::newRow("sqlite: link cut by the seam") << int(db::SQLite) << "cut" << true;
        QTest::newRow("postgresql: value too wide for the store") << int(db::PostgreSQL) << "wide" << false;
        QTest::newRow("postgresql: head office's session ended") << int(db::PostgreSQL) << "head killed" << true;
        QTest::newRow("postgresql: store's session ended") << int(db::PostgreSQL) << "store killed" << true;
    }
    void refillFailsMidway()
    {
        needServer();
        KV_FETCH_KIND(kind);
        QFETCH(QString, fault);
        QFETCH(bool, rerun);
        Chain chain(kind, *m_headOffice);
        QVERIFY(chain.storeDb().exec("delete from BM_SPLB") && chain.head->exec("delete from BM_SPLB"));
        put(*chain.head, "BM_SPLB", {{"BM", "09"}, {"MC", "总店类别"}});
        for (int i = 1; i <= 3; ++i)
            chain.goods(chain.storeDb(), QStringLiteral("S%1").arg(i), QStringLiteral("门店旧货%1").arg(i), "MDJH");
        chain.manyGoods(5000); // more than a batch: the link is used again after the fault
        if (fault == "wide") {
            QVERIFY(chain.head->exec("alter table BM_SP alter column MC type varchar(200)"));
            QVERIFY(chain.head->exec("update BM_SP set MC=repeat('长', 80) where BM='G3000'"));
        }
        const QVariant headPid = chain.head->scalar("select pg_backend_pid()");
        const QVariant storePid = kind == db::PostgreSQL ? chain.storeDb().scalar("select pg_backend_pid()") : QVariant();
        const auto probe = [&](const QString &table, int rows) {
            if (table != Goods || rows != 100 || fault == "wide")
                return true;
            if (fault == "cut")
                return false;
            auto killer = chain.headDb.connect();
            killer->scalar("select pg_terminate_backend(:p)", {{"p", fault == "head killed" ? headPid : storePid}});
            return true;
        };
        const QList<DownloadTable> tables{{"BM_SPLB", "商品类别"}, GoodsTable};
        const DownloadRun cut = chain.download(tables, true, probe);
        QVERIFY(!cut.ok());
        QVERIFY2(cut.failure.startsWith(QStringLiteral("下载[商品资料]失败！原因：")), qPrintable(cut.failure));
        QCOMPARE(cut.memo, (QStringList{"商品类别: 1 条", ""}));
        if (fault == "store killed") {
            chain.storeDb().close();
            QVERIFY(chain.storeDb().open(chain.store.database().params()));
        }
        QCOMPARE(chain.codes(Goods), (QStringList{"S1", "S2", "S3"}));
        QCOMPARE(chain.codes("BM_SPLB"), QStringList{"09"});
        if (!rerun)
            return;
        chain.head = chain.headDb.connect();
        const DownloadRun again = chain.download(tables);
        QVERIFY2(again.ok(), qPrintable(again.failure));
        QCOMPARE(chain.storeCount("select count(*) from BM_SP"), 5000);
        QCOMPARE(chain.storeCount("select count(distinct BM) from BM_SP where BM like 'G%'"), 5000);
    }

    // Approved promotions dated today at 10:30 and six days ago come with their lines, once even
    // when run twice; eight days ago and an unapproved one stay; the store then prices today's.
    void promotions_data() { testing::addKindRows(); }
    void promotions()
    {
        needServer();
        KV_FETCH_KIND(kind);
        Chain chain(kind, *m_headOffice);
        QVERIFY(chain.head->exec("delete from TJD_MX") && chain.head->exec("delete from TJD_ZB"));
        promotion(*chain.head, "P-TODAY", todayAt("10:30:00"));
        promotion(*chain.head, "P-6", dayAt(-6, "09:00:00"));
        promotion(*chain.head, "P-8", dayAt(-8, "09:00:00"));
        promotion(*chain.head, "P-OPEN", todayAt("08:00:00"), "F");
        const DownloadRun first = chain.download({}, true);
        QVERIFY2(first.ok() && first.promotionFailure.isEmpty(), qPrintable(first.failure + first.promotionFailure));
        QCOMPARE(first.memo, (QStringList{"调价(促销)单: 2 条", ""}));
        QCOMPARE(first.closingText(), QStringLiteral("下载成功！"));
        const DownloadRun second = chain.download({}, true);
        QVERIFY(second.ok() && second.promotionFailure.isEmpty());
        QCOMPARE(second.memo, QStringList{});
        QCOMPARE(chain.codes("TJD_ZB", "ID"), (QStringList{"P-6", "P-TODAY"}));
        QCOMPARE(chain.storeCount("select count(*) from TJD_MX"), 4);
        QCOMPARE(chain.storeCount("select count(*) from TJD_ZB where SH='T'"), 2);
        QCOMPARE(PromotionPrice("01", "G1", "LSJ", QDate::currentDate(), chain.storeDb()), 8.0);
    }

    // A failed promotion step: its message, nothing of it kept, the master tables downloaded, and
    // the closing text says the promotions did not come.
    void promotionStepFails()
    {
        needServer();
        Chain chain(db::SQLite, *m_headOffice);
        chain.goods(*chain.head, "G1", "总店新货1", "ZDXH");
        promotion(*chain.head, "P-TODAY", todayAt("10:30:00"));
        QVERIFY(chain.storeDb().exec("drop table TJD_MX"));
        chain.storeDb().invalidateSchema();
        const DownloadRun done = chain.download({GoodsTable}, true);
        QVERIFY(done.ok());
        QVERIFY2(done.promotionFailure.startsWith(QStringLiteral("下载调价(促销)单失败！原因：")), qPrintable(done.promotionFailure));
        QCOMPARE(done.closingText(), QStringLiteral("下载完成，但调价(促销)单未能下载！"));
        QCOMPARE(done.memo, (QStringList{"商品资料: 1 条", ""}));
        QCOMPARE(chain.storeCount("select count(*) from TJD_ZB where ID='P-TODAY'"), 0);
    }

    // Two counters of one store download at once: every goods row and promotion once.
    void twoCountersAtOnce_data() { testing::addKindRows(); }
    void twoCountersAtOnce()
    {
        needServer();
        KV_FETCH_KIND(kind);
        Chain chain(kind, *m_headOffice);
        chain.manyGoods(3000);
        QVERIFY(chain.head->exec("delete from TJD_MX") && chain.head->exec("delete from TJD_ZB"));
        promotion(*chain.head, "P-TODAY", todayAt("10:30:00"));
        DownloadRun runs[2];
        std::vector<std::thread> counters;
        for (auto &run : runs)
            counters.emplace_back([&] {
                db::Connection store, head;
                if (store.open(chain.store.database().params()) && head.open(chain.headDb.params()))
                    run = DownloadFromHeadOffice(store, head, {{GoodsTable}, true});
                else
                    run.failure = store.lastError() + head.lastError();
            });
        for (std::thread &counter : counters)
            counter.join();
        QVERIFY2(runs[0].ok() && runs[1].ok(), qPrintable(runs[0].failure + runs[1].failure));
        QCOMPARE(chain.storeCount("select count(*) from BM_SP"), 3000);
        QCOMPARE(chain.storeCount("select count(distinct BM) from BM_SP"), 3000);
        QCOMPARE(chain.storeCount("select count(*) from TJD_ZB"), 1);
        QCOMPARE(chain.storeCount("select count(*) from TJD_MX"), 2);
    }

    // Page 2 through its controls: the tab, 选中 off, the goods ticked in the grid, 开始下载[&A].
    void downloadPage()
    {
        needServer();
        Chain chain(db::SQLite, *m_headOffice);
        chain.goods(*chain.head, "G1", "总店新货1", "ZDXH");
        chain.goods(*chain.head, "G2", "总店新货2", "ZDXH");
        QVERIFY(chain.head->exec("delete from TJD_MX") && chain.head->exec("delete from TJD_ZB"));
        promotion(*chain.head, "P-TODAY", todayAt("10:30:00"));
        TFormZT_Up_DownData::Connector() = [&](db::Connection &link) {
            return link.open(chain.headDb.params()) ? Outcome() : Outcome::failure(link.lastError());
        };
        TFormZT_Up_DownData window;
        windowtests::showActive(window);
        QTabBar *tabs = window.PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(window.Panel_Tables->title(), QStringLiteral("<<2.门店下载基础数据>>功能相关表："));
        QCOMPARE(window.SQL_TB.recordCount(),
                 chain.storeCount("select count(*) from GG_TB_ZB where IsType='1' or IsType='3'"));
        QVERIFY(window.CheckBox_tjd_download->isChecked());
        window.CheckBox1->click(); // every row unticked
        QVERIFY(window.SQL_TB.locate("TableName", {Goods}));
        windowtests::clickCell(window.DBGridEh1, 2);
        window.BitBtn21->click();
        QCOMPARE(chain.storeCount("select count(*) from GG_TB_ZB where IsExecute='T'"), 1);
        QCOMPARE(chain.store.ui().lastText(), QStringLiteral("下载成功！"));
        QCOMPARE(window.Memo2->toPlainText(), QStringLiteral("商品资料: 2 条\n\n调价(促销)单: 1 条\n"));
        QCOMPARE(chain.codes(Goods), (QStringList{"G1", "G2"}));
        QVERIFY(testing::SaveScreenshot(window, "FormDownload"));
        window.reject();
        TFormZT_Up_DownData::Connector() = ConnectHeadOffice;
    }
};

QTEST_MAIN(TestHeadOfficeDownload)
#include "tst_headofficedownload.moc"
