/*
 * Closes an accounting year by writing its stock, account balances, open items and member counters
 * as approved opening documents of the next year, and afterwards deletes the older documents.
 * CarryOverYear sends its three carry steps through one OpeningWriter in one transaction and
 * stores the year in GG_XTBL.JZND. That column ties the calls together: a year at or below it
 * cannot be carried again, and a year above it cannot be cleaned up. Rows travel as maps keyed by
 * upper-case column name. The two functions that count unapproved and unvouchered documents only
 * report, so acting on the counts is left to the caller.
 */
#include "accountsets/YearEnd.h"
#include "accounting/VoucherRules.h"
#include "accountsets/Enabling.h"
#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "core/Numbering.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <deque>

namespace {

const QString Yes = QStringLiteral("T");
const QString CarriedSummary = QStringLiteral("年初结转");

// --- rows ---------------------------------------------------------------------------------------------

using Row = QVariantMap;

// Appends the row, copying every value whose column the table has (copy by column name).
bool insertRow(db::Connection &connection, const QString &table, const Row &values)
{
    // Keys that the table does not have are passed over without an error, and columns missing from
    // values keep their default. The keys must be in upper case, because the column name is
    // upper-cased before the lookup.
    QStringList columns, markers;
    db::Params params;
    for (const QString &column : connection.tableColumns(table)) {
        const auto value = values.constFind(column.toUpper());
        if (value == values.constEnd())
            continue;
        // columns has to grow last: its size numbers both the marker and the parameter, so the
        // first column taken is :c0 and c0, the second :c1 and c1.
        markers << QStringLiteral(":c%1").arg(columns.size());
        params.insert(QStringLiteral("c%1").arg(columns.size()), *value);
        columns << column;
    }
    return connection.exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(QLatin1Char(',')), markers.join(QLatin1Char(','))),
                           params);
}

Row rowOf(const db::Row &query)
{
    // Two result columns of the same name leave only the later value. A statement that joins
    // tables therefore needs an alias for a clashing column, as carryStock gives with S.MC as
    // SPMC.
    Row row;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i).toUpper(), query.value(i));
    return row;
}

// Every row the statement gives, as column maps (names in upper case).
Result<QList<Row>> rowsOf(db::Connection &connection, const QString &sql, const db::Params &params = {})
{
    QList<Row> rows;
    if (!connection.forEachRow(sql, params, [&](const db::Row &query) { rows.append(rowOf(query)); }))
        return Outcome::failure(connection.lastError());
    return rows;
}

Outcome failed(db::Connection &connection)
{
    return Outcome::failure(connection.lastError());
}

bool hasColumn(db::Connection &connection, const QString &table, const QString &column)
{
    return connection.tableColumns(table).contains(column, Qt::CaseInsensitive);
}

// --- the opening documents ----------------------------------------------------------------------------

// Writes one approved opening document dated 1 January of the next year, numbered in its series.
class OpeningWriter {
public:
    // Carrying 2023 dates the documents 2024-01-01 00:00. CleanUpYear cuts at the same moment and
    // deletes only what lies before it, so they survive the clean-up.
    OpeningWriter(db::Connection &connection, int year) : m_connection(connection), m_date(QDate(year + 1, 1, 1), QTime(0, 0)) {}

    // The header is written even when there are no lines. Header and lines are taken as copies or
    // copied in the loop, so the caller's rows keep their state.
    Outcome write(const QString &kind, Row header, const QList<Row> &lines)
    {
        // An empty number means that the series could not be read.
        const QString number = NextDocNumber(m_connection, kind);
        if (number.isEmpty())
            return failed(m_connection);
        // These values replace any the caller put under the same names. The document is approved
        // from the start, with the current operator as both its maker and its approver.
        header.insert({{QStringLiteral("ID"), number}, {QStringLiteral("RQ"), m_date}, {QStringLiteral("ZDR"), CurrentOperatorCode},
                       {QStringLiteral("SHR"), CurrentOperatorName}, {QStringLiteral("SH"), Yes}});
        if (!insertRow(m_connection, kind + QStringLiteral("_ZB"), header))
            return failed(m_connection);
        int position = 0;
        for (Row line : lines) {
            line.insert(QStringLiteral("ID"), number);
            // Account lines carry KMID and get no XH. Stock and partner lines are numbered 1, 2, 3
            // in the order in which they were handed over.
            if (!line.contains(QStringLiteral("KMID")))
                line.insert(QStringLiteral("XH"), ++position);
            if (!insertRow(m_connection, kind + QStringLiteral("_MX"), line))
                return failed(m_connection);
        }
        // The number is saved with each document, because several of one kind can follow each
        // other, one per department for QCKCD, and the next call asks NextDocNumber again.
        if (!SaveDocNumber(m_connection, kind, number))
            return failed(m_connection);
        return {};
    }

private:
    db::Connection &m_connection;
    QDateTime m_date;
};

QString nonZero(const QString &column)
{
    return db::nonZeroSql(column);
}

// --- stock ----------------------------------------------------------------------------------------------

Outcome carryStock(db::Connection &connection, OpeningWriter &writer)
{
    // Every department holding stock, whatever the operator's department rights.
    const QString carried = QStringLiteral("(%1 or %2)").arg(nonZero(QStringLiteral("K.KCJE")), nonZero(QStringLiteral("K.KYSL")));
    // The left join keeps a department that has stock but no BM_BM row; its name is then null.
    // max() is needed because the query groups by BMBM alone. In the filter one figure off zero is
    // enough, so a row with KYSL at zero still goes over with its KCJE.
    const Result<QList<Row>> departments = rowsOf(
        connection, QStringLiteral("select K.BMBM, max(B.MC) as MC from KC_KCDTB K left join BM_BM B on B.BM = K.BMBM where %1 "
                                   "group by K.BMBM order by K.BMBM").arg(carried));
    if (!departments)
        return departments.outcome();
    for (const Row &department : departments.value()) {
        const QString code = department.value(QStringLiteral("BMBM")).toString();
        const Result<QList<Row>> stock = rowsOf(
            connection,
            QStringLiteral("select K.*, S.MC as SPMC, S.TM as SPTM, S.SX01, S.SX02, S.SX03, S.SX04, S.JLDW from KC_KCDTB K "
                           "left join BM_SP S on K.SPBM = S.BM where K.BMBM = :dept and %1 order by K.CKBM, K.SPBM").arg(carried),
            {{QStringLiteral("dept"), code}});
        if (!stock)
            return stock.outcome();
        QList<Row> lines;
        // Summed from the same rows that become lines, so ZSL and ZJE of the header agree with SL
        // and JE below it: lines of 3 and 5 give 8.
        double quantity = 0, amount = 0;
        for (const Row &row : stock.value()) {
            Row line;
            // These columns have the same name in the query and in the document line, so they go
            // over unchanged.
            for (const char *column : {"SPBM", "SPMC", "SPTM", "SX01", "SX02", "SX03", "SX04", "JLDW", "CKBM", "CKMC", "JCSL", "JRSL"})
                line.insert(QLatin1String(column), row.value(QLatin1String(column)));
            // SL and SS both start from the stock quantity. The amount below is the stored KCJE
            // and not SL times DJ, so the total value of the stock goes over without a rounding
            // difference.
            line.insert(QStringLiteral("SL"), row.value(QStringLiteral("KCSL")));
            line.insert(QStringLiteral("SS"), row.value(QStringLiteral("KCSL")));
            line.insert(QStringLiteral("DJ"), row.value(QStringLiteral("CBJJ")));
            line.insert(QStringLiteral("JE"), row.value(QStringLiteral("KCJE")));
            quantity += row.value(QStringLiteral("KCSL")).toDouble();
            amount += row.value(QStringLiteral("KCJE")).toDouble();
            lines << line;
        }
        const Row header{{QStringLiteral("BMBM"), code}, {QStringLiteral("BMMC"), department.value(QStringLiteral("MC"))},
                         {QStringLiteral("ZY"), CarriedSummary}, {QStringLiteral("ZSL"), quantity}, {QStringLiteral("ZJE"), amount}};
        if (const Outcome written = writer.write(QStringLiteral("QCKCD"), header, lines); !written)
            return written;
    }
    return {};
}

// --- account balances -----------------------------------------------------------------------------------

struct AccountLine {
    QString id, code, name, side, parent, detailColumn; // KMID, KMBM, KMMC, FX, FL, FZHS
    double debit = 0, credit = 0;                       // NC_JF, NC_DF while summing
    // Holds the item code under the name of the detail column it belongs to; documentLines writes
    // each entry into the column of that name.
    QHash<QString, QVariant> details;                    // DWBM, BMBM, YGBM
};

// Builds the account tree for the QCKMD document. load() fills it with the opening balances of the
// year, post() adds the movement of one voucher sum, and documentLines() nets both into closing
// balances. The order is fixed, because post() looks for its lines among those load() made. Upper
// levels are right only because post() books an amount at each level it passes; nothing adds up
// children afterwards.
class AccountLines {
public:
    Outcome load(int year)
    {
        // CalcSubjectBalances reads the opening balances on MainConnection, which this runs on.
        db::Dataset subjects(&FormDM->MainConnection);
        // Ordering by ID also sets the order of the document lines; detail lines that post()
        // creates come after them.
        subjects.setSql(QStringLiteral("select * from BM_KM order by ID"));
        if (!CalcSubjectBalances(subjects, QStringLiteral("fc"), QString::number(year)))
            return failed(FormDM->MainConnection);
        // The loop steps with first() and next(), so an empty chart of accounts leaves the tree
        // empty without an error.
        for (bool more = subjects.first(); more; more = subjects.next()) {
            AccountLine line;
            line.id = subjects[QStringLiteral("ID")].asString();
            line.code = subjects[QStringLiteral("BM")].asString();
            line.name = subjects[QStringLiteral("MC")].asString();
            line.side = subjects[QStringLiteral("FX")].asString();
            line.parent = subjects[QStringLiteral("FL")].asString();
            // The flags are tried in this order and a later one overwrites an earlier one: an
            // account with both FZ_DW and FZ_YG set is broken down by YGBM.
            for (const auto &[flag, column] : {std::pair{"FZ_DW", "DWBM"}, {"FZ_BM", "BMBM"}, {"FZ_YG", "YGBM"}})
                if (subjects[QLatin1String(flag)].asString() == Yes)
                    line.detailColumn = QLatin1String(column); // the last that applies
            // The balance goes on the account's own side with its sign: 500 on a 借 account gives
            // debit 500 and credit 0, and -500 stays a negative debit. A side other than 借 counts
            // as credit, as in BalanceOnSide.
            const double balance = subjects[QStringLiteral("YE")].asFloat();
            (line.side == QStringLiteral("借") ? line.debit : line.credit) = balance;
            if (std::abs(balance) > db::MoneyEpsilon)
                m_hasBalance = true;
            // Parents are looked up only in the loop that follows, when the lines are indexed, so
            // a parent may come after its child.
            add(line);
        }
        // A detail line carried before names its item by its own code.
        for (AccountLine &line : m_lines)
            if (const AccountLine *parent = byId(line.parent); parent && !parent->detailColumn.isEmpty())
                line.details.insert(parent->detailColumn, line.code);
        return {};
    }

    // Adds one voucher sum row to its class, level-1, level-2 and level-3 lines.
    void post(const Row &sum)
    {
        const QString level1 = sum.value(QStringLiteral("KM1BM")).toString();
        const double debit = sum.value(QStringLiteral("JFJE")).toDouble();
        const double credit = sum.value(QStringLiteral("DFJE")).toDouble();
        // Set even when the amounts cancel out or the account is not found below, so a year with
        // vouchers gets its document although the balances may be zero.
        m_hasMovement = true;
        if (AccountLine *classLine = byId(level1.left(1)))
            book(*classLine, debit, credit);
        AccountLine *parent = find(level1.left(1), level1);
        if (!parent)
            return;
        book(*parent, debit, credit);
        const QString name = sum.value(QStringLiteral("KMQC")).toString();
        // The indent for names of created lines: two spaces at level 2, four at level 3.
        int indent = 2;
        for (const char *levelColumn : {"KM2BM", "KM3BM"}) {
            const QString code = sum.value(QLatin1String(levelColumn)).toString();
            if (code.isEmpty())
                return;
            // This belongs to the level above and tells which of DWBM, BMBM and YGBM the child
            // code stands for. It is still needed after the line was found, to record the item.
            const QString detailColumn = parent->detailColumn;
            AccountLine *line = find(parent->id, code);
            if (!line) {
                // Only an account with a detail column gets a missing child made for it. Otherwise
                // the descent ends here, with the amount booked on the levels above.
                if (detailColumn.isEmpty())
                    return;
                AccountLine detail;
                // The ID continues the parent's path: 1,1122 and C001 give 1,1122,C001. The next
                // sum for the same item finds the line by this path instead of making a second
                // one.
                detail.id = parent->id + QLatin1Char(',') + code;
                detail.code = code;
                detail.name = QString(indent, QLatin1Char(' ')) + name;
                detail.side = parent->side;
                detail.parent = parent->id;
                line = add(detail);
            }
            // A debit of 100 on 1122 with item C001 thus adds 100 to class 1, to 1122 and to C001.
            book(*line, debit, credit);
            // Applies to loaded lines as well, where the item code from the voucher replaces the
            // line's own code that load() had put there.
            if (!detailColumn.isEmpty())
                line->details.insert(detailColumn, sum.value(detailColumn));
            parent = line;
            indent += 2;
        }
    }

    // False when no opening balance exceeds the money tolerance and no approved voucher sum was
    // posted; the year then gets no account document.
    bool worthADocument() const { return m_hasBalance || m_hasMovement; }

    QList<Row> documentLines() const
    {
        QList<Row> rows;
        for (const AccountLine &line : m_lines) {
            // Opening balance and movement are netted here: debit 500 + 300 against credit 200
            // gives 600 on a 借 account. NC_ and YE_ get the same figure, since the new year has no
            // movement yet.
            const SidedBalance balance = BalanceOnSide(line.side, line.debit, line.credit);
            Row row{{QStringLiteral("KMID"), line.id}, {QStringLiteral("KMBM"), line.code}, {QStringLiteral("KMMC"), line.name},
                    {QStringLiteral("FX"), line.side}, {QStringLiteral("FL"), line.parent}, {QStringLiteral("FZHS"), line.detailColumn},
                    {QStringLiteral("NC_JF"), balance.debit}, {QStringLiteral("YE_JF"), balance.debit},
                    {QStringLiteral("NC_DF"), balance.credit}, {QStringLiteral("YE_DF"), balance.credit}};
            for (auto detail = line.details.cbegin(); detail != line.details.cend(); ++detail)
                row.insert(detail.key(), detail.value());
            rows << row;
        }
        return rows;
    }

private:
    AccountLine *add(const AccountLine &line)
    {
        // The size before the push is the position of the new line, so the index has to be filled
        // first.
        m_index.insert(line.id, m_lines.size());
        m_lines.push_back(line);
        return &m_lines.back();
    }
    AccountLine *byId(const QString &id)
    {
        // Accounts without a parent and unknown IDs end here with -1 and give nullptr, which the
        // callers test.
        const int at = m_index.value(id, -1);
        return at < 0 ? nullptr : &m_lines[at];
    }
    // The child of `parentId` with the code: by its path, else by its parent and code.
    AccountLine *find(const QString &parentId, const QString &code)
    {
        // The hash answers for lines whose ID follows the pattern parent,code. The scan below is
        // the slower way for loaded lines that have another ID but name the parent and code.
        if (AccountLine *line = byId(parentId + QLatin1Char(',') + code))
            return line;
        for (AccountLine &line : m_lines)
            if (line.parent == parentId && line.code == code)
                return &line;
        return nullptr;
    }
    static void book(AccountLine &line, double debit, double credit)
    {
        line.debit += debit;
        line.credit += credit;
    }

    std::deque<AccountLine> m_lines; // grows at the end only, so addresses of lines stay valid
    QHash<QString, int> m_index;
    bool m_hasBalance = false;
    bool m_hasMovement = false;
};

Outcome carryAccounts(db::Connection &connection, OpeningWriter &writer, int year)
{
    AccountLines lines;
    if (const Outcome loaded = lines.load(year); !loaded)
        return loaded;
    // Sums the approved vouchers of the year per account path, name and item, so post() runs once
    // per combination and not once per voucher line. The join leaves out lines whose KM1BM is not
    // in BM_KM. The sums keep the names JFJE and DFJE, under which post() reads them.
    const Result<QList<Row>> sums = rowsOf(
        connection,
        QStringLiteral("select M.KM1BM, M.KM2BM, M.KM3BM, M.KMQC, M.DWBM, M.BMBM, M.YGBM, sum(M.JFJE) as JFJE, sum(M.DFJE) as DFJE\n"
                       "from JZPZ_ZB Z, JZPZ_MX M, BM_KM B\n"
                       "where Z.ID = M.ID and M.KM1BM = B.BM and %1 = :year and Z.SH = 'T'\n"
                       "group by M.KM1BM, M.KM2BM, M.KM3BM, M.KMQC, M.DWBM, M.BMBM, M.YGBM")
            .arg(connection.yearSql(QStringLiteral("Z.RQ"))),
        {{QStringLiteral("year"), year}});
    if (!sums)
        return sums.outcome();
    for (const Row &sum : sums.value())
        lines.post(sum);
    if (!lines.worthADocument())
        return {};
    return writer.write(QStringLiteral("QCKMD"), {{QStringLiteral("ZY"), CarriedSummary}}, lines.documentLines());
}

// --- open items and member counters ------------------------------------------------------------------

struct OpenItemSource {
    // Put before _ZB to name the header table: RKD reads RKD_ZB.
    const char *kind;
    const char *documentName; // DJLX written
    const char *balanceKind;  // KXLX written
    const char *dueColumn;    // JSQZ from, or nullptr
    bool advancesOnly;        // receipts and payments: only the advances (BJ = "T")
};

// Returns turn the direction round: a purchase receipt (RKD) leaves a payable, a purchase return
// (THD) a receivable, and the sales kinds the other way about. The due column follows the
// direction, FKQZ for payables and SKQZ for receivables.
const OpenItemSource OpenItemSources[] = {
    {"RKD", "采购入库单", "应付账款", "FKQZ", false}, {"THD", "采购退货单", "应收账款", "SKQZ", false},
    {"XSD", "销售出库单", "应收账款", "SKQZ", false}, {"XTD", "销售退货单", "应付账款", "FKQZ", false},
    {"WXD", "维修单", "应收账款", "SKQZ", false},     {"SKD", "收款单", "预收账款", nullptr, true},
    {"FKD", "付款单", "预付账款", nullptr, true},     {"SRD", "收入单", "应收账款", nullptr, false},
    {"ZCD", "支出单", "应付账款", nullptr, false},
    // Deposits of orders stay open until a payment refunds or a receipt takes them back.
    {"XDD", "销售订货单", "预收账款", nullptr, false}, {"DHD", "采购订货单", "预付账款", nullptr, false},
};

Result<QList<Row>> openItemLines(db::Connection &connection, int year)
{
    QList<Row> lines;
    const QString yearOf = connection.yearSql(QStringLiteral("RQ"));
    for (const OpenItemSource &source : OpenItemSources) {
        const QString table = QLatin1String(source.kind) + QStringLiteral("_ZB");
        // A kind whose table this database does not have is passed over, not treated as an error.
        if (!connection.tableExists(table))
            continue;
        // The test is for other than zero, so a negative remainder is carried as well.
        QString sql = QStringLiteral("select * from %1 where %2 = :year and %3").arg(table, yearOf, nonZero(QStringLiteral("WJS")));
        if (source.advancesOnly)
            sql += QStringLiteral(" and BJ = 'T'");
        const Result<QList<Row>> rows = rowsOf(connection, sql + QStringLiteral(" and SH = 'T' order by ID"), {{QStringLiteral("year"), year}});
        if (!rows)
            return rows.outcome();
        for (const Row &row : rows.value()) {
            Row line;
            for (const char *column : {"DWBM", "DWMC", "BMBM", "BMMC", "JBRMC", "ZDR", "SHR", "ZY", "BZ"})
                line.insert(QLatin1String(column), row.value(QLatin1String(column)));
            // What is still open becomes the full amount of the new line: a document of 1000 with
            // 400 unsettled goes over with YJS 400 and WJS 400. DJID and DJRQ keep the number and
            // date of the original document.
            line.insert({{QStringLiteral("DJLX"), QString::fromUtf8(source.documentName)},
                         {QStringLiteral("KXLX"), QString::fromUtf8(source.balanceKind)},
                         {QStringLiteral("DJID"), row.value(QStringLiteral("ID"))}, {QStringLiteral("DJRQ"), row.value(QStringLiteral("RQ"))},
                         {QStringLiteral("YJS"), row.value(QStringLiteral("WJS"))}, {QStringLiteral("WJS"), row.value(QStringLiteral("WJS"))}});
            // For the kinds without a due column JSQZ is not set at all.
            if (source.dueColumn)
                line.insert(QStringLiteral("JSQZ"), row.value(QLatin1String(source.dueColumn)));
            lines << line;
        }
    }
    // Lines of the year's opening balances still open, as they are.
    const Result<QList<Row>> opening = rowsOf(
        connection,
        QStringLiteral("select M.* from QCWLD_MX M where %1 and M.KXLX <> '累计消费' and M.KXLX <> '会员充值' and M.KXLX <> '会员积分' "
                       "and M.ID in (select ID from QCWLD_ZB where %2 = :year and SH = 'T') order by M.ID, M.XH")
            .arg(nonZero(QStringLiteral("M.WJS")), yearOf),
        {{QStringLiteral("year"), year}});
    if (!opening)
        return opening.outcome();
    // These lines keep their DJLX, DJID and DJRQ, so an item open for several years still names
    // its first document. The query leaves out the three member kinds, because memberLines writes
    // them anew from BM_WLDW and they would otherwise be carried twice.
    for (Row line : opening.value()) {
        line.remove(QStringLiteral("ID"));
        line.remove(QStringLiteral("XH"));
        // The remainder becomes the new starting amount, so the settled part in EJS must be
        // cleared along with it: 400 open out of 1000 restarts as 400 with nothing settled.
        line.insert(QStringLiteral("YJS"), line.value(QStringLiteral("WJS")));
        line.insert(QStringLiteral("EJS"), QVariant());
        lines << line;
    }
    return lines;
}

// One kind of member balance and the BM_WLDW columns it is read from. paid and used belong
// together: memberLines tests only paid, so an entry that sets it needs used too.
struct MemberCounter {
    const char *summary;
    const char *balanceKind;
    const char *paid, *used, *open; // YJS, EJS, WJS from these BM_WLDW columns (nullptr: none)
};

// The balance kinds must match the texts that openItemLines excludes in its query on QCWLD_MX; a
// new kind has to be added in both places.
const MemberCounter MemberCounters[] = {
    {"年初结转-累计消费", "累计消费", nullptr, nullptr, "LJXF"},
    {"年初结转-会员充值", "会员充值", "CARD_CZ", "CARD_XF", "CARD_YE"},
    {"年初结转-会员积分", "会员积分", "LJJF", "DXJF", "SYJF"},
};

Result<QList<Row>> memberLines(db::Connection &connection, const MemberCounter &counter)
{
    // Partners whose counter is zero, negative or null get no line. The column name comes from the
    // constant table above, so it can be joined into the statement.
    const Result<QList<Row>> partners = rowsOf(
        connection, QStringLiteral("select * from BM_WLDW where %1 > 0 and QY_FLAG = 'T' order by BM").arg(QLatin1String(counter.open)));
    if (!partners)
        return partners.outcome();
    QList<Row> lines;
    for (const Row &partner : partners.value()) {
        Row line{{QStringLiteral("DWBM"), partner.value(QStringLiteral("BM"))}, {QStringLiteral("DWMC"), partner.value(QStringLiteral("MC"))},
                 {QStringLiteral("KXLX"), QString::fromUtf8(counter.balanceKind)},
                 {QStringLiteral("WJS"), partner.value(QLatin1String(counter.open))}};
        if (counter.paid) {
            line.insert(QStringLiteral("YJS"), partner.value(QLatin1String(counter.paid)));
            line.insert(QStringLiteral("EJS"), partner.value(QLatin1String(counter.used)));
        }
        lines << line;
    }
    return lines;
}

Outcome carryPartners(db::Connection &connection, OpeningWriter &writer, int year)
{
    const Result<QList<Row>> open = openItemLines(connection, year);
    if (!open)
        return open.outcome();
    // The first of four QCWLD documents; the loop below adds one for each member counter. Each has
    // its own summary and is written even without lines.
    if (const Outcome written = writer.write(QStringLiteral("QCWLD"), {{QStringLiteral("ZY"), QStringLiteral("年初结转-应收应付")}}, open.value());
        !written)
        return written;
    for (const MemberCounter &counter : MemberCounters) {
        const Result<QList<Row>> lines = memberLines(connection, counter);
        if (!lines)
            return lines.outcome();
        if (const Outcome written = writer.write(QStringLiteral("QCWLD"), {{QStringLiteral("ZY"), QString::fromUtf8(counter.summary)}}, lines.value());
            !written)
            return written;
    }
    return {};
}

// --- preparing ----------------------------------------------------------------------------------------

// Columns that databases made before them lack; an error means the column is there.
void addMissingColumns(db::Connection &connection)
{
    // CarryOverYear calls this before it opens its transaction, so the altered tables are in place
    // when the documents are written.
    if (!hasColumn(connection, QStringLiteral("QCKMD_MX"), QStringLiteral("FZHS")))
        connection.tryExec(QStringLiteral("alter table QCKMD_MX add FZHS varchar(10) null"));
    if (!hasColumn(connection, QStringLiteral("GG_XTBL"), QStringLiteral("JZND")))
        connection.tryExec(QStringLiteral("alter table GG_XTBL add JZND int null"));
    // With an outdated column list insertRow would leave FZHS out without an error, as it copies
    // only the columns it finds there.
    connection.invalidateSchema();
}

// Header tables of documents: the dictionary's tables named "_ZB" that are dated and approved.
Result<QList<Row>> documentTables(db::Connection &connection)
{
    const Result<QList<Row>> tables = rowsOf(connection, QStringLiteral("select TableName, BillName, DisplayName, IsEnd from GG_TB_ZB order by ID"));
    if (!tables)
        return tables;
    QList<Row> headers;
    for (const Row &table : tables.value()) {
        const QString name = table.value(QStringLiteral("TABLENAME")).toString();
        // Both columns are required because UnapprovedDocumentsOfYear uses RQ and SH in its count;
        // a dictionary entry without a table is passed over too.
        if (name.endsWith(QStringLiteral("_ZB"), Qt::CaseInsensitive) && connection.tableExists(name)
            && hasColumn(connection, name, QStringLiteral("RQ")) && hasColumn(connection, name, QStringLiteral("SH")))
            headers << table;
    }
    return headers;
}

QString documentNameOf(const Row &table)
{
    // The first name that is not blank wins, so TABLENAME serves only when both readable names are
    // missing.
    for (const char *column : {"BILLNAME", "DISPLAYNAME", "TABLENAME"})
        if (const QString name = table.value(QLatin1String(column)).toString().trimmed(); !name.isEmpty())
            return name;
    return {};
}

// --- clean-up -------------------------------------------------------------------------------------------

// The statement that deletes a table's rows dated before the cut date (its own RQ, or its header's).
Result<QString> cleanUpStatement(db::Connection &connection, const QString &table)
{
    // The cut itself is excluded: with a cut at 2024-01-01 00:00 a row of 31 December goes and one
    // dated exactly at the cut stays. CleanUpYear binds :cut.
    const QString before = QStringLiteral("RQ < :cut");
    // Deferred expenses still being amortised stay with all their lines and settlement rows.
    const bool deferred = table.startsWith(QStringLiteral("FSD_"), Qt::CaseInsensitive);
    // One line with WTX above zero keeps the whole document. The test still holds when the
    // header's turn comes after the lines, because the FSD_MX rows of kept documents were not
    // deleted.
    const QString keepDeferred = deferred ? QStringLiteral(" and ID not in (select ID from FSD_MX where %1)").arg(QStringLiteral("WTX > 0")) : QString();
    // A table's own date takes precedence over that of its header.
    if (hasColumn(connection, table, QStringLiteral("RQ")))
        return QStringLiteral("delete from %1 where %2%3").arg(table, before, keepDeferred);
    // The part before the first underscore names the document: XSD_MX looks to XSD_ZB for its
    // date.
    const QString header = table.section(QLatin1Char('_'), 0, 0) + QStringLiteral("_ZB");
    if (hasColumn(connection, table, QStringLiteral("ID")) && connection.tableExists(header) && hasColumn(connection, header, QStringLiteral("RQ")))
        return QStringLiteral("delete from %1 where ID in (select ID from %2 where %3)%4").arg(table, header, before, keepDeferred);
    // CleanUpYear builds its statements before it runs the first one, so a table that ends up here
    // stops the clean-up with nothing deleted.
    return Outcome::failure(QStringLiteral("数据表[%1]没有日期，也没有带日期的单据表头，不能按年度清理").arg(table));
}

} // namespace

SidedBalance BalanceOnSide(const QString &side, double debitSum, double creditSum)
{
    // The net amount stays on the account's side even when it is negative. Debit 100 and credit
    // 130 give {-30, 0} for 借 and {0, 30} for the other side.
    const double balance = debitSum - creditSum;
    if (side == QStringLiteral("借"))
        return {balance, 0};
    return {0, -balance};
}

int DefaultCarryYear(const QDate &businessDay)
{
    // On 2024-01-05 this gives 2023, the year that has just ended.
    return businessDay.year() - 1;
}

Result<int> CarriedYear(db::Connection &connection)
{
    // 0 stands for no year carried yet, whether the column is missing, the table is empty or JZND
    // is null. As it lies below any real year, the comparisons in CarryOverYear and CleanUpYear
    // need no special case.
    if (!hasColumn(connection, QStringLiteral("GG_XTBL"), QStringLiteral("JZND")))
        return 0;
    QSqlQuery row;
    if (!connection.run(row, QStringLiteral("select JZND from GG_XTBL")))
        return Outcome::failure(connection.lastError());
    return row.next() ? row.value(0).toInt() : 0;
}

Result<QStringList> UnapprovedDocumentsOfYear(db::Connection &connection, int year)
{
    const Result<QList<Row>> tables = documentTables(connection);
    if (!tables)
        return tables.outcome();
    QStringList kinds;
    for (const Row &table : tables.value()) {
        // The null test matters: SH <> 'T' alone would skip documents whose SH was not set.
        const QVariant count = connection.scalar(
            QStringLiteral("select count(*) from %1 where %2 = :year and (SH is null or SH <> 'T')")
                .arg(table.value(QStringLiteral("TABLENAME")).toString(), connection.yearSql(QStringLiteral("RQ"))),
            {{QStringLiteral("year"), year}});
        // count(*) gives 0 for no rows and not null, so null means that the query failed.
        if (count.isNull())
            return Outcome::failure(connection.lastError());
        // Kinds without such documents are left out, so an empty list means nothing is pending. An
        // entry reads like 销售出库单 3份.
        if (count.toInt() > 0)
            kinds << QStringLiteral("%1 %2份").arg(documentNameOf(table)).arg(count.toInt());
    }
    return kinds;
}

Result<int> DocumentsWithoutVoucher(db::Connection &connection, int year)
{
    int total = 0;
    for (const QString &kind : VoucherKinds()) {
        const QString table = kind + QStringLiteral("_ZB");
        // Kinds whose header has no PZH column cannot record a voucher number and are not counted.
        if (!connection.tableExists(table) || !hasColumn(connection, table, QStringLiteral("PZH")))
            continue;
        // VoucherSelectionOf is appended straight after the closing bracket, so its text must be
        // empty or begin with its own and.
        const QVariant count = connection.scalar(
            QStringLiteral("select count(*) from %1 where %2 = :year and SH = 'T' and (PZH is null or PZH = '')%3")
                .arg(table, connection.yearSql(QStringLiteral("RQ")), VoucherSelectionOf(kind)),
            {{QStringLiteral("year"), year}});
        if (count.isNull())
            return Outcome::failure(connection.lastError());
        total += count.toInt();
    }
    return total;
}

// The connection has to be FormDM->MainConnection: AccountLines::load reads the accounts there,
// while the stock, the vouchers and the writing go through this parameter.
Outcome CarryOverYear(db::Connection &connection, int year)
{
    addMissingColumns(connection);
    const Result<int> carried = CarriedYear(connection);
    if (!carried)
        return carried.outcome();
    // With JZND at 2023 the years 2023 and earlier are refused and 2024 is accepted. This keeps a
    // second set of opening documents from being written.
    if (carried.value() >= year)
        return Outcome::failure(QStringLiteral("[%1]年的帐套已经结转过了，不能再次结转！").arg(carried.value()));
    // Documents and the JZND mark belong in one transaction. If a step fails, the return comes
    // before the commit, the year stays unmarked and can be carried again.
    db::Transaction transaction(connection);
    OpeningWriter writer(connection, year);
    if (const Outcome stock = carryStock(connection, writer); !stock)
        return stock;
    if (const Outcome accounts = carryAccounts(connection, writer, year); !accounts)
        return accounts;
    if (const Outcome partners = carryPartners(connection, writer, year); !partners)
        return partners;
    // There is no where clause, as GG_XTBL is used as a table of one row, the same that
    // CarriedYear reads. Carrying 2023 sets QYND to 2024, both month columns to 1 and JZND to
    // 2023.
    if (!connection.exec(QStringLiteral("update GG_XTBL set QYND = :next, QYYF = 1, DQYF = 1, JZND = :year"),
                         {{QStringLiteral("next"), year + 1}, {QStringLiteral("year"), year}}))
        return failed(connection);
    if (!transaction.commit())
        return failed(connection);
    // Comes after the commit, so the state is loaded from the values now stored. The carry-over is
    // already final at this point, whatever this call returns.
    return LoadEnablingState(connection);
}

Outcome CleanUpYear(db::Connection &connection, int year)
{
    const Result<int> carried = CarriedYear(connection);
    if (!carried)
        return carried.outcome();
    // Deleting needs the carried balances in place, since the opening documents are then what
    // remains of the old year's figures.
    if (carried.value() < year)
        return Outcome::failure(QStringLiteral("[%1]年的帐套还没有结转，请先执行[第二步：帐套结转]！").arg(year));
    const Result<QList<Row>> marked = rowsOf(connection, QStringLiteral("select TableName from GG_TB_ZB where IsEnd = 'T' order by ID"));
    if (!marked)
        return marked.outcome();
    QStringList lines, headers;
    for (const Row &row : marked.value()) {
        const QString table = row.value(QStringLiteral("TABLENAME")).toString();
        // Dictionary entries without a table are passed over. What does not end in _ZB counts as
        // lines and is deleted first.
        if (connection.tableExists(table))
            (table.endsWith(QStringLiteral("_ZB"), Qt::CaseInsensitive) ? headers : lines) << table;
    }
    // Lines go before their headers, which tell their date; the opening documents of the year
    // just made (1 January of the next year) stay.
    QStringList statements;
    // The six opening tables are added whether or not they are marked with IsEnd, so opening
    // documents from before the cut go as well.
    for (const QString &table : lines + headers + QStringList{QStringLiteral("QCKCD_MX"), QStringLiteral("QCKMD_MX"), QStringLiteral("QCWLD_MX"),
                                                              QStringLiteral("QCKCD_ZB"), QStringLiteral("QCKMD_ZB"), QStringLiteral("QCWLD_ZB")}) {
        const Result<QString> statement = cleanUpStatement(connection, table);
        if (!statement)
            return statement.outcome();
        statements << statement.value();
    }
    // Cleaning up 2023 binds 2024-01-01 00:00, so documents of still earlier years are deleted
    // too, not just those of the given year.
    const db::Params cut{{QStringLiteral("cut"), QDateTime(QDate(year + 1, 1, 1), QTime(0, 0))}};
    // The deletions stand or fall together; a failure halfway must not leave headers whose lines
    // are gone.
    db::Transaction transaction(connection);
    for (const QString &statement : statements)
        if (!connection.exec(statement, cut))
            return failed(connection);
    if (!transaction.commit())
        return failed(connection);
    return {};
}
