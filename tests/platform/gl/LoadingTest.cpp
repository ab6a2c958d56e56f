// The off-screen renderer and GLU are opened with the first context, not with the library: a
// process that makes none never maps them, and one that cannot open them still runs, its
// contexts refused with the reason. Each case runs in a fresh process (the test executable
// started again), since a process that has loaded the libraries keeps them.

#include "gl/GlHeaders.h"
#include "gl/OsMesaContextProvider.h"
#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace Gl = Tovik::Platform::Gl;
using Tovik::Testing::CheckInFreshProcess;
using Tovik::Testing::IsLibraryLoaded;
using Tovik::Testing::PassFreshProcess;

// A fresh process: nothing maps the libraries until a context is made, which then renders.
[[noreturn]] void MakeTheFirstContext() {
    CheckInFreshProcess(!IsLibraryLoaded(Gl::kOffScreenLibrary) &&
                            !IsLibraryLoaded(Gl::kGluLibrary),
                        "nothing maps the libraries before a context is made");
    CheckInFreshProcess(glGetString(GL_VERSION) == nullptr, "GL does nothing before");
    Gl::COsMesaContextProvider provider;
    std::unique_ptr<Gl::IGlContext> context = provider.CreateContext(1);
    CheckInFreshProcess(context != nullptr, "a context");
    CheckInFreshProcess(IsLibraryLoaded(Gl::kOffScreenLibrary) && IsLibraryLoaded(Gl::kGluLibrary),
                        "both mapped");
    Gl::CGlDrawable drawable;
    drawable.SetSize(4, 2);
    CheckInFreshProcess(provider.MakeCurrent(*context, drawable), "made current");
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    provider.Present(drawable);
    CheckInFreshProcess(drawable.Image()[7] == 0xFF00FF00u, "cleared to green");
    // GLU reaches the same context.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(90, 1, 1, 3);
    float matrix[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, matrix);
    CheckInFreshProcess(matrix[0] > 0.99f && matrix[0] < 1.01f && matrix[11] == -1.0f,
                        "GLU's projection in the context");
    provider.ReleaseCurrent();
    provider.DeleteContext(std::move(context));
    PassFreshProcess();
}

// A fresh process that cannot open the off-screen library.
[[noreturn]] void MakeAContextWithoutTheLibrary() {
    Gl::COsMesaContextProvider provider;
    CheckInFreshProcess(provider.CreateContext(1) == nullptr, "no context");
    std::string problem;
    CheckInFreshProcess(!Gl::LoadGlLibraries(&problem), "the libraries stay unloaded");
    CheckInFreshProcess(problem.find(Gl::kOffScreenLibrary) != std::string::npos, "the reason");
    // GL and GLU calls do nothing, as without a current context.
    CheckInFreshProcess(glGetString(GL_RENDERER) == nullptr, "GL does nothing");
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int viewport[4] = {0, 0, 2, 2};
    double x = 0, y = 0, z = 0;
    CheckInFreshProcess(gluProject(0, 0, 0, identity, identity, viewport, &x, &y, &z) == GL_FALSE,
                        "GLU does nothing");
    PassFreshProcess();
}

using GlLoading = Tovik::Testing::CFreshProcessTest;

TEST_F(GlLoading, TheLibrariesComeWithTheFirstContextAndRender) {
    EXPECT_EXIT(MakeTheFirstContext(), ::testing::ExitedWithCode(0), "");
}

TEST_F(GlLoading, WithoutTheOffScreenLibraryContextsAreRefusedWithTheReason) {
    const Tovik::Testing::CUnloadableLibrary unloadable(Gl::kOffScreenLibrary);
    EXPECT_EXIT(MakeAContextWithoutTheLibrary(), ::testing::ExitedWithCode(0),
                "no OpenGL context: OpenGL is unavailable: .*libOSMesa\\.so\\.8");
}

} // namespace
