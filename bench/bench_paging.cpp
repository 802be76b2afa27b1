// Long lists: a page deep inside 200,000 goods rows and a pinyin search over them on the
// embedded kind (each should stay well under 50 ms), and a grid showing 100,000 rows (model
// reset plus the first paint).
#include "core/DataModule.h"
#include "core/Paging.h"
#include "platform/grid/DataGrid.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int GoodsRows = 200000;
constexpr int GridRows = 100000;

// Two-letter initials cycling through the alphabet, so a pinyin search hits a few rows in 676.
QString initialsOf(int i)
{
    const char a = char('A' + i % 26), b = char('A' + (i / 26) % 26);
    return QStringLiteral("SP") + QLatin1Char(a) + QLatin1Char(b);
}

// The goods table on a temporary SQLite file, bound to the data module's main connection.
struct GoodsDatabase {
    QTemporaryDir dir;
    TFormDM dm;
    GoodsDatabase()
    {
        FormDM = &dm;
        auto params = db::ConnectionParams::sqliteFile(dir.filePath("bench.db"));
        params.createIfMissing = true;
        db::Connection &c = dm.MainConnection;
        c.open(params);
        c.exec("create table BM_SP (BM varchar(30) not null, TM varchar(50), MC varchar(50), JP varchar(50), LB varchar(10), "
               "JLDW varchar(10), LSJ numeric, QY_FLAG varchar(1), constraint BM_SP_INDEX primary key (BM))");
        c.exec("create index INDEX_BM_SP_JP on BM_SP (JP)");
        db::Transaction t(c);
        for (int i = 0; i < GoodsRows; ++i)
            c.exec("insert into BM_SP (BM, TM, MC, JP, LB, JLDW, LSJ, QY_FLAG) values (:bm, :tm, :mc, :jp, :lb, '个', :lsj, 'T')",
                   {{"bm", QString("%1").arg(i, 8, 10, QChar('0'))}, {"tm", QString::number(6900000000000LL + i)},
                    {"mc", QString(QStringLiteral("商品") + QString::number(i))}, {"jp", initialsOf(i)},
                    {"lb", QString("%1").arg(i % 50, 4, 10, QChar('0'))}, {"lsj", i % 100 + 0.5}});
        t.commit();
    }
};

GoodsDatabase &goods()
{
    static GoodsDatabase database;
    return database;
}

void BM_PagedSelectPage50(benchmark::State &state)
{
    db::Dataset query(&goods().dm.MainConnection);
    int total = 0, pages = 0;
    for (auto _ : state)
        if (!PagedSelect(query, "BM_SP", "BM", total, pages, 50, 20, {}, "*"))
            state.SkipWithError(qPrintable(query.lastError()));
    if (total != GoodsRows || query.recordCount() != 20)
        state.SkipWithError("wrong page");
}

void BM_PinyinSearchPaged(benchmark::State &state)
{
    db::Dataset query(&goods().dm.MainConnection);
    const QString condition = ProductSearchFilter(QStringLiteral("简拼"), QStringLiteral("kq"), {});
    int total = 0, pages = 0;
    for (auto _ : state)
        if (!PagedSelect(query, "BM_SP", "BM", total, pages, 2, 20, condition, "*"))
            state.SkipWithError(qPrintable(query.lastError()));
    if (total == 0)
        state.SkipWithError("nothing found");
}

void BM_PinyinSearchTop50(benchmark::State &state)
{
    db::Dataset query(&goods().dm.MainConnection);
    for (auto _ : state)
        if (!SearchProductsTop50(QStringLiteral("简拼"), QStringLiteral("kq"), query, 0))
            state.SkipWithError(qPrintable(query.lastError()));
}

void fillGridRows(db::Dataset &ds)
{
    ds.addField("BM", db::FieldType::String, 10);
    ds.addField("MC", db::FieldType::String, 50);
    ds.addField("SL", db::FieldType::Float, 0, 2);
    ds.addField("DJ", db::FieldType::Float, 0, 2);
    ds.addField("JE", db::FieldType::Float, 0, 2);
    ds.addField("QY_FLAG", db::FieldType::String, 1);
    ds.createDataset();
    for (int i = 0; i < GridRows; ++i) {
        ds.append();
        ds["BM"].setValue(QString("%1").arg(i, 8, 10, QChar('0')));
        ds["MC"].setValue(QString(QStringLiteral("商品") + QString::number(i)));
        ds["SL"].setValue(i % 7 + 1.0);
        ds["DJ"].setValue(2.5);
        ds["JE"].setValue((i % 7 + 1.0) * 2.5);
        ds["QY_FLAG"].setValue(i % 2 ? "T" : "F");
        ds.post();
    }
    ds.first();
}

// A grid set up as a window does it: declared columns, a check-box column, footer sums.
std::unique_ptr<grid::DataGrid> showGrid(db::Dataset &ds)
{
    auto grid = std::make_unique<grid::DataGrid>();
    for (const char *field : {"BM", "MC", "SL", "DJ", "JE", "QY_FLAG"})
        grid->addColumn(field);
    grid->setColumnKind(5, grid::CellKind::CheckBox);
    grid->setDataset(&ds);
    grid->datasetModel()->setFooter("JE", db::FooterKind::Sum);
    grid->setFooterVisible(true);
    grid->setFrozenColumns(1);
    grid->resize(900, 600);
    grid->show();
    benchmark::DoNotOptimize(grid->grab()); // paints every part, exposed or not
    return grid;
}

void BM_GridShow100k(benchmark::State &state)
{
    db::Dataset ds;
    fillGridRows(ds);
    for (auto _ : state)
        benchmark::DoNotOptimize(showGrid(ds));
}

// A requery of the grid's dataset: the model resets and the visible rows are painted again.
void BM_GridReset100k(benchmark::State &state)
{
    db::Dataset ds;
    fillGridRows(ds);
    auto grid = showGrid(ds);
    for (auto _ : state) {
        ds.setFilter([](const db::RowView &) { return true; });
        benchmark::DoNotOptimize(grid->grab());
    }
}

} // namespace

BENCHMARK(BM_PagedSelectPage50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PinyinSearchPaged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PinyinSearchTop50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridShow100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridReset100k)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
