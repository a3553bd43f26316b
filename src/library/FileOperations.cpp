/*
 * Carries out the library's file actions on items of FLibrary's thumbnail view. ItemFile turns an
 * item into a native path, and each action then goes through the desktop helpers. For a video
 * item, its nativePicture is the poster: copy adds it after the video, delete trashes it after the
 * video, and rename moves it after the video. A failed poster rename undoes the video's rename. A
 * rename is checked by NameForRename, goes through renameNoReplace, and updates the item only
 * after the disk succeeded.
 */
#include "library/FileOperations.h"

#include "lang/ResStr.h"
#include "library/CapturedFiles.h"
#include "library/MainLibrary.h"
#include "platform/desktop/DesktopOpen.h"
#include "platform/desktop/FileClipboard.h"
#include "platform/desktop/FileSystem.h"
#include "platform/widgets/ThumbnailView.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A video's poster: its name with the last four characters replaced by ".jpg" (ASCII).
QByteArray posterOf(const QByteArray& video) {
    // Works on bytes: "/v/a.avi" gives "/v/a.jpg". A path shorter than four bytes yields just
    // ".jpg".
    return video.left(qMax(0, int(video.size()) - 4)) + ".jpg";
}

} // namespace

// Examples for "holiday.avi": "trip.MP4" stays as typed, "trip" becomes "trip.avi", "trip.txt"
// becomes "trip.txt.avi", and "trip.jpg" gives nothing. An old name of kind Other, a leading dot,
// or a name desktop::isPlainEntryName rejects also gives nothing.
std::optional<QString> FileOperations::NameForRename(const QString& oldName, const QString& typed) {
    const FileKind kind = FileKindOf(oldName);
    if (kind == FileKind::Other || !desktop::isPlainEntryName(typed) || typed.startsWith(u'.'))
        return std::nullopt;
    const FileKind typedKind = FileKindOf(typed);
    if (typedKind == kind)
        return typed;
    // Another kind's ending would make a picture a video or the other way round.
    if (typedKind != FileKind::Other)
        return std::nullopt;
    // Without an ending of its kind the file would drop out of the view, and a video's
    // poster (the name less four characters, + ".jpg") would lose its base name.
    return typed + oldName.right(4);
}

QByteArray FileOperations::ItemFile(int index) const {
    const ThumbnailView* view = FLibrary.imvViewer;
    // An index outside the view gives an empty path.
    if (index < 0 || index >= view->count())
        return QByteArray();
    const ThumbnailItem& item = view->item(index);
    return desktop::folderOf(item.nativePicture) + item.nativeCaption;
}

QString FileOperations::ItemFileName(int index) const {
    return QFile::decodeName(ItemFile(index));
}

void FileOperations::OpenSelected() {
    for (int index : FLibrary.imvViewer->selectedItems())
        desktop::openUserFile(ItemFile(index));
}

QList<QByteArray> FileOperations::SelectedFilesForCopy() const {
    QList<QByteArray> files;
    const ThumbnailView* view = FLibrary.imvViewer;
    // Keeps selection order: each image's path, or each video's path followed at once by its
    // picture. Other files are skipped.
    for (int index : view->selectedItems()) {
        const QByteArray path = ItemFile(index);
        switch (FileKindOf(view->caption(index))) {
        case FileKind::Image:
            files << path;
            break;
        case FileKind::Video:
            files << path << view->item(index).nativePicture;
            break;
        case FileKind::Other:
            break;
        }
    }
    return files;
}

void FileOperations::CopySelected() {
    const QList<QByteArray> files = SelectedFilesForCopy();
    if (!files.isEmpty())
        desktop::putFilesOnClipboard(files);
}

void FileOperations::DeleteSelectedFiles() {
    ThumbnailView* view = FLibrary.imvViewer;
    // Ids are collected first because removeItem shifts the indexes. Each id is looked up again,
    // and one no longer in the view is skipped.
    QList<quint64> ids;
    for (int index : view->selectedItems())
        ids << view->itemId(index);
    for (quint64 id : ids) {
        const int index = view->indexOfId(id);
        if (index < 0)
            continue;
        const QByteArray path = ItemFile(index);
        const bool video = FileKindOf(view->caption(index)) == FileKind::Video;
        if (!desktop::moveToTrash(path))
            continue; // the item stays; so does a video's poster
        view->removeItem(index);
        // The poster name is derived from the video path rather than taken from the item. It is
        // trashed only if it exists, and a failure there is not reported.
        if (video && desktop::exists(posterOf(path)))
            desktop::moveToTrash(posterOf(path));
    }
}

void FileOperations::RenameCurrentFile() {
    ThumbnailView* view = FLibrary.imvViewer;
    const int index = view->currentItem();
    if (index < 0)
        return;
    const QString oldName = view->caption(index);
    const QByteArray path = ItemFile(index);
    const std::optional<QString> answer = FLibrary.prompts().rename(oldName);
    // A cancelled prompt, or a name equal to the old one ignoring case, ends the rename silently.
    if (!answer || answer->compare(oldName, Qt::CaseInsensitive) == 0)
        return;
    auto failed = [this] {
        FLibrary.prompts().warning(MSG_RENAME_RENAMEFAILED, MSG_APPLICATION_WARNING);
    };
    const FileKind kind = FileKindOf(oldName);
    // A file of kind Other is left alone without a warning, even though the prompt has already
    // been shown.
    if (kind == FileKind::Other)
        return;
    const std::optional<QString> renamed = NameForRename(oldName, *answer);
    if (!renamed) {
        failed();
        return;
    }
    const QString newName = *renamed;
    // The appended ending can give back the old name: typing "holiday" for "holiday.avi" yields
    // "holiday.avi", so nothing is renamed.
    if (newName.compare(oldName, Qt::CaseInsensitive) == 0)
        return;
    // The target is built in the file's own folder, so a rename never moves a file elsewhere.
    const QByteArray target = desktop::folderOf(path) + QFile::encodeName(newName);
    if (kind == FileKind::Image) {
        if (!desktop::renameNoReplace(path, target)) {
            failed();
            return;
        }
        // An image is its own picture, so the item's picture and caption both take the new name.
        view->setNativeNames(index, target, QFile::encodeName(newName));
        return;
    }
    // A video and its poster move together or not at all.
    const QByteArray poster = view->item(index).nativePicture;
    // The poster follows the new video name: target "trip.avi" gives "trip.jpg".
    const QByteArray posterTarget = posterOf(target);
    if (!desktop::renameNoReplace(path, target)) {
        failed();
        return;
    }
    if (!desktop::renameNoReplace(poster, posterTarget)) {
        // Moves the video back to its old name so video and poster keep matching names. The result
        // of this rename is not checked.
        desktop::renameNoReplace(target, path);
        failed();
        return;
    }
    // The item's picture becomes the moved poster and its caption the new video name.
    view->setNativeNames(index, posterTarget, QFile::encodeName(newName));
}
