/*
 * Keeps the opening balances of the chart of accounts as a tree of lines, in which a parent's
 * amounts are the sums of its children's. Lines come from AppendAccountLines or, for partners and
 * departments, from TakeOverBalances, which totals approved opening documents. After an amount
 * changes, RollUpSubjectAmounts derives the line's balance and carries the column up to the class
 * row, where TrialBalanceOf compares the classes. OpeningLineIndex maps paths to rows for these
 * walks and rebuilds itself when the rows no longer fit. Rows are counted from 0 here, while
 * setRecNo counts from 1.
 */
#include "settlement/OpeningAccounts.h"

#include "core/Lookups.h"
#include "core/Rounding.h"
#include "platform/db/BoundStatements.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QString Kmid = QStringLiteral("KMID"), Fl = QStringLiteral("FL"), Fx = QStringLiteral("FX"), Kmmc = QStringLiteral("KMMC"),
              YeJf = QStringLiteral("YE_JF"), YeDf = QStringLiteral("YE_DF");
// The parent value of a class row; it gives level 0 and ends the roll-up.
const QString ClassParent = QStringLiteral("*");
// An FX with any other text counts as the credit side.
const QString Debit = QStringLiteral("借");

int fieldOf(db::Dataset &lines, const QString &name)
{
    return lines.fieldIndex(name);
}

// The text of a value, read in place when it holds one: the index and the take-over read every line.
const QString *storedText(const QVariant &value)
{
    // The pointer leads into the variant itself, so it holds only as long as that value is neither
    // changed nor destroyed. Null tells the caller to convert instead.
    return value.typeId() == QMetaType::QString ? static_cast<const QString *>(value.constData()) : nullptr;
}

QString textAt(db::Dataset &lines, int row, int field)
{
    const QVariant &value = lines.valueAt(row, field);
    const QString *text = storedText(value);
    return text ? *text : value.toString();
}

// A computed amount as stored: rounded, 0 as empty; the label is made only for a rounding that fails.
template <typename Label>
QVariant storedAmount(double value, const Label &label)
{
    if (std::abs(value) < db::MoneyEpsilon)
        return {};
    CheckedRound rounded = RoundValueChecked(2, QString(), value);
    if (!rounded.fault.isEmpty())
        rounded.value = RoundMoney(label(), value);
    // A value that becomes 0 by rounding, such as 0.004, is stored empty too.
    return std::abs(rounded.value) < db::MoneyEpsilon ? QVariant() : QVariant(rounded.value);
}

template <typename Label>
void putAmount(db::Dataset &lines, int row, int field, double value, const Label &label)
{
    lines.setValueAt(row, field, storedAmount(value, label));
}

// The account's row of the chart by its code: path, side, detail flag.
struct ChartAccount {
    QString path, code, side;
    // True when the requested flag column holds T; TakeOverBalances may then add detail lines
    // below the account.
    bool details = false;
};

// detailFlag becomes part of the SQL text because a column name cannot be bound, so it must be a
// fixed name and not data. A code missing from the chart is no failure: the account comes back
// with an empty path, which the caller tests.
Result<ChartAccount> chartAccount(db::Connection &connection, const QString &code, const QString &detailFlag)
{
    ChartAccount account;
    if (!connection.forEachRow(QStringLiteral("select ID,BM,FX,") + detailFlag + QStringLiteral(" from BM_KM where BM=:BM"),
                               {{QStringLiteral("BM"), code}}, [&](const db::Row &row) {
                                   account.path = row.value(0).toString();
                                   account.code = row.value(1).toString();
                                   account.side = row.value(2).toString();
                                   account.details = row.value(3).toString() == QLatin1String("T");
                               }))
        return Outcome::failure(connection.lastError());
    return account;
}

// The open totals per partner or department and name, in the order the statement gives them.
struct DetailTotal {
    QString code, name;
    double amount = 0;
};

Result<QList<DetailTotal>> detailTotals(db::Connection &connection, const TakeOverAccount &account)
{
    QString sql;
    db::Params params{{QStringLiteral("SH"), QStringLiteral("T")}};
    if (account.stock) {
        // Grouping by name as well as code can give several rows for one code, if its name differs
        // between documents; detailLines joins them.
        sql = QStringLiteral("select BMBM,BMMC,sum(ZJE) as ZJE from QCKCD_ZB where SH=:SH group by BMBM,BMMC");
    } else {
        sql = QStringLiteral("select M.DWBM,M.DWMC,sum(M.WJS) as WJS from QCWLD_ZB Z,QCWLD_MX M where Z.ID=M.ID and Z.SH=:SH\n"
                             "and (M.KXLX=:BALANCE");
        params.insert(QStringLiteral("BALANCE"), account.name);
        if (account.name == QStringLiteral("预收账款")) { // the members' cards are advances received too
            sql += QStringLiteral("\nor M.KXLX=:CARD");
            params.insert(QStringLiteral("CARD"), QStringLiteral("会员充值"));
        }
        // The bracket opened before KXLX closes here. Without it the added "or" would also take
        // lines of documents that are not approved.
        sql += QStringLiteral(")\ngroup by M.DWBM,M.DWMC");
    }
    QList<DetailTotal> totals;
    if (!connection.forEachRow(sql, params, [&](const db::Row &row) {
            totals.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toDouble()});
        }))
        return Outcome::failure(connection.lastError());
    return totals;
}

// The totals' detail lines by key (account path + "," + account code + detail code), in KMID
// order: one per code however many names it appears under, with the first name the statement
// gave and the sum of its totals in the statement's order.
struct DetailLine {
    QString key;
    // Points into the totals passed to detailLines, so that list must outlive the lines.
    const DetailTotal *total; // the first of its code
    double amount;
};

std::vector<DetailLine> detailLines(const QList<DetailTotal> &totals, const QString &keyPrefix)
{
    std::vector<DetailLine> lines;
    lines.reserve(size_t(totals.size()));
    for (const DetailTotal &total : totals)
        lines.push_back({keyPrefix + total.code, &total, total.amount});
    const auto byKey = [](const DetailLine &a, const DetailLine &b) { return a.key < b.key; };
    // The sort is stable so that equal keys keep the statement's order and the first name remains
    // the one kept.
    if (!std::is_sorted(lines.begin(), lines.end(), byKey)) // the statement mostly gives them in order
        std::stable_sort(lines.begin(), lines.end(), byKey);
    auto kept = lines.begin(); // past the last line kept
    // Joins equal neighbours in place: amounts 100 and 50 under one key followed by 20 under
    // another leave two lines, 150 and 20.
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        if (kept != lines.begin() && std::prev(kept)->key == line->key) {
            std::prev(kept)->amount += line->amount;
            continue;
        }
        // Avoids moving a line onto itself, which could lose its key.
        if (kept != line)
            *kept = std::move(*line);
        ++kept;
    }
    lines.erase(kept, lines.end());
    return lines;
}

} // namespace

const SettlementKind &OpeningAccountsKind()
{
    static const SettlementKind kind = [] {
        SettlementKind made;
        made.code = QStringLiteral("QCKMD");
        made.caption = QStringLiteral("期初会计科目余额单");
        made.hasSettlementLine = false;
        made.dropsZeroLines = false;
        // The path order takes the place of a line number; TakeOverBalances relies on it to place
        // its new lines.
        made.lineOrder = Kmid;
        made.numberedLines = false;
        made.vouchered = false;
        return made;
    }();
    return kind;
}

const QList<OpeningAmountColumn> &OpeningAmountColumns()
{
    // The order matters: balanceOf adds the columns at even positions and subtracts those at odd
    // ones, and BalanceFields has room for exactly four.
    static const QList<OpeningAmountColumn> columns{{QStringLiteral("NC_JF"), QStringLiteral("本年年初(借方)")},
                                                    {QStringLiteral("NC_DF"), QStringLiteral("本年年初(贷方)")},
                                                    {QStringLiteral("LJ_JF"), QStringLiteral("本年累计(借方)")},
                                                    {QStringLiteral("LJ_DF"), QStringLiteral("本年累计(贷方)")}};
    return columns;
}

const OpeningAmountColumn *OpeningAmountColumnOf(const QString &field)
{
    for (const OpeningAmountColumn &column : OpeningAmountColumns())
        if (column.field.compare(field, Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

// Path "1" under parent "*" gives 0; path "1,1122" under parent "1" has one comma and gives 2.
int OpeningLineLevel(const QString &path, const QString &parent)
{
    return parent == ClassParent ? 0 : int(path.count(u',')) + 1;
}

// Adds four spaces a level. Because the indentation is part of the stored name, code that compares
// or prints a name trims it first.
QString IndentedLineName(int level, const QString &name)
{
    return QString(4 * std::max(level, 0), u' ') + name;
}

QVariant OpeningAmountValue(const QString &text)
{
    static const QRegularExpression plainNumber(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString typed = text.trimmed();
    if (!plainNumber.match(typed).hasMatch())
        return {};
    const double value = typed.toDouble();
    return std::abs(value) < db::MoneyEpsilon ? QVariant() : QVariant(value);
}

Result<bool> HasSubAccounts(db::Connection &connection, const QString &path)
{
    bool found = false;
    if (!connection.forEachRow(connection.limitSql(QStringLiteral("select 1 from BM_KM where FL=:FL"), 1), {{QStringLiteral("FL"), path}},
                               [&](const db::Row &) { found = true; }))
        return Outcome::failure(connection.lastError());
    return found;
}

Outcome AppendAccountLines(db::Connection &connection, db::Dataset &lines, const QString &path)
{
    // An empty path lists the enabled accounts in path order; a given path picks that one account
    // whether enabled or not. The parameters below must follow the same choice.
    const QString sql = QStringLiteral("select ID,BM,MC,FL,FX from BM_KM where ")
        + (path.isEmpty() ? QStringLiteral("QY_FLAG=:QY_FLAG order by ID") : QStringLiteral("ID=:ID"));
    const db::Params params = path.isEmpty() ? db::Params{{QStringLiteral("QY_FLAG"), QStringLiteral("T")}}
                                             : db::Params{{QStringLiteral("ID"), path}};
    const int id = fieldOf(lines, Kmid), code = fieldOf(lines, QStringLiteral("KMBM")), name = fieldOf(lines, Kmmc),
              parent = fieldOf(lines, Fl), side = fieldOf(lines, Fx);
    const db::Dataset::BulkChange bulk(lines);
    if (!connection.forEachRow(sql, params, [&](const db::Row &row) {
            lines.append();
            const QString accountPath = row.value(0).toString(), accountParent = row.value(3).toString();
            lines.field(id).setValue(accountPath);
            lines.field(code).setValue(row.value(1));
            lines.field(name).setValue(IndentedLineName(OpeningLineLevel(accountPath, accountParent), row.value(2).toString()));
            lines.field(parent).setValue(accountParent);
            lines.field(side).setValue(row.value(4));
            lines.post();
        }))
        return Outcome::failure(connection.lastError());
    return {};
}

// --- the index -------------------------------------------------------------------------------

void OpeningLineIndex::invalidate()
{
    m_built = false;
    m_rows.clear();
    m_children.clear();
}

bool OpeningLineIndex::stale() const
{
    // A changed count reveals added or removed lines. A sort keeps the count, so rowOf and
    // childrenOf test the rows they find as well.
    return !m_built || m_count != m_lines.recordCount();
}

void OpeningLineIndex::build()
{
    m_rows.clear();
    m_children.clear();
    const int id = m_lines.fieldIndex(Kmid), parent = m_lines.fieldIndex(Fl);
    m_count = m_lines.recordCount();
    m_rows.reserve(m_count);
    QString runParent; // lines of one parent mostly follow each other: their list is looked up once
    QList<int> *children = nullptr;
    for (int row = 0; row < m_count; ++row) {
        m_rows.insert(textAt(m_lines, row, id), row);
        QString lineParent = textAt(m_lines, row, parent);
        // The null test is needed for the first line: an empty parent there would equal the
        // initial runParent while no list has been chosen yet.
        if (!children || lineParent != runParent) {
            children = &m_children[lineParent];
            runParent = std::move(lineParent);
        }
        children->append(row);
    }
    m_built = true;
}

// Gives -1 for a path without a line. A miss needs no second look, since a sort moves lines but
// keeps their paths.
int OpeningLineIndex::rowOf(const QString &path)
{
    if (stale())
        build();
    int row = m_rows.value(path, -1);
    if (row >= 0 && textAt(m_lines, row, m_lines.fieldIndex(Kmid)) != path) { // the rows were sorted
        build();
        row = m_rows.value(path, -1);
    }
    return row;
}

void OpeningLineIndex::placed(const QList<int> &rows, const QStringList &paths, const QString &parent)
{
    // Must be called once the lines are in the dataset, because the counts are compared; if they
    // do not agree, the index is dropped and rebuilt later.
    if (!m_built || m_count + int(rows.size()) != m_lines.recordCount())
        return invalidate();
    // The i-th placed line went before the line that stood at rows[i] - i; a line that stood at
    // row r moves down by the placed lines that went before it or an earlier one.
    std::vector<int> before;
    before.reserve(size_t(rows.size()));
    // With new lines ending at rows 2 and 5, before holds 2 and 4: old row 1 stays, old 2 becomes
    // 3 and old 4 becomes 6. The rows must come in ascending order, or the binary search in moved
    // would count wrongly.
    for (int i = 0; i < rows.size(); ++i)
        before.push_back(rows[i] - i);
    const auto moved = [&](int row) { return row + int(std::upper_bound(before.begin(), before.end(), row) - before.begin()); };
    for (int &row : m_rows)
        row = moved(row);
    for (QList<int> &children : m_children)
        for (int &row : children)
            row = moved(row);
    m_rows.reserve(m_rows.size() + rows.size()); // grown once, not rehashed as the lines come
    for (int i = 0; i < rows.size(); ++i)
        m_rows.insert(paths[i], rows[i]);
    QList<int> &children = m_children[parent];
    const qsizetype kept = children.size();
    children.append(rows);
    // Both halves are ascending already, the old rows because moving keeps their order, so a merge
    // is enough.
    std::inplace_merge(children.begin(), children.begin() + kept, children.end());
    m_count += int(rows.size());
}

const QList<int> &OpeningLineIndex::childrenOf(const QString &path)
{
    if (stale())
        build();
    const int parent = m_lines.fieldIndex(Fl);
    // Tests the listed rows for their parent, which finds a list that a sort has made wrong.
    const auto moved = [&] {
        const QList<int> &rows = m_children[path];
        return std::any_of(rows.begin(), rows.end(), [&](int row) { return textAt(m_lines, row, parent) != path; });
    };
    if (moved())
        build();
    // The reference leads into the index, so it must not be kept across a rebuild or a call of
    // placed.
    return m_children[path];
}

// --- balances and the roll-up ----------------------------------------------------------------

namespace {

// The fields a line's balance reads and writes, looked up once for many lines.
struct BalanceFields {
    int amounts[4], side, name, debit, credit;
};

BalanceFields balanceFields(db::Dataset &lines)
{
    BalanceFields fields{};
    for (int i = 0; i < 4; ++i)
        fields.amounts[i] = fieldOf(lines, OpeningAmountColumns()[i].field);
    fields.side = fieldOf(lines, Fx);
    fields.name = fieldOf(lines, Kmmc);
    fields.debit = fieldOf(lines, YeJf);
    fields.credit = fieldOf(lines, YeDf);
    return fields;
}

// A line's balances, the side's first: NC_JF + LJ_JF - NC_DF - LJ_DF (the columns' order is debit,
// credit, debit, credit) on its side when positive, on the other when negative.
struct LineBalance {
    QVariant own, other;
};

// Takes the amounts through a callback, so it serves a line in the dataset and one that is still
// being made up.
template <typename Amount, typename Name>
LineBalance balanceOf(const Amount &amount, bool debitSide, const Name &name)
{
    double difference = 0;
    // With 100, 20, 30 and 150 in column order the difference is -40: a debit line shows it as 40
    // on the credit side and leaves its own side empty.
    for (int i = 0; i < 4; ++i)
        difference += i % 2 == 0 ? amount(i) : -amount(i);
    if (!debitSide)
        difference = -difference;
    const auto label = [&name](bool debit) {
        // The name is asked for only if storedAmount needs a label, so reading and trimming it
        // costs nothing otherwise.
        return [&name, debit] { return name().trimmed() + (debit ? QStringLiteral("-期初余额(借方)") : QStringLiteral("-期初余额(贷方)")); };
    };
    LineBalance balance;
    balance.own = storedAmount(difference > 0 ? difference : 0, label(debitSide));
    balance.other = storedAmount(difference < 0 ? -difference : 0, label(!debitSide));
    return balance;
}

void setBalance(db::Dataset &lines, int row, const BalanceFields &f)
{
    const bool debitSide = textAt(lines, row, f.side) == Debit;
    const LineBalance balance = balanceOf([&](int i) { return lines.numberAt(row, f.amounts[i]); }, debitSide,
                                          [&] { return textAt(lines, row, f.name); });
    // Both fields are written, so a balance that changes side does not leave its old amount
    // behind.
    lines.setValueAt(row, debitSide ? f.debit : f.credit, balance.own);
    lines.setValueAt(row, debitSide ? f.credit : f.debit, balance.other);
}

} // namespace

void SetOpeningBalance(db::Dataset &lines, int row)
{
    setBalance(lines, row, balanceFields(lines));
}

// Expects the row's amount to be set already. Each turn refreshes the balance of the row, sums the
// column over all children of its parent and then goes on with the parent, so children of 100 and
// 250 make it 350 whatever it held before.
void RollUpSubjectAmounts(db::Dataset &lines, OpeningLineIndex &index, int row, const OpeningAmountColumn &column)
{
    const int amount = fieldOf(lines, column.field), parentField = fieldOf(lines, Fl), name = fieldOf(lines, Kmmc);
    for (;;) {
        SetOpeningBalance(lines, row);
        const QString parent = textAt(lines, row, parentField);
        if (parent == ClassParent || parent.isEmpty())
            return;
        double sum = 0;
        for (int child : index.childrenOf(parent))
            sum += lines.numberAt(child, amount);
        row = index.rowOf(parent);
        if (row < 0)
            return;
        putAmount(lines, row, amount, sum, [&] { return textAt(lines, row, name).trimmed() + u'-' + column.label; });
    }
}

void ClearLineAmounts(db::Dataset &lines, OpeningLineIndex &index, int row)
{
    for (const OpeningAmountColumn &column : OpeningAmountColumns()) {
        lines.setValueAt(row, fieldOf(lines, column.field), 0.0);
        RollUpSubjectAmounts(lines, index, row, column);
    }
    lines.setRecNo(row + 1);
}

// --- the trial balance -----------------------------------------------------------------------

bool DifferenceCountsAsZero(double difference)
{
    // In ten-thousandths, the amounts' stored scale: trunc(100 d + 0.5) is 0 for -150 < q < 50.
    const long long q = std::llround(difference * 10000);
    // The range is not symmetric: -0.0149 counts as zero, while 0.0050 does not. Whole
    // ten-thousandths keep the limits free of binary fractions.
    return q > -150 && q < 50;
}

bool OpeningTrialBalance::balanced() const
{
    return DifferenceCountsAsZero(difference);
}

OpeningTrialBalance TrialBalanceOf(db::Dataset &lines, OpeningLineIndex &index)
{
    const auto net = [&](const char *classRow, bool debit) {
        const int row = index.rowOf(QLatin1String(classRow));
        if (row < 0)
            return 0.0;
        // Liabilities and equity normally stand on the credit side, so their sign is turned: 400
        // in YE_DF gives 400. Assets of 1000 against 400 and 600 then leave a difference of 0.
        const double debitBalance = lines.numberAt(row, fieldOf(lines, YeJf)) - lines.numberAt(row, fieldOf(lines, YeDf));
        return debit ? debitBalance : -debitBalance;
    };
    OpeningTrialBalance balance;
    balance.assets = net("1", true);
    balance.liabilities = net("2", false);
    balance.equity = net("3", false);
    balance.difference = RoundStored(balance.assets - balance.liabilities - balance.equity);
    return balance;
}

// --- the take-over ---------------------------------------------------------------------------

QString TakeOverAccount::caption() const
{
    return (stock ? QStringLiteral("从[期初商品库存单]中提取期初[") : QStringLiteral("从[期初往来余额单]中提取期初[")) + name
        + QStringLiteral("]");
}

const QList<TakeOverAccount> &TakeOverAccounts()
{
    static const QList<TakeOverAccount> accounts{{QStringLiteral("应收账款"), QStringLiteral("NC_JF")},
                                                 {QStringLiteral("应付账款"), QStringLiteral("NC_DF")},
                                                 {QStringLiteral("预收账款"), QStringLiteral("NC_DF")},
                                                 {QStringLiteral("预付账款"), QStringLiteral("NC_JF")},
                                                 {QStringLiteral("库存商品"), QStringLiteral("NC_JF"), true}};
    return accounts;
}

const TakeOverAccount *TakeOverAccountOf(const QString &lineName)
{
    const QString name = lineName.trimmed();
    for (const TakeOverAccount &account : TakeOverAccounts())
        if (account.name == name)
            return &account;
    return nullptr;
}

namespace {

// The dataset's order of KMID: no path first, then by text.
bool pathBefore(const QVariant &a, const QVariant &b)
{
    // Of two empty paths neither comes before the other, which keeps the order strict, as sorting
    // and the equality test in TakeOverBalances need.
    if (a.isNull() || b.isNull())
        return a.isNull() && !b.isNull();
    const QString *x = storedText(a), *y = storedText(b);
    return x && y ? *x < *y : a.toString() < b.toString();
}

// The lines in KMID order, as the take-over leaves them, so that its new lines are placed among
// them rather than the whole document sorted again. True when they had to be sorted.
bool sortByPath(db::Dataset &lines, int id)
{
    bool sorted = lines.sort() == Kmid;
    for (int row = 1; sorted && row < lines.recordCount(); ++row)
        sorted = !pathBefore(lines.valueAt(row, id), lines.valueAt(row - 1, id));
    if (!sorted)
        lines.setSort(Kmid);
    return !sorted;
}

// A line the take-over adds: its values in field order, to go before the line that stood at row.
struct NewLine {
    int row;
    QList<QVariant> values;
};

// The new lines among the others in one insert per run of them, the last run first so that the
// rows of the runs before it still hold.
void placeLines(db::Dataset &lines, std::vector<NewLine> &placing)
{
    // With rows 3, 3 and 7, the line at 7 goes in first and then the two at 3 together; the other
    // way round, 7 would already have shifted by two.
    for (auto end = placing.end(); end != placing.begin();) {
        auto start = std::prev(end);
        while (start != placing.begin() && std::prev(start)->row == start->row)
            --start;
        std::vector<QList<QVariant>> run;
        run.reserve(size_t(end - start));
        for (auto line = start; line != end; ++line)
            run.push_back(std::move(line->values));
        lines.insertRows(start->row, std::move(run));
        end = start;
    }
}

} // namespace

// Returns the account's row, counted from 0, or -1 when the chart or the document has no such
// account.
Result<int> TakeOverBalances(db::Connection &connection, db::Dataset &lines, OpeningLineIndex &index, const TakeOverAccount &account)
{
    const QString accountCode = SubjectCodeByName(account.name);
    const Result<ChartAccount> found =
        accountCode.isEmpty() ? Result<ChartAccount>(ChartAccount{}) : chartAccount(connection, accountCode, account.stock ? QStringLiteral("FZ_BM") : QStringLiteral("FZ_DW"));
    if (!found)
        return Outcome::failure(found.message());
    const ChartAccount chart = found.value();
    if (chart.path.isEmpty())
        return -1;
    const Result<QList<DetailTotal>> totals = detailTotals(connection, account);
    if (!totals)
        return Outcome::failure(totals.message());
    // account.column must name one of the four amount columns, as the entries of TakeOverAccounts
    // do, because the pointer is followed directly.
    const OpeningAmountColumn &column = *OpeningAmountColumnOf(account.column);
    const int amount = fieldOf(lines, column.field), detailField = fieldOf(lines, account.stock ? QStringLiteral("BMBM") : QStringLiteral("DWBM"));
    const int id = fieldOf(lines, Kmid), code = fieldOf(lines, QStringLiteral("KMBM")), name = fieldOf(lines, Kmmc),
              sideField = fieldOf(lines, Fx), parent = fieldOf(lines, Fl);
    const BalanceFields balance = balanceFields(lines);
    const QString side = account.stock ? Debit : chart.side;
    // The empty parent makes the level depend on the commas alone: "1,1122" has level 2, so a
    // detail line below it is indented by 12 spaces.
    const QString indent = QString(4 * (OpeningLineLevel(chart.path, {}) + 1), u' ');
    {
        const db::Dataset::BulkChange bulk(lines);
        lines.post();
        if (sortByPath(lines, id))
            index.invalidate();
        index.rowOf(chart.path); // the index of the lines as they stand, kept as lines are placed
        // For path "1,1122", code "1122" and partner "07" the key is "1,1122,112207", which is
        // also the KMID of the line.
        const std::vector<DetailLine> details = detailLines(totals.value(), chart.path + u',' + chart.code);
        QList<int> placedRows; // where the new lines end up
        QStringList placedPaths;
        std::vector<NewLine> placing;
        placing.reserve(details.size());
        // One walk of the sorted lines: a detail line the document has takes its total, a missing
        // one goes after the lines whose paths sort before its own. Rows here are those of the lines
        // as they stand; touched, the last line written, counts the new lines before it.
        int row = 0, touched = -1;
        for (const DetailLine &detail : details) {
            const QVariant path(detail.key);
            while (row < lines.recordCount() && pathBefore(lines.valueAt(row, id), path))
                ++row;
            const QVariant total(RoundStored(detail.amount));
            if (row < lines.recordCount() && !pathBefore(path, lines.valueAt(row, id))) {
                lines.setValueAt(row, amount, total);
                setBalance(lines, row, balance);
                // The place after insertion: row 5 with two new lines before it ends up as row 7.
                touched = row++ + int(placing.size());
                continue;
            }
            // Without the detail flag, totals reach only lines that are already there.
            if (!chart.details)
                continue;
            touched = row + int(placing.size());
            QList<QVariant> values(lines.fieldCount());
            values[id] = path;
            values[code] = QString(chart.code + detail.total->code);
            values[name] = QString(indent + detail.total->name);
            values[detailField] = detail.total->code;
            values[sideField] = side;
            values[parent] = chart.path;
            values[amount] = total;
            // On a new line the other three columns are empty, so the balance comes from the total
            // alone.
            const LineBalance lineBalance = balanceOf([&](int i) { return balance.amounts[i] == amount ? total.toDouble() : 0.0; },
                                                      side == Debit, [&] { return values[name].toString(); });
            values[side == Debit ? balance.debit : balance.credit] = lineBalance.own;
            values[side == Debit ? balance.credit : balance.debit] = lineBalance.other;
            placedRows.append(touched);
            placedPaths.append(detail.key);
            placing.push_back({row, std::move(values)});
        }
        lines.post();
        // The order is fixed: the lines go in first, since index.placed compares its count with
        // the dataset's, and the roll-up needs the index to know the new children.
        placeLines(lines, placing);
        index.placed(placedRows, placedPaths, chart.path);
        // One climb is enough, as the account is the parent of the new lines and its sum takes in
        // all its children.
        if (touched >= 0)
            RollUpSubjectAmounts(lines, index, touched, column);
        lines.post();
    }
    const int accountRow = index.rowOf(chart.path);
    if (accountRow >= 0)
        lines.setRecNo(accountRow + 1);
    return accountRow;
}

// --- the account tree ------------------------------------------------------------------------

Result<QList<SubAccount>> LoadSubAccounts(db::Connection &connection, const QString &path)
{
    QList<SubAccount> accounts;
    // Gives the direct children alone; a deeper level takes another call with a child's ID as
    // path.
    if (!connection.forEachRow(QStringLiteral("select BM,MC,ID from BM_KM where FL=:FL order by BM"), {{QStringLiteral("FL"), path}},
                               [&](const db::Row &row) {
                                   accounts.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toString()});
                               }))
        return Outcome::failure(connection.lastError());
    return accounts;
}
