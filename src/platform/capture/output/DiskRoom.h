#pragma once

#include "platform/capture/output/RecordingBranch.h"
#include "platform/capture/output/UntouchedRecording.h"

#include <QList>
#include <QSize>
#include <QString>

// How long the disk a recording is written to lasts: the room left on it at the rate the file
// grows. Samples are taken on the UI thread every few seconds while recording; the rate is
// measured over the last ten seconds or so of the file's growth, so it follows a rate that
// changes (a codec's bit rate with the picture, sound turned on) without jumping at each
// sample.
class DiskRoom {
public:
    // Bytes this process may still write on the file system that holds path (a file or a
    // folder); -1 when the system does not say.
    static qint64 freeSpace(const QString& path);

    // What a recording of format writes a second, as far as it can be told before it runs:
    // raw pictures and PCM sound exactly, a codec's and a camera's coded frames by their
    // usual size. source is the coding of the device's frames (used when the file keeps
    // them untouched); sound tells whether the sound is recorded.
    static double expectedRate(const RecordingFormat& format, SourceCoding source, QSize size,
                               double frameRate, bool sound);

    // A recording starts writing file; the earlier samples go.
    void start(const QString& file);
    void stop();
    // Takes a sample at nowMs (a monotonic clock, milliseconds): the file's size and the free
    // space of its disk.
    void sample(qint64 nowMs);
    // The same with the figures given (the file's size and the room left).
    void sample(qint64 nowMs, qint64 fileSize, qint64 free);

    // Bytes free at the last sample; -1 when unknown.
    qint64 freeBytes() const { return m_free; }
    // Bytes a second the file grew by over the samples kept; 0 until two samples lie far
    // enough apart.
    double bytesPerSecond() const;
    // Seconds of recording the free space holds at that rate; -1 while either is unknown.
    qint64 secondsLeft() const;

private:
    struct Sample {
        qint64 ms;
        qint64 size;
    };
    QString m_file;
    QList<Sample> m_samples;
    qint64 m_free = -1;
};
