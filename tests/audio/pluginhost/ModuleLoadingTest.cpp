#include "audio/pluginhost/ModuleLoading.h"
#include "plugins/vst2/Vst2TestControl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace Tovik::Audio::PluginHost;

// A library that nothing else in the test program loads, so that its last release unloads it.
constexpr const char* kLibrary = TOVIK_TEST_VST2_MAINONLY;

bool IsLoaded(const char* path) {
    Tovik::Platform::SharedLibraryHandle handle = Tovik::Platform::FindLoadedSharedLibrary(path);
    if (handle == nullptr)
        return false;
    std::string error;
    Tovik::Platform::CloseSharedLibrary(handle, &error);
    return true;
}

TEST(ModuleLoading, CountsReferencesAndUnloadsWithTheLastRelease) {
    ASSERT_FALSE(IsLoaded(kLibrary));
    bool first = false;
    ModuleHandle module = LoadModule(kLibrary, &first);
    ASSERT_NE(module, nullptr) << GetModuleLoadError();
    EXPECT_TRUE(first);
    EXPECT_EQ(GetModuleLoadCount(module), 1u);

    // Already held: the same handle, not a first load, one reference more.
    first = true;
    EXPECT_EQ(LoadModule(kLibrary, &first), module);
    EXPECT_FALSE(first);
    // Without the flag: loaded directly, still the same library.
    EXPECT_EQ(LoadModule(kLibrary, nullptr), module);
    EXPECT_EQ(GetModuleLoadCount(module), 3u);

    EXPECT_TRUE(FreeModule(module));
    EXPECT_TRUE(FreeModule(module));
    EXPECT_EQ(GetModuleLoadCount(module), 1u);
    EXPECT_TRUE(IsLoaded(kLibrary));
    EXPECT_TRUE(FreeModule(module));
    EXPECT_EQ(GetModuleLoadCount(module), 0u);
    EXPECT_FALSE(IsLoaded(kLibrary)) << "the last release unloads the library";

    // A release the host no longer holds never reaches the loader.
    EXPECT_FALSE(FreeModule(module));

    // Loaded again after the unload: a first load once more.
    module = LoadModule(kLibrary, &first);
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(first);
    EXPECT_TRUE(FreeModule(module));
}

// A second release of a reference the host gave back must not unload the library under another
// holder (here the test itself, holding it through the platform layer).
TEST(ModuleLoading, RefusesAReleaseItDoesNotHold) {
    std::string error;
    Tovik::Platform::SharedLibraryHandle other =
        Tovik::Platform::OpenSharedLibrary(kLibrary, &error);
    ASSERT_NE(other, nullptr) << error;
    EXPECT_EQ(GetModuleLoadCount(other), 0u);
    EXPECT_FALSE(FreeModule(other));
    ModuleHandle module = LoadModule(kLibrary, nullptr);
    ASSERT_EQ(module, other);
    EXPECT_TRUE(FreeModule(module));
    EXPECT_FALSE(FreeModule(module));
    EXPECT_TRUE(IsLoaded(kLibrary));
    EXPECT_TRUE(Tovik::Platform::CloseSharedLibrary(other, &error));
    EXPECT_FALSE(IsLoaded(kLibrary));

    int local = 0;
    EXPECT_EQ(GetModuleLoadCount(nullptr), 0u);
    EXPECT_EQ(GetModuleLoadCount(&local), 0u);
    EXPECT_FALSE(FreeModule(nullptr));
    EXPECT_FALSE(FreeModule(&local));
}

TEST(ModuleLoading, RefusesWhatIsNotALibraryFile) {
    const std::filesystem::path text =
        std::filesystem::temp_directory_path() / "tovik_module_loading_not_a_library.dll";
    std::ofstream(text) << "not a library\n";
    const std::string textPath = text.string();
    struct SCase {
        const char* what;
        const char* path;
    } const cases[] = {
        {"missing file", "/nonexistent/folder/plugin.dll"},
        {"not a library", textPath.c_str()},
        // The loader would find this one in its own search path: not the user's file.
        {"bare name", "libc.so.6"},
        {"empty path", ""},
        {"null path", nullptr},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.what);
        bool first = false;
        EXPECT_EQ(LoadModule(test.path, &first), nullptr);
        EXPECT_TRUE(first);
        EXPECT_FALSE(GetModuleLoadError().empty());
    }
    EXPECT_FALSE(IsLoaded(kLibrary));
    std::filesystem::remove(text);
}

TEST(ModuleLoading, FindsEntryPoints) {
    ModuleHandle module = LoadModule(kLibrary, nullptr);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetModuleProc(module, kVstPluginMainFallbackName), nullptr);
    EXPECT_NE(GetModuleProc(module, Tovik::Testing::Vst2::kControlProcName), nullptr);
    EXPECT_EQ(GetModuleProc(module, kVstPluginMainName), nullptr);
    EXPECT_NE(GetModuleLoadError().find(kVstPluginMainName), std::string::npos)
        << GetModuleLoadError();
    EXPECT_EQ(GetModuleProc(nullptr, kVstPluginMainName), nullptr);
    EXPECT_TRUE(FreeModule(module));
}

} // namespace
