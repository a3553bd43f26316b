// Start-up time of the real program: from starting the process to the main window shown,
// without the splash, with the simulated devices. Each run starts a copy of the executable
// in a fresh folder of its own (first run: Capture.ini written, storage tree created), then
// the same folder again (a second start reads Capture.ini back).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
double startOnce(const QString& folder, double* inside) {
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
    process.start(folder + "/kavori", {"--no-splash", "--test-devices", "--quit-after-show"});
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
    return 0;
}
