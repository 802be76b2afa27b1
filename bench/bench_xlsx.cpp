// Exporting a large list to .xlsx through files::XlsxWriter against a program on the bare
// libxlsxwriter API writing the same cells (title, bordered header and cells, number and
// date formats, column widths) in the same run; the ratio of their medians is printed last.
// Rows stream to disk as they are written, so the peak memory of the process must stay flat
// from 100,000 to 1,000,000 rows: the counters give the growth of the peak resident size.
#include "bench/BenchRun.h"
#include "platform/files/XlsxWriter.h"

#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <sys/resource.h>
#include <xlsxwriter.h>

namespace {

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // KiB on Linux
}

// Columns of a goods list, as the list windows export them.
const QList<files::SheetColumn> columns{{"编码", "@"}, {"名称", "@"}, {"规格", "@"}, {"数量", "0_ "},
                                        {"单价", "0.00"}, {"金额", "0.00"}, {"日期", "yyyy-mm-dd"}};
constexpr int nameCount = 97;
const QDate firstDay(2026, 1, 1);

QString nameOf(int i) { return QStringLiteral("可口可乐（罐装）%1号").arg(i); }
double priceOf(int i) { return 2.5 + (i % 13); }

void BM_ExportRows(benchmark::State &state)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath("export.xlsx");
    QList<QString> names;
    for (int n = 0; n < nameCount; ++n)
        names.append(nameOf(n));
    const QString spec = QStringLiteral("330ml×24");
    // Dates as the datasets hold them: text from the embedded database, QDateTime from the server.
    QList<QVariant> days;
    for (int d = 0; d < 365; ++d)
        days.append(d % 2 ? QVariant(firstDay.addDays(d).toString(Qt::ISODate)) : QVariant(firstDay.addDays(d).startOfDay()));
    const double before = peakMiB();
    for (auto _ : state) {
        files::XlsxWriter writer(path);
        writer.setColumns(columns, true);
        writer.writeTitle("商品列表", "黑体", 18);
        writer.writeHeader();
        QVariantList values;
        for (int i = 0; i < rows; ++i) {
            values = {QString::number(100000 + i), names[i % nameCount], spec, i % 500, priceOf(i), (i % 500) * priceOf(i),
                      days[i % 365]};
            writer.writeRow(values);
        }
        QString error;
        if (!writer.finish(&error))
            state.SkipWithError(qPrintable(error));
    }
    const double after = peakMiB();
    state.counters["peak_growth_MiB"] = after - before;
    state.counters["file_MiB"] = QFileInfo(path).size() / 1048576.0;
}

// The same workbook through libxlsxwriter alone.
void BM_BareLibxlsxwriter(benchmark::State &state)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("bare.xlsx").toUtf8();
    std::vector<QByteArray> names;
    for (int n = 0; n < nameCount; ++n)
        names.push_back(nameOf(n).toUtf8());
    for (auto _ : state) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook *book = workbook_new_opt(path.constData(), &options);
        lxw_worksheet *sheet = workbook_add_worksheet(book, "Sheet1");
        lxw_format *title = workbook_add_format(book);
        format_set_font_name(title, "黑体");
        format_set_font_size(title, 18);
        format_set_align(title, LXW_ALIGN_CENTER);
        format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
        worksheet_merge_range(sheet, 0, 0, 0, lxw_col_t(columns.size() - 1), "商品列表", title);
        worksheet_set_row(sheet, 0, 24, nullptr);
        lxw_format *header = workbook_add_format(book);
        format_set_border(header, LXW_BORDER_THIN);
        std::vector<lxw_format *> formats;
        for (int c = 0; c < columns.size(); ++c) {
            lxw_format *f = workbook_add_format(book);
            format_set_num_format(f, columns[c].numberFormat.toUtf8().constData());
            format_set_border(f, LXW_BORDER_THIN);
            formats.push_back(f);
            worksheet_write_string(sheet, 1, lxw_col_t(c), columns[c].title.toUtf8().constData(), header);
        }
        char code[16];
        for (int i = 0; i < rows; ++i) {
            const lxw_row_t row = lxw_row_t(i + 2);
            std::snprintf(code, sizeof code, "%d", 100000 + i);
            worksheet_write_string(sheet, row, 0, code, formats[0]);
            worksheet_write_string(sheet, row, 1, names[size_t(i % nameCount)].constData(), formats[1]);
            worksheet_write_string(sheet, row, 2, "330ml×24", formats[2]);
            worksheet_write_number(sheet, row, 3, i % 500, formats[3]);
            worksheet_write_number(sheet, row, 4, priceOf(i), formats[4]);
            worksheet_write_number(sheet, row, 5, (i % 500) * priceOf(i), formats[5]);
            const QDate day = firstDay.addDays(i % 365);
            lxw_datetime date{day.year(), day.month(), day.day(), 0, 0, 0};
            worksheet_write_datetime(sheet, row, 6, &date, formats[6]);
        }
        for (int c = 0; c < columns.size(); ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), 12, nullptr);
        if (workbook_close(book) != LXW_NO_ERROR)
            state.SkipWithError("workbook_close failed");
    }
    state.counters["file_MiB"] = QFileInfo(QString::fromUtf8(path)).size() / 1048576.0;
}

// Keeps every run's CPU time by benchmark and row count, for the medians and the ratio
// (CPU time: the machine may be shared, which shows in the wall-clock time of either).
class RatioReporter : public bench::CheckedReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        CheckedReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const std::string name = run.benchmark_name();
            times[name.substr(0, name.find(" round"))].push_back(run.GetAdjustedCPUTime());
        }
    }
    static double median(std::vector<double> values)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    // The median of the rounds' ratios: each round's two runs met the same load.
    double medianRatio(const std::string &project, const std::string &bare)
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < std::min(times[project].size(), times[bare].size()); ++i)
            ratios.push_back(times[project][i] / times[bare][i]);
        return median(ratios);
    }
    std::map<std::string, std::vector<double>> times;
};

} // namespace

// The project and the baseline alternate, round by round, so that both meet the same load.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    const std::vector<std::pair<int, int>> sizes = bench::smallRun() ? std::vector<std::pair<int, int>>{{100, 1}}
                                                                     : std::vector<std::pair<int, int>>{{100000, 5}, {1000000, 3}}; // rows, rounds
    for (const auto &[rows, rounds] : sizes) {
        for (int round = 1; round <= rounds; ++round) {
            using Function = void (*)(benchmark::State &);
            const std::pair<const char *, Function> runs[] = {{"XlsxWriter", BM_ExportRows}, {"bare", BM_BareLibxlsxwriter}};
            for (const auto &[name, function] : runs) {
                const std::string label = std::string(name) + "/" + std::to_string(rows) + " round " + std::to_string(round);
                benchmark::RegisterBenchmark(label.c_str(), function)->Arg(rows)->Iterations(1)->Unit(benchmark::kMillisecond);
            }
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto &[rows, rounds] : sizes) {
        const std::string project = "XlsxWriter/" + std::to_string(rows);
        const std::string bare = "bare/" + std::to_string(rows);
        std::printf("%d rows, CPU time, median of %d rounds: XlsxWriter %.0f ms, bare libxlsxwriter %.0f ms, ratio %.3f\n",
                    rows, rounds, RatioReporter::median(reporter.times[project]), RatioReporter::median(reporter.times[bare]),
                    reporter.medianRatio(project, bare));
    }
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
