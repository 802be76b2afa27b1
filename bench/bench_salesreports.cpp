// The sales reports over a large history: 100,000 approved deliveries of 5 lines, 10,000 returns,
// 20,000 receipts of 5 lines, 2,000 purchase returns, 600,000 goods (100,000 of them sold, 20,000
// from each of 30 suppliers), one stock row for each goods. Each benchmark fills the report's
// dataset (the summary by 客户 and by 商品类别, the detail with its stock, one supplier's goods,
// the slow-moving goods) and, in the same run, a bare sqlite3 / libpq program runs the same
// statements with the same bound values and reads every column of every row: "bare_ms" is that
// baseline, "ratio" ours over it. PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/BenchRun.h"
#include "bench/Series.h"
#include "bench/bare_kind.h"
#include "bench/interleaved.h"
#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "sales/SalesReports.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using bench::insertSeries;
using bench::must;
const auto code = bench::seriesCode;
const auto day = bench::seriesDay;

const int Deliveries = bench::size(100000, 200);
const int Returns = bench::size(10000, 20);
const int Goods = bench::size(600000, 1200);
const int SoldGoods = bench::size(100000, 200);
const int Receipts = bench::size(20000, 40);
const int PurchaseReturns = bench::size(2000, 4);
const int Customers = 1000;
const int Suppliers = 30;
const int Categories = 100;
const QDate First(2024, 5, 1);

// Approved documents of one kind: count headers of the partner, each with lines of the goods
// ("i" numbers the lines).
struct Documents {
    QString kind; // "XSD" ...
    QString prefix;
    int count;
    int lines;
    QString partner;
    QString goods;
    QString lineColumns; // after SL, JE
    QString lineValues;
};

void insertDocuments(db::Connection &c, const Documents &d)
{
    insertSeries(c, d.kind + "_ZB", "ID, RQ, DWBM, DWMC, BMBM, BMMC, JBRBM, JBRMC, SH",
                 code(c, d.prefix, "i") + ", " + day(c, "i") + ", " + d.partner + ", '往来单位', '0101', '一号门店', 'E1', '张三', 'T'",
                 d.count);
    insertSeries(c, d.kind + "_MX", "ID, XH, SPBM, SL, JE" + d.lineColumns,
                 code(c, d.prefix, QStringLiteral("i / %1").arg(d.lines)) + QStringLiteral(", i % %1 + 1, ").arg(d.lines) + d.goods
                     + ", 2, 20" + d.lineValues,
                 d.count * d.lines);
}

void fillHistory(db::Connection &c)
{
    insertSeries(c, "BM_SPLB", "BM, MC, FL, CC, QY_FLAG", code(c, "L", "i") + ", " + code(c, "类", "i") + ", '*', 0, 'T'", Categories);
    insertSeries(c, "BM_WLDW", "BM, MC, DWLX, QY_FLAG", code(c, "K", "i") + ", " + code(c, "客户", "i") + ", '2', 'T'", Customers);
    insertSeries(c, "BM_WLDW", "BM, MC, DWLX, QY_FLAG", code(c, "H", "i") + ", " + code(c, "供货商", "i") + ", '1', 'T'", Suppliers);
    insertSeries(c, "BM_SP", "BM, MC, LB, GHSBM, JLDW, QY_FLAG",
                 code(c, "G", "i") + ", " + code(c, "商品", "i") + ", " + code(c, "L", QStringLiteral("i % %1").arg(Categories)) + ", "
                     + code(c, "H", QStringLiteral("i % %1").arg(Suppliers)) + ", '个', 'T'",
                 Goods);
    const QString customer = code(c, "K", QStringLiteral("i % %1").arg(Customers));
    const QString supplier = code(c, "H", QStringLiteral("i % %1").arg(Suppliers));
    const QString soldGoods = code(c, "G", QStringLiteral("(i * 7) % %1").arg(SoldGoods));
    const QString boughtGoods = code(c, "G", QStringLiteral("(i * 11) % %1").arg(Goods));
    const QString saleColumns = ", SE, HJ, XSCB, XSML, CKBM, CKMC";
    const QString saleValues = ", 2.6, 22.6, 12, 8, '010101', '一号库'";
    for (const Documents &documents : {Documents{"XSD", "S", Deliveries, 5, customer, soldGoods, saleColumns, saleValues},
                                       Documents{"XTD", "R", Returns, 1, customer, soldGoods, saleColumns, saleValues},
                                       Documents{"RKD", "P", Receipts, 5, supplier, boughtGoods, {}, {}},
                                       Documents{"THD", "T", PurchaseReturns, 1, supplier, boughtGoods, {}, {}}})
        insertDocuments(c, documents);
    insertSeries(c, "KC_KCDTB", "BMBM, CKBM, CKMC, SPBM, KCSL, KCJE",
                 QStringLiteral("'01', '0101', '一号库', ") + code(c, "G", "i") + ", 5, 50", Goods);
    must(c, "analyze");
}

// Named parameters in the order the text names them; "$n" in their place for libpq.
struct BareStatement {
    std::string sqliteText;
    std::string postgresText;
    std::vector<std::string> names;  // ":rq1" ...
    std::vector<std::string> values; // in the order of names
};

std::string storedText(const QVariant &value)
{
    return (value.typeId() == QMetaType::QDateTime ? value.toDateTime().toString("yyyy-MM-dd hh:mm:ss") : value.toString())
        .toStdString();
}

BareStatement bareStatement(const ReportStatement &statement)
{
    static const QRegularExpression parameter(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    BareStatement bare;
    bare.sqliteText = statement.sql.toStdString();
    QString postgres;
    qsizetype last = 0;
    for (auto match = parameter.globalMatch(statement.sql); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        bare.names.push_back(found.captured(0).toStdString());
        bare.values.push_back(storedText(statement.params.value(found.captured(1))));
        postgres += statement.sql.mid(last, found.capturedStart() - last) + QStringLiteral("$%1").arg(bare.names.size());
        last = found.capturedEnd();
    }
    bare.postgresText = QString(postgres + statement.sql.mid(last)).toStdString();
    return bare;
}

class BareReader {
public:
    explicit BareReader(const db::ConnectionParams &params)
    {
        if (params.kind == db::SQLite)
            sqlite3_open_v2(params.filePath.toUtf8().constData(), &m_sqlite, SQLITE_OPEN_READONLY, nullptr);
        else
            m_postgres = PQconnectdb(BareConninfo(params).c_str());
    }
    ~BareReader()
    {
        if (m_sqlite)
            sqlite3_close(m_sqlite);
        if (m_postgres)
            PQfinish(m_postgres);
    }
    // Every statement run, every column of every row read; false on a failure.
    bool read(const std::vector<BareStatement> &statements)
    {
        for (const BareStatement &statement : statements)
            if (!(m_sqlite ? readSqlite(statement) : readPostgres(statement)))
                return false;
        return true;
    }

private:
    bool readSqlite(const BareStatement &statement)
    {
        sqlite3_stmt *prepared = nullptr;
        if (sqlite3_prepare_v2(m_sqlite, statement.sqliteText.c_str(), -1, &prepared, nullptr) != SQLITE_OK)
            return false;
        for (size_t i = 0; i < statement.names.size(); ++i)
            sqlite3_bind_text(prepared, sqlite3_bind_parameter_index(prepared, statement.names[i].c_str()),
                              statement.values[i].c_str(), -1, SQLITE_STATIC);
        int step;
        while ((step = sqlite3_step(prepared)) == SQLITE_ROW)
            for (int column = 0; column < sqlite3_column_count(prepared); ++column)
                benchmark::DoNotOptimize(sqlite3_column_text(prepared, column));
        sqlite3_finalize(prepared);
        return step == SQLITE_DONE;
    }
    bool readPostgres(const BareStatement &statement)
    {
        std::vector<const char *> values;
        for (const std::string &value : statement.values)
            values.push_back(value.c_str());
        PGresult *result = PQexecParams(m_postgres, statement.postgresText.c_str(), int(values.size()), nullptr,
                                        values.data(), nullptr, nullptr, 0);
        const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
        for (int row = 0; ok && row < PQntuples(result); ++row)
            for (int column = 0; column < PQnfields(result); ++column)
                benchmark::DoNotOptimize(PQgetvalue(result, row, column));
        PQclear(result);
        return ok;
    }

    sqlite3 *m_sqlite = nullptr;
    PGconn *m_postgres = nullptr;
};

// The history of the kind, made once; one account set lives at a time (each scripts the boxes),
// so the benchmarks run kind by kind. Freed before the application ends.
std::unique_ptr<testing::AccountSet> History;
int HistoryKind = -1;

testing::AccountSet *historyOf(int kind)
{
    if (kind != HistoryKind) {
        History.reset();
        History = std::make_unique<testing::AccountSet>(kind);
        fillHistory(History->connection());
        HistoryKind = kind;
    }
    return History.get();
}

ReportRun wholeMonth()
{
    return {{First, First.addDays(27)}, QStringLiteral("01"), QStringLiteral("01"), AllCode, {}};
}

bool serverMissing(benchmark::State &state)
{
    if (state.range(0) != db::PostgreSQL || testing::postgresAvailable())
        return false;
    state.SkipWithError(bench::NoServer);
    return true;
}

void measure(benchmark::State &state, const QList<ReportStatement> &statements,
             const std::function<Outcome(db::Connection &, db::Dataset &)> &fill)
{
    testing::AccountSet *set = historyOf(int(state.range(0)));
    std::vector<BareStatement> bare;
    for (const ReportStatement &statement : statements)
        bare.push_back(bareStatement(statement));
    BareReader reader(set->database().params());
    db::Dataset rows;
    interleaved(
        state, Deliveries * 5, [] {},
        [&] {
            const Outcome filled = fill(set->connection(), rows);
            if (!filled)
                qWarning("%s", qPrintable(filled.message()));
            return bool(filled);
        },
        [&] { return reader.read(bare); });
    state.counters["rows"] = rows.recordCount();
}

void BM_SummaryBy(benchmark::State &state, const QString &caption)
{
    if (serverMissing(state))
        return;
    const ReportGrouping grouping = ReportGroupings(historyOf(int(state.range(0)))->connection(), {caption}).value(0);
    measure(state, SalesSummaryStatements(grouping, wholeMonth()), [&](db::Connection &connection, db::Dataset &rows) {
        DeclareSalesSummaryFields(rows);
        return FillSalesSummary(connection, rows, grouping, wholeMonth());
    });
}

void BM_SummaryByCustomer(benchmark::State &state)
{
    BM_SummaryBy(state, QStringLiteral("客户"));
}

void BM_SummaryByCategory(benchmark::State &state)
{
    BM_SummaryBy(state, QStringLiteral("商品类别"));
}

void BM_DetailWithStock(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    measure(state, SalesDetailStatements(wholeMonth()), [](db::Connection &connection, db::Dataset &rows) {
        DeclareSalesDetailFields(rows);
        return FillSalesDetail(connection, rows, wholeMonth());
    });
}

void BM_SupplierAnalysis(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    const QString supplier = QStringLiteral("H00000000");
    measure(state, SupplierAnalysisStatements(wholeMonth(), supplier, AllCode), [&](db::Connection &connection, db::Dataset &rows) {
        DeclareSupplierAnalysisFields(rows);
        return FillSupplierAnalysis(connection, rows, wholeMonth(), supplier, AllCode);
    });
}

// Goods in stock without sales in the month: the 500,000 unsold goods.
void BM_SlowMoving(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    const ReportStatement statement =
        SlowMovingStatement({wholeMonth().period, QStringLiteral("01"), AllCode, QStringLiteral("<="), QStringLiteral("0")});
    measure(state, {statement}, [&](db::Connection &connection, db::Dataset &rows) {
        rows.setConnection(&connection);
        return OpenReportQuery(rows, statement);
    });
}

} // namespace

#define SALES_REPORT_BENCHMARKS(kind)                                                                              \
    BENCHMARK(BM_SummaryByCustomer)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);     \
    BENCHMARK(BM_SummaryByCategory)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);     \
    BENCHMARK(BM_DetailWithStock)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);      \
    BENCHMARK(BM_SupplierAnalysis)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);     \
    BENCHMARK(BM_SlowMoving)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
SALES_REPORT_BENCHMARKS(db::SQLite);
SALES_REPORT_BENCHMARKS(db::PostgreSQL);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    CurrentLoginName = QStringLiteral("admin");
    CurrentOperatorCode = QStringLiteral("000");
    CurrentOperatorName = QStringLiteral("管理员");
    const int status = bench::run(argc, argv);
    History.reset();
    return status;
}
