// The off-screen renderer and GLU are opened with the first context, not with the library: a
// process that makes none never maps them, and one that cannot open them still runs, its
// contexts refused with the reason. Each case runs in a fresh process (the test executable
// started again), since a process that has loaded the libraries keeps them.

#include "gl/GlHeaders.h"
#include "gl/OsMesaContextProvider.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace Gl = Tovik::Platform::Gl;

bool Mapped(const char* library) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// In the fresh process: a failed check prints itself and ends it with status 1.
void Check(bool held, const char* what) {
    if (held)
        return;
    std::fprintf(stderr, "failed: %s\n", what);
    std::_Exit(1);
}

// Passed: ends the fresh process with status 0 (no exit handlers: its windowless GL state is not
// the leak checker's business here).
[[noreturn]] void Passed() {
    std::fflush(stderr);
    std::_Exit(0);
}

// A fresh process: nothing maps the libraries until a context is made, which then renders.
[[noreturn]] void MakeTheFirstContext() {
    Check(!Mapped(Gl::kOffScreenLibrary) && !Mapped(Gl::kGluLibrary),
          "nothing maps the libraries before a context is made");
    Check(glGetString(GL_VERSION) == nullptr, "GL does nothing before");
    Gl::COsMesaContextProvider provider;
    std::unique_ptr<Gl::IGlContext> context = provider.CreateContext(1);
    Check(context != nullptr, "a context");
    Check(Mapped(Gl::kOffScreenLibrary) && Mapped(Gl::kGluLibrary), "both mapped");
    Gl::CGlDrawable drawable;
    drawable.SetSize(4, 2);
    Check(provider.MakeCurrent(*context, drawable), "made current");
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    provider.Present(drawable);
    Check(drawable.Image()[7] == 0xFF00FF00u, "cleared to green");
    // GLU reaches the same context.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(90, 1, 1, 3);
    float matrix[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, matrix);
    Check(matrix[0] > 0.99f && matrix[0] < 1.01f && matrix[11] == -1.0f,
          "GLU's projection in the context");
    provider.ReleaseCurrent();
    provider.DeleteContext(std::move(context));
    Passed();
}

// A fresh process that cannot open the off-screen library.
[[noreturn]] void MakeAContextWithoutTheLibrary() {
    Gl::COsMesaContextProvider provider;
    Check(provider.CreateContext(1) == nullptr, "no context");
    std::string problem;
    Check(!Gl::LoadGlLibraries(&problem), "the libraries stay unloaded");
    Check(problem.find(Gl::kOffScreenLibrary) != std::string::npos, "the reason");
    // GL and GLU calls do nothing, as without a current context.
    Check(glGetString(GL_RENDERER) == nullptr, "GL does nothing");
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int viewport[4] = {0, 0, 2, 2};
    double x = 0, y = 0, z = 0;
    Check(gluProject(0, 0, 0, identity, identity, viewport, &x, &y, &z) == GL_FALSE,
          "GLU does nothing");
    Passed();
}

class GlLoading : public ::testing::Test {
protected:
    // Death tests that start the executable anew, so the case sees a fresh dynamic loader.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(GlLoading, TheLibrariesComeWithTheFirstContextAndRender) {
    EXPECT_EXIT(MakeTheFirstContext(), ::testing::ExitedWithCode(0), "");
}

TEST_F(GlLoading, WithoutTheOffScreenLibraryContextsAreRefusedWithTheReason) {
    // A file of the library's name that is no library, found before the real one.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tovik-no-gl-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / Gl::kOffScreenLibrary) << "not a library\n";
    const char* before = std::getenv("LD_LIBRARY_PATH");
    const std::string kept = before ? before : "";
    setenv("LD_LIBRARY_PATH", folder.c_str(), 1);
    EXPECT_EXIT(MakeAContextWithoutTheLibrary(), ::testing::ExitedWithCode(0),
                "no OpenGL context: OpenGL is unavailable: .*libOSMesa\\.so\\.8");
    if (before)
        setenv("LD_LIBRARY_PATH", kept.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
    std::filesystem::remove_all(folder);
}

} // namespace
