#pragma once

#include "core/CharString.h"

#include <vector>

namespace Tovik::System {

class IFindFileCheck;

// Paths kept relative to a list of root folders (the factory and user presets folders, skin
// folders), so that a document written on one machine finds its file on another. The roots are
// tried in list order; matching follows CPath (whole components, names compared byte for byte,
// as the file system compares them).
//
// Pure text operations apart from the must-exist test. Reentrant; allocates, so not for the audio
// thread.
using FolderList = std::vector<Core::CCharString>;

// Splits the text at every separator, normalises each part as a path and appends the parts that
// are not empty, in order. A null text adds nothing.
void AddFoldersFromList(FolderList& folders, const char* text, char separator);

bool IsEmpty(const FolderList& folders);

// The folder at the index; an index outside the list selects the first folder. Null when the
// list is empty. Valid while the list is unchanged.
const char* GetFolderFromList(const FolderList& folders, int index);

// Normalises the path; when it lies inside one of the folders, the first such folder is removed
// from its front and that folder's index returned. Otherwise -1, the path normalised.
int MakeRelativeToFolders(const FolderList& folders, Core::CCharString& path);

// An absolute path stays as it is (-1). A relative path is joined to the preferred folder first
// (when the index is valid), then to each folder in order; with mustExist only a candidate naming
// an existing file or folder counts. The path becomes the first candidate taken and its folder's
// index is returned; -1 and the path unchanged when none is taken.
int ResolveInFolders(const FolderList& folders, Core::CCharString& path, bool mustExist,
                     int preferred);

// Finds a file that moved within or between the folders: searches the preferred folder (when
// the index is valid) and then each other folder in order, each with all its sub-folders, for a
// file named like the path's last component (exactly, or as the check decides). The path becomes
// the full path of the first file found and that folder's index is returned; -1 and the path
// unchanged when none is found or the path names no file. The search never loops through a link
// and stops at kMaxFindDepth levels (see FindFileRecursive).
int FindFileInFolders(const FolderList& folders, Core::CCharString& path, int preferred,
                      IFindFileCheck* check);

} // namespace Tovik::System
