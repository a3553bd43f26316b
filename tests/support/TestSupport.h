#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <functional>

namespace testsupport {

// Folder of the repository and of the built program (resources are copied beside it).
QString sourceDir();
QString binDir();

// Runs the Qt event loop until pred() holds or the timeout passes; true when it held.
// Tests wait for events or files this way, never with a fixed sleep.
bool waitFor(const std::function<bool()>& pred,
             std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Path of an executable on PATH, or empty.
QString findTool(const QString& name);

// SHA-256 of a file's bytes; empty when it cannot be read. Tells whether a file was
// changed or rewritten.
QByteArray fileChecksum(const QString& file);

} // namespace testsupport
