/*
 * Gives the windows their shared checks, lookups, list fillers and waiting dialogs, built on the
 * small private routines of the unnamed namespace. Lookups reach the database through
 * mainConnection(), so the data module must exist before they are called. A list filler opens its
 * list, changes the names in it, and ends in finishList, which adds the optional row for all
 * entries and goes back to the first row. Opening balances pass from CalcSubjectBalances through
 * mergeOpeningBalances to mergeOpeningLine, one line at a time. Key presses reach EnterToTab
 * through an application-wide filter that reads the shared LastHotKeyAction.
 */
#include "core/Helpers.h"
#include "core/DataModule.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "platform/text/TextCodec.h"
#include "platform/ui/Messages.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextEdit>
#include <QTimer>
#include <cmath>

namespace {

// The value of a set flag in the tables: queries compare QY_FLAG and SH with it, and
// appendSubjectOf writes it into the auxiliary flags.
const QString Yes = QStringLiteral("T");
const QString SectionKind = QStringLiteral("科室");
const QString DefaultWarehouseName = QStringLiteral("默认仓库");

// The kinds of settlement methods (BM_JSFS.LX) with their names.
struct PaymentKind {
    int code;
    const char *name;
};
// The codes have gaps (no 3 or 7), so a code must be searched for and can't serve as an index. The
// names are UTF-8 bytes, which PaymentKindName converts.
const PaymentKind PaymentKinds[] = {
    {0, "现金"}, {1, "存款"}, {2, "储值卡"}, {4, "代金券"}, {5, "支付宝支付"}, {6, "微信支付"}, {8, "积分兑现金"}, {9, "多帐户"},
};

// Dereferences FormDM without a test: callers need a living data module. CloseConnections, which
// can run without one, tests FormDM itself.
db::Connection &mainConnection()
{
    return FormDM->MainConnection;
}

// The constant true lets a check be written as "condition && warn(...)": the message appears only
// when the condition holds, and the result then says that the value is refused.
bool warn(QWidget *window, const QString &text)
{
    ui::ShowMsg(window, text, ui::DefaultCaption, ui::IconWarning);
    return true;
}

// The text as a finite number; nothing for any other text.
std::optional<double> numberOf(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// --- PadText ---------------------------------------------------------------------------------

// The characters of the text, a surrogate pair kept together, each with its code-page width.
struct Glyph {
    QString text;
    int bytes;
};

// Splits the text so that a cut can only fall between whole characters. ASCII counts 1 without a
// conversion, anything else what gbkLength reports: "A中" gives the widths 1 and 2.
QList<Glyph> glyphsOf(const QString &text)
{
    QList<Glyph> glyphs;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate at the very end of the text has no partner and is taken alone, so the
        // piece never reaches past the end.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, length);
        glyphs.append({piece, piece.at(0).unicode() < 0x80 ? 1 : text::gbkLength(piece)});
        // The loop itself adds 1; this skips the second half of a surrogate pair.
        i += length - 1;
    }
    return glyphs;
}

// The longest run of glyphs from one end that fits in `width` bytes, topped up with blanks.
QString fitFromStart(const QList<Glyph> &glyphs, int width)
{
    QString out;
    int used = 0;
    for (const Glyph &glyph : glyphs) {
        if (used + glyph.bytes > width)
            break;
        out += glyph.text;
        used += glyph.bytes;
    }
    // The blanks fill whatever is left, including the byte lost when a double-byte character
    // doesn't fit: "A中" in width 2 becomes "A" and one blank. The result thus takes exactly the
    // width.
    return out + QString(width - used, QLatin1Char(' '));
}

// The mirror of fitFromStart: it walks backwards and puts each glyph in front, so the text keeps
// its order. "A中" in width 2 gives "中", in width 4 one blank and "A中".
QString fitFromEnd(const QList<Glyph> &glyphs, int width)
{
    QString out;
    int used = 0;
    for (auto it = glyphs.crbegin(); it != glyphs.crend(); ++it) {
        if (used + it->bytes > width)
            break;
        out.prepend(it->text);
        used += it->bytes;
    }
    return QString(width - used, QLatin1Char(' ')) + out;
}

// --- lists -----------------------------------------------------------------------------------

QString indent(int level, int blanksPerLevel)
{
    return QString(qMax(level, 0) * blanksPerLevel, QLatin1Char(' '));
}

// Writes the blanks into MC itself, so it must run once per opening of the list; a second run
// would indent the names again. With 4 blanks per level, a row with CC 2 gets 8 blanks, and one
// with CC 0 or less gets none.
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
    // Only some lists have MZ, the plain name beside the indented one; FillDeptList selects it,
    // the employee and warehouse lists don't.
    if (list.hasField(QStringLiteral("MZ")))
        list[QStringLiteral("MZ")].setValue(name);
    list.post();
}

// The last step of each list filler. It has to follow indentNames, so that the added row keeps its
// plain name, and it ends on the first row because the earlier steps move the position.
void finishList(db::Dataset &list, bool withAll)
{
    if (withAll) {
        appendRow(list, AllCode, AllName);
        // The new row was appended at the end; sorting by code brings "%" to the front, as it
        // sorts before digits and letters.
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
    const double difference = row[debit].asFloat() - row[credit].asFloat();
    // With debit 100 and credit 30 a "借" account has 70 and any other account -70, so a positive
    // result means a balance on the account's own side.
    return side == QStringLiteral("借") ? difference : -difference;
}

// Skips fields the list doesn't have, so that callers may open the chart of accounts with only
// some of the balance fields.
void addToField(db::Dataset &list, const QString &field, double amount)
{
    if (list.hasField(field))
        list[field].setValue(list[field].asFloat() + amount);
}

// Leaves the new row unposted and current: mergeOpeningLine goes on to add the amounts to it and
// posts once. The account's identity comes from the KM fields of the line.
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
    for (const auto &[flag, code] : auxiliaries) {
        const bool named = !line[QLatin1String(code)].asString().isEmpty();
        if (subjects.hasField(QLatin1String(flag)))
            subjects[QLatin1String(flag)].setValue(named ? Yes : QStringLiteral("F"));
    }
}

// Works on the current row of subjects, which is either the one located by ID or the one just
// appended. Several lines may belong to one account, for example one per partner, so the amounts
// are added up and not overwritten.
void mergeOpeningLine(db::Dataset &subjects, db::Dataset &line)
{
    if (!subjects.locate(QStringLiteral("ID"), {line[QStringLiteral("KMID")].value()}))
        appendSubjectOf(subjects, line);
    for (const char *amount : {"NC_JF", "NC_DF", "LJ_JF", "LJ_DF"})
        addToField(subjects, QLatin1String(amount), line[QLatin1String(amount)].asFloat());
    const QString side = subjects[QStringLiteral("FX")].asString();
    // Taken from the row's totals, which already include this line, and therefore set and not
    // added. Two debit lines of 100 and 50 on a "借" account that starts at zero make NC first 100,
    // then 150.
    const double opening = signedBalance(side, subjects, QStringLiteral("NC_JF"), QStringLiteral("NC_DF"));
    if (std::abs(opening) > db::MoneyEpsilon && subjects.hasField(QStringLiteral("NC")))
        subjects[QStringLiteral("NC")].setValue(opening);
    // Taken from the line alone and therefore added to YE. Using the row's totals here would count
    // earlier lines again.
    const double balance = signedBalance(side, line, QStringLiteral("YE_JF"), QStringLiteral("YE_DF"));
    if (std::abs(balance) > db::MoneyEpsilon)
        addToField(subjects, QStringLiteral("YE"), balance);
    subjects.post();
}

// Reads the year's lines whose head record has SH set and merges them one by one. Returns false
// only when the query fails; a year without lines is a success that changes nothing.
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

// --- windows ---------------------------------------------------------------------------------

bool insideGrid(QWidget *window, QWidget *control)
{
    // Starts at the control itself, so a grid that has the focus counts as well as an editor
    // inside one. The climb stops below the window, which is not tested.
    for (QWidget *w = control; w && w != window; w = w->parentWidget())
        if (qobject_cast<QAbstractItemView *>(w))
            return true;
    return false;
}

// Follows Qt's focus chain, which is a ring: coming back to the starting control means that no
// other one qualifies, and the focus then stays where it is. Controls of other windows, disabled
// or hidden ones, and those Tab doesn't reach are passed over.
void focusNextControl(QWidget *window, QWidget *control)
{
    for (QWidget *w = control->nextInFocusChain(); w && w != control; w = w->nextInFocusChain()) {
        if (window->isAncestorOf(w) && w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

class EnterToTabFilter final : public QObject {
public:
    // The filter sits on the application and so sees the events of all windows; eventFilter has to
    // sort out those of its own. As a child of the window it is deleted with it, and Qt then drops
    // the filter.
    explicit EnterToTabFilter(QWidget *window) : QObject(window), m_window(window) { qApp->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        // Key presses travel up to the parents; the focused control decides once.
        QWidget *control = QApplication::focusWidget();
        // Without a focused control, watched differs from the null pointer, so this returns before
        // the pointer is used as a widget.
        if (watched != control || !m_window->isAncestorOf(control))
            return false;
        return EnterToTab(m_window, control, *static_cast<QKeyEvent *>(event), LastHotKeyAction);
    }

private:
    QWidget *m_window;
};

// The edit controls of the window, not the inner line edits of combo and spin boxes.
bool isEditControl(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    if (qobject_cast<const QComboBox *>(parent) || qobject_cast<const QAbstractSpinBox *>(parent))
        return false;
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w)
        || qobject_cast<const QDateTimeEdit *>(w) || qobject_cast<const QPushButton *>(w);
}

// Asks the program to end and forces it after 3 seconds. Both waits block the caller, together for
// up to about 6 seconds.
void stopProcess(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

// --- checks ----------------------------------------------------------------------------------

bool WarnIf(QWidget *window, bool condition, const QString &text)
{
    return condition && warn(window, text);
}

bool RequireField(QWidget *window, const QString &value, const QString &label)
{
    return value.isEmpty() && warn(window, QStringLiteral("请先填写[%1]！").arg(label));
}

// Amounts smaller than MoneyEpsilon count as zero, so the rest of a rounded calculation is refused
// as well as an exact 0.
bool RequireNonZero(QWidget *window, const QString &label, double number)
{
    return std::abs(number) < db::MoneyEpsilon && warn(window, QStringLiteral("[%1]不能为零！").arg(label));
}

// The value is written only on success, so the caller's earlier value survives a refused entry.
// "3.5" and numbers beyond the int range are refused.
bool TryParseInteger(QWidget *window, const QString &text, const QString &label, int &value)
{
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok);
    if (ok)
        value = parsed;
    else if (!label.isEmpty())
        warn(window, QStringLiteral("[%1]不是合法的整数！").arg(label));
    return ok;
}

bool TryParseDecimal(QWidget *window, const QString &text, const QString &label, double &value)
{
    const std::optional<double> parsed = numberOf(text);
    if (parsed)
        value = *parsed;
    else if (!label.isEmpty())
        warn(window, QStringLiteral("[%1]不是合法的小数！").arg(label));
    return parsed.has_value();
}

bool IsNumeric(const QString &text)
{
    return numberOf(text).has_value();
}

// --- text --------------------------------------------------------------------------------------

QString FormatNumber(int decimals, bool showZero, double value)
{
    // The test looks at the unrounded value: 0.004 with 2 decimals is shown as "0.00", while an
    // exact 0 gives an empty text unless showZero is set. A negative count of decimals is taken as
    // 0.
    return value != 0 || showZero ? QString::number(value, 'f', qMax(decimals, 0)) : QString();
}

QString PadText(const QString &text, int width, const QString &alignment)
{
    if (width <= 0)
        return text;
    const QList<Glyph> glyphs = glyphsOf(text);
    return alignment == QLatin1String("L") ? fitFromStart(glyphs, width) : fitFromEnd(glyphs, width);
}

QString IfThenStr(bool flag, const QString &whenTrue, const QString &whenFalse)
{
    return flag ? whenTrue : whenFalse;
}

// --- navigation, SQL text and lookups ------------------------------------------------------------

void UpdateNavButtons(QWidget *priorButton, QWidget *nextButton, db::Dataset *dataset, const QString &move)
{
    if (!dataset) {
        priorButton->hide();
        nextButton->hide();
        return;
    }
    // Any other move leaves the record where it is and only refreshes the buttons.
    if (move == QLatin1String("P"))
        dataset->prior();
    else if (move == QLatin1String("N"))
        dataset->next();
    // Record numbers count from 1: on record 1 of 3 only "next" is enabled, on record 3 only
    // "prior".
    priorButton->setEnabled(dataset->recNo() > 1);
    nextButton->setEnabled(dataset->recNo() < dataset->recordCount());
}

void AppendWhere(const QString &condition, QString &sql)
{
    if (condition.isEmpty())
        return;
    // Only the word: a condition such as "andrew='x'" keeps its column name.
    static const QRegularExpression leadingAnd(QStringLiteral("^and(?=[\\s(])"),
                                               QRegularExpression::CaseInsensitiveOption);
    sql += QStringLiteral(" where ") + condition.trimmed().remove(leadingAnd);
}

bool FillDistinctValues(const QString &expression, QComboBox *combo)
{
    QSqlQuery query;
    if (!mainConnection().run(query, QStringLiteral("select distinct ") + expression))
        return false;
    // The old items go only after the query has succeeded, so a database error leaves the combo as
    // it was.
    combo->clear();
    while (query.next())
        if (const QString value = query.value(0).toString(); !value.isEmpty())
            combo->addItem(value);
    return true;
}

QString LookupName(const QString &table, const QVariant &code)
{
    if (code.isNull())
        return {};
    return LookupValue(table, QStringLiteral("MC"), QStringLiteral("BM"), code).toString();
}

// Table and column names can't be bound as parameters and go into the SQL as text, so they must
// come from the program; only the key is bound. A null result may mean no row, a null column or an
// error, and ok tells the error apart from the other two.
QVariant LookupValue(const QString &table, const QString &column, const QString &keyColumn, const QVariant &key,
                     bool *ok)
{
    QSqlQuery query;
    const QString sql = QStringLiteral("select %1 from %2 where %3=:key").arg(column, table, keyColumn);
    const bool ran = mainConnection().run(query, sql, {{QStringLiteral("key"), key}});
    if (ok)
        *ok = ran;
    return ran && query.next() ? query.value(0) : QVariant();
}

bool FindRecord(const QString &table, const QString &column, const QVariant &value, bool *ok)
{
    QSqlQuery query;
    // Only the existence of a row matters, so the query stops at the first one.
    const bool ran = mainConnection().run(
        query, mainConnection().limitSql(QStringLiteral("select 1 from %1 where %2=:value").arg(table, column), 1),
        {{QStringLiteral("value"), value}});
    if (ok)
        *ok = ran;
    return ran && query.next();
}

// When several names end alike, the row with the lowest ID decides. A database error gives the
// same empty text as no match.
QString SubjectCodeByName(const QString &name)
{
    QSqlQuery query;
    if (!mainConnection().run(query, QStringLiteral("select KMBM from GG_KM where KMMC like :name order by ID"),
                              {{QStringLiteral("name"), QString(QStringLiteral("%") + name)}}))
        return {};
    return query.next() ? query.value(0).toString() : QString();
}

bool IsCostItem(const QString &goodsCode)
{
    // Every text starts with an empty prefix; without the first test an unset CostItemPrefix would
    // turn all goods into cost items.
    return !CostItemPrefix.isEmpty() && goodsCode.startsWith(CostItemPrefix);
}

bool IsCostItem(db::Dataset &line)
{
    return IsCostItem(line[QStringLiteral("SPBM")].asString());
}

// --- stock departments and warehouses ------------------------------------------------------------

QString StockDeptOf(db::Dataset &deptRow)
{
    return deptRow[QStringLiteral("LX")].asString() == SectionKind ? deptRow[QStringLiteral("FL")].asString()
                                                                   : deptRow[QStringLiteral("BM")].asString();
}

QString StockDeptOf(const QString &dept)
{
    // A failed query is treated like an unknown code: the department is returned unchanged.
    db::Dataset row(&mainConnection());
    if (!row.open(QStringLiteral("select BM,FL,LX from BM_BM where BM=:code"), {{QStringLiteral("code"), dept}})
        || row.isEmpty())
        return dept;
    return StockDeptOf(row);
}

WarehouseChoice DefaultWarehouse(const QString &dept, const QString &storageCondition)
{
    db::Connection &connection = mainConnection();
    QString sql = QStringLiteral("select BM,MC from BM_CK where BMBM=:dept and QY_FLAG=:yes");
    db::Params params{{QStringLiteral("dept"), dept}, {QStringLiteral("yes"), Yes}};
    if (!storageCondition.isEmpty()) {
        sql += QStringLiteral(" and CCTJ=:condition");
        params.insert(QStringLiteral("condition"), storageCondition);
    }
    db::Dataset found(&connection);
    // Two rows are enough to tell a single match from several, so no more are fetched.
    if (!found.open(connection.limitSql(sql + QStringLiteral(" order by BM"), 2), params))
        return {};
    if (found.recordCount() == 1)
        return {found[QStringLiteral("BM")].asString(), found[QStringLiteral("MC")].asString()};
    // Department "03" without an enabled warehouse gets "0301". With a storage condition the
    // result stays empty, since a made-up warehouse couldn't be said to meet it.
    if (found.isEmpty() && storageCondition.isEmpty())
        return {dept + QStringLiteral("01"), DefaultWarehouseName};
    return {};
}

// A fixed code saves the lookups altogether. Otherwise the warehouse is searched once per storage
// condition and reused for the other lines. Lines without goods are left alone, and the record
// that was current at the start is current again at the end.
void AssignLineWarehouses(db::Dataset &lines, const QString &dept, const QString &fixedCode, const QString &fixedName)
{
    const int at = lines.recNo();
    QHash<QString, WarehouseChoice> byCondition;
    for (int recNo = lines.recordCount(); recNo >= 1; --recNo) {
        lines.setRecNo(recNo);
        const QString goods = lines[QStringLiteral("SPBM")].asString();
        if (goods.isEmpty())
            continue;
        WarehouseChoice choice{fixedCode, fixedName};
        if (fixedCode.isEmpty()) {
            const QString condition =
                LookupValue(QStringLiteral("BM_SP"), QStringLiteral("CCTJ"), QStringLiteral("BM"), goods).toString();
            // Testing for the key, not for a filled choice, means that a condition without a clear
            // warehouse is also queried only once. Its empty choice is still written, which clears
            // the line's former warehouse.
            if (!byCondition.contains(condition))
                byCondition.insert(condition, DefaultWarehouse(dept, condition));
            choice = byCondition.value(condition);
        }
        lines[QStringLiteral("CKBM")].setValue(choice.code);
        lines[QStringLiteral("CKMC")].setValue(choice.name);
        lines.post();
    }
    lines.setRecNo(at);
}

// --- list fillers ------------------------------------------------------------------------------

bool FillDeptList(db::Dataset &list, bool excludeSections, bool limitToOperatorDepts, bool withAll)
{
    QString sql = QStringLiteral("select BM,MC,CC,FL,LX,XZ,MC as MZ from BM_BM where QY_FLAG=:yes");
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
    // Must come before finishList: otherwise the first row could be the one for all entries, and
    // "%" would become the operator's department.
    if (CurrentOperatorDept.isEmpty() && list.first())
        CurrentOperatorDept = list[QStringLiteral("BM")].asString();
    indentNames(list, 4);
    finishList(list, withAll);
    return true;
}

bool FillEmployeeList(db::Dataset &list, const QString &dept, bool withAll)
{
    QString sql = QStringLiteral("select BM,MC from BM_YG where QY_FLAG=:yes");
    db::Params params{{QStringLiteral("yes"), Yes}};
    if (LimitEmployeesByDept && !dept.isEmpty() && dept != AllCode) {
        // Matches by the beginning of the code: "01" finds employees of "01" and also of "0102".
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
    // Offers the same implicit warehouse that DefaultWarehouse would choose, so the box and the
    // automatic choice agree.
    if (list.isEmpty())
        appendRow(list, dept + QStringLiteral("01"), DefaultWarehouseName);
    finishList(list, withAll);
    return true;
}

bool IndentTreeList(db::Dataset &list, bool withAll)
{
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
    const int value = code.trimmed().toInt(&ok);
    // A failed conversion leaves 0 in value, which is a valid kind; the test of ok keeps a text
    // such as "abc" from being named as kind 0.
    for (const PaymentKind &kind : PaymentKinds)
        if (ok && kind.code == value)
            return QString::fromUtf8(kind.name);
    return {};
}

// The list is opened anew first because merging adds to the amounts already in its rows. A year
// that isn't a whole number gives false without any merging, but the list is still open and on its
// first row.
bool CalcSubjectBalances(db::Dataset &subjects, const QString &mode, const QString &year)
{
    if (!subjects.open())
        return false;
    if (mode == QLatin1String("fc"))
        indentNames(subjects, 2);
    bool ok = true;
    if (!year.isEmpty()) {
        bool isYear = false;
        const int value = year.trimmed().toInt(&isYear);
        ok = isYear && mergeOpeningBalances(subjects, value);
    }
    subjects.first();
    return ok;
}

// --- barcode box ---------------------------------------------------------------------------------

bool IsScaleBarcode(const QString &prefix, const QString &text)
{
    // An empty prefix would match every text, so it switches scale barcodes off. A text with a
    // point is left to the price test: with prefix "2", "25.00" is no barcode but "2512345" is.
    return !prefix.isEmpty() && text.startsWith(prefix) && !text.contains(QLatin1Char('.'));
}

bool LocateSettlementCode(const QString &text, db::Dataset &methods)
{
    return !text.isEmpty() && text.size() <= 2 && methods.locate(QStringLiteral("BM"), {text}, true);
}

bool IsPriceEntry(const QString &text)
{
    return text.contains(QLatin1Char('.')) && text.size() <= 12 && IsNumeric(text);
}

// The limit of 12 characters applies to the part after the sign: "+12" is tested as "12", and a
// lone "+" fails because an empty text is no number.
bool IsQuantityEntry(const QString &text)
{
    const QString rest = text.mid(1);
    return text.startsWith(QLatin1Char('+')) && rest.size() <= 12 && IsNumeric(rest);
}

// --- windows -------------------------------------------------------------------------------------

int ControlTag(const QObject *control)
{
    return control ? control->property("Tag").toInt() : 0;
}

// The order of the tests matters: after a hot key even Enter is swallowed and moves no focus.
// Enter is also swallowed when focusNextControl finds no other control.
bool EnterToTab(QWidget *window, QWidget *activeControl, const QKeyEvent &key, int lastHotKeyAction)
{
    if (lastHotKeyAction > 0)
        return true;
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return false;
    if (!activeControl || ControlTag(activeControl) == KeepEnterTag || insideGrid(window, activeControl))
        return false;
    focusNextControl(window, activeControl);
    return true;
}

void InstallEnterToTab(QWidget *window)
{
    new EnterToTabFilter(window); // owned by the window, which ends the filtering with it
}

// Searches all levels below the window. Untagged controls count as 0, so a minimumTag of 1 leaves
// them untouched.
void EnableEditControls(QWidget *window, bool enabled, int minimumTag)
{
    for (QWidget *control : window->findChildren<QWidget *>())
        if (isEditControl(control) && ControlTag(control) >= minimumTag)
            control->setEnabled(enabled);
}

// --- connections, files and programs ------------------------------------------------------------

bool SetCommandTimeouts(db::Connection &connection)
{
    // The setting lasts for the database session, so a connection that was opened again needs this
    // call again.
    return connection.isSQLite() || connection.exec(QStringLiteral("set statement_timeout = 0"));
}

// False means either that the target was already there or that the copy failed; only the failure
// is logged.
bool CopyFileIfMissing(const QString &source, const QString &target)
{
    if (QFileInfo::exists(target))
        return false;
    if (QFile::copy(source, target))
        return true;
    qWarning().noquote() << QStringLiteral("文件无法复制：%1 -> %2").arg(source, target);
    return false;
}

RunResult RunAndWait(const QString &program, const QStringList &arguments, int timeoutSeconds, QWidget *parent)
{
    QProcess process;
    // The program's output goes straight to this process's own channels, so nothing has to be read
    // here while waiting.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {RunOutcome::NotStarted, 0};

    QEventLoop loop;
    std::optional<RunOutcome> outcome; // the first of the three ends the wait
    auto end = [&](RunOutcome how) {
        // Stopping the program makes it emit finished as well; keeping the first outcome means
        // that a time-out or cancel isn't overwritten by it.
        if (!outcome)
            outcome = how;
        loop.quit();
    };
    QProgressDialog waiting(QStringLiteral("正在等待[%1]结束……").arg(QFileInfo(program).fileName()),
                            QStringLiteral("取消"), 0, 0, parent);
    waiting.setWindowTitle(ui::DefaultCaption);
    waiting.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop, [&] { end(RunOutcome::Finished); });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] { end(RunOutcome::TimedOut); });
    QObject::connect(&waiting, &QProgressDialog::canceled, &loop, [&] { end(RunOutcome::Cancelled); });
    // A limit of 0 or less becomes 1 second.
    limit.start(qMax(timeoutSeconds, 1) * 1000);
    waiting.show();
    // A very short program may already have ended while its start was awaited, before finished was
    // connected. Entering the loop then would wait for a signal that has already passed.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    waiting.hide();

    // No outcome means that the loop was skipped because the program had already ended, which
    // counts as finished. Past this test the process is over, so its exit status and code can be
    // read.
    if (outcome.value_or(RunOutcome::Finished) != RunOutcome::Finished) {
        stopProcess(process);
        return {*outcome, 0};
    }
    if (process.exitStatus() == QProcess::CrashExit)
        return {RunOutcome::Crashed, 0};
    return {RunOutcome::Finished, process.exitCode()};
}

bool ExtractResource(const QString &type, const QString &name, const QString &target)
{
    QFile resource(QStringLiteral(":/%1/%2").arg(type, name));
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = resource.readAll();
    QSaveFile out(target);
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed or
    // short write therefore leaves an existing target unchanged.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

void CloseConnections()
{
    if (!FormDM)
        return;
    // The scratch queries are closed before the connections, so that none is still open on a
    // connection being closed.
    FormDM->closeScratchQueries();
    FormDM->MainConnection.close();
    FormDM->ZTConnection.close();
}
