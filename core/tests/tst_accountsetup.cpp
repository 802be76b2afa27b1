/*
 * Tests the upkeep of the account sets: editing their list in the registry table GG_ZT, choosing
 * and checking the password for the setup window, compacting an embedded database and clearing a
 * server's log. The list tests insert rows with SQL, edit them through a dataset, save, and then
 * read the table again, so they judge what was stored and not what the dataset holds. The
 * compaction tests build a real file with many free pages and compare its size, rows or digest
 * before and after.
 */
#include "core/AccountSetup.h"
#include "core/Passwords.h"
#include "testing/Compare.h"
#include "testing/AccountSet.h"

#include <QCryptographicHash>
#include <QStorageInfo>
#include <QtTest>

namespace {

// The connection is shared through FormDM and is of use only after OpenRegistry, which
// RegistryFolder calls.
db::Connection &registry()
{
    return FormDM->ZTConnection;
}

// Registry rows named in order, XH 1, 2, ..., with the given Default marks (0 when not given).
void addSets(const QStringList &names, const QList<int> &marks = {})
{
    // Default is an SQL keyword, so the column name needs its quotes. A failing QVERIFY2 leaves
    // only this helper; the calling test is marked as failed but runs on.
    for (int i = 0; i < names.size(); ++i)
        QVERIFY2(registry().exec("insert into GG_ZT (XH, MC, DBType, \"Default\") values (:xh, :mc, 0, :d)",
                                 {{"xh", i + 1}, {"mc", names[i]}, {"d", marks.value(i)}}),
                 qPrintable(registry().lastError()));
}

// "XH:MC" of every stored row, in XH order.
QStringList storedSets()
{
    QStringList rows;
    // Reads the table afresh, so edits in a dataset show up here only once they are saved.
    for (const AccountSetRow &row : ReadAccountSets(registry()))
        rows << QString::number(row.xh) + ':' + row.name;
    return rows;
}

// The Default marks in the same row order as storedSets, so that place i belongs to the row with
// XH i + 1.
QList<int> storedMarks()
{
    QList<int> marks;
    for (const AccountSetRow &row : ReadAccountSets(registry()))
        marks << row.isDefault;
    return marks;
}

// Sorting by XH makes record number n the row with XH n, which the tests rely on when they call
// setRecNo. The tests declare their folder before the dataset, so the dataset is destroyed first.
void openList(db::Dataset &sets)
{
    sets.setConnection(&registry());
    QVERIFY2(sets.open("select * from GG_ZT order by XH"), qPrintable(sets.lastError()));
}

void save(db::Dataset &sets)
{
    VERIFY_OK(SaveAccountSets(registry(), sets));
}

// A program folder with its registry open.
struct RegistryFolder {
    // As a member it is built before the constructor body runs, so the registry is opened inside
    // the test's own folder.
    testing::ProgramFolder folder;
    RegistryFolder()
    {
        VERIFY_OK(OpenRegistry());
    }
};

// An embedded database with a hundred rows and the free pages of many deleted ones.
void makeDatabase(const QString &path)
{
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    db::ConnectionParams params = db::ConnectionParams::sqliteFile(path);
    params.createIfMissing = true;
    db::Connection c;
    QVERIFY(c.open(params));
    // A bare file of its own: the compaction is checked on pages, not on an account set's tables.
    QVERIFY(c.exec("create table T (ID int primary key, TXT varchar(200))"));
    // One transaction for all 3000 inserts; otherwise SQLite would commit each one separately,
    // which is slow.
    QVERIFY(c.begin());
    for (int i = 0; i < 3000; ++i)
        QVERIFY(c.exec("insert into T values (:i, :t)", {{"i", i}, {"t", QString(150, QChar('x'))}}));
    QVERIFY(c.commit());
    // Keeps IDs 0 to 99. SQLite leaves the pages of the other 2900 rows in the file as free pages,
    // so its size stays large until it is compacted.
    QVERIFY(c.exec("delete from T where ID >= 100"));
}

// Gives an empty array when the file cannot be opened. A caller must check for that, since two
// failed reads would compare as equal.
QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Unscoped, so that the values can travel through an int test column and still serve as case
// labels.
enum CompactFailure { CopyNotMade, CopyFailsCheck, RenameFails, OpenElsewhere };

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The class has no fields, so no test depends on another having run.
class TestAccountSetup : public QObject {
    Q_OBJECT
private slots:
    // --- the registry list ---------------------------------------------------------------------

    void newRowTakesItsPositionAndTheDefaults_data()
    {
        QTest::addColumn<int>("before");
        QTest::newRow("empty registry") << 0;
        QTest::newRow("after two sets") << 2;
    }
    void newRowTakesItsPositionAndTheDefaults()
    {
        QFETCH(int, before);
        RegistryFolder folder;
        // Takes the first names of the list: none for 0, A and B for 2. A larger count would still
        // add only two rows and break the expected XH below.
        addSets(QStringList({"A", "B"}).mid(0, before));
        db::Dataset sets;
        openList(sets);
        QVERIFY(sets.append());
        // The date is passed in, so the expected names are fixed: 9 March 2026 gives MyDB20260309,
        // with month and day padded to two digits.
        ApplyNewAccountSetDefaults(sets, QDate(2026, 3, 9));
        QCOMPARE(sets["XH"].asInteger(), before + 1);
        QCOMPARE(sets["TimeOut"].asInteger(), 15);
        // Holds for the empty registry too: the first set does not become the default by itself.
        QCOMPARE(sets["Default"].asInteger(), 0);
        QCOMPARE(sets["DBType"].asInteger(), 0);
        QCOMPARE(sets["ZTType"].asInteger(), 0);
        QCOMPARE(sets["ServerName"].asString(), QString("127.0.0.1"));
        QCOMPARE(sets["UserID"].asString(), QString("postgres"));
        QCOMPARE(sets["DBName1"].asString(), QString("MyDB20260309.db"));
        QCOMPARE(sets["DBName2"].asString(), QString("MyDB20260309"));
        save(sets);
        // The creation date is stored as text with a midnight time, so it is compared as a string.
        QCOMPARE(registry().scalar("select RQ from GG_ZT where XH = :x", {{"x", before + 1}}).toString(),
                 QString("2026-03-09 00:00:00"));
        QCOMPARE(storedSets().size(), before + 1);
    }

    void deleteRenumbersTheRowsAfterIt_data()
    {
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("current");
        QTest::newRow("first") << 1 << QStringList{"1:B", "2:C"} << "B";
        // Removing B leaves XH 1 and 3; renumbering turns C's 3 into 2. The current row is then
        // the one that followed the deleted row, or, when the last was deleted, the one before it.
        QTest::newRow("middle") << 2 << QStringList{"1:A", "2:C"} << "C";
        QTest::newRow("last") << 3 << QStringList{"1:A", "2:B"} << "B";
    }
    void deleteRenumbersTheRowsAfterIt()
    {
        QFETCH(int, deleted);
        QFETCH(QStringList, stored);
        QFETCH(QString, current);
        RegistryFolder folder;
        addSets({"A", "B", "C"});
        db::Dataset sets;
        openList(sets);
        QVERIFY(sets.setRecNo(deleted));
        QVERIFY(sets.remove());
        RenumberAccountSets(sets);
        // Checked after renumbering, which has to change other rows and still leave the cursor
        // where the removal put it.
        QCOMPARE(sets["MC"].asString(), current);
        save(sets);
        QCOMPARE(storedSets(), stored);
    }

    void oneSetIsTheDefault_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("marks");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("value");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("the mark moves") << QStringList{"A", "B", "C"} << QList<int>{1, 0, 0} << 3 << 1 << QList<int>{0, 0, 1};
        // Both rows are called A, so the row that keeps the mark must be told apart by its
        // position and not by its name.
        QTest::newRow("a namesake loses it too") << QStringList{"A", "A"} << QList<int>{1, 0} << 2 << 1 << QList<int>{0, 1};
        // Taking a mark away touches no other row: marks 1,1 with the first cleared become 0,1.
        // Only setting a mark clears the rest.
        QTest::newRow("clearing leaves the others") << QStringList{"A", "B"} << QList<int>{1, 1} << 1 << 0 << QList<int>{0, 1};
    }
    void oneSetIsTheDefault()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<int>, marks);
        QFETCH(int, row);
        QFETCH(int, value);
        QFETCH(QList<int>, expected);
        RegistryFolder folder;
        addSets(names, marks);
        db::Dataset sets;
        openList(sets);
        QVERIFY(sets.setRecNo(row));
        sets["Default"].setValue(value);
        // Must follow the change of the field, because it acts on the mark the current row now
        // has. The current record has to stay the same, as the next check shows.
        KeepSingleDefault(sets);
        QCOMPARE(sets.recNo(), row);
        save(sets);
        QCOMPARE(storedMarks(), expected);
    }

    void savingKeepsTheValuesOfUntouchedRows()
    {
        RegistryFolder folder;
        // Written with SQL to get values that the defaults for a new row would not give, such as a
        // TimeOut of 0 instead of 15.
        QVERIFY(registry().exec("insert into GG_ZT (XH, MC, RQ, DBType, UserPass, \"Default\", TimeOut) "
                                "values (1, '老店', '2009-05-01 00:00:00', 1, 'legacy', 1, 0)"));
        QVERIFY(registry().exec("insert into GG_ZT (XH, MC, \"Default\") values (2, '新店', 0)"));
        db::Dataset sets;
        openList(sets);
        QVERIFY(sets.setRecNo(2));
        // Only row 2 is edited, so any change found in row 1 comes from the save itself.
        sets["MC"].setValue("分店");
        save(sets);
        QCOMPARE(storedSets(), (QStringList{"1:老店", "2:分店"}));
        QCOMPARE(registry().scalar("select RQ from GG_ZT where XH = 1").toString(), QString("2009-05-01 00:00:00"));
        // QList::value returns a default row when the list is empty, so a lost row shows up as a
        // failed comparison and not as a crash.
        const AccountSetRow old = ReadAccountSets(registry()).value(0);
        QCOMPARE(old.userPass, QString("legacy"));
        QCOMPARE(old.isDefault, 1);
        QCOMPARE(old.dbType, 1);
        QCOMPARE(old.timeOut, 0);
    }

    void missingServerField_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("missing");
        QTest::newRow("all filled") << "shop" << "kv" << "db.local" << "";
        QTest::newRow("no database") << "" << "kv" << "db.local" << "数据库";
        // A login of one blank counts as not filled in.
        QTest::newRow("no login") << "shop" << " " << "db.local" << "用户名";
        // With several fields empty one name is still returned, and the server's wins over those
        // of the database and the login.
        QTest::newRow("none: the last one is named") << "" << "" << "" << "服务器";
    }
    void missingServerField()
    {
        QFETCH(QString, database);
        QFETCH(QString, login);
        QFETCH(QString, server);
        AccountSetRow row;
        row.dbName2 = database;
        row.userId = login;
        row.serverName = server;
        QTEST(MissingServerField(row), "missing");
    }

    // --- who may open the window -------------------------------------------------------------

    void setupPassword_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("stored"); // GG_XTBL.AdminPassword, clear ("" stands for the installation's)
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("expectedKind");
        QTest::addColumn<bool>("accepted");
        // Each case runs against both kinds of database; the prefix keeps the row names distinct.
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QByteArray prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow(QByteArray(prefix + name).constData()); };
            // The kind says whose password is asked for, apart from which text passes. A reachable
            // set with an empty password still yields AccountSet, although the installation's
            // password is then the one accepted.
            const int set = int(SetupPassword::AccountSet), installation = int(SetupPassword::Installation);
            row("the set's password") << kind << true << "secret" << "secret" << set << true;
            row("not the installation's") << kind << true << "secret" << "946" << set << false;
            row("empty stands for the installation's") << kind << true << "" << "946" << set << true;
            row("empty is no password") << kind << true << "" << "" << set << false;
            row("unreachable: the installation's") << kind << false << "secret" << "946" << installation << true;
            row("unreachable: not the set's") << kind << false << "secret" << "secret" << installation << false;
        }
    }
    void setupPassword()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, reachable);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        testing::ProgramFolder folder;
        testing::TempDatabase database(kind);
        {
            // The block ends this connection's scope before the code under test opens the database
            // on its own.
            auto c = database.connect();
            QVERIFY(c->exec(CreateTableSql(*testing::ShippedDictionary().table("GG_XTBL"), kind)));
            // A stored password is written in its protected form, but an empty one is passed as an
            // empty value, which is the case that stands for the installation's password.
            QVERIFY(c->exec("insert into GG_XTBL (DWMC, AdminPassword) values ('本店', :mm)",
                            {{"mm", stored.isEmpty() ? QString() : ProtectPassword(stored)}}));
        }
        AccountSetRow row;
        row.name = "本店";
        row.dbType = kind;
        const db::ConnectionParams &params = database.params();
        // Only the database is made unreachable, by a missing file or an unknown name; server and
        // login remain valid. The fields for both kinds are filled, whichever one dbType selects.
        row.dbName1 = reachable ? params.filePath : AppDir + "DATA/missing.db";
        row.serverName = params.server;
        row.userId = params.login;
        row.dbName2 = reachable ? params.database : "kv_no_such_database";

        db::Connection account;
        // The same connection goes to both calls: the first tries to reach the set through it, and
        // the second needs it to check the typed text against the stored password.
        const SetupPassword found = SetupPasswordFor(account, &row);
        QTEST(int(found), "expectedKind");
        QTEST(SetupPasswordAccepted(account, found, typed), "accepted");
    }

    void anEmptyRegistryNeedsNoPassword()
    {
        testing::ProgramFolder folder;
        db::Connection account;
        // A null row stands for a registry without sets. There is nothing to protect yet, so an
        // empty password passes and no connection may be opened.
        QCOMPARE(SetupPasswordFor(account, nullptr), SetupPassword::None);
        QVERIFY(SetupPasswordAccepted(account, SetupPassword::None, {}));
        QVERIFY(!account.isOpen());
    }

    // --- upkeep ----------------------------------------------------------------------------------

    void compactingShrinksTheFileAndKeepsTheRows()
    {
        testing::ProgramFolder folder;
        const QString path = AppDir + "DATA/shop.db";
        makeDatabase(path);
        // Taken after the delete, so the size still includes the free pages.
        const qint64 before = QFileInfo(path).size();
        VERIFY_OK(CompactDatabaseFile(path, AppDir + "backup/"));
        // About a thirtieth of the rows remain, so half the old size is a generous limit that does
        // not depend on the exact page layout.
        QVERIFY(QFileInfo(path).size() < before / 2);
        QVERIFY(!QFileInfo::exists(AppDir + "backup/temp.db"));
        db::Connection c;
        QVERIFY(c.open(db::ConnectionParams::sqliteFile(path)));
        QCOMPARE(c.scalar("select count(*) from T").toInt(), 100);
        QCOMPARE(c.scalar("PRAGMA integrity_check").toString(), QString("ok"));
    }

    void failedCompactingLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("reason"); // how the error begins: which step stopped
        QTest::newRow("the copy cannot be made") << int(CopyNotMade) << "不能建立文件夹";
        QTest::newRow("the copy fails its check") << int(CopyFailsCheck) << "数据库文件未通过检查：CHECK constraint failed";
        QTest::newRow("the rename fails") << int(RenameFails) << "不能替换文件";
        QTest::newRow("another program has it open") << int(OpenElsewhere) << "数据库正在被其他程序使用";
    }
    void failedCompactingLeavesTheFileAsItWas()
    {
        QFETCH(int, failure);
        testing::ProgramFolder folder;
        const QString path = AppDir + "DATA/shop.db";
        makeDatabase(path);
        // On Linux /dev/shm is a file system in memory, usually apart from the one with the
        // program folder. Where the folder cannot be made, only the rename case is skipped.
        QTemporaryDir otherDevice("/dev/shm/kv-setup-XXXXXX");
        // Declared outside the switch, so that a connection opened in a case stays open during the
        // compaction.
        db::Connection holder;
        switch (failure) {
        case CopyNotMade: { // a file where the work folder should be
            QFile blocker(AppDir + "backup");
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            break;
        }
        case CopyFailsCheck: { // a row that breaks its table's CHECK rule is copied as it is
            db::Connection c;
            QVERIFY(c.open(db::ConnectionParams::sqliteFile(path)));
            // The setting holds for this connection only. It lets -1 into a column that demands A
            // > 0, while a later check on another connection still finds the broken rule.
            QVERIFY(c.exec("PRAGMA ignore_check_constraints=1"));
            QVERIFY(c.exec("create table C (A int check (A > 0))"));
            QVERIFY(c.exec("insert into C values (-1)"));
            break;
        }
        case RenameFails: // a work folder on another file system: rename() cannot replace across
            // The case proves something only if the two folders are on different devices; on the
            // same one the rename would succeed.
            if (!otherDevice.isValid() || QStorageInfo(otherDevice.path()).device() == QStorageInfo(AppDir).device())
                QSKIP("no second file system for the work folder");
            QVERIFY(QFile::link(otherDevice.path(), AppDir + "backup"));
            break;
        case OpenElsewhere:
            // A second connection in the same process is enough to count as another user of the
            // file.
            QVERIFY(holder.open(db::ConnectionParams::sqliteFile(path)));
            break;
        }
        // Taken after the switch, because the case with the broken rule changes the file itself.
        const QByteArray before = fileDigest(path);
        QVERIFY(!before.isEmpty());
        const Outcome compacted = CompactDatabaseFile(path, AppDir + "backup/");
        QVERIFY(!compacted);
        QFETCH(QString, reason);
        // The start of the message shows which step stopped, so a failure at an earlier step
        // cannot pass for the one intended.
        QVERIFY2(compacted.message().startsWith(reason), qPrintable(compacted.message()));
        QCOMPARE(fileDigest(path), before);
        QVERIFY(!QFileInfo::exists(AppDir + "backup/temp.db"));
        // Ends the hold on the file before it is opened again to count the rows.
        holder.close();
        db::Connection c;
        QVERIFY(c.open(db::ConnectionParams::sqliteFile(path)));
        QCOMPARE(c.scalar("select count(*) from T").toInt(), 100);
    }

    void clearingTheServerLog_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("postgresql") << int(db::PostgreSQL) << false;
        QTest::newRow("postgresql inside a transaction fails") << int(db::PostgreSQL) << true;
    }
    void clearingTheServerLog()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, inTransaction);
        testing::AccountSet set(kind, testing::BaseData::Formal); // the log of a set as a shop has it
        db::Connection *c = &set.connection();
        if (inTransaction)
            QVERIFY(c->begin());
        // Success and an empty message must go together: outside a transaction both hold, inside
        // one neither does.
        const Outcome cleared = ClearServerLog(*c);
        QCOMPARE(cleared.ok(), !inTransaction);
        QCOMPARE(cleared.message().isEmpty(), !inTransaction);
    }
};

// The class is declared in a .cpp file, so its generated moc code has to be included here, after
// the class.
QTEST_MAIN(TestAccountSetup)
#include "tst_accountsetup.moc"
