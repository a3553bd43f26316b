/*
 * Tests the name-based rules for captured files: the file kind taken from a name's last four
 * characters, the poster name built for a recording, when a picture counts as a recording's
 * poster, and which snapshots and recordings a view filter admits. Tests that depend on the disk
 * first create empty files in a QTemporaryDir, so the answers follow what exists there.
 */
#include "library/CapturedFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates an empty file. On failure the ASSERT returns only from this helper, not from the calling
// test.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

// The kind is matched case-insensitively on the last four characters. "x.jpeg" is Other because
// its last four are "jpeg". The three-character "jpg" and the empty name are Other too.
TEST(CapturedFiles, KindByLastFourCharacters) {
    const struct {
        const char* name;
        FileKind kind;
    } cases[] = {
        {"a.jpg", FileKind::Image}, {"A.JPG", FileKind::Image},  {"x.Bmp", FileKind::Image},
        {"a.avi", FileKind::Video}, {"a.WMV", FileKind::Video},  {"a.mpg", FileKind::Video},
        {"a.asf", FileKind::Video}, {"x.jpeg", FileKind::Other}, {"x.mpeg", FileKind::Other},
        {"x.png", FileKind::Other}, {"jpg", FileKind::Other},    {"", FileKind::Other},
        {"a.mp4", FileKind::Video}, {"a.MKV", FileKind::Video},  {"x.mov", FileKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileKindOf(QString::fromLatin1(c.name)), c.kind) << c.name;
}

// Everything but the last four characters is kept and ".jpg" is appended, so "/s/x.asf" becomes
// "/s/x.jpg".
TEST(CapturedFiles, PosterNameReplacesTheLastFourCharacters) {
    EXPECT_EQ(PosterFileFor(QStringLiteral("/s/File061226_140509_042.avi")),
              QStringLiteral("/s/File061226_140509_042.jpg"));
    EXPECT_EQ(PosterFileFor(QStringLiteral("/s/x.asf")), QStringLiteral("/s/x.jpg"));
}

// A picture is a poster when a video with its base name exists on disk in exact case, or when it
// matches the last recording with case ignored.
TEST(CapturedFiles, PosterOrSnapshot) {
    QTemporaryDir dir;
    const QString f = dir.path() + u'/';
    for (const char* name :
         {"a.avi", "b.wmv", "c.asf", "d.mpg", "e.AVI", "n.jpg", "g.mp4", "h.mkv"})
        touch(f + QLatin1String(name));
    const struct {
        const char* picture;
        const char* lastRecording;
        bool poster;
    } cases[] = {
        {"a.jpg", "", true}, // video beside it
        {"b.jpg", "", true},       {"c.bmp", "", true}, {"d.jpg", "", true},
        {"e.jpg", "", false},      // only e.AVI: the names on disk are case-sensitive
        {"n.jpg", "", false},      // a plain snapshot
        {"n.jpg", "n.avi", true},  // the poster of the recording just started
        {"N.JPG", "n.avi", true},  // letter case ignored against the last recording
        {"n.jpg", "m.avi", false}, // another recording's
        {"g.jpg", "", true},       {"h.jpg", "", true}, // MP4 and Matroska recordings
        {"n.jpg", "n.mp4", true},
    };
    for (const auto& c : cases) {
        // An empty lastRecording in the table is passed as a null QString rather than as the bare
        // folder path.
        const QString last = *c.lastRecording ? f + QLatin1String(c.lastRecording) : QString();
        EXPECT_EQ(IsPoster(f + QLatin1String(c.picture), last), c.poster)
            << c.picture << " / " << c.lastRecording;
    }
}

// From the table, the filter acts as a bit mask: 1 admits snapshots, 2 admits recordings, 3 admits
// both and 0 admits neither.
TEST(CapturedFiles, WhatTheViewAdmits) {
    QTemporaryDir dir;
    const QString f = dir.path() + u'/';
    touch(f + QStringLiteral("a.avi"));
    const struct {
        quint8 filter;
        bool snapshot;
        bool recording;
    } filters[] = {{3, true, true}, {1, true, false}, {2, false, true}, {0, false, false}};
    for (const auto& c : filters) {
        EXPECT_EQ(SnapshotBelongsInView(f + QStringLiteral("s.jpg"), c.filter, QString()),
                  c.snapshot)
            << int(c.filter);
        // "a.jpg" sits beside the a.avi touched above, so it is a poster and is refused under
        // every filter.
        EXPECT_FALSE(SnapshotBelongsInView(f + QStringLiteral("a.jpg"), c.filter, QString()))
            << "a poster never shows as a picture, filter " << int(c.filter);
        // The recording is judged by its folder against f, so r.avi need not exist.
        EXPECT_EQ(RecordingBelongsInView(f + QStringLiteral("r.avi"), c.filter, f), c.recording)
            << int(c.filter);
    }
    // The recording's folder must be the storage folder, letter case ignored.
    EXPECT_TRUE(
        RecordingBelongsInView(QStringLiteral("/Store/DV/x.avi"), 3, QStringLiteral("/store/dv/")));
    EXPECT_FALSE(RecordingBelongsInView(QStringLiteral("/store/DV/Other/x.avi"), 3,
                                        QStringLiteral("/store/dv/")));
}
