#pragma once

#include <QString>

// The file checks recovery makes before it touches anything. Links are never followed: a
// journal entry names the file it wrote, not whatever a link put there since. Any thread.
namespace RecoveryFiles {

// A regular file itself, not a link to one.
bool isRegularFile(const QString& file);
// Anything at all under the name, a dangling link too.
bool existsAtAll(const QString& file);
// The file's data is on the disk.
bool syncToDisk(const QString& file);

} // namespace RecoveryFiles
