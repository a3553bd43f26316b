#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// What the engine benchmarks share: the process's CPU time, an idle wait on the event loop,
// and reading a recorded file back with ffmpeg/ffprobe.
namespace EngineBench {

// CPU seconds (user + system, every thread) the process has used so far.
double cpuSeconds();

// Runs the event loop (idle between checks, so the wait costs no CPU) until done() or the
// bound (ms) passes; done()'s last answer.
bool spin(const std::function<bool()>& done, int boundMs);

// The standard output lines of a tool on PATH ("ffmpeg", "ffprobe") run with args.
QStringList toolLines(const char* tool, const QStringList& args);

// The video packets ffprobe counts in a file; -1 when it cannot read it.
qint64 framesIn(const QString& file);

// The MD5 of each video packet of a file, in order (ffmpeg's framemd5, stream copied).
QList<QByteArray> packetSums(const QString& file);

} // namespace EngineBench
