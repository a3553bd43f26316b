/*
 * Helpers shared by the engine benchmarks: the process's CPU time from getrusage, a wait that runs
 * the event loop and checks a condition every 50 ms, and running ffprobe or ffmpeg to read a
 * recorded file's video packets back as lines of output.
 */
#include "EngineBench.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <sys/resource.h>

namespace EngineBench {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

bool spin(const std::function<bool()>& done, int boundMs) {
    // Returns at once when already done, without waiting for the first 50 ms check.
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&check, &QTimer::timeout, [&] {
        // The bound is only checked on each tick, so a wait can overrun boundMs by up to 50 ms.
        if (done() || clock.elapsed() > boundMs)
            loop.quit();
    });
    check.start(50);
    loop.exec();
    return done();
}

QStringList toolLines(const char* tool, const QStringList& args) {
    QProcess process;
    process.start(QStandardPaths::findExecutable(QString::fromLatin1(tool)), args);
    // Up to 120 s; whatever output came by then is read.
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

qint64 framesIn(const QString& file) {
    const QStringList out =
        toolLines("ffprobe", {"-v", "error", "-count_packets", "-select_streams", "v:0",
                              "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", file});
    // -1 only when ffprobe printed no line at all.
    return out.isEmpty() ? -1 : out.first().trimmed().toLongLong();
}

QList<QByteArray> packetSums(const QString& file) {
    QList<QByteArray> sums;
    for (const QString& line :
         toolLines("ffmpeg", {"-hide_banner", "-nostats", "-i", file, "-map", "0:v:0", "-c", "copy",
                              "-f", "framemd5", "-"})) {
        // Skips framemd5's '#' header lines; the last comma-separated field of each packet line is
        // its hash in hex.
        if (!line.startsWith('#'))
            sums << QByteArray::fromHex(line.section(',', -1).trimmed().toLatin1());
    }
    return sums;
}

} // namespace EngineBench
