// The database layer sits below the data dictionary: its tests make tables of their own, each shaped for the case.
#include "platform/db/BoundStatements.h"
#include "platform/db/Connection.h"
#include "platform/db/DeferredWrites.h"
#include "platform/db/SqlText.h"
#include "testing/TestDb.h"

#include <QSqlField>
#include <QtTest>

using namespace db;

class TestConnection : public QObject {
    Q_OBJECT
private slots:
    void positionalText_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("repeat") << "select * from t where a=:a or b=:a and c=:c_1" << "select * from t where a=? or b=? and c=?"
                                << QStringList{"a", "a", "c_1"};
        QTest::newRow("quoted") << "select ':x', \":y\" from t where a=:x" << "select ':x', \":y\" from t where a=?" << QStringList{"x"};
        QTest::newRow("doubled quote") << "select 'it''s :a' where b=:b" << "select 'it''s :a' where b=?" << QStringList{"b"};
        QTest::newRow("cast") << "select a::int from t where b=:b" << "select a::int from t where b=?" << QStringList{"b"};
        QTest::newRow("comment") << "select 1 -- :no\nwhere a=:yes" << "select 1 -- :no\nwhere a=?" << QStringList{"yes"};
        QTest::newRow("time literal") << "select '12:30:00'" << "select '12:30:00'" << QStringList{};
    }
    void positionalText()
    {
        QFETCH(QString, sql);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        const PositionalSql p = toPositional(sql);
        QCOMPARE(p.text, text);
        QCOMPARE(p.names, names);
    }

    void firstTable()
    {
        QCOMPARE(firstTableOf("select a.*, b.MC from XSD_MX a left join BM_SP b on a.SPBM=b.BM"), QString("XSD_MX"));
        QCOMPARE(firstTableOf("SELECT * FROM gg_zt order by XH"), QString("gg_zt"));
    }

    void missingSqliteFileIsRefused()
    {
        Connection c;
        QVERIFY(!c.open(ConnectionParams::sqliteFile("/nonexistent/dir/none.db")));
        QVERIFY(c.lastError().contains("不存在"));
    }

    void boundDatesCompareWithStoredDates_data() { testing::addKindRows(); }
    void boundDatesCompareWithStoredDates()
    {
        KV_FETCH_KIND(kind);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        const QString type = kind == SQLite ? "TEXT" : "timestamp(0)";
        QVERIFY2(c->exec("create table T (ID varchar(10) not null primary key, RQ " + type + ")"), qPrintable(c->lastError()));
        QVERIFY(c->exec("insert into T values ('a', :d)", {{"d", QDateTime(QDate(2026, 3, 1), QTime(8, 30))}}));
        QVERIFY(c->exec("insert into T values ('b', :d)", {{"d", QDate(2026, 3, 2)}}));
        QVERIFY(c->exec("insert into T values ('c', :d)", {{"d", QDateTime(QDate(2026, 3, 2), QTime(23, 59, 59))}}));
        QCOMPARE(c->scalar("select count(*) from T where RQ >= :a and RQ < :b", {{"a", QDate(2026, 3, 2)}, {"b", QDate(2026, 3, 3)}}).toInt(), 2);
        QCOMPARE(c->scalar("select ID from T where RQ = :a", {{"a", QDateTime(QDate(2026, 3, 1), QTime(8, 30))}}).toString(), QString("a"));
        QCOMPARE(c->scalar("select count(*) from T where RQ <= " + c->dateLiteral(QDate(2026, 3, 1)) ).toInt(), 0);
        QCOMPARE(c->scalar("select " + c->dayTextSql("RQ") + " from T where ID='c'").toString(), QString("2026-03-02"));
        QCOMPARE(c->scalar("select " + c->monthTextSql("RQ") + " from T where ID='c'").toString(), QString("2026-03"));
        QCOMPARE(c->scalar("select " + c->yearSql("RQ") + " * 10000 + " + c->monthSql("RQ") + " * 100 + " + c->daySql("RQ")
                           + " from T where ID='a'").toInt(), 20260301);
        QCOMPARE(c->scalar("select " + c->hourSql("RQ") + " from T where ID='a'").toInt(), 8);
        QCOMPARE(c->scalar("select " + c->dayTextSql(c->addDaysSql("RQ", -2)) + " from T where ID='a'").toString(), QString("2026-02-27"));
        QCOMPARE(c->scalar("select " + c->concatSql({"ID", "'-'", "ID"}) + " from T where ID='b'").toString(), QString("b-b"));
        const QDateTime now = QDateTime::fromString(c->scalar("select " + c->nowSql()).toString().left(19).replace('T', ' '), "yyyy-MM-dd hh:mm:ss");
        QVERIFY2(qAbs(now.secsTo(QDateTime::currentDateTime())) < 120, qPrintable(now.toString()));
        QCOMPARE(c->scalar("select count(*) from T where " + c->limitSql("ID in (select ID from T order by ID", 2) + ")").toInt(), 2);
    }

    void nestedTransactions_data() { testing::addKindRows(); }
    void nestedTransactions()
    {
        KV_FETCH_KIND(kind);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        QVERIFY(c->exec("create table T (ID int not null primary key)"));
        {
            Transaction outer(*c);
            QVERIFY(c->exec("insert into T values (1)"));
            {
                Transaction inner(*c);
                QVERIFY(c->exec("insert into T values (2)"));
            } // inner rolled back
            {
                Transaction inner(*c);
                QVERIFY(c->exec("insert into T values (3)"));
                QVERIFY(inner.commit());
            }
            QVERIFY(!c->tryExec("insert into T values (1)")); // duplicate; the transaction survives
            QVERIFY(c->exec("insert into T values (4)"));
            QVERIFY(outer.commit());
        }
        QCOMPARE(c->scalar("select count(*) from T").toInt(), 3);
        QCOMPARE(c->scalar("select sum(ID) from T").toInt(), 8);
        {
            Transaction t(*c);
            QVERIFY(c->exec("delete from T"));
        } // not committed
        QCOMPARE(c->scalar("select count(*) from T").toInt(), 3);
        QCOMPARE(c->transactionDepth(), 0);
    }

    // Writes sent together keep the rules of transactions: a read sees the writes queued before it,
    // an inner level rolls back its own, a tried statement's failure stays its own.
    void deferredWritesKeepTransactions_data() { testing::addKindRows(); }
    void deferredWritesKeepTransactions()
    {
        KV_FETCH_KIND(kind);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        // A table of the test's own (this layer sits below the dictionary): a key and one text.
        QVERIFY(c->exec("create table T (ID int not null primary key, V varchar(10))"));
        {
            DeferredWrites together(*c);
            Transaction outer(*c);
            QVERIFY(c->exec("insert into T values (1, :v)", {{"v", "一"}}));
            QVERIFY(c->exec("insert into T values (2, 'b')"));
            QCOMPARE(c->scalar("select count(*) from T").toInt(), 2);
            {
                Transaction inner(*c);
                QVERIFY(c->exec("update T set V = 'x'"));
            } // rolled back
            QVERIFY(!c->tryExec("insert into T values (1, 'c')"));
            QVERIFY(c->exec("insert into T values (3, :v)", {{"v", QVariant()}}));
            QVERIFY(outer.commit());
        }
        QCOMPARE(c->transactionDepth(), 0);
        QCOMPARE(c->scalar("select count(*) from T").toInt(), 3);
        QCOMPARE(c->scalar("select V from T where ID = 1").toString(), QString("一"));
        QCOMPARE(c->scalar("select count(*) from T where V = 'x' or V is not null and ID = 3").toInt(), 0);
    }

    // A queued write that fails fails the commit with its reason (the embedded kind's exec at once);
    // neither it nor the writes around it stay.
    void deferredWriteFailureFailsTheCommit_data() { testing::addKindRows(); }
    void deferredWriteFailureFailsTheCommit()
    {
        KV_FETCH_KIND(kind);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        // A table of the test's own (this layer sits below the dictionary): only a key to repeat.
        QVERIFY(c->exec("create table T (ID int not null primary key)"));
        QVERIFY(c->exec("insert into T values (1)"));
        {
            DeferredWrites together(*c);
            Transaction transaction(*c);
            QVERIFY(c->exec("insert into T values (2)"));
            const bool queued = c->exec("insert into T values (1)");
            QCOMPARE(queued, kind == PostgreSQL);
            QVERIFY(c->exec("insert into T values (3)"));
            if (queued)
                QVERIFY(!transaction.commit());
            QVERIFY(c->lastFailureKeyViolation());
        }
        QCOMPARE(c->transactionDepth(), 0);
        QCOMPARE(c->scalar("select count(*) from T").toInt(), 1);
    }

    // Statements bound by position, run again from their kept prepared form, inside a transaction and
    // after it; the transaction depth is what the message service asks about.
    void boundStatements_data() { testing::addKindRows(); }
    void boundStatements()
    {
        KV_FETCH_KIND(kind);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        QVERIFY(c->exec("create table T (ID int not null primary key, MC varchar(20), JE numeric(16,4))"));
        const QString insert = "insert into T (ID,MC,JE) values (?,?,?),(?,?,?)";
        {
            Transaction transaction(*c);
            QVERIFY(db::WriteTransactionOpenOnThisThread());
            QVERIFY2(c->execPositional(insert, {1, "一号", 2.5, 2, QVariant(QMetaType::fromType<QString>()), -0.0001}), qPrintable(c->lastError()));
            QCOMPARE(c->lastRowsAffected(), 2);
            QVERIFY(transaction.commit());
        }
        QVERIFY(!db::WriteTransactionOpenOnThisThread());
        QVERIFY(!c->execPositional(insert, {3, "三", 1, 1, "重复", 1})); // the second row repeats ID 1
        QVERIFY(!c->lastError().isEmpty());
        QVERIFY(!c->lastFailureRetryable());
        QVERIFY(c->execPositional(insert, {3, "三", 1, 4, "四", 4}));
        QStringList rows;
        QVERIFY(c->execPositional("select MC,JE from T where ID>=? order by ID", {2}, [&](const db::BoundRow &row) {
            rows << row.text(0) + "|" + QString::number(row.number(1));
        }));
        QCOMPARE(rows, QStringList({"|-0.0001", "三|1", "四|4"}));
        QVERIFY(!c->execPositional("select nothing from T", {}));
        QCOMPARE(c->transactionDepth(), 0);
    }

    // The embedded kind binds a row's texts without a copy each: every text is written whole,
    // however long (past the room kept on the stack) and whatever its characters, beside values
    // converted when bound (a date, a flag) and a number.
    void positionalTextsWrittenWhole_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("short and empty") << QStringList{"一", "b", ""};
        QTest::newRow("past the stack room") << QStringList{QString(700, QChar(0x6c49)), QString(3000, 'x'), "尾"};
        QTest::newRow("outside the basic plane") << QStringList{"𠀀甲", "z", "😀"};
    }
    void positionalTextsWrittenWhole()
    {
        QFETCH(QStringList, texts);
        testing::TempDatabase temp(db::SQLite);
        auto c = temp.connect();
        QVERIFY(c->exec("create table T (A text, B text, C text, RQ datetime, F varchar(1), N int)"));
        const QVariantList converted{QDate(2026, 1, 2), true};
        QVERIFY2(c->execPositional("insert into T values (?, ?, ?, ?, ?, ?)", QVariantList{texts[0], texts[1], texts[2]} + converted + QVariantList{7}),
                 qPrintable(c->lastError()));
        QStringList read;
        QVERIFY(c->execPositional("select A, B, C, RQ, F, N from T", {}, [&](const db::BoundRow &row) {
            for (int i = 0; i < 6; ++i)
                read << row.text(i);
        }));
        const QStringList stored{Connection::toStored(converted[0]).toString(), Connection::toStored(converted[1]).toString(), "7"};
        QCOMPARE(read, texts + stored);
    }

    // Named parameters on SQLite run kept on the handle: a null text is stored as a null, as Qt's
    // driver binds it, and a missing value is refused.
    void namedParametersBindAsTheDriver_data() { testing::addKindRows(); }
    void namedParametersBindAsTheDriver()
    {
        KV_FETCH_KIND(kind);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        // The connection layer sits below the dictionary: its tests make the columns they bind.
        QVERIFY(c->exec("create table T (ID int not null primary key, MC varchar(20), RQ " + QString(c->isSQLite() ? "datetime" : "timestamp(0)") + ")"));
        const QString insert = "insert into T (ID, MC, RQ) values (:id, :mc, :rq)";
        QVERIFY2(c->exec(insert, {{"id", 1}, {"mc", QString()}, {"rq", QDate(2026, 1, 2)}}), qPrintable(c->lastError()));
        QVERIFY(c->exec(insert, {{"ID", 2}, {"Mc", ""}, {"rq", QDateTime()}}));
        QCOMPARE(c->lastRowsAffected(), 1);
        QCOMPARE(c->scalar("select count(*) from T where MC is null").toInt(), 1);
        QCOMPARE(c->scalar("select ID from T where RQ = :rq", {{"rq", QDate(2026, 1, 2)}}).toInt(), 1);
        QVERIFY(c->scalar("select RQ from T where ID = 2").isNull());
        QVERIFY(!c->exec(insert, {{"id", 3}, {"mc", "三"}}));
        QVERIFY(c->lastError().contains("rq"));
        QVERIFY(!c->exec(insert, {{"id", 1}, {"mc", "重复"}, {"rq", QDate()}}));
        QVERIFY(c->lastFailureKeyViolation());
        QCOMPARE(c->scalar("select count(*) from T").toInt(), 2);
    }

    // readAll (and scalar) read the embedded kind straight from sqlite3: every field and value must
    // be what Qt's driver gives for the same select, since datasets type their fields and rows by them.
    void readAllReadsAsTheDriver_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantMap>("params");
        QTest::newRow("declared types") << "select * from T order by ID" << QVariantMap();
        QTest::newRow("computed columns") << "select count(*), sum(JE), max(MC), 1.5, 'x' || MC, null, ID + 1 as \"a.b\" from T group by ID"
                                          << QVariantMap();
        QTest::newRow("nothing found") << "select ID, count(*) as N, null as E from T where ID > 99 group by ID" << QVariantMap();
        QTest::newRow("named, either case") << "select MC, RQ from T where ID = :id or MC = :Mc" << QVariantMap{{"ID", 1}, {"mc", "二"}};
        QTest::newRow("null text binds null") << "select ID from T where MC = :mc or :mc is null" << QVariantMap{{"mc", QString()}};
        QTest::newRow("dates as stored") << "select ID from T where RQ = :rq" << QVariantMap{{"rq", QDate(2026, 1, 2)}};
    }
    void readAllReadsAsTheDriver()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantMap, params);
        testing::TempDatabase temp(db::SQLite);
        auto c = temp.connect();
        // One column of each storage kind the driver types, an untyped one too: no account table has them all.
        QVERIFY(c->exec("create table T (ID integer not null primary key, N int, MC varchar(20), JE numeric(16,4), R real, "
                        "RQ datetime, F boolean, B blob, X)"));
        QVERIFY(c->exec("insert into T values (1, 5, '一', 2.5, 0.25, '2026-01-01 00:00:00', 'T', x'00ff', 7), "
                        "(2, null, '二', null, 3, '2026-01-02 00:00:00', null, null, 'text'), (3, 4.5, null, 1, null, null, 'F', x'', 1.5)"));
        QSqlQuery query;
        QVERIFY2(c->run(query, sql, params), qPrintable(c->lastError()));
        SelectedRows read;
        QVERIFY2(c->readAll(sql, params, read), qPrintable(c->lastError()));
        QCOMPARE(read.record.count(), query.record().count());
        for (int i = 0; i < read.record.count(); ++i) {
            QCOMPARE(read.record.fieldName(i), query.record().fieldName(i));
            QCOMPARE(read.record.field(i).metaType(), query.record().field(i).metaType());
        }
        size_t row = 0;
        QVariant driverFirst; // of the first row
        for (; query.next(); ++row) {
            if (row == 0)
                driverFirst = query.value(0);
            QVERIFY(row < read.rows.size());
            for (int i = 0; i < read.record.count(); ++i) {
                const QVariant &mine = read.rows[row][i], &driver = query.value(i);
                QCOMPARE(mine.metaType(), driver.metaType());
                QCOMPARE(mine.isNull(), driver.isNull());
                QCOMPARE(mine, driver);
            }
        }
        QCOMPARE(read.rows.size(), row);
        const QVariant scalar = c->scalar(sql, params);
        QCOMPARE(scalar.metaType(), driverFirst.metaType());
        QCOMPARE(scalar.isNull(), driverFirst.isNull());
        QCOMPARE(scalar, driverFirst);
        QVERIFY(c->readAll(sql, params, read)); // again, from the kept statement
        QCOMPARE(read.rows.size(), row);
        QVERIFY(!c->readAll("select ID from T where ID = :missing", {}, read));
        QVERIFY(c->lastError().contains("missing"));
        QVERIFY(!c->readAll("select nothing from T", {}, read));
    }

    // readAll and forEachRow read the server kind straight from libpq too: fields (with their
    // lengths and decimals) and values must be what Qt's driver gives for the same select.
    void serverReadsAsTheDriver_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantMap>("params");
        QTest::newRow("declared types") << "select * from T order by ID" << QVariantMap();
        QTest::newRow("computed columns") << "select count(*), sum(JE), max(MC), 1.5, 'x' || MC, null, ID + 1 as \"a.b\" from T group by ID, MC order by ID"
                                          << QVariantMap();
        QTest::newRow("nothing found") << "select ID, count(*) as N from T where ID > 99 group by ID" << QVariantMap();
        QTest::newRow("named, either case") << "select MC, RQ from T where ID = :id or MC = :Mc" << QVariantMap{{"ID", 1}, {"mc", "二"}};
        QTest::newRow("dates as stored") << "select ID from T where RQ = :rq" << QVariantMap{{"rq", QDate(2026, 1, 2)}};
        QTest::newRow("text compared with a number column") << "select ID from T where N = :n" << QVariantMap{{"n", "5"}};
    }
    void serverReadsAsTheDriver()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantMap, params);
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::TempDatabase temp(db::PostgreSQL);
        auto c = temp.connect();
        // A table of the test's own on purpose: one column of each type the driver reads as other than
        // text, which no account table has together (and this layer's tests sit below the dictionary
        // and CreateAccountDatabase, which the layer check keeps them from using).
        QVERIFY2(c->exec("create table T (ID integer not null primary key, N smallint, G bigint, MC varchar(20), C char(3), "
                         "JE numeric(16,4), U numeric, R real, D double precision, RQ timestamp(0), DT date, TM time, "
                         "F boolean, B bytea, X text)"), qPrintable(c->lastError()));
        QVERIFY2(c->exec("insert into T values (1, 5, -7, '一', 'ab', 2.5, 1.25, 0.25, 1e300, '2026-01-01 08:30:00', '2026-01-01', "
                         "'12:30:00', true, '\\x00ff', 'x'), "
                         "(2, null, 9000000000, '二', null, null, null, 3, null, '2026-01-02 00:00:00', null, null, null, null, null), "
                         "(3, 4, 0, null, 'c', -1, 'NaN', null, -0.5, null, '2026-03-01', '00:00:01', false, '', '')"),
                 qPrintable(c->lastError()));
        SelectedRows read;
        QVERIFY2(c->readAll(sql, params, read), qPrintable(c->lastError()));
        std::vector<QVariantList> streamed;
        QVERIFY(c->forEachRow(sql, params, [&](const Row &row) {
            QVariantList values;
            for (int i = 0; i < read.record.count(); ++i)
                values << row.value(i);
            QCOMPARE(row.value(read.record.fieldName(0).toUpper()), values.value(0));
            streamed.push_back(values);
        }));
        QSqlQuery query; // last: a read while it is still being walked would go through the driver
        QVERIFY2(c->run(query, sql, params), qPrintable(c->lastError()));
        QCOMPARE(read.record.count(), query.record().count());
        for (int i = 0; i < read.record.count(); ++i) {
            const QSqlField mine = read.record.field(i), driver = query.record().field(i);
            QCOMPARE(mine.name(), driver.name());
            QCOMPARE(mine.metaType(), driver.metaType());
            QCOMPARE(mine.length(), driver.length());
            QCOMPARE(mine.precision(), driver.precision());
        }
        size_t row = 0;
        for (; query.next(); ++row) {
            QVERIFY(row < read.rows.size() && row < streamed.size());
            for (int i = 0; i < read.record.count(); ++i) {
                const QVariant driver = query.value(i);
                for (const QVariant &mine : {read.rows[row][i], streamed[row][i]}) {
                    QCOMPARE(mine.metaType(), driver.metaType());
                    QCOMPARE(mine.isNull(), driver.isNull());
                    if (driver.typeId() != QMetaType::Double || !qIsNaN(driver.toDouble()))
                        QCOMPARE(mine, driver);
                }
            }
        }
        QCOMPARE(read.rows.size(), row);
        QCOMPARE(streamed.size(), row);
        QVERIFY(!c->readAll("select ID from T where ID = :missing", {}, read));
        QVERIFY(c->lastError().contains("missing"));
        QVERIFY(!c->readAll("select nothing from T", {}, read));
        QVERIFY(c->lastError().contains("nothing"));
    }

    // A parameterised statement on the server kind runs through libpq in one round trip: each value
    // must land as Qt's driver wrote it, and the rows it touched be counted the same.
    void serverWritesAsTheDriver_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("quotes and backslashes") << "varchar(40)" << QVariant("O'Brien \\ 进销存");
        QTest::newRow("empty text") << "varchar(40)" << QVariant("");
        QTest::newRow("null text") << "varchar(40)" << QVariant(QString());
        QTest::newRow("number into text") << "varchar(40)" << QVariant(7);
        QTest::newRow("flag") << "varchar(1)" << QVariant(true);
        QTest::newRow("whole number") << "numeric(16,4)" << QVariant(12);
        QTest::newRow("fraction") << "numeric(16,4)" << QVariant(2.5);
        QTest::newRow("binary fraction") << "numeric(16,4)" << QVariant(0.1);
        QTest::newRow("small negative") << "numeric(18,8)" << QVariant(-0.0000001);
        QTest::newRow("number as text") << "numeric(16,4)" << QVariant("12.5");
        QTest::newRow("wide integer") << "bigint" << QVariant(qlonglong(9000000000));
        QTest::newRow("date") << "timestamp(0)" << QVariant(QDate(2026, 1, 2));
        QTest::newRow("time of day with milliseconds") << "timestamp(3)" << QVariant(QDateTime(QDate(2026, 1, 2), QTime(8, 30, 5, 120)));
        QTest::newRow("no date") << "timestamp(0)" << QVariant(QDateTime());
        QTest::newRow("bytes") << "bytea" << QVariant(QByteArray("\0\xff'\\", 4));
    }
    void serverWritesAsTheDriver()
    {
        QFETCH(QString, type);
        QFETCH(QVariant, value);
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::TempDatabase temp(db::PostgreSQL);
        auto c = temp.connect();
        // A table of the test's own: the database layer's tests sit below the dictionary and
        // CreateAccountDatabase (the layer check keeps platform tests from core), and each row
        // gives the one column the type under test, some of which (bytea, timestamp(3),
        // numeric(18,8)) no dictionary table pairs with a key as plainly.
        QVERIFY2(c->exec("create table T (ID int not null primary key, V " + type + ")"), qPrintable(c->lastError()));
        const QString insert = "insert into T (ID, V) values (:id, :v)";
        QVERIFY2(c->exec(insert, {{"id", 1}, {"v", value}}), qPrintable(c->lastError()));
        QCOMPARE(c->lastRowsAffected(), 1);
        QSqlQuery driver;
        QVERIFY2(c->run(driver, insert, {{"id", 2}, {"v", value}}), qPrintable(c->lastError()));
        const QString stored = "select cast(V as text) from T where ID = :id";
        const QVariant mine = c->scalar(stored, {{"id", 1}}), theirs = c->scalar(stored, {{"id", 2}});
        QCOMPARE(mine.isNull(), theirs.isNull());
        QCOMPARE(mine.toString(), theirs.toString());
        QVERIFY(c->exec("update T set V = V where ID >= :id", {{"id", 0}}));
        QCOMPARE(c->lastRowsAffected(), 2);
        QVERIFY(!c->exec(insert, {{"id", 1}, {"v", value}}));
        QVERIFY(c->lastFailureKeyViolation());
        QVERIFY(c->lastError().contains("t_pkey"));
    }

    // A value that repeats the one above it is handed out again: neighbours that only look alike
    // (a prefix, the empty text beside a null, a longer number text) must still read as stored.
    void repeatedValuesReadAsTheDriver_data() { testing::addKindRows(); }
    void repeatedValuesReadAsTheDriver()
    {
        KV_FETCH_KIND(kind);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        // A table of the test's own: the database layer's tests sit below the dictionary and
        // CreateAccountDatabase (the layer check keeps platform tests from core), and the rows are
        // shaped for the case in each column.
        const QString date = kind == SQLite ? "DATETIME" : "timestamp(0)";
        QVERIFY2(c->exec("create table T (ID integer not null primary key, MC varchar(20), JE numeric(16,4), RQ " + date + ")"),
                 qPrintable(c->lastError()));
        QStringList rows{"1, '商品', 2.5, '2026-01-01 08:30:00'", "2, '商品', 2.5, '2026-01-01 08:30:00'",
                         "3, '商品二', 2.55, '2026-01-01 08:30:01'", "4, '商', 25, '2026-01-01 08:30:01'",
                         "5, '', 25, null", "6, null, null, null", "7, '', 0, '2026-01-01 00:00:00'",
                         "8, 'ab', 0, '2026-01-01 00:00:00'", "9, 'ab', -0.5, '2026-01-02 00:00:00'"};
        // A long run of changing values, then repeats again.
        for (int id = 10; id < 60; ++id)
            rows << QString("%1, '%2', %3, '2026-01-02 00:00:00'").arg(id).arg(id < 55 ? id : 55).arg(id < 55 ? id : 1);
        // Values alternating between two, then cycling among more than a column keeps at hand;
        // amounts of every digit the column holds.
        const QStringList names{"'a'", "'b'", "'ab'", "'c'", "'商'"};
        for (int id = 60; id < 100; ++id)
            rows << QString("%1, %2, %3, '2026-01-0%4 00:00:00'")
                        .arg(id)
                        .arg(names[id % (id < 80 ? 2 : 5)])
                        .arg(id % 3 ? "1.5" : "-0.0001")
                        .arg(id % 2 + 3);
        rows << "100, 'a', 123456789012.3456, null" << "101, 'b', 0.1, null" << "102, 'a', -999999999999.9999, null";
        for (const QString &row : rows)
            QVERIFY2(c->exec("insert into T values (" + row + ")"), qPrintable(c->lastError()));
        const QString sql = "select MC, JE, RQ, MC as MC2 from T order by ID";
        SelectedRows read;
        QVERIFY2(c->readAll(sql, {}, read), qPrintable(c->lastError()));
        std::vector<QVariantList> streamed;
        QVERIFY(c->forEachRow(sql, {}, [&](const Row &row) {
            QVariantList values;
            for (int i = 0; i < 4; ++i)
                values << row.value(i);
            QCOMPARE(row.value(0), values.value(0)); // asked again
            streamed.push_back(values);
        }));
        QSqlQuery query;
        QVERIFY2(c->run(query, sql), qPrintable(c->lastError()));
        size_t row = 0;
        for (; query.next(); ++row)
            for (int i = 0; i < 4; ++i)
                for (const QVariant &mine : {read.rows.at(row).at(i), streamed.at(row).at(i)}) {
                    const QByteArray where = QByteArray::number(qulonglong(row + 1)) + "/" + QByteArray::number(i);
                    QVERIFY2(mine.metaType() == query.value(i).metaType(), where.constData());
                    QVERIFY2(mine.isNull() == query.value(i).isNull(), where.constData());
                    QVERIFY2(mine == query.value(i), QByteArray(where + ": " + mine.toString().toUtf8()).constData());
                }
        QCOMPARE(row, size_t(rows.size()));
        QCOMPARE(read.rows.size(), row);
        QCOMPARE(streamed.size(), row);
    }

    // A row handler may run further statements, the same one too: the server's rows are read whole
    // before the first is handed out. A query of Qt's driver still being read does not stop a read.
    void serverReadsNest()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::TempDatabase temp(db::PostgreSQL);
        auto c = temp.connect();
        // A table of the test's own on purpose: rows pointing at their parent and a column added
        // while a read is open, a change no account table may take; and this layer's tests sit below
        // the dictionary and CreateAccountDatabase (the layer check keeps platform tests from core).
        QVERIFY(c->exec("create table T (ID integer not null primary key, P integer)"));
        QVERIFY(c->exec("insert into T select i, i - 1 from generate_series(1, 300) as g(i)"));
        const QString parent = "select P from T where ID = :id";
        int visited = 0;
        QVERIFY(c->forEachRow("select ID from T order by ID", {}, [&](const Row &row) {
            ++visited;
            SelectedRows up;
            QVERIFY(c->readAll(parent, {{"id", row.value(0)}}, up));
            QCOMPARE(up.rows.at(0).at(0).toInt(), row.value(0).toInt() - 1);
            QVERIFY(c->forEachRow(parent, {{"id", row.value(0)}}, [](const Row &) {}));
        }));
        QCOMPARE(visited, 300);
        QSqlQuery pending;
        QVERIFY(c->run(pending, "select ID from T order by ID") && pending.next());
        SelectedRows all;
        QVERIFY2(c->readAll("select ID from T", {}, all), qPrintable(c->lastError()));
        QCOMPARE(all.rows.size(), size_t(300));
        // A table that gains a column is read whole afterwards: no plan of "select *" is kept.
        QVERIFY(c->readAll("select * from T where ID = 1", {}, all));
        QVERIFY(c->exec("alter table T add column Q integer"));
        QVERIFY2(c->readAll("select * from T where ID = 1", {}, all), qPrintable(c->lastError()));
        QCOMPARE(all.record.count(), 3);
    }

    void schemaFacts_data() { testing::addKindRows(); }
    void schemaFacts()
    {
        KV_FETCH_KIND(kind);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        QVERIFY(c->exec("create table XSD_MX (ID varchar(20) not null, XH int not null, SPBM varchar(20), SL numeric(16,4), "
                        "constraint XSD_MX_INDEX primary key (ID, XH))"));
        QVERIFY(c->tableExists("XSD_MX"));
        QVERIFY(!c->tableExists("NOPE"));
        QCOMPARE(QString(c->tableColumns("xsd_mx").join(",")).toUpper(), QString("ID,XH,SPBM,SL"));
        QCOMPARE(QString(c->primaryKey("XSD_MX").join(",")).toUpper(), QString("ID,XH"));
        QVERIFY(c->exec("select 1 from XSD_MX where " + nonZeroSql("SL")));
    }

    void errorTextAndQuoting()
    {
        testing::TempDatabase temp(SQLite);
        auto c = temp.connect();
        QVERIFY(!c->exec("select * from MISSING_TABLE"));
        QVERIFY(c->lastError().contains("MISSING_TABLE"));
        QVERIFY(!c->exec("select :a"));
        QVERIFY(c->lastError().contains(":a"));
        QCOMPARE(Connection::quoted("O'Brien"), QString("'O''Brien'"));
        QCOMPARE(c->scalar("select " + Connection::quoted("O'Brien")).toString(), QString("O'Brien"));
        QCOMPARE(c->scalar("select substr('进销存软件', 1, 3) || " + c->rightSql("'abcdef'", 2)).toString(), QString("进销存ef"));
    }

    void timeoutBelowOneMeansFifteen()
    {
        ConnectionParams p;
        p.timeoutSeconds = 0;
        QCOMPARE(p.effectiveTimeout(), 15);
        p.timeoutSeconds = -3;
        QCOMPARE(p.effectiveTimeout(), 15);
        p.timeoutSeconds = 40;
        QCOMPARE(p.effectiveTimeout(), 40);
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
