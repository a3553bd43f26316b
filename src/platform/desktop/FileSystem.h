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

// Moves a file or folder (a link as the link) to the desktop's trash, restorable from the
// file manager: the home trash for the home's file system, the top directory's trash for
// another one. False when it could not move; then it is where it was.
bool moveToTrash(const QByteArray& nativePath);

bool exists(const QByteArray& nativePath);
bool isRegularFile(const QByteArray& nativePath);
bool isFolder(const QByteArray& nativePath);

// The folder part of a path, with its trailing "/".
QByteArray folderOf(const QByteArray& nativePath);

// The file:// URI of an absolute path, its bytes escaped as they are; empty when the path is
// not absolute.
QByteArray fileUri(const QByteArray& nativePath);

} // namespace desktop
