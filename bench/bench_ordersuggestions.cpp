// The order suggestions over a large shop: 600,000 goods (a third with stock limits), 100,000
// approved sales-order lines and 100,000 approved delivery lines in the period, 300,000 stock rows
// and 50,000 open purchase-order lines. The model and the stock-limit list fill their rows; in the
// same run a bare sqlite3 / libpq program runs the same grouped statements, the same arithmetic
// and the same goods reads into an array: "bare_ms" is that baseline, "ratio" ours over it.
// PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/BenchRun.h"
#include "bench/Series.h"
#include "bench/bare_kind.h"
#include "bench/interleaved.h"
#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "core/Rounding.h"
#include "purchasing/OrderSuggestions.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using bench::insertSeries;
using bench::must;
using bench::code;
using bench::day;

// Compares ModelSuggestions and StockLimitSuggestions with the same work in BareSuggestions, both
// sides reading one generated shop. shopOf fills that shop when a kind is first asked for and
// keeps it for the next benchmark of the kind. measure then connects the bare program to the same
// database, runs both sides through interleaved and fails the benchmark if their row counts
// differ. The shop is global, so main releases it while the application object is still alive.
const int Goods = bench::size(600000, 1200);
const int SoldGoods = bench::size(200000, 400);
const int OrderLines = bench::size(100000, 200);
const int DeliveryLines = bench::size(100000, 200);
const int StockRows = bench::size(300000, 600);
const int OpenOrderLines = bench::size(50000, 100);
// BareSuggestions::model holds the same period as text, with the last day ending at 23:59:59;
// change both together.
const QDate First(2024, 5, 1);
const QDate Last(2024, 5, 28);
constexpr double Coefficient = 0.75;
constexpr int Decimals = 2;

// Documents of five lines each over the sold goods.
void insertDocuments(db::Connection &c, const QString &kind, const QString &prefix, int lines, const QString &extraHeader = {},
                     const QString &extraHeaderValues = {}, const QString &lineQuantity = QStringLiteral("SL"))
{
    // One header for every five lines, so the line count must be a multiple of five or the last
    // lines would have no header.
    insertSeries(c, kind + "_ZB", "ID, RQ, BMBM, SH" + extraHeader, code(c, prefix, "i") + ", " + day(c, "i") + ", '0101', 'T'" + extraHeaderValues,
                 lines / 5);
    // Line i = 12 goes to document 2 as XH 3. Since 7 shares no factor with SoldGoods, the lines
    // of one document kind fall on different goods as long as there are no more lines than sold
    // goods.
    insertSeries(c, kind + "_MX", "ID, XH, SPBM, " + lineQuantity,
                 code(c, prefix, "i / 5") + ", i % 5 + 1, " + code(c, "G", QStringLiteral("(i * 7) % %1").arg(SoldGoods)) + ", 1 + i % 3",
                 lines);
}

void fillShop(db::Connection &c)
{
    // Every third item gets limits 10 and 50, the others 0, which the stock-limit list leaves out.
    // GZJ is set on every second item, so both price choices in goodsRow occur.
    insertSeries(c, "BM_SP", "BM, MC, TM, JLDW, QY_FLAG, MIN_KC, MAX_KC, GZJ, JJ, LSJ, RT",
                 code(c, "G", "i") + ", " + code(c, "商品", "i") + ", " + code(c, "69", "i")
                     + ", '个', 'T', case when i % 3 = 0 then 10 else 0 end, case when i % 3 = 0 then 50 else 0 end, "
                       "case when i % 2 = 0 then 2.5 else 0 end, 2, 3, 13",
                 Goods);
    insertDocuments(c, "XDD", "O", OrderLines);
    insertDocuments(c, "XSD", "S", DeliveryLines);
    // The open quantity goes to WDSL and ZZ is 'F', the two things the open-order sum looks at.
    insertDocuments(c, "DHD", "P", OpenOrderLines, ", ZZ", ", 'F'", "WDSL");
    // Stock lies on even-numbered goods, 0 to 6 each, so it stays below the minimum of 10 and
    // every item with limits is suggested.
    insertSeries(c, "KC_KCDTB", "BMBM, CKBM, SPBM, KCSL", "'0101', '010101', " + code(c, "G", "i * 2") + ", i % 7", StockRows);
    // Refreshes the planner's statistics after the bulk load, before either side is timed.
    must(c, "analyze");
}

// The bare program: statements with "?" / "$n" markers and text values.
class BareSuggestions {
public:
    // Opens one handle by kind and leaves the other null; select and the destructor go by which is
    // set. On SQLite the handle is read-only, so the baseline cannot alter the shop.
    explicit BareSuggestions(const db::ConnectionParams &params)
    {
        if (params.kind == db::SQLite)
            sqlite3_open_v2(params.filePath.toUtf8().constData(), &m_sqlite, SQLITE_OPEN_READONLY, nullptr);
        else
            m_postgres = PQconnectdb(BareConninfo(params).c_str());
    }
    ~BareSuggestions()
    {
        if (m_sqlite)
            sqlite3_close(m_sqlite);
        if (m_postgres)
            PQfinish(m_postgres);
    }

    struct Row {
        std::string code, barcode, name, attributes[4], unit;
        double values[7] = {}; // MJSL PFJ LSJ HYJ RT price quantity
    };

    // Collects four grouped sums per goods item in a map, computes the quantity to order, then
    // reads the goods rows of the positive ones and sorts them. Any failed statement makes it
    // return false.
    bool model(std::vector<Row> &rows)
    {
        rows.clear();
        // The slots follow the order of the statements below: ordered, delivered, in stock, on
        // open purchase orders. An item absent from one result keeps 0 there.
        struct Terms {
            double sums[4] = {};
        };
        std::unordered_map<std::string, Terms> terms;
        const std::string goods = " and exists(select 1 from BM_SP where BM=M.SPBM and QY_FLAG='T')";
        const std::string period = " and Z.SH='T' and Z.RQ between ? and ?";
        const std::vector<std::string> dates{"2024-05-01 00:00:00", "2024-05-28 23:59:59"};
        const std::string sums[4] = {
            "select M.SPBM, sum(M.SL) from XDD_ZB Z, XDD_MX M where Z.ID=M.ID" + period + goods + " group by M.SPBM",
            "select M.SPBM, sum(M.SL) from XSD_ZB Z, XSD_MX M where Z.ID=M.ID" + period + goods + " group by M.SPBM",
            "select M.SPBM, sum(M.KCSL) from KC_KCDTB M where exists(select 1 from BM_SP where BM=M.SPBM and QY_FLAG='T') group by M.SPBM",
            "select M.SPBM, sum(M.WDSL) from DHD_ZB Z, DHD_MX M where Z.ID=M.ID and Z.SH='T' and Z.ZZ='F'" + goods + " group by M.SPBM"};
        // The first two statements have the two date markers; the other two take no values.
        for (int i = 0; i < 4; ++i)
            if (!select(sums[i], i < 2 ? dates : std::vector<std::string>{},
                        [&](const Columns &row) { terms[row.text(0)].sums[i] = row.number(1); }))
                return false;
        std::vector<std::string> proposed;
        std::unordered_map<std::string, double> quantities;
        for (const auto &[code, t] : terms) {
            // Ordered 3, delivered 3, stock 0 and 3 still open give 6 * 0.75 = 4.5, less 3 is 1.5,
            // so the item is proposed. Only the demand is rounded, before stock and open orders
            // are taken off.
            const double q = RoundHalfUpTrunc(Decimals, (t.sums[0] + t.sums[1]) * Coefficient) - t.sums[2] - t.sums[3];
            if (q > 0) {
                proposed.push_back(code);
                quantities[code] = q;
            }
        }
        // Statements have a limit on parameters, so the codes go in groups: 1,200 proposed items
        // are read as 500, 500 and 200.
        for (size_t first = 0; first < proposed.size(); first += 500) {
            std::string sql = "select BM, TM, MC, SX01, SX02, SX03, SX04, JLDW, MJSL, PFJ, LSJ, HYJ, RT, GZJ, JJ from BM_SP where BM in (";
            std::vector<std::string> codes(proposed.begin() + long(first), proposed.begin() + long(std::min(proposed.size(), first + 500)));
            for (size_t i = 0; i < codes.size(); ++i)
                sql += (i ? ",?" : "?");
            sql += ")";
            if (!select(sql, codes, [&](const Columns &row) { rows.push_back(goodsRow(row, quantities[row.text(0)])); }))
                return false;
        }
        // The codes came out of a hash map and were read in groups, so the rows have no useful
        // order until here.
        std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.code < b.code; });
        return true;
    }

    // One statement does the joining and ordering; the minimum is tested here row by row, and the
    // proposal fills the stock up to the maximum.
    bool stockLimits(std::vector<Row> &rows)
    {
        rows.clear();
        return select("select S.BM, S.TM, S.MC, S.SX01, S.SX02, S.SX03, S.SX04, S.JLDW, S.MJSL, S.PFJ, S.LSJ, S.HYJ, S.RT, S.GZJ, S.JJ, "
                      "S.MIN_KC, S.MAX_KC, K.SL "
                      "from BM_SP S left join (select SPBM, sum(KCSL) as SL from KC_KCDTB group by SPBM) K on S.BM=K.SPBM "
                      "where S.MAX_KC>0 and S.QY_FLAG='T' order by S.BM",
                      {}, [&](const Columns &row) {
                          // An item without stock rows has a null sum from the left join, which
                          // reads as 0 and proposes the full 50. With 5 in stock, below the
                          // minimum of 10, the proposal is 45.
                          const double stock = row.number(17);
                          if (stock < row.number(15))
                              rows.push_back(goodsRow(row, row.number(16) - stock));
                      });
    }

private:
    // Lets the handlers read a row the same way from either API. A set statement means SQLite,
    // which keeps its own position; row counts only for libpq.
    struct Columns {
        sqlite3_stmt *statement = nullptr;
        PGresult *result = nullptr;
        int row = 0;
        std::string text(int column) const
        {
            if (statement) {
                const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
                // SQLite returns a null pointer for a null value, which std::string must not be
                // given; libpq returns an empty text, so both kinds agree.
                return value ? value : "";
            }
            return PQgetvalue(result, row, column);
        }
        double number(int column) const
        {
            return statement ? sqlite3_column_double(statement, column) : std::atof(PQgetvalue(result, row, column));
        }
    };

    // Relies on both selects starting with the same fifteen columns in the same order, from the
    // code at 0 to JJ at 14. stockLimits adds its own columns after them.
    static Row goodsRow(const Columns &row, double quantity)
    {
        Row goods{row.text(0), row.text(1), row.text(2), {row.text(3), row.text(4), row.text(5), row.text(6)}, row.text(7)};
        for (int i = 0; i < 5; ++i)
            goods.values[i] = row.number(8 + i);
        const double tracking = row.number(13);
        // GZJ is taken when it is above 0, otherwise JJ: in this shop 2.5 for even-numbered goods
        // and 2 for odd ones.
        goods.values[5] = tracking > 0 ? tracking : row.number(14);
        goods.values[6] = quantity;
        return goods;
    }

    // Calls handle once per row while the row is current, so a handler must copy what it keeps. A
    // failure midway returns false but leaves the rows already handled.
    template <typename Handler>
    bool select(const std::string &sql, const std::vector<std::string> &values, Handler handle)
    {
        if (m_sqlite) {
            sqlite3_stmt *statement = nullptr;
            if (sqlite3_prepare_v2(m_sqlite, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
                return false;
            // Parameters count from 1. SQLITE_STATIC makes no copy, which works because values
            // outlives the statement.
            for (size_t i = 0; i < values.size(); ++i)
                sqlite3_bind_text(statement, int(i + 1), values[i].c_str(), -1, SQLITE_STATIC);
            int step;
            Columns columns{statement};
            while ((step = sqlite3_step(statement)) == SQLITE_ROW)
                handle(columns);
            sqlite3_finalize(statement);
            // The loop ends on errors as well as at the end of the rows; SQLITE_DONE alone means
            // the result is complete.
            return step == SQLITE_DONE;
        }
        std::string text;
        int marker = 0;
        // Turns each "?" into $1, $2 and so on. It does not know about quotes, so a statement must
        // not have a question mark inside a literal.
        for (char ch : sql)
            text += ch == '?' ? "$" + std::to_string(++marker) : std::string(1, ch);
        std::vector<const char *> pointers;
        for (const std::string &value : values)
            pointers.push_back(value.c_str());
        // The null types leave the server to infer each parameter's type, and the final 0 asks for
        // results as text, which Columns parses.
        PGresult *result = PQexecParams(m_postgres, text.c_str(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
        const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
        Columns columns{nullptr, result};
        for (columns.row = 0; ok && columns.row < PQntuples(result); ++columns.row)
            handle(columns);
        PQclear(result);
        return ok;
    }

    sqlite3 *m_sqlite = nullptr;
    PGconn *m_postgres = nullptr;
};

// The shop of the kind, made once; one account set lives at a time.
std::unique_ptr<testing::AccountSet> Shop;
int ShopKind = -1;

testing::AccountSet *shopOf(int kind)
{
    if (kind != ShopKind) {
        // Frees the old set before the new one is constructed; assigning alone would build the
        // second while the first still existed. ShopKind changes last, once the shop is filled.
        Shop.reset();
        Shop = std::make_unique<testing::AccountSet>(kind);
        fillShop(Shop->connection());
        ShopKind = kind;
    }
    return Shop.get();
}

// Marks the benchmark as skipped and returns true, on which the caller must leave before shopOf
// tries to create a database on the server.
bool serverMissing(benchmark::State &state)
{
    if (state.range(0) != db::PostgreSQL || testing::postgresAvailable())
        return false;
    state.SkipWithError(bench::NoServer);
    return true;
}

template <typename Ours, typename Bare>
void measure(benchmark::State &state, Ours ours, Bare bare)
{
    testing::AccountSet *set = shopOf(int(state.range(0)));
    BareSuggestions baseline(set->database().params());
    // Both lists live outside the timed calls, so the results of the last run can be compared
    // afterwards.
    SuggestedRows rows;
    std::vector<BareSuggestions::Row> bareRows;
    interleaved(
        state, Goods, [] {},
        [&] {
            const Outcome filled = ours(set->connection(), rows);
            if (!filled)
                qWarning("%s", qPrintable(filled.message()));
            return bool(filled);
        },
        [&] { return (baseline.*bare)(bareRows); });
    state.counters["rows"] = double(rows.size());
    if (rows.size() != bareRows.size())
        state.SkipWithError("ours and the bare program suggest different rows");
}

void BM_Model(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    measure(
        state,
        [](db::Connection &connection, SuggestedRows &rows) {
            return ModelSuggestions(connection, {AllCode, AllCode, {}}, {First, Last}, Coefficient, Decimals, rows);
        },
        &BareSuggestions::model);
}

void BM_StockLimits(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    measure(
        state, [](db::Connection &connection, SuggestedRows &rows) { return StockLimitSuggestions(connection, {AllCode, AllCode, {}}, rows); },
        &BareSuggestions::stockLimits);
}

} // namespace

// Registers both benchmarks of a kind together, so they share one shop; alternating the kinds
// would make shopOf fill it anew each time. A single iteration is enough at this size.
#define ORDER_SUGGESTION_BENCHMARKS(kind)                                                                       \
    BENCHMARK(BM_Model)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);               \
    BENCHMARK(BM_StockLimits)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
ORDER_SUGGESTION_BENCHMARKS(db::SQLite);
ORDER_SUGGESTION_BENCHMARKS(db::PostgreSQL);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    CurrentLoginName = QStringLiteral("admin");
    CurrentOperatorCode = QStringLiteral("000");
    CurrentOperatorName = QStringLiteral("管理员");
    const int status = bench::run(argc, argv);
    // Closes the database while the application object still exists; left to static destruction it
    // would happen after app is gone.
    Shop.reset();
    return status;
}
