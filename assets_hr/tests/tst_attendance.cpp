/*
 * Checks how sign-ins are judged, stored and reported. StatusOf and PreselectShift are tested on
 * plain values, RecordSignIn and FindAttendanceEmployee through the rows and messages they leave,
 * and the queries through the order and content of their rows. The helpers build a SignIn on one
 * fixed day from an employee looked up in the account set, so addEmployee has to come before
 * signIn. Tests that depend on SQL run on the database kinds added by addKindRows.
 */
#include "assets_hr/Attendance.h"
#include "core/DataModule.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QTest>

namespace {

using testing::BaseData;

const Shift Day = {"01", "白班", "08:00", "18:00"};
// All clocks from at() fall on this day, so a test that needs another date shifts the clock
// itself.
const QDate Monday(2025, 3, 3);

QDateTime at(const QString &time)
{
    return QDateTime(Monday, QTime::fromString(time, "hh:mm:ss"));
}

// The login name is the code with a leading u, 9001 giving u9001, so that lookups by either can be
// tested. Passing F for enabled makes a disabled employee.
void addEmployee(testing::AccountSet &set, const QString &code, const QString &name, const QString &dept,
                 const QString &enabled = "T")
{
    set.insert("BM_YG", {{"BM", code}, {"MC", name}, {"BMBM", dept}, {"QY_FLAG", enabled}, {"DLMC", QString("u" + code)}});
}

// A failed lookup gives a blank employee rather than reading the value of a failed result. The
// shift is Day in all cases.
SignIn signIn(testing::AccountSet &set, const QString &code, const QString &time, bool signingIn = true,
              SignKind kind = SignKind::Fingerprint)
{
    const Result<AttendanceEmployee> employee = FindAttendanceEmployee(set.connection(), code);
    return {employee.ok() ? employee.value() : AttendanceEmployee{}, Day, signingIn, kind, {}, {}, at(time)};
}

// Folds success and refusal into one text, so a test compares the message whichever way the call
// went.
QString record(testing::AccountSet &set, const SignIn &entry)
{
    const Result<QString> recorded = RecordSignIn(set.connection(), entry);
    return recorded ? recorded.value() : recorded.message();
}

// Reads by row number and keeps the order of the query, which the comparisons below rely on.
QStringList column(db::Dataset &rows, const char *field)
{
    QStringList values;
    for (int row = 0; row < rows.recordCount(); ++row)
        values << rows.valueAt(row, rows.fieldIndex(field)).toString();
    return values;
}

} // namespace

class TestAttendance : public QObject {
    Q_OBJECT
private slots:
    // The status and the message of a fingerprint sign-in against the 08:00 - 18:00 shift.
    void statuses_data()
    {
        QTest::addColumn<bool>("signingIn");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("durations"); // early, late, left early, overtime as h:m
        QTest::addColumn<QString>("message");
        const QString ok = "签到成功！\r\n\r\n";
        QTest::newRow("at the start") << true << "08:00:00" << "正常" << "0:0 0:0 0:0 0:0" << ok + "恭喜您按时上班！";
        // One second is enough for the status 迟到, but the duration counts whole minutes and stays
        // 0:0, and the message then names no time.
        QTest::newRow("a second late") << true << "08:00:01" << "迟到" << "0:0 0:0 0:0 0:0" << ok + "不好意思，您迟到";
        // 09:35:50 is 1 h 35 min 50 s after 08:00; the seconds are cut, not rounded up to 36
        // minutes.
        QTest::newRow("late 1 h 35") << true << "09:35:50" << "迟到" << "0:0 1:35 0:0 0:0" << ok + "不好意思，您迟到1小时35分！";
        // Coming 40 minutes early is recorded as a duration but leaves the status at 正常.
        QTest::newRow("early") << true << "07:20:00" << "正常" << "0:40 0:0 0:0 0:0" << ok + "恭喜您按时上班！";
        // The 29 minutes are kept as overtime in the duration, yet the status turns to 加班 from 30
        // minutes on, as the next row shows.
        QTest::newRow("29 minutes after the end") << false << "18:29:00" << "正常" << "0:0 0:0 0:0 0:29" << ok + "恭喜您按时下班！";
        QTest::newRow("30 minutes after the end") << false << "18:30:00" << "加班" << "0:0 0:0 0:0 0:30"
                                                  << ok + "辛苦了，您加班时间为0小时30分！";
        QTest::newRow("10 minutes early") << false << "17:50:00" << "早退" << "0:0 0:0 0:10 0:0" << ok + "不好意思，您早退0小时10分！";
    }
    void statuses()
    {
        QFETCH(bool, signingIn);
        QFETCH(QString, time);
        QFETCH(QString, status);
        QFETCH(QString, durations);
        QFETCH(QString, message);
        // The calculation is checked first without a database; the same time then goes through
        // RecordSignIn, so the stored status and the message are checked against the same row.
        const SignInStatus got = StatusOf(Day, at(time), signingIn);
        QCOMPARE(got.status, status);
        QStringList parts;
        // The order has to match the durations column: early, late, left early, overtime.
        for (const Duration &d : {got.early, got.late, got.leftEarly, got.overtime})
            parts << QString("%1:%2").arg(d.hours).arg(d.minutes);
        QCOMPARE(parts.join(' '), durations);

        testing::AccountSet set(db::SQLite);
        addEmployee(set, "9001", "张三", "0101");
        QCOMPARE(record(set, signIn(set, "9001", time, signingIn)), message);
        QCOMPARE(set.scalar("select QDZT from KQ_JL").toString(), status);
    }

    // Shifts 01 at 08:00 - 12:00 and 02 at 14:00 - 18:00: the nearest start or end, the later on a tie.
    void preselection_data()
    {
        QTest::addColumn<bool>("signingIn");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("shift");
        // Signing in compares the starts: 14:00 is 20 minutes away, 08:00 is 5 h 40 min.
        QTest::newRow("13:40 in") << true << "13:40:00" << 1;
        // 08:00 and 14:00 are both three hours away, so the later shift, index 1, is chosen.
        QTest::newRow("a tie at 11:00") << true << "11:00:00" << 1;
        QTest::newRow("09:00 in") << true << "09:00:00" << 0;
        // Signing out compares the ends: 12:00 is 10 minutes away, 18:00 is 5 h 50 min.
        QTest::newRow("12:10 out") << false << "12:10:00" << 0;
        QTest::newRow("17:00 out") << false << "17:00:00" << 1;
    }
    void preselection()
    {
        QFETCH(bool, signingIn);
        QFETCH(QString, time);
        QFETCH(int, shift);
        const Shifts shifts = {{"01", "上午", "08:00", "12:00"}, {"02", "下午", "14:00", "18:00"}};
        QCOMPARE(PreselectShift(shifts, at(time), signingIn), shift);
        // Without shifts there is no index to give, hence -1.
        QCOMPARE(PreselectShift({}, at(time), signingIn), -1);
    }

    // One record per day, employee, shift and type; absence and leave carry no times; a disabled
    // employee and an unknown number are refused.
    void records_data() { testing::addKindRows(); }
    void records()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        addEmployee(set, "9001", "张三", "0101");
        addEmployee(set, "9002", "李四", "0101");
        addEmployee(set, "9003", "王五", "0101", "F");
        QVERIFY(record(set, signIn(set, "9001", "08:00:00")).startsWith("签到成功！"));
        // The login name leads to the same employee, and the different time does not help: the
        // clock is not part of what makes a record unique.
        QCOMPARE(record(set, signIn(set, "u9001", "08:05:00")), QString("不好意思，请不要重复签到！"));
        // Signing out is another type, so it stands beside the sign-in of the same day and shift.
        QVERIFY(record(set, signIn(set, "9001", "18:00:00", false)).startsWith("签到成功！"));
        QCOMPARE(record(set, signIn(set, "9002", "08:00:00", true, SignKind::Absence)), QString("旷工登记成功！"));
        QCOMPARE(record(set, signIn(set, "9002", "18:00:00", false, SignKind::Leave)), QString("请假登记成功！"));
        // Two records for 9001 and two for 9002; the refused repeat added none.
        QCOMPARE(set.scalar("select count(*) from KQ_JL").toInt(), 4);
        QVERIFY(set.scalar("select ZD_H from KQ_JL where YGBM='9002' and QDLX='上班'").isNull());
        QCOMPARE(set.scalar("select BMMC from KQ_JL where YGBM='9001' and QDLX='上班'").toString(), QString("一号门店"));
        QCOMPARE(FindAttendanceEmployee(set.connection(), "9003").message(), QString("员工[王五]已停止使用!"));
        QCOMPARE(FindAttendanceEmployee(set.connection(), "9009").message(), QString("[工号]不存在,请重新填写!"));
    }

    // The key refuses a record that another terminal wrote between the check and the insert.
    void keyRefusesTheSecondTerminal_data() { testing::addKindRows(); }
    void keyRefusesTheSecondTerminal()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        addEmployee(set, "9001", "张三", "0101");
        // Written directly, past RecordSignIn, with the day, employee, shift and type that the
        // sign-in below will have.
        set.insert("KQ_JL", {{"RQ", Monday}, {"YGBM", "9001"}, {"BCBM", "01"}, {"QDLX", "上班"}});
        const Result<QString> second = RecordSignIn(set.connection(), signIn(set, "9001", "08:00:00"));
        // The failure has to be recognisable as a repeated sign-in, not just as a database error.
        QVERIFY(IsRepeatedSignIn(second.outcome()));
        QCOMPARE(set.scalar("select count(*) from KQ_JL").toInt(), 1);
    }

    // The range, the department with its sub-departments, the operator's scope and the counts.
    void queries_data() { testing::addKindRows(); }
    void queries()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        addEmployee(set, "9001", "张三", "0101");
        addEmployee(set, "9002", "李四", "0102");
        // Department 010101 lies below 0101 because its code begins with it; 0102 does not.
        addEmployee(set, "9003", "王五", "010101");
        QVERIFY(record(set, signIn(set, "9001", "08:00:00")).startsWith("签到成功！"));
        SignIn otherDay = signIn(set, "9001", "08:30:00");
        // Moving the clock to the next day makes this a new record instead of a repeat of the
        // first.
        otherDay.clock = otherDay.clock.addDays(1);
        QVERIFY(record(set, otherDay).startsWith("签到成功！"));
        QCOMPARE(record(set, signIn(set, "9002", "08:00:00", true, SignKind::Leave)), QString("请假登记成功！"));
        QCOMPARE(record(set, signIn(set, "9002", "18:00:00", false, SignKind::Leave)), QString("请假登记成功！"));
        QVERIFY(record(set, signIn(set, "9003", "08:10:00")).startsWith("签到成功！"));

        db::Dataset rows(&set.connection());
        AttendanceQuery oneDay{Monday, Monday};
        QVERIFY(OpenAttendanceRecords(rows, oneDay));
        // The order matches that of the department codes 0101, 010101, 0102, not that of the
        // employee codes.
        QCOMPARE(column(rows, "YGBM"), (QStringList{"9001", "9003", "9002", "9002"}));
        AttendanceQuery store{Monday, Monday.addDays(1), "0101"};
        QVERIFY(OpenAttendanceRecords(rows, store));
        // The 0102 employee is gone, 9003 comes in through the sub-department, and the second
        // record of 9001 is last because it is from the next day.
        QCOMPARE(column(rows, "YGBM"), (QStringList{"9001", "9003", "9001"}));
        AttendanceQuery late = store;
        late.status = "迟到";
        QVERIFY(OpenAttendanceRecords(rows, late));
        // 9003 came at 08:10 on the first day and 9001 at 08:30 on the second; the 08:00 record is
        // on time.
        QCOMPARE(column(rows, "YGBM"), (QStringList{"9003", "9001"}));

        QVERIFY(OpenAttendanceSummary(rows, oneDay));
        QCOMPARE(column(rows, "YGBM"), (QStringList{"9001", "9003", "9002"}));
        QVERIFY(rows.locate("YGBM", {"9002"}));
        // This employee has two leaves and nothing else, and a count without records is null, not
        // 0.
        QVERIFY(rows["ZCCS"].isNull());
        QCOMPARE(rows["QJCS"].asFloat(), 2.0);

        // An operator without a department sees nothing: both queries still succeed but return no
        // rows. The login stays in force, so it comes after the checks that expect rows.
        set.loginEmployee("9009", "无部门", {}, {}, {}, {});
        QVERIFY(OpenAttendanceRecords(rows, oneDay));
        QCOMPARE(rows.recordCount(), 0);
        QVERIFY(OpenAttendanceSummary(rows, oneDay));
        QCOMPARE(rows.recordCount(), 0);
    }

    void shiftTimes_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("fault");
        QTest::newRow("both times") << "08:00" << "17:30" << "";
        // The hour needs two digits, and the message names the column at fault.
        QTest::newRow("an hour without its zero") << "8:00" << "17:30" << "当前行[上班时间]应为\"hh:mm\"格式的时间！";
        QTest::newRow("no end") << "08:00" << "" << "当前行[下班时间]应为\"hh:mm\"格式的时间！";
        QTest::newRow("24:00") << "08:00" << "24:00" << "当前行[下班时间]应为\"hh:mm\"格式的时间！";
    }
    void shiftTimes()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, fault);
        testing::AccountSet set(db::SQLite);
        db::Dataset shifts(&set.connection());
        QVERIFY(OpenShifts(shifts));
        shifts.append();
        // Appending fills in the code by itself, 01 for the first shift, before any field is set.
        QCOMPARE(shifts["BM"].asString(), QString("01"));
        shifts["SBSJ"].setValue(start);
        shifts["XBSJ"].setValue(end);
        shifts.post();
        // The row is posted first and then checked by its number, 0; an empty text means no fault.
        QCOMPARE(ShiftTimeFault(shifts, 0), fault);
    }
};

QTEST_MAIN(TestAttendance)
#include "tst_attendance.moc"
