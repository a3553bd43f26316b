#include "skin/SkinFile.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>
#include <limits>

namespace {

const QString Section = QStringLiteral("FormMain");

QString withSlash(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

// Pictures are loaded by their name's extension, as the skin format promises; a file whose
// content does not match is a picture that cannot be loaded.
QByteArray formatForSuffix(const QString& suffix) {
    const QString s = suffix.toLower();
    if (s == QLatin1String("bmp"))
        return "bmp";
    if (s == QLatin1String("png"))
        return "png";
    if (s == QLatin1String("jpg") || s == QLatin1String("jpeg"))
        return "jpeg";
    if (s == QLatin1String("ico"))
        return "ico";
    return QByteArray();
}

} // namespace

SkinFile::SkinFile(const QString& skinFolder)
    : m_folder(withSlash(skinFolder)), m_ini(m_folder + QStringLiteral("Skin.ini")) {}

QString SkinFile::readRaw(const QString& key, const QString& def) const {
    return m_ini.readString(Section, key, def);
}

QString SkinFile::picturePath(const QString& value) const {
    // Skins written for Windows name sub-folders with backslashes.
    const QString name = value.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0)
        return QString();
    // The skin names files inside its own folder; a skin file must not point the program at
    // other files of the machine.
    if (QDir::isAbsolutePath(name) || name.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return QString();
    return m_folder + name;
}

std::optional<QPixmap> SkinFile::picture(const QString& value, bool bmpOnly) const {
    const QString path = picturePath(value);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return QPixmap();
    const QByteArray format = bmpOnly ? QByteArray("bmp") : formatForSuffix(info.suffix());
    if (format.isEmpty())
        return std::nullopt;
    // The background is read by the skin and again at every change of mode: a picture
    // whose file is unchanged (same size, same modification time) is not decoded again.
    const QString key = QStringLiteral("kavori-skin:") + QString::fromLatin1(format) +
                        QLatin1Char(':') + QString::number(info.size()) + QLatin1Char(':') +
                        QString::number(info.lastModified().toMSecsSinceEpoch()) +
                        QLatin1Char(':') + path;
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    const QPixmap pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

std::optional<QPixmap> SkinFile::readPicture(const QString& key, const QString& def,
                                             bool bmpOnly) const {
    return picture(readRaw(key, def), bmpOnly);
}

std::optional<int> SkinFile::parsePlacement(const QString& text) {
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.startsWith(QLatin1Char('-'));
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        s.remove(0, 1);
        base = 16;
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        s.remove(0, 2);
        base = 16;
    }
    if (s.isEmpty())
        return std::nullopt;
    for (const QChar c : s) {
        const bool digit = c.isDigit() && c.unicode() < 128;
        const bool hexLetter = base == 16 && QStringLiteral("abcdefABCDEF").contains(c);
        if (!digit && !hexLetter)
            return std::nullopt;
    }
    bool ok = false;
    qint64 value = 0;
    if (base == 16) {
        // Eight hex digits fill the 32 bits and wrap into the signed range ($FFFFFFFF is -1).
        if (s.size() > 8)
            return std::nullopt;
        value = qint32(s.toUInt(&ok, 16));
    } else {
        value = s.toLongLong(&ok, 10);
    }
    if (!ok)
        return std::nullopt;
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

int SkinFile::readPlacement(const QString& key, int def) const {
    if (!m_ini.hasKey(Section, key))
        return def;
    return parsePlacement(m_ini.readString(Section, key, QString())).value_or(def);
}
