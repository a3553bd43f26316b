// Start-up time of the real program: from starting the process to the main window shown,
// without the splash, with the simulated devices. Each run starts a copy of the executable
// in a fresh folder of its own (first run: Capture.ini written, storage tree created), then
// the same folder again (a second start reads Capture.ini back).
//
// Then the verdict, side by side in one run: second starts against a bare Qt 640 x 480
// window (bench_bare_window) shown and closed the same way, in turns, the median of the
// pairs' ratios against its target (at most 2x). Run: bin/bench_startup

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

QString g_binDir;

// A program folder of its own: the executable copied (its folder decides where Capture.ini
// goes), the resources linked.
bool prepareProgram(const QString& folder) {
    if (!QFile::copy(g_binDir + "/kavori", folder + "/kavori"))
        return false;
    QFile::setPermissions(folder + "/kavori", QFile::permissions(g_binDir + "/kavori"));
    for (const char* resource : {"Lang", "skin", "help"})
        QFile::link(g_binDir + u'/' + QLatin1String(resource),
                    folder + u'/' + QLatin1String(resource));
    QDir().mkpath(folder + "/home");
    return true;
}

// Milliseconds from start() to the program's "shown" line; the program's own count (from
// main() on) goes to *inside.
double startProgram(const QString& folder, const QString& program, const QStringList& arguments,
                    double* inside) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", folder + "/home");
    env.insert("XDG_CONFIG_HOME", folder + "/home/.config");
    // GStreamer's plugin registry is a per-user cache that a fresh home would rebuild; that
    // is the machine's first use of GStreamer, not Kavori's start-up.
    if (!env.contains("GST_REGISTRY_1_0"))
        env.insert("GST_REGISTRY_1_0",
                   QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                       "/gstreamer-1.0/registry.x86_64.bin");
    if (!env.contains("QT_QPA_PLATFORM") && !env.contains("DISPLAY"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    double shownAt = -1;
    while (process.waitForReadyRead(20000)) {
        const QByteArray line = process.readLine();
        if (line.startsWith("shown")) {
            shownAt = timer.nsecsElapsed() / 1e6;
            *inside = line.split(' ').value(1).toDouble() / 1000.0;
            break;
        }
    }
    process.waitForFinished(20000);
    return shownAt;
}

double startOnce(const QString& folder, double* inside) {
    return startProgram(folder, folder + "/kavori",
                        {"--no-splash", "--test-devices", "--quit-after-show"}, inside);
}

double startBare(const QString& folder) {
    double inside = 0;
    return startProgram(folder, g_binDir + "/bench_bare_window", {}, &inside);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Second starts and bare windows in turns, so both see the same state of a shared machine.
int verdict() {
    constexpr int kPairs = 15;
    QTemporaryDir dir;
    if (!prepareProgram(dir.path())) {
        std::printf("cannot prepare a program folder\n");
        return 1;
    }
    double inside = 0;
    startOnce(dir.path(), &inside); // writes Capture.ini and the storage tree
    startBare(dir.path());          // the bare program's libraries into the caches too
    std::vector<double> kavori, bare, ratios;
    for (int pair = 0; pair < kPairs; ++pair) {
        const double a = startOnce(dir.path(), &inside);
        const double b = startBare(dir.path());
        if (a < 0 || b < 0) {
            std::printf("a program did not report its window\n");
            return 1;
        }
        kavori.push_back(a);
        bare.push_back(b);
        ratios.push_back(a / b);
    }
    const double ratio = median(ratios);
    std::printf("%-58s %9.2f ms\n", "second start to the main window shown, median",
                median(kavori));
    std::printf("%-58s %9.2f ms\n", "bare Qt 640 x 480 window shown, median", median(bare));
    std::printf("%-58s %9.2f %-3s target %-10s %s\n", "start-up / bare window, median of pairs",
                ratio, "x", "<= 2x", ratio <= 2.0 ? "met" : "MISSED");
    return 0;
}

void BM_StartupToMainWindowShown(benchmark::State& state) {
    const bool firstRun = state.range(0) == 0;
    double insideTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        if (!prepareProgram(dir.path())) {
            state.SkipWithError("cannot prepare a program folder");
            return;
        }
        double ignored = 0;
        if (!firstRun)
            startOnce(dir.path(), &ignored); // writes Capture.ini and the storage tree
        state.ResumeTiming();
        double inside = 0;
        const double ms = startOnce(dir.path(), &inside);
        if (ms < 0) {
            state.SkipWithError("the program did not report its window");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        insideTotal += inside;
        ++runs;
    }
    state.counters["main_to_shown_ms"] = runs ? insideTotal / runs : 0;
}

} // namespace

BENCHMARK(BM_StartupToMainWindowShown)
    ->ArgName("second_start")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_binDir = QCoreApplication::applicationDirPath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return verdict();
}
