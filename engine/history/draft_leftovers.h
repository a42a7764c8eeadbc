#pragma once

#include <QString>

// What writes cut short by a kill or a crash leave in a draft's data folder:
// the hidden temporary files of ReplaceFile (".paintTmp.dat.1f3a9c.tmp",
// ".helper.52e0.tmp", ".tmp_info.c0ffee.tmp" and the like). Nothing ever reads
// them, so without a sweep a draft on a machine that crashes often gathers
// them without end. Draft opens and full saves remove them while no write of
// the draft runs (the caller holds the draft's save gate or has no canvas on
// the draft yet).

// Removes the plain files with such names directly in the data folder and in
// its "layers", "photos", "saveTmp" and "saveTmp/layers" folders: the folders
// the draft's own writers write into. Links are neither removed nor followed,
// and a folder that is a link is not entered. Returns how many were removed.
int removeDraftLeftovers(const QString& dataPath);

// The same for the plain files directly in one folder (the draft folder
// itself, which holds "recover.log" beside "data").
int removeLeftoverTemporaries(const QString& folder);
