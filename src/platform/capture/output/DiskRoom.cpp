#include "platform/capture/output/DiskRoom.h"

#include "platform/capture/output/EncoderChain.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The rate is measured over about this long a stretch of the recording...
constexpr qint64 windowMs = 10'000;
// ...and not over less than this: a muxer writes in chunks.
constexpr qint64 shortestSpanMs = 1'500;

// Bytes a picture element takes in the file: raw 4:2:0 pictures exactly; JPEG pictures of a
// camera or of the JPEG codec at its usual quality, and the other codecs at their usual bit
// rates for a live picture, about.
constexpr double rawBytesPerPixel = 1.5;
constexpr double jpegBytesPerPixel = 0.25;
constexpr double codecBytesPerPixel = 0.05;
// A DV stream is 25 Mbit/s (sound included); compressed sound about 128 kbit/s.
constexpr double dvBytesPerSecond = 3'600'000;
constexpr double codedSoundBytesPerSecond = 16'000;

double soundRate(const RecordingFormat& format) {
    if (format.compressAudio)
        return codedSoundBytesPerSecond;
    const GstCapsPtr caps(EncoderChain::audioFormatCaps(format.audioFormat));
    const GstStructure* s = gst_caps_get_structure(caps.get(), 0);
    // The source's own rate and channels: a sound card's usual 48 kHz stereo.
    int rate = 48000;
    int channels = 2;
    gst_structure_get_int(s, "rate", &rate);
    gst_structure_get_int(s, "channels", &channels);
    const char* sampleFormat = gst_structure_get_string(s, "format");
    const int bytes = sampleFormat && qstrcmp(sampleFormat, "U8") == 0 ? 1 : 2;
    return double(rate) * channels * bytes;
}

} // namespace

double DiskRoom::expectedRate(const RecordingFormat& format, SourceCoding source, QSize size,
                              double frameRate, bool sound) {
    const double pixels = double(size.width()) * size.height() * frameRate;
    double video = 0;
    if (format.untouchedVideo && source == SourceCoding::DV)
        return dvBytesPerSecond;
    if (format.untouchedVideo)
        video = pixels * jpegBytesPerPixel;
    else if (!format.compressVideo)
        video = pixels * rawBytesPerPixel;
    else if (format.videoEncoder.contains(QLatin1String("jpeg")))
        video = pixels * jpegBytesPerPixel;
    else
        video = pixels * codecBytesPerPixel;
    return video + (sound ? soundRate(format) : 0);
}

qint64 DiskRoom::freeSpace(const QString& path) {
    struct statvfs stats {};
    if (::statvfs(QFile::encodeName(path).constData(), &stats) != 0)
        return -1;
    // Root may use the blocks kept back for it.
    const fsblkcnt_t blocks = ::geteuid() == 0 ? stats.f_bfree : stats.f_bavail;
    return qint64(blocks) * qint64(stats.f_frsize);
}

void DiskRoom::start(const QString& file) {
    m_file = file;
    m_samples.clear();
    m_free = -1;
}

void DiskRoom::stop() {
    start(QString());
}

void DiskRoom::sample(qint64 nowMs) {
    if (m_file.isEmpty())
        return;
    const QFileInfo info(m_file);
    sample(nowMs, info.exists() ? info.size() : 0, freeSpace(info.absolutePath()));
}

void DiskRoom::sample(qint64 nowMs, qint64 fileSize, qint64 free) {
    m_free = free;
    m_samples << Sample{nowMs, fileSize};
    // The oldest sample kept is the newest one at least a window before now.
    while (m_samples.size() > 2 && nowMs - m_samples.at(1).ms >= windowMs)
        m_samples.removeFirst();
}

double DiskRoom::bytesPerSecond() const {
    if (m_samples.size() < 2)
        return 0;
    const Sample& first = m_samples.first();
    const Sample& last = m_samples.last();
    const qint64 span = last.ms - first.ms;
    if (span < shortestSpanMs || last.size <= first.size)
        return 0;
    return double(last.size - first.size) * 1000.0 / double(span);
}

qint64 DiskRoom::secondsLeft() const {
    const double rate = bytesPerSecond();
    if (m_free < 0 || rate <= 0)
        return -1;
    return qint64(std::floor(double(m_free) / rate));
}
