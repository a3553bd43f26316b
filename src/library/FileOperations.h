#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class MainLibrary;

// Open, copy, delete and rename of the files the thumbnail view shows. The file of an item
// is the folder of its picture + its caption; a video's picture is its poster, which goes
// along with it (copied after it, deleted with it, renamed with it). Deleted files go to
// the desktop's trash. A rename stays in its folder, keeps the file's kind and never
// replaces a file; a video whose poster cannot follow keeps its old name. UI thread.
class FileOperations {
public:
    explicit FileOperations(MainLibrary& library) : FLibrary(library) {}

    void OpenSelected();
    void CopySelected();
    void DeleteSelectedFiles();
    void RenameCurrentFile();

    // The file an item stands for (native bytes, and as text).
    QByteArray ItemFile(int index) const;
    QString ItemFileName(int index) const;
    // The name a file gets when the user types a new one: as typed when it ends like the
    // file's kind, else with the file's own ending added ("trip" for "holiday.avi" is
    // "trip.avi"). Nothing for a name that would leave the folder, hide the file or its
    // poster (a leading dot), or give it the other kind's ending.
    static std::optional<QString> NameForRename(const QString& oldName, const QString& typed);
    // The files CopySelected puts on the clipboard, in order.
    QList<QByteArray> SelectedFilesForCopy() const;

private:
    MainLibrary& FLibrary;
};
