/*
 * Tests AddFolderFiles, which appends a ThumbnailItem for each listed file of a folder given as
 * native bytes. A picture stands for itself, and a video is listed under its own caption with its
 * same-named .jpg poster as its picture. A video without a poster is left out, and a poster is not
 * listed again as a picture. As the cases show, filter 1 keeps pictures, 2 keeps videos and 3
 * keeps both, and the recursive flag descends into subfolders. listed() flattens the items to
 * "picture|caption" strings, so each case can be a plain list.
 */
#include "library/FolderScan.h"
#include "LibraryFixture.h"
#include "library/CapturedFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

QStringList listed(const QString& folder, quint8 filter, bool recursive) {
    QList<ThumbnailItem> items;
    AddFolderFiles(filter, QFile::encodeName(folder), recursive, items);
    QStringList result;
    for (const ThumbnailItem& item : items)
        result << QDir(folder).relativeFilePath(QFile::decodeName(item.nativePicture)) + u'|' +
                      item.caption;
    return result;
}

QStringList sorted(QStringList list) {
    // Sorting takes the file system's listing order out of the comparison where it does not
    // matter.
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

TEST(FolderScan, ListsPicturesAndVideosWithTheirPosters) {
    const struct {
        const char* name;
        QStringList files;
        quint8 filter;
        QStringList expected; // "picture|caption"
    } cases[] = {
        {"poster stands for its video, lone video and poster hidden",
         {"a.avi", "a.jpg", "b.jpg", "c.wmv"},
         3,
         {"a.jpg|a.avi", "b.jpg|b.jpg"}},
        {"mpg with its poster, no picture", {"a.jpg", "a.mpg"}, 3, {"a.jpg|a.mpg"}},
        {"mp4 and mkv with their posters, a lone mkv hidden",
         {"a.jpg", "a.mp4", "b.JPG", "b.MKV", "c.mkv"},
         3,
         {"a.jpg|a.mp4", "b.JPG|b.JPG"}},
        {"long extensions are other files", {"x.jpeg", "x.mpeg", "y.png", "z.txt"}, 3, {}},
        // A name on disk is case-sensitive: B.AVI has no B.avi for its poster to stand for,
        // so B.jpg is a picture of its own too.
        {"letter case of the kind ignored, of the companion names not",
         {"A.JPG", "B.AVI", "B.jpg", "C.ASF", "C.JPG"},
         3,
         {"A.JPG|A.JPG", "B.jpg|B.AVI", "B.jpg|B.jpg", "C.JPG|C.JPG"}},
        {"bmp pictures, asf videos",
         {"s.bmp", "v.asf", "v.jpg"},
         3,
         {"s.bmp|s.bmp", "v.jpg|v.asf"}},
        {"pictures only", {"a.avi", "a.jpg", "b.jpg"}, 1, {"b.jpg|b.jpg"}},
        {"videos only", {"a.avi", "a.jpg", "b.jpg"}, 2, {"a.jpg|a.avi"}},
        {"odd names",
         {"two words.jpg", "quote\"'.jpg", "new\nline.jpg", "clip 1.avi", "clip 1.jpg"},
         3,
         {"clip 1.jpg|clip 1.avi", "new\nline.jpg|new\nline.jpg", "quote\"'.jpg|quote\"'.jpg",
          "two words.jpg|two words.jpg"}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        for (const QString& name : c.files)
            writeFile(dir.path() + u'/' + name);
        EXPECT_EQ(sorted(listed(dir.path(), c.filter, false)), sorted(c.expected)) << c.name;
    }
}

TEST(FolderScan, AllListsSubFoldersWhereTheyAreMet) {
    QTemporaryDir dir;
    const QString f = dir.path() + u'/';
    writeFile(f + "top1.jpg");
    writeFile(f + "top2.jpg");
    writeFile(f + "Default/d.jpg");
    writeFile(f + "Trip/t.avi");
    writeFile(f + "Trip/t.jpg");
    writeFile(f + "Trip/Day 2/deep.bmp");
    writeFile(f + "Trip/Day 2/Night/deeper.jpg");

    // Without recursion only top1.jpg and top2.jpg come back.
    EXPECT_EQ(listed(f, 3, false).size(), 2) << "not recursive: the folder's own files only";
    const QStringList all = listed(f, 3, true);
    EXPECT_EQ(sorted(all), sorted({"top1.jpg|top1.jpg", "top2.jpg|top2.jpg", "Default/d.jpg|d.jpg",
                                   "Trip/t.jpg|t.avi", "Trip/Day 2/deep.bmp|deep.bmp",
                                   "Trip/Day 2/Night/deeper.jpg|deeper.jpg"}));

    // Each folder's files come in one piece, at the place its folder has among its
    // siblings in the file system's order.
    QStringList expected;
    // walk mirrors the scan with an unsorted QDirIterator and recurses at the point where each
    // folder is met. It decides what is listed with FindVideoForPoster and FindPoster. Comparing
    // the lists unsorted checks the scan's order as well as its content.
    std::function<void(const QString&)> walk = [&](const QString& folder) {
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        while (it.hasNext()) {
            const QFileInfo info = it.nextFileInfo();
            if (info.isDir())
                walk(info.filePath());
            else if (FileKindOf(info.fileName()) == FileKind::Image &&
                     !FindVideoForPoster(info.filePath()))
                expected << QDir(f).relativeFilePath(info.filePath());
            else if (FileKindOf(info.fileName()) == FileKind::Video &&
                     !FindPoster(info.filePath()).isEmpty())
                expected << QDir(f).relativeFilePath(FindPoster(info.filePath()));
        }
    };
    walk(f);
    QStringList pictures;
    for (const QString& entry : all)
        pictures << entry.section(u'|', 0, 0);
    EXPECT_EQ(pictures, expected);
}

TEST(FolderScan, LinkedFoldersAreNotFollowedAndMissingFoldersGiveNothing) {
    QTemporaryDir dir;
    const QString f = dir.path() + u'/';
    writeFile(f + "in/a.jpg");
    // in/loop points back at in, so following it would never end; a.jpg must appear exactly once.
    ASSERT_TRUE(QFile::link(f + "in", f + "in/loop"));
    EXPECT_EQ(listed(f, 3, true), QStringList{"in/a.jpg|a.jpg"});
    // A folder that does not exist yields an empty list.
    EXPECT_TRUE(listed(f + "gone", 3, true).isEmpty());
}

TEST(FolderScan, NamesThatAreNoUtf8KeepTheirBytes) {
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QByteArray name = "caf\xe9 \xff.jpg"; // Latin-1 bytes
    {
        QFile file;
        // The POSIX open writes the name bytes to disk unchanged, with no conversion through
        // QString.
        const int fd = ::open((folder + name).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    QList<ThumbnailItem> items;
    AddFolderFiles(3, folder, false, items);
    ASSERT_EQ(items.size(), 1);
    // nativeCaption and nativePicture keep the raw bytes, while caption still gets a non-empty
    // text for display.
    EXPECT_EQ(items.first().nativeCaption, name);
    EXPECT_EQ(items.first().nativePicture, folder + name);
    EXPECT_FALSE(items.first().caption.isEmpty());
}
