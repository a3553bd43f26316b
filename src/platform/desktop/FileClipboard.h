#pragma once

#include <QByteArray>
#include <QList>

class QMimeData;

// Files put on the clipboard so that file managers paste copies of them: "text/uri-list"
// (RFC 2483, CR LF after each URI), "x-special/gnome-copied-files" ("copy" and the URIs,
// one a line), the paths as plain text, and "Preferred DropEffect" (the 32-bit value 1,
// copy) as a format of its own for programs that look for it. URIs are percent-encoded
// from the native name bytes, so any name survives. UI thread.
namespace desktop {

// The MIME name of the drop-effect format.
extern const char* const kPreferredDropEffect;

// The clipboard payload for the files (native paths), in their order; null for none.
QMimeData* fileListMimeData(const QList<QByteArray>& nativePaths);

// Replaces the clipboard's content with the files; false when there is none to put.
bool putFilesOnClipboard(const QList<QByteArray>& nativePaths);

} // namespace desktop
