// Long lists and the grid, each figure beside a baseline doing the same work on the bare API in
// the same run: list pages of 1,000, 100,000 and 600,000 goods on the embedded kind against the
// bare sqlite3 keyset query, and a grid of 100,000 rows against a plain QTableView over a plain
// QAbstractTableModel (time and memory growth), and the heap of a list session over 600,000 goods
// against a plain Qt view of the list. The table at the end gives each ratio (of the
// medians with --benchmark_repetitions; the machine's load makes single runs noisy).
#include "bench/BenchRun.h"
#include "core/DataModule.h"
#include "core/Paging.h"
#include "platform/grid/DataGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

constexpr int PageSize = 20;
constexpr int DeepPage = 50;
const int GridRows = bench::size(100000, 1000);
const char *const PinyinText = "kq";

// Two-letter initials cycling through the alphabet, so a pinyin search hits one row in 676.
std::string initialsOf(int i)
{
    return std::string("SP") + char('A' + i % 26) + char('A' + (i / 26) % 26);
}

std::string codeOf(int i)
{
    char code[16];
    std::snprintf(code, sizeof code, "%08d", i);
    return code;
}

// The goods table on a temporary SQLite file, filled through sqlite3 and then opened by the
// data module's main connection; the bare handle reads the same file.
struct GoodsDatabase {
    QTemporaryDir dir;
    TFormDM dm;
    sqlite3 *bare = nullptr;

    explicit GoodsDatabase(int rows)
    {
        const QByteArray path = dir.filePath("bench.db").toUtf8();
        sqlite3_open(path.constData(), &bare);
        sqlite3_exec(bare,
                     "create table BM_SP (BM varchar(30) not null, TM varchar(50), MC varchar(50), JP varchar(50), "
                     "LB varchar(10), JLDW varchar(10), LSJ numeric, QY_FLAG varchar(1), constraint BM_SP_INDEX primary key (BM));"
                     "create index INDEX_BM_SP_JP on BM_SP (JP); begin",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(bare, "insert into BM_SP values (?, ?, ?, ?, ?, '个', ?, 'T')", -1, &insert, nullptr);
        for (int i = 0; i < rows; ++i) {
            const std::string code = codeOf(i), barcode = std::to_string(6900000000000LL + i),
                              name = "商品" + std::to_string(i), initials = initialsOf(i), category = codeOf(i % 50);
            sqlite3_bind_text(insert, 1, code.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, barcode.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, initials.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 5, category.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 6, i % 100 + 0.5);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(bare, "commit; analyze", nullptr, nullptr, nullptr);
        dm.MainConnection.open(db::ConnectionParams::sqliteFile(dir.filePath("bench.db")));
    }
    ~GoodsDatabase() { sqlite3_close(bare); }
};

// Made on first use of each size; closed before the application object goes (QtSql needs it).
std::map<int, std::unique_ptr<GoodsDatabase>> databases;

GoodsDatabase &goods(int rows)
{
    auto &database = databases[rows];
    if (!database)
        database = std::make_unique<GoodsDatabase>(rows);
    FormDM = &database->dm;
    return *database;
}

// --- list pages ------------------------------------------------------------------------------

struct List {
    db::Dataset query;
    PageCursor cursor;
    int total = 0, pages = 0, page = 0;

    explicit List(GoodsDatabase &database) : query(&database.dm.MainConnection) {}
    bool open(benchmark::State &state, int to, const QString &condition = {}, PageCursor *with = nullptr)
    {
        if (PagedSelect(query, "BM_SP", "BM", total, pages, to, PageSize, condition, "*", with)) {
            page = to;
            return true;
        }
        state.SkipWithError(qPrintable(query.lastError()));
        return false;
    }
    // From page 1 to the deep page (or the last), as a user pressing "next" gets there.
    bool walkToDeepPage(benchmark::State &state)
    {
        for (int p = 1; p <= DeepPage; ++p)
            if (!open(state, p, {}, &cursor) || p == pages)
                break;
        return page > 0;
    }
};

// "Next" from the deep page on, round again from page 1 after the last.
void BM_ListNextPage(benchmark::State &state)
{
    List list(goods(int(state.range(0))));
    if (!list.walkToDeepPage(state))
        return;
    for (auto _ : state)
        if (!list.open(state, list.page == list.pages ? 1 : list.page + 1, {}, &list.cursor))
            break;
}

// The deep page read again (a refresh, or back to it).
void BM_ListRepeatPage(benchmark::State &state)
{
    List list(goods(int(state.range(0))));
    if (!list.walkToDeepPage(state))
        return;
    const int deep = list.page;
    for (auto _ : state)
        if (!list.open(state, deep, {}, &list.cursor))
            break;
}

// A jump straight to the deep page of a list that read only its first page (the total known):
// the keys of the pages before it are walked.
void BM_ListJumpPage(benchmark::State &state)
{
    List list(goods(int(state.range(0))));
    if (!list.open(state, 1, {}, &list.cursor))
        return;
    list.cursor.pendingTotal().waitForFinished();
    if (!list.open(state, 1, {}, &list.cursor)) // takes the total
        return;
    const PageCursor afterFirstPage = list.cursor;
    const int deep = std::min(DeepPage, list.pages);
    for (auto _ : state) {
        list.cursor = afterFirstPage;
        if (!list.open(state, deep, {}, &list.cursor))
            break;
    }
}

// A pinyin search on a fresh list: its first page (the rows found are counted in the background,
// waited for outside the timing).
void BM_PinyinFirstPage(benchmark::State &state)
{
    List list(goods(int(state.range(0))));
    const QString condition = ProductSearchFilter(QStringLiteral("简拼"), QString::fromLatin1(PinyinText), {});
    for (auto _ : state) {
        list.cursor.reset();
        if (!list.open(state, 1, condition, &list.cursor))
            break;
        state.PauseTiming();
        list.cursor.pendingTotal().waitForFinished();
        state.ResumeTiming();
    }
    const int total = list.total >= 0 ? list.total : list.cursor.pendingTotal().result();
    if (list.query.recordCount() != std::min(PageSize, total))
        state.SkipWithError("the first page is not filled");
}

// A list session over every goods item: page 1, "next" to the deep page, that page again and the
// last page once the total is counted; "peak_MB" is the process's peak resident size after it
// (of the whole run until then, so it errs against the list).
void BM_ListSessionPeak(benchmark::State &state)
{
    List list(goods(int(state.range(0))));
    for (auto _ : state) {
        list.cursor.reset();
        if (!list.walkToDeepPage(state))
            break;
        list.cursor.pendingTotal().waitForFinished();
        if (!list.open(state, list.page, {}, &list.cursor) || !list.open(state, list.pages, {}, &list.cursor))
            break;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = usage.ru_maxrss / 1024.0;
}

// --- bare sqlite3 baselines ------------------------------------------------------------------

// Steps a statement to its end, reading every column as text as a list shows it.
int readAll(sqlite3_stmt *statement, std::string *lastKey = nullptr)
{
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
        if (lastKey)
            *lastKey = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
    }
    sqlite3_reset(statement);
    return rows;
}

struct Statement {
    sqlite3_stmt *handle = nullptr;
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
    ~Statement() { sqlite3_finalize(handle); }
};

// The next page after the last key read, round again from the start after the last page.
void BM_BareKeysetPage(benchmark::State &state)
{
    GoodsDatabase &database = goods(int(state.range(0)));
    Statement page(database.bare, "select * from BM_SP where BM > ?1 order by BM limit 20");
    std::string last = codeOf(DeepPage * PageSize - 1);
    for (auto _ : state) {
        sqlite3_bind_text(page.handle, 1, last.c_str(), int(last.size()), SQLITE_TRANSIENT);
        if (readAll(page.handle, &last) == 0)
            last.clear();
    }
}

void BM_BarePinyinFirstPage(benchmark::State &state)
{
    GoodsDatabase &database = goods(int(state.range(0)));
    Statement page(database.bare, "select * from BM_SP where JP like '%kq%' order by BM limit 20");
    for (auto _ : state)
        readAll(page.handle);
}

// --- grid ------------------------------------------------------------------------------------

struct GridLine {
    QString code, name;
    double quantity, price, amount;
    bool enabled;
};

QList<GridLine> gridLines()
{
    QList<GridLine> lines;
    lines.reserve(GridRows);
    for (int i = 0; i < GridRows; ++i)
        lines.append({QString::fromStdString(codeOf(i)), QStringLiteral("商品") + QString::number(i), i % 7 + 1.0, 2.5,
                      (i % 7 + 1.0) * 2.5, i % 2 == 1});
    return lines;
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
    for (const GridLine &line : gridLines()) {
        ds.append();
        ds["BM"].setValue(line.code);
        ds["MC"].setValue(line.name);
        ds["SL"].setValue(line.quantity);
        ds["DJ"].setValue(line.price);
        ds["JE"].setValue(line.amount);
        ds["QY_FLAG"].setValue(line.enabled ? "T" : "F");
        ds.post();
    }
    ds.first();
}

// The plain baseline: the same rows in a vector behind a QAbstractTableModel.
class PlainModel final : public QAbstractTableModel {
public:
    explicit PlainModel(QList<GridLine> lines) : m_lines(std::move(lines)) {}
    int rowCount(const QModelIndex & = {}) const override { return int(m_lines.size()); }
    int columnCount(const QModelIndex & = {}) const override { return 6; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const GridLine &line = m_lines[index.row()];
        switch (index.column()) {
        case 0: return line.code;
        case 1: return line.name;
        case 2: return QString::number(line.quantity, 'f', 2);
        case 3: return QString::number(line.price, 'f', 2);
        case 4: return QString::number(line.amount, 'f', 2);
        default: return line.enabled;
        }
    }
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    QList<GridLine> m_lines;
};

// The view shown in a window of the same size and painted.
template <class View> std::unique_ptr<View> shown(std::unique_ptr<View> view)
{
    view->resize(900, 600);
    view->show();
    benchmark::DoNotOptimize(view->grab()); // paints every part, exposed or not
    return view;
}

// A grid set up as a window does it: declared columns, a check-box column, footer sums, and the
// leading columns frozen (the benchmark's argument "frozen"; the plain view ignores it).
std::unique_ptr<grid::DataGrid> showGrid(db::Dataset &ds, int frozen)
{
    auto grid = std::make_unique<grid::DataGrid>();
    for (const char *field : {"BM", "MC", "SL", "DJ", "JE", "QY_FLAG"})
        grid->addColumn(field);
    grid->setColumnKind(5, grid::CellKind::CheckBox);
    grid->setDataset(&ds);
    grid->datasetModel()->setFooter("JE", db::FooterKind::Sum);
    grid->setFooterVisible(true);
    grid->setFrozenColumns(frozen);
    return shown(std::move(grid));
}

// A page of the goods list in the grid.
std::unique_ptr<grid::DataGrid> showGoodsPage(db::Dataset &ds)
{
    auto grid = std::make_unique<grid::DataGrid>();
    for (const char *field : {"BM", "TM", "MC", "JP", "LB", "JLDW", "LSJ", "QY_FLAG"})
        grid->addColumn(field);
    grid->setDataset(&ds);
    return shown(std::move(grid));
}

std::unique_ptr<QTableView> showPlain(QAbstractItemModel &model)
{
    auto view = std::make_unique<QTableView>();
    view->setModel(&model);
    return shown(std::move(view));
}

void BM_GridShow(benchmark::State &state)
{
    db::Dataset ds;
    fillGridRows(ds);
    for (auto _ : state)
        benchmark::DoNotOptimize(showGrid(ds, int(state.range(0))));
}

void BM_PlainViewShow(benchmark::State &state)
{
    PlainModel model(gridLines());
    for (auto _ : state)
        benchmark::DoNotOptimize(showPlain(model));
}

// A requery of the grid's dataset: the model resets and the visible rows are painted again.
void BM_GridReset(benchmark::State &state)
{
    db::Dataset ds;
    fillGridRows(ds);
    auto grid = showGrid(ds, int(state.range(0)));
    for (auto _ : state) {
        ds.setFilter([](const db::RowView &) { return true; });
        benchmark::DoNotOptimize(grid->grab());
    }
}

void BM_PlainViewReset(benchmark::State &state)
{
    PlainModel model(gridLines());
    auto view = showPlain(model);
    for (auto _ : state) {
        model.reset();
        benchmark::DoNotOptimize(view->grab());
    }
}

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

// The heap the rows and the shown grid take, in MB (one round).
void BM_GridMemory(benchmark::State &state)
{
    for (auto _ : state) {
        const size_t before = heapInUse();
        db::Dataset ds;
        fillGridRows(ds);
        auto grid = showGrid(ds, int(state.range(0)));
        state.counters["MB"] = double(heapInUse() - before) / 1e6;
    }
}

void BM_PlainViewMemory(benchmark::State &state)
{
    for (auto _ : state) {
        const size_t before = heapInUse();
        PlainModel model(gridLines());
        auto view = showPlain(model);
        state.counters["MB"] = double(heapInUse() - before) / 1e6;
    }
}

// The heap a list session over every goods item holds (as BM_ListSessionPeak walks it, the last
// page shown in the grid) beside a plain Qt view of the same list: a QSqlQueryModel of the goods
// in code order in a QTableView, scrolled to the deep page's rows and then to the last row (the
// model fetches every row before it to get there), in MB (one round each; the list's grid runs
// first, so the process's first font and style caches err against it).
void BM_ListSessionMemory(benchmark::State &state)
{
    GoodsDatabase &database = goods(int(state.range(0)));
    for (auto _ : state) {
        const size_t before = heapInUse();
        List list(database);
        if (!list.walkToDeepPage(state))
            return;
        list.cursor.pendingTotal().waitForFinished();
        if (!list.open(state, list.pages, {}, &list.cursor))
            return;
        const auto grid = showGoodsPage(list.query);
        state.counters["MB"] = double(heapInUse() - before) / 1e6;
    }
}

void BM_PlainListViewMemory(benchmark::State &state)
{
    GoodsDatabase &database = goods(int(state.range(0)));
    for (auto _ : state) {
        const size_t before = heapInUse();
        QSqlQueryModel model;
        model.setQuery(QStringLiteral("select * from BM_SP order by BM"), database.dm.MainConnection.database());
        const auto view = showPlain(model);
        while (model.rowCount() < DeepPage * PageSize && model.canFetchMore())
            model.fetchMore();
        view->scrollTo(model.index(model.rowCount() - 1, 0));
        benchmark::DoNotOptimize(view->grab());
        while (model.canFetchMore())
            model.fetchMore();
        view->scrollToBottom();
        benchmark::DoNotOptimize(view->grab());
        state.counters["MB"] = double(heapInUse() - before) / 1e6;
    }
}

// --- the table of ratios ---------------------------------------------------------------------

// Prints as the console does, then each figure beside its baseline with the ratio.
class RatioReporter final : public bench::CheckedReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        CheckedReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // With --benchmark_repetitions the median stands for the run.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const auto mb = run.counters.find("MB");
            m_figures[run.run_name.str()] = mb != run.counters.end() ? double(mb->second) : run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        static const std::pair<const char *, const char *> pairs[] = {
            {"BM_ListNextPage", "BM_BareKeysetPage"},    {"BM_ListRepeatPage", "BM_BareKeysetPage"},
            {"BM_ListJumpPage", "BM_BareKeysetPage"},    {"BM_PinyinFirstPage", "BM_BarePinyinFirstPage"},
            {"BM_GridShow", "BM_PlainViewShow"},         {"BM_GridReset", "BM_PlainViewReset"},
            {"BM_GridMemory", "BM_PlainViewMemory"},      {"BM_ListSessionMemory", "BM_PlainListViewMemory"},
        };
        std::printf("\n%-32s %12s %12s %8s\n", "figure (ms, memory in MB)", "project", "baseline", "ratio");
        for (const auto &[figure, baseline] : pairs)
            for (const auto &[name, value] : m_figures) {
                if (name.rfind(figure, 0) != 0 || (name.size() > strlen(figure) && name[strlen(figure)] != '/'))
                    continue;
                const std::string base = baseline + name.substr(strlen(figure));
                const auto found = m_figures.find(base);
                if (found != m_figures.end() && found->second > 0)
                    std::printf("%-32s %12.4f %12.4f %7.2fx\n", name.c_str(), value, found->second, value / found->second);
            }
    }

private:
    std::map<std::string, double> m_figures;
};

void goodsCounts(benchmark::internal::Benchmark *b)
{
    bench::sizes(b->Unit(benchmark::kMillisecond), {1000, 100000, 600000});
}

} // namespace

BENCHMARK(BM_ListNextPage)->Apply(goodsCounts);
BENCHMARK(BM_ListRepeatPage)->Apply(goodsCounts);
BENCHMARK(BM_ListJumpPage)->Apply(goodsCounts);
BENCHMARK(BM_BareKeysetPage)->Apply(goodsCounts);
BENCHMARK(BM_PinyinFirstPage)->Apply(goodsCounts);
BENCHMARK(BM_BarePinyinFirstPage)->Apply(goodsCounts);
BENCHMARK(BM_ListSessionPeak)->Apply(goodsCounts);
BENCHMARK(BM_ListSessionMemory)->Apply(goodsCounts)->Iterations(1);
BENCHMARK(BM_PlainListViewMemory)->Apply(goodsCounts)->Iterations(1);
BENCHMARK(BM_GridShow)->ArgName("frozen")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainViewShow)->ArgName("frozen")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridReset)->ArgName("frozen")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainViewReset)->ArgName("frozen")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridMemory)->ArgName("frozen")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainViewMemory)->ArgName("frozen")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RatioReporter reporter;
    const int status = bench::run(argc, argv, reporter);
    FormDM = nullptr;
    databases.clear();
    return status;
}
