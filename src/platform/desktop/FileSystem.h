#pragma once

#include <QByteArray>
#include <QString>

// File-system steps of the media library on native name bytes (any name, valid UTF-8 or
// not). No step ever replaces an existing file or follows a name out of its folder. Any
// thread.
namespace desktop {

// A name the user typed for a file or folder inside a given folder: not empty, not "." or
// "..", and without a "/" or NUL, so it stays in that folder.
bool isPlainEntryName(const QString& name);

// Renames, failing when the target exists (Linux rename would silently replace it).
bool renameNoReplace(const QByteArray& from, const QByteArray& to);

// Moves a file or folder to the desktop's trash (freedesktop.org trash, restorable from
// the file manager).
bool moveToTrash(const QByteArray& nativePath);

// Deletes a folder and everything below it for good; a folder that is a symbolic link
// loses only the link, never what it points to.
bool removeFolderForGood(const QByteArray& nativePath);

bool exists(const QByteArray& nativePath);
bool isRegularFile(const QByteArray& nativePath);
bool isFolder(const QByteArray& nativePath);

// The folder part of a path, with its trailing "/".
QByteArray folderOf(const QByteArray& nativePath);

} // namespace desktop
