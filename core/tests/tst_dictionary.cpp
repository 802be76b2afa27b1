/*
 * Checks the table dictionary from its text form to a working database. Text is parsed into tables
 * and columns, those become create table statements, and the statements are run or compared. The
 * later cases use the shipped dictionary, first through the tables an account set builds from it,
 * then through a copy stored in rows and read back. A rejected text must report where it failed,
 * so the line numbers in the expectations count from 1.
 */
#include "core/Dictionary.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"

#include <QtTest>

class TestDictionary : public QObject {
    Q_OBJECT
private slots:
    void parseErrorsNameTheLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("where");
        QTest::newRow("column first") << "  A | int | F |  | x" << "t.dict:1";
        QTest::newRow("short table") << "table T | 1 | 1" << "t.dict:1";
        QTest::newRow("bad type") << "table T | 1 | 1 | T | F |  |  |  | x\n  A | money | F |  | x" << "t.dict:2";
        QTest::newRow("twice") << "table T | 1 | 1 | T | F |  |  |  | x\n  A | int | F |  | x\n  a | int | T |  | y" << "t.dict:3";
    }
    void parseErrorsNameTheLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, where);
        Dictionary d;
        const Outcome parsed = d.parse(text, "t.dict");
        QVERIFY(!parsed);
        QVERIFY2(parsed.message().startsWith(where), qPrintable(parsed.message()));
    }

    void createTableSqlFollowsTheDictionary()
    {
        Dictionary d;
        VERIFY_OK(d.parse("table XSD_MX | 0201 | 2 | T | F |  |  |  | 销售明细\n"
                         "  ID | varchar(20) | F |  | 单号\n"
                         "  XH | int | F |  | 行号\n"
                         "  SL | numeric(16,4) | T | default 0 | 数量\n"
                         "  RQ | datetime | Y | @@datetime | 日期\n"
                         "table NOKEY | 0202 | 2 | T | F |  |  |  | 无主键\n"
                         "  A | varchar(5) | T |  | a\n",
                         "t.dict"));
        // Table lookup ignores case too; the text declares XSD_MX.
        const DictTable *t = d.table("xsd_mx");
        QVERIFY(t);
        // Columns are numbered from 1 in the order of the text: ID 1, XH 2, SL 3.
        QCOMPARE(t->column("SL")->xh, 3);
        // The key is made of the not-null columns, here ID and XH. RQ carries Y instead of T or F
        // and still counts as nullable, so it stays out of the key, and its @@datetime turns into
        // the time default of the database kind.
        QCOMPARE(CreateTableSql(*t, db::PostgreSQL),
                 QString("create table XSD_MX(ID varchar(20) not null,XH integer not null,SL numeric(16,4) default 0,"
                         "RQ timestamp(0) default localtimestamp(0),constraint XSD_MX_INDEX primary key (ID,XH))"));
        QVERIFY(CreateTableSql(*d.table("NOKEY"), db::SQLite).endsWith("primary key ())"));
    }

    void shippedDictionaryBuildsOnBothKinds_data() { testing::addKindRows(); }
    void shippedDictionaryBuildsOnBothKinds()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        db::Connection &c = set.connection();
        for (const DictTable &t : testing::ShippedDictionary().tables())
            QVERIFY2(c.tableExists(t.name), qPrintable(t.name));
        // Defaults of the dictionary apply: the log's identity and its time.
        QVERIFY(c.exec("insert into GG_LOG (BM, CONTENT) values ('000', '进入系统(后台)')"));
        QVERIFY(c.exec("insert into GG_LOG (BM, CONTENT) values ('000', '退出系统(后台)')"));
        // Neither insert names an ID, so the second row reaches 2 only if the database counts up
        // by itself.
        QCOMPARE(c.scalar("select max(ID) from GG_LOG").toInt(), 2);
        const QString stamp = c.scalar("select " + c.dayTextSql("LOGIN_TIME") + " from GG_LOG where ID = 1").toString();
        QCOMPARE(stamp, QDate::currentDate().toString("yyyy-MM-dd"));
        // A table without a not-null column has an empty key, which the database refuses.
        Dictionary d;
        QVERIFY(d.parse("table NOKEY | 1 | 2 | T | F |  |  |  | x\n  A | varchar(5) | T |  | a\n", "t"));
        QVERIFY(!c.exec(CreateTableSql(*d.table("NOKEY"), kind)));
    }

    void loadsFromDatabaseCopy()
    {
        testing::AccountSet set(db::SQLite);
        db::Connection &c = set.connection();
        const DictTable *lsh = testing::ShippedDictionary().table("GG_LSH");
        QVERIFY(c.exec("insert into GG_TB_ZB (TableName, ID, IsType) values ('GG_LSH', :id, '9')", {{"id", lsh->id}}));
        // Each column goes into its own row, with XH keeping the order and the null flag written
        // as T or F, the same letters the text form uses.
        for (const DictColumn &col : lsh->columns)
            QVERIFY(c.exec("insert into GG_TB_MX (TableName, XH, MC, LX, KD, XSW, AllowNull, MR) values ('GG_LSH', :xh, :mc, :lx, :kd, :xsw, :an, :mr)",
                           {{"xh", col.xh}, {"mc", col.name}, {"lx", col.type}, {"kd", col.width}, {"xsw", col.decimals},
                            {"an", col.allowNull ? "T" : "F"}, {"mr", col.defaultClause}}));
        Dictionary copy;
        VERIFY_OK(copy.loadFromDatabase(c, "GG_TB_ZB", "GG_TB_MX"));
        // Comparing the generated SQL covers names, types, order, key and defaults in one step.
        QCOMPARE(CreateTableSql(*copy.table("GG_LSH"), db::SQLite), CreateTableSql(*lsh, db::SQLite));
    }
};

QTEST_MAIN(TestDictionary)
#include "tst_dictionary.moc"
