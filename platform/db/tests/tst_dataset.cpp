// The database layer sits below the data dictionary: its tests make tables of their own, each shaped for the case.
#include "platform/db/Dataset.h"
#include "platform/db/DatasetModel.h"
#include "testing/TestDb.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace db;

namespace {

// The %1 stands for the type of the date column, which differs by kind. SL and DJ keep four
// decimals and JE two, and the key is the pair (ID, XH), so a second row with ID X1 and XH 3 is an
// error the database itself raises.
const char *const CreateLines =
    "create table XSD_MX (ID varchar(20) not null, XH int not null, SPBM varchar(20), SPMC varchar(60), "
    "SL numeric(16,4), DJ numeric(16,4), JE numeric(16,2), RQ %1, constraint XSD_MX_INDEX primary key (ID, XH))";

// Leaves the table empty, for a test that fills it in its own way. The Qt Test macros return only
// from the function they stand in, so after a failure here the caller still runs on, with the test
// already marked as failed.
void createLinesTable(Connection &c)
{
    const QString dateType = c.isSQLite() ? "DATETIME" : "timestamp(0)";
    QVERIFY2(c.exec(QString(CreateLines).arg(dateType)), qPrintable(c.lastError()));
}

void createLines(Connection &c)
{
    createLinesTable(c);
    // Row i gets SL = i * 1.5 and JE = SL * 2.5, so the three rows hold SL 1.5, 3, 4.5 and JE
    // 3.75, 7.5, 11.25. The tests below count on these numbers, on the names 商品1 to 商品3 and on RQ
    // being 9:00 on 1, 2 and 3 January 2026.
    for (int i = 1; i <= 3; ++i)
        QVERIFY(c.exec("insert into XSD_MX (ID, XH, SPBM, SPMC, SL, DJ, JE, RQ) values ('X1', :xh, :bm, :mc, :sl, 2.5, :je, :rq)",
                       {{"xh", i}, {"bm", QString("SP%1").arg(i)}, {"mc", QString("商品%1").arg(i)}, {"sl", i * 1.5},
                        {"je", i * 3.75}, {"rq", QDateTime(QDate(2026, 1, i), QTime(9, 0))}}));
}

// The lines of the document X1 in a database two workstations hold open.
struct Workstations {
    explicit Workstations(int kind) : temp(kind), mine(temp.connect()), other(temp.connect()) { createLines(*mine); }
    // The database must stay declared before the connections: members are built in this order and
    // destroyed in reverse, so both connections are made from a living database and are gone
    // before it is.
    testing::TempDatabase temp;
    std::unique_ptr<Connection> mine, other;
};

// A pending new line of the document X1.
void appendLine(Dataset &ds, int xh)
{
    // Only the two key columns are given a value. The row is posted into the dataset but reaches
    // the table only with a later updateBatch(), so a key that collides is not noticed here.
    ds.append();
    ds["ID"].setValue("X1");
    ds["XH"].setValue(xh);
    ds.post();
}

// Reads the table itself through the given connection, not a dataset, so it shows what was really
// written. The condition is pasted into the SQL as it stands; the default 1=1 counts the whole
// table.
int count(Connection &c, const QString &where = "1=1")
{
    return c.scalar("select count(*) from XSD_MX where " + where).toInt();
}

} // namespace

// Qt Test runs a slot that has a partner named _data once for each row the partner adds; for most
// tests here the rows are the database kinds. Each run builds its own temporary database, so tests
// may change tables freely. They work mostly by editing a Dataset, saving it with updateBatch()
// and then asking the connection what the table holds. The strict field name setting is the one
// thing a test changes for the whole process, and it has to be put back.
class TestDataset : public QObject {
    Q_OBJECT
private slots:
    // Display formats of dates as the windows set them: "/" is the date separator, "-" here.
    void dateDisplayFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        // With no format of its own, a value at midnight shows the date alone, without 00:00:00.
        QTest::newRow("none, midnight") << "" << "2026-12-27";
        QTest::newRow("dashes") << "yyyy-mm-dd" << "2026-12-27";
        QTest::newRow("slashes, months") << "yyyy/MM/dd" << "2026-12-27";
        // After a year, mm means the month, so this gives 12 and not the minutes 00; minutes are
        // written nn, as in the last row.
        QTest::newRow("slashes, minutes letters") << "yyyy/mm/dd" << "2026-12-27";
        // A format that names the time shows it even at midnight, unlike the empty format.
        QTest::newRow("with the time") << "yyyy-mm-dd hh:nn:ss" << "2026-12-27 00:00:00";
    }
    void dateDisplayFormats()
    {
        QFETCH(QString, format);
        QFETCH(QString, shown);
        FieldInfo info;
        info.type = FieldType::DateTime;
        info.displayFormat = format;
        QCOMPARE(DatasetModel::displayText(info, QDateTime(QDate(2026, 12, 27), QTime(0, 0))), shown);
        QCOMPARE(DatasetModel::displayText(info, QString("2026-12-27")), shown); // as the embedded kind keeps it
    }

    void openReadAndNavigate_data() { testing::addKindRows(); }
    void openReadAndNavigate()
    {
        KV_FETCH_KIND(kind);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        createLines(*c);
        Dataset ds(c.get());
        QVERIFY2(ds.open("select * from XSD_MX where ID=:ID order by XH", {{"ID", "X1"}}), qPrintable(ds.lastError()));
        QCOMPARE(ds.recordCount(), 3);
        // Field names are found whatever their case, so SPMC and spmc are the same field.
        QVERIFY(ds.hasField("spmc") && ds.hasField("SPMC"));
        // Nothing has moved the cursor yet: open() leaves it on the first row.
        QCOMPARE(ds["spbm"].asString(), QString("SP1"));
        QCOMPARE(ds["SL"].asFloat(), 1.5);
        QCOMPARE(ds["XH"].asInteger(), 1);
        QCOMPARE(ds["RQ"].asDateTime(), QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
        QCOMPARE(ds["RQ"].asString(), QString("2026-01-01 09:00:00"));
        QCOMPARE(ds.fieldInfo(ds.fieldIndex("RQ")).type, FieldType::DateTime); // also where the kind stores text
        // The display format changes only the text shown. valueAt() still gives the full value,
        // and it counts rows from 0, while recNo() counts from 1.
        ds.fieldInfo(ds.fieldIndex("RQ")).displayFormat = "yyyy-mm-dd";
        QCOMPARE(DatasetModel::displayText(ds.fieldInfo(ds.fieldIndex("RQ")), ds.valueAt(0, ds.fieldIndex("RQ"))), QString("2026-01-01"));

        QStringList seen;
        // eof() turns true only when next() is called on the last row, so the body still sees SP3.
        // The backward loop works the same way: bof() comes only after prior() on the first row.
        for (ds.first(); !ds.eof(); ds.next())
            seen << ds["SPBM"].asString();
        QCOMPARE(seen, QStringList({"SP1", "SP2", "SP3"}));
        seen.clear();
        for (ds.last(); !ds.bof(); ds.prior())
            seen << ds["SPBM"].asString();
        QCOMPARE(seen, QStringList({"SP3", "SP2", "SP1"}));

        QVERIFY(ds.locate("SPMC", {"商品2"}));
        QCOMPARE(ds.recNo(), 2);
        // Several key fields are separated by semicolons, and the values are matched to them in
        // the same order.
        QVERIFY(ds.locate("ID;XH", {"X1", 3}));
        QCOMPARE(ds["SPBM"].asString(), QString("SP3"));
        // With both flags on, the lower-case beginning "sp" is enough to match SP1. All three rows
        // would match, and the first one is taken.
        QVERIFY(ds.locate("spbm", {"sp"}, true, true));
        QCOMPARE(ds.recNo(), 1);
        QVERIFY(!ds.locate("SPBM", {"none"}));

        ds.fieldInfo(ds.fieldIndex("SL")).decimals = 2;
        ds.fieldInfo(ds.fieldIndex("SL")).displayLabel = "数量";
        QVERIFY(ds.requery()); // what the window set on the fields stays
        QCOMPARE(ds.fieldInfo(ds.fieldIndex("SL")).decimals, 2);
        QCOMPARE(ds.fieldInfo(ds.fieldIndex("SL")).label(), QString("数量"));
        QCOMPARE(ds.recNo(), 1);

        // The cursor does not follow the row it was on: it stood on XH 1 and is now on XH 3, which
        // has the largest JE, 11.25.
        ds.setSort("JE desc");
        QCOMPARE(ds["XH"].asInteger(), 3);
        // Keeps SL 3 and 4.5 and drops 1.5. recordCount() counts only the rows that pass the
        // filter.
        ds.setFilter([](const RowView &r) { return r.number("SL") > 2; });
        QCOMPARE(ds.recordCount(), 2);
        ds.clearFilter();
        ds.setSort({});
        QCOMPARE(ds.recordCount(), 3);
    }

    void updateBatchWritesEveryKindOfChange_data() { testing::addKindRows(); }
    void updateBatchWritesEveryKindOfChange()
    {
        KV_FETCH_KIND(kind);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        createLines(*c);
        Dataset ds(c.get());
        // EXTRA is no column of the table, so the batch has to leave it out of its statements. No
        // table name is given to the dataset apart from the one in this select.
        QVERIFY(ds.open("select a.*, 'joined' as EXTRA from XSD_MX a where ID='X1' order by XH"));
        QVERIFY(!ds.hasUnsavedChanges());
        ds.first();
        ds["SL"].setValue(10.0);          // auto edit
        // A plain date in a date and time column counts as midnight of that day.
        ds["RQ"].setValue(QDate(2026, 2, 1));
        QVERIFY(ds.post());
        QCOMPARE(ds.rowState(), RowState::Modified);
        ds.next();
        // The cursor is on XH 2 here; the row leaves the dataset now and the table only with the
        // batch.
        QVERIFY(ds.remove());
        QVERIFY(ds.append());
        ds["ID"].setValue("X1");
        ds["XH"].setValue(9);
        ds["SPBM"].setValue("SP9");
        // Both kinds of quote are in the text, so the save fails or stores something else if the
        // value is ever pasted into the SQL unescaped.
        ds["SPMC"].setValue("新'商品\"");
        QVERIFY(ds.post());
        QVERIFY(ds.hasUnsavedChanges());
        QVERIFY2(ds.updateBatch(), qPrintable(ds.lastError()));
        QVERIFY(!ds.hasUnsavedChanges());

        // Three rows, less XH 2, plus XH 9.
        QCOMPARE(count(*c), 3);
        QCOMPARE(c->scalar("select SL from XSD_MX where XH=1").toDouble(), 10.0);
        // Only XH 1 was moved to February. XH 3 is still in January, and the new row has no date.
        QCOMPARE(c->scalar("select count(*) from XSD_MX where RQ >= :d", {{"d", QDate(2026, 2, 1)}}).toInt(), 1);
        QCOMPARE(count(*c, "XH=2"), 0);
        QCOMPARE(c->scalar("select SPMC from XSD_MX where XH=9").toString(), QString("新'商品\""));
        // A second batch sees the written state as its originals.
        ds.first();
        ds["SL"].setValue(11.0);
        // The edit was not posted: updateBatch() posts it itself. It passes only if the dataset
        // now takes 10.0 as the original of SL, since 1.5 is no longer in the table.
        QVERIFY2(ds.updateBatch(), qPrintable(ds.lastError()));
        QCOMPARE(c->scalar("select SL from XSD_MX where XH=1").toDouble(), 11.0);
    }

    // A row keeps what it was loaded with through several edits: a cancel takes back only the
    // edit it ends, a value set back makes no change, and the batch tests the loaded values, so
    // another workstation's change in between is still seen.
    void editsKeepTheLoadedValues_data() { testing::addKindRows(); }
    void editsKeepTheLoadedValues()
    {
        KV_FETCH_KIND(kind);
        Workstations at(kind);
        auto &mine = at.mine;
        auto &other = at.other;
        Dataset ds(mine.get());
        QVERIFY(ds.open("select * from XSD_MX order by XH"));
        ds["SL"].setValue(10.0);
        ds["SL"].setValue(1.5); // as loaded
        QVERIFY(ds.post());
        // The state comes from comparing with the loaded values, not from the fact that an edit
        // took place, so a row set back to 1.5 causes no update.
        QCOMPARE(ds.rowState(), RowState::Unchanged);
        QVERIFY(!ds.hasUnsavedChanges());

        ds["SL"].setValue(10.0);
        QVERIFY(ds.post());
        // A second edit on top of a posted one. The cancel must return to 10.0, the state before
        // this edit, and not to the loaded 1.5.
        ds["SL"].setValue(20.0);
        ds["SPMC"].setValue("x");
        ds["SPMC"].setValue("y");
        QVERIFY(ds.hasUnsavedChanges());
        ds.cancel();
        QCOMPARE(ds["SL"].asFloat(), 10.0);
        QCOMPARE(ds["SPMC"].asString(), QString("商品1"));
        // oldValue() is the value as loaded, whatever number of edits were posted since; the batch
        // compares this one with the table.
        QCOMPARE(ds["SL"].oldValue().toDouble(), 1.5);
        QCOMPARE(ds.rowState(), RowState::Modified);

        ds["DJ"].setValue(3.0);
        QVERIFY(ds.post());
        // The pending change holds 1.5 as the original of SL. With 5 in the table the batch is
        // refused; once 1.5 is back, the same pending change goes through without being entered
        // again.
        QVERIFY(other->exec("update XSD_MX set SL = 5 where XH = 1"));
        QVERIFY(!ds.updateBatch());
        QVERIFY(other->exec("update XSD_MX set SL = 1.5 where XH = 1"));
        QVERIFY2(ds.updateBatch(), qPrintable(ds.lastError()));
        // One number checks two columns: SL 10 * 10 + DJ 3 = 103.
        QCOMPARE(other->scalar("select SL * 10 + DJ from XSD_MX where XH = 1").toDouble(), 103.0);
        QCOMPARE(other->scalar("select SPMC from XSD_MX where XH = 1").toString(), QString("商品1"));

        ds["JE"].setValue(1.0);
        QVERIFY(ds.post());
        ds.next();
        ds["JE"].setValue(2.0);
        QVERIFY(ds.post());
        // Takes back the posted changes of both rows at once, where cancel() ends only the edit in
        // progress. It goes back to the last successful batch, not to the first load, so SL stays
        // 10.
        ds.cancelBatch();
        ds.first();
        QCOMPARE(ds["JE"].asFloat(), 3.75);
        QCOMPARE(ds["SL"].asFloat(), 10.0); // as last written
        ds.next();
        QCOMPARE(ds["JE"].asFloat(), 7.5);
        QVERIFY(!ds.hasUnsavedChanges());
    }

    void failedBatchWritesNothing_data() { testing::addKindRows(); }
    void failedBatchWritesNothing()
    {
        KV_FETCH_KIND(kind);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        createLines(*c);
        Dataset ds(c.get());
        QVERIFY(ds.open("select * from XSD_MX order by XH"));
        ds.first();
        ds["SPMC"].setValue("改过");
        ds.post();
        // This row could be stored by itself. It stands before the colliding one to show that the
        // batch takes back what it had already written.
        appendLine(ds, 7); // a valid new line ...
        appendLine(ds, 3); // ... and one that collides with an existing key
        QVERIFY(!ds.updateBatch());
        QVERIFY(!ds.lastError().isEmpty());
        QCOMPARE(count(*c), 3);
        QCOMPARE(count(*c, "SPMC='改过'"), 0);
        QVERIFY(ds.hasUnsavedChanges()); // nothing is lost: the user can correct and save again
        // The failed batch must close its own transaction; one left open would swallow the next
        // save on this connection.
        QCOMPARE(c->transactionDepth(), 0);
        // New rows stand at the end, so the last one is the row with the colliding key. Given XH 8
        // it fits, and the same batch then stores 7 and 8 beside the three old rows, which makes
        // 5.
        ds.last();
        ds["XH"].setValue(8);
        QVERIFY2(ds.updateBatch(), qPrintable(ds.lastError()));
        QCOMPARE(count(*c), 5);
    }

    // A batch written inside an outer transaction that is rolled back takes its rows as stored;
    // restore() puts the pending changes back, so that the repeated save writes them all.
    void snapshotOutlivesARolledBackTransaction_data() { testing::addKindRows(); }
    void snapshotOutlivesARolledBackTransaction()
    {
        KV_FETCH_KIND(kind);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        createLines(*c);
        Dataset ds(c.get());
        QVERIFY(ds.open("select * from XSD_MX order by XH"));
        ds.first();
        ds["SPMC"].setValue("改过");
        ds.post();
        ds.last();
        QVERIFY(ds.remove());
        appendLine(ds, 9);
        // The snapshot has to be taken before the batch, since a successful batch marks every
        // change as stored. It holds one change of each sort: an edit, a delete and a new row.
        const Dataset::Snapshot before = ds.snapshot();
        {
            // Never committed, so the end of the block undoes what the batch wrote inside it. The
            // dataset does not learn of this and still reports no changes, hence the restore()
            // below.
            Transaction outer(*c);
            QVERIFY(ds.updateBatch());
            QVERIFY(!ds.hasUnsavedChanges());
        } // rolled back
        QCOMPARE(count(*c, "SPMC='改过' or XH=9"), 0);
        ds.restore(before);
        QVERIFY(ds.hasUnsavedChanges());
        // The rows 1, 2 and 9: the restored dataset still leaves out the deleted XH 3.
        QCOMPARE(ds.recordCount(), 3);
        QVERIFY2(ds.updateBatch(), qPrintable(ds.lastError()));
        QCOMPARE(count(*c), 3);
        QCOMPARE(count(*c, "SPMC='改过'"), 1);
        QCOMPARE(count(*c, "XH=9"), 1);
        QCOMPARE(count(*c, "XH=3"), 0);
    }

    void rowChangedUnderneathIsRefused_data() { testing::addKindRows(); }
    void rowChangedUnderneathIsRefused()
    {
        KV_FETCH_KIND(kind);
        Workstations at(kind);
        auto &mine = at.mine;
        auto &other = at.other;
        Dataset ds(mine.get());
        QVERIFY(ds.open("select * from XSD_MX order by XH"));
        ds.first();
        ds["SL"].setValue(99.0);
        QVERIFY(other->exec("update XSD_MX set SL = 5 where XH = 1"));
        // The edit is based on SL 1.5 and the table holds 5 by now. Overwriting it would lose the
        // other workstation's work without a word, so the batch fails and 5 stays.
        QVERIFY(!ds.updateBatch());
        // The message must tell the user that somebody else changed the row, not just that the
        // save failed.
        QVERIFY(ds.lastError().contains("其他用户"));
        QCOMPARE(other->scalar("select SL from XSD_MX where XH=1").toDouble(), 5.0);

        // A deleted row that another workstation already removed is refused too.
        Dataset second(mine.get());
        QVERIFY(second.open("select * from XSD_MX order by XH"));
        second.last();
        second.remove();
        QVERIFY(other->exec("delete from XSD_MX where XH = 3"));
        // The delete finds no row to remove. That counts as a conflict, not as a job already done.
        QVERIFY(!second.updateBatch());

        // A change to another column of the same row does not block an unrelated edit.
        Dataset third(mine.get());
        // An update tests the originals of the columns it changes, here SPMC. JE was changed
        // elsewhere but is neither tested nor written, so both changes survive.
        QVERIFY(third.open("select * from XSD_MX where XH = 2"));
        third["SPMC"].setValue("mine");
        QVERIFY(other->exec("update XSD_MX set JE = 1 where XH = 2"));
        QVERIFY2(third.updateBatch(), qPrintable(third.lastError()));
    }

    // An inserted row takes what the table filled in (number, text and time defaults), so it is
    // edited and saved again without a reload; a column given a value keeps it.
    void insertedRowHoldsTheDefaults_data() { testing::addKindRows(); }
    void insertedRowHoldsTheDefaults()
    {
        KV_FETCH_KIND(kind);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        // Local time without fractions of a second on both kinds. SQLite takes an expression as a
        // default only in parentheses.
        const QString now = c->isSQLite() ? "(datetime('now','localtime'))" : "localtimestamp(0)";
        QVERIFY2(c->exec("create table GG_MR (ID varchar(10) not null primary key, SL numeric(16,4) default 0, "
                         "ZK numeric(16,2) default 100, SH varchar(1) default 'F', N int default 3, RQ "
                         + QString(c->isSQLite() ? "DATETIME" : "timestamp(0)") + " default " + now + ", BZ varchar(20))"),
                 qPrintable(c->lastError()));
        Dataset ds(c.get());
        QVERIFY(ds.open("select * from GG_MR"));
        // Only ID and ZK are given a value. The others must be left out of the insert, since a
        // null written explicitly would keep the table's default from being used.
        ds.append();
        ds["ID"].setValue("A");
        ds["ZK"].setValue(90);
        ds.post();
        QVERIFY2(ds.updateBatch(), qPrintable(ds.lastError()));
        QCOMPARE(ds["SL"].asFloat(), 0.0);
        // 90 as given, not the default 100.
        QCOMPARE(ds["ZK"].asFloat(), 90.0);
        QCOMPARE(ds["SH"].asString(), QString("F"));
        QCOMPARE(ds["N"].asInteger(), 3);
        QVERIFY(!ds["RQ"].isNull());
        QVERIFY(ds["BZ"].isNull());
        // Each column filled by a default is changed and saved in turn. The save compares the
        // original held in the row with the table, so it is refused if the dataset missed the
        // default or holds it in another form.
        for (const char *field : {"SL", "SH", "N", "RQ"}) {
            ds.edit();
            ds[field].setValue(QString(field) == "RQ" ? QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4))) : QVariant(1));
            ds.post();
            QVERIFY2(ds.updateBatch(), qPrintable(QString(field) + ": " + ds.lastError()));
        }
        // SL and N were both set to 1 in the loop, so the sum is 2. SH took the same number as the
        // text 1.
        QCOMPARE(c->scalar("select SL + N from GG_MR").toDouble(), 2.0);
        QCOMPARE(c->scalar("select SH from GG_MR").toString(), QString("1"));
    }

    // A row edited and saved on one workstation, then deleted on another that loaded it before:
    // the delete tests every original, as an update does, and is refused.
    void deleteAfterAnotherEditIsRefused_data() { testing::addKindRows(); }
    void deleteAfterAnotherEditIsRefused()
    {
        KV_FETCH_KIND(kind);
        Workstations at(kind);
        auto &mine = at.mine;
        auto &other = at.other;
        // A null original needs a test of its own, since in SQL nothing equals null. Without one,
        // the delete of this untouched row would match nothing and look like a conflict.
        QVERIFY(mine->exec("update XSD_MX set SPBM = null where XH = 2"));
        Dataset editing(other.get()), deleting(mine.get());
        QVERIFY(editing.open("select * from XSD_MX order by XH"));
        // Both datasets load before either saves, so the second one holds the old SPMC of XH 1.
        QVERIFY(deleting.open("select * from XSD_MX order by XH"));
        editing["SPMC"].setValue("改过");
        QVERIFY2(editing.updateBatch(), qPrintable(editing.lastError()));

        // From the first row, the two removals take XH 1 and XH 2.
        deleting.first();
        QVERIFY(deleting.remove()); // XH 2, untouched and with a null, goes
        QVERIFY(deleting.remove()); // XH 1 was edited meanwhile
        // An update tests only the columns it changes, but a delete destroys the whole row and
        // therefore tests all of it. The edit of SPMC is enough to stop it, and the other delete
        // is taken back with it.
        QVERIFY(!deleting.updateBatch());
        QVERIFY2(deleting.lastError().contains("记录已被其他用户修改"), qPrintable(deleting.lastError()));
        QCOMPARE(count(*other), 3); // the batch wrote nothing
        QCOMPARE(other->scalar("select SPMC from XSD_MX where XH = 1").toString(), QString("改过"));

        // The pending deletes are dropped before the reload. The rows then carry the new SPMC as
        // their original, and the same two deletes pass, leaving one row of three.
        deleting.cancelBatch();
        QVERIFY(deleting.requery());
        deleting.first();
        QVERIFY(deleting.remove());
        QVERIFY(deleting.remove());
        QVERIFY2(deleting.updateBatch(), qPrintable(deleting.lastError()));
        QCOMPARE(count(*other), 1);
    }

    // Numbers written to a column with declared decimals are rounded to them (halves away from zero
    // on the decimal form) on both kinds, so the dataset holds what is stored and saves again.
    void valuesAreWrittenAtTheColumnScale_data()
    {
        // The kinds are listed here because every value has to be tried on each of them. The
        // column must be called kind, the name the test fetches.
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("stored");
        for (int kind : {int(SQLite), int(PostgreSQL)}) {
            const QString k = kind == SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "one third")) << kind << 1.0 / 3 << 0.3333;
            // SL keeps four decimals, and the fifth digit is a 5: 2.00005 becomes 2.0001. The
            // negative row goes away from zero too, to -2.0001 and not to -2.0000.
            QTest::newRow(qPrintable(k + "half up")) << kind << 2.00005 << 2.0001;
            QTest::newRow(qPrintable(k + "negative half")) << kind << -2.00005 << -2.0001;
            QTest::newRow(qPrintable(k + "many decimals")) << kind << 12.345678 << 12.3457;
            // Few decimal fractions have an exact double. The rounding goes by the decimal digits
            // of the number, so the result does not depend on which side of 1.00005 the double
            // lies.
            QTest::newRow(qPrintable(k + "binary 1.00005")) << kind << 1.00005 << 1.0001;
            QTest::newRow(qPrintable(k + "exact")) << kind << 2.5 << 2.5;
        }
    }
    void valuesAreWrittenAtTheColumnScale()
    {
        KV_FETCH_KIND(kind);
        QFETCH(double, value);
        QFETCH(double, stored);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        createLines(*c);
        Dataset ds(c.get());
        QVERIFY(ds.open("select * from XSD_MX order by XH"));
        ds["SL"].setValue(value); // an update
        // Starting a new row posts the edit of the first one, so the batch holds an update and an
        // insert of the same value.
        ds.append();
        ds["ID"].setValue("X2");
        ds["XH"].setValue(1);
        ds["SL"].setValue(value); // an insert
        ds["SPBM"].setValue("SP9");
        QVERIFY2(ds.updateBatch(), qPrintable(ds.lastError()));
        // The cursor is on the new row, which must hold the rounded value without a reload.
        QCOMPARE(ds["SL"].asFloat(), stored);
        // One updated and one inserted row. The margin is far below the column's step of 0.0001,
        // so it forgives only the inexactness of doubles and not a wrong rounding.
        QCOMPARE(c->scalar("select count(*) from XSD_MX where abs(SL - :v) < 0.00000001", {{"v", stored}}).toInt(), 2);

        // Saved again as shown, without a refusal: nobody else wrote.
        for (ds.first(); !ds.eof(); ds.next())
            ds["SPMC"].setValue("再存");
        QVERIFY2(ds.updateBatch(), qPrintable(ds.lastError()));
        QCOMPARE(count(*c, "SPMC = '再存'"), 4);
    }

    // The check works at the column's scale: a change far below the old allowance of large values
    // is still another workstation's change.
    void smallChangeOfALargeValueIsSeen_data() { testing::addKindRows(); }
    void smallChangeOfALargeValueIsSeen()
    {
        KV_FETCH_KIND(kind);
        Workstations at(kind);
        auto &mine = at.mine;
        auto &other = at.other;
        QVERIFY(mine->exec("update XSD_MX set SL = 10000000000 where XH = 1"));
        Dataset ds(mine.get());
        QVERIFY(ds.open("select * from XSD_MX where XH = 1"));
        ds["SL"].setValue(5.0);
        // The change is 0.005 in ten thousand million. An allowance that grows with the value
        // would take the two numbers as equal, while at four decimals they differ by 50 steps.
        QVERIFY(other->exec("update XSD_MX set SL = 10000000000.005 where XH = 1"));
        QVERIFY(!ds.updateBatch());
        QVERIFY(ds.lastError().contains("其他用户"));
    }

    // Keys the database numbers come back into the rows; pictures, dates and empty texts are written
    // as they are and their originals tested on later saves.
    void generatedKeysPicturesAndDates_data() { testing::addKindRows(); }
    void generatedKeysPicturesAndDates()
    {
        KV_FETCH_KIND(kind);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        QVERIFY(c->exec(c->isSQLite() ? "create table GG_TP (ID INTEGER PRIMARY KEY AUTOINCREMENT, MC TEXT, TP BLOB, RQ DATETIME)"
                                      : "create table GG_TP (ID integer generated by default as identity primary key, "
                                        "MC varchar(20), TP bytea, RQ timestamp(0))"));
        // The length is given because the first byte is zero and would end an ordinary C string.
        // The quote, backslash and question mark would do harm if the bytes were ever written as
        // SQL text.
        const QByteArray picture("\x00\x01\xff'\\?\x00", 7);
        const QDateTime when(QDate(2026, 12, 26), QTime(8, 30));
        Dataset ds(c.get());
        QVERIFY(ds.open("select * from GG_TP order by ID"));
        // The second name is a null string and is written as a null, so one of the two rows has an
        // original that is null.
        for (const QString &name : {QString("甲"), QString()}) {
            ds.append();
            ds["MC"].setValue(name.isNull() ? QVariant() : QVariant(name));
            ds["TP"].setValue(picture);
            ds["RQ"].setValue(when);
        }
        QVERIFY2(ds.updateBatch(), qPrintable(ds.lastError()));
        ds.first();
        // The key was never set here. It is read back from the database into the row, and the
        // second row gets the next number because the batch inserts in the order of appending.
        const qlonglong firstKey = ds["ID"].asLongLong();
        QVERIFY(firstKey > 0);
        ds.next();
        QCOMPARE(ds["ID"].asLongLong(), firstKey + 1);

        // Read again from the table, so the checks below compare what was stored and not what the
        // dataset still held.
        QVERIFY(ds.open("select * from GG_TP order by ID"));
        QCOMPARE(ds["TP"].asBlob(), picture);
        QCOMPARE(ds["RQ"].asDateTime(), when);
        ds["MC"].setValue("乙"); // tests every original of the row it deletes next
        // Moving on posts the edit of the first row. The row deleted next has a null MC, a picture
        // and a date, and the delete must find all three unchanged in the table.
        ds.next();
        QVERIFY(ds.remove());
        QVERIFY2(ds.updateBatch(), qPrintable(ds.lastError()));
        QCOMPARE(c->scalar("select count(*) from GG_TP where MC = '乙'").toInt(), 1);
        QCOMPARE(c->scalar("select count(*) from GG_TP").toInt(), 1);
    }

    void reservedColumnNamesAreWritten()
    {
        testing::TempDatabase temp(SQLite);
        auto c = temp.connect();
        // DEFAULT is a word of SQL itself, so the dataset has to quote the column name in both its
        // update and its insert.
        QVERIFY(c->exec("create table GG_ZT (XH int not null primary key, MC varchar(30), \"Default\" int)"));
        QVERIFY(c->exec("insert into GG_ZT values (1, 'a', 0)"));
        Dataset ds(c.get());
        QVERIFY(ds.open("select * from GG_ZT"));
        ds["Default"].setValue(1);
        ds.append();
        ds["XH"].setValue(2);
        ds["Default"].setValue(0);
        QVERIFY2(ds.updateBatch(), qPrintable(ds.lastError()));
        // The values 1 and 0 add up to 1, and two rows make it 3. It would be 2 if the update had
        // been lost and 1 if the insert had.
        QCOMPARE(c->scalar("select sum(\"Default\") + count(*) from GG_ZT").toInt(), 3);
    }

    void cancelAndCancelBatch()
    {
        testing::TempDatabase temp(SQLite);
        auto c = temp.connect();
        createLines(*c);
        Dataset ds(c.get());
        QVERIFY(ds.open("select * from XSD_MX order by XH"));
        ds.first();
        ds["SPMC"].setValue("x");
        ds.cancel();
        QCOMPARE(ds["SPMC"].asString(), QString("商品1"));
        QVERIFY(!ds.hasUnsavedChanges());
        ds.append();
        ds["XH"].setValue(4);
        // A new row that was never posted disappears with the cancel, so the count is back at 3.
        ds.cancel();
        QCOMPARE(ds.recordCount(), 3);
        ds.first();
        ds.remove();
        ds["SPMC"].setValue("y");
        ds.post();
        // Posted without XH, which the table requires. The dataset does not mind, since such rules
        // are checked by the database when the batch is written.
        ds.append();
        ds["ID"].setValue("X1");
        ds.post();
        // Undoes a delete, an edit and a new row together: the first returns, the second gets its
        // old text and the third goes.
        ds.cancelBatch();
        QCOMPARE(ds.recordCount(), 3);
        QVERIFY(!ds.hasUnsavedChanges());
        QVERIFY(ds.locate("SPMC", {"商品2"}));
    }

    void fieldEventsAndInMemoryDataset()
    {
        Dataset ds;
        ds.addField("SL", FieldType::Float, 0, 2);
        ds.addField("DJ", FieldType::Float, 0, 2);
        ds.addField("JE", FieldType::Float, 0, 2);
        ds.addField("MC", FieldType::String, 20);
        // Opens the dataset on the fields added above, with no connection and no query.
        ds.createDataset();
        // Writing JE from here starts no endless chain, because only SL and DJ carry this handler.
        auto recompute = [](Field &f) {
            Dataset *d = f.dataset();
            d->field("JE").setValue(d->field("SL").asFloat() * d->field("DJ").asFloat());
        };
        ds.fieldInfo(ds.fieldIndex("SL")).onChange = recompute;
        ds.fieldInfo(ds.fieldIndex("DJ")).onChange = recompute;
        ds.onNewRecord = [](Dataset &d) { d["MC"].setValue("新行"); };
        int refused = 0;
        // Returning false stops the post and leaves the row in edit, so the user can correct it.
        ds.beforePost = [&](Dataset &d) {
            if (d["SL"].asFloat() < 0) {
                ++refused;
                return false;
            }
            return true;
        };
        // The new record handler runs inside append(), so the row already has its preset text when
        // the caller sees it.
        ds.append();
        QCOMPARE(ds["MC"].asString(), QString("新行"));
        ds["SL"].setValue(3.0);
        ds["DJ"].setValue(1.5);
        QCOMPARE(ds["JE"].asFloat(), 4.5);
        QVERIFY(ds.post());
        ds.edit();
        ds["SL"].setValue(-1.0);
        QVERIFY(!ds.post());
        // next() tries to post the open edit first and is refused as well, which is why the count
        // is 2. The cancel then brings back the posted 3.0.
        QVERIFY(!ds.next()); // a refused post keeps the cursor on the row
        QCOMPARE(refused, 2);
        ds.cancel();
        QCOMPARE(ds["SL"].asFloat(), 3.0);
        QVERIFY(!ds.updateBatch()); // an in-memory dataset has no table to write to
    }

    // Under the tests a misspelt field name ends the run naming the field; the program only warns.
    void missingFieldFailsLoudlyUnderTests()
    {
        auto readMissing = [] {
            Dataset ds;
            ds.addField("SL", FieldType::Float, 0, 2);
            ds.createDataset();
            return ds["SLL"].isValid();
        };
        // The test starts its own program again, and this variable tells the second run that it is
        // the child. Without it, each run would start another.
        if (qEnvironmentVariableIsSet("KV_READ_MISSING_FIELD")) {
            readMissing(); // the child run: must not come back
            return;
        }
        QVERIFY(StrictFieldNames());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KV_READ_MISSING_FIELD", "1");
        child.setProcessEnvironment(env);
        // Puts normal and error output into one stream, so the message is found wherever it was
        // printed.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The function name limits the child to this one test.
        child.start(QCoreApplication::applicationFilePath(), {"missingFieldFailsLoudlyUnderTests"});
        QVERIFY(child.waitForFinished(30000));
        // An abort can show as a crash or as an exit code other than 0, depending on the platform.
        // The message checked next proves that the missing field ended the run and not something
        // else.
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        QVERIFY(child.readAll().contains("no field SLL"));

        SetStrictFieldNames(false);
        // This also demands the warning: Qt Test fails the test if the announced message does not
        // come.
        QTest::ignoreMessage(QtWarningMsg, "Dataset: no field SLL");
        QVERIFY(!readMissing());
        // The setting holds for the whole process, so the tests that follow need it back on.
        SetStrictFieldNames(true);
    }

    void modelShowsFormatsFootersAndEdits()
    {
        Dataset ds;
        ds.addField("MC", FieldType::String, 20);
        ds.addField("JE", FieldType::Float, 0, 2);
        ds.addField("HIDDEN", FieldType::String);
        ds.createDataset();
        // Leaves the field out of the model's columns: three fields, two columns.
        ds.fieldInfo(2).visible = false;
        ds.fieldInfo(1).displayLabel = "金额";
        ds.fieldInfo(1).displayFormat = "#,##0.00";
        QStringList typed;
        // With this handler set, the typed text goes to it and it must store the value itself.
        ds.fieldInfo(1).onSetText = [&](Field &f, const QString &text) {
            typed << text;
            f.setValue(text.toDouble());
        };
        DatasetModel model(&ds);
        model.resetColumns();
        model.setFooter("JE", FooterKind::Sum);
        model.setFooter("MC", FooterKind::Count, "行数:");
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("金额"));
        for (double v : {1234.5, 0.1, 0.2}) {
            ds.append();
            ds["MC"].setValue("a");
            ds["JE"].setValue(v);
            ds.post();
        }
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QString("1,234.50"));
        // 1234.5 + 0.1 + 0.2, shown in the display format of the field. The footer was set before
        // there were rows, so the sum has followed each new one.
        QCOMPARE(model.footerText(1), QString("1,234.80"));
        QCOMPARE(model.footerText(0), QString("行数:3"));
        // Row 2 counts from 0, so 0.2 becomes 7 and the sum is 1234.5 + 0.1 + 7 = 1241.60.
        QVERIFY(model.setData(model.index(2, 1), "7"));
        QCOMPARE(typed, QStringList{"7"});
        QCOMPARE(model.footerText(1), QString("1,241.60"));
        // A small negative that rounds to zero loses its minus sign and does not show as -0.00.
        QCOMPARE(DatasetModel::displayText(ds.fieldInfo(1), -0.001), QString("0.00"));
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
        ds.fieldInfo(1).readOnly = true;
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
        // The kept sum follows inserted, cancelled, removed and edited rows, and a new row set.
        ds.first();
        // insert() puts the row before the current one, here at the top, where append() would put
        // it at the end.
        QVERIFY(ds.insert());
        ds["JE"].setValue(10.0);
        QVERIFY(ds.post());
        QCOMPARE(model.footerText(1), QString("1,251.60"));
        QVERIFY(ds.insert());
        ds["JE"].setValue(99.0);
        ds.cancel();
        QCOMPARE(model.footerText(1), QString("1,251.60"));
        // The rows are now 10, 1234.5, 0.1 and 7. Record 2 is the 1234.5, and without it 17.10
        // remains.
        QVERIFY(ds.setRecNo(2));
        QVERIFY(ds.remove());
        QCOMPARE(model.footerText(1), QString("17.10"));
        QCOMPARE(model.footerText(0), QString("行数:3"));
        ds.setFilter([](const RowView &row) { return row.number("JE") > 5; });
        // The footers count only what the filter lets through: 10 + 7, without 0.1.
        QCOMPARE(model.footerText(1), QString("17.00"));
        ds.setFilter({});
        ds.cancelBatch(); // every row was a pending insert
        QCOMPARE(model.footerText(1), QString("0.00"));
        QCOMPARE(model.footerText(0), QString("行数:0"));
    }
    // Under a BulkChange the dataset holds back its per-row signals and its end resets once: the
    // model then shows every row, its kept sums right, though it saw none of the changes.
    void bulkChangeResetsOnce()
    {
        Dataset ds;
        ds.addField("MC", FieldType::String, 20);
        ds.addField("JE", FieldType::Float, 0, 2);
        ds.createDataset();
        int changes = 0;
        ds.fieldInfo(1).onChange = [&](Field &) { ++changes; };
        DatasetModel model(&ds);
        model.setFooter("JE", FooterKind::Sum);
        // One row exists before the signals are watched. It accounts for the first of the five
        // field events counted at the end.
        ds.append();
        ds["JE"].setValue(1.0);
        ds.post();
        QCOMPARE(model.footerText(1), QString("1.00"));
        QSignalSpy perRow[] = {QSignalSpy(&ds, &Dataset::rowInserted), QSignalSpy(&ds, &Dataset::rowChanged),
                               QSignalSpy(&ds, &Dataset::rowRemoved)};
        QSignalSpy resets(&ds, &Dataset::layoutReset), moves(&ds, &Dataset::currentChanged), modelResets(&model, &DatasetModel::modelReset);
        {
            const Dataset::BulkChange bulk(ds);
            for (double v : {2.0, 3.0, 4.0}) {
                ds.append();
                ds["mc"].setValue("a");
                ds["Je"].setValue(v);
                ds.post();
            }
            // Declared later, so destroyed first: its end comes while the outer one is still open
            // and must announce nothing.
            const Dataset::BulkChange inner(ds); // nested: only the outermost end resets
            QVERIFY(ds.first());
            // The first row goes from 1 to 10, and the 4 at the end is removed. That leaves 10, 2
            // and 3, with the sum 15.00, and the sort puts 10 on top.
            ds.edit();
            ds["JE"].setValue(10.0);
            QVERIFY(ds.post());
            QVERIFY(ds.last());
            QVERIFY(ds.remove());
            ds.setSort("JE desc");
        }
        // All the signals that name a single row must stay silent, or views would update once for
        // each row after all.
        for (const QSignalSpy &spy : perRow)
            QCOMPARE(spy.count(), 0);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(moves.count(), 1);
        QCOMPARE(modelResets.count(), 1);
        QCOMPARE(changes, 5); // field events still ran
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.footerText(1), QString("15.00"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QString("10.00"));
    }

    // Rows added in one go go where they were put, join a later sort, filter and locate, and are
    // written by the batch as appended rows are; they run no row events, and a pending edit is
    // posted first (a refused one adds nothing).
    void insertedRowsAreSavedLikeAppendedOnes_data() { testing::addKindRows(); }
    void insertedRowsAreSavedLikeAppendedOnes()
    {
        KV_FETCH_KIND(kind);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        createLines(*c);
        Dataset ds(c.get());
        QVERIFY(ds.open("select * from XSD_MX where ID='X1' order by XH"));
        int newRecords = 0, posts = 0, changes = 0;
        bool refuse = true;
        ds.onNewRecord = [&](Dataset &) { ++newRecords; };
        ds.beforePost = [&](Dataset &) { ++posts; return !refuse; };
        ds.fieldInfo(ds.fieldIndex("SPMC")).onChange = [&](Field &) { ++changes; };
        ds.first();
        // Left unposted on purpose: insertRows() must post this edit before it adds anything.
        ds["SL"].setValue(7.0);
        const auto lines = [](std::initializer_list<int> numbers) {
            std::vector<QList<QVariant>> rows;
            // A row may be shorter than the list of fields. The values fill the fields from the
            // first one on, and the rest stay null.
            for (int xh : numbers) // ID, XH, SPBM, SPMC, SL: the price, amount and date left out
                rows.push_back({"X1", xh, QString("SP%1").arg(xh), QString("商品%1").arg(xh), xh * 0.5});
            return rows;
        };
        // The handler refuses the post of the pending edit, so the call fails as a whole and the
        // dataset still has three rows.
        QVERIFY(!ds.insertRows(1, lines({5, 4})));
        QCOMPARE(ds.recordCount(), 3);
        refuse = false;
        QSignalSpy perRow[] = {QSignalSpy(&ds, &Dataset::rowInserted), QSignalSpy(&ds, &Dataset::rowChanged)};
        QSignalSpy resets(&ds, &Dataset::layoutReset), moves(&ds, &Dataset::currentChanged);
        // The position counts from 0, so the rows go in behind the first line, in the order given
        // and not sorted.
        QVERIFY(ds.insertRows(1, lines({5, 4})));
        QVERIFY(ds.appendRows(lines({6})));
        // A position far beyond the end does no harm when there are no rows: the call succeeds
        // without a signal.
        QVERIFY(ds.insertRows(99, {})); // nothing to add: nothing moves
        for (const QSignalSpy &spy : perRow)
            QCOMPARE(spy.count(), 0);
        QCOMPARE(resets.count(), 2);
        QCOMPARE(moves.count(), 2);
        // The signal gives the row counted from 0. The two new rows stand at 1 and 2, and the
        // cursor goes to the second.
        QCOMPARE(moves.at(0).at(0).toInt(), 2); // the last row of the first call
        QCOMPARE(newRecords, 0);
        QCOMPARE(posts, 2); // the pending edit's refused and accepted post, none for the new rows
        QCOMPARE(changes, 0);
        QCOMPARE(ds.recNo(), 6);
        QCOMPARE(ds.state(), DatasetState::Browse);
        const auto shown = [&] {
            QList<int> numbers;
            for (int row = 0; row < ds.recordCount(); ++row)
                numbers << ds.valueAt(row, ds.fieldIndex("XH")).toInt();
            return numbers;
        };
        // 5 and 4 behind the first line, the three loaded lines otherwise in their order, and 6 at
        // the end.
        QCOMPARE(shown(), QList<int>({1, 5, 4, 2, 3, 6}));
        QCOMPARE(ds.rowStateAt(0), RowState::Modified);
        QCOMPARE(ds.rowStateAt(1), RowState::Inserted);
        QVERIFY(ds.valueAt(1, ds.fieldIndex("RQ")).isNull());
        QVERIFY(ds.hasUnsavedChanges());
        appendLine(ds, 7);
        ds.setSort("XH desc");
        QCOMPARE(shown(), QList<int>({7, 6, 5, 4, 3, 2, 1}));
        // XH 7 was appended with no SPBM, so it reads as an empty text and drops out along with
        // SP1 to SP3.
        ds.setFilter([](const RowView &row) { return row.string("SPBM") >= "SP4"; });
        QCOMPARE(shown(), QList<int>({6, 5, 4}));
        ds.clearFilter();
        QVERIFY(ds.locate("SPBM", {"SP4"}));
        QCOMPARE(ds["SPMC"].asString(), QString("商品4"));
        ds["DJ"].setValue(3.0); // a new row edited before the save stays a new row
        QVERIFY(ds.post());
        QCOMPARE(ds.rowState(), RowState::Inserted);

        QVERIFY2(ds.updateBatch(), qPrintable(ds.lastError()));
        QVERIFY(!ds.hasUnsavedChanges());
        // Three loaded lines, three added in one go and one appended singly.
        QCOMPARE(count(*c), 7);
        QCOMPARE(count(*c, "SPMC is null"), 1); // the line appended one by one
        // Covers XH 4 to 7: the columns left out of the new rows are null in the table too, not 0.
        QCOMPARE(count(*c, "XH>3 and RQ is null and JE is null"), 4);
        QCOMPARE(c->scalar("select SL from XSD_MX where XH=1").toDouble(), 7.0);
        QCOMPARE(c->scalar("select SL from XSD_MX where XH=5").toDouble(), 2.5);
        QCOMPARE(c->scalar("select DJ from XSD_MX where XH=4").toDouble(), 3.0);
    }

    // Added inside a BulkChange, the rows are announced by its end alone, and a model's kept sums
    // count them; an inactive dataset takes none.
    void insertedRowsInsideABulkChange()
    {
        Dataset ds;
        ds.addField("MC", FieldType::String, 20);
        ds.addField("JE", FieldType::Float, 0, 2);
        // Fields alone are not enough; until createDataset() the dataset is inactive and refuses
        // the rows.
        QVERIFY(!ds.appendRows({{"a", 1.0}}));
        ds.createDataset();
        DatasetModel model(&ds);
        model.setFooter("JE", FooterKind::Sum);
        QSignalSpy resets(&ds, &Dataset::layoutReset), moves(&ds, &Dataset::currentChanged);
        {
            const Dataset::BulkChange bulk(ds);
            QVERIFY(ds.appendRows({{"a", 1.0}, {"b", 2.0}}));
            // Goes in front of the other two, so the order is c, a, b. The cursor ends on the row
            // of the last call, which is record 1.
            QVERIFY(ds.insertRows(0, {{"c", 4.0}}));
            QCOMPARE(resets.count(), 0);
            QCOMPARE(moves.count(), 0);
        }
        QCOMPARE(resets.count(), 1);
        QCOMPARE(moves.count(), 1);
        QCOMPARE(ds.recNo(), 1);
        QCOMPARE(ds["MC"].asString(), QString("c"));
        QCOMPARE(model.rowCount(), 3);
        // 4 + 1 + 2. The model heard nothing until the end of the block, so it must build the sum
        // anew from the rows.
        QCOMPARE(model.footerText(1), QString("7.00"));
        QVERIFY(ds.last());
        QCOMPARE(ds["JE"].asFloat(), 2.0);
    }

    // A large list closed and opened again and again: every value as Qt's driver reads it; a
    // value taken from the rows before their close stays.
    void largeListReopened_data() { testing::addKindRows(); }
    void largeListReopened()
    {
        KV_FETCH_KIND(kind);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        createLinesTable(*c);
        // I % 9 + 1 runs from 1 to 9, so one digit after the 0 always makes a valid day. SQLite
        // stores the text as it is, PostgreSQL needs the cast.
        const QString day = "'2026-01-0' || (I % 9 + 1) || ' 09:00:00'";
        // Makes 3000 rows in one statement. Every fourth SPMC is null, and ID and XH give each row
        // a place of its own, so two runs of the same query return the same order.
        QVERIFY2(c->exec("insert into XSD_MX (ID, XH, SPBM, SPMC, SL, DJ, JE, RQ)"
                         " with recursive N(I) as (select 1 union all select I + 1 from N where I < 3000)"
                         " select 'X' || (I % 7), I, 'SP' || I, case when I % 4 = 0 then null else '商品' || (I % 3) end,"
                         " I * 1.5, 2.5, I % 5, "
                         + (c->isSQLite() ? day : "cast(" + day + " as timestamp)") + " from N"),
                 qPrintable(c->lastError()));
        const QString sql = "select * from XSD_MX order by ID, XH";
        Dataset ds(c.get());
        QVERIFY2(ds.open(sql), qPrintable(ds.lastError()));
        // Taken from the last row before the close and compared at the end, so the text must not
        // depend on memory the rows give up.
        const QString kept = ds.valueAt(2999, ds.fieldIndex("SPBM")).toString();
        ds.close();
        QCOMPARE(ds.recordCount(), 0);
        // From the second round on, open() meets a dataset that is already open and must replace
        // its rows, not add to them.
        for (int round = 0; round < 3; ++round)
            QVERIFY2(ds.open(sql), qPrintable(ds.lastError()));
        QSqlQuery query;
        // The same query read straight through Qt's driver is the yardstick for the values of the
        // dataset.
        QVERIFY2(c->run(query, sql), qPrintable(c->lastError()));
        int row = 0;
        for (; query.next(); ++row)
            for (int field = 0; field < ds.fieldCount(); ++field) {
                const QVariant &mine = ds.valueAt(row, field);
                const QByteArray where = QByteArray::number(row + 1) + "/" + QByteArray::number(field);
                // The types are compared as well, because two QVariants of different number types
                // can still be equal.
                QVERIFY2(mine.metaType() == query.value(field).metaType(), where.constData());
                QVERIFY2(mine == query.value(field), where.constData());
            }
        // The loop stops with the query, so the two counts also show that the dataset has neither
        // fewer rows nor more.
        QCOMPARE(row, 3000);
        QCOMPARE(ds.recordCount(), 3000);
        QCOMPARE(kept, ds.valueAt(2999, ds.fieldIndex("SPBM")).toString());
    }

    // Field positions are remembered by name, and forgotten when the dataset's fields change.
    void fieldPositionsFollowTheFields()
    {
        testing::TempDatabase temp(db::SQLite);
        auto c = temp.connect();
        Dataset ds(c.get());
        QVERIFY(ds.open("select 1 as A, 2 as B"));
        QCOMPARE(ds.fieldIndex("b"), 1);
        QCOMPARE(ds.fieldIndex("B"), 1);
        // An unknown name gives -1. It is asked on purpose: C exists after the next open(), so a
        // remembered miss would show there.
        QCOMPARE(ds.fieldIndex("C"), -1);
        QVERIFY(ds.open("select 2 as B, 3 as C, 1 as A"));
        QCOMPARE(ds.fieldIndex("b"), 0);
        QCOMPARE(ds.fieldIndex("C"), 1);
        QCOMPARE(ds["c"].asInteger(), 3);
        // close() drops the rows but keeps the fields. B, C and A hold the positions 0 to 2, and
        // the added D gets 3.
        ds.close();
        ds.addField("D", FieldType::Integer);
        QCOMPARE(ds.fieldIndex("d"), 3);
    }
};

// Supplies main(), which runs all the slots above. The include after it brings in the generated
// meta-object code, needed here because the Q_OBJECT class is declared in a source file and not in
// a header.
QTEST_MAIN(TestDataset)
#include "tst_dataset.moc"
