#pragma once

#include <QByteArray>
#include <QString>

// A small tmpfs mounted over a folder for one test (a disk that fills), unmounted when it
// goes. Mounting needs root; without it ok() is false and the test skips.
class SmallDisk {
public:
    // options as mount(8) takes them for tmpfs, such as "size=16m".
    SmallDisk(const QString& folder, const char* options);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return m_ok; }
    // Bytes free on the disk; -1 when it cannot be read.
    qint64 room() const;
    // Fills the disk with a file of its own until room bytes are left (none: until full).
    bool fill(const QString& file, qint64 room);

private:
    QByteArray m_folder;
    bool m_ok = false;
};
