#include "library/FolderScan.h"

#include "library/CapturedFiles.h"

#include <QFile>
#include <QSet>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace {

struct Entry {
    QByteArray name;
    bool folder = false;
};

// d_type says what an entry is without a stat; file systems that do not fill it in get
// an lstat. Links count as what they are (a link is never a folder here).
bool isFolderEntry(const QByteArray& folder, const dirent* entry) {
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_UNKNOWN)
        return false;
    struct stat info {};
    const QByteArray path = folder + entry->d_name;
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool readFolder(const QByteArray& folder, std::vector<Entry>& entries) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        entries.push_back({name, isFolderEntry(folder, entry)});
    }
    ::closedir(dir);
    return true;
}

QByteArray lessLastFour(const QByteArray& name) {
    // The last four characters, as the file kind counts them (".jpg"): ASCII bytes.
    return name.left(qMax(0, int(name.size()) - 4));
}

FileKind kindOf(const QByteArray& name) {
    return FileKindOf(QString::fromLatin1(name.right(4)));
}

} // namespace

void AddFolderFiles(quint8 filter, const QByteArray& folderIn, bool recursive,
                    QList<ThumbnailItem>& items) {
    QByteArray folder = folderIn;
    if (!folder.endsWith('/'))
        folder += '/';
    std::vector<Entry> entries;
    if (!readFolder(folder, entries))
        return;
    QSet<QByteArray> names;
    names.reserve(qsizetype(entries.size()));
    for (const Entry& entry : entries)
        names.insert(entry.name);

    for (const Entry& entry : entries) {
        if (entry.folder) {
            if (recursive)
                AddFolderFiles(filter, folder + entry.name, true, items);
            continue;
        }
        const FileKind kind = kindOf(entry.name);
        if (kind == FileKind::Image && (filter & FilterPictures)) {
            const QByteArray base = lessLastFour(entry.name);
            if (names.contains(base + ".avi") || names.contains(base + ".wmv") ||
                names.contains(base + ".asf") || names.contains(base + ".mpg"))
                continue;
            ThumbnailItem item;
            item.nativePicture = folder + entry.name;
            item.nativeCaption = entry.name;
            item.pictureFile = QFile::decodeName(item.nativePicture);
            item.caption = QFile::decodeName(entry.name);
            items.append(std::move(item));
        } else if (kind == FileKind::Video && (filter & FilterVideos)) {
            const QByteArray poster = lessLastFour(entry.name) + ".jpg";
            if (!names.contains(poster))
                continue;
            ThumbnailItem item;
            item.nativePicture = folder + poster;
            item.nativeCaption = entry.name;
            item.pictureFile = QFile::decodeName(item.nativePicture);
            item.caption = QFile::decodeName(entry.name);
            items.append(std::move(item));
        }
    }
}

int CountFolderEntries(const QByteArray& folder) {
    std::vector<Entry> entries;
    readFolder(folder.endsWith('/') ? folder : folder + '/', entries);
    return int(entries.size());
}

QList<QString> SubFolderNames(const QString& folder) {
    QList<QString> result;
    QByteArray native = QFile::encodeName(folder);
    if (!native.endsWith('/'))
        native += '/';
    std::vector<Entry> entries;
    if (!readFolder(native, entries))
        return result;
    for (const Entry& entry : entries) {
        if (!entry.folder || entry.name.startsWith('.'))
            continue;
        const QString name = QFile::decodeName(entry.name);
        if (QFile::encodeName(name) == entry.name)
            result << name;
    }
    return result;
}
