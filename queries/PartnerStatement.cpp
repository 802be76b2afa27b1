/*
 * Walks the approved documents of one partner, or of all partners when none is given, in time
 * order and builds a statement with running balances on four accounts. StatementSources describes
 * the document tables; each source's map turns a row into increases, decreases and an open amount.
 * FillPartnerStatement reads from the opening start date rather than the period's first day, sorts
 * all lines together and splits them at that day: earlier lines collapse into the opening row,
 * later ones are listed and summed. StatementWriter places values by position, so it and
 * DeclareStatementFields must stay in step.
 */
#include "queries/PartnerStatement.h"

#include "core/Paging.h"
#include "core/PartnerBalances.h"
#include "core/Periods.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QString Advance = QStringLiteral("T");
const QString ApprovedFlag = QStringLiteral("T");
// Source sorts run from 1 to 15, so these three values mark the rows that are not documents. Their
// place comes from the order of writing, not from sorting.
constexpr int OpeningSort = 0;
constexpr int PeriodSort = 88;
constexpr int CumulativeSort = 99;

// The account fields' names, per account: increase, decrease, balance.
const char *const AccountFields[StatementAccountCount][3] = {
    {"YS_ZJ", "YS_JS", "YS_YE"}, {"YF_ZJ", "YF_JS", "YF_YE"}, {"US_ZJ", "US_JS", "US_YE"}, {"UF_ZJ", "UF_JS", "UF_YE"}};
// Serves both as column captions and as the KXLX values mapOpening compares with, so changing a
// title for display would stop opening lines from reaching their account. This array and
// AccountFields are indexed by account and must keep the same order.
const char *const AccountTitles[StatementAccountCount] = {"应收账款", "应付账款", "预收账款", "预付账款"};

// The mapping's columns of a source row, counted from the first column after RQ, ID (and ZY).
class SourceColumns {
public:
    SourceColumns(const db::Row &row, int first) : m_row(row), m_first(first) {}
    double number(int column) const { return m_row.value(m_first + column).toDouble(); }
    QString text(int column) const { return m_row.value(m_first + column).toString(); }

private:
    const db::Row &m_row;
    int m_first;
};

// The columns after RQ,ID,ZY of the header sources; the opening lines have no ZY.
constexpr int HeaderFirst = 3;
// Must equal the number of columns selected before the mapping's own; an extra leading column
// without a change here would shift every amount.
constexpr int OpeningFirst = 2;

using Mapping = std::function<void(const SourceColumns &, StatementAmounts &)>;

// YJS, XJS, WJS into the account's increase, decrease and the open amount.
Mapping settledDocument(StatementAccount account)
{
    // YJS 100, XJS 60 and WJS 40 raise the account by 100, lower it by 60 and show 40 as open.
    // Income and expense documents pass ZJE in the place of YJS.
    return [account](const SourceColumns &c, StatementAmounts &a) {
        a.moves[account] = {c.number(0), c.number(1)};
        a.open = c.number(2);
    };
}

// YJS, XJS, WJS, CZJE: the part paid from the stored-value card moves the advances instead.
Mapping cardPaidDocument(StatementAccount account)
{
    return [account](const SourceColumns &c, StatementAmounts &a) {
        const double card = c.number(3);
        a.moves[account] = {c.number(0), c.number(1) - card};
        a.open = c.number(2);
        // Receivable stands for a sale, which draws the advances down; the other caller is the
        // sales return, which raises them. A new caller with a third account would fall into the
        // return branch.
        if (account == Receivable)
            a.moves[AdvanceReceived].decrease = card;
        else
            a.moves[AdvanceReceived].increase = card;
    };
}

// ZJE, TJE, WJS, BJ, then the settled amounts of the own and the other side: an advance raises
// the advance account; a settling document lowers the two accounts it settled.
Mapping moneyDocument(StatementAccount advance, StatementAccount own, StatementAccount other)
{
    return [advance, own, other](const SourceColumns &c, StatementAmounts &a) {
        // Column numbers follow the select list: BJ is 3, the settled amounts are 4 and 5. An
        // advance of 300 raises its account by 300 and returns, so its settled columns are not
        // looked at.
        if (c.text(3) == Advance) {
            a.moves[advance].increase = c.number(0);
            a.open = c.number(2);
            return;
        }
        // An account whose settled amount is not positive keeps a move of 0, and the walk then
        // shows no running balance for it on this row.
        if (const double settled = c.number(4); settled > 0)
            a.moves[own].decrease = settled;
        if (const double settled = c.number(5); settled > 0)
            a.moves[other].decrease = settled;
    };
}

// ZJE, LX: the two accounts a write-off of that kind offsets; another kind moves nothing.
void mapWriteOff(const SourceColumns &c, StatementAmounts &a)
{
    // LX is the index: a write-off of 200 with LX 0 lowers advances received and receivables by
    // 200 each. Each pair has one account that counts for the net balance and one against it, so a
    // write-off leaves the net unchanged.
    static const std::pair<StatementAccount, StatementAccount> offsets[] = {
        {AdvanceReceived, Receivable}, {Prepaid, Payable}, {Receivable, Payable}};
    const int kind = c.text(1).toInt();
    if (kind < 0 || kind >= int(std::size(offsets)))
        return;
    const double amount = c.number(0);
    a.moves[offsets[kind].first].decrease = amount;
    a.moves[offsets[kind].second].decrease = amount;
}

// KXLX, YJS, WJS of the opening lines grouped by document and kind.
void mapOpening(const SourceColumns &c, StatementAmounts &a)
{
    const QString kind = c.text(0);
    // The grouping gives one row per document and KXLX, so at most one account matches. A kind
    // that matches no title moves nothing, yet its open amount is still shown.
    for (int account = 0; account < StatementAccountCount; ++account)
        if (kind == QString::fromUtf8(AccountTitles[account]))
            a.moves[account].increase = c.number(1);
    a.open = c.number(2);
}

// YJS, WJS of an order: its advance.
Mapping orderAdvance(StatementAccount account)
{
    return [account](const SourceColumns &c, StatementAmounts &a) {
        a.moves[account].increase = c.number(0);
        a.open = c.number(1);
    };
}

// Fills in what the header tables share: the leading columns RQ,ID,ZY, approval in SH and the
// partner in DWBM. The map is wrapped so that a mapping counts its columns from 0 after those
// three, and the source keeps its own copy of it.
StatementSource headerSource(int sort, const char *kind, const char *table, const char *columns, Mapping map,
                             bool needsPartner = false)
{
    StatementSource source;
    source.sort = sort;
    source.kind = QString::fromUtf8(kind);
    source.table = QLatin1String(table);
    source.from = source.table;
    source.columns = QStringLiteral("RQ,ID,ZY,") + QLatin1String(columns);
    source.dateColumn = QStringLiteral("RQ");
    source.approvedColumn = QStringLiteral("SH");
    source.partnerColumn = QStringLiteral("DWBM");
    source.needsPartner = needsPartner;
    source.map = [map = std::move(map)](const db::Row &row, StatementAmounts &amounts) {
        map(SourceColumns(row, HeaderFirst), amounts);
    };
    return source;
}

QList<StatementSource> makeSources()
{
    StatementSource opening;
    opening.sort = 1;
    opening.kind = QStringLiteral("期初往来单");
    opening.table = QStringLiteral("QCWLD_MX");
    opening.from = QStringLiteral("QCWLD_ZB Z inner join QCWLD_MX M on M.ID=Z.ID");
    opening.columns = QStringLiteral("Z.RQ,Z.ID,M.KXLX,sum(M.YJS) as YJS,sum(M.WJS) as WJS");
    opening.dateColumn = QStringLiteral("Z.RQ");
    opening.approvedColumn = QStringLiteral("Z.SH");
    opening.partnerColumn = QStringLiteral("M.DWBM");
    opening.groupBy = QStringLiteral("Z.ID,Z.RQ,M.KXLX");
    opening.map = [](const db::Row &row, StatementAmounts &amounts) { mapOpening(SourceColumns(row, OpeningFirst), amounts); };

    QList<StatementSource> sources{
        opening,
        headerSource(2, "采购入库单", "RKD_ZB", "YJS,XJS,WJS", settledDocument(Payable)),
        headerSource(3, "采购退货单", "THD_ZB", "YJS,XJS,WJS", settledDocument(Receivable)),
        headerSource(4, "销售出库单", "XSD_ZB", "YJS,XJS,WJS,CZJE", cardPaidDocument(Receivable)),
        headerSource(5, "销售退货单", "XTD_ZB", "YJS,XJS,WJS,CZJE", cardPaidDocument(Payable)),
        headerSource(6, "收款单", "SKD_ZB", "ZJE,TJE,WJS,BJ,YSE,YFE", moneyDocument(AdvanceReceived, Receivable, Prepaid)),
        headerSource(7, "付款单", "FKD_ZB", "ZJE,TJE,WJS,BJ,YFE,YSE", moneyDocument(Prepaid, Payable, AdvanceReceived)),
        headerSource(8, "核销单", "HXD_ZB", "ZJE,LX", mapWriteOff),
        headerSource(9, "充值单", "CZD_ZB", "HJ",
                     [](const SourceColumns &c, StatementAmounts &a) { a.moves[AdvanceReceived].increase = c.number(0); }),
        headerSource(10, "收入单", "SRD_ZB", "ZJE,XJS,WJS", settledDocument(Receivable), true),
        headerSource(11, "支出单", "ZCD_ZB", "ZJE,XJS,WJS", settledDocument(Payable), true),
        headerSource(12, "维修单", "WXD_ZB", "YJS,XJS,WJS", settledDocument(Receivable), true),
        headerSource(14, "采购订货单", "DHD_ZB", "YJS,WJS", orderAdvance(Prepaid), true),
        headerSource(15, "销售订货单", "XDD_ZB", "YJS,WJS", orderAdvance(AdvanceReceived), true),
    };
    // These are list positions, not sorts: 3 and 4 are the sales issue and the sales return (sorts
    // 4 and 5), 12 and 13 the two orders (sorts 14 and 15). Inserting a source before them means
    // changing these indexes.
    sources[3].dayOnly = sources[4].dayOnly = true;
    sources[12].extra = sources[13].extra = QStringLiteral(" and YJS>0");
    return sources;
}

// A document's date and time as they stand. Rows are ordered and split by these alone: making a
// QDateTime asks the time zone (a file check on every call), so only the rows shown get one.
struct DayAndTime {
    QDate day;
    QTime time;
    // Milliseconds over the Julian day number, meant only for comparing: 08:30 lies 30600000 above
    // midnight of the same day. The day number is 64 bits wide, so the product does not overflow
    // for ordinary dates.
    qint64 order() const { return day.toJulianDay() * 86400000 + time.msecsSinceStartOfDay(); }
};

// The date column's value: the embedded kind gives the stored text "yyyy-mm-dd hh:mm:ss", read by
// position; anything else through QDateTime.
DayAndTime dayAndTimeOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        const auto number = [&](int from, int count) { return QStringView(text).mid(from, count).toInt(); };
        // Text after the first 19 characters is ignored. A part that is not a number reads as 0,
        // and month 0 or day 0 makes no valid date, so such text falls through to the QDateTime
        // conversion.
        if (text.size() >= 19 && text[4] == QLatin1Char('-') && text[10] == QLatin1Char(' ')) {
            const DayAndTime parsed{QDate(number(0, 4), number(5, 2), number(8, 2)), QTime(number(11, 2), number(14, 2), number(17, 2))};
            if (parsed.day.isValid() && parsed.time.isValid())
                return parsed;
        }
    }
    const QDateTime date = value.toDateTime();
    return {date.date(), date.time()};
}

// One statement row while the walk runs.
struct StatementLine {
    DayAndTime date;
    qint64 moment; // the date's order
    int sort;
    const QString *kind;
    QString number;
    QVariant summary;
    StatementAmounts amounts;
};

// Numbers compare as text. A source without times stands at midnight, so its documents come before
// those with a later time on the same day, whatever their sort.
bool lineBefore(const StatementLine &a, const StatementLine &b)
{
    if (a.moment != b.moment)
        return a.moment < b.moment;
    if (a.sort != b.sort)
        return a.sort < b.sort;
    return a.number < b.number;
}

Outcome readSources(db::Connection &connection, const QString &partner, const QDateTime &first, const QDateTime &last,
                    std::vector<StatementLine> &lines)
{
    for (const StatementSource &source : StatementSources()) {
        // A set without this table adds no rows and is no error. A failed read, in contrast, ends
        // the loop at once.
        if (!connection.tableExists(source.table))
            continue;
        const ReportStatement statement = StatementSourceStatement(source, partner, first, last);
        // Column 2 is ZY for a header source; for the grouped opening lines it is KXLX, which must
        // not be shown as a summary.
        const int summary = source.groupBy.isEmpty() ? 2 : -1;
        const Outcome read = ForEachReportRow(connection, statement, [&](const db::Row &row) {
            StatementLine line{dayAndTimeOf(row.value(0)), 0, source.sort, &source.kind, row.value(1).toString(),
                               summary >= 0 ? row.value(summary) : QVariant(), {}};
            // Must come before the moment is computed, or rows would be sorted by a time they do
            // not show.
            if (source.dayOnly)
                line.date.time = QTime(0, 0);
            line.moment = line.date.order();
            source.map(row, line.amounts);
            lines.push_back(std::move(line));
        });
        if (!read)
            return read;
    }
    return {};
}

// Appends the walk's rows with the account fields in their order after SORT RQ LX ID ZY.
class StatementWriter {
public:
    explicit StatementWriter(int fieldCount) : m_fieldCount(fieldCount) {}

    // Builds 18 values: five leading ones, then increase, decrease and balance for each of the
    // four accounts, then the open amount. No field name is looked up here, so the sequence must
    // equal the declared one.
    void add(int sort, const QVariant &date, const QString &kind, const QVariant &number, const QVariant &summary,
             const StatementMoves &moves, const std::array<double, StatementAccountCount> &balances, double open)
    {
        QList<QVariant> row;
        row.reserve(m_fieldCount);
        row << sort << date << kind << number << summary;
        for (int account = 0; account < StatementAccountCount; ++account)
            row << ReportAmountValue(moves[account].increase) << ReportAmountValue(moves[account].decrease)
                << ReportAmountValue(balances[account]);
        row << ReportAmountValue(open);
        m_rows.push_back(std::move(row));
    }
    std::vector<QList<QVariant>> &rows() { return m_rows; }

private:
    int m_fieldCount;
    std::vector<QList<QVariant>> m_rows;
};

std::array<double, StatementAccountCount> netOf(const StatementMoves &moves)
{
    std::array<double, StatementAccountCount> balances{};
    for (int account = 0; account < StatementAccountCount; ++account)
        balances[account] = moves[account].increase - moves[account].decrease;
    return balances;
}

void addMoves(StatementMoves &sums, const StatementMoves &moves)
{
    for (int account = 0; account < StatementAccountCount; ++account) {
        sums[account].increase += moves[account].increase;
        sums[account].decrease += moves[account].decrease;
    }
}

} // namespace

const QList<StatementSource> &StatementSources()
{
    static const QList<StatementSource> sources = makeSources();
    return sources;
}

ReportStatement StatementSourceStatement(const StatementSource &source, const QString &partner, const QDateTime &first,
                                         const QDateTime &last)
{
    ReportStatement statement;
    // Both date bounds are included. The source's extra condition brings its own "and" and has to
    // come before the grouping.
    statement.sql = QStringLiteral("select ") + source.columns + QStringLiteral(" from ") + source.from + QStringLiteral(" where ")
                    + source.dateColumn + QStringLiteral(" between :rq1 and :rq2 and ") + source.approvedColumn
                    + QStringLiteral("=:sh");
    statement.params = {{QStringLiteral("rq1"), first}, {QStringLiteral("rq2"), last}, {QStringLiteral("sh"), ApprovedFlag}};
    if (!partner.isEmpty()) {
        statement.sql += QStringLiteral(" and ") + source.partnerColumn + QStringLiteral("=:dwbm");
        statement.params.insert(QStringLiteral("dwbm"), partner);
    } else if (source.needsPartner) {
        // Without a partner the statement covers all of them, and for sources marked this way
        // documents with a null or empty partner are kept out of the sums.
        statement.sql += QStringLiteral(" and ") + source.partnerColumn + QStringLiteral(" is not null and ")
                         + source.partnerColumn + QStringLiteral("<>''");
    }
    statement.sql += source.extra;
    if (!source.groupBy.isEmpty())
        statement.sql += QStringLiteral(" group by ") + source.groupBy;
    return statement;
}

void DeclareStatementFields(db::Dataset &rows)
{
    QList<ReportField> fields{{"SORT", QString(), 0, 0, ReportInteger, false},
                              {"RQ", QStringLiteral("单据日期"), 10, 10, ReportDateTime},
                              {"LX", QStringLiteral("单据类型"), 0, 16, ReportText},
                              {"ID", QStringLiteral("单据编号"), 0, 16, ReportText},
                              {"ZY", QStringLiteral("摘要"), 16, 50, ReportText}};
    const char *const parts[] = {"增加", "减少", "累计余额"};
    for (int account = 0; account < StatementAccountCount; ++account)
        for (int part = 0; part < 3; ++part)
            fields << ReportField{AccountFields[account][part],
                                  QString::fromUtf8(AccountTitles[account]) + QLatin1Char('|') + QString::fromUtf8(parts[part]),
                                  10, 0, ReportDecimal};
    fields << ReportAmount("BDWJS", "本单未结算");
    DeclareReportFields(rows, fields);
}

Result<QDate> StatementStart(db::Connection &connection, const ReportPeriod &period)
{
    const QDate start = OpeningStartDate(period.to, OpeningSide::Partners, connection);
    if (!start.isValid())
        return Outcome::failure(connection.lastError());
    // The year rule applies only when the start lies in the end date's year, because nothing
    // before the start is read. With a start in January of that year, a period from the previous
    // December fails; with a start in an earlier year the same period passes.
    if (start.year() == period.to.year() && period.from.year() != period.to.year())
        return Outcome::failure(QStringLiteral("日期范围不能跨年度！"));
    return start;
}

Outcome FillPartnerStatement(db::Connection &connection, db::Dataset &rows, const QString &partner,
                             const ReportPeriod &period, double *netBalance)
{
    StartReportFill(rows);
    const Result<QDate> start = StatementStart(connection, period);
    if (!start)
        return start.outcome();
    std::vector<StatementLine> lines;
    // The last second of the final day, so that documents with a time on that day are still read.
    const QDateTime last(period.to, QTime(23, 59, 59));
    if (const Outcome read = readSources(connection, partner, start.value().startOfDay(), last, lines); !read)
        return read;
    std::stable_sort(lines.begin(), lines.end(), lineBefore);

    StatementWriter writer(rows.fieldCount());
    const qint64 from = DayAndTime{period.from, QTime(0, 0)}.order();
    // Relies on the sort above: each line before the first one at or after midnight of the first
    // day is earlier than the period. A day-only document of that first day has exactly this
    // moment and so belongs to the period.
    const auto firstInPeriod = std::find_if(lines.begin(), lines.end(), [&](const StatementLine &l) { return l.moment >= from; });
    StatementMoves opening{};
    for (auto line = lines.begin(); line != firstInPeriod; ++line)
        addMoves(opening, line->amounts.moves);
    // Written even when nothing precedes the period, and without a date. Earlier increases of 500
    // and decreases of 200 show a balance of 300.
    writer.add(OpeningSort, {}, QStringLiteral("期初发生额及余额"), {}, {}, opening, netOf(opening), 0);

    StatementMoves inPeriod{};
    QHash<qint64, QDateTime> shownDates; // each date made once: many rows share a day
    for (auto line = firstInPeriod; line != lines.end(); ++line) {
        const StatementMoves &moves = line->amounts.moves;
        addMoves(inPeriod, moves);
        std::array<double, StatementAccountCount> balances{};
        // Only accounts this document moves get a balance; the others pass 0. With 500 up and 200
        // down before the period, a first document raising the account by 100 gives 600 - 200 =
        // 400. Sums are carried instead of the last balance, so rows without one do not break the
        // run.
        for (int account = 0; account < StatementAccountCount; ++account)
            if (moves[account].increase != 0 || moves[account].decrease != 0)
                balances[account] = opening[account].increase + inPeriod[account].increase
                                    - (opening[account].decrease + inPeriod[account].decrease);
        auto shown = shownDates.find(line->moment);
        if (shown == shownDates.end())
            shown = shownDates.insert(line->moment, QDateTime(line->date.day, line->date.time));
        writer.add(line->sort, *shown, *line->kind, line->number, line->summary, moves, balances, line->amounts.open);
    }
    const QDateTime today = QDateTime(QDate::currentDate(), QTime());
    // This row carries moves only and passes zeros as balances; the closing balances belong to the
    // cumulative row after it.
    writer.add(PeriodSort, today, QStringLiteral("本期发生额"), {}, {}, inPeriod, {}, 0);
    StatementMoves cumulative = opening;
    addMoves(cumulative, inPeriod);
    const std::array<double, StatementAccountCount> closing = netOf(cumulative);
    writer.add(CumulativeSort, today, QStringLiteral("累计发生额及余额"), {}, {}, cumulative, closing, 0);
    // Receivables and prepayments count for the net, payables and advances received against it:
    // 500 - 200 - 100 + 50 = 250. An earlier failure returns before this point and leaves the
    // caller's value as it was.
    if (netBalance)
        *netBalance = closing[Receivable] - closing[Payable] - closing[AdvanceReceived] + closing[Prepaid];

    const db::Dataset::BulkChange bulk(rows);
    (void)rows.appendRows(std::move(writer.rows()));
    rows.first();
    return {};
}

bool StatementRowOpen(const db::Dataset &rows, int row)
{
    // The absolute value lets a negative open amount count as open, while a rounding rest up to
    // MoneyEpsilon counts as settled. The opening row and the two sum rows are written with 0, so
    // they are not open.
    return std::abs(rows.numberAt(row, rows.fieldIndex(QStringLiteral("BDWJS")))) > db::MoneyEpsilon;
}
