#include "core/files/Module.h"

#include "core/files/Files.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <unistd.h>

using Tovik::System::CModule;

namespace {

std::string ProgramFile() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

} // namespace

TEST(Module, NullNamesThisLibraryNotTheProgram) {
    CModule library(nullptr);
    EXPECT_STREQ(library.GetFileName(), "libtovik.so");
    EXPECT_EQ(library.GetPath()[0], '/');
    EXPECT_TRUE(Tovik::System::FileExists(library.GetPath()));
    EXPECT_NE(std::string(library.GetPath()), ProgramFile());
}

TEST(Module, AnAddressInTheProgramNamesTheProgramFile) {
    CModule program(reinterpret_cast<const void*>(&ProgramFile));
    EXPECT_EQ(std::string(program.GetPath()), ProgramFile());
    EXPECT_STREQ(program.GetFileName(), "tovik_core_tests");
}

TEST(Module, AnAddressOutsideEveryModuleHasNoPath) {
    auto heap = std::make_unique<int>(0);
    CModule none(heap.get());
    EXPECT_STREQ(none.GetPath(), "");
    EXPECT_STREQ(none.GetFileName(), "");
}

TEST(Module, TheFileNameIsThePathAfterItsLastSeparator) {
    // The skin reader names the library's own folder and file from these two: the file name is
    // the tail of the path itself, never a copy, and folder plus file name give the path back.
    for (const void* address :
         {static_cast<const void*>(nullptr), reinterpret_cast<const void*>(&ProgramFile)}) {
        const CModule module(address);
        const std::string path = module.GetPath();
        const char* name = module.GetFileName();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(name, module.GetPath() + path.rfind('/') + 1) << path;
        EXPECT_NE(*name, '\0') << path;
        EXPECT_EQ(std::string(name).find('/'), std::string::npos) << path;
    }
}

TEST(Module, TheHandleNamesTheModuleWhateverAddressInside) {
    // Two addresses inside the library (the default, and a function of its) share one handle;
    // the program has another, and an address outside every module has none.
    const CModule library(nullptr);
    const CModule alsoLibrary(reinterpret_cast<const void*>(&Tovik::System::FileExists));
    const CModule program(reinterpret_cast<const void*>(&ProgramFile));
    auto heap = std::make_unique<int>(0);
    ASSERT_NE(library.GetHandle(), nullptr);
    EXPECT_EQ(library.GetHandle(), alsoLibrary.GetHandle());
    ASSERT_NE(program.GetHandle(), nullptr);
    EXPECT_NE(program.GetHandle(), library.GetHandle());
    EXPECT_EQ(CModule(heap.get()).GetHandle(), nullptr);
}

TEST(Module, APathBesideTheModuleNamesTheFileInItsFolder) {
    // The library finds the modules and programs installed beside it this way; a module with no
    // path leaves the name to the loader's own search.
    for (const void* address :
         {static_cast<const void*>(nullptr), reinterpret_cast<const void*>(&ProgramFile)}) {
        const CModule module(address);
        const std::string path = module.GetPath();
        const std::string beside = module.GetPathBeside("tovik-net.so");
        EXPECT_EQ(beside, path.substr(0, path.rfind('/')) + "/tovik-net.so") << path;
    }
    auto heap = std::make_unique<int>(0);
    EXPECT_EQ(CModule(heap.get()).GetPathBeside("tovik-net.so"), "tovik-net.so");
}
