/*
 * Exercises OpenRegistry(), which leaves the registry database data/zt.db ready for use, and
 * ResolveEmbeddedPath(), which turns a stored name into a file path. The opening tests start with
 * a ProgramFolder and work through the shared FormDM->ZTConnection. They change rows or files,
 * close the connection, open the registry again and compare what remains. The path test is driven
 * by a table and needs no database.
 */
#include "core/DataModule.h"
#include "core/Registry.h"
#include "testing/Compare.h"
#include "testing/AccountSet.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>



class TestRegistry : public QObject {
    Q_OBJECT
private slots:
    void missingRegistryIsMadeAndDictionaryRefreshed()
    {
        testing::ProgramFolder folder;
        VERIFY_OK(OpenRegistry());
        db::Connection &zt = FormDM->ZTConnection;
        QVERIFY(QFile::exists(AppDir + "data/zt.db"));
        // Kept as the baseline for the second opening: rows added a second time instead of
        // replaced would change the count. The check above zero stops an empty dictionary from
        // passing as 0 equal to 0.
        const int tables = zt.scalar("select count(*) from TB_ZB").toInt();
        QVERIFY(tables > 0);
        QCOMPARE(zt.scalar("select IsUse from TB_ZB where TableName='GG_LSH'").toString(), QString("T"));
        QCOMPARE(zt.scalar("select LX from TB_MX where TableName='GG_LSH' and MC='LSH'").toString(), QString("int"));
        // Default is an SQL keyword, so the column name has to stay in double quotes.
        QVERIFY(zt.exec("insert into GG_ZT (XH, MC, DBType, DBName1, \"Default\") values (1, '本店', 0, 'shop', 1)"));
        zt.close();

        // Reopening keeps the account sets and rewrites the dictionary rows from the files.
        VERIFY_OK(OpenRegistry());
        QCOMPARE(zt.scalar("select count(*) from TB_ZB").toInt(), tables);
        const QList<AccountSetRow> sets = ReadAccountSets(zt);
        QCOMPARE(sets.size(), 1);
        QCOMPARE(sets[0].name, QString("本店"));
        QCOMPARE(sets[0].isDefault, 1);
    }

    // The dictionary rows are rewritten only when the shipped files changed: an unchanged start
    // leaves them (a marker row survives), a changed file replaces them, and emptied rows are
    // written again.
    void dictionaryRewrittenOnlyWhenTheFilesChanged()
    {
        testing::ProgramFolder folder;
        VERIFY_OK(OpenRegistry());
        db::Connection &zt = FormDM->ZTConnection;
        const int tables = zt.scalar("select count(*) from TB_ZB").toInt();
        // Queries afresh on each call, so the same lambda serves before and after a reopening.
        auto marked = [&] { return zt.scalar("select count(*) from TB_ZB where TableName='ZZ_MARK'").toInt() == 1; };
        QVERIFY(zt.exec("insert into TB_ZB (TableName, IsType, IsUse, ID) values ('ZZ_MARK', '9', 'F', '9999')"));
        zt.close();
        VERIFY_OK(OpenRegistry());
        QVERIFY(marked());
        zt.close();

        QFile file(DictionaryFolder() + "/99-extra.dict");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("table ZZ_NEW | 9998 | 9 | T | F |  |  |  | 新表\n  BM | varchar(10) | F |  | 编码\n");
        // Closing flushes the buffered text to disk; OpenRegistry() could otherwise read an
        // incomplete file.
        file.close();
        VERIFY_OK(OpenRegistry());
        QVERIFY(!marked());
        // The count alone proves little: it was also tables + 1 while the marker stood. Together
        // with the marker being gone, it shows that ZZ_NEW was added.
        QCOMPARE(zt.scalar("select count(*) from TB_ZB").toInt(), tables + 1);

        // The files stay as they were at the last opening, so only the emptied table can cause
        // this rewrite.
        QVERIFY(zt.exec("delete from TB_ZB"));
        zt.close();
        VERIFY_OK(OpenRegistry());
        QCOMPARE(zt.scalar("select count(*) from TB_ZB").toInt(), tables + 1);
    }

    // A program update that brings a registry table makes it at the next opening, beside the
    // account sets already registered.
    void updatedSchemaAddsItsTables()
    {
        testing::ProgramFolder folder;
        VERIFY_OK(OpenRegistry());
        db::Connection &zt = FormDM->ZTConnection;
        QVERIFY(zt.exec("insert into GG_ZT (XH, MC, DBType, DBName1, \"Default\") values (1, '本店', 0, 'shop', 1)"));
        zt.close();
        QFile schema(AppDir + "data/registry.dict");
        // Append keeps the existing definitions, and the leading newline in the text starts the
        // new table on its own line.
        QVERIFY(schema.open(QIODevice::Append));
        schema.write("\ntable ZZ_LATER | 099 | 9 | T | F |  |  |  | 后加的表\n  BM | varchar(10) | F |  | 编码\n");
        schema.close();
        VERIFY_OK(OpenRegistry());
        QVERIFY(zt.tableExists("ZZ_LATER"));
        QCOMPARE(ReadAccountSets(zt).size(), 1);
    }

    void embeddedPathRules_data()
    {
        QTest::addColumn<QString>("name");
        // The @ stands for AppDir. A bare name goes under DATA, a relative one with a folder goes
        // directly under AppDir, and .db is added only where no extension is given.
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("bare") << "shop" << "@DATA/shop.db";
        QTest::newRow("extension") << "shop.mdb" << "@DATA/shop.mdb";
        QTest::newRow("folder") << "/srv/books/shop" << "/srv/books/shop.db";
        QTest::newRow("backslash") << "\\srv\\books\\shop.db" << "/srv/books/shop.db";
        QTest::newRow("relative folder") << "books/shop" << "@books/shop.db";
        QTest::newRow("relative, backslash") << "books\\shop.db" << "@books/shop.db";
    }
    void embeddedPathRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        // The trailing slash matters because the expected text puts the folder name straight after
        // it: "shop" gives /opt/kavrel/DATA/shop.db.
        AppDir = "/opt/kavrel/";
        QCOMPARE(ResolveEmbeddedPath(name), QString(path).replace("@", AppDir));
    }
};

QTEST_MAIN(TestRegistry)
#include "tst_registry.moc"
