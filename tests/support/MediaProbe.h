#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// What an independent reader makes of a media file.
struct MediaInfo {
    bool available = true; // the reader is installed
    bool ok = false;
    QString error;
    double duration = 0;       // seconds
    double statedDuration = 0; // ffprobe, seconds: what the container states (0 without index)
    int videoStreams = 0;
    int audioStreams = 0;
    QString videoCodec; // ffprobe's codec names
    QString audioCodec;
    qint64 videoFrames = -1; // ffprobe, counted packets
    int width = 0;
    int height = 0;
    double frameRate = 0;  // ffprobe, the video stream's stated rate
    QString colorRange;    // ffprobe, the range the video stream states: "tv", "pc" or empty
    QString displayAspect; // ffprobe, the video stream's display aspect ratio ("4:3")
    int sampleRate = 0;    // ffprobe, the audio stream
    int channels = 0;
};

// GStreamer's discoverer.
MediaInfo discover(const QString& fileName);
// ffprobe, reading every packet (a file without an index has no stored duration).
MediaInfo ffprobe(const QString& fileName);
// The time the video stream spans, from its first frame's start to its last frame's end, by
// ffprobe's packet times (the container's duration also counts sound that started before
// the first frame); 0 when ffprobe is missing or fails.
double videoSpan(const QString& fileName);
// The same for the sound.
double audioSpan(const QString& fileName);

// Every frame of the file's video as ffmpeg decodes it, in order, at size; empty when ffmpeg
// is missing or fails.
QList<QImage> decodedFrames(const QString& fileName, QSize size);
// Peak level of each audio channel in dB (very low for silence) from startSeconds on, by
// ffmpeg's astats; empty when ffmpeg is missing or fails.
QList<double> channelPeaks(const QString& fileName, double startSeconds = 0);

// Where GStreamer's playback lands after a seek to seconds that snaps to the key frame at or
// before it: the stream time (seconds) of the video frame then shown; -1 when the file cannot
// be played or the seek is refused.
double seekedVideoTime(const QString& fileName, double seconds);

// The MD5 sum of every video packet of the file as stored, in order, by ffmpeg (stream copy,
// nothing decoded); empty when ffmpeg is missing or fails.
QList<QByteArray> videoPacketChecksums(const QString& fileName);

// The samples of the file's first audio stream as 16-bit little-endian PCM, by ffmpeg; with
// fromDVFrames, the sound carried inside the DV frames of its first video stream instead (the
// stored frames as they are, read by ffmpeg's DV reader). Empty when ffmpeg is missing or
// fails.
QByteArray pcmSamples(const QString& fileName, bool fromDVFrames = false);

// The top-level boxes of an MP4 file, in order, each as its type and, for a box whose size
// says "to the end of the file", a "+" behind it ("ftyp", "moov", "mdat"); read from the box
// headers alone. Empty when the file cannot be read or is no sequence of boxes.
QStringList mp4TopLevelBoxes(const QString& fileName);
