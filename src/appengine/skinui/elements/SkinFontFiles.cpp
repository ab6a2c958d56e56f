/*
 * Keeps a process-wide map from font path to use count and loaded flag, so that a file is added to
 * the font system once and removed with its last release. One lock covers both the map and the
 * calls into the font system.
 */
#include "appengine/skinui/elements/SkinFontFiles.h"

#include "graphics/drawing/FontManager.h"

#include <map>
#include <mutex>
#include <string>

namespace Tovik::AppEngine {

namespace {

struct SFontFile {
    int uses = 0;
    bool loaded = false;
};

std::mutex& FilesLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, SFontFile>& Files() {
    static std::map<std::string, SFontFile> files;
    return files;
}

} // namespace

bool AcquireSkinFontFile(const char* path) {
    if (!path || !*path)
        return false;
    std::lock_guard<std::mutex> guard(FilesLock());
    SFontFile& file = Files()[path];
    // Counted before the load is tried, so a failed file needs its release too. Two acquires and
    // one release leave the count at 1 and the entry in place.
    ++file.uses;
    // A file that could not be added before (missing then, present now) is tried again.
    if (!file.loaded)
        file.loaded = Graphics::AddPrivateFontFile(path);
    return file.loaded;
}

void ReleaseSkinFontFile(const char* path) {
    if (!path)
        return;
    std::lock_guard<std::mutex> guard(FilesLock());
    auto found = Files().find(path);
    if (found == Files().end())
        return;
    if (--found->second.uses > 0)
        return;
    if (found->second.loaded)
        Graphics::RemovePrivateFontFile(path);
    Files().erase(found);
}

int GetSkinFontFileUses(const char* path) {
    if (!path)
        return 0;
    std::lock_guard<std::mutex> guard(FilesLock());
    auto found = Files().find(path);
    return found == Files().end() ? 0 : found->second.uses;
}

} // namespace Tovik::AppEngine
