/*
 * Opens and closes shared libraries while counting, per handle, the references given out.
 * LoadModule adds one for each non-null handle, FreeModule takes one off before it closes the
 * library, and GetModuleLoadCount reads the number. The counts are shared by all threads under one
 * mutex, while the error text belongs to the calling thread.
 */
#include "audio/pluginhost/ModuleLoading.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace Tovik::Audio::PluginHost {
namespace {

struct SModuleReferences {
    std::mutex mutex;
    std::unordered_map<ModuleHandle, unsigned> counts;
};

SModuleReferences& ModuleReferences() {
    // Kept for the process's life: plug-ins may be released from static destructors.
    static auto* references = new SModuleReferences;
    return *references;
}

thread_local std::string t_moduleLoadError;

// Null passes through uncounted, so a failed load leaves no entry behind.
ModuleHandle CountModuleReference(ModuleHandle module) {
    if (module != nullptr) {
        SModuleReferences& references = ModuleReferences();
        std::lock_guard lock(references.mutex);
        ++references.counts[module];
    }
    return module;
}

} // namespace

ModuleHandle LoadModule(const char* path, bool* firstLoad) {
    // Set before the path check, so the early return for a bad path reports true as well.
    if (firstLoad != nullptr)
        *firstLoad = true;
    if (path == nullptr || std::strchr(path, '/') == nullptr) {
        t_moduleLoadError = "not a library file path (a path containing '/' is needed): ";
        t_moduleLoadError += path != nullptr ? path : "(null)";
        return nullptr;
    }
    if (firstLoad != nullptr) {
        if (ModuleHandle loaded = Platform::FindLoadedSharedLibrary(path)) {
            *firstLoad = false;
            // Counted like a fresh load, because FreeModule makes one close call for each
            // reference.
            return CountModuleReference(loaded);
        }
    }
    return CountModuleReference(Platform::OpenSharedLibrary(path, &t_moduleLoadError));
}

void* GetModuleProc(ModuleHandle module, const char* name) {
    return Platform::FindSharedLibrarySymbol(module, name, &t_moduleLoadError);
}

bool FreeModule(ModuleHandle module) {
    if (module == nullptr)
        return false;
    {
        SModuleReferences& references = ModuleReferences();
        std::lock_guard lock(references.mutex);
        auto found = references.counts.find(module);
        if (found == references.counts.end())
            return false;
        // After two loads the count goes 2, 1, then the entry is erased; a third FreeModule finds
        // nothing and returns false without closing.
        if (--found->second == 0)
            references.counts.erase(found);
    }
    // Outside the lock: the library's destructors may load or release other libraries.
    std::string error;
    // The close error goes to a local string, so the thread's last load error stays readable.
    return Platform::CloseSharedLibrary(module, &error);
}

unsigned GetModuleLoadCount(ModuleHandle module) {
    if (module == nullptr)
        return 0;
    SModuleReferences& references = ModuleReferences();
    std::lock_guard lock(references.mutex);
    // Uses find, not operator[], so that asking about an unknown handle does not insert an entry
    // for it.
    auto found = references.counts.find(module);
    return found != references.counts.end() ? found->second : 0;
}

std::string GetModuleLoadError() {
    return t_moduleLoadError;
}

} // namespace Tovik::Audio::PluginHost
