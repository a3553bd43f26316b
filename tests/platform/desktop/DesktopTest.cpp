/*
 * Tests the desktop file helpers by reading their results back the way other programs would. Entry
 * names that would leave their folder are refused, and renames never overwrite. moveToTrash writes
 * a file and a .trashinfo record into the trash, and the clipboard payload carries the file list
 * in several formats. The file-scope helpers read results as raw bytes, through GLib URI decoding
 * and direct directory reads, so names that are not UTF-8 can be compared exactly. Each trash test
 * points XDG_DATA_HOME into its temporary directory before moving anything, so the home trash is
 * created there.
 */
#include "platform/desktop/FileClipboard.h"
#include "platform/desktop/FileSystem.h"
#include "support/SampleFiles.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How a file manager reads an URI list: one URI a line, each back to the file's bytes.
QList<QByteArray> filesOfUris(const QList<QByteArray>& lines) {
    QList<QByteArray> files;
    for (const QByteArray& line : lines) {
        const QByteArray uri = line.endsWith('\r') ? line.chopped(1) : line;
        // The empty item that follows the last line break is skipped rather than counted as a
        // file.
        if (uri.isEmpty())
            continue;
        // Percent-decodes the URI back to the file's raw bytes. A string that GLib rejects becomes
        // "<bad uri>", so the list comparison fails visibly instead of silently losing an entry.
        gchar* file = g_filename_from_uri(uri.constData(), nullptr, nullptr);
        files << (file ? QByteArray(file) : QByteArray("<bad uri>"));
        g_free(file);
    }
    return files;
}

} // namespace

TEST(Desktop, EntryNamesThatWouldLeaveTheirFolderAreRefused) {
    const struct {
        const char* name;
        bool plain;
    } cases[] = {{"holiday.avi", true}, {"two words", true}, {".hidden", true}, {"...", true},
                 {"", false},           {".", false},        {"..", false},     {"a/b", false},
                 {"../up", false},      {"/abs", false}};
    for (const auto& c : cases)
        EXPECT_EQ(desktop::isPlainEntryName(QString::fromUtf8(c.name)), c.plain) << c.name;
}

TEST(Desktop, RenameNeverReplaces) {
    QTemporaryDir dir;
    const QString f = dir.path() + u'/';
    writeFile(f + "a.jpg", "A");
    writeFile(f + "b.jpg", "B");
    QDir().mkpath(f + "empty");
    QDir().mkpath(f + "folder");
    auto n = [&](const char* name) { return QFile::encodeName(f + QLatin1String(name)); };
    // Both targets already exist, one as a file and one as an empty folder. The checks below
    // confirm that the refused rename left b.jpg's contents and the folder untouched.
    EXPECT_FALSE(desktop::renameNoReplace(n("a.jpg"), n("b.jpg")));
    EXPECT_FALSE(desktop::renameNoReplace(n("folder"), n("empty")))
        << "an empty folder is an existing name too";
    QFile b(f + "b.jpg");
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), QByteArray("B"));
    EXPECT_TRUE(QDir(f + "folder").exists());
    EXPECT_TRUE(desktop::renameNoReplace(n("a.jpg"), n("c.jpg")));
    EXPECT_TRUE(QFile::exists(f + "c.jpg"));
    EXPECT_FALSE(QFile::exists(f + "a.jpg"));
}

TEST(Desktop, NamesThatAreNoUtf8GoToTheTrashWithTheirBytes) {
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    qputenv("XDG_DATA_HOME", root + "/data");
    // These bytes are not valid UTF-8, so the test keeps every path as a byte array and uses POSIX
    // calls where a QString would lose the name.
    const QByteArray name = "caf\xe9 \xff.jpg"; // Latin-1 bytes
    // The same name is trashed twice, with different contents each time, to force a clash in the
    // trash.
    for (const char* content : {"first", "second"}) {
        const int fd = ::open((root + '/' + name).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, content, strlen(content)), ssize_t(strlen(content)));
        ::close(fd);
        EXPECT_TRUE(desktop::moveToTrash(root + '/' + name));
        EXPECT_FALSE(desktop::exists(root + '/' + name));
    }
    const QByteArray trash = root + "/data/Trash/";
    // The second item of the same name gets a name of its own; both restore to the file.
    for (const QByteArray& trashed : {name, name + ".2"}) {
        EXPECT_TRUE(desktop::isRegularFile(trash + "files/" + trashed)) << trashed.toHex().data();
        // QFile cannot carry the name's bytes: open by descriptor.
        QFile info;
        const int fd = ::open((trash + "info/" + trashed + ".trashinfo").constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(info.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        const QList<QByteArray> lines = info.readAll().split('\n');
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.at(0), "[Trash Info]");
        ASSERT_TRUE(lines.at(1).startsWith("Path="));
        const QByteArray uri = "file://" + lines.at(1).mid(5);
        g_autofree gchar* restored = g_filename_from_uri(uri.constData(), nullptr, nullptr);
        EXPECT_EQ(QByteArray(restored), root + '/' + name);
        // Only the "DeletionDate=" key and the first digit of a year beginning with 2 are checked,
        // not the exact time.
        EXPECT_TRUE(lines.at(2).startsWith("DeletionDate=2")) << lines.at(2).data();
    }
    // A source that does not exist makes moveToTrash return false.
    EXPECT_FALSE(desktop::moveToTrash(root + "/gone\xff.jpg")) << "nothing to move";
}

TEST(Desktop, TrashingALinkedFolderLeavesWhatItPointsTo) {
    QTemporaryDir dir;
    const QString f = dir.path() + u'/';
    qputenv("XDG_DATA_HOME", QFile::encodeName(f + "data"));
    writeFile(f + "outside/keep.jpg");
    QDir().mkpath(f + "kind");
    // kind/User is a symbolic link to the outside folder. The checks that follow require the link
    // itself to be moved to the trash, with the target and its contents left in place.
    ASSERT_TRUE(QFile::link(f + "outside", f + "kind/User"));
    writeFile(f + "kind/Real/x.jpg");
    EXPECT_TRUE(desktop::moveToTrash(QFile::encodeName(f + "kind/User")));
    EXPECT_TRUE(QFile::exists(f + "outside/keep.jpg"));
    EXPECT_TRUE(QFileInfo(f + "data/Trash/files/User").isSymLink());
    EXPECT_TRUE(desktop::moveToTrash(QFile::encodeName(f + "kind/Real")));
    EXPECT_FALSE(QFileInfo::exists(f + "kind/Real"));
    EXPECT_TRUE(QFile::exists(f + "data/Trash/files/Real/x.jpg"));
}

namespace {

// Reads a trash record as a file manager does: three lines, Path percent-decoded to the
// original bytes (relative paths below the trash's top directory).
struct TrashRecord {
    QList<QByteArray> lines;
    QByteArray path;
};

// Opens the record by descriptor because its name may not be UTF-8. If the open fails, the record
// comes back with no lines and an empty path. An absolute Path is kept as it is, while a relative
// one is joined onto topDir.
TrashRecord readTrashRecord(const QByteArray& infoFile, const QByteArray& topDir) {
    TrashRecord record;
    QFile info;
    const int fd = ::open(infoFile.constData(), O_RDONLY);
    if (fd < 0 || !info.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return record;
    record.lines = info.readAll().split('\n');
    if (record.lines.size() > 1 && record.lines.at(1).startsWith("Path=")) {
        const QByteArray value = record.lines.at(1).mid(5);
        g_autofree gchar* bytes = g_uri_unescape_string(value.constData(), nullptr);
        // If unescaping yields null, path stays empty and the caller's comparison with the file's
        // path fails.
        if (bytes)
            record.path = value.startsWith('/') ? QByteArray(bytes) : topDir + '/' + bytes;
    }
    return record;
}

// The entry names of a folder as bytes (QDir would lose names that are no UTF-8).
QSet<QByteArray> nativeEntries(const QByteArray& folder) {
    QSet<QByteArray> names;
    // A folder that cannot be opened gives an empty set, which is what the first snapshot of a
    // trash info folder that does not exist yet should be.
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir))
            if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
                names << QByteArray(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

} // namespace

// Each name is trashed from a folder in the user's data tree (the home trash) and, where the
// machine has a second file system at hand (/dev/shm), from there (its own top-directory
// trash); its record must lead back to exactly the bytes it had.
TEST(Desktop, TrashRecordsOfAwkwardNamesLeadBackToTheFile) {
    // The names cover a literal percent escape, a bare '%', URI-reserved characters, control
    // bytes, Latin-1 bytes and multi-byte UTF-8.
    const QByteArray names[] = {"del%20pct.avi",        "new\nline.avi",    "100% sure.jpg",
                                "hash #?&=+;.jpg",      "caf\xe9 \xff.jpg", "tab\tand\rcr.bmp",
                                "\xe2\x82\xac euro.jpg"};
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray data = QFile::encodeName(home.path()) + "/data";
    qputenv("XDG_DATA_HOME", data);
    struct Place {
        QByteArray folder, trash, topDir;
    };
    QList<Place> places{{QFile::encodeName(home.path()) + "/videos", data + "/Trash", ""}};
    // The /dev/shm place is used only when it sits on a different device from home. In that case
    // the record is expected in /dev/shm/.Trash-<uid>, with a Path relative to /dev/shm.
    QTemporaryDir other(QStringLiteral("/dev/shm/kavori-trash-XXXXXX"));
    struct stat homeInfo {
    }, otherInfo{};
    if (other.isValid() && ::stat(QFile::encodeName(home.path()).constData(), &homeInfo) == 0 &&
        ::stat(QFile::encodeName(other.path()).constData(), &otherInfo) == 0 &&
        homeInfo.st_dev != otherInfo.st_dev)
        places.append({QFile::encodeName(other.path()),
                       "/dev/shm/.Trash-" + QByteArray::number(::getuid()), "/dev/shm"});
    QList<QByteArray> madeInOther;

    for (const Place& place : places) {
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(place.folder)));
        for (const QByteArray& name : names) {
            const QByteArray file = place.folder + '/' + name;
            const int fd = ::open(file.constData(), O_CREAT | O_WRONLY, 0644);
            ASSERT_GE(fd, 0) << name.toHex().data();
            ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), name.size());
            ::close(fd);
            const QSet<QByteArray> before = nativeEntries(place.trash + "/info");
            ASSERT_TRUE(desktop::moveToTrash(file)) << name.toHex().data();
            EXPECT_FALSE(desktop::exists(file));
            // The record made for this file: the one info file that was not there before.
            QByteArray infoName;
            // The new record is the info entry missing from the earlier snapshot, which finds it
            // whatever unique name the trash gave it.
            for (const QByteArray& entry : nativeEntries(place.trash + "/info"))
                if (!before.contains(entry))
                    infoName = entry;
            ASSERT_TRUE(infoName.endsWith(".trashinfo")) << name.toHex().data();
            // chopped(10) removes ".trashinfo", which is exactly 10 characters, leaving the
            // trashed file's name.
            const QByteArray trashed = place.trash + "/files/" + infoName.chopped(10);
            if (!place.topDir.isEmpty())
                madeInOther << trashed << place.trash + "/info/" + infoName;
            EXPECT_TRUE(desktop::isRegularFile(trashed)) << name.toHex().data();

            const TrashRecord record =
                readTrashRecord(place.trash + "/info/" + infoName, place.topDir);
            // A record of three lines, each ending in a line break, splits into 4 items, the last
            // of them empty.
            ASSERT_EQ(record.lines.size(), 4)
                << "three lines and the last line break: " << name.toHex().data();
            EXPECT_EQ(record.lines.at(0), "[Trash Info]");
            EXPECT_EQ(record.path, file) << name.toHex().data();
            // Every byte of the Path line must lie strictly between space and DEL, so newlines,
            // tabs and bytes of 128 or above must appear percent-encoded whether char is signed or
            // unsigned.
            for (char c : record.lines.at(1))
                EXPECT_TRUE(c > ' ' && c < 127)
                    << "Path is percent-encoded: " << record.lines.at(1).toHex().data();
            EXPECT_TRUE(record.lines.at(2).startsWith("DeletionDate=2"));
            EXPECT_TRUE(record.lines.at(3).isEmpty());
        }
    }
    for (const QByteArray& made : madeInOther)
        ::unlink(made.constData());
}

TEST(Desktop, ClipboardPayloadReadsBackAsAFileManagerReadsIt) {
    QTemporaryDir dir;
    const QByteArray f = QFile::encodeName(dir.path()) + '/';
    // The paths contain a space, quotes, '#', '%', '?', a newline and a Latin-1 byte.
    const QList<QByteArray> files = {f + "pic 1.jpg", f + "clip \"q\" #%?.avi", f + "new\nline.jpg",
                                     f + "caf\xe9.jpg"};
    std::unique_ptr<QMimeData> data(desktop::fileListMimeData(files));
    ASSERT_TRUE(data);

    const QByteArray uriList = data->data(QStringLiteral("text/uri-list"));
    EXPECT_TRUE(uriList.endsWith("\r\n"));
    EXPECT_EQ(filesOfUris(uriList.split('\n')), files);
    for (const QByteArray& line : uriList.split('\n'))
        for (char c : line.trimmed())
            EXPECT_TRUE(c > ' ' && c < 127) << "URIs are percent-encoded: " << line.constData();

    // The GNOME format is the word "copy" on the first line, followed by one URI per line.
    const QList<QByteArray> gnome =
        data->data(QStringLiteral("x-special/gnome-copied-files")).split('\n');
    ASSERT_FALSE(gnome.isEmpty());
    EXPECT_EQ(gnome.first(), QByteArray("copy"));
    EXPECT_EQ(filesOfUris(gnome.mid(1)), files);

    const QByteArray effect = data->data(QLatin1String(desktop::kPreferredDropEffect));
    // The preferred drop effect must be exactly 4 bytes, read as a little-endian 32-bit value
    // equal to 1.
    ASSERT_EQ(effect.size(), 4);
    EXPECT_EQ(qFromLittleEndian<quint32>(effect.constData()), 1u);
    EXPECT_TRUE(data->text().startsWith(QFile::decodeName(files.first())));

    // On the application's clipboard the formats survive as they are.
    ASSERT_TRUE(desktop::putFilesOnClipboard(files.mid(0, 1)));
    const QMimeData* pasted = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(filesOfUris(pasted->data(QStringLiteral("text/uri-list")).split('\n')),
              files.mid(0, 1));
    EXPECT_FALSE(desktop::putFilesOnClipboard({}));
}
