/*
 * Turns full paths into an index and a path relative to one root folder, and back again. Splitting
 * a list fills the roots in normalised form, and the other functions scan them from index 0, apart
 * from a valid preferred index, which is tried first. The lookups share one contract: the path
 * argument is both input and output and is overwritten only once a folder is taken, so a miss
 * leaves it ready for another attempt.
 */
#include "core/files/FolderPaths.h"

#include "core/files/DirectoryWalker.h"
#include "core/files/Files.h"
#include "core/files/Path.h"
#include "core/text/StringTokenizer.h"

#include <memory>

namespace Tovik::System {

void AddFoldersFromList(FolderList& folders, const char* text, char separator) {
    const Core::CCharString list(text);
    Core::CStringTokenizer parts(list, separator);
    for (parts.First(); !parts.IsEnd(); parts.Next()) {
        CPath folder(parts.GetToken());
        folder.Normalize();
        // A part such as "." or "a/.." normalises to nothing and is skipped, so no empty root is
        // added.
        if (*folder.GetString())
            folders.emplace_back(folder.GetString());
    }
}

bool IsEmpty(const FolderList& folders) {
    return folders.empty();
}

const char* GetFolderFromList(const FolderList& folders, int index) {
    if (folders.empty())
        return nullptr;
    if (index < 0 || index >= static_cast<int>(folders.size()))
        index = 0;
    return folders[static_cast<std::size_t>(index)];
}

int MakeRelativeToFolders(const FolderList& folders, Core::CCharString& path) {
    for (std::size_t index = 0; index < folders.size(); ++index) {
        // A fresh copy each round, because MakeRelative normalises its text even when it fails.
        // The first match wins, not the deepest: with roots "/p" and "/p/user", "/p/user/x" gives
        // index 0 and "user/x".
        CPath relative(path);
        if (relative.MakeRelative(folders[index])) {
            path.Attach(relative.Detach());
            return static_cast<int>(index);
        }
    }
    CPath normalized(path);
    normalized.Normalize();
    path = normalized.GetString();
    return -1;
}

namespace {

bool TryFolder(const Core::CCharString& folder, Core::CCharString& path, bool mustExist) {
    CPath candidate(folder);
    candidate.Append(path);
    candidate.Normalize();
    if (mustExist && !FileExists(candidate.GetString()))
        return false;
    path = candidate.GetString();
    return true;
}

} // namespace

int ResolveInFolders(const FolderList& folders, Core::CCharString& path, bool mustExist,
                     int preferred) {
    if (CPath(path).IsAbsolute())
        return -1;
    const int count = static_cast<int>(folders.size());
    // Without mustExist the first folder tried is always taken, so a valid preferred index decides
    // the result without touching the disk.
    if (preferred >= 0 && preferred < count && TryFolder(folders[preferred], path, mustExist))
        return preferred;
    for (int index = 0; index < count; ++index) {
        if (index != preferred && TryFolder(folders[index], path, mustExist))
            return index;
    }
    return -1;
}

namespace {

bool FindInFolder(const Core::CCharString& folder, const char* fileName, Core::CCharString& path,
                  IFindFileCheck* check) {
    char* found = nullptr;
    if (!FindFileRecursive(folder, fileName, found, check))
        return false;
    // The path takes over the new[] string, so nothing is freed here.
    path.Attach(found);
    return true;
}

} // namespace

int FindFileInFolders(const FolderList& folders, Core::CCharString& path, int preferred,
                      IFindFileCheck* check) {
    const std::unique_ptr<char[]> fileName(CPath(path).GetFileName());
    if (!fileName || !fileName[0])
        return -1;
    const int count = static_cast<int>(folders.size());
    if (preferred >= 0 && preferred < count &&
        FindInFolder(folders[static_cast<std::size_t>(preferred)], fileName.get(), path, check))
        return preferred;
    for (int index = 0; index < count; ++index) {
        if (index != preferred &&
            FindInFolder(folders[static_cast<std::size_t>(index)], fileName.get(), path, check))
            return index;
    }
    return -1;
}

} // namespace Tovik::System
