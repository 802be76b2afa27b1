// Exporting a large list to .xlsx: rows stream to disk as they are written, so the peak
// memory of the process must stay flat from 100,000 to 1,000,000 rows. The counters give the
// peak resident size (getrusage maxrss) before and after each export and its growth.
#include "platform/files/XlsxWriter.h"

#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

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

void BM_ExportRows(benchmark::State &state)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath("export.xlsx");
    const QDate first(2026, 1, 1);
    const double before = peakMiB();
    for (auto _ : state) {
        files::XlsxWriter writer(path);
        writer.setColumns(columns, true);
        writer.writeTitle("商品列表", "黑体", 18);
        writer.writeHeader();
        QVariantList values;
        for (int i = 0; i < rows; ++i) {
            values = {QString::number(100000 + i), QStringLiteral("可口可乐（罐装）%1号").arg(i % 97), "330ml×24",
                      i % 500, 2.5 + (i % 13), (i % 500) * (2.5 + (i % 13)), first.addDays(i % 365)};
            writer.writeRow(values);
        }
        QString error;
        if (!writer.finish(&error))
            state.SkipWithError(qPrintable(error));
    }
    const double after = peakMiB();
    state.counters["rows"] = rows;
    state.counters["peak_MiB_before"] = before;
    state.counters["peak_MiB_after"] = after;
    state.counters["peak_growth_MiB"] = after - before;
    state.counters["file_MiB"] = QFileInfo(path).size() / 1048576.0;
}
BENCHMARK(BM_ExportRows)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
