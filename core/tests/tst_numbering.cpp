/*
 * Tests the drawing, saving and claiming of document numbers and the stepping from one document to
 * the next, on SQLite and, for many tests, on PostgreSQL too. A number is made of the day, an
 * operator part, the site and a four-digit serial; the last serial of a series is kept in GG_LSH.
 * The operator, site and day are global variables, so they have to be set before a number is
 * drawn. For the concurrency test the program starts copies of itself as save workers, which main
 * sends to runSaveWorker before any test runs.
 */
#include "core/Numbering.h"
#include "testing/AccountSet.h"

#include <QApplication>
#include <QProcess>
#include <QThread>
#include <QtTest>
#include <cstdio>
#include <future>

namespace {

// The operator of most tests: code 0101, employee ID 12, site 01, numbering on 16 December 2026.
const QDate Day(2026, 12, 16);
const QString OperatorCode = QStringLiteral("0101");
const QString OperatorId = QStringLiteral("12");
const QString Site = QStringLiteral("01");
// Day 261216, operator part 12 and site 01; own("0001") is thus 26121612010001, 14 characters.
const QString Prefix = QStringLiteral("2612161201");
const char *const SaveWorkerSwitch = "--save-documents";

// A number of the operator's own series of the day.
QString own(const char *serial)
{
    return Prefix + QLatin1String(serial);
}

// Switches the globals that the numbering reads. An empty ID makes the next draw derive the
// operator part from the code and store it in CurrentOperatorId, so the ID has to be given again
// with each change of operator.
void useOperator(const QString &code, const QString &id, const QString &name = QStringLiteral("张三"))
{
    CurrentLoginName = CurrentOperatorCode = code;
    CurrentOperatorId = id;
    CurrentOperatorName = name;
    DocNumberSite = Site;
    ServerToday = Day;
}

// Puts operator, site and day back to the common starting values, since other tests leave the
// globals changed, such as ServerToday moved to another date.
void prepare(testing::AccountSet &set)
{
    useOperator(OperatorCode, OperatorId);
}

void addDocument(testing::AccountSet &set, const QString &table, const QString &id, const QString &maker = "张三",
                 const QString &dept = "01")
{
    set.insert(table, {{"ID", id}, {"ZDR", maker}, {"BMBM", dept}});
}

// The serial of a series, named by the operator part and site of its numbers.
int storedSerial(testing::AccountSet &set, const QString &kind = "XSD", const QString &operatorAndSite = OperatorId + Site)
{
    // BHQZ holds the operator part and site without the day, for example 1201; the day of the
    // serial is in the RQ column of the same row.
    return set.scalar("select LSH from GG_LSH where BHQZ=:bhqz and DJLX=:djlx", {{"bhqz", operatorAndSite}, {"djlx", kind}}).toInt();
}

// Seconds of a date-time's wall clock, whatever its time spec.
qint64 wallSeconds(const QDateTime &value)
{
    // Reading date and time as UTC keeps the displayed hour; converting with the value's own
    // offset would make clocks 12 hours apart look equal.
    return QDateTime(value.date(), value.time(), Qt::UTC).toSecsSinceEpoch();
}

// Data rows for each database kind in turn: the kind column first, then the case's own columns.
template <typename Case, typename AddRow>
void addKindCases(const QList<Case> &cases, AddRow addRow)
{
    // The kind is streamed before addRow sees the row, so the kind column must be the first one
    // declared, and addRow streams the rest in column order. Row names read like "sqlite: older
    // own number".
    for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
        for (const Case &c : cases)
            addRow(QTest::newRow(qPrintable(QString(kind == db::SQLite ? "sqlite: " : "postgresql: ") + c.name)) << kind, c);
}

db::ConnectionParams workerParams(int kind, const QString &database)
{
    return kind == db::SQLite ? db::ConnectionParams::sqliteFile(database) : testing::postgresServerParams(database);
}

// A second program on the same account set: connects as the operator given, says "ready", waits
// for a line on its input, then saves documents and writes each saved number on a line. A
// drawing program draws each number first, as the window's new-document action does; a stale
// one proposes the day's first number every time, as a workstation whose draw others overtook.
int runSaveWorker(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments(); // program, switch, kind, database, count, operator, mode
    // With no ID the operator part comes from the code: 010201 and 020201 both give 0201, so the
    // workers compete for one series.
    useOperator(args.value(5), {});
    const bool stale = args.value(6) == QLatin1String("stale");
    db::Connection connection;
    if (!connection.open(workerParams(args.value(2).toInt(), args.value(3)))) {
        std::fprintf(stderr, "open: %s\n", qPrintable(connection.lastError()));
        return 2;
    }
    std::printf("ready\n");
    // Output to a pipe is held back until the buffer fills; without the flush the parent would
    // wait for this line until its time limit.
    std::fflush(stdout);
    char go[8];
    if (!std::fgets(go, sizeof go, stdin))
        return 3;
    for (int i = args.value(4).toInt(); i > 0; --i) {
        // The draw happens before the save's transaction, so the number may be taken by the time
        // it is claimed. A stale worker proposes serial 0001 each time, and ClaimDocNumber has to
        // replace it once that number is saved.
        const QString proposed = stale ? DocNumberPrefix() + "0001" : NextDocNumber(connection, "XSD");
        db::Transaction save(connection);
        const QString saved = proposed.isEmpty() || !save.active() ? QString() : ClaimDocNumber(connection, "XSD", proposed);
        // Claim, insert and commit belong to one transaction, so a change to the serial and the
        // document become visible to the other programs together.
        if (saved.isEmpty()
            || !connection.exec("insert into XSD_ZB (ID, ZDR) values (:id, :zdr)", {{"id", saved}, {"zdr", CurrentOperatorCode}})
            || !save.commit()) {
            std::fprintf(stderr, "save refused: %s\n", qPrintable(connection.lastError()));
            return 4;
        }
        // Written only after the commit, so each number the parent reads is stored.
        std::printf("%s\n", qPrintable(saved));
        QThread::msleep(1); // the workstation's own work between two documents
    }
    return 0;
}

// One row of the adjacentDocId test. The rights are lists of quoted codes, such as '01','02', and
// an empty message means that no message box may appear.
struct AdjacentCase {
    const char *name;
    bool admin;
    QString otherRights, deptRights, current;
    bool prior;
    QString result, message;
};

} // namespace

class TestNumbering : public QObject {
    Q_OBJECT
private slots:
    void serverDateComesFromTheDatabase_data() { testing::addKindRows(); }
    void serverDateComesFromTheDatabase()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        QDateTime expected = QDateTime::currentDateTime();
        if (kind == db::PostgreSQL) {
            // The server's clock is put 12 hours away from this process's local time.
            const int localHours = QDateTime::currentDateTime().offsetFromUtc() / 3600;
            // The shift goes towards the other side of UTC so that the offset stays within 12
            // hours: local +8 gives -4, local 0 gives +12. If ServerDate read this process's
            // clock, the result would be about 12 hours off.
            const int serverHours = localHours <= 0 ? localHours + 12 : localHours - 12;
            QVERIFY(set.connection().exec(QString("set time zone interval '%1%2:00' hour to minute")
                                              .arg(serverHours < 0 ? "-" : "+")
                                              .arg(qAbs(serverHours), 2, 10, QLatin1Char('0'))));
            expected = QDateTime::currentDateTimeUtc().addSecs(serverHours * 3600);
        }
        // A date far from today, so the last check passes only if ServerDate has set ServerToday
        // itself.
        ServerToday = QDate(2000, 1, 1);
        const QDateTime now = ServerDate();
        QVERIFY(now.isValid());
        QVERIFY2(qAbs(wallSeconds(now) - wallSeconds(expected)) < 120, qPrintable(now.toString(Qt::ISODate)));
        QCOMPARE(ServerToday, now.date());
    }

    void firstNumberOfTheDay_data() { testing::addKindRows(); }
    void firstNumberOfTheDay()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        QCOMPARE(NextDocNumber("XSD"), own("0001"));
        QCOMPARE(storedSerial(set), 1);
        QCOMPARE(TodayYmd(), QString("20261216"));
        QCOMPARE(DateYmd(QDate(2027, 1, 5)), QString("20270105"));
    }

    void drawnNumbersAreNeverRepeated_data() { testing::addKindRows(); }
    void drawnNumbersAreNeverRepeated()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        QCOMPARE(NextDocNumber("XSD"), own("0001"));
        QCOMPARE(NextDocNumber("XSD"), own("0002")); // no save in between
        QVERIFY(SaveDocNumber("XSD", own("0002")));
        QCOMPARE(NextDocNumber("XSD"), own("0003"));
    }

    void savedNumberNeverLowersTheSerial_data()
    {
        struct Case {
            const char *name;
            QString saved;
            int serial;
        };
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<int>("serial"); // after three draws and the save
        // Three draws leave the serial at 3. Only 0009 raises it, being the operator's own number
        // of the day with four digits and a higher serial, and the next draw gives 0010. The other
        // numbers leave it at 3, so 0004 follows.
        addKindCases(QList<Case>{{"older own number", own("0001"), 3},
                                 {"own number beyond the serial", own("0009"), 9},
                                 {"serial not four digits", own("00A9"), 3},
                                 {"another operator's number", QString("26121613010050"), 3},
                                 {"own number of yesterday", QString("26121512010050"), 3},
                                 {"number of another length", own("00050"), 3}},
                     [](QTestData &row, const Case &c) { row << c.saved << c.serial; });
    }
    void savedNumberNeverLowersTheSerial()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, saved);
        QFETCH(int, serial);
        testing::AccountSet set(kind);
        prepare(set);
        for (int i = 0; i < 3; ++i)
            NextDocNumber("XSD");
        QVERIFY(SaveDocNumber("XSD", saved));
        QCOMPARE(storedSerial(set), serial);
        QCOMPARE(NextDocNumber("XSD"), QString(Prefix + QString::number(serial + 1).rightJustified(4, '0')));
    }

    void seriesPerOperatorKindAndDay_data() { testing::addKindRows(); }
    void seriesPerOperatorKindAndDay()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        QCOMPARE(NextDocNumber("XSD"), own("0001"));
        QCOMPARE(NextDocNumber("XSD"), own("0002"));
        QCOMPARE(NextDocNumber("RKD"), own("0001"));
        useOperator("0102", "13", "李四");
        QCOMPARE(NextDocNumber("XSD"), QString("26121613010001"));
        useOperator(OperatorCode, OperatorId);
        ServerToday = Day.addDays(1); // the first draw of the next day drops yesterday's row
        QCOMPARE(NextDocNumber("XSD"), QString("26121712010001"));
        QCOMPARE(set.scalar("select count(*) from GG_LSH where BHQZ='1201' and DJLX='XSD'").toInt(), 1);
        QCOMPARE(storedSerial(set), 1);
        QCOMPARE(storedSerial(set, "RKD"), 1); // other kinds keep theirs
        ServerToday = Day; // a workstation still on the day before draws nothing
        QCOMPARE(NextDocNumber("XSD"), QString());
        QCOMPARE(set.connection().lastError(), QString("单据流水号已按更晚的日期编排，请刷新服务器日期！"));
        QCOMPARE(storedSerial(set), 1);
    }

    void operatorWithoutIdTakesTheCodesLastFour_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("operatorPart");
        // A code shorter than four characters is taken whole, without padding; the number's length
        // therefore varies with the operator part, here 15 and 16 characters.
        QTest::newRow("short code") << "000" << "000";
        QTest::newRow("long code") << "010201" << "0201";
    }
    void operatorWithoutIdTakesTheCodesLastFour()
    {
        QFETCH(QString, code);
        QFETCH(QString, operatorPart);
        testing::AccountSet set(db::SQLite);
        prepare(set);
        useOperator(code, {});
        QCOMPARE(NextDocNumber("XSD"), QString("261216" + operatorPart + Site + "0001"));
        // The draw has written the derived part back into the global.
        QCOMPARE(CurrentOperatorId, operatorPart);
    }

    void coincidingOperatorPartsShareOneSeries_data() { testing::addKindRows(); }
    void coincidingOperatorPartsShareOneSeries()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        // Two operators whose codes end alike share the operator part "0201".
        const QString shared = "2612160201" + Site;
        useOperator("010201", {});
        QCOMPARE(NextDocNumber("XSD"), QString(shared + "0001"));
        useOperator("020201", {}, "李四");
        QCOMPARE(NextDocNumber("XSD"), QString(shared + "0002")); // nothing saved in between
        addDocument(set, "XSD_ZB", shared + "0003", "李四");     // typed in by hand
        useOperator("010201", {});
        // The stored serial is 2, but 0003 already exists in XSD_ZB without having been drawn; the
        // draw must look into the table and pass over it.
        QCOMPARE(NextDocNumber("XSD"), QString(shared + "0004"));
        QCOMPARE(storedSerial(set, "XSD", "0201" + Site), 4);
        QCOMPARE(set.scalar("select count(*) from GG_LSH").toInt(), 1);
    }

    void claimKeepsAFreeNumberAndReplacesATakenOne_data()
    {
        struct Case {
            const char *name;
            QString proposed;
            bool taken;
            QString saved;
            int serial; // of the series afterwards; two numbers drawn before
        };
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<int>("serial");
        // Two draws leave the serial at 2. A free number is kept as proposed, and only an own one
        // can raise the serial: 0007 lifts it to 7, while the foreign number leaves 2. A taken
        // number, own or foreign, is replaced by the next of the operator's own series, 0003.
        addKindCases(QList<Case>{{"own free number", own("0002"), false, own("0002"), 2},
                                 {"own number beyond the serial", own("0007"), false, own("0007"), 7},
                                 {"own number taken", own("0001"), true, own("0003"), 3},
                                 {"foreign free number", QString("26121513010001"), false, QString("26121513010001"), 2},
                                 {"foreign number taken", QString("26121513010001"), true, own("0003"), 3}},
                     [](QTestData &row, const Case &c) { row << c.proposed << c.taken << c.saved << c.serial; });
    }
    void claimKeepsAFreeNumberAndReplacesATakenOne()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, proposed);
        QFETCH(bool, taken);
        QFETCH(QString, saved);
        QFETCH(int, serial);
        testing::AccountSet set(kind);
        prepare(set);
        NextDocNumber("XSD");
        NextDocNumber("XSD");
        if (taken)
            addDocument(set, "XSD_ZB", proposed, "李四");
        db::Connection &connection = set.connection();
        // ClaimDocNumber works only inside a transaction, and the document is inserted in the same
        // one, as the save worker does it.
        QVERIFY(connection.begin());
        QCOMPARE(ClaimDocNumber(connection, "XSD", proposed), saved);
        addDocument(set, "XSD_ZB", saved);
        QVERIFY(connection.commit());
        QCOMPARE(storedSerial(set), serial);
        QCOMPARE(NextDocNumber("XSD"), own(qPrintable(QString::number(serial + 1).rightJustified(4, '0'))));
        QCOMPARE(DocNumberChangedText(own("0001"), own("0003")), QString("单号" + own("0001") + "已被占用，本单已保存为" + own("0003") + "。"));
    }

    void claimNeedsTheSavesTransaction()
    {
        testing::AccountSet set(db::SQLite);
        prepare(set);
        QCOMPARE(ClaimDocNumber(set.connection(), "XSD", own("0001")), QString());
        QCOMPARE(set.connection().lastError(), QString("单号只能在保存单据的事务中确定"));
    }

    void sharedSeriesChecksEveryHeaderTable()
    {
        testing::AccountSet set(db::SQLite);
        prepare(set);
        addDocument(set, "ASS_ZB", own("0001"));
        addDocument(set, "ZZD_ZB", own("0002"));
        // The list names the tables to search for used numbers. 0001 is taken in ASS_ZB and 0002
        // in ZZD_ZB; looking only in ZZD_ZB would give 0001, and only in ASS_ZB 0002.
        QCOMPARE(NextDocNumber("ZZD", {"ASS_ZB", "ZZD_ZB"}), own("0003"));
    }

    void usedUpSerialsGiveNoNumber_data() { testing::addKindRows(); }
    void usedUpSerialsGiveNoNumber()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        // The next serial, 9999, is taken by the document below, and 10000 would not fit into four
        // digits, so the draw has to give up.
        set.insert("GG_LSH", {{"BHQZ", QString(OperatorId + Site)}, {"DJLX", "XSD"}, {"RQ", "20261216"}, {"LSH", 9998}});
        addDocument(set, "XSD_ZB", own("9999"));
        QCOMPARE(NextDocNumber("XSD"), QString());
        QCOMPARE(set.connection().lastError(), QString("今天的单据流水号已经用完！"));
        QCOMPARE(storedSerial(set), 9998); // nothing was taken
    }

    // A workstation in the middle of its draw holds the series: another waits and then goes on after it.
    void drawWaitsForAnotherWorkstation_data() { testing::addKindRows(); }
    void drawWaitsForAnotherWorkstation()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        const std::unique_ptr<db::Connection> first = set.database().connect();
        QVERIFY(first->begin());
        QCOMPARE(NextDocNumber(*first, "XSD"), own("0001")); // its transaction stays open

        std::promise<QString> drawn;
        std::future<QString> second = drawn.get_future();
        std::unique_ptr<QThread> other(QThread::create([&] {
            const std::unique_ptr<db::Connection> connection = set.database().connect();
            drawn.set_value(NextDocNumber(*connection, "XSD"));
        }));
        other->start();
        // Still no result after half a second means that the second draw is held back by the open
        // transaction.
        QCOMPARE(second.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
        QVERIFY(first->commit());
        QCOMPARE(second.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        // 0002 shows that the second draw read the serial after the commit; an earlier reading
        // would have given 0001 again.
        QCOMPARE(second.get(), own("0002"));
        // The value is set before the thread has ended, and a QThread must not be destroyed while
        // it runs.
        QVERIFY(other->wait(5000));
    }

    // Eight programs of two operators sharing the operator part "0201" save at once, half of them
    // with numbers others took meanwhile: every save goes through, under a number of its own.
    void concurrentSavesNeverClashOnTheNumber_data() { testing::addKindRows(); }
    void concurrentSavesNeverClashOnTheNumber()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        // The total of 1600 stays below 9999, so the one shared series suffices for the day.
        const int programs = 8, perProgram = 200;
        const db::ConnectionParams &params = set.database().params();
        const QString database = kind == db::SQLite ? params.filePath : params.database;
        std::vector<std::unique_ptr<QProcess>> workers;
        for (int i = 0; i < programs; ++i) {
            auto &worker = workers.emplace_back(std::make_unique<QProcess>());
            // Even programs use code 010201 and odd ones 020201. Programs 0, 1, 4 and 5 draw their
            // numbers, while 2, 3, 6 and 7 propose stale ones, so each operator has workers of
            // both modes.
            worker->start(QCoreApplication::applicationFilePath(),
                          {SaveWorkerSwitch, QString::number(kind), database, QString::number(perProgram),
                           i % 2 ? "020201" : "010201", i % 4 < 2 ? "draw" : "stale"});
            QVERIFY(worker->waitForStarted());
        }
        // All programs must be connected before the first start signal; otherwise early ones could
        // finish while others are still starting, and the saves would not overlap.
        for (auto &worker : workers) {
            while (!worker->canReadLine())
                QVERIFY2(worker->waitForReadyRead(20000), worker->readAllStandardError().constData());
            QCOMPARE(worker->readLine().trimmed(), QByteArray("ready"));
        }
        for (auto &worker : workers) {
            worker->write("go\n");
            QVERIFY(worker->waitForBytesWritten()); // the start signal reaches all of them at once
        }
        QMap<QString, int> savedBy; // number -> program
        for (int i = 0; i < programs; ++i) {
            QVERIFY(workers[i]->waitForFinished(50000));
            QVERIFY2(workers[i]->exitCode() == 0, workers[i]->readAllStandardError().constData());
            const QStringList numbers = QString::fromLatin1(workers[i]->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            QCOMPARE(numbers.size(), perProgram);
            for (const QString &number : numbers)
                QVERIFY2(!savedBy.contains(number), qPrintable(number + " saved twice"));
            for (const QString &number : numbers)
                savedBy.insert(number, i);
        }
        const int total = programs * perProgram;
        QCOMPARE(set.scalar("select count(*) from XSD_ZB").toInt(), total);
        // All numbers share one prefix and have four-digit serials, so the map's text order is the
        // number order. With 1600 rows in the table, the series has to run from 0001 to 1600.
        QCOMPARE(savedBy.firstKey(), QString("2612160201" + Site + "0001"));
        QCOMPARE(savedBy.lastKey(), QString("2612160201" + Site + QString::number(total))); // no serial skipped
        QCOMPARE(storedSerial(set, "XSD", "0201" + Site), total);
        // The saves really overlapped: in number order the saving program changes often.
        int changes = 0;
        // Counts neighbouring numbers saved by different programs. Programs running one after
        // another would give only 7 changes; more than 80 are required.
        for (auto it = std::next(savedBy.cbegin()); it != savedBy.cend(); ++it)
            changes += it.value() != std::prev(it).value();
        QVERIFY2(changes > programs * 10, qPrintable(QString::number(changes)));
    }

    void adjacentDocId_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("otherRights");
        QTest::addColumn<QString>("deptRights");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("prior");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("message");
        // Documents: own 0001, 0002, 0005 of department 01; own earlier one of department 02;
        // a later one of another maker in department 01.
        const QString earlier = QString("26121512010007"), otherMaker = QString("26121613010003");
        const QString none = "不好意思，前面已经没有单据了！";
        const QString dept01 = "'01'";
        // Numbers are ordered as text, so 26121613010003 of the other maker follows own 0005. If
        // no visible document lies in the wanted direction, an own number is stepped by its
        // serial, whether or not such a document exists, and wraps between 0001 and 9999: without
        // department rights 0002 gives 0003, not the stored 0005. A foreign number stays as it is,
        // with a message, going back, and gives own 0001 going forward.
        const QList<AdjacentCase> cases = {
            {"next in the table", false, "", dept01, own("0002"), false, own("0005"), ""},
            {"prior in the table", false, "", dept01, own("0005"), true, own("0002"), ""},
            {"next past the last visible steps the serial", false, "", dept01, own("0005"), false, own("0006"), ""},
            {"prior before the first visible wraps to 9999", false, "", dept01, own("0001"), true, own("9999"), ""},
            {"next on 9999 wraps to 0001", false, "", dept01, own("9999"), false, own("0001"), ""},
            {"SEE_ALL_DJ shows other makers", false, "'SEE_ALL_DJ'", dept01, own("0005"), false, otherMaker, ""},
            {"departments limit the documents", false, "", "'01','02'", own("0001"), true, earlier, ""},
            {"no departments show nothing", false, "'SEE_ALL_DJ'", "", own("0002"), false, own("0003"), ""},
            {"the administrator sees everything", true, "", "", own("0005"), false, otherMaker, ""},
            {"foreign number, nothing earlier", false, "", dept01, QString("26113013010001"), true,
             QString("26113013010001"), none},
            {"foreign number, nothing later", false, "", dept01, QString("26121613010009"), false, own("0001"), ""},
            {"own prefix, unreadable serial", false, "", dept01, own("00A1"), false, own("0001"), ""},
            {"empty number", false, "", dept01, "", false, "", ""},
        };
        // The values have to match the declared columns in order and type; kind has already been
        // streamed by addKindCases.
        addKindCases(cases, [](QTestData &row, const AdjacentCase &c) {
            row << c.admin << c.otherRights << c.deptRights << c.current << c.prior << c.result << c.message;
        });
    }
    void adjacentDocId()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, admin);
        QFETCH(QString, otherRights);
        QFETCH(QString, deptRights);
        QFETCH(QString, current);
        QFETCH(bool, prior);
        QFETCH(QString, result);
        QFETCH(QString, message);
        testing::AccountSet set(kind);
        prepare(set);
        for (const char *serial : {"0001", "0002", "0005"})
            addDocument(set, "XSD_ZB", own(serial));
        addDocument(set, "XSD_ZB", QString("26121512010007"), "张三", "02");
        addDocument(set, "XSD_ZB", QString("26121613010003"), "李四", "01");
        // Only the login name changes; the operator part stays 12, so the own numbers keep their
        // prefix.
        if (admin)
            CurrentLoginName = "admin";
        OtherRights = otherRights;
        DeptRights = deptRights;
        QCOMPARE(AdjacentDocId("XSD", current, prior ? DocStep::Prior : DocStep::Next), result);
        QCOMPARE(set.ui().texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(set.ui().shown().first().caption, QString("提示"));
    }

    void adjacentVoucherHasNoDepartmentFilter_data() { testing::addKindRows(); }
    void adjacentVoucherHasNoDepartmentFilter()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        // This voucher is given no BMBM value. A department filter would hide it, and the step
        // would fall back to the computed 0002 instead of finding 0003.
        set.insert("JZPZ_ZB", {{"ID", own("0003")}, {"ZDR", "张三"}});
        DeptRights = "'01'";
        QCOMPARE(AdjacentDocId("JZPZ", own("0001"), DocStep::Next), own("0003"));
    }

    void adjacentTransferChecksTheIssuingDepartment_data() { testing::addKindRows(); }
    void adjacentTransferChecksTheIssuingDepartment()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        // 0002 is issued by department 02 and received by 01, and 0003 the other way round. With
        // rights for 01 only, DCBMBM decides: checking DRBMBM would give 0002.
        set.insert("DBD_ZB", {{"ID", own("0002")}, {"ZDR", "张三"}, {"DCBMBM", "02"}, {"DRBMBM", "01"}});
        set.insert("DBD_ZB", {{"ID", own("0003")}, {"ZDR", "张三"}, {"DCBMBM", "01"}, {"DRBMBM", "02"}});
        DeptRights = "'01'";
        QCOMPARE(AdjacentDocId("DBD", own("0001"), DocStep::Next), own("0003"));
    }
};

int main(int argc, char *argv[])
{
    // Decided before the test application is created, because the worker makes its own
    // QCoreApplication and a process may have only one at a time.
    if (argc > 1 && qstrcmp(argv[1], SaveWorkerSwitch) == 0)
        return runSaveWorker(argc, argv);
    QApplication app(argc, argv);
    TestNumbering test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_numbering.moc"
