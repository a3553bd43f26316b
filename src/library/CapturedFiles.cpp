/*
 * Classifies file names by their last four characters and derives a recording's poster name from
 * them. The poster checks look at the disk at call time. RecordingBelongsInView and
 * SnapshotBelongsInView combine these checks with a filter's FilterVideos and FilterPictures bits
 * to decide whether a finished file joins the view.
 */
#include "library/CapturedFiles.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString lastFour(const QString& name) {
    return name.right(4);
}

QString withoutLastFour(const QString& name) {
    // A name of four characters or fewer has an empty base: "abc" gives "", so
    // PosterFileFor("abc") is ".jpg".
    return name.left(qMax(0, name.size() - 4));
}

} // namespace

FileKind FileKindOf(const QString& fileName) {
    const QString ext = lastFour(fileName);
    for (const char* image : {".jpg", ".bmp"})
        if (ext.compare(QLatin1String(image), Qt::CaseInsensitive) == 0)
            return FileKind::Image;
    for (const char* video : {".avi", ".wmv", ".mpg", ".asf", ".mp4", ".mkv"})
        if (ext.compare(QLatin1String(video), Qt::CaseInsensitive) == 0)
            return FileKind::Video;
    return FileKind::Other;
}

QString PosterFileFor(const QString& recording) {
    return withoutLastFour(recording) + QStringLiteral(".jpg");
}

QString FindPoster(const QString& video) {
    const QString poster = PosterFileFor(video);
    return QFileInfo::exists(poster) ? poster : QString();
}

bool FindVideoForPoster(const QString& picture) {
    const QString base = withoutLastFour(picture);
    // Each candidate is checked on disk, so the answer depends on which files exist at the moment
    // of the call.
    for (const char* ext : {".avi", ".wmv", ".asf", ".mpg", ".mp4", ".mkv"})
        if (QFileInfo::exists(base + QLatin1String(ext)))
            return true;
    return false;
}

bool IsPosterOfRecording(const QString& picture, const QString& lastRecording) {
    // Without this check an empty lastRecording has the empty base "", which would match every
    // picture name of four characters or fewer.
    if (lastRecording.isEmpty())
        return false;
    return withoutLastFour(picture).compare(withoutLastFour(lastRecording), Qt::CaseInsensitive) ==
           0;
}

bool IsPoster(const QString& picture, const QString& lastRecording) {
    return FindVideoForPoster(picture) || IsPosterOfRecording(picture, lastRecording);
}

bool RecordingBelongsInView(const QString& recording, quint8 filter, const QString& storagePath) {
    if (!(filter & FilterVideos))
        return false;
    // Both folders get a trailing "/" and are then cleaned, which strips it again. So "C:/Cap" and
    // "C:/Cap/" compare equal, letter case ignored.
    const QString folder = QFileInfo(recording).absolutePath() + u'/';
    QString storage = storagePath;
    if (!storage.endsWith(u'/'))
        storage += u'/';
    return QDir::cleanPath(folder).compare(QDir::cleanPath(storage), Qt::CaseInsensitive) == 0;
}

bool SnapshotBelongsInView(const QString& picture, quint8 filter, const QString& lastRecording) {
    // The poster test runs first, touching the disk even when the filter excludes pictures. A
    // poster is never listed, whatever the filter.
    if (IsPoster(picture, lastRecording))
        return false;
    return (filter & FilterPictures) != 0;
}
