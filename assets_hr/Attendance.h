#pragma once
// Attendance: the shifts (KQ_BC), the sign-in of an employee against a shift and the records
// (KQ_JL, one per day, employee, shift and sign-in type), listed and counted. Nothing here shows a
// box: the sign-in window shows what these rules return.
#include "core/ListFillers.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// The right that registers absence and leave without a finger.
inline const QString AbsenceLeaveRight = QStringLiteral("KQ_KGQJ");

// --- shifts ------------------------------------------------------------------------------------

struct Shift {
    QString code;  // BM
    QString name;  // MC
    QString start; // SBSJ "hh:mm"
    QString end;   // XBSJ "hh:mm"
};
using Shifts = QList<Shift>;
Result<Shifts> LoadShifts(db::Connection &connection); // BM order

// The shift (index) whose start, when signing in, or end, when signing out, on the clock's day lies
// nearest to the clock in whole minutes; the later one in BM order on a tie; -1 without shifts.
int PreselectShift(const Shifts &shifts, const QDateTime &clock, bool signingIn);

// Every shift in BM order; a new row takes the next code after the highest ("01" first).
bool OpenShifts(db::Dataset &shifts);
// The message that stops the save at the row (from 0), or empty: a start or end that is not "hh:mm".
QString ShiftTimeFault(db::Dataset &shifts, int row);

// --- the employee ---------------------------------------------------------------------------------

struct AttendanceEmployee {
    QString code;       // BM
    QString name;       // MC
    QString dept;       // BMBM
    QString deptName;
    QString fingerprint;
};
// The employee whose login name DLMC or code BM is the text: "[工号]不存在,请重新填写!" when none,
// "员工[" + name + "]已停止使用!" when not enabled.
Result<AttendanceEmployee> FindAttendanceEmployee(db::Connection &connection, const QString &text);

// --- signing in -------------------------------------------------------------------------------

struct Duration {
    int hours = 0;
    int minutes = 0;
    bool isZero() const { return hours == 0 && minutes == 0; }
};
// Whole hours between the two times, and the whole minutes left over (seconds dropped).
Duration SplitDuration(const QDateTime &from, const QDateTime &to);

enum class SignKind { Fingerprint, Absence, Leave };

// The status of a sign-in with the durations the record keeps.
struct SignInStatus {
    QString status; // 正常 迟到 早退 加班 旷工 请假
    Duration early, late, leftEarly, overtime;
};
// A fingerprint sign-in against the shift at the clock: signing in, 正常 up to the start (early
// arrival counted), 迟到 after it; signing out, after the end the overtime, 加班 from 30 minutes
// and 正常 below, 早退 before it.
SignInStatus StatusOf(const Shift &shift, const QDateTime &clock, bool signingIn);

struct SignIn {
    AttendanceEmployee employee;
    Shift shift;
    bool signingIn = true; // 上班, else 下班
    SignKind kind = SignKind::Fingerprint;
    QString reason; // QJSY
    QString remark; // BZ
    QDateTime clock;
};
// The record of the sign-in in one transaction: a second record of the day, employee, shift and
// type is refused ("不好意思，请不要重复签到！"), also when another terminal wrote it first. The
// message to show after the commit.
Result<QString> RecordSignIn(db::Connection &connection, const SignIn &signIn);
// A refusal of RecordSignIn that the window shows as it stands, not as a failed write.
bool IsRepeatedSignIn(const Outcome &outcome);

// --- records and summary --------------------------------------------------------------------------

struct AttendanceQuery {
    QDate from, to;
    QString dept = AllCode;     // a code takes its sub-departments; AllCode the operator's scope
    QString employee = AllCode; // a code or AllCode
    QString status = AllName;   // a status or AllName
};
// The records of the range by RQ, BMBM, YGBM.
bool OpenAttendanceRecords(db::Dataset &records, const AttendanceQuery &query);
// Per department and employee (BMBM, YGBM order) the counts ZCCS CDCS ZTCS JBCS KGCS QJCS of the six
// statuses: 1.00 per record, null for none. The employee of the query is not used.
bool OpenAttendanceSummary(db::Dataset &summary, const AttendanceQuery &query);
