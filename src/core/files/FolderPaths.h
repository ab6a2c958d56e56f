#pragma once

#include "core/CharString.h"

#include <vector>

namespace Tovik::System {

// Paths kept relative to a list of root folders (the factory and user presets folders, skin
// folders), so that a document written on one machine finds its file on another. The roots are
// tried in list order; matching follows CPath (whole components, names compared byte for byte,
// as the file system compares them).
//
// Pure text operations apart from the must-exist test. Reentrant; allocates, so not for the audio
// thread.
using FolderList = std::vector<Core::CCharString>;

// Normalises the path; when it lies inside one of the folders, the first such folder is removed
// from its front and that folder's index returned. Otherwise -1, the path normalised.
int MakeRelativeToFolders(const FolderList& folders, Core::CCharString& path);

// An absolute path stays as it is (-1). A relative path is joined to the preferred folder first
// (when the index is valid), then to each folder in order; with mustExist only a candidate naming
// an existing file or folder counts. The path becomes the first candidate taken and its folder's
// index is returned; -1 and the path unchanged when none is taken.
int ResolveInFolders(const FolderList& folders, Core::CCharString& path, bool mustExist,
                     int preferred);

} // namespace Tovik::System
