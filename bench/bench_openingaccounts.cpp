// Opening account balances:
// - the take-over of 预收账款 from 20,000 partners' approved opening lines (an advance and a member
//   card each, among as many receivables) into a new document of the shipped chart: the grouped
//   totals read, a detail line per partner written with its balance, rolled up and sorted; beside
//   the same grouped statement run on the bare sqlite3 or libpq API over a second database of the
//   kind with the same rows. PostgreSQL runs when KV_TEST_PG names a server.
// - the roll-up, no database: an amount typed on each of 20,000 detail lines of a chart of 5,000
//   accounts, each rolled up to its class through the index of the lines by KMID and FL; beside
//   the same sums over plain vectors and a hash of the paths.
#include "bench/settlement_posting.h"
#include "core/Dictionary.h"
#include "settlement/OpeningAccounts.h"
#include "testing/AccountSet.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using settlement_bench::must;

constexpr int Partners = 20000;
constexpr int DetailLines = 20000; // under a chart of a quarter as many accounts

// Two approved documents and an open one; per partner an advance of 300 and a member card of 200
// (approved), a receivable of 1000 and an advance in the open document.
void fillOpeningPartners(db::Connection &connection, int partners)
{
    for (auto [id, flag] : {std::pair{"W1", "T"}, std::pair{"W2", "T"}, std::pair{"W3", "F"}})
        must(connection, QStringLiteral("insert into QCWLD_ZB (ID,SH) values (:id,:sh)"),
             {{QStringLiteral("id"), QString::fromUtf8(id)}, {QStringLiteral("sh"), QString::fromUtf8(flag)}});
    const QString i = QStringLiteral("i");
    bench::insertSeries(connection, QStringLiteral("QCWLD_MX"), QStringLiteral("ID,XH,DWBM,DWMC,KXLX,WJS"),
                        QStringLiteral("case i%4 when 3 then 'W3' else 'W' || (1+i%2) end,i,")
                            + bench::code(connection, QStringLiteral("C"), QStringLiteral("(i/4)")) + QStringLiteral(",")
                            + bench::code(connection, QStringLiteral("客户"), QStringLiteral("(i/4)"))
                            + QStringLiteral(",case i%4 when 0 then '预收账款' when 1 then '会员充值' when 2 then '应收账款' else '预收账款' end,"
                                             "case i%4 when 0 then 300 when 1 then 200 else 1000 end"),
                        4 * partners);
}

const char *const GroupedTotals = "select M.DWBM,M.DWMC,sum(M.WJS) as WJS from QCWLD_ZB Z,QCWLD_MX M where Z.ID=M.ID and Z.SH=?\n"
                                  "and (M.KXLX=?\nor M.KXLX=?)\ngroup by M.DWBM,M.DWMC";

void BM_TakeOverPartners(benchmark::State &state, int kind)
{
    const int partners = int(state.range(0));
    testing::AccountSet ours(kind, testing::BaseData::Formal);
    fillOpeningPartners(ours.connection(), partners);
    SettlementDocument document(OpeningAccountsKind(), ours.connection());
    OpeningLineIndex index(document.lines);
    const TakeOverAccount &advances = *TakeOverAccountOf(QStringLiteral("预收账款"));

    testing::TempDatabase theirs(kind);
    {
        std::unique_ptr<db::Connection> connection = theirs.connect();
        for (const char *table : {"QCWLD_ZB", "QCWLD_MX"})
            must(*connection, CreateTableSql(*testing::ShippedDictionary().table(QLatin1String(table)), kind));
        fillOpeningPartners(*connection, partners);
    }
    const std::unique_ptr<settlement_bench::BareStatements> bare = settlement_bench::OpenBare(kind, theirs, {{GroupedTotals, false}});

    const auto newDocument = [&] {
        if (!document.openHeader(QStringLiteral("QK1")) || !document.openLines())
            qFatal("open: %s", qPrintable(ours.connection().lastError()));
        document.startNew({});
        if (const Outcome filled = AppendAccountLines(ours.connection(), document.lines); !filled)
            qFatal("chart: %s", qPrintable(filled.message()));
        index.invalidate();
    };
    const int chartLines = [&] {
        newDocument();
        return document.lines.recordCount();
    }();
    interleaved(
        state, partners, newDocument,
        [&] {
            const Result<int> taken = TakeOverBalances(ours.connection(), document.lines, index, advances);
            return taken.ok() && taken.value() >= 0 && document.lines.recordCount() == chartLines + partners
                && document.lines.numberAt(taken.value(), document.lines.fieldIndex(QStringLiteral("NC_DF"))) == 500.0 * partners;
        },
        [&] {
            settlement_bench::BareRows rows;
            return bare->run(0, {"T", "预收账款", "会员充值"}, &rows) && int(rows.size()) == partners;
        });
}

// --- the roll-up -----------------------------------------------------------------------------

// The chart: 5 classes, 1,000 level-1 accounts and 4,000 level-2 ones (four each), the 20,000
// detail lines under the level-2 accounts (five each), as the line dataset holds them.
struct ChartLine {
    std::string path, parent;
    bool debit;
};

std::vector<ChartLine> chart(int accounts, int details)
{
    std::vector<ChartLine> lines;
    for (int c = 1; c <= 5; ++c)
        lines.push_back({std::to_string(c), "*", true});
    const int firstLevel = accounts / 5;
    for (int a = 0; a < firstLevel; ++a) {
        const std::string account = std::to_string(a % 5 + 1) + std::to_string(1000 + a);
        lines.push_back({account, std::to_string(a % 5 + 1), a % 2 == 0});
        for (int s = 1; s <= 4; ++s) {
            const std::string sub = account + "," + account + "0" + std::to_string(s);
            lines.push_back({sub, account, a % 2 == 0});
            for (int d = 0; d < details / (4 * firstLevel); ++d)
                lines.push_back({sub + "," + account + "0" + std::to_string(s) + "D" + std::to_string(d), sub, a % 2 == 0});
        }
    }
    return lines;
}

void fillLines(db::Dataset &lines, const std::vector<ChartLine> &rows)
{
    for (const char *text : {"KMID", "KMBM", "KMMC", "FL", "FX"})
        lines.addField(QLatin1String(text), db::FieldType::String, 100);
    for (const char *amount : {"NC_JF", "NC_DF", "LJ_JF", "LJ_DF", "YE_JF", "YE_DF"})
        lines.addField(QLatin1String(amount), db::FieldType::Float, 0, 4);
    lines.createDataset();
    const db::Dataset::BulkChange bulk(lines);
    for (const ChartLine &row : rows) {
        lines.append();
        lines.field(0).setValue(QString::fromStdString(row.path));
        lines.field(2).setValue(QString::fromStdString(row.path));
        lines.field(3).setValue(QString::fromStdString(row.parent));
        lines.field(4).setValue(row.debit ? QStringLiteral("借") : QStringLiteral("贷"));
        lines.post();
    }
}

// The same roll-up over plain vectors: the line's balance, then each parent's sum of its children.
struct BareChart {
    explicit BareChart(const std::vector<ChartLine> &rows) : lines(rows), amounts(rows.size(), 0), balances(rows.size(), 0)
    {
        for (size_t i = 0; i < rows.size(); ++i) {
            rowOf.emplace(rows[i].path, int(i));
            children[rows[i].parent].push_back(int(i));
        }
    }
    void rollUp(int row)
    {
        for (;;) {
            balances[size_t(row)] = lines[size_t(row)].debit ? amounts[size_t(row)] : -amounts[size_t(row)];
            const std::string &parent = lines[size_t(row)].parent;
            if (parent == "*")
                return;
            double sum = 0;
            for (int child : children[parent])
                sum += amounts[size_t(child)];
            row = rowOf[parent];
            amounts[size_t(row)] = std::round(sum * 100) / 100;
        }
    }
    const std::vector<ChartLine> &lines;
    std::vector<double> amounts, balances;
    std::unordered_map<std::string, int> rowOf;
    std::unordered_map<std::string, std::vector<int>> children;
};

void BM_RollUp(benchmark::State &state)
{
    const int details = int(state.range(0)), accounts = details / 4;
    const std::vector<ChartLine> rows = chart(accounts, details);
    std::vector<int> detailRows;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].path.find('D') != std::string::npos)
            detailRows.push_back(int(i));
    db::Dataset lines;
    OpeningLineIndex index(lines);
    BareChart bare(rows);
    const OpeningAmountColumn &column = OpeningAmountColumns().first();
    const int amount = 5;
    fillLines(lines, rows);
    double typed = 0; // 1 and 2 in turn, so every run writes every sum anew
    interleaved(
        state, int(detailRows.size()), [&] { typed = typed == 1 ? 2 : 1; },
        [&] {
            for (int row : detailRows) {
                lines.setValueAt(row, amount, typed);
                RollUpSubjectAmounts(lines, index, row, column);
            }
            return lines.numberAt(0, amount) == typed * double(detailRows.size()) / 5;
        },
        [&] {
            for (int row : detailRows) {
                bare.amounts[size_t(row)] = typed;
                bare.rollUp(row);
            }
            return bare.amounts[0] == typed * double(detailRows.size()) / 5;
        });
}

} // namespace

int main(int argc, char **argv)
{
    bench::sizes(benchmark::RegisterBenchmark("BM_RollUp", BM_RollUp)->UseManualTime()->Unit(benchmark::kMillisecond),
                 {DetailLines / 10, DetailLines});
    return settlement_bench::run(argc, argv, "BM_TakeOverPartners", BM_TakeOverPartners, {Partners / 10, Partners});
}
