#pragma once

#include <QByteArray>
#include <QString>
#include <Qt>

// Small fixtures made on the fly, their folders created as needed; each fails the calling
// test when the file cannot be written.
void writeFile(const QString& path, const QByteArray& bytes = QByteArray("x"));
void writeJpeg(const QString& path, int width = 101, int height = 61, Qt::GlobalColor = Qt::red);
