/*
 * Checks the file names an AutoFileNamer hands out, by making files in a temporary folder and
 * asking one namer for names in turn. The table cases freeze the clock and compare each name with
 * the expected one. The run tests check what the namer remembers between calls: the counters,
 * names handed out but not yet released, and posters written beside recordings. Their order of
 * calls is next, then write the file, then release the name.
 */
#include "platform/capture/output/AutoFileNamer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct NamingCase {
    const char* label;
    // Created empty; only their names count.
    QStringList existing; // files in the folder beforehand
    TAutoFileName mode;
    const char* prefix;
    const char* extension;
    // Checked in order against successive next calls on one namer, so a later name must avoid an
    // earlier one even though no file was written for it.
    QStringList expected; // successive names, without the folder
};

// 26 December 2006, 14:05:09.042 local time.
const QDateTime stamp(QDate(2006, 12, 26), QTime(14, 5, 9, 42));

// A date-time name is the prefix, yyMMdd_hhmmss and milliseconds; on a clash the millisecond field
// moves on, so an existing File061226_140509_042.avi turns the next name to 043. A sequential name
// is one above the prefix's highest number in any extension: File000007.avi gives File000008.jpg,
// while File12.jpg, File000005_x.jpg and the date-time name are passed over.
const NamingCase namingCases[] = {
    {"DateTime", {}, fn_DateTime, "File", "avi", {"File061226_140509_042.avi"}},

    {"DateTimeTakenMovesOn",
     {"File061226_140509_042.avi"},
     fn_DateTime,
     "File",
     "avi",
     {"File061226_140509_043.avi"}},
    {"DateTimeSameMillisecondTwice",
     {},
     fn_DateTime,
     "File",
     "jpg",
     {"File061226_140509_042.jpg", "File061226_140509_043.jpg", "File061226_140509_044.jpg"}},
    // A picture beside a video of its base name would pass for the video's poster.
    {"DateTimeBaseNameOfAVideoIsTaken",
     {"File061226_140509_042.avi"},
     fn_DateTime,
     "File",
     "jpg",
     {"File061226_140509_043.jpg"}},
    {"DateTimeOtherNameIsFree",
     {"File061226_140509_042x.avi", "Other061226_140509_042.jpg"},
     fn_DateTime,
     "File",
     "jpg",
     {"File061226_140509_042.jpg"}},
    {"SequentialEmptyFolder",
     {},
     fn_Sequential,
     "File",
     "jpg",
     {"File000001.jpg", "File000002.jpg"}},
    {"SequentialAfterHighestOfAnyExtension",
     {"File000007.avi", "File000003.jpg", "Other000099.jpg", "File12.jpg", "File000005_x.jpg",
      "File061226_140509_042.jpg"},
     fn_Sequential,
     "File",
     "jpg",
     {"File000008.jpg", "File000009.jpg"}},
    {"SequentialNumberBeforeFirstDot",
     {"File000004.tar.gz", "File000011x.avi"},
     fn_Sequential,
     "File",
     "bmp",
     {"File000005.bmp"}},
    {"SequentialPastSixDigits",
     {"File999999.jpg"},
     fn_Sequential,
     "File",
     "jpg",
     {"File1000000.jpg"}},
    {"SequentialCountsNamesWithSeveralDots",
     {"File000002.jpg.keep"},
     fn_Sequential,
     "File",
     "jpg",
     {"File000003.jpg"}},
    {"PrefixCannotLeaveTheFolder",
     {},
     fn_Sequential,
     "../up/File",
     "jpg",
     {".._up_File000001.jpg"}},
};

// The case's name in test listings.
[[maybe_unused]] void PrintTo(const NamingCase& c, std::ostream* os) {
    *os << c.label;
}

class Naming : public ::testing::TestWithParam<NamingCase> {};

} // namespace

TEST_P(Naming, NamesInOrder) {
    const NamingCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    // The assertion stops the case if the folder cannot take a file.
    for (const QString& name : c.existing) {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // With the clock frozen, every date-time call falls on one millisecond, so only clashes move a
    // name on.
    AutoFileNamer namer([] { return stamp; });
    for (const QString& expected : c.expected) {
        // The prefix is read as UTF-8 and the extension as Latin-1.
        const QString name = namer.next(folder, QString::fromUtf8(c.prefix), c.mode,
                                        QString::fromLatin1(c.extension));
        EXPECT_EQ(name.toStdString(), (folder + expected).toStdString());
    }
}

// The label becomes the test's name, so each label must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Capture, Naming, ::testing::ValuesIn(namingCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(NamingRun, CounterContinuesWithinTheRunEvenWhenFilesGo) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // Sequential mode only, so the namer's own clock plays no part.
    AutoFileNamer namer;
    const QString first = namer.next(folder, QStringLiteral("File"), fn_Sequential, "jpg");
    // The name is written, released and deleted, yet the next call gives 2 rather than reusing 1.
    QFile(first).open(QIODevice::WriteOnly);
    namer.release(first);
    QFile::remove(first);
    // The first name of a run looks at the folder; later ones take the next number.
    EXPECT_EQ(namer.next(folder, QStringLiteral("File"), fn_Sequential, "jpg"),
              folder + QStringLiteral("File000002.jpg"));
    // A file made by someone else meanwhile is never overwritten.
    QFile(folder + QStringLiteral("File000003.jpg")).open(QIODevice::WriteOnly);
    // The file made meanwhile holds 3, so the counter also checks the folder and moves to 4.
    EXPECT_EQ(namer.next(folder, QStringLiteral("File"), fn_Sequential, "jpg"),
              folder + QStringLiteral("File000004.jpg"));
    // Expectation after the reset: 5, past File000003 on disk and File000004, which was handed out
    // and not released.
    namer.resetCounters();
    EXPECT_EQ(namer.next(folder, QStringLiteral("File"), fn_Sequential, "jpg"),
              folder + QStringLiteral("File000005.jpg"));
}

// Video and picture counters run apart; a recording's name is free only when its poster's is.
TEST(NamingRun, APosterNeverReplacesAPicture) {
    struct Step {
        TAutoFileName mode;
        const char* extension;
        // Extensions of files created beside the name's base, as a recording's poster is.
        QStringList writes; // files the capture writes, beside the name (by extension)
        const char* expected;
    };
    // Each row runs in a fresh folder with a fresh namer. In the first row the avi takes 1 and
    // writes File000001.jpg, so the picture cannot be 1 and gets 2.
    const Step steps[][3] = {
        {{fn_Sequential, "avi", {"jpg"}, "File000001.avi"},
         {fn_Sequential, "jpg", {}, "File000002.jpg"},
         {fn_Sequential, "avi", {"jpg"}, "File000003.avi"}},
        {{fn_Sequential, "bmp", {}, "File000001.bmp"},
         {fn_Sequential, "asf", {"jpg"}, "File000002.asf"},
         {fn_Sequential, "bmp", {}, "File000003.bmp"}},
        {{fn_DateTime, "jpg", {}, "File061226_140509_042.jpg"},
         {fn_DateTime, "avi", {"jpg"}, "File061226_140509_043.avi"},
         {fn_DateTime, "bmp", {}, "File061226_140509_044.bmp"}},
        // MP4 and Matroska recordings whose posters are not written yet hold their names too.
        {{fn_DateTime, "mp4", {}, "File061226_140509_042.mp4"},
         {fn_DateTime, "jpg", {}, "File061226_140509_043.jpg"},
         {fn_DateTime, "mkv", {}, "File061226_140509_044.mkv"}},
        {{fn_DateTime, "mkv", {}, "File061226_140509_042.mkv"},
         {fn_DateTime, "bmp", {}, "File061226_140509_043.bmp"},
         {fn_DateTime, "jpg", {}, "File061226_140509_044.jpg"}},
    };
    for (const auto& run : steps) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.path() + QLatin1Char('/');
        AutoFileNamer namer([] { return stamp; });
        for (const Step& step : run) {
            const QString name =
                namer.next(folder, QStringLiteral("File"), step.mode, step.extension);
            EXPECT_EQ(name.toStdString(), (folder + step.expected).toStdString());
            // The base keeps its trailing dot, so base + "jpg" forms the poster's name.
            const QString base = name.left(name.lastIndexOf(QLatin1Char('.')) + 1);
            for (const QString& extension : step.writes)
                QFile(base + extension).open(QIODevice::WriteOnly);
            // Writing before the release means that later steps find the file on disk and not only
            // the held name.
            QFile(name).open(QIODevice::WriteOnly);
            namer.release(name);
        }
    }
}

TEST(NamingRun, ANameHandedOutHoldsItsBaseNameUntilWritten) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    AutoFileNamer namer([] { return stamp; });
    // A recording named and not yet written; a snapshot of the same millisecond.
    const QString video = namer.next(folder, QStringLiteral("File"), fn_DateTime, "avi");
    EXPECT_EQ(video, folder + QStringLiteral("File061226_140509_042.avi"));
    // While the avi holds its base name, a picture of that base would pass for its poster, so the
    // picture moves to 043.
    EXPECT_EQ(namer.next(folder, QStringLiteral("File"), fn_DateTime, "jpg"),
              folder + QStringLiteral("File061226_140509_043.jpg"));
    namer.release(video);
    // The release came with no file written, so the base name is free again and the bitmap gets
    // 042.
    EXPECT_EQ(namer.next(folder, QStringLiteral("File"), fn_DateTime, "bmp"),
              folder + QStringLiteral("File061226_140509_042.bmp"));
}

TEST(NamingRun, NoNameOutsideAnAbsoluteFolder) {
    AutoFileNamer namer;
    // An empty, relative, dot or escaping folder must give an empty name in both modes.
    for (const char* folder : {"", "relative/", "./", "../escape/"}) {
        for (TAutoFileName mode : {fn_DateTime, fn_Sequential})
            EXPECT_TRUE(namer.next(QString::fromUtf8(folder), QStringLiteral("File"), mode, "jpg")
                            .isEmpty())
                << folder;
    }
}
