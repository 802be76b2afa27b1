/*
 * Records employees signing in and out against a shift, and lists and counts the records kept in
 * KQ_JL. A sign-in normally runs from FindAttendanceEmployee and PreselectShift to RecordSignIn,
 * which takes the status from StatusOf, stores it with its durations and returns the text to show.
 * Absence and leave take the same path but carry no times. The record keeps the names of employee,
 * shift and department beside their codes, so the lists read KQ_JL alone. The status words written
 * here are the ones the summary counts, so both sides must change together.
 */
#include "assets_hr/Attendance.h"

#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/Rights.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <cstdlib>

namespace {

// This text is both the message and the mark by which IsRepeatedSignIn knows the refusal, so no
// other failure may use it.
const QString RepeatedSignIn = QStringLiteral("不好意思，请不要重复签到！");
const QString Normal = QStringLiteral("正常");
constexpr int OvertimeFromMinutes = 30;

// The day's moment of an "hh:mm" time.
QDateTime onDay(const QDate &day, const QString &time)
{
    return QDateTime(day, QTime::fromString(time, QStringLiteral("hh:mm")));
}

QString typeWord(bool signingIn)
{
    return signingIn ? QStringLiteral("上班") : QStringLiteral("下班");
}

QString statusOfKind(SignKind kind)
{
    return kind == SignKind::Absence ? QStringLiteral("旷工") : QStringLiteral("请假");
}

// The message of a fingerprint sign-in, with the status's duration when it is not zero.
QString signedInMessage(const SignInStatus &status, bool signingIn)
{
    QString text = QStringLiteral("签到成功！\r\n\r\n");
    // Stays zero for 正常, so an early arrival or overtime under the threshold is stored but not
    // announced.
    Duration shown;
    if (status.status == Normal) {
        text += QStringLiteral("恭喜您按时") + typeWord(signingIn) + QStringLiteral("！");
    } else if (status.status == QStringLiteral("加班")) {
        text += QStringLiteral("辛苦了，您加班时间为");
        shown = status.overtime;
    } else {
        text += QStringLiteral("不好意思，您") + status.status;
        shown = status.status == QStringLiteral("迟到") ? status.late : status.leftEarly;
    }
    if (!shown.isZero())
        text += QString::number(shown.hours) + QStringLiteral("小时") + QString::number(shown.minutes) + QStringLiteral("分！");
    return text;
}

// An untimed record gets typed nulls instead of 0, which keeps "no time taken" apart from "zero
// minutes". The prefix yields two parameters, such as ZD_H and ZD_M.
void bindDuration(db::Params &params, const char *prefix, const Duration &duration, bool timed)
{
    const QString name = QLatin1String(prefix);
    params.insert(name + QStringLiteral("_H"), timed ? QVariant(duration.hours) : QVariant(QMetaType::fromType<int>()));
    params.insert(name + QStringLiteral("_M"), timed ? QVariant(duration.minutes) : QVariant(QMetaType::fromType<int>()));
}

// The department condition of both queries: a department and its sub-departments, or the
// operator's scope under 全部.
QString deptCondition(const AttendanceQuery &query, db::Params &params)
{
    if (query.dept == AllCode)
        return DeptScopeFilter(QStringLiteral("BMBM"), QStringLiteral("and"));
    // Sub-departments are found by code prefix: "01" also takes "0102". The parameter is added to
    // the caller's params, which must therefore be the set the query is opened with.
    params.insert(QStringLiteral("dept"), QString(query.dept + QLatin1Char('%')));
    return QStringLiteral(" and BMBM like :dept");
}

db::Params rangeParams(const AttendanceQuery &query)
{
    return {{QStringLiteral("from"), query.from}, {QStringLiteral("to"), query.to}};
}

} // namespace

// --- shifts ---------------------------------------------------------------------------------------

Result<Shifts> LoadShifts(db::Connection &connection)
{
    Shifts shifts;
    if (!connection.forEachRow(QStringLiteral("select BM,MC,SBSJ,XBSJ from KQ_BC order by BM"), {}, [&](const db::Row &row) {
            shifts.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toString(), row.value(3).toString()});
        }))
        return Outcome::failure(connection.lastError());
    return shifts;
}

int PreselectShift(const Shifts &shifts, const QDateTime &clock, bool signingIn)
{
    // Walks all shifts and keeps the best so far; -1 doubles as the mark that nothing has been
    // chosen yet.
    int chosen = -1;
    qint64 nearest = 0;
    for (int n = 0; n < shifts.size(); ++n) {
        const QDateTime moment = onDay(clock.date(), signingIn ? shifts[n].start : shifts[n].end);
        if (!moment.isValid())
            continue;
        // Seconds are cut off before comparing, so 08:00:40 is 0 minutes from 08:00. Both moments
        // lie on the clock's date: 23:50 is 1430 minutes from a 00:00 start, not 10.
        const qint64 minutes = std::llabs(clock.secsTo(moment) / 60);
        // With <= a later shift wins a tie: at 08:30, starts of 08:00 and 09:00 are both 30
        // minutes away and 09:00 is chosen.
        if (chosen < 0 || minutes <= nearest) {
            chosen = n;
            nearest = minutes;
        }
    }
    return chosen;
}

bool OpenShifts(db::Dataset &shifts)
{
    shifts.onNewRecord = [](db::Dataset &rows) {
        // The highest code is sought among the rows of the dataset, not by a query on the table.
        // Codes are compared as text, which follows their numeric order only while they have the
        // same width.
        QString highest;
        const int code = rows.fieldIndex(QStringLiteral("BM"));
        for (int row = 0; row < rows.recordCount(); ++row)
            highest = qMax(highest, rows.valueAt(row, code).toString());
        rows[QStringLiteral("BM")].setValue(NextCode(highest, {}, QStringLiteral("01"), {}, QStringLiteral("KQ_BC")));
    };
    return shifts.open(QStringLiteral("select BM,MC,SBSJ,XBSJ from KQ_BC order by BM"));
}

QString ShiftTimeFault(db::Dataset &shifts, int row)
{
    // Both parts need two digits and a real time of day: "08:00" passes, "8:00" and "24:00" do
    // not. The start is checked first, so a row with two bad times reports 上班时间.
    static const QRegularExpression time(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
    for (const auto &[field, label] : {std::pair{"SBSJ", "上班时间"}, std::pair{"XBSJ", "下班时间"}}) {
        if (!time.match(shifts.valueAt(row, shifts.fieldIndex(QLatin1String(field))).toString()).hasMatch())
            return QStringLiteral("当前行[") + QString::fromUtf8(label) + QStringLiteral("]应为\"hh:mm\"格式的时间！");
    }
    return {};
}

// --- the employee ------------------------------------------------------------------------------------

Result<AttendanceEmployee> FindAttendanceEmployee(db::Connection &connection, const QString &text)
{
    AttendanceEmployee employee;
    QString enabled;
    bool found = false;
    // The text may be one employee's DLMC and another's BM, so only the first row handed over is
    // taken. QY_FLAG is read and not filtered on, which lets a disabled employee get a message
    // different from an unknown one.
    if (!connection.forEachRow(QStringLiteral("select BM,MC,BMBM,Fingerprint,QY_FLAG from BM_YG where DLMC=:text or BM=:text"),
                               {{QStringLiteral("text"), text.trimmed()}}, [&](const db::Row &row) {
                                   if (found)
                                       return;
                                   found = true;
                                   employee = {row.value(0).toString(), row.value(1).toString(), row.value(2).toString(), {},
                                               row.value(3).toString()};
                                   enabled = row.value(4).toString();
                               }))
        return Outcome::failure(connection.lastError());
    if (!found)
        return Outcome::failure(QStringLiteral("[工号]不存在,请重新填写!"));
    if (enabled != QLatin1String("T"))
        return Outcome::failure(QStringLiteral("员工[") + employee.name + QStringLiteral("]已停止使用!"));
    employee.deptName = LookupName(QStringLiteral("BM_BM"), employee.dept);
    return employee;
}

// --- signing in ------------------------------------------------------------------------------------

Duration SplitDuration(const QDateTime &from, const QDateTime &to)
{
    // The absolute value makes the order of the arguments irrelevant. From 07:29:30 to 09:00:00 is
    // 5430 seconds, 90 whole minutes, hence 1 hour 30.
    const qint64 minutes = std::llabs(from.secsTo(to)) / 60;
    return {int(minutes / 60), int(minutes % 60)};
}

SignInStatus StatusOf(const Shift &shift, const QDateTime &clock, bool signingIn)
{
    SignInStatus status;
    if (signingIn) {
        const QDateTime start = onDay(clock.date(), shift.start);
        // Adding a millisecond makes the start itself count as on time: with a start of 08:00, a
        // clock of 08:00:00.000 is 正常. At 08:12 the status is 迟到 with 0 hours 12 minutes.
        if (clock < start.addMSecs(1)) {
            status.status = Normal;
            status.early = SplitDuration(clock, start);
        } else {
            status.status = QStringLiteral("迟到");
            status.late = SplitDuration(start, clock);
        }
        return status;
    }
    const QDateTime end = onDay(clock.date(), shift.end);
    if (clock > end) {
        status.overtime = SplitDuration(end, clock);
        // Overtime is kept even when the status stays 正常: with an end of 17:30, leaving at
        // 17:59:50 gives 29 minutes and 正常, leaving at 18:00 gives 30 minutes and 加班.
        status.status = status.overtime.hours * 60 + status.overtime.minutes < OvertimeFromMinutes ? Normal : QStringLiteral("加班");
    } else {
        status.status = QStringLiteral("早退");
        status.leftEarly = SplitDuration(clock, end);
    }
    return status;
}

Result<QString> RecordSignIn(db::Connection &connection, const SignIn &signIn)
{
    // Only a fingerprint is measured against the shift. For absence and leave the status follows
    // from the kind and the clock supplies just the day and the time of registration.
    const bool timed = signIn.kind == SignKind::Fingerprint;
    SignInStatus status;
    if (timed)
        status = StatusOf(signIn.shift, signIn.clock, signIn.signingIn);
    else
        status.status = statusOfKind(signIn.kind);
    // One parameter set serves both the count and the insert, so the key that is checked is the
    // key that is written.
    db::Params params = {{QStringLiteral("RQ"), signIn.clock.date()},       {QStringLiteral("YGBM"), signIn.employee.code},
                         {QStringLiteral("YGMC"), signIn.employee.name},    {QStringLiteral("BCBM"), signIn.shift.code},
                         {QStringLiteral("BCMC"), signIn.shift.name},       {QStringLiteral("QDLX"), typeWord(signIn.signingIn)},
                         {QStringLiteral("QDSJ"), signIn.clock},            {QStringLiteral("QDZT"), status.status},
                         {QStringLiteral("QJSY"), signIn.reason},           {QStringLiteral("BMBM"), signIn.employee.dept},
                         {QStringLiteral("BMMC"), signIn.employee.deptName}, {QStringLiteral("CZYMC"), CurrentOperatorName},
                         {QStringLiteral("BZ"), signIn.remark}};
    bindDuration(params, "ZD", status.early, timed);
    bindDuration(params, "CD", status.late, timed);
    bindDuration(params, "ZT", status.leftEarly, timed);
    bindDuration(params, "JB", status.overtime, timed);
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    // Catches the ordinary repeat before anything is written. The shift is part of the key, so an
    // employee may sign in to two different shifts on one day.
    const QVariant held = connection.scalar(
        QStringLiteral("select count(*) from KQ_JL where RQ=:RQ and YGBM=:YGBM and QDLX=:QDLX and BCBM=:BCBM"), params);
    if (held.toInt() > 0)
        return Outcome::failure(RepeatedSignIn);
    if (!connection.exec(QStringLiteral("insert into KQ_JL (RQ,YGBM,YGMC,BCBM,BCMC,QDLX,QDSJ,QDZT,QJSY,ZD_H,ZD_M,CD_H,CD_M,"
                                        "ZT_H,ZT_M,JB_H,JB_M,BMBM,BMMC,CZYMC,BZ) values (:RQ,:YGBM,:YGMC,:BCBM,:BCMC,:QDLX,"
                                        ":QDSJ,:QDZT,:QJSY,:ZD_H,:ZD_M,:CD_H,:CD_M,:ZT_H,:ZT_M,:JB_H,:JB_M,:BMBM,:BMMC,:CZYMC,:BZ)"),
                         params)) {
        // Two terminals can both count 0 and then both insert. The key violation of the second is
        // reported as the same refusal, while any other error keeps its database text.
        const QString reason = connection.lastError();
        return Outcome::failure(connection.lastFailureKeyViolation() ? RepeatedSignIn : reason);
    }
    if (!transaction.commit())
        return Outcome::failure(connection.lastError());
    // The success texts are built only after the commit, so none can be shown for a record that
    // was not stored.
    if (!timed)
        return QString(status.status + QStringLiteral("登记成功！"));
    return signedInMessage(status, signIn.signingIn);
}

bool IsRepeatedSignIn(const Outcome &outcome)
{
    return outcome.message() == RepeatedSignIn;
}

// --- records and summary ---------------------------------------------------------------------------

bool OpenAttendanceRecords(db::Dataset &records, const AttendanceQuery &query)
{
    // RQ is written as a date without a time, so between takes in both end days completely.
    db::Params params = rangeParams(query);
    QString sql = QStringLiteral("select * from KQ_JL where RQ between :from and :to") + deptCondition(query, params);
    if (query.employee != AllCode) {
        sql += QStringLiteral(" and YGBM=:employee");
        params.insert(QStringLiteral("employee"), query.employee);
    }
    if (query.status != AllName) {
        sql += QStringLiteral(" and QDZT=:status");
        params.insert(QStringLiteral("status"), query.status);
    }
    return records.open(sql + QStringLiteral(" order by RQ,BMBM,YGBM"), params);
}

bool OpenAttendanceSummary(db::Dataset &summary, const AttendanceQuery &query)
{
    db::Params params = rangeParams(query);
    QString counts;
    const std::pair<const char *, const char *> statuses[] = {{"ZCCS", "正常"}, {"CDCS", "迟到"}, {"ZTCS", "早退"},
                                                              {"JBCS", "加班"}, {"KGCS", "旷工"}, {"QJCS", "请假"}};
    // Each status becomes a column like sum(case when QDZT=:ZCCS then 1.00 end) as ZCCS, its word
    // bound under the column's name. Without an else branch, an employee with no such record gets
    // null and not 0.
    for (const auto &[column, status] : statuses) {
        const QString name = QLatin1String(column);
        counts += QStringLiteral(",sum(case when QDZT=:%1 then 1.00 end) as %1").arg(name);
        params.insert(name, QString::fromUtf8(status));
    }
    // Grouping includes the stored names, so an employee whose name or department changed within
    // the range gets one row for each combination. The query's status is not applied here.
    return summary.open(QStringLiteral("select BMBM,BMMC,YGBM,YGMC") + counts
                            + QStringLiteral(" from KQ_JL where RQ between :from and :to") + deptCondition(query, params)
                            + QStringLiteral(" group by BMBM,BMMC,YGBM,YGMC order by BMBM,YGBM"),
                        params);
}
