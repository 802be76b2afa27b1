// Start-up: the back office from its start to the login window shown (KV_QUIT_AT_LOGIN ends it
// there), beside a Qt hello-world dialog started and ended the same way, in interleaved rounds
// of whole processes. The program runs in a copy of the staged program folder with the demo
// account set registered; the first run (registry made) is left out. Both run offscreen, or on
// the Qt platform KV_BENCH_QPA names ("xcb" under X: xvfb-run -a env KV_BENCH_QPA=xcb ...).
#include "bench/BenchRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
    QString runtime; // its own single-instance lock: a back office running elsewhere does not count
    Folder()
    {
        QProcess::execute("cp", {"-r", QStringLiteral(KV_APP_DIR) + "/.", dir.path()});
        runtime = dir.filePath("runtime");
        QDir().mkdir(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess::execute(QStringLiteral(KV_TOOLS_DIR) + "/kv_newset", {dir.path(), "演示帐套", "demo", "demo"});
        kavrel = dir.filePath("Kavrel");
    }
};

QString platform()
{
    return qEnvironmentVariable("KV_BENCH_QPA", QStringLiteral("offscreen"));
}

QProcessEnvironment startEnvironment(const Folder &folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", platform());
    env.insert("XDG_RUNTIME_DIR", folder.runtime);
    env.insert("KV_QUIT_AT_LOGIN", "1");
    return env;
}

// Milliseconds from starting the program to its end; negative when it failed.
double runMs(const Folder &folder, const QString &program)
{
    QProcess process;
    process.setProcessEnvironment(startEnvironment(folder));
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
    runMs(folder, folder.kavrel); // the registry's first opening
    std::vector<double> program, baseline;
    for (auto _ : state) {
        for (int round = 0; round < Rounds; ++round) {
            baseline.push_back(runMs(folder, hello));
            program.push_back(runMs(folder, folder.kavrel));
            if (baseline.back() < 0 || program.back() < 0)
                state.SkipWithError("a program did not start and end cleanly");
        }
    }
    const double p = median(program), b = median(baseline);
    state.counters["kavrel_ms"] = p;
    state.counters["hello_ms"] = b;
    state.counters["ratio"] = p / b;
    std::printf("start to login window %.1f ms, hello-world dialog %.1f ms, ratio %.2f (%s, medians of %d rounds)\n", p,
                b, p / b, qPrintable(platform()), int(program.size()));
}
BENCHMARK(BM_StartToLogin)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::run(argc, argv);
}
