/*
 * Drives rename, delete, copy and the filter buttons of the main window's file view against real
 * files in the Other Devices Default folder. Each test checks both the disk and the captions the
 * view lists. A video with a same-named .jpg beside it is listed once, with that .jpg as its
 * picture, so each action must carry the poster along with the video or refuse the whole step. The
 * anonymous helpers find and select items by caption, and open() builds the window and shows the
 * folder the tests write into. Dialog answers come from script.answers, and shown messages gather
 * in script.messages.
 */
#include "LibraryFixture.h"
#include "library/CapturedFiles.h"
#include "library/FileOperations.h"
#include "platform/desktop/FileClipboard.h"
#include "platform/desktop/FileSystem.h"
#include "platform/widgets/PictureButton.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>
#include <glib.h>

namespace {

// Searches the items in order and returns -1 when no caption matches; the tests use -1 to tell
// that an item left the view.
int indexOf(ThumbnailView& view, const QString& caption) {
    for (int i = 0; i < view.count(); ++i)
        if (view.caption(i) == caption)
            return i;
    return -1;
}

// Clears first so that only the given captions end up selected. An unknown caption fails the test
// through ASSERT_GE, which returns from this helper and leaves later captions unselected.
void select(ThumbnailView& view, const QStringList& captions) {
    view.clearSelection();
    for (const QString& caption : captions) {
        const int index = indexOf(view, caption);
        ASSERT_GE(index, 0) << qPrintable(caption);
        // Select, unlike ClearAndSelect, adds each item to the selection while moving the current
        // index, so one action can get several items.
        view.selectionModel()->setCurrentIndex(view.model()->index(index, 0),
                                               QItemSelectionModel::Select);
    }
}

} // namespace

class FilesTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // Every test writes its files here before open(), so the first fill of the view lists
        // them.
        folder = storage + "OtherDevices/Default/";
    }
    TfrmMain& open() {
        TfrmMain& w = create();
        w.ActionOtherDeviceCapture->trigger();
        // Entry 1 of the folder list is the one whose files the tests write under folder.
        w.cmbPath->setCurrentIndex(1);
        return w;
    }
    QString folder;
};

TEST_F(FilesTest, RenamingAVideoTakesItsPosterAlong) {
    writeFile(folder + "clip.avi", "video");
    writeJpeg(folder + "clip.jpg");
    TfrmMain& w = open();
    select(view(), {"clip.avi"});
    // The rename dialog takes this answer. The poster clip.jpg must follow under the new base
    // name, becoming holiday.jpg.
    script.answers = {"holiday.avi"};
    w.ActionRename->trigger();
    EXPECT_TRUE(script.messages.isEmpty());
    EXPECT_TRUE(QFile::exists(folder + "holiday.avi"));
    EXPECT_TRUE(QFile::exists(folder + "holiday.jpg"));
    EXPECT_FALSE(QFile::exists(folder + "clip.avi"));
    EXPECT_FALSE(QFile::exists(folder + "clip.jpg"));
    EXPECT_EQ(captions(), QStringList{"holiday.avi"});
    EXPECT_EQ(view().pictureFile(0), folder + "holiday.jpg");
}

TEST_F(FilesTest, RenameRefusals) {
    writeFile(folder + "clip.avi", "video");
    writeJpeg(folder + "clip.jpg");
    writeJpeg(folder + "taken.jpg");
    writeJpeg(folder + "pic.jpg");
    writeFile(folder + "other.avi", "other video");
    // Each row must end in the "Rename Failed!" warning with its item still listed. The last row
    // shows that a video is refused when the poster's new name is taken, even though the video's
    // own new name is free.
    const struct {
        const char* item;
        const char* newName;
        const char* why;
    } cases[] = {
        {"pic.jpg", "taken.jpg", "onto an existing file"},
        {"pic.jpg", "../pic.jpg", "out of its folder"},
        {"pic.jpg", "sub/pic.jpg", "with a separator"},
        {"pic.jpg", "..", "dot-dot"},
        {"clip.avi", "other.avi", "a video onto an existing file"},
        {"clip.avi", "taken.avi", "a video whose poster cannot follow (taken.jpg exists)"},
    };
    TfrmMain& w = open();
    for (const auto& c : cases) {
        select(view(), {QString::fromUtf8(c.item)});
        script.answers = {QString::fromUtf8(c.newName)};
        // Cleared per row so that each expectation sees only the message this rename produced.
        script.messages.clear();
        w.ActionRename->trigger();
        EXPECT_EQ(script.messages, QStringList{"Rename Failed!"}) << c.why;
        EXPECT_NE(indexOf(view(), QString::fromUtf8(c.item)), -1) << c.why;
    }
    // Everything is where it was; the undone video still has its poster.
    for (const char* name : {"clip.avi", "clip.jpg", "taken.jpg", "pic.jpg", "other.avi"})
        EXPECT_TRUE(QFile::exists(folder + name)) << name;
    EXPECT_FALSE(QFile::exists(folder + "taken.avi"));
    // A rename to "../pic.jpg" would have landed one folder up, so nothing may be there.
    EXPECT_FALSE(QFile::exists(storage + "OtherDevices/pic.jpg"));
    // The refused rename onto other.avi left its bytes untouched, so nothing was overwritten.
    QFile other(folder + "other.avi");
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("other video"));

    // Cancelled, or the same name in other letter case: nothing at all.
    select(view(), {"pic.jpg"});
    script.messages.clear();
    // Neither a cancelled dialog nor a name that differs only in letter case may change a file or
    // show a message.
    script.answers = {"<cancel>"};
    w.ActionRename->trigger();
    script.answers = {"PIC.JPG"};
    w.ActionRename->trigger();
    EXPECT_TRUE(script.messages.isEmpty());
    EXPECT_TRUE(QFile::exists(folder + "pic.jpg"));
}

// A rename keeps what the file is: a name typed without its ending keeps the old one, and a
// name that would hide the file or its poster, or make it the other kind, is refused.
TEST_F(FilesTest, RenameKeepsTheKindOfTheFile) {
    // The rows run in order on one window, and later rows depend on earlier ones. The first row
    // creates trip.avi, which the last row uses. movie.mpg is first refused and then renamed.
    // Typed names without a known ending take the old one, as "shot.2026" becomes "shot.2026.bmp".
    // A leading dot or a change of kind is refused.
    const struct {
        const char* item;
        const char* typed;
        const char* result; // nullptr: refused with the rename-failed warning
    } cases[] = {
        {"holiday.avi", "trip", "trip.avi"},
        {"pic.jpg", "sunset", "sunset.jpg"},
        {"shot.bmp", "shot.2026", "shot.2026.bmp"},
        {"old.avi", "new.wmv", "new.wmv"},
        {"cam.wmv", "cam.mov", "cam.mov.wmv"},
        {"a.jpg", "b.JPG", "b.JPG"},
        {"hide.avi", ".avi", nullptr},
        {"hide.avi", ".trip", nullptr},
        {"hide.avi", ".trip.avi", nullptr},
        {"still.jpg", ".still", nullptr},
        {"still.jpg", "movie.avi", nullptr},
        {"movie.mpg", "movie.bmp", nullptr},
        {"movie.mpg", "film.mkv", "film.mkv"}, // MP4 and Matroska are videos too
        {"trip.avi", "TRIP", nullptr},         // its own name: nothing happens, nothing is said
    };
    // Each video gets a poster of the same base name. left(len - 4) strips the four-character
    // ending, as "holiday.avi" gives "holiday.jpg".
    for (const char* video : {"holiday.avi", "old.avi", "cam.wmv", "hide.avi", "movie.mpg"}) {
        writeFile(folder + video, "video");
        writeJpeg(folder + QString::fromUtf8(video).left(int(strlen(video)) - 4) + ".jpg");
    }
    for (const char* picture : {"pic.jpg", "shot.bmp", "a.jpg", "still.jpg"})
        writeJpeg(folder + picture);
    TfrmMain& w = open();
    for (const auto& c : cases) {
        const QString item = QString::fromUtf8(c.item);
        // The kind is taken before the rename, because the poster checks below depend on the
        // original item.
        const bool video = FileKindOf(item) == FileKind::Video;
        select(view(), {item});
        script.answers = {QString::fromUtf8(c.typed)};
        script.messages.clear();
        // The snapshot includes hidden files, so a refused rename proves it created nothing, not
        // even a dot-file.
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        w.ActionRename->trigger();
        if (!c.result) {
            EXPECT_EQ(script.messages,
                      qstrcmp(c.typed, "TRIP") == 0 ? QStringList() : QStringList{"Rename Failed!"})
                << c.item << " -> " << c.typed;
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before)
                << c.item << " -> " << c.typed;
            EXPECT_NE(indexOf(view(), item), -1) << c.item << " -> " << c.typed;
            continue;
        }
        const QString result = QString::fromUtf8(c.result);
        EXPECT_TRUE(script.messages.isEmpty()) << c.item << " -> " << c.typed;
        EXPECT_TRUE(QFile::exists(folder + result)) << c.item << " -> " << c.typed;
        EXPECT_FALSE(QFile::exists(folder + item)) << c.item << " -> " << c.typed;
        const int index = indexOf(view(), result);
        ASSERT_NE(index, -1) << c.item << " -> " << c.typed;
        if (video) {
            // The poster follows the new name with its ending stripped: "film.mkv" expects
            // film.jpg, and "cam.mov.wmv" expects cam.mov.jpg.
            const QString poster = folder + result.left(result.size() - 4) + ".jpg";
            EXPECT_TRUE(QFile::exists(poster)) << c.item << " -> " << c.typed;
            EXPECT_EQ(view().pictureFile(index), poster);
        } else {
            EXPECT_EQ(view().pictureFile(index), folder + result);
        }
    }
    // Nothing went out of sight: a refill lists every file under its new name.
    const QStringList shown = captions();
    // The captions before and after the refill are compared sorted, since the refill may list in
    // another order.
    w.ActionRefresh->trigger();
    QStringList refilled = captions();
    QStringList expected = shown;
    refilled.sort();
    expected.sort();
    EXPECT_EQ(refilled, expected);
    // Five videos and four pictures give 9 items, as the posters are not listed on their own.
    EXPECT_EQ(refilled.size(), 9);
    // No file on disk starts with a dot, so none of the refused hiding renames left a hidden file.
    EXPECT_TRUE(QDir(folder)
                    .entryList(QDir::Hidden | QDir::Files)
                    .filter(QRegularExpression("^\\."))
                    .isEmpty());
}

TEST_F(FilesTest, DeleteGoesToTheTrashVideosWithTheirPosters) {
    writeFile(folder + "clip.avi", "video");
    writeJpeg(folder + "clip.jpg");
    writeJpeg(folder + "a.jpg");
    writeJpeg(folder + "locked.jpg");
    writeJpeg(folder + "b.jpg");
    // chattr +i makes the file immutable, so deleting it fails. The undeletable case runs only if
    // the tool exists and the lock succeeds.
    const QString chattr = testsupport::findTool("chattr");
    const bool locked =
        !chattr.isEmpty() && QProcess::execute(chattr, {"+i", folder + "locked.jpg"}) == 0;
    TfrmMain& w = open();
    select(view(), {"a.jpg", "clip.avi", "locked.jpg", "b.jpg"});
    w.ActionDelete->trigger();
    // The file is unlocked right after the action, so it is removable again whatever the checks
    // find.
    if (locked)
        QProcess::execute(chattr, {"-i", folder + "locked.jpg"});
    // clip.jpg is in the trash although it was never selected, because it went with its video.
    EXPECT_EQ(trashed(), (QStringList{"a.jpg", "b.jpg", "clip.avi", "clip.jpg"}));
    EXPECT_FALSE(QFile::exists(folder + "clip.jpg")) << "the poster went with its video";
    if (locked) {
        EXPECT_EQ(captions(), QStringList{"locked.jpg"}) << "the undeletable file keeps its item";
        EXPECT_TRUE(QFile::exists(folder + "locked.jpg"));
    } else {
        // When no lock was possible, the test fails loudly instead of passing without the
        // undeletable case.
        ADD_FAILURE() << "chattr could not lock a file here; the undeletable case was not run";
    }
}

TEST_F(FilesTest, DeleteOfANameThatIsNoUtf8TakesItsPosterAlong) {
    // The name is built from raw bytes and renamed through the C library, so the file on disk
    // carries exactly those bytes.
    const QByteArray base = QFile::encodeName(folder) + "f\xeate";
    writeJpeg(folder + "poster.jpg");
    writeFile(folder + "clip.avi", "video");
    ASSERT_EQ(::rename(QFile::encodeName(folder + "clip.avi").constData(), base + ".avi"), 0);
    ASSERT_EQ(::rename(QFile::encodeName(folder + "poster.jpg").constData(), base + ".jpg"), 0);
    TfrmMain& w = open();
    ASSERT_EQ(captions().size(), 1) << "the poster is not listed as a picture";
    view().selectOnly(0);
    w.ActionDelete->trigger();
    EXPECT_TRUE(captions().isEmpty());
    EXPECT_FALSE(desktop::exists(base + ".avi"));
    EXPECT_FALSE(desktop::exists(base + ".jpg"));
    // The trash entries keep the same raw bytes under the data home's Trash/files.
    const QByteArray trash = QFile::encodeName(dataHome) + "/Trash/files/f\xeate";
    EXPECT_TRUE(desktop::isRegularFile(trash + ".avi"));
    EXPECT_TRUE(desktop::isRegularFile(trash + ".jpg"));
}

TEST_F(FilesTest, DeleteOfAPictureKeepsOtherFilesAndAFileGoneMeanwhileKeepsItsItem) {
    writeJpeg(folder + "a.jpg");
    writeFile(folder + "a.txt");
    writeJpeg(folder + "gone.jpg");
    TfrmMain& w = open();
    // gone.jpg is still listed, so deleting it fails while a.jpg goes, and its item stays. a.txt
    // is not a picture and must be untouched.
    QFile::remove(folder + "gone.jpg"); // removed by another program while listed
    select(view(), {"gone.jpg", "a.jpg"});
    w.ActionDelete->trigger();
    EXPECT_EQ(trashed(), QStringList{"a.jpg"});
    EXPECT_TRUE(QFile::exists(folder + "a.txt"));
    EXPECT_EQ(captions(), QStringList{"gone.jpg"});
}

TEST_F(FilesTest, CopyPutsPictureVideoAndPosterInSelectionOrder) {
    writeFile(folder + "clip 1.avi", "video");
    writeJpeg(folder + "clip 1.jpg");
    writeJpeg(folder + "b.jpg");
    writeJpeg(folder + "a.jpg");
    TfrmMain& w = open();
    select(view(), {"b.jpg", "clip 1.avi"});
    w.ActionCopy->trigger();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    QList<QByteArray> files;
    // The first line of the clipboard format is the operation, and each following line is a file
    // URI, so mid(1) skips the operation.
    for (const QByteArray& line : data->data("x-special/gnome-copied-files").split('\n').mid(1)) {
        // g_filename_from_uri turns each URI back into native bytes, undoing the escaped space in
        // "clip 1". "<bad>" marks a line that is not a file URI, so the comparison shows it.
        gchar* file = g_filename_from_uri(line.constData(), nullptr, nullptr);
        files << QByteArray(file ? file : "<bad>");
        g_free(file);
    }
    // The files come in selection order, and the poster comes right after its video.
    EXPECT_EQ(files, (QList<QByteArray>{QFile::encodeName(folder + "b.jpg"),
                                        QFile::encodeName(folder + "clip 1.avi"),
                                        QFile::encodeName(folder + "clip 1.jpg")}));
}

TEST_F(FilesTest, FilterButtonsAndRefresh) {
    writeFile(folder + "clip.avi", "video");
    writeJpeg(folder + "clip.jpg");
    writeJpeg(folder + "a.jpg");
    TfrmMain& w = open();
    EXPECT_EQ(captions().size(), 2);
    w.btnShowVideo->click();
    EXPECT_EQ(captions(), QStringList{"clip.avi"});
    // Filter 2 is the video filter. The active filter's button is disabled, and the others stay
    // enabled.
    EXPECT_EQ(GlobalVars.State(Mode::OD).Filter, 2);
    EXPECT_FALSE(w.btnShowVideo->isEnabled());
    EXPECT_TRUE(w.btnShowImage->isEnabled());
    w.btnShowImage->click();
    EXPECT_EQ(captions(), QStringList{"a.jpg"});
    writeJpeg(folder + "new.jpg");
    // The refresh keeps the picture filter, so the new new.jpg joins a.jpg. Show all then adds
    // clip.avi.
    w.ActionRefresh->trigger();
    EXPECT_EQ(captions().size(), 2);
    w.btnShowAll->click();
    EXPECT_EQ(captions().size(), 3);
}

TEST_F(FilesTest, DeleteMakesTheHomeTrashWhenTheDataFolderIsMissing) {
    const QString missing = dataHome + "/fresh/share";
    // XDG_DATA_HOME now names a folder that does not exist, so the delete must create Trash/files
    // and Trash/info under it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(missing));
    writeJpeg(folder + "a.jpg");
    TfrmMain& w = open();
    select(view(), {"a.jpg"});
    w.ActionDelete->trigger();
    EXPECT_TRUE(QFile::exists(missing + "/Trash/files/a.jpg"));
    EXPECT_TRUE(QFile::exists(missing + "/Trash/info/a.jpg.trashinfo"));
    // Nothing may land relative to the working folder.
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/files/a.jpg"));
    EXPECT_TRUE(captions().isEmpty());
}
