#include "library/FolderScan.h"

#include "library/CapturedFiles.h"

#include <QFile>
#include <dirent.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_set>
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
    return name.left(qMax(0, int(name.size()) - 4));
}

// FileKindOf on the bytes: the kinds' endings are ASCII, so the last four characters of
// a matching name are its last four bytes.
FileKind kindOf(const QByteArray& name) {
    if (name.size() < 4)
        return FileKind::Other;
    const char* ending = name.constData() + name.size() - 4;
    for (const char* image : {".jpg", ".bmp"})
        if (qstrnicmp(ending, image, 4) == 0)
            return FileKind::Image;
    for (const char* video : {".avi", ".wmv", ".mpg", ".asf"})
        if (qstrnicmp(ending, video, 4) == 0)
            return FileKind::Video;
    return FileKind::Other;
}

// The folder's names, looked up without building a string per question.
class NameSet {
public:
    // Only names with an ending of a kind are ever asked for.
    explicit NameSet(const std::vector<Entry>& entries) {
        m_names.reserve(entries.size());
        for (const Entry& entry : entries)
            if (kindOf(entry.name) != FileKind::Other)
                m_names.emplace(entry.name.constData(), size_t(entry.name.size()));
    }
    // Whether the name less its last four characters, plus ending, is in the folder.
    bool hasWithEnding(const QByteArray& name, const char* ending) {
        const size_t base = size_t(qMax(0, int(name.size()) - 4));
        m_probe.assign(name.constData(), base);
        m_probe.append(ending);
        return m_names.count(std::string_view(m_probe)) != 0;
    }

private:
    std::unordered_set<std::string_view> m_names;
    std::string m_probe;
};

} // namespace

void AddFolderFiles(quint8 filter, const QByteArray& folderIn, bool recursive,
                    QList<ThumbnailItem>& items) {
    QByteArray folder = folderIn;
    if (!folder.endsWith('/'))
        folder += '/';
    std::vector<Entry> entries;
    if (!readFolder(folder, entries))
        return;
    NameSet names(entries);
    items.reserve(items.size() + qsizetype(entries.size()));

    for (const Entry& entry : entries) {
        if (entry.folder) {
            if (recursive)
                AddFolderFiles(filter, folder + entry.name, true, items);
            continue;
        }
        const FileKind kind = kindOf(entry.name);
        if (kind == FileKind::Image && (filter & FilterPictures)) {
            if (names.hasWithEnding(entry.name, ".avi") ||
                names.hasWithEnding(entry.name, ".wmv") ||
                names.hasWithEnding(entry.name, ".asf") || names.hasWithEnding(entry.name, ".mpg"))
                continue;
            ThumbnailItem item;
            item.nativePicture = folder + entry.name;
            item.nativeCaption = entry.name;
            item.caption = QFile::decodeName(entry.name);
            items.append(std::move(item));
        } else if (kind == FileKind::Video && (filter & FilterVideos)) {
            if (!names.hasWithEnding(entry.name, ".jpg"))
                continue;
            const QByteArray poster = lessLastFour(entry.name) + ".jpg";
            ThumbnailItem item;
            item.nativePicture = folder + poster;
            item.nativeCaption = entry.name;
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
