// Saving a long document: 10,000 line rows through Dataset::updateBatch against raw inserts of
// the same rows in one transaction. The ratio of the two is the figure to watch.
#include "platform/db/Dataset.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int Lines = 10000;

struct Database {
    QTemporaryDir dir;
    db::Connection connection;
    Database()
    {
        auto params = db::ConnectionParams::sqliteFile(dir.filePath("bench.db"));
        params.createIfMissing = true;
        connection.open(params);
        connection.exec("create table XSD_MX (ID varchar(20) not null, XH int not null, SPBM varchar(20), SPMC varchar(60), "
                        "SL numeric(16,4), DJ numeric(16,4), JE numeric(16,2), constraint XSD_MX_INDEX primary key (ID, XH))");
    }
    void clear() { connection.exec("delete from XSD_MX"); }
};

void BM_UpdateBatchInsert(benchmark::State &state)
{
    Database database;
    for (auto _ : state) {
        state.PauseTiming();
        database.clear();
        db::Dataset ds(&database.connection);
        ds.open("select * from XSD_MX where ID = 'none'");
        state.ResumeTiming();
        for (int i = 0; i < Lines; ++i) {
            ds.append();
            ds["ID"].setValue("X1");
            ds["XH"].setValue(i);
            ds["SPBM"].setValue(QString::number(i));
            ds["SPMC"].setValue("商品");
            ds["SL"].setValue(1.5);
            ds["DJ"].setValue(2.25);
            ds["JE"].setValue(3.375);
            ds.post();
        }
        if (!ds.updateBatch())
            state.SkipWithError(qPrintable(ds.lastError()));
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

void BM_RawInsert(benchmark::State &state)
{
    Database database;
    for (auto _ : state) {
        state.PauseTiming();
        database.clear();
        state.ResumeTiming();
        db::Transaction t(database.connection);
        for (int i = 0; i < Lines; ++i)
            database.connection.exec("insert into XSD_MX (ID,XH,SPBM,SPMC,SL,DJ,JE) values (:a,:b,:c,:d,:e,:f,:g)",
                                     {{"a", "X1"}, {"b", i}, {"c", QString::number(i)}, {"d", "商品"}, {"e", 1.5}, {"f", 2.25}, {"g", 3.375}});
        t.commit();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

void BM_LoadAndUpdateAll(benchmark::State &state)
{
    Database database;
    {
        db::Transaction t(database.connection);
        for (int i = 0; i < Lines; ++i)
            database.connection.exec("insert into XSD_MX (ID,XH,SL) values ('X1', :b, 1)", {{"b", i}});
        t.commit();
    }
    double sl = 1;
    for (auto _ : state) {
        db::Dataset ds(&database.connection);
        ds.open("select * from XSD_MX where ID = 'X1' order by XH");
        sl += 1;
        for (ds.first(); !ds.eof(); ds.next())
            ds["SL"].setValue(sl);
        if (!ds.updateBatch())
            state.SkipWithError(qPrintable(ds.lastError()));
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

} // namespace

BENCHMARK(BM_UpdateBatchInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndUpdateAll)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
