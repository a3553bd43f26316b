// How long the UI thread is kept from its event loop while the main window previews and
// records the simulated camera: a 5 ms timer measures how late each tick comes, for 20 s of
// preview and 20 s of recording, and 20 s of the idle window for comparison. The target is
// that the engine never keeps a tick more than 20 ms late.

#include "core/Globals.h"
#include "main/MainUnit.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/PictureButton.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

QString g_binDir;
double g_worstLateMs = 0; // the latest tick of every activity measured

struct Lateness {
    double maxMs = 0;
    double p99Ms = 0;
    double meanMs = 0;
    int ticks = 0;
};

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

Lateness measure(int durationMs) {
    constexpr int intervalMs = 5;
    std::vector<double> late;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(intervalMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        late.push_back(std::max(0.0, (now - last) / 1e6 - intervalMs));
        last = now;
    });
    tick.start();
    QEventLoop loop;
    QTimer::singleShot(durationMs, &loop, &QEventLoop::quit);
    loop.exec();
    tick.stop();
    Lateness result;
    if (late.empty())
        return result;
    std::sort(late.begin(), late.end());
    result.maxMs = late.back();
    result.p99Ms = late[size_t(late.size() * 0.99)];
    double sum = 0;
    for (double value : late)
        sum += value;
    result.meanMs = sum / late.size();
    result.ticks = int(late.size());
    return result;
}

void BM_UiThreadLateness(benchmark::State& state) {
    // 0 preview, 1 recording, 2 the window idle on its Home page (what the machine itself
    // costs the event loop, for comparison).
    const bool recording = state.range(0) == 1;
    const bool idle = state.range(0) == 2;
    QTemporaryDir dir;
    const QString program = dir.path() + "/program/";
    QDir().mkpath(program);
    for (const char* resource : {"Lang", "skin", "help"})
        QFile::link(g_binDir + u'/' + QLatin1String(resource), program + QLatin1String(resource));
    InitGlobalPaths(program, dir.path() + "/config/");
    QDir().mkpath(dir.path() + "/config");
    {
        IniFile ini(ConfigFile);
        ini.writeString("General", "StoragePath", dir.path() + "/storage/");
        ini.writeInteger("Codec", "CompressionMode", 0);
        ini.flush();
    }
    TfrmMain window;
    window.show();
    if (!idle)
        window.ActionOtherDeviceCapture->trigger();
    if (!idle && !waitUntil([&] { return window.VideoGrabber->IsPreviewing(); }, 10000)) {
        state.SkipWithError("no preview");
        return;
    }
    if (recording) {
        window.btnODStart->click();
        if (!waitUntil([&] { return window.VideoGrabber->IsRecording(); }, 10000)) {
            state.SkipWithError("no recording");
            return;
        }
    }
    Lateness result;
    for (auto _ : state)
        result = measure(20000);
    if (recording)
        window.btnODStart->click();
    g_worstLateMs = std::max(g_worstLateMs, result.maxMs);
    state.counters["max_late_ms"] = result.maxMs;
    state.counters["p99_late_ms"] = result.p99Ms;
    state.counters["mean_late_ms"] = result.meanMs;
    state.counters["ticks"] = result.ticks;
}

} // namespace

BENCHMARK(BM_UiThreadLateness)
    ->ArgName("activity")
    ->Arg(2)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KAVORI_TEST_DEVICES", "1");
    QApplication app(argc, argv);
    g_binDir = QCoreApplication::applicationDirPath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("%-58s %9.2f %-3s target %-10s %s\n", "latest UI-thread tick, any activity",
                g_worstLateMs, "ms", "<= 20 ms", g_worstLateMs <= 20 ? "met" : "MISSED");
    return 0;
}
