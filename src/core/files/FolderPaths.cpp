#include "core/files/FolderPaths.h"

#include "core/files/Files.h"
#include "core/files/Path.h"

#include <memory>

namespace Tovik::System {

int MakeRelativeToFolders(const FolderList& folders, Core::CCharString& path) {
    for (std::size_t index = 0; index < folders.size(); ++index) {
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
    if (preferred >= 0 && preferred < count && TryFolder(folders[preferred], path, mustExist))
        return preferred;
    for (int index = 0; index < count; ++index) {
        if (index != preferred && TryFolder(folders[index], path, mustExist))
            return index;
    }
    return -1;
}

} // namespace Tovik::System
