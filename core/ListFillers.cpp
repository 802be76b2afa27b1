/*
 * Fills grids and boxes with departments, employees, warehouses and accounts from the main
 * database, and holds the fixed invoice and payment lists. The fillers that take withAll share one
 * path: open the query, indent names where rows form a tree, then let finishList add the "all"
 * row, set the column width and return to the first row. The account part instead merges opening
 * balance lines into a list that is already open, adding rows for accounts it lacks. Edits are
 * posted row by row, so helpers that leave a row unposted rely on their caller to post it.
 */
#include "core/ListFillers.h"
#include "core/DataModule.h"
#include "core/Lookups.h"
#include "core/Rights.h"
#include "core/Settings.h"

#include <cmath>

namespace {

const QString Yes = QStringLiteral("T");

// The kinds of settlement methods (BM_JSFS.LX) with their names.
struct PaymentKind {
    int code;
    const char *name;
};
// The codes have gaps (no 3 and no 7), so a kind must be found by comparing code, not by using the
// code as an array index.
const PaymentKind PaymentKinds[] = {
    {0, "现金"}, {1, "存款"}, {2, "储值卡"}, {4, "代金券"}, {5, "支付宝支付"}, {6, "微信支付"}, {8, "积分兑现金"}, {9, "多帐户"},
};

db::Connection &mainConnection()
{
    return FormDM->MainConnection;
}

// --- lists -----------------------------------------------------------------------------------

QString indent(int level, int blanksPerLevel)
{
    // A negative level counts as 0. Level 2 with 4 blanks per level gives 8 blanks.
    return QString(qMax(level, 0) * blanksPerLevel, QLatin1Char(' '));
}

// Run this once per opening of the list: the blanks go in front of whatever MC holds, so a second
// pass would indent the names twice.
void indentNames(db::Dataset &list, int blanksPerLevel)
{
    for (bool more = list.first(); more; more = list.next()) {
        const db::Field name = list[QStringLiteral("MC")];
        name.setValue(QString(indent(list[QStringLiteral("CC")].asInteger(), blanksPerLevel) + name.asString()));
        list.post();
    }
}

void appendRow(db::Dataset &list, const QString &code, const QString &name)
{
    list.append();
    list[QStringLiteral("BM")].setValue(code);
    list[QStringLiteral("MC")].setValue(name);
    // Lists with a plain-name column MZ get the name there too, so the added row is filled like
    // the queried ones.
    if (list.hasField(QStringLiteral("MZ")))
        list[QStringLiteral("MZ")].setValue(name);
    list.post();
}

void finishList(db::Dataset &list, bool withAll)
{
    if (withAll) {
        appendRow(list, AllCode, AllName);
        // The new row is appended at the end and the sort on BM brings "%" to the front. This also
        // replaces the query's own order: employees read by BMBM, BM end up ordered by BM alone
        // when withAll is set.
        list.setSort(QStringLiteral("BM"));
    }
    const int name = list.fieldIndex(QStringLiteral("MC"));
    if (name >= 0)
        list.fieldInfo(name).displayWidth = 30;
    list.first();
}

// --- subject balances ------------------------------------------------------------------------

// Debit minus credit for a debit account ("借"), credit minus debit for any other.
double signedBalance(const QString &side, db::Dataset &row, const QString &debit, const QString &credit)
{
    // With debit 100 and credit 30 the result is 70 for side "借" and -70 for any other side.
    const double difference = row[debit].asFloat() - row[credit].asFloat();
    return side == QStringLiteral("借") ? difference : -difference;
}

// Leaves the row unposted and skips a field the list lacks, so lists with fewer balance columns
// can use the same merge.
void addToField(db::Dataset &list, const QString &field, double amount)
{
    if (list.hasField(field))
        list[field].setValue(list[field].asFloat() + amount);
}

// Adds the account row from its first opening line and leaves it unposted; mergeOpeningLine goes
// on to add the amounts and posts once.
void appendSubjectOf(db::Dataset &subjects, db::Dataset &line)
{
    subjects.append();
    subjects[QStringLiteral("FX")].setValue(line[QStringLiteral("FX")].value());
    subjects[QStringLiteral("FL")].setValue(line[QStringLiteral("FL")].value());
    subjects[QStringLiteral("ID")].setValue(line[QStringLiteral("KMID")].value());
    subjects[QStringLiteral("BM")].setValue(line[QStringLiteral("KMBM")].value());
    subjects[QStringLiteral("MC")].setValue(line[QStringLiteral("KMMC")].value());
    // An auxiliary flag is set when the line names a partner, a department or an employee.
    const std::pair<const char *, const char *> auxiliaries[] = {{"FZ_DW", "DWBM"}, {"FZ_BM", "BMBM"}, {"FZ_YG", "YGBM"}};
    // The flags come from the line that caused the row to be added. Later lines of the same
    // account, and rows that were already in the list, do not change them.
    for (const auto &[flag, code] : auxiliaries) {
        const bool named = !line[QLatin1String(code)].asString().isEmpty();
        if (subjects.hasField(QLatin1String(flag)))
            subjects[QLatin1String(flag)].setValue(named ? Yes : QStringLiteral("F"));
    }
}

void mergeOpeningLine(db::Dataset &subjects, db::Dataset &line)
{
    // Whether the row is found or appended, it is the current row of subjects afterwards, and
    // everything below writes to that row.
    if (!subjects.locate(QStringLiteral("ID"), {line[QStringLiteral("KMID")].value()}))
        appendSubjectOf(subjects, line);
    for (const char *amount : {"NC_JF", "NC_DF", "LJ_JF", "LJ_DF"})
        addToField(subjects, QLatin1String(amount), line[QLatin1String(amount)].asFloat());
    const QString side = subjects[QStringLiteral("FX")].asString();
    // Computed from the row's running totals, after the line's amounts were added above, so NC is
    // overwritten and not summed. On a debit account, a line with debit 100 and then one with
    // credit 30 set NC to 100 and then to 70.
    const double opening = signedBalance(side, subjects, QStringLiteral("NC_JF"), QStringLiteral("NC_DF"));
    if (std::abs(opening) > db::MoneyEpsilon && subjects.hasField(QStringLiteral("NC")))
        subjects[QStringLiteral("NC")].setValue(opening);
    // YE is taken from this line alone and added up, unlike NC. The side is the account row's FX,
    // not the line's.
    const double balance = signedBalance(side, line, QStringLiteral("YE_JF"), QStringLiteral("YE_DF"));
    if (std::abs(balance) > db::MoneyEpsilon)
        addToField(subjects, QStringLiteral("YE"), balance);
    subjects.post();
}

bool mergeOpeningBalances(db::Dataset &subjects, int year)
{
    db::Connection &connection = mainConnection();
    db::Dataset lines(&connection);
    const QString sql = QStringLiteral("select M.* from QCKMD_ZB Z,QCKMD_MX M where Z.ID=M.ID and ")
        + connection.yearSql(QStringLiteral("Z.RQ")) + QStringLiteral("=:year and Z.SH=:yes");
    if (!lines.open(sql, {{QStringLiteral("year"), year}, {QStringLiteral("yes"), Yes}}))
        return false;
    // Lines whose FL is "*" are left out of the merge.
    for (bool more = lines.first(); more; more = lines.next())
        if (lines[QStringLiteral("FL")].asString() != QStringLiteral("*"))
            mergeOpeningLine(subjects, lines);
    return true;
}

} // namespace

bool FillDeptList(db::Dataset &list, bool excludeSections, bool limitToOperatorDepts, bool withAll)
{
    QString sql = QStringLiteral("select BM,MC,CC,FL,LX,XZ,MC as MZ from BM_BM where QY_FLAG=:yes");
    // Each optional condition adds its parameter together with its text, so the bound names match
    // the placeholders in the statement.
    db::Params params{{QStringLiteral("yes"), Yes}};
    if (excludeSections) {
        sql += QStringLiteral(" and LX<>:section");
        params.insert(QStringLiteral("section"), SectionKind);
    }
    if (limitToOperatorDepts)
        sql += DeptScopeFilter(QStringLiteral("BM"), QStringLiteral("and"));
    list.setConnection(&mainConnection());
    if (!list.open(sql + QStringLiteral(" order by BM"), params))
        return false;
    // Must come before finishList, which may put the "%" row first; the operator's department
    // would then become AllCode instead of a real department.
    if (CurrentOperatorDept.isEmpty() && list.first())
        CurrentOperatorDept = list[QStringLiteral("BM")].asString();
    // Changes MC only, so MZ keeps the name without blanks.
    indentNames(list, 4);
    finishList(list, withAll);
    return true;
}

bool FillEmployeeList(db::Dataset &list, const QString &dept, bool withAll)
{
    QString sql = QStringLiteral("select BM,MC,DLMC from BM_YG where QY_FLAG=:yes");
    db::Params params{{QStringLiteral("yes"), Yes}};
    // The department code is used as a prefix: "01" matches employees of "01" and also of "0102".
    if (LimitEmployeesByDept && !dept.isEmpty() && dept != AllCode) {
        sql += QStringLiteral(" and BMBM like :dept");
        params.insert(QStringLiteral("dept"), QString(dept + QStringLiteral("%")));
    }
    list.setConnection(&mainConnection());
    if (!list.open(sql + QStringLiteral(" order by BMBM,BM"), params))
        return false;
    finishList(list, withAll);
    return true;
}

bool FillWarehouseList(db::Dataset &list, const QString &dept, bool withAll)
{
    list.setConnection(&mainConnection());
    if (!list.open(QStringLiteral("select BM,MC from BM_CK where BMBM=:dept and QY_FLAG=:yes order by BM"),
                   {{QStringLiteral("dept"), dept}, {QStringLiteral("yes"), Yes}}))
        return false;
    // This row exists in the list only. For department "03" it has the code "0301", the same rule
    // DefaultWarehouse follows.
    if (list.isEmpty())
        appendRow(list, dept + QStringLiteral("01"), DefaultWarehouseName);
    finishList(list, withAll);
    return true;
}

bool IndentTreeList(db::Dataset &list, bool withAll)
{
    // Opened without arguments, the list runs the SQL and connection it already carries, so both
    // must be set beforehand.
    if (!list.open())
        return false;
    indentNames(list, 4);
    finishList(list, withAll);
    return true;
}

QStringList InvoiceTypeNames()
{
    return {QStringLiteral("收据"), QStringLiteral("普通发票"), QStringLiteral("增值税发票")};
}

QStringList PaymentKindCodes()
{
    QStringList codes;
    for (const PaymentKind &kind : PaymentKinds)
        codes << QString::number(kind.code);
    return codes;
}

QString PaymentKindName(const QString &code)
{
    bool ok = false;
    // Text that is no number also converts to 0, which is a real code here, so ok has to be
    // checked in the loop as well. " 5 " is accepted because of the trimming.
    const int value = code.trimmed().toInt(&ok);
    for (const PaymentKind &kind : PaymentKinds)
        if (ok && kind.code == value)
            return QString::fromUtf8(kind.name);
    return {};
}

bool CalcSubjectBalances(db::Dataset &subjects, const QString &mode, const QString &year)
{
    if (!subjects.open())
        return false;
    // Done before the merge, so account rows appended from opening lines keep their names without
    // indentation.
    if (mode == QLatin1String("fc"))
        indentNames(subjects, 2);
    bool ok = true;
    if (!year.isEmpty()) {
        bool isYear = false;
        const int value = year.trimmed().toInt(&isYear);
        // A year that is not a number gives false without running the query. The accounts are
        // already loaded by then, and the list still goes to its first row.
        ok = isYear && mergeOpeningBalances(subjects, value);
    }
    subjects.first();
    return ok;
}
