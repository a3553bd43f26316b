/*
 * Maps a mode number to references into GlobalVars, so that writes through a FolderSet change the
 * globals themselves: 0 the DV fields, 1 TV, 2 OD, 3 BF; any other number has no set.
 */
#include "library/FolderSets.h"

#include "app/Globals.h"

std::optional<FolderSet> FolderSetOf(int mode) {
    TGlobalVars& g = GlobalVars;
    switch (mode) {
    case 0:
        return FolderSet{g.DVFolder, g.DVDefaultFolder, g.DV_Path, g.DV_PathIndex, g.DVFilter};
    case 1:
        return FolderSet{g.TVFolder, g.TVDefaultFolder, g.TV_Path, g.TV_PathIndex, g.TVFilter};
    case 2:
        return FolderSet{g.ODFolder, g.ODDefaultFolder, g.OD_Path, g.OD_PathIndex, g.ODFilter};
    case 3:
        return FolderSet{g.BFFolder, g.BFDefaultFolder, g.BF_Path, g.BF_PathIndex, g.BFFilter};
    default:
        return std::nullopt;
    }
}
