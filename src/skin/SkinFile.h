#pragma once

#include "platform/ini/IniFile.h"

#include <QPixmap>
#include <QString>
#include <optional>

// Reading Skin.ini's section FormMain: picture keys (file names relative to the skin folder)
// and placement keys (whole numbers). UI thread.
class SkinFile {
public:
    explicit SkinFile(const QString& skinFolder);

    QString skinFolder() const { return m_folder; }

    // The value as read, untrimmed; def when the key is missing.
    QString readRaw(const QString& key, const QString& def) const;

    // The picture a value names: a null pixmap for "None" (any case, blanks around), an
    // empty value, a file that does not exist or a name that leaves the skin folder;
    // std::nullopt when the file exists but cannot be loaded. bmpOnly takes Windows bitmaps
    // only, whatever the name's extension.
    std::optional<QPixmap> picture(const QString& value, bool bmpOnly = false) const;
    std::optional<QPixmap> readPicture(const QString& key, const QString& def,
                                       bool bmpOnly = false) const;

    // A placement value: decimal, or hexadecimal after "0x" or "$", with an optional sign;
    // anything else gives def.
    int readPlacement(const QString& key, int def) const;
    static std::optional<int> parsePlacement(const QString& text);

    // The file a picture value stands for; empty for "None", an empty value and names that
    // leave the skin folder (absolute, or with a ".." part).
    QString picturePath(const QString& value) const;

private:
    QString m_folder;
    IniFile m_ini;
};
