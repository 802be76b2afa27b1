/*
 * Keeps the monthly payroll: the salary items and their line columns, the income-tax brackets, and
 * the sheet of one month with its header in GZ_ZB and its lines in GZ_MX. The item table decides
 * which F and K columns the lines are selected with, so a sheet takes its layout through
 * loadLayout before open. Editing, compute and the clearing methods work on the opened datasets;
 * store then writes header and lines in one transaction. Approval works on the stored row instead,
 * and both store and approval read the SH flag again, because another operation may have changed
 * it since the sheet was opened.
 */
#include "assets_hr/Payroll.h"

#include "core/DataModule.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "platform/db/BatchGuard.h"
#include "platform/report/ReportExpression.h"
#include "platform/text/Decimal.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <cmath>

namespace {

// These are the values of KCXM in the item table; they differ from the column letters, where a
// deduction has K and not T.
const QString PayKind = QStringLiteral("F");
const QString DeductionKind = QStringLiteral("T");
// Starts with a blank because it is appended straight to a statement; monthParams binds its two
// placeholders.
const QString MonthKey = QStringLiteral(" where ND=:ND and YF=:YF");
// %1 takes the layout's column list for the sheet, or * when another month is read for pasting.
const QString LineSql = QStringLiteral("select %1 from GZ_MX where ND=:ND and YF=:YF order by BM");

// The line column's letter of the item kind: F pay items, K deductions.
QChar columnLetter(bool deduction)
{
    return deduction ? QLatin1Char('K') : QLatin1Char('F');
}

int columnLimit(bool deduction)
{
    return deduction ? MaxDeductionItems : MaxPayItems;
}

// True when the text names a line column of the kind (F1 .. F30, K1 .. K20).
bool isItemColumn(const QString &column, bool deduction)
{
    // The pattern alone lets through numbers up to 99, so the limit is compared separately: F31
    // matches but is refused, as the pay items end at 30.
    static const QRegularExpression pattern(QStringLiteral("^[FK]([1-9][0-9]?)$"));
    const QRegularExpressionMatch match = pattern.match(column);
    // The match is tested first, so an empty text never reaches column.at(0).
    return match.hasMatch() && column.at(0) == columnLetter(deduction) && match.captured(1).toInt() <= columnLimit(deduction);
}

QString countFault(bool deduction)
{
    return deduction ? QStringLiteral("[扣除项目]最多只能设置20项！") : QStringLiteral("[应发项目]最多只能设置30项！");
}

// A KCXM other than T, empty included, counts as a pay item.
bool isDeductionRow(db::Dataset &items, int row)
{
    return items.valueAt(row, items.fieldIndex(QStringLiteral("KCXM"))).toString() == DeductionKind;
}

db::Params monthParams(const QString &year, const QString &month)
{
    return {{QStringLiteral("ND"), year}, {QStringLiteral("YF"), month}};
}

// Whether the item column holds an amount in any month.
Result<bool> columnHoldsAmounts(db::Connection &connection, const QString &column)
{
    QVariant count;
    bool read = connection.forEachRow(QStringLiteral("select count(*) from GZ_MX where %1 is not null and %2")
                                          .arg(column, db::nonZeroSql(column)),
                                      {}, [&](const db::Row &row) { count = row.value(0); });
    if (!read)
        return Outcome::failure(connection.lastError());
    return count.toInt() > 0;
}

// Succeeds when the column holds no amounts; fails with the given refusal when it does, or with
// the database error when the count could not be read.
Outcome refusedWithAmounts(db::Connection &connection, const QString &column, const QString &refusal)
{
    const Result<bool> holds = columnHoldsAmounts(connection, column);
    if (!holds)
        return holds.outcome();
    return holds.value() ? Outcome::failure(refusal) : Outcome();
}

// The group text ends in a bar, so a title reads as group and item, in the same form as the fixed
// totals such as 应发项目|合计.
void appendItemColumns(QList<PayrollColumn> &list, const QList<SalaryItem> &items, const QString &group)
{
    for (const SalaryItem &item : items)
        list.append({item.column, group + item.name, true, item.shown});
}

QString stateChanged()
{
    return QStringLiteral("本月工资的审核状态已被其它操作改变，请重新打开！");
}

} // namespace

// --- salary items --------------------------------------------------------------------------------

QList<PayrollColumn> PayrollLayout::columns() const
{
    QList<PayrollColumn> list = {{QStringLiteral("ND"), QStringLiteral("年度"), false, false},
                                 {QStringLiteral("YF"), QStringLiteral("月份"), false, false},
                                 {QStringLiteral("BM"), QStringLiteral("员工编码"), true},
                                 {QStringLiteral("MC"), QStringLiteral("员工姓名"), true}};
    appendItemColumns(list, payItems, QStringLiteral("应发项目|"));
    list.append({QStringLiteral("YFXMHJ"), QStringLiteral("应发项目|合计")});
    appendItemColumns(list, deductionItems, QStringLiteral("扣除项目|"));
    list.append({QStringLiteral("SDS"), QStringLiteral("扣除项目|个所税")});
    list.append({QStringLiteral("KCXMHJ"), QStringLiteral("扣除项目|合计")});
    list.append({QStringLiteral("SFGZ"), QStringLiteral("实发工资")});
    list.append({QStringLiteral("FYLX"), QStringLiteral("费用类型")});
    return list;
}

QStringList PayrollLayout::columnList() const
{
    QStringList fields;
    for (const PayrollColumn &column : columns())
        fields.append(column.field);
    return fields;
}

// The amount columns: what is left once ND, YF, BM and MC are cut from the front and FYLX from the
// end. With two pay items and one deduction that leaves seven: the three items, YFXMHJ, SDS,
// KCXMHJ and SFGZ.
QStringList PayrollLayout::sumFields() const
{
    QStringList fields = columnList();
    fields.erase(fields.begin(), fields.begin() + 4);
    fields.removeLast(); // FYLX
    return fields;
}

Result<PayrollLayout> LoadPayrollLayout(db::Connection &connection)
{
    PayrollLayout layout;
    const bool read = connection.forEachRow(
        QStringLiteral("select XM,KCXM,SHOW,LH from GZ_XM order by XH"), {}, [&](const db::Row &row) {
            const bool deduction = row.value(1).toString() == DeductionKind;
            const QString column = row.value(3).toString();
            // An item whose LH is empty or doesn't fit its kind gets no column in the sheet;
            // selecting the lines by such a name would fail.
            if (isItemColumn(column, deduction))
                (deduction ? layout.deductionItems : layout.payItems)
                    .append({row.value(0).toString(), column, row.value(2).toString() == QLatin1String("T")});
        });
    if (!read)
        return Outcome::failure(connection.lastError());
    return layout;
}

bool OpenSalaryItems(db::Dataset &items)
{
    items.onNewRecord = [](db::Dataset &rows) {
        rows[QStringLiteral("KCXM")].setValue(PayKind);
        rows[QStringLiteral("SHOW")].setValue(QStringLiteral("T"));
    };
    if (!items.open(QStringLiteral("select XH,XM,KCXM,SHOW,LH from GZ_XM order by XH")))
        return false;
    items.fieldInfo(items.fieldIndex(QStringLiteral("XH"))).onSetText = IntegerFieldTextHandler(QStringLiteral("序号"));
    return true;
}

// Counts the rows of the same kind from the top down to and including this one, so the thirtieth
// pay item passes and the thirty-first gets the message; rows below are not looked at.
QString SalaryItemCountFault(db::Dataset &items, int row)
{
    const bool deduction = isDeductionRow(items, row);
    int count = 0;
    for (int other = 0; other <= row; ++other)
        count += isDeductionRow(items, other) == deduction ? 1 : 0;
    return count > columnLimit(deduction) ? countFault(deduction) : QString();
}

Outcome SalaryItemDeletable(db::Connection &connection, const QString &name, const QString &column)
{
    // The kind is taken from the column's own letter. An item that never got a valid column can't
    // have amounts, so it may go without a query.
    if (!isItemColumn(column, column.startsWith(QLatin1Char('K'))))
        return {};
    return refusedWithAmounts(connection, column,
                              QStringLiteral("工资项目[") + name + QStringLiteral("]已有工资数据，不能删除！"));
}

// Gives each item a column of its kind in two passes. The first lets rows keep a fitting column
// and gathers the others, the second hands out the lowest free numbers. With rows F1, empty, F2
// the empty one gets F3; assigning in a single pass would have given it F2, which the third row
// holds.
Outcome PrepareSalaryItemColumns(db::Connection &connection, db::Dataset &items)
{
    const QVariantList deletedNames = items.deletedValues(QStringLiteral("XM"));
    const QVariantList deletedColumns = items.deletedValues(QStringLiteral("LH"));
    // Deleted items are checked first, because their columns count as free below and a new item
    // could take one over together with its old amounts.
    for (int n = 0; n < deletedColumns.size(); ++n)
        if (const Outcome deletable = SalaryItemDeletable(connection, deletedNames.value(n).toString(), deletedColumns[n].toString());
            !deletable)
            return deletable;
    const int nameField = items.fieldIndex(QStringLiteral("XM"));
    const int columnField = items.fieldIndex(QStringLiteral("LH"));
    QSet<QString> used;
    QList<int> needing;
    for (int row = 0; row < items.recordCount(); ++row) {
        const QString column = items.valueAt(row, columnField).toString();
        const bool deduction = isDeductionRow(items, row);
        // Of two rows with the same column the first keeps it and the later one is given another.
        if (isItemColumn(column, deduction) && !used.contains(column)) {
            used.insert(column);
            continue;
        }
        // An item moved to the other kind leaves its column; its amounts would pass to the next item.
        if (isItemColumn(column, !deduction))
            if (const Outcome left = refusedWithAmounts(connection, column,
                                                        QStringLiteral("工资项目[") + items.valueAt(row, nameField).toString()
                                                            + QStringLiteral("]已有工资数据，不能改变扣除项目！"));
                !left)
                return left;
        needing.append(row);
    }
    for (int row : needing) {
        const bool deduction = isDeductionRow(items, row);
        int number = 1;
        // Numbers left by deleted or moved items are filled first: with F1 and F3 in use the next
        // pay item gets F2.
        while (used.contains(columnLetter(deduction) + QString::number(number)))
            ++number;
        if (number > columnLimit(deduction))
            return Outcome::failure(countFault(deduction));
        const QString column = columnLetter(deduction) + QString::number(number);
        used.insert(column);
        items.setValueAt(row, columnField, column);
    }
    return {};
}

// --- income-tax brackets -------------------------------------------------------------------------

bool OpenTaxBrackets(db::Dataset &brackets)
{
    brackets.onNewRecord = [](db::Dataset &rows) { rows[QStringLiteral("JS")].setValue(rows.recordCount()); };
    if (!brackets.open(QStringLiteral("select JS,SX,XX,SL,SSKCS from GZ_SL order by JS")))
        return false;
    brackets.fieldInfo(brackets.fieldIndex(QStringLiteral("JS"))).onSetText = IntegerFieldTextHandler(QStringLiteral("级数"));
    for (const char *field : {"SX", "XX", "SL", "SSKCS"}) {
        db::FieldInfo &info = brackets.fieldInfo(brackets.fieldIndex(QLatin1String(field)));
        info.displayFormat = QStringLiteral("0.00");
        info.onSetText = DecimalFieldTextHandler();
    }
    return true;
}

// Read in the order of JS, which matters because GetSDS takes the first bracket that fits.
Result<TaxBrackets> LoadTaxBrackets(db::Connection &connection)
{
    TaxBrackets brackets;
    const bool read = connection.forEachRow(QStringLiteral("select SX,XX,SL,SSKCS from GZ_SL order by JS"), {},
                                            [&](const db::Row &row) {
                                                brackets.append({row.value(0).toDouble(), row.value(1).toDouble(),
                                                                 row.value(2).toDouble(), row.value(3).toDouble()});
                                            });
    if (!read)
        return Outcome::failure(connection.lastError());
    return brackets;
}

// Tax on the amount left after the allowance, by one bracket: amount × rate / 100 less the quick
// deduction. With 5000 in a bracket of rate 10 and quick deduction 210 that is 500 − 210 = 290. An
// amount of zero or less, tax switched off, or no fitting bracket gives 0.
double GetSDS(const TaxBrackets &brackets, double taxable, bool taxOn)
{
    if (taxable <= 0 || !taxOn)
        return 0;
    for (const TaxBracket &bracket : brackets) {
        // The lower bound is excluded and the upper included, so an amount on the border belongs
        // to the lower bracket. An upper bound of 0 means no limit, as the top bracket needs.
        if (bracket.lower < taxable && (taxable <= bracket.upper || bracket.upper == 0)) {
            const double tax = text::roundHalfEven(taxable * bracket.rate / 100 - bracket.quickDeduction, 2).toDouble();
            // A negative zero also equals 0 here, so it is returned as plain 0.0 and can't show up
            // with a minus sign.
            return tax == 0 ? 0.0 : tax;
        }
    }
    return 0;
}

// --- the sheet ------------------------------------------------------------------------------------

PayrollState PayrollStateOf(const QString &sh, const QString &jt, const QString &zf)
{
    PayrollState state;
    if (sh != QLatin1String("T")) {
        state.approve = true;
        state.computeAndSave = true;
        state.gridReadOnly = false;
    } else if (jt != QLatin1String("T")) {
        state.unapprove = state.makeAccrual = true;
    } else if (zf != QLatin1String("T")) {
        state.deleteAccrual = state.makePayment = state.viewAccrual = true;
    } else {
        state.deletePayment = state.viewPayment = state.viewAccrual = true;
        state.accountBoxEnabled = false;
    }
    return state;
}

PayrollSheet::PayrollSheet(db::Connection &connection)
    : m_connection(connection), m_header(&connection), m_lines(&connection)
{
    // Runs for each appended line and reads year and month at that moment, so the lines belong to
    // the month opened last. It holds the sheet's own pointer, so the sheet must not be moved or
    // copied while the handler is in use.
    m_lines.onNewRecord = [this](db::Dataset &rows) {
        rows[QStringLiteral("ND")].setValue(m_year);
        rows[QStringLiteral("YF")].setValue(m_month);
        rows[QStringLiteral("FYLX")].setValue(ManagementExpense);
    };
}

Outcome PayrollSheet::loadLayout()
{
    // The open lines were selected with the old columns, so they are closed before the layout
    // changes. If reading fails, the old layout stays and the sheet is closed.
    close();
    Result<PayrollLayout> layout = LoadPayrollLayout(m_connection);
    if (!layout)
        return layout.outcome();
    m_layout = layout.value();
    return {};
}

// Opens the month with the columns of the current layout. Year and month are trimmed and kept
// before a row is appended, as the line handler and the later statements take their key from them.
Outcome PayrollSheet::open(const QString &year, const QString &month)
{
    if (year.trimmed().isEmpty())
        return Outcome::failure(QStringLiteral("请输入年度！"));
    if (month.trimmed().isEmpty())
        return Outcome::failure(QStringLiteral("请输入月份！"));
    close();
    m_year = year.trimmed();
    m_month = month.trimmed();
    const db::Params key = monthParams(m_year, m_month);
    if (!m_header.open(QStringLiteral("select * from GZ_ZB") + MonthKey, key))
        return Outcome::failure(m_header.lastError());
    // A month without a header gets one here with its three flags at F; store writes it together
    // with the lines.
    if (m_header.isEmpty()) {
        m_header.append();
        m_header[QStringLiteral("ND")].setValue(m_year);
        m_header[QStringLiteral("YF")].setValue(m_month);
        m_header[QStringLiteral("ZBR")].setValue(CurrentOperatorName);
        for (const char *flag : {"SH", "JT", "ZF"})
            m_header[QLatin1String(flag)].setValue(QStringLiteral("F"));
        m_header.post();
    }
    if (!m_lines.open(LineSql.arg(m_layout.columnList().join(QLatin1Char(','))), key))
        return Outcome::failure(m_lines.lastError());
    prepareLineFields();
    return {};
}

// Needs the lines open, since it looks up each layout column among their fields. Amounts get two
// decimals and the decimal input handler; the codes, names and FYLX keep plain text.
void PayrollSheet::prepareLineFields()
{
    const QStringList amounts = m_layout.sumFields();
    for (const PayrollColumn &column : m_layout.columns()) {
        db::FieldInfo &info = m_lines.fieldInfo(m_lines.fieldIndex(column.field));
        info.displayLabel = column.title;
        if (amounts.contains(column.field)) {
            info.displayFormat = QStringLiteral("0.00");
            info.onSetText = DecimalFieldTextHandler();
        }
    }
}

void PayrollSheet::close()
{
    m_header.close();
    m_lines.close();
}

// Answers from the header as it was loaded, which may be behind the database; store and
// moveApproval therefore read SH themselves.
bool PayrollSheet::audited()
{
    return m_header.isActive() && !m_header.isEmpty() && m_header[QStringLiteral("SH")].asString() == QLatin1String("T");
}

PayrollState PayrollSheet::state()
{
    // Without a header row the answer is that of three empty flags, the same as for an unaudited
    // month.
    if (!m_header.isActive() || m_header.isEmpty())
        return PayrollStateOf({}, {}, {});
    return PayrollStateOf(m_header[QStringLiteral("SH")].asString(), m_header[QStringLiteral("JT")].asString(),
                          m_header[QStringLiteral("ZF")].asString());
}

bool PayrollSheet::hasUnsavedChanges()
{
    return (m_header.isActive() && m_header.hasUnsavedChanges()) || (m_lines.isActive() && m_lines.hasUnsavedChanges());
}

// Recalculates the totals of each line from its item columns. With pay items of 8000, deductions
// of 1000 and a tax of 60, YFXMHJ becomes 8000, KCXMHJ 1060 and SFGZ 6940. The line being edited
// is posted first so that its typed amounts count.
Outcome PayrollSheet::compute(bool taxOn)
{
    if (!m_lines.post())
        return Outcome::failure(m_lines.lastError());
    TaxBrackets brackets;
    // With tax off the brackets are not read and stay empty; GetSDS then returns 0 for each line.
    // A failed read ends the method before a line is changed.
    if (taxOn) {
        Result<TaxBrackets> read = LoadTaxBrackets(m_connection);
        if (!read)
            return read.outcome();
        brackets = read.value();
    }
    const auto indexes = [this](const QList<SalaryItem> &items) {
        QList<int> fields;
        for (const SalaryItem &item : items)
            fields.append(m_lines.fieldIndex(item.column));
        return fields;
    };
    const QList<int> pay = indexes(m_layout.payItems);
    const QList<int> deductions = indexes(m_layout.deductionItems);
    const int gross = m_lines.fieldIndex(QStringLiteral("YFXMHJ"));
    const int tax = m_lines.fieldIndex(QStringLiteral("SDS"));
    const int deducted = m_lines.fieldIndex(QStringLiteral("KCXMHJ"));
    const int net = m_lines.fieldIndex(QStringLiteral("SFGZ"));
    for (int row = m_lines.recordCount() - 1; row >= 0; --row) {
        double paid = 0, kept = 0;
        for (int field : pay)
            paid += m_lines.numberAt(row, field);
        for (int field : deductions)
            kept += m_lines.numberAt(row, field);
        // The deductions lower the taxable amount, so kept must not include the tax yet; it is
        // added only when KCXMHJ is set.
        const double sds = GetSDS(brackets, paid - kept - TaxAllowance, taxOn);
        m_lines.setValueAt(row, gross, paid);
        m_lines.setValueAt(row, deducted, kept + sds);
        m_lines.setValueAt(row, net, paid - kept - sds);
        m_lines.setValueAt(row, tax, sds);
    }
    return {};
}

// Stops at the first line without a name, without a code, or with a code already seen above, and
// leaves the cursor on it. Codes are compared trimmed, so a trailing blank doesn't hide a
// duplicate. store doesn't run this check, so it has to come before.
Outcome PayrollSheet::checkRows()
{
    if (!m_lines.post())
        return Outcome::failure(m_lines.lastError());
    const int code = m_lines.fieldIndex(QStringLiteral("BM"));
    const int name = m_lines.fieldIndex(QStringLiteral("MC"));
    QSet<QString> codes;
    for (int row = 0; row < m_lines.recordCount(); ++row) {
        const QString bm = m_lines.valueAt(row, code).toString().trimmed();
        QString fault;
        if (m_lines.valueAt(row, name).toString().trimmed().isEmpty())
            fault = QStringLiteral("当前行[姓名]还没有填呢！");
        else if (bm.isEmpty())
            fault = QStringLiteral("当前行[编码]还没有填呢！");
        else if (codes.contains(bm))
            fault = QStringLiteral("员工编码[") + bm + QStringLiteral("]重复！");
        if (!fault.isEmpty()) {
            // Record numbers count from 1, rows from 0.
            m_lines.setRecNo(row + 1);
            return Outcome::failure(fault);
        }
        codes.insert(bm);
    }
    return {};
}

// Net pay of lines with the management type goes to GLFY and of lines with another type to YYFY;
// ZJE rounds their unrounded sum. Net pay of 5000 and 3000 in the two groups gives a ZJE of 8000.
// Approval later tests the stored ZJE, so the totals are renewed on each save.
void PayrollSheet::setHeaderTotals()
{
    double management = 0, sales = 0, tax = 0;
    const int type = m_lines.fieldIndex(QStringLiteral("FYLX"));
    const int net = m_lines.fieldIndex(QStringLiteral("SFGZ"));
    const int sds = m_lines.fieldIndex(QStringLiteral("SDS"));
    // Uses SFGZ and SDS as the lines hold them; after a change of items compute has to run first,
    // or the header gets the old sums.
    for (int row = 0; row < m_lines.recordCount(); ++row) {
        (m_lines.valueAt(row, type).toString() == ManagementExpense ? management : sales) += m_lines.numberAt(row, net);
        tax += m_lines.numberAt(row, sds);
    }
    m_header.edit();
    m_header[QStringLiteral("GLFY")].setValue(RoundStored(management));
    m_header[QStringLiteral("YYFY")].setValue(RoundStored(sales));
    m_header[QStringLiteral("SDS")].setValue(RoundStored(tax));
    m_header[QStringLiteral("ZJE")].setValue(RoundStored(management + sales));
    m_header.post();
}

// Writes header and lines together or not at all. Each early return leaves the transaction
// uncommitted and the guard undismissed; dismiss comes only once the commit has succeeded.
Outcome PayrollSheet::store()
{
    setHeaderTotals();
    db::BatchGuard kept({&m_header, &m_lines});
    db::Transaction transaction(m_connection);
    if (!transaction.active())
        return Outcome::failure(m_connection.lastError());
    // Stays empty when the month has no stored header yet, so a first save passes the check below.
    // The row is read for update, so the state can't change between this check and the write.
    QString stored;
    if (!m_connection.forEachRow(QStringLiteral("select SH from GZ_ZB") + MonthKey + m_connection.forUpdateSql(),
                                 monthParams(m_year, m_month), [&](const db::Row &row) { stored = row.value(0).toString(); }))
        return Outcome::failure(m_connection.lastError());
    if (stored == QLatin1String("T"))
        return Outcome::failure(QStringLiteral("本月工资数据已审核，不能保存！"));
    if (!WriteBatch(m_header) || !WriteBatch(m_lines) || !transaction.commit())
        return Outcome::failure(m_connection.lastError());
    kept.dismiss();
    return {};
}

// Checks the stored month and moves its SH flag; it commits nothing itself and is meant to run
// inside RunPosting. Unsaved changes in the sheet play no part, as the total, the flags and the
// voucher number come from the row read here.
Outcome PayrollSheet::moveApproval(bool approving)
{
    QString sh, jt, voucher;
    double total = 0;
    bool found = false;
    if (!m_connection.forEachRow(QStringLiteral("select SH,JT,PZH_JT,ZJE from GZ_ZB") + MonthKey + m_connection.forUpdateSql(),
                                 monthParams(m_year, m_month), [&](const db::Row &row) {
                                     found = true;
                                     sh = row.value(0).toString();
                                     jt = row.value(1).toString();
                                     voucher = row.value(2).toString();
                                     total = row.value(3).toDouble();
                                 }))
        return Outcome::failure(m_connection.lastError());
    // Refuses a missing header and a flag that already stands where it should go: approving when
    // SH is T, unapproving when it isn't.
    if (!found || approving == (sh == QLatin1String("T")))
        return Outcome::failure(stateChanged());
    // A null ZJE reads as 0 and is refused as well. The size is compared and not the sign, so only
    // a total near zero stops here.
    if (approving && std::abs(total) < db::MoneyEpsilon)
        return Outcome::failure(QStringLiteral("本月实发工资为零,审核不能通过！"));
    if (!approving && !voucher.trimmed().isEmpty())
        return Outcome::failure(QStringLiteral("本月工资已生成计提工资凭证，取消审核前，请先删除计提工资凭证！"));
    if (jt == QLatin1String("T"))
        return {};
    db::Params params = monthParams(m_year, m_month);
    params.insert(QStringLiteral("SH"), approving ? QStringLiteral("T") : QStringLiteral("F"));
    // SHR takes the current operator in both directions, so after an unapproval it names who
    // withdrew it.
    params.insert(QStringLiteral("SHR"), CurrentOperatorName);
    if (!m_connection.exec(QStringLiteral("update GZ_ZB set SH=:SH, SHR=:SHR") + MonthKey, params))
        return Outcome::failure(m_connection.lastError());
    return {};
}

// RunPosting's step reports only true or false, so the message travels through the connection's
// last error and is picked up again below.
Outcome PayrollSheet::approve(bool approving)
{
    const bool moved = RunPosting(
        [&] {
            const Outcome outcome = moveApproval(approving);
            if (!outcome)
                m_connection.setLastError(outcome.message());
            return outcome.ok();
        },
        {&m_header}, m_connection);
    if (!moved)
        return Outcome::failure(m_connection.lastError());
    // The update went past the dataset; without the requery state and audited would still answer
    // with the old flag.
    m_header.requery();
    return {};
}

bool PayrollSheet::mayAddRows()
{
    return m_lines.isActive() && !audited();
}

// Adds a line for each employee the query yields; on a closed or audited sheet it does nothing and
// still reports success. Lines already present are not compared, so a code that is there comes
// twice and checkRows will point at it.
Outcome PayrollSheet::appendEmployees()
{
    if (!mayAddRows())
        return {};
    QList<std::pair<QString, QString>> employees;
    if (!m_connection.forEachRow(
            QStringLiteral("select BM,MC from BM_YG where QY_FLAG='T' and coalesce(DLMC,'')<>'sa' order by BM"), {},
            [&](const db::Row &row) { employees.append({row.value(0).toString(), row.value(1).toString()}); }))
        return Outcome::failure(m_connection.lastError());
    for (const auto &[code, name] : employees) {
        m_lines.append();
        m_lines[QStringLiteral("BM")].setValue(code);
        m_lines[QStringLiteral("MC")].setValue(name);
        m_lines.post();
    }
    return {};
}

// Appends the lines of another month, matching fields by name because the item columns in use may
// differ. A source column that the present layout lacks is left behind. The totals are copied as
// they stand; compute renews them for the present items.
Outcome PayrollSheet::paste(const QString &fromYear, const QString &fromMonth)
{
    if (!mayAddRows())
        return {};
    db::Dataset source(&m_connection);
    if (!source.open(LineSql.arg(QStringLiteral("*")), monthParams(fromYear, fromMonth)))
        return Outcome::failure(source.lastError());
    QList<std::pair<int, int>> copied; // sheet field, source field
    for (int field = 0; field < m_lines.fieldCount(); ++field) {
        const QString name = m_lines.fieldInfo(field).name;
        const int from = source.fieldIndex(name);
        // The key fields are skipped so that the new lines keep the opened month, set by the
        // new-record handler, and not the month they came from.
        if (from >= 0 && name.compare(QLatin1String("ND"), Qt::CaseInsensitive) != 0
            && name.compare(QLatin1String("YF"), Qt::CaseInsensitive) != 0)
            copied.append({field, from});
    }
    for (int row = 0; row < source.recordCount(); ++row) {
        m_lines.append();
        for (const auto &[field, from] : copied)
            m_lines.field(field).setValue(source.valueAt(row, from));
        m_lines.post();
    }
    return {};
}

// Supplies the roll report's title, year and month by name; an unknown name gets NoValue.
QString PayrollSheet::rollVariable(const QString &name) const
{
    if (name == QLatin1String("title"))
        return CompanyName + QStringLiteral("《工资花名册》");
    if (name == QStringLiteral("年度"))
        return m_year;
    return name == QStringLiteral("月份") ? m_month : report::NoValue;
}

// Empties the amounts to null, not 0, and keeps code, name and FYLX. The range relies on the
// layout's order, where the amounts stand between MC and FYLX. If the current line can't be
// posted, nothing is cleared.
void PayrollSheet::clearAmounts()
{
    if (!m_lines.post())
        return;
    const int first = m_lines.fieldIndex(QStringLiteral("MC")) + 1;
    const int last = m_lines.fieldIndex(QStringLiteral("FYLX"));
    for (int row = 0; row < m_lines.recordCount(); ++row)
        for (int field = first; field < last; ++field)
            m_lines.setValueAt(row, field, QVariant());
}

// Removes the first line until none is left; the loop also ends when the cursor can't be placed,
// so it can't run on without progress.
void PayrollSheet::clearRows()
{
    while (!m_lines.isEmpty() && m_lines.first())
        m_lines.remove();
}

// Deletes the months not audited, a null SH included, in one transaction. The lines must go first:
// their condition looks up the header, and once that is deleted they would no longer be found. A
// failing step skips the rest of the chain, the commit included.
Outcome ClearUnauditedPayroll(db::Connection &connection)
{
    db::Transaction transaction(connection);
    const bool cleared = transaction.active()
        && connection.exec(QStringLiteral("delete from GZ_MX where exists (select 1 from GZ_ZB Z where Z.ND=GZ_MX.ND and "
                                          "Z.YF=GZ_MX.YF and coalesce(Z.SH,'F')<>'T')"))
        && connection.exec(QStringLiteral("delete from GZ_ZB where coalesce(SH,'F')<>'T'")) && transaction.commit();
    return cleared ? Outcome() : Outcome::failure(connection.lastError());
}
