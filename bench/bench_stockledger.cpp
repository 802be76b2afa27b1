// The stock ledger of one goods item over 200,000 approved documents of every movement kind
// (five lines each, 1,000,000 lines) among 600,000 goods, the ledger's goods on every 1000th
// line. Each iteration fills the ledger (the counting start and one statement per kind, the
// rows sorted and walked into the dataset) and, in the same run, a bare sqlite3 / libpq program
// runs the same 17 statements with the same bound values, reads the rows into plain structs,
// sorts them the same way and walks the running balance: "bare_ms" is that baseline, "ratio"
// ours over it. PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/bare_reports.h"
#include "core/PartnerBalances.h"
#include "inventory/StockLedger.h"

#include <algorithm>

namespace {

using namespace bench;

const int Documents = bench::size(200000, 260);
const int DocumentLines = 5;
const int Goods = bench::size(600000, 600);
const QString LedgerGoods = QStringLiteral("G00000000");
const QDate From(2024, 5, 1), To(2024, 5, 31);

// The columns of the table among the values offered, as "columns" and "values" of an insert.
std::pair<QString, QString> offered(db::Connection &c, const QString &table, const QList<std::pair<QString, QString>> &values)
{
    const QStringList columns = c.tableColumns(table);
    QStringList names, sql;
    for (const auto &[name, value] : values)
        if (columns.contains(name, Qt::CaseInsensitive)) {
            names << name;
            sql << value;
        }
    return {names.join(QStringLiteral(", ")), sql.join(QStringLiteral(", "))};
}

void fillDocuments(db::Connection &c)
{
    insertSeries(c, "BM_SP", "BM, MC, QY_FLAG", code(c, "G", "i") + ", 'goods', 'T'", Goods);
    QStringList tables;
    for (const StockMovementKind &kind : StockMovementKinds())
        if (!tables.contains(QLatin1String(kind.header)))
            tables << QLatin1String(kind.header);
    const int each = Documents / int(tables.size());
    const QString goods = QStringLiteral("case when i % 1000 = 0 then '%1' else %2 end")
                              .arg(LedgerGoods, code(c, "G", QStringLiteral("(i * 7) % %1").arg(Goods)));
    for (qsizetype t = 0; t < tables.size(); ++t) {
        const QString header = tables[t], kind = header.chopped(3), prefix = kind.left(2) + QString::number(t);
        const auto [headerColumns, headerValues] = offered(
            c, header,
            {{"ID", code(c, prefix, "i")}, {"RQ", day(c, "i")}, {"SH", "'T'"}, {"QR", "'T'"}, {"WXZT", "'维修中'"},
             {"BMBM", "'0101'"}, {"BMMC", "'一号门店'"}, {"DWMC", "'往来单位'"}, {"JBRMC", "'张三'"}, {"ZY", "'摘要'"},
             {"CKBM", "'010101'"}, {"DCBMBM", "'0101'"}, {"DCCKBM", "'010101'"}, {"DRBMBM", "'0101'"}, {"DRCKBM", "'010102'"},
             {"DCBMMC", "'一号门店'"}, {"DRBMMC", "'一号门店'"}, {"SPBM", goods}, {"SL", "2"}, {"DJ", "5"}, {"JE", "10"}});
        insertSeries(c, header, headerColumns, headerValues, each);
        const auto [lineColumns, lineValues] = offered(
            c, kind + "_MX",
            {{"ID", code(c, prefix, QStringLiteral("i / %1").arg(DocumentLines))}, {"XH", QStringLiteral("i % %1 + 1").arg(DocumentLines)},
             {"SPBM", goods}, {"SL", "case when i % 3 = 0 then -1 else 2 end"}, {"DJ", "5"}, {"JE", "10"}, {"CBJJ", "4"},
             {"XSCB", "8"}, {"DBCB", "8"}, {"CKBM", "'010101'"}});
        insertSeries(c, kind + "_MX", lineColumns, lineValues, each * DocumentLines);
    }
    // As a new account set has them: every movement table by goods.
    for (const StockMovementKind &kind : StockMovementKinds()) {
        const QString table = QLatin1String(kind.lines ? kind.lines : kind.header);
        must(c, QStringLiteral("create index if not exists BENCH_%1_SPBM on %1(SPBM)").arg(table));
    }
    must(c, "analyze");
}

ReportHistory History(fillDocuments);

// The counting start's statement and the kinds', as the ledger runs them.
QList<ReportStatement> ledgerStatements(db::Connection &c, const LedgerSummary &summary)
{
    QList<ReportStatement> statements{
        {c.limitSql(QStringLiteral("select 1 from QCKCD_ZB where %1=:year and SH=:sh").arg(c.yearSql(QStringLiteral("RQ"))), 1),
         {{QStringLiteral("year"), To.year()}, {QStringLiteral("sh"), QStringLiteral("T")}}}};
    const StockMovementScope scope{summary.countingStart.startOfDay(), QDateTime(To, QTime(23, 59, 59)), summary.dept, summary.warehouse,
                                   summary.goods};
    for (const StockMovementKind &kind : StockMovementKinds())
        statements << StockMovementStatement(c, kind, scope, MovementShape::Rows);
    return statements;
}

// The bare program's ledger: the rows read into structs, sorted by date, kind and number, walked.
struct BareRow {
    std::string date, id;
    int sort;
    bool receipt;
    double quantity, amount, balanceQuantity = 0, balanceAmount = 0;
};

class BareLedger {
public:
    explicit BareLedger(const db::ConnectionParams &params) : m_reader(params) {}
    // Statement 0 is the counting start's; the kinds' rows are ID RQ direction quantity price
    // amount name JBRMC ZY.
    bool fill(const std::vector<BareStatement> &statements)
    {
        m_rows.clear();
        const bool read = m_reader.readRows(statements, [this](size_t statement, int, const auto &text) {
            if (statement == 0)
                return;
            for (int column = 6; column < 9; ++column)
                benchmark::DoNotOptimize(text(column));
            const char *id = text(0), *date = text(1), *direction = text(2), *quantity = text(3), *amount = text(5);
            m_rows.push_back({date ? date : "", id ? id : "", int(statement), direction && std::atoi(direction) > 0,
                              quantity ? std::atof(quantity) : 0, amount ? std::atof(amount) : 0});
        });
        if (!read)
            return false;
        std::stable_sort(m_rows.begin(), m_rows.end(), [](const BareRow &a, const BareRow &b) {
            if (a.date != b.date)
                return a.date < b.date;
            return a.sort != b.sort ? a.sort < b.sort : a.id < b.id;
        });
        double inQuantity = 0, inAmount = 0, outQuantity = 0, outAmount = 0;
        for (BareRow &row : m_rows) {
            (row.receipt ? inQuantity : outQuantity) += row.quantity;
            (row.receipt ? inAmount : outAmount) += row.amount;
            row.balanceQuantity = inQuantity - outQuantity;
            row.balanceAmount = inAmount - outAmount;
        }
        benchmark::DoNotOptimize(m_rows.data());
        return true;
    }
    size_t rows() const { return m_rows.size(); }

private:
    BareReader m_reader;
    std::vector<BareRow> m_rows;
};

void BM_StockLedger(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    testing::AccountSet *set = History.of(int(state.range(0)));
    db::Connection &connection = set->connection();
    PriceDecimals = 2;
    const Result<QDate> start = LedgerCountingStart(connection, From, To);
    if (!start) {
        state.SkipWithError(qPrintable(start.message()));
        return;
    }
    const LedgerSummary asked{AllCode, AllCode, LedgerGoods, start.value(), From, To};
    std::vector<BareStatement> bare;
    for (const ReportStatement &statement : ledgerStatements(connection, asked))
        bare.push_back(bareStatement(statement));
    BareLedger reader(set->database().params());
    db::Dataset ledger;
    DeclareStockLedgerFields(ledger);
    interleaved(
        state, Documents * DocumentLines, [] {},
        [&] {
            LedgerSummary summary = asked;
            const Result<QDate> counted = LedgerCountingStart(connection, From, To);
            const Outcome filled = counted ? FillStockLedger(connection, ledger, summary) : counted.outcome();
            if (!filled)
                qWarning("%s", qPrintable(filled.message()));
            return bool(filled);
        },
        [&] { return reader.fill(bare); });
    state.counters["rows"] = ledger.recordCount();
    state.counters["bare_rows"] = double(reader.rows());
}

} // namespace

BENCHMARK(BM_StockLedger)->Arg(db::SQLite)->Iterations(bench::size(20, 1))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockLedger)->Arg(db::PostgreSQL)->Iterations(bench::size(20, 1))->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return bench::runReportBenchmarks(argc, argv, History);
}
