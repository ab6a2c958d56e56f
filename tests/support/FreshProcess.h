#pragma once

// Checks of what a fresh process loads: each case runs in a death test that starts the test
// executable anew (CFreshProcessTest), so that it sees a fresh dynamic loader, and ends with
// PassFreshProcess or a failed CheckInFreshProcess.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace Tovik::Testing {

// A suite whose death tests start the executable anew.
class CFreshProcessTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Whether the process has loaded the library (a file name as the loader searches it).
inline bool IsLibraryLoaded(const char* library) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// A failed check prints itself and ends the fresh process with status 1.
inline void CheckInFreshProcess(bool held, const char* what) {
    if (held)
        return;
    std::fprintf(stderr, "failed: %s\n", what);
    std::_Exit(1);
}

// Ends the fresh process with status 0, without exit handlers: the state of the libraries it
// loaded is not the leak checker's business here.
[[noreturn]] inline void PassFreshProcess() {
    std::fflush(stderr);
    std::_Exit(0);
}

// While it lives, the processes started (death tests) find a file of the library's name that is
// no library before the real one, so that they cannot load it.
class CUnloadableLibrary {
public:
    explicit CUnloadableLibrary(const char* library)
        : m_folder(std::filesystem::temp_directory_path() /
                   ("tovik-unloadable-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(m_folder);
        std::ofstream(m_folder / library) << "not a library\n";
        const char* before = std::getenv("LD_LIBRARY_PATH");
        m_hadPath = before != nullptr;
        m_keptPath = before ? before : "";
        setenv("LD_LIBRARY_PATH", m_folder.c_str(), 1);
    }
    ~CUnloadableLibrary() {
        if (m_hadPath)
            setenv("LD_LIBRARY_PATH", m_keptPath.c_str(), 1);
        else
            unsetenv("LD_LIBRARY_PATH");
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    CUnloadableLibrary(const CUnloadableLibrary&) = delete;
    CUnloadableLibrary& operator=(const CUnloadableLibrary&) = delete;

private:
    std::filesystem::path m_folder;
    bool m_hadPath = false;
    std::string m_keptPath;
};

} // namespace Tovik::Testing
