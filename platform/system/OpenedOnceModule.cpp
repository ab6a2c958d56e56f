#include "system/OpenedOnceModule.h"

#include "system/ModulePath.h"
#include "system/SharedLibrary.h"

#include <cstdio>
#include <type_traits>

namespace Tovik::Platform {

static_assert(std::is_trivially_destructible_v<TOpenedOnceModule<int* (*)(int)>>,
              "a module's state must outlive every static object that uses it");

namespace {

// The folder of the module that holds this code: the library, or a program linked from its
// objects.
std::string ThisModuleFolder() {
    static const char anchor = 0;
    const std::string path = GetModulePath(&anchor);
    return path.substr(0, path.rfind('/') + 1); // "" without a path: the name alone
}

} // namespace

void COpenedOnceModule::SetPath(const std::string& path) {
    const std::lock_guard lock(m_pathMutex);
    const std::size_t length = path.copy(m_chosenPath, sizeof m_chosenPath - 1);
    m_chosenPath[length] = '\0';
}

std::string COpenedOnceModule::GetPath() const {
    {
        const std::lock_guard lock(m_pathMutex);
        if (m_chosenPath[0] != '\0')
            return m_chosenPath;
    }
    return ThisModuleFolder() + m_fileName;
}

void* COpenedOnceModule::Open(StartEntry start, std::string* problem) {
    struct SFirstUse {
        COpenedOnceModule* module;
        StartEntry start;
    } firstUse{this, start};
    // The reason is said once, however many uses are refused.
    const bool opened = m_opened.Open(
        [](void* context) {
            const auto& use = *static_cast<SFirstUse*>(context);
            std::string outcome = use.module->OpenModule(use.start);
            if (!outcome.empty())
                std::fprintf(stderr, "tovik: %s\n", outcome.c_str());
            return outcome;
        },
        &firstUse, problem);
    return opened ? m_root : nullptr;
}

std::string COpenedOnceModule::OpenModule(StartEntry start) {
    const std::string path = GetPath();
    const std::string unavailable = std::string(m_feature) + " is unavailable: ";
    std::string error;
    // Never closed: what the module hands out lives as long as the process, and the libraries
    // under it may not be set up a second time.
    const SharedLibraryHandle module = OpenSharedLibrary(path.c_str(), &error);
    if (!module)
        return unavailable + error;
    void* entry = FindSharedLibrarySymbol(module, m_entry, &error);
    if (!entry)
        return unavailable + path + " has no " + m_entry;
    void* root = start(entry, m_version);
    if (!root)
        return unavailable + path + " did not start (of another version?)";
    m_root = root;
    return {};
}

} // namespace Tovik::Platform
