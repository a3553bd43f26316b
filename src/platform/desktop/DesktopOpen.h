#pragma once

#include <QString>
#include <QUrl>

// Hands a file or an address to the desktop (browser, mail program, help viewer) through
// QDesktopServices; no shell is involved, so nothing in the text can become a command.
// Failures are reported only by the result. UI thread.
namespace desktop {

// Opens a fixed web or mailto: address.
bool openUrl(const QUrl& url);

// Opens a local file of the program's own (the manual); false, without asking the desktop,
// when the file does not exist.
bool openLocalFile(const QString& path);

// Opens a user's file (native name bytes) with the desktop's default application for it;
// false, without asking the desktop, when it is no regular file.
bool openUserFile(const QByteArray& nativePath);

} // namespace desktop
