#include "accountsets/DatabaseUpgrade.h"
#include "core/Login.h"
#include "core/Passwords.h"
#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

namespace {

// A set as an earlier build left it: no BM_ZY, no BM_SP.JP, BM_SP.MC 30 characters wide, BM_SP
// ticked for execution, one goods row.
void makeEarlierSet(testing::AccountSet &set)
{
    db::Connection &c = set.connection();
    QVERIFY(c.exec("drop table BM_ZY"));
    QVERIFY(c.exec("delete from GG_TB_ZB where TableName = 'BM_ZY'"));
    QVERIFY(c.exec("delete from GG_TB_MX where TableName = 'BM_ZY' or (TableName = 'BM_SP' and MC = 'JP')"));
    // The search indexes of BM_SP came later than JP.
    if (c.isSQLite()) {
        QStringList triggers;
        QVERIFY(c.forEachRow("select name from sqlite_master where type = 'trigger' and tbl_name = 'BM_SP'", {},
                             [&](const db::Row &row) { triggers << row.value(0).toString(); }));
        for (const QString &trigger : triggers)
            QVERIFY(c.exec("drop trigger " + trigger));
        QVERIFY(c.exec("drop index if exists INDEX_BM_SP_JP"));
        // A trigger of the set's own, which the embedded kind's copy of BM_SP must keep.
        QVERIFY(c.exec("create trigger BM_SP_KEPT after update on BM_SP begin select 1; end"));
    }
    QVERIFY2(c.exec(c.isSQLite() ? "alter table BM_SP drop column JP" : "alter table BM_SP drop column JP cascade"), qPrintable(c.lastError()));
    QVERIFY(c.exec("update GG_TB_MX set KD = 30 where TableName = 'BM_SP' and MC = 'MC'"));
    if (!c.isSQLite())
        QVERIFY(c.exec("alter table BM_SP alter column MC type varchar(30)"));
    QVERIFY(c.exec("update GG_TB_ZB set IsExecute = 'T' where TableName = 'BM_SP'"));
    c.invalidateSchema();
    set.insert("BM_SP", {{"BM", "T001"}, {"MC", "测试商品"}});
}

// The width of a text column as the set's dictionary copy and (server kind) the table declare it.
void verifyWidth(testing::AccountSet &set, const QString &table, const QString &column, int width)
{
    const db::Params where{{"t", table}, {"c", column}};
    QCOMPARE(set.scalar("select KD from GG_TB_MX where TableName = :t and MC = :c", where).toInt(), width);
    if (!set.connection().isSQLite())
        QCOMPARE(set.scalar("select character_maximum_length from information_schema.columns "
                            "where table_name = lower(:t) and column_name = lower(:c)", where).toInt(), width);
}

Outcome upgrade(testing::AccountSet &set)
{
    const Result<UpgradePlan> plan = PlanUpgrade(set.connection(), testing::ShippedDictionary());
    if (!plan)
        return plan.outcome();
    return RunUpgrade(set.connection(), plan.value());
}

QString version(testing::AccountSet &set)
{
    return set.scalar("select SoftVersion from GG_XTBL").toString();
}

} // namespace

class TestDatabaseUpgrade : public QObject {
    Q_OBJECT

private slots:
    void bringsAnEarlierSetUp_data() { testing::addKindRows(); }
    void bringsAnEarlierSetUp()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        makeEarlierSet(set);
        QVERIFY(set.connection().exec("update GG_TB_XS set FW = 'SL,SS' where XH = 1"));
        // A table whose structure is current but whose dictionary row is not: its row is rewritten
        // too, its own display name kept; a table already as the dictionary says is left alone.
        QVERIFY(set.connection().exec("update GG_TB_MX set BZ = '旧名称' where TableName = 'BM_BM' and MC = 'MC'"));
        QVERIFY(set.connection().exec("update GG_TB_ZB set DisplayName = '门店与部门' where TableName = 'BM_BM'"));

        const Result<UpgradePlan> plan = PlanUpgrade(set.connection(), testing::ShippedDictionary());
        VERIFY_OK(plan.outcome());
        const QString script = plan.value().scriptText(kind);
        QVERIFY2(script.startsWith("[DB]\n") && script.contains("create table BM_ZY") && script.contains("alter table BM_SP add JP"),
                 qPrintable(script));
        VERIFY_OK(RunUpgrade(set.connection(), plan.value()));

        QVERIFY(set.connection().tableExists("BM_ZY"));
        QVERIFY(set.connection().tableColumns("BM_SP").contains("JP", Qt::CaseInsensitive));
        verifyWidth(set, "BM_SP", "MC", 50);
        verifyWidth(set, "BM_SP", "JP", 50);
        QCOMPARE(set.scalar("select count(*) from GG_TB_MX where TableName = 'BM_ZY'").toInt(), 4);
        QCOMPARE(set.scalar("select IsExecute from GG_TB_ZB where TableName = 'BM_SP'").toString(), QString("T"));
        QCOMPARE(set.scalar("select BZ from GG_TB_MX where TableName = 'BM_BM' and MC = 'MC'").toString(), QString("部门名称"));
        QCOMPARE(set.scalar("select DisplayName from GG_TB_ZB where TableName = 'BM_BM'").toString(), QString("门店与部门"));
        QCOMPARE(plan.value().changedTables.size(), 3); // BM_ZY, BM_SP, BM_BM
        QCOMPARE(set.scalar("select MC from BM_SP where BM = 'T001'").toString(), QString("测试商品"));
        QCOMPARE(set.scalar("select FW from GG_TB_XS where XH = 1").toString(), QString("SL,SS,"));
        QCOMPARE(set.scalar("select Attribute from GG_PZ where ShortName = 'XSD'").toString(), QString("－后台"));
        QCOMPARE(version(set), ProgramVersion);
        if (kind == db::SQLite)
            QCOMPARE(set.scalar("select count(*) from sqlite_master where name = 'BM_SP_KEPT'").toInt(), 1);

        const Result<UpgradePlan> again = PlanUpgrade(set.connection(), testing::ShippedDictionary());
        VERIFY_OK(again.outcome());
        QCOMPARE(again.value().scriptText(kind), QString());
        VERIFY_OK(RunUpgrade(set.connection(), again.value()));
        QCOMPARE(set.scalar("select Attribute from GG_PZ where ShortName = 'XSD'").toString(), QString("－后台"));
    }

    // Only what differs between the set and the registry enters the plan: a caption of the copy, a
    // column the table lacks, a width of the copy; the other tables stay out of it.
    void plansWhatDiffers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("statement");   // in the plan of BM_BM, "" for none
        QTest::addColumn<QString>("retyped");     // the column of BM_BM whose type changes, "" for none
        QTest::addColumn<bool>("rowsRewritten");  // BM_BM's rows in the copy
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": caption in the copy"))
                << kind << "update GG_TB_MX set BZ = '旧名称' where TableName = 'BM_BM' and MC = 'MC'" << "" << "" << true;
            QTest::newRow(qPrintable(name + ": column missing from the table"))
                << kind << "alter table BM_BM drop column LXR" << "alter table BM_BM add LXR" << "" << false;
            QTest::newRow(qPrintable(name + ": width in the copy"))
                << kind << "update GG_TB_MX set KD = 60 where TableName = 'BM_BM' and MC = 'DZ'" << "" << "DZ" << true;
        });
    }
    void plansWhatDiffers()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, change);
        QFETCH(QString, statement);
        QFETCH(QString, retyped);
        QFETCH(bool, rowsRewritten);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        QVERIFY2(set.connection().exec(change), qPrintable(set.connection().lastError()));
        set.connection().invalidateSchema();

        const Result<UpgradePlan> plan = PlanUpgrade(set.connection(), testing::ShippedDictionary());
        VERIFY_OK(plan.outcome());
        QCOMPARE(plan.value().changedTables, rowsRewritten ? QStringList{"BM_BM"} : QStringList());
        const bool changesTable = !statement.isEmpty() || !retyped.isEmpty();
        QCOMPARE(plan.value().tables.size(), changesTable ? 1 : 0);
        if (changesTable) {
            const TableUpgrade &table = plan.value().tables.first();
            QCOMPARE(table.table, QString("BM_BM"));
            QCOMPARE(table.statements.size(), statement.isEmpty() ? 0 : 1);
            if (!statement.isEmpty())
                QVERIFY2(table.statements.first().startsWith(statement), qPrintable(table.statements.first()));
            QCOMPARE(table.retypedColumns.size(), retyped.isEmpty() ? 0 : 1);
            if (!retyped.isEmpty())
                QCOMPARE(table.retypedColumns.first().name, retyped);
        }
        VERIFY_OK(RunUpgrade(set.connection(), plan.value()));
        const Result<UpgradePlan> again = PlanUpgrade(set.connection(), testing::ShippedDictionary());
        VERIFY_OK(again.outcome());
        QCOMPARE(again.value().scriptText(kind), QString());
        QCOMPARE(again.value().changedTables, QStringList());
    }

    // A statement of the plan that the database refuses fails the whole upgrade naming it, and
    // nothing of the upgrade stays (the server kind sends its writes together: see the run).
    void failingStatementNamesItself_data() { testing::addKindRows(); }
    void failingStatementNamesItself()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        makeEarlierSet(set);
        QVERIFY(set.connection().exec("update GG_TB_XS set FW = 'SL,SS' where XH = 1"));
        const QString before = version(set);
        const Result<UpgradePlan> plan = PlanUpgrade(set.connection(), testing::ShippedDictionary());
        VERIFY_OK(plan.outcome());
        // Not the dictionary's BM_ZY on purpose: a table of that name made between plan and run
        // is what makes the plan's "create table BM_ZY" fail.
        QVERIFY(set.connection().exec("create table BM_ZY (BM varchar(10))"));
        set.connection().invalidateSchema();

        const Outcome done = RunUpgrade(set.connection(), plan.value());
        QVERIFY(!done);
        QVERIFY2(done.message().startsWith("帐套升级失败！原因：create table BM_ZY"), qPrintable(done.message()));
        QVERIFY(!set.connection().tableColumns("BM_SP").contains("JP", Qt::CaseInsensitive));
        verifyWidth(set, "BM_SP", "MC", 30);
        QCOMPARE(set.scalar("select count(*) from GG_TB_MX where TableName = 'BM_ZY'").toInt(), 0);
        QCOMPARE(set.scalar("select FW from GG_TB_XS where XH = 1").toString(), QString("SL,SS"));
        QCOMPARE(version(set), before);
        QCOMPARE(set.connection().transactionDepth(), 0);
    }

    // Passwords older data stored in clear take the protected form in the upgrade, so that their
    // owners log in with them again; protected and empty values stay as they are.
    void protectsClearPasswords_data() { testing::addKindRows(); }
    void protectsClearPasswords()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        const QString kept = ProtectPassword("pw2");
        set.insert("BM_YG", {{"BM", "0201"}, {"ID", "21"}, {"MC", "赵六"}, {"DLMC", "zhao"}, {"MM", "Old1"}, {"QY_FLAG", "T"}});
        set.insert("BM_YG", {{"BM", "0202"}, {"ID", "22"}, {"MC", "钱七"}, {"DLMC", "qian"}, {"MM", kept}, {"QY_FLAG", "T"}});
        set.insert("BM_YG", {{"BM", "0203"}, {"ID", "23"}, {"MC", "孙八"}, {"DLMC", "sun"}, {"MM", "Old1"}, {"QY_FLAG", "T"}});
        QVERIFY(set.connection().exec("update GG_XTBL set AdminPassword = 'adm1n'"));
        set.insert("HY_CARD", {{"CARD", "8800001"}, {"MM", "1234"}});
        OperatorRow row;
        QString message;
        QCOMPARE(int(CheckOperator(set.connection(), "zhao", "Old1", row, message)), int(LoginResult::WrongPassword));
        VERIFY_OK(RunUpgradeSteps(set.connection()));
        for (const char *login : {"zhao", "sun"})
            QCOMPARE(int(CheckOperator(set.connection(), login, "Old1", row, message)), int(LoginResult::Ok));
        QCOMPARE(int(CheckOperator(set.connection(), "zhao", "old1", row, message)), int(LoginResult::WrongPassword));
        QCOMPARE(int(CheckOperator(set.connection(), "admin", "adm1n", row, message)), int(LoginResult::Ok));
        QCOMPARE(set.scalar("select MM from BM_YG where BM = '0202'").toString(), kept);
        QVERIFY(set.scalar("select MM from BM_YG where BM = '0201'").toString().startsWith("$argon2id$"));
        QVERIFY(PasswordMatches("1234", set.scalar("select MM from HY_CARD where CARD = '8800001'").toString()));
    }

    void versions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("refusal");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            QTest::newRow(qPrintable(k + "empty")) << kind << "" << "";
            QTest::newRow(qPrintable(k + "oldest")) << kind << "Ver17.0514" << "";
            QTest::newRow(qPrintable(k + "current")) << kind << "Ver18.0312" << "";
            QTest::newRow(qPrintable(k + "newer")) << kind << "Ver19.0101"
                                                 << "帐套版本[Ver19.0101]高于本程序的版本[Ver18.0312]，请先升级程序！";
            QTest::newRow(qPrintable(k + "not ours")) << kind << "Ver16.0306"
                                                    << "帐套版本[Ver16.0306]不是本程序建立的帐套版本，不能升级！";
            QTest::newRow(qPrintable(k + "no row")) << kind << "-" << "帐套升级失败！原因：系统参数表没有记录，读不出帐套版本";
        }
    }
    void versions()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        makeEarlierSet(set);
        QVERIFY(set.connection().exec(stored == "-" ? QString("delete from GG_XTBL") : QString("update GG_XTBL set SoftVersion = :v"),
                                      {{"v", stored}}));
        const Outcome done = upgrade(set);
        QCOMPARE(done.message(), refusal);
        QCOMPARE(set.connection().tableExists("BM_ZY"), refusal.isEmpty());
        if (refusal.isEmpty())
            QCOMPARE(version(set), ProgramVersion);
        else if (stored != "-")
            QCOMPARE(version(set), stored);
    }

    // A value the dictionary's type cannot hold refuses the whole upgrade: tables, the dictionary
    // copy and the stamp stay as they were.
    void refusesWhatWouldNotFit_data() { testing::addKindRows(); }
    void refusesWhatWouldNotFit()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        makeEarlierSet(set);
        QVERIFY(set.connection().exec("update GG_TB_MX set LX = 'varchar', KD = 20, XSW = 0 where TableName = 'BM_SP' and MC = 'MJSL'"));
        if (kind != db::SQLite)
            QVERIFY(set.connection().exec("alter table BM_SP alter column MJSL type varchar(20)"));
        set.connection().invalidateSchema();
        QVERIFY(set.connection().exec("update BM_SP set MJSL = 'abc' where BM = 'T001'"));
        QVERIFY(set.connection().exec("update GG_XTBL set SoftVersion = 'Ver17.0514'"));

        const Outcome done = upgrade(set);
        QVERIFY(!done);
        QVERIFY2(done.message().startsWith("帐套升级失败！原因：数据表[BM_SP]的字段[MJSL]中有不是数值") && done.message().endsWith("abc"),
                 qPrintable(done.message()));
        QVERIFY(!set.connection().tableExists("BM_ZY"));
        QVERIFY(!set.connection().tableColumns("BM_SP").contains("JP", Qt::CaseInsensitive));
        verifyWidth(set, "BM_SP", "MC", 30);
        QCOMPARE(set.scalar("select LX from GG_TB_MX where TableName = 'BM_SP' and MC = 'MJSL'").toString(), QString("varchar"));
        QCOMPARE(set.scalar("select MJSL from BM_SP where BM = 'T001'").toString(), QString("abc"));
        QCOMPARE(version(set), QString("Ver17.0514"));
    }

    void formatAttribute_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("upgraded");
        QTest::newRow("empty") << "" << "－后台";
        QTest::newRow("front with a question mark") << " 前台? " << "前台－后台";
        QTest::newRow("already back office") << "－后台" << "－后台";
    }
    void formatAttribute()
    {
        QFETCH(QString, stored);
        QFETCH(QString, upgraded);
        QCOMPARE(UpgradedFormatAttribute(stored), upgraded);
    }

    // Files named after a document kind, and the kind's earlier folder, end in its custom folder.
    void movesPrintFormatFiles()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        const QString root = set.appDir() + "PrintFormatDJ/";
        QVERIFY(QDir().mkpath(root + "销售出库单"));
        for (const QString &name : {"销售出库单打印格式.frf", "销售出库单/a.frf", "其他.frf"}) {
            const QString file = root + name;
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(MovePrintFormatFiles(set.connection()), QStringList());
        const QString custom = root + "自定义打印格式/销售出库单/";
        QVERIFY(QFile::exists(custom + "销售出库单打印格式.frf"));
        QVERIFY(QFile::exists(custom + "a.frf"));
        QVERIFY(QFile::exists(root + "其他.frf"));
        QVERIFY(!QDir(root + "销售出库单").exists());
    }

    // Each line of a loaded script runs by itself; the failing ones are counted and named.
    void loadedScriptRunsLineByLine_data() { testing::addKindRows(); }
    void loadedScriptRunsLineByLine()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        const ScriptRun run = RunLoadedScript(set.connection(), set.dm().ZTConnection,
                                              "// 测试脚本\n[DB]\nupdate GG_XTBL set DWJC = '升级'\n"
                                              "update NO_SUCH_TABLE set A = 1\n\nalter table BM_SP add DWJC varchar(1) null_\n");
        QCOMPARE(run.applied, 1);
        QCOMPARE(run.failures.size(), 2);
        QVERIFY(run.failures.first().startsWith("update NO_SUCH_TABLE set A = 1："));
        QCOMPARE(set.scalar("select DWJC from GG_XTBL").toString(), QString("升级"));
    }
};

QTEST_MAIN(TestDatabaseUpgrade)
#include "tst_databaseupgrade.moc"
