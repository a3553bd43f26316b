#pragma once

#include "platform/widgets/ThumbnailModel.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What the thumbnail view lists from a folder, in the order the file system returns the
// entries: pictures that are no poster of a video beside them, and videos that have their
// poster (which stands for them). With recursive, a sub-folder's files come where the
// sub-folder is met. Symbolic links to folders are not followed, so a loop of links cannot
// hold the listing up. Names are native bytes; a name that is no valid UTF-8 is listed
// and reached all the same.
//
// The folder is read once; posters and videos are looked up among its names instead of
// asking the file system for each file. Any thread.
void AddFolderFiles(quint8 filter, const QByteArray& folder, bool recursive,
                    QList<ThumbnailItem>& items);

// A plain listing of the folder's entry names (what the listing above costs at least).
int CountFolderEntries(const QByteArray& folder);

// The names of the sub-folders of a folder in file-system order, without hidden ones and
// without names that do not survive the way through QString.
QList<QString> SubFolderNames(const QString& folder);
