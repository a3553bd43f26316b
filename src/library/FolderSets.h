#pragma once

#include <QString>
#include <optional>

// The folder set a mode works on, as fields of GlobalVars: DV, TV and OD their own, File
// Browse the copy of the browsed kind's; Home none.
struct FolderSet {
    QString& Folder;        // kind folder, ending in "/"
    QString& DefaultFolder; // kind folder + "Default/"
    QString& Path;          // current folder: the recording target of the kind
    qint32& PathIndex;      // folder list entry last chosen
    quint8& Filter;         // 1 pictures, 2 videos, 3 both
};

std::optional<FolderSet> FolderSetOf(int mode);
