/*
 * Builds one QMimeData that carries the same list of files in four clipboard formats, and places
 * it on the application clipboard. Each native path becomes a file URI through GLib; a path GLib
 * cannot convert is left out of every format alike, so the formats stay in step with each other.
 */
#include "platform/desktop/FileClipboard.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <QtEndian>
#include <glib.h>

namespace desktop {

const char* const kPreferredDropEffect =
    "application/x-qt-windows-mime;value=\"Preferred DropEffect\"";

namespace {

QByteArray uriOf(const QByteArray& nativePath) {
    gchar* uri = g_filename_to_uri(nativePath.constData(), nullptr, nullptr);
    if (!uri)
        return QByteArray();
    QByteArray result(uri);
    g_free(uri);
    return result;
}

} // namespace

QMimeData* fileListMimeData(const QList<QByteArray>& nativePaths) {
    QByteArray uriList;
    QByteArray gnome("copy");
    QStringList text;
    for (const QByteArray& path : nativePaths) {
        const QByteArray uri = uriOf(path);
        if (uri.isEmpty())
            continue;
        uriList += uri + "\r\n";
        gnome += '\n' + uri;
        text << QFile::decodeName(path);
    }
    // Either no path was given or none converted: there is no payload, and the clipboard keeps
    // what it had.
    if (text.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), uriList);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    data->setText(text.join(u'\n'));
    // A 4-byte little-endian 1, the copy effect, whatever the host's byte order.
    QByteArray effect(4, '\0');
    qToLittleEndian<quint32>(1, effect.data());
    data->setData(QLatin1String(kPreferredDropEffect), effect);
    return data;
}

bool putFilesOnClipboard(const QList<QByteArray>& nativePaths) {
    QMimeData* data = fileListMimeData(nativePaths);
    if (!data)
        return false;
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

} // namespace desktop
