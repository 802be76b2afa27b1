#include "core/AccountConnect.h"
#include "core/AccountDbCreation.h"
#include "core/DataModule.h"
#include "core/LineArithmetic.h"
#include "core/Lookups.h"
#include "core/PrintFormats.h"
#include "core/Registry.h"
#include "core/Settings.h"
#include "platform/files/AdoXml.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"

#include <QHash>
#include <QUuid>
#include <QtTest>

namespace {

// A registry row of the kind: a file in the program folder, or a database on the test server.
AccountSetRow rowOf(int kind)
{
    AccountSetRow row;
    row.name = "测试";
    row.dbType = kind;
    row.dbName1 = "shop";
    if (kind == db::PostgreSQL) {
        const db::ConnectionParams server = testing::postgresServerParams();
        row.serverName = server.server;
        row.userId = server.login;
        row.dbName2 = "kvcreate_" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    }
    return row;
}

// The declared type of a dictionary column as each kind reports it.
QString expectedType(const DictColumn &column, int kind)
{
    static const QHash<QString, QStringList> types = {
        {"varchar", {"TEXT", "CHARACTER VARYING"}}, {"numeric", {"NUMERIC", "NUMERIC"}}, {"int", {"INTEGER", "INTEGER"}},
        {"identity", {"INTEGER", "INTEGER"}}, {"datetime", {"DATETIME", "TIMESTAMP WITHOUT TIME ZONE"}},
        {"text", {"TEXT", "TEXT"}}, {"image", {"BLOB", "BYTEA"}}};
    return types.value(column.type).value(kind);
}

// Every used table of the dictionary exists with its columns, their types and its key.
void checkTablesMatchDictionary(db::Connection &c)
{
    for (const DictTable &table : testing::ShippedDictionary().tables()) {
        if (!DictFlag(table.isUse))
            continue;
        QStringList columns, key;
        for (const DictColumn &column : table.columns) {
            columns << column.name.toLower();
            if (!column.allowNull)
                key << column.name.toLower();
            QCOMPARE(c.declaredType(table.name, column.name), expectedType(column, c.kind()));
            QCOMPARE(c.declaredScale(table.name, column.name), column.type == "numeric" ? column.decimals : -1);
        }
        QStringList actual = c.tableColumns(table.name);
        for (QString &name : actual)
            name = name.toLower();
        QCOMPARE(actual.mid(0, columns.size()), columns); // size columns may follow
        QStringList actualKey = c.primaryKey(table.name);
        for (QString &name : actualKey)
            name = name.toLower();
        QCOMPARE(actualKey, key);
    }
}

// The indexes of the partner lists (by type, by type and category), as each kind names them.
int partnerIndexCount(db::Connection &c)
{
    const QString names = "('index_wldw_dwlx','index_wldw_dwlx_lb')";
    const QString sql = c.kind() == db::SQLite ? "select count(*) from sqlite_master where type='index' and lower(name) in "
                                               : "select count(*) from pg_indexes where indexname in ";
    return c.scalar(sql + names).toInt();
}

void dropServerDatabase(const AccountSetRow &row)
{
    if (row.dbType != db::PostgreSQL)
        return;
    FormDM->MainConnection.close();
    db::Connection server;
    if (server.open(testing::postgresServerParams()))
        server.exec("drop database if exists " + row.dbName2 + " with (force)");
}

void writeBaseData(const QString &table, const QString &tsvLine)
{
    // Base data the test adds beside the shipped files: one row of BM and MC.
    files::RecordSet set;
    set.fields = {{"BM"}, {"MC"}, {"NOT_A_COLUMN"}};
    const QStringList cells = tsvLine.split('\t');
    set.rows.append({cells[0], cells[1], "ignored"});
    VERIFY_OK(files::writeAdoXmlFile(AppDir + "ShareDATA/" + table + ".dat", set));
}

// The shipped base data a new set of either kind works with at once: display decimals that keep
// prices to the tenth of a fen, the other rights, settlement methods, member levels, hot keys,
// the accounts every voucher rule names, and a print format for every registered document kind.
void checkShippedBaseData(db::Connection &c)
{
    CurrentLoginName = "admin"; // the global formats, every right
    LoadSettings();
    QCOMPARE(QtyDecimals, 3);
    QCOMPARE(PriceDecimals, 4);
    QCOMPARE(PointsDecimals, 2);
    db::Dataset line;
    for (const char *name : {"SL", "YJ", "YJ_HS", "ZK", "DJ", "DJ_HS", "RT", "JE", "SE", "HJ"})
        line.addField(name, db::FieldType::Float, 0, 4);
    line.addField("ZP", db::FieldType::String, 1);
    line.createDataset();
    line.append();
    for (const auto &[name, value] : std::initializer_list<std::pair<const char *, double>>{
             {"SL", 3}, {"YJ", 0}, {"YJ_HS", 0}, {"ZK", 100}, {"DJ", 1.005}, {"DJ_HS", 0}, {"RT", 0}, {"JE", 0}, {"SE", 0}, {"HJ", 0}})
        line[name].setValue(value);
    bool guard = true;
    CalcDocLine("DJ", line, guard, LineSide::Sales);
    QCOMPARE(line["DJ_HS"].asFloat(), 1.005);
    QCOMPARE(line["JE"].asFloat(), 3.02);
    QCOMPARE(line["HJ"].asFloat(), 3.02);

    QCOMPARE(c.scalar("select MC from GG_QX where ZJF='SEE_CB'").toString(), QString("查看成本价"));
    QCOMPARE(c.scalar("select count(*) from GG_QX where ZJF='SEE_ALL_DJ' or ZJF='SetupHotKey' or ZJF='JZSY'").toInt(), 3);
    QCOMPARE(c.scalar("select count(*) from BM_JSFS where QY_FLAG='T' and LX in (0,1)").toInt(), 4);
    QCOMPARE(c.scalar("select KMQC from BM_JSFS where MC='现金'").toString(), QString("库存现金"));
    QCOMPARE(DefaultSettlement, c.scalar("select BM from BM_JSFS where LX=0 and QY_FLAG='T'").toString()); // a new document's method
    QCOMPARE(c.scalar("select MC from BM_HYJB order by ZK desc, BM").toString(), QString("普通会员"));
    QCOMPARE(c.scalar("select XH from GG_KEY_HOT where KEY_LIST='Ctrl+Alt+L' and RANGE like '%XSD_POS,%'").toInt(), 490);
    QCOMPARE(c.scalar("select SX01 from GG_SX").toString(), QString("规格"));
    QCOMPARE(c.scalar("select count(*) from GG_BB where ShortName='ZW301'").toInt(), 1);
    const QStringList named = {"现金", "银行存款", "应收账款", "应付账款", "预收账款", "预付账款", "其它应付款", "组装费用",
                               "主营业务收入", "商品销售收入", "商品调拨收入", "主营业务成本", "库存商品", "待处理财产损溢",
                               "待处理流动资产损溢", "应交税金", "增值税", "进项税额", "销项税额", "财务费用", "现金折扣",
                               "原材料", "生产成本", "本年利润", "待摊费用", "营业费用", "管理费用"};
    for (const QString &name : named) {
        const QString code = SubjectCodeByName(name);
        QVERIFY2(c.scalar("select count(*) from BM_KM where BM=:bm and QY_FLAG='T'", {{"bm", code}}).toInt() == 1,
                 qPrintable(name + " -> " + code));
    }
    QCOMPARE(SubjectCodeByName("进项税额"), QString("22210101"));
    QCOMPARE(c.scalar("select ID from BM_KM where BM='22210105'").toString(), QString("2221,222101,22210105"));

    struct Kind {
        QString shortName, fileName;
        bool preview;
    };
    QList<Kind> kinds;
    c.forEachRow("select ShortName,FileName,Preview from GG_PZ where IsPrint='T' order by ID", {}, [&](const db::Row &row) {
        kinds.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toString() == "T"});
    });
    QCOMPARE(kinds.size(), 33); // the stock documents and adjustments, the counter sale and return receipts, the payment and the write-off, the recharge, redemption, handover, member card, voucher, replenishment request, pack split, assembly, repair order, the other income and expense, the money transfer, the deferred expense and its amortisation too
    for (const Kind &kind : kinds) {
        bool preview = false;
        const QString path = GetDocPrintFormat(kind.shortName, preview);
        QVERIFY2(!path.isEmpty(), qPrintable(kind.shortName));
        QFile extracted(path), shipped(AppDir + "data/reports/" + kind.fileName);
        QVERIFY(extracted.open(QIODevice::ReadOnly) && shipped.open(QIODevice::ReadOnly));
        QCOMPARE(extracted.readAll(), shipped.readAll());
        QCOMPARE(preview, kind.preview); // receipts print at once
    }
}

} // namespace

class TestAccountDbCreation : public QObject {
    Q_OBJECT
private slots:
    void formalAndDemoDatabases_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("demo");
        QTest::newRow("sqlite formal") << int(db::SQLite) << false;
        QTest::newRow("sqlite demo") << int(db::SQLite) << true;
        QTest::newRow("postgresql formal") << int(db::PostgreSQL) << false;
        QTest::newRow("postgresql demo") << int(db::PostgreSQL) << true;
    }
    void formalAndDemoDatabases()
    {
        QFETCH(int, kind);
        QFETCH(bool, demo);
        if (kind == db::PostgreSQL && !testing::postgresAvailable())
            QSKIP("no PostgreSQL server");
        testing::ProgramFolder folder;
        VERIFY_OK(OpenRegistry());
        writeBaseData("BM_BM", "01\t总店");
        writeBaseData("BM_SPLB", "01\t饮料");
        const AccountSetRow row = rowOf(kind);
        if (kind == db::PostgreSQL)
            folder.ui().answer(ui::Answer::Yes); // 您确信要新建数据库吗?
        QTest::failOnWarning(QRegularExpression("index")); // none is made before its table
        QVERIFY(CreateAccountDatabase(nullptr, row, {}, demo, 3, demo ? "创建演示数据库" : "创建正式数据库"));
        QCOMPARE(folder.ui().lastText(), QString(demo ? "创建演示数据库成功！" : "创建正式数据库成功！"));

        db::Connection &c = FormDM->MainConnection;
        QVERIFY(c.isOpen());
        QVERIFY(c.tableExists("GG_LSH"));
        QCOMPARE(c.scalar("select FullName from GG_PZ where ShortName='XSD'").toString(), QString("销售出库单"));
        QCOMPARE(c.scalar("select MC from BM_BM where BM='01'").toString(), QString("总店")); // not a demo table
        QCOMPARE(c.scalar("select DWMC from GG_XTBL").toString(), QString("本公司"));        // the options row
        QCOMPARE(c.scalar("select count(*) from BM_SPLB").toInt(), demo ? 1 : 0);
        QCOMPARE(c.scalar("select count(*) from BM_SP").toInt(), demo ? 4 : 0);       // the shipped demo goods
        QCOMPARE(c.scalar("select count(*) from BM_CK").toInt(), 2);                  // not a demo table
        QCOMPARE(c.scalar("select count(*) from BM_YG where BMBM='010101' and QY_FLAG='T'").toInt(), demo ? 1 : 0); // the cashier
        QCOMPARE(c.scalar("select count(*) from GG_TB_ZB").toInt(), FormDM->ZTConnection.scalar("select count(*) from TB_ZB").toInt());
        QVERIFY(c.scalar("select count(*) from GG_TB_MX").toInt() > 10);
        checkTablesMatchDictionary(c);
        QCOMPARE(partnerIndexCount(c), 2);
        QVERIFY(c.tableColumns("KC_KCDTB").contains("C3", Qt::CaseInsensitive));
        QVERIFY(c.tableColumns("KC_KCDTB").contains("CMFB", Qt::CaseInsensitive));
        QVERIFY(!c.tableColumns("KC_KCDTB").contains("C4", Qt::CaseInsensitive));
        checkShippedBaseData(c);
        dropServerDatabase(row);
    }

    void existingDatabaseIsReplacedOnlyWhenConfirmed_data() { testing::addKindRows(); }
    void existingDatabaseIsReplacedOnlyWhenConfirmed()
    {
        KV_FETCH_KIND(kind);
        testing::ProgramFolder folder;
        VERIFY_OK(OpenRegistry());
        const AccountSetRow row = rowOf(kind);
        if (kind == db::PostgreSQL)
            folder.ui().answer(ui::Answer::Yes);
        QVERIFY(CreateAccountDatabase(nullptr, row, {}, false, 0, "创建正式数据库"));
        QVERIFY(FormDM->MainConnection.exec("insert into GG_LSH (BHQZ, DJLX, RQ, LSH) values ('1201', 'XSD', '20260101', 5)"));
        folder.ui().clear();

        if (kind == db::PostgreSQL)
            folder.ui().answer(ui::Answer::Yes);
        folder.ui().answer(ui::Answer::No); // ... 已存在，您确信要重新创建吗?
        QVERIFY(!CreateAccountDatabase(nullptr, row, {}, false, 0, "创建正式数据库"));
        const QString name = kind == db::SQLite ? ResolveEmbeddedPath(row.dbName1) : row.dbName2;
        QCOMPARE(folder.ui().lastText(), "数据库" + name + "已存在，您确信要重新创建吗?");

        QVERIFY(ConnectAccountSet(FormDM->MainConnection, row, {}, ServerTarget::AccountSet));
        QCOMPARE(FormDM->MainConnection.scalar("select count(*) from GG_LSH").toInt(), 1); // untouched
        dropServerDatabase(row);
    }

    // A server whose sessions start with a statement time limit: the account set's connection
    // lifts it, so long postings and reports are not cut off.
    void connectingLiftsTheStatementTimeLimit()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        qputenv("PGOPTIONS", "-c statement_timeout=5000");
        db::Connection connection;
        const Outcome connected = ConnectAccountSet(connection, rowOf(db::PostgreSQL), {}, ServerTarget::Maintenance);
        qunsetenv("PGOPTIONS");
        QVERIFY2(connected, qPrintable(connected.message()));
        QCOMPARE(connection.scalar("show statement_timeout").toString(), QString("0"));
    }

    void emptyFileNameIsRefused()
    {
        testing::ProgramFolder folder;
        QVERIFY(!CreateAccessDB(nullptr, ResolveEmbeddedPath("")));
        QCOMPARE(folder.ui().lastText(), QString("[数据库文件]没有填写！"));
    }

    void failingTableAsksWhetherToGoOn()
    {
        testing::ProgramFolder folder;
        VERIFY_OK(OpenRegistry());
        db::Connection &zt = FormDM->ZTConnection;
        // A dictionary table without a not-null column has an empty key, which the database refuses.
        QVERIFY(zt.exec("insert into TB_ZB (TableName, IsType, IsUse, ID) values ('ZZ_BAD', '9', 'T', '0000')"));
        QVERIFY(zt.exec("insert into TB_MX (TableName, XH, MC, LX, KD, XSW, AllowNull) values ('ZZ_BAD', 1, 'A', 'varchar', 5, 0, 'T')"));
        AccountSetRow row = rowOf(db::SQLite);
        QVERIFY(CreateAccessDB(nullptr, ResolveEmbeddedPath(row.dbName1)));
        QVERIFY(ConnectAccountSet(FormDM->MainConnection, row, {}, ServerTarget::AccountSet));
        folder.ui().answer(ui::Answer::No);
        QVERIFY(!CreateTable(nullptr, FormDM->MainConnection, zt, 0));
        QVERIFY(folder.ui().lastText().startsWith("创建系统表ZZ_BAD失败！原因："));
        QVERIFY(folder.ui().lastText().endsWith("继续吗？"));
        QCOMPARE(folder.ui().shown().last().caption, QString("提示"));
        QVERIFY(!FormDM->MainConnection.tableExists("GG_LSH")); // stopped before the other tables
    }
};

QTEST_MAIN(TestAccountDbCreation)
#include "tst_accountdbcreation.moc"
