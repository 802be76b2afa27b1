/*
 * Tests backups from the file's name to the restored set, on embedded and server databases. Most
 * tests write a backup, add rows to PAIRS afterwards and restore; the row count then tells whether
 * the set was replaced or left alone. The test program also serves as its own child: started with
 * RestoreWorkerSwitch it runs a single restore, which the parent can kill midway. Further tests
 * cover damaged files, foreign objects, writers and other users in the set, the server tools'
 * password file and the deletion of logged files. After restores the tests also look for leftover
 * databases or files.
 */
#include "accountsets/Backups.h"
#include "core/DataModule.h"
#include "core/SearchIndex.h"
#include "core/SetPresence.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"
#include "testing/Workstations.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {

// A set with its option row and a table of pairs: every transaction adds two rows, so a
// consistent copy always holds an even number (a table of the test's own: no account table has that rule).
void prepare(testing::AccountSet &set)
{
    set.insert("GG_XTBL", {{"DWMC", "测试公司"}, {"SoftVersion", "Ver18.0312"}, {"QYBJ", "F"}});
    QVERIFY(set.connection().exec("create table PAIRS (N int)"));
    // PAIRS was made by plain SQL behind the connection's back, so what the connection remembers
    // of the schema is dropped.
    set.connection().invalidateSchema();
}

int pairRows(db::Connection &c)
{
    return c.scalar("select count(*) from PAIRS").toInt();
}

QString backupPath(const QString &name = "测试帐套(20240305).bak")
{
    QDir().mkpath(DefaultBackupFolder());
    return DefaultBackupFolder() + name;
}

// The set with two pairs in its backup and two more added after it; the backup's path.
QString backedUpWithLaterRows(testing::AccountSet &set)
{
    // Leaves four rows in the set and two in the backup, so callers read 2 as restored and 4 as
    // untouched. The log row is added after the file is written, so the backup does not contain
    // it.
    prepare(set);
    db::Connection &c = set.connection();
    const QString path = backupPath();
    if (!c.exec("insert into PAIRS values (1), (2)") || !WriteBackupFile(c, path, CurrentAccountSet) || !AddBackupLog(c, path)
        || !c.exec("insert into PAIRS values (3), (4)"))
        qFatal("no backup: %s", qPrintable(c.lastError()));
    return path;
}

// Writes a file in the backup format around the given database part (header fields as given).
void writeCrafted(const QString &path, int kind, const QByteArray &payload)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The checksum and the size are computed from the payload itself, so the header is consistent
    // and a refusal must come from the kind or the content. An empty line separates the header
    // from the payload.
    const QByteArray sha = QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex();
    file.write("KVBAK 1\nkind=" + QByteArray::number(kind) + "\nset=x\ntime=2024-03-05T10:00:00\nprogram=Ver18.0312\nsoftversion=\nsha256=" + sha
               + "\nsize=" + QByteArray::number(payload.size()) + "\n\n" + payload);
}

// Databases of the server whose name begins with the set's: a restore leaves no extra one behind.
QStringList serverDatabasesOf(db::Connection &c)
{
    QStringList names;
    // The pattern is the set's name followed by anything, so it finds the set itself and databases
    // named after it. A clean result is a list with exactly one name.
    c.forEachRow("select datname from pg_database where datname like :n order by datname",
                 db::Params{{"n", QString(c.params().database + "%")}}, [&](const db::Row &row) { names << row.value(0).toString(); });
    return names;
}

const char *const RestoreWorkerSwitch = "--restore-worker";

// The child: restores the backup into the set when told to go, unless it is killed first;
// "restored" or the failure on its output.
int runRestoreWorker(int argc, char **argv)
{
    QApplication app(argc, argv); // the server kind's restore shows its waiting window
    const QStringList args = QCoreApplication::arguments();
    testing::ProgramFolder folder;
    db::Connection connection;
    // The arguments after the program name and the switch at 1 are the connection's, from 2 to 7,
    // and then the backup's path at 8. AwaitStart comes after the opening, so the time taken to
    // connect stays outside the parent's clock.
    if (!connection.open(testing::ConnectionFromArguments(args, 2)) || !testing::AwaitStart())
        return 2;
    const Outcome restored = RestoreBackupFile(connection, args.value(8));
    // The exit code is 0 for a refused restore too; the parent tells success by the printed word.
    std::printf("%s\n", restored ? "restored" : qPrintable(restored.message()));
    return 0;
}

// The set after a restore that may have been killed: it opens, the embedded file passes its
// integrity check, and it holds its rows either as they were or as the backup has them.
void checkWholeSet(testing::AccountSet &set, int rowsBefore, int rowsBackedUp, bool &restored)
{
    db::Connection &c = set.connection();
    // The caller closed this connection before the child ran, so it has to be opened again here.
    QVERIFY2(c.open(set.database().params()), qPrintable(c.lastError()));
    if (c.isSQLite())
        QCOMPARE(set.scalar("pragma integrity_check").toString(), QString("ok"));
    QCOMPARE(set.scalar("select DWMC from GG_XTBL").toString(), QString("测试公司"));
    const int rows = pairRows(c);
    // A count between or outside the two values would mean a set that is partly restored.
    QVERIFY2(rows == rowsBefore || rows == rowsBackedUp, qPrintable(QString::number(rows)));
    // Set only when every check has passed. A failed QVERIFY leaves this function early and the
    // flag keeps its old value, so callers in a loop must ask QTest::currentTestFailed.
    restored = rows == rowsBackedUp;
}

// Until the server has dropped the connections of a killed program to the set.
void awaitNoConnections(db::ConnectionParams params)
{
    const QString database = params.database;
    // Counts from the postgres database, because a connection to the set itself would be counted
    // and the number would not reach zero.
    params.database = QStringLiteral("postgres");
    db::Connection maintenance;
    if (!maintenance.open(params))
        qFatal("no maintenance connection: %s", qPrintable(maintenance.lastError()));
    // A closed or killed client's server process leaves on its own time; on a loaded machine
    // that can take seconds.
    for (int tries = 0; tries < 600; ++tries) {
        if (maintenance.scalar("select count(*) from pg_stat_activity where datname = :d", {{"d", database}}).toInt() == 0)
            return;
        QThread::msleep(50);
    }
    maintenance.forEachRow("select pid, state, query from pg_stat_activity where datname = :d", {{"d", database}},
                           [](const db::Row &row) {
                               qWarning("still in the set: %s %s %s", qPrintable(row.value(0).toString()),
                                        qPrintable(row.value(1).toString()), qPrintable(row.value(2).toString()));
                           });
}

} // namespace

class TestBackups : public QObject {
    Q_OBJECT

private slots:
    void namesAndFolders_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // The results are computed here, while the program folder and the mount table exist, and
        // stored as plain text. The test function only compares and does not need either of them.
        testing::ProgramFolder folder;
        QTemporaryDir dir;
        const QString mounts = dir.filePath("mounts");
        QFile table(mounts);
        QVERIFY(table.open(QIODevice::WriteOnly));
        // A mount table writes a space as \040, so the first entry is mounted at "/mnt/srv1 bak"
        // and the expected folder has a real space.
        table.write("//srv1/bak /mnt/srv1\\040bak cifs rw 0 0\n/dev/sda1 / ext4 rw 0 0\n");
        table.close();
        QTest::newRow("file name") << DefaultBackupFileName("总店", QDate(2024, 3, 5)) << "总店(20240305).bak";
        QTest::newRow("typed folder") << LocalBackupFolder("/srv/bak") << "/srv/bak/";
        QTest::newRow("typed folder with slash") << LocalBackupFolder("/srv/bak/") << "/srv/bak/";
        QTest::newRow("empty folder") << LocalBackupFolder("  ") << AppDir + "backup/";
        // The server is asked for in capitals but listed in small letters: the comparison must
        // ignore case. A share that is not in the table gives the plain network path instead, as
        // the next row shows.
        QTest::newRow("mounted share") << RemoteBackupFolder("SRV1", "bak", mounts) << "/mnt/srv1 bak/";
        QTest::newRow("share not mounted") << RemoteBackupFolder("srv1", "other", mounts) << "//srv1/other/";
    }
    void namesAndFolders()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void backupAndRestoreRoundTrip_data() { testing::addKindRows(); }
    void backupAndRestoreRoundTrip()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        const QString path = backedUpWithLaterRows(set);
        db::Connection &c = set.connection();
        const Result<BackupHeader> header = ReadBackupFile(path);
        VERIFY_OK(header);
        QCOMPARE(header->kind, kind);
        QCOMPARE(header->accountSet, CurrentAccountSet);
        QCOMPARE(header->softVersion, QString("Ver18.0312"));

        // The set now has two log rows and the backup holds neither, since even its own row was
        // added after the file was written. Two rows after the restore therefore prove that the
        // log was carried over.
        VERIFY_OK(AddBackupLog(c, DefaultBackupFolder() + "later.bak")); // made after the backup
        VERIFY_OK(RestoreBackupFile(c, path));
        QVERIFY(c.isOpen());
        QCOMPARE(pairRows(c), 2);
        // The log of the replaced set stays: both rows, also the one the backup cannot know.
        QCOMPARE(set.scalar("select count(*) from GG_LOG_BF").toInt(), 2);
        // The restore builds its result beside the set before swapping it in: another database on
        // the server, a file ending in .restore for the embedded kind. Neither may remain.
        if (kind == db::PostgreSQL)
            QCOMPARE(serverDatabasesOf(c), QStringList{c.params().database});
        else
            QVERIFY(!QFileInfo::exists(c.params().filePath + ".restore"));
    }

    // A file the restore must refuse leaves the set exactly as it was.
    void refusedRestoreChangesNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            QTest::newRow(qPrintable(k + "text file")) << kind << "text" << "不是本系统的备份文件";
            QTest::newRow(qPrintable(k + "cut off")) << kind << "truncate" << "已损坏或不完整";
            QTest::newRow(qPrintable(k + "a byte changed")) << kind << "flip" << "已损坏或不完整";
            QTest::newRow(qPrintable(k + "other kind"))
                << kind << "otherkind"
                << (kind == db::SQLite ? "备份文件是服务器帐套的备份，不能恢复到嵌入式帐套" : "备份文件是嵌入式帐套的备份，不能恢复到服务器帐套");
            QTest::newRow(qPrintable(k + "stopped before the swap")) << kind << "interrupt" << "中断";
        }
    }
    void refusedRestoreChangesNothing()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        testing::AccountSet set(kind);
        const QString path = backedUpWithLaterRows(set);
        db::Connection &c = set.connection();
        QFile file(path);
        if (damage == "text") {
            // Opening with WriteOnly empties the file first, so nothing of the real backup is left
            // behind this text.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("这不是备份文件\n");
        } else if (damage == "truncate") {
            QVERIFY(file.resize(file.size() - 100));
        } else if (damage == "flip") {
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(file.size() - 10));
            // peek does not move the position, so the write below replaces the very byte that was
            // read. XOR with a value other than zero is certain to change it, while the file's
            // size stays the same.
            const char byte = file.peek(1).at(0);
            file.write(QByteArray(1, char(byte ^ 0x5a)));
        } else if (damage == "otherkind") {
            // The payload starts as a database of the other kind would. The length 16 takes in the
            // literal's closing zero byte, which belongs to the SQLite file header after its 15
            // visible characters.
            writeCrafted(path, kind == db::SQLite ? db::PostgreSQL : db::SQLite,
                         kind == db::SQLite ? QByteArray("PGDMP rest") : QByteArray("SQLite format 3", 16) + "rest");
        }
        file.close();
        if (damage == "interrupt")
            BeforeRestoreSwap = [] { return Outcome::failure("恢复被中断"); };
        const Outcome restored = RestoreBackupFile(c, path);
        // The hook is a global: left set, it would stop the restores of the tests that follow.
        BeforeRestoreSwap = nullptr;
        QVERIFY(!restored);
        QVERIFY2(restored.message().contains(reason), qPrintable(restored.message()));
        QVERIFY(c.isOpen());
        // Four rows, the two from before the backup and the two added after it, show that the set
        // was not replaced.
        QCOMPARE(pairRows(c), 4);
        if (kind == db::PostgreSQL)
            QCOMPARE(serverDatabasesOf(c), QStringList{c.params().database});
        else
            QVERIFY(!QFileInfo::exists(c.params().filePath + ".restore"));
    }

    // A backup is restored only as far as the set's own tables go: code, views and tables the
    // set does not know refuse it and leave the set as it was; the search indexes' triggers are
    // the program's own, made afresh whatever the file held. On the server kind the restoring
    // login has no superuser rights.
    void restoreBringsOnlyTheSetsObjects_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("beforeBackup");
        QTest::addColumn<QStringList>("afterBackup");
        QTest::addColumn<QString>("reason"); // empty: restored
        const QString foreign = "备份文件中含有帐套以外的对象，未恢复：";
        // The common tail of two triggers: one under a name of its own, which must be refused, and
        // one under a search index trigger's name, which is replaced on restoring.
        const QString zeroing = "after update of SH on XSD_ZB begin update BM_WLDW set YINSYE = 0; end";
        QTest::newRow("sqlite: a trigger zeroing receivables on approval")
            << int(db::SQLite) << QStringList{"create trigger ZERO_RECEIVABLES " + zeroing} << QStringList{"drop trigger ZERO_RECEIVABLES"}
            << foreign + "trigger ZERO_RECEIVABLES";
        QTest::newRow("sqlite: a view") << int(db::SQLite) << QStringList{"create view ALL_GOODS as select * from BM_SP"}
                                        << QStringList{"drop view ALL_GOODS"} << foreign + "view ALL_GOODS";
        // EXTRA is made here on purpose: the case is a table that no dictionary defines.
        QTest::newRow("sqlite: a table the set does not know")
            << int(db::SQLite) << QStringList{"create table EXTRA (N int)"} << QStringList{"drop table EXTRA"} << foreign + "table EXTRA";
        QTest::newRow("sqlite: the search index's trigger rewritten")
            << int(db::SQLite) << QStringList{"drop trigger BM_SP_SEARCH_INSERT", "create trigger BM_SP_SEARCH_INSERT " + zeroing}
            << QStringList{} << QString();
        // The function would write a file through the server; PAIRS is empty while the check is
        // added, so it never runs here.
        const QString shell = "create function %1(n integer) returns boolean language plpgsql as $$ begin "
                              "copy (select 1) to program 'touch %2'; return true; end $$";
        QTest::newRow("postgresql: a check calling a function")
            << int(db::PostgreSQL) << QStringList{shell.arg("EVIL"), "alter table PAIRS add constraint PAIRS_EVIL check (EVIL(N))"}
            << QStringList{"alter table PAIRS drop constraint PAIRS_EVIL", "drop function EVIL"} << foreign + "FUNCTION evil(";
        // The name is the program's own, but this function takes an integer argument. A familiar
        // name must not be enough to let it through.
        QTest::newRow("postgresql: the function under the search index's name")
            << int(db::PostgreSQL)
            << QStringList{shell.arg("BM_SP_SEARCH_PAIRS"), "alter table PAIRS add constraint PAIRS_EVIL check (BM_SP_SEARCH_PAIRS(N))"}
            << QStringList{"alter table PAIRS drop constraint PAIRS_EVIL", "drop function BM_SP_SEARCH_PAIRS(integer)"}
            << "bm_sp_search_pairs";
        // Nothing is foreign by definition here, as the check calls a function of the server
        // itself. The refusal comes from the restoring login's lack of rights, so only the
        // function's name is expected in the message.
        QTest::newRow("postgresql: a check calling what only a superuser may")
            << int(db::PostgreSQL) << QStringList{"alter table PAIRS add constraint PAIRS_RELOAD check (pg_reload_conf())"}
            << QStringList{} << "pg_reload_conf";
        QTest::newRow("postgresql: an ordinary backup") << int(db::PostgreSQL) << QStringList{} << QStringList{} << QString();
    }
    void restoreBringsOnlyTheSetsObjects()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QStringList, beforeBackup);
        QFETCH(QStringList, afterBackup);
        QFETCH(QString, reason);
        QTemporaryDir markerFolder; // written by the server's own user, were the function run
        // The database server runs under another user, which could not write into a private
        // temporary folder. Without this, a missing marker would prove nothing.
        QFile::setPermissions(markerFolder.path(), QFileDevice::Permissions(0x7777));
        const QString marker = markerFolder.filePath("ran");
        testing::AccountSet set(kind);
        prepare(set);
        db::Connection &c = set.connection();
        VERIFY_OK(CreateSearchIndexes(c)); // as the opening of a set makes them
        for (const QString &sql : beforeBackup)
            QVERIFY2(c.exec(QString(sql).replace("%2", marker)), qPrintable(c.lastError()));
        const QString path = backupPath();
        // Two rows before the backup and two after it, so the count at the end tells a restored
        // set from an untouched one.
        QVERIFY(c.exec("insert into PAIRS values (1), (2)"));
        VERIFY_OK(WriteBackupFile(c, path, CurrentAccountSet));
        // Takes the foreign objects out of the set again, so whatever turns up after the restore
        // must have come from the file.
        for (const QString &sql : afterBackup)
            QVERIFY2(c.exec(sql), qPrintable(c.lastError()));
        QVERIFY(c.exec("insert into PAIRS values (3), (4)"));
        c.invalidateSchema();
        QFile::remove(marker); // the set's own inserts ran the function

        const Outcome restored = RestoreBackupFile(c, path);
        QVERIFY(c.isOpen());
        // Checked for refused and accepted files alike: the marker would exist if the restore had
        // run the function, even if it had then failed.
        QVERIFY(!QFileInfo::exists(marker));
        if (kind == db::PostgreSQL) {
            QCOMPARE(serverDatabasesOf(c), QStringList{c.params().database});
            // A login made for the restore is looked for under the set's name as well and must be
            // gone, whatever the outcome.
            QCOMPARE(set.scalar("select count(*) from pg_roles where rolname like :n", {{"n", QString(c.params().database + "%")}}).toInt(), 0);
        }
        if (!reason.isEmpty()) {
            QVERIFY(!restored);
            QVERIFY2(restored.message().contains(reason), qPrintable(restored.message()));
            QCOMPARE(pairRows(c), 4);
            return;
        }
        VERIFY_OK(restored);
        QCOMPARE(pairRows(c), 2);
        if (kind == db::SQLite) {
            // The backup holds the rewritten trigger under this name. The restored one must not
            // mention the column the rewritten one sets to zero.
            QVERIFY(!set.scalar("select sql from sqlite_master where name = 'BM_SP_SEARCH_INSERT'").toString().contains("YINSYE"));
        } else {
            // The tables must belong to the set's login and not to a login that existed only for
            // the restore.
            QCOMPARE(set.scalar("select tableowner from pg_tables where tablename = 'gg_xtbl'").toString(), c.params().login);
            QCOMPARE(set.scalar("select count(*) from pg_trigger where tgname = 'bm_sp_search_pairs'").toInt(), 1);
        }
    }

    // A restore whose program is killed (SIGKILL) at a random moment leaves the set whole: as it
    // was, or as the backup has it, never between; a later restore clears what the killed ones
    // left beside the set.
    void restoreKilledAtRandomMoments_data() { testing::addKindRows(); }
    void restoreKilledAtRandomMoments()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        db::Connection &c = set.connection();
        // Writes 20000 rows in one recursive query, so the restore takes long enough for kills to
        // land at different stages.
        QVERIFY(c.exec("insert into PAIRS (N) with recursive c(n) as (select 1 union all select n + 1 from c where n < 20000) select n from c"));
        const QString path = backupPath();
        VERIFY_OK(WriteBackupFile(c, path, CurrentAccountSet));
        const int backedUp = pairRows(c);
        const db::ConnectionParams params = set.database().params();
        QTemporaryDir childTemp; // the children's temporary folder: what a killed one leaves there
        QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
        childEnvironment.insert("TMPDIR", childTemp.path());
        // Runs one restore in a child and returns its time in milliseconds and whether it was
        // killed. A negative killAfterMs lets it run to its end.
        const auto runRestore = [&](int killAfterMs) {
            c.close(); // the child is the only program in the set
            if (kind == db::PostgreSQL)
                awaitNoConnections(params);
            QProcess child;
            child.setProcessEnvironment(childEnvironment);
            child.start(QCoreApplication::applicationFilePath(), QStringList{RestoreWorkerSwitch} + testing::ConnectionArguments(params) + QStringList{path});
            // The clock starts only after the child reports ready, so program start and connecting
            // do not count towards the measured time or the moment of the kill.
            if (!child.waitForReadyRead(20000) || child.readLine().trimmed() != "ready")
                qFatal("restore worker not ready: %s", child.readAllStandardError().constData());
            QElapsedTimer clock;
            clock.start();
            child.write("go\n");
            // waitForFinished returns false when the time runs out first, and only then is the
            // child killed. A child that finishes earlier is left as it ended.
            if (killAfterMs >= 0 && !child.waitForFinished(killAfterMs))
                child.kill(); // SIGKILL
            if (child.state() != QProcess::NotRunning && !child.waitForFinished(60000))
                qFatal("restore worker stalled");
            // Qt reports a process ended by a signal as CrashExit, which is how a kill is told
            // from a restore that ended by itself.
            const bool killed = child.exitStatus() == QProcess::CrashExit;
            const QByteArray said = child.readAllStandardOutput().trimmed();
            // A restore that was neither killed nor successful is only reported here, with the
            // sessions still in the set; the caller's checks decide on failure.
            if (!killed && said != "restored") {
                qWarning("restore worker: %s %s", said.constData(), child.readAllStandardError().constData());
                if (kind == db::PostgreSQL) {
                    db::ConnectionParams m = params;
                    m.database = "postgres";
                    db::Connection maintenance;
                    maintenance.open(m);
                    maintenance.forEachRow("select pid, backend_type, application_name, state, query from pg_stat_activity where datname = :d",
                                           {{"d", params.database}}, [](const db::Row &row) {
                                               qWarning("in the set: %s %s %s %s %s", qPrintable(row.value(0).toString()),
                                                        qPrintable(row.value(1).toString()), qPrintable(row.value(2).toString()),
                                                        qPrintable(row.value(3).toString()), qPrintable(row.value(4).toString()));
                                           });
                }
            }
            return std::pair{clock.elapsed(), killed};
        };
        const QString addTwo = "insert into PAIRS values (1), (2)";
        QVERIFY(c.exec(addTwo));
        bool restored = false;
        // A full restore gives the time scale for the kills, and shows that an undisturbed run
        // brings back the backup's rows.
        const qint64 duration = runRestore(-1).first;
        checkWholeSet(set, backedUp + 2, backedUp, restored);
        QVERIFY(restored);
        int interrupted = 0;
        for (int run = 0; run < 20; ++run) {
            // After a completed restore the set equals the backup and the two outcomes could not
            // be told apart. Two extra rows make it 20002 against 20000 again; after an
            // interrupted run they are still there.
            if (restored)
                QVERIFY(c.exec(addTwo)); // the set differs from the backup again
            // One moment in each twentieth of the restore's time, at random within it.
            const double at = (run + QRandomGenerator::global()->generateDouble()) / 20;
            // In run 3 with a random 0.5 this is 3.5 / 20 = 0.175 of the time, so a restore of 400
            // ms is killed after 70 ms.
            const bool killed = runRestore(int(at * double(duration))).second;
            checkWholeSet(set, backedUp + 2, backedUp, restored);
            // A failed check inside checkWholeSet ends only that function, so the loop has to stop
            // itself.
            if (QTest::currentTestFailed())
                return;
            // A killed run may still have restored, if the kill came after the swap. A run that
            // ended by itself has no such choice and must have restored.
            QVERIFY2(restored || killed, qPrintable(QString("run %1: a restore that was not killed changed nothing").arg(run)));
            interrupted += restored ? 0 : 1;
        }
        // If every child had finished before its kill, the loop would have proved nothing about
        // interruption.
        QVERIFY2(interrupted > 0, "no kill landed before the restore ended");
        // No password file and no dump in the shared temporary folder: they went to the killed
        // run's own folder, which the next start sweeps.
        QCOMPARE(QDir(childTemp.path()).entryList({"kv-*"}, QDir::Files | QDir::Hidden), QStringList());
        // One undisturbed run after all the kills must succeed in spite of their leftovers and
        // clear them away.
        runRestore(-1);
        checkWholeSet(set, backedUp + 2, backedUp, restored);
        QVERIFY(restored);
        if (kind == db::PostgreSQL)
            QCOMPARE(serverDatabasesOf(c), QStringList{c.params().database});
        else
            QVERIFY(!QFileInfo::exists(c.params().filePath + ".restore"));
    }

    // Another connection keeps adding pairs while the backup runs: the backup holds whole pairs.
    void backupDuringInsertsIsConsistent_data() { testing::addKindRows(); }
    void backupDuringInsertsIsConsistent()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        db::Connection &c = set.connection();
        QVERIFY(c.exec("insert into PAIRS values (0), (0)"));
        std::atomic<bool> stop{false};
        std::atomic<int> written{0};
        const db::ConnectionParams params = set.database().params();
        std::thread inserter([&] {
            db::Connection other;
            if (!other.open(params))
                return;
            while (!stop) {
                // The two inserts share one transaction, so a reader that sees a consistent state
                // finds an even number of rows.
                other.begin();
                other.exec("insert into PAIRS values (1)");
                other.exec("insert into PAIRS values (2)");
                other.commit();
                ++written;
            }
        });
        // Waits for five committed transactions. With the first two rows the backup must then hold
        // at least 2 + 5 * 2 = 12, the lower limit checked at the end.
        while (written < 5)
            QThread::msleep(5);
        const QString path = backupPath();
        const Outcome backedUp = WriteBackupFile(c, path, CurrentAccountSet);
        // The thread is stopped and joined before the result is checked: a failing check returns
        // at once, and destroying a thread that was not joined ends the program. The join also
        // closes the other connection before the restore.
        stop = true;
        inserter.join();
        VERIFY_OK(backedUp);
        // Counted when the inserts are over, so it is the upper limit for what the backup can
        // hold.
        const int before = pairRows(c);
        VERIFY_OK(RestoreBackupFile(c, path));
        const int restored = pairRows(c);
        QVERIFY2(restored % 2 == 0, qPrintable(QString::number(restored)));
        QVERIFY(restored >= 12 && restored <= before);
    }

    // Another program in the set: the restore is refused.
    void restoreRefusedWhileOthersWork_data() { testing::addKindRows(); }
    void restoreRefusedWhileOthersWork()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        db::Connection &c = set.connection();
        const QString path = backupPath();
        VERIFY_OK(WriteBackupFile(c, path, CurrentAccountSet));
        // The counter-check: with only this program in the set the answer must be no, so its own
        // connection is not taken for another user.
        Result<bool> others = OthersInAccountSet(c);
        VERIFY_OK(others);
        QVERIFY(!others.value());

        QProcess other;
        if (kind == db::SQLite) {
            HoldSetPresence(c.params().filePath);
            // The other program takes a shared lock on the set's presence file and prints only
            // once it has it, so the first output means that the set is in use.
            other.start("python3", {"-c", "import fcntl,sys,time; f=open(sys.argv[1],'a+'); fcntl.lockf(f, fcntl.LOCK_SH); "
                                          "print('in', flush=True); time.sleep(60)",
                                    SetPresencePath(c.params().filePath)});
        } else {
            const db::ConnectionParams p = c.params();
            // The server text holds host and port separated by a comma: "dbhost,5432" gives -h
            // dbhost and -p 5432. The session stays open through pg_sleep.
            other.start("psql", {"-h", p.server.section(',', 0, 0), "-p", p.server.section(',', 1, 1), "-U", p.login, "-d", p.database,
                                 "-c", "select 'in'", "-c", "select pg_sleep(60)"});
        }
        QVERIFY(other.waitForReadyRead(20000));
        others = OthersInAccountSet(c);
        VERIFY_OK(others);
        QVERIFY(others.value());
        const Outcome restored = RestoreBackupFile(c, path);
        QVERIFY(!restored);
        QVERIFY2(restored.message().contains("其他用户正在使用"), qPrintable(restored.message()));
        other.kill();
        other.waitForFinished();
    }

    // The server tools get the password only through the private password file.
    void noPasswordInTheToolsArgumentsOrEnvironment()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::AccountSet set(db::PostgreSQL);
        prepare(set);
        QTemporaryDir tools;
        const QString seen = tools.filePath("seen");
        QFile script(tools.filePath("pg_dump"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "{ printf '%s\\n' \"$@\"; env; } > '" + seen.toUtf8() + "'\n"
                     "stat -c %a \"$PGPASSFILE\" > '" + seen.toUtf8() + ".mode'\n"
                     "cp \"$PGPASSFILE\" '" + seen.toUtf8() + ".pass'\n"
                     "for a; do case $a in --file=*) printf 'PGDMP fake' > \"${a#--file=}\";; esac; done\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        // The script's folder goes to the front of PATH, so it is found before the real pg_dump.
        qputenv("PATH", tools.path().toUtf8() + ":" + path);
        // Set in this program's own environment to check that the tool does not inherit it.
        qputenv("PGPASSWORD", "inherited-secret");
        db::ConnectionParams params = set.database().params();
        // The colon matters: it separates the fields in a password file and must appear there with
        // a backslash in front, as the last check expects.
        params.password = "s3cret:pw";
        db::Connection c;
        QVERIFY(c.open(params));
        const Outcome written = WriteBackupFile(c, backupPath(), CurrentAccountSet);
        // PATH and the variable are put back before the result is checked, because a failing check
        // returns at once and later tests would run with the script.
        qputenv("PATH", path);
        qunsetenv("PGPASSWORD");
        VERIFY_OK(written);
        QFile record(seen), mode(seen + ".mode"), pass(seen + ".pass");
        QVERIFY(record.open(QIODevice::ReadOnly) && mode.open(QIODevice::ReadOnly) && pass.open(QIODevice::ReadOnly));
        const QByteArray argumentsAndEnvironment = record.readAll();
        // Searches for the part before the colon, which reads the same whether or not the password
        // was escaped.
        QVERIFY(!argumentsAndEnvironment.contains("s3cret"));
        QVERIFY(!argumentsAndEnvironment.contains("PGPASSWORD"));
        QVERIFY(argumentsAndEnvironment.contains("PGPASSFILE="));
        QCOMPARE(mode.readAll().trimmed(), QByteArray("600"));
        QVERIFY(pass.readAll().trimmed().endsWith(QByteArray(":" + params.login.toUtf8() + ":s3cret\\:pw")));
    }

    void deletingLogsRemovesOnlyBackupFilesInTheFolders()
    {
        testing::AccountSet set(db::SQLite);
        prepare(set);
        db::Connection &c = set.connection();
        QTemporaryDir elsewhere;
        // Four cases: a backup in the folder, one that is not chosen, one in another folder, and a
        // file in the folder without the .bak ending.
        const QString inside = backupPath("a.bak"), kept = backupPath("b.bak"), outside = elsewhere.filePath("c.bak"),
                      notBackup = backupPath("notes.txt");
        for (const QString &file : {inside, kept, outside, notBackup}) {
            QFile f(file);
            // Opening for writing creates the files empty. The first is deleted all the same, so
            // name and folder decide, not the content.
            QVERIFY(f.open(QIODevice::WriteOnly));
            VERIFY_OK(AddBackupLog(c, file));
        }
        Result<QList<BackupLogRow>> rows = LoadBackupLog(c);
        VERIFY_OK(rows);
        QList<BackupLogRow> chosen;
        for (const BackupLogRow &row : rows.value())
            if (row.file != kept)
                chosen << row;
        // The result lists the chosen files that were not deleted. It is sorted before comparing,
        // so the test does not depend on its order.
        const Result<QStringList> left = DeleteBackupLogs(c, chosen, {DefaultBackupFolder()});
        VERIFY_OK(left);
        QStringList leftFiles = left.value();
        leftFiles.sort();
        QStringList expected{outside, notBackup};
        expected.sort();
        QCOMPARE(leftFiles, expected);
        QVERIFY(!QFileInfo::exists(inside));
        QVERIFY(QFileInfo::exists(kept) && QFileInfo::exists(outside) && QFileInfo::exists(notBackup));
        rows = LoadBackupLog(c);
        // The log rows of all chosen entries are gone, also where the file itself was left; only
        // the row that was not chosen remains.
        QCOMPARE(rows->size(), 1);
        QCOMPARE(rows->first().file, kept);
    }
};

int main(int argc, char **argv)
{
    // Must come before the QApplication and qExec: the worker makes its own application object,
    // and the test runner would take the switch for one of its own options.
    if (argc > 1 && qstrcmp(argv[1], RestoreWorkerSwitch) == 0)
        return runRestoreWorker(argc, argv);
    QApplication app(argc, argv);
    TestBackups test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_backups.moc"
