// Start-up: the back office from its start to the login window shown (KV_QUIT_AT_LOGIN ends it
// there), beside a Qt hello-world dialog started and ended the same way, in interleaved rounds
// of whole processes. The program runs in a copy of the staged program folder with the demo
// account set registered; the first run (registry made) is left out.
#include "bench/BenchRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

const int Rounds = bench::size(21, 1);

struct Folder {
    QTemporaryDir dir;
    QString kavrel;
    Folder()
    {
        QProcess::execute("cp", {"-r", QStringLiteral(KV_APP_DIR) + "/.", dir.path()});
        QProcess::execute(QStringLiteral(KV_TOOLS_DIR) + "/kv_newset", {dir.path(), "演示帐套", "demo", "demo"});
        kavrel = dir.filePath("Kavrel");
    }
};

QProcessEnvironment offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KV_QUIT_AT_LOGIN", "1");
    return env;
}

// Milliseconds from starting the program to its end; negative when it failed.
double runMs(const QString &program)
{
    QProcess process;
    process.setProcessEnvironment(offscreen());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    const bool ended = process.waitForFinished(30000);
    const double ms = timer.nsecsElapsed() / 1e6;
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? ms : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_StartToLogin(benchmark::State &state)
{
    Folder folder;
    const QString hello = QStringLiteral(KV_BENCH_DIR) + "/hello_dialog";
    runMs(folder.kavrel); // the registry's first opening
    std::vector<double> program, baseline;
    for (auto _ : state) {
        for (int round = 0; round < Rounds; ++round) {
            baseline.push_back(runMs(hello));
            program.push_back(runMs(folder.kavrel));
            if (baseline.back() < 0 || program.back() < 0)
                state.SkipWithError("a program did not start and end cleanly");
        }
    }
    const double p = median(program), b = median(baseline);
    state.counters["kavrel_ms"] = p;
    state.counters["hello_ms"] = b;
    state.counters["ratio"] = p / b;
    std::printf("start to login window %.1f ms, hello-world dialog %.1f ms, ratio %.2f (medians of %d rounds)\n", p, b,
                p / b, int(program.size()));
}
BENCHMARK(BM_StartToLogin)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::run(argc, argv);
}
