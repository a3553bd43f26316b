#include "library/FolderScan.h"

#include "library/CapturedFiles.h"

#include <QFile>
#include <QHash>
#include <QtEndian>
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

// The last four bytes of a name as one number, the first byte lowest.
constexpr quint32 tag(const char (&ending)[5]) {
    return quint32(uchar(ending[0])) | quint32(uchar(ending[1])) << 8 |
           quint32(uchar(ending[2])) << 16 | quint32(uchar(ending[3])) << 24;
}

quint32 lastFour(const QByteArray& name) {
    return qFromLittleEndian<quint32>(name.constData() + name.size() - 4);
}

// FileKindOf on the bytes: the kinds' endings are ASCII, so the last four characters of
// a matching name are its last four bytes. The dot compares as it is, the letters without
// their case (setting bit 5 lowers an ASCII capital and nothing else turns into a letter).
FileKind kindOf(const QByteArray& name) {
    if (name.size() < 4)
        return FileKind::Other;
    const quint32 ending = lastFour(name);
    if ((ending & 0xffu) != '.')
        return FileKind::Other;
    switch (ending | 0x20202000u) {
    case tag(".jpg"):
    case tag(".bmp"):
        return FileKind::Image;
    case tag(".avi"):
    case tag(".wmv"):
    case tag(".mpg"):
    case tag(".asf"):
    case tag(".mp4"):
    case tag(".mkv"):
        return FileKind::Video;
    default:
        return FileKind::Other;
    }
}

// The endings the pairing of posters and videos asks for, as they are written (lower case).
enum Ending : quint8 { Jpg = 1, Avi = 2, Wmv = 4, Asf = 8, Mpg = 16, Mp4 = 32, Mkv = 64 };
constexpr quint8 VideoEndings = Avi | Wmv | Asf | Mpg | Mp4 | Mkv;

quint8 endingOf(const QByteArray& name) {
    if (name.size() < 4)
        return 0;
    switch (lastFour(name)) {
    case tag(".jpg"):
        return Jpg;
    case tag(".avi"):
        return Avi;
    case tag(".wmv"):
        return Wmv;
    case tag(".asf"):
        return Asf;
    case tag(".mpg"):
        return Mpg;
    case tag(".mp4"):
        return Mp4;
    case tag(".mkv"):
        return Mkv;
    default:
        return 0;
    }
}

// The name as the view shows it. Qt takes every file name on Unix as UTF-8
// (QFile::decodeName); saying so directly spares the locale's converter on each name.
QString captionOf(const QByteArray& name) {
    return QString::fromUtf8(name);
}

QByteArrayView baseOf(const QByteArray& name) {
    return QByteArrayView(name.constData(), qMax(0, int(name.size()) - 4));
}

// The folder's names by their name less the ending: which of the endings above each has in
// the folder. Each entry learns its group of names once, while the table is made, so that
// whether a picture has a video beside it, or a video its poster, is then one look into an
// array, without building a string or hashing the name again.
class EndingsByBase {
public:
    explicit EndingsByBase(const std::vector<Entry>& entries) : m_groupOf(entries.size(), -1) {
        QHash<QByteArrayView, int> groups;
        groups.reserve(qsizetype(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            const quint8 bit = endingOf(entries[i].name);
            if (!bit)
                continue;
            // A group's number plus one; 0 is a base met for the first time.
            int& group = groups[baseOf(entries[i].name)];
            if (!group) {
                m_endings.push_back(0);
                group = int(m_endings.size());
            }
            m_groupOf[i] = group - 1;
            m_endings[size_t(group - 1)] |= bit;
        }
        // A picture or video whose ending is written otherwise ("B.AVI") has none of the
        // endings above, yet its companions are looked up all the same.
        for (size_t i = 0; i < entries.size(); ++i) {
            if (m_groupOf[i] >= 0 || kindOf(entries[i].name) == FileKind::Other)
                continue;
            const auto found = groups.constFind(baseOf(entries[i].name));
            if (found != groups.constEnd())
                m_groupOf[i] = *found - 1;
        }
    }
    // The endings beside entry i, its own included; 0 for a name without one of them.
    quint8 of(size_t i) const { return m_groupOf[i] < 0 ? 0 : m_endings[size_t(m_groupOf[i])]; }

private:
    std::vector<int> m_groupOf;
    std::vector<quint8> m_endings;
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
    const EndingsByBase endings(entries);
    items.reserve(items.size() + qsizetype(entries.size()));

    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (entry.folder) {
            if (recursive)
                AddFolderFiles(filter, folder + entry.name, true, items);
            continue;
        }
        const FileKind kind = kindOf(entry.name);
        if (kind == FileKind::Image && (filter & FilterPictures)) {
            if (endings.of(i) & VideoEndings)
                continue;
            ThumbnailItem item;
            item.nativePicture = folder + entry.name;
            item.nativeCaption = entry.name;
            item.caption = captionOf(entry.name);
            items.append(std::move(item));
        } else if (kind == FileKind::Video && (filter & FilterVideos)) {
            if (!(endings.of(i) & Jpg))
                continue;
            const QByteArrayView base = baseOf(entry.name);
            ThumbnailItem item;
            item.nativePicture.reserve(folder.size() + base.size() + 4);
            item.nativePicture.append(folder).append(base);
            item.nativePicture.append(".jpg");
            item.nativeCaption = entry.name;
            item.caption = captionOf(entry.name);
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
