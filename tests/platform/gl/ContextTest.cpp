/*
 * Tests GL contexts at two levels. The first test uses Mesa's off-screen provider directly to
 * prove that GL and GLU calls act on the same context. The others go through the wgl functions
 * with a scripted provider, whose call list shows what reached it, and check what is current after
 * success, failure, deletion and use on another thread. In these, a window needs a pixel format
 * before a context can be created for it or made current on it.
 */
#include "GlTestSupport.h"

#include "gl/GlHeaders.h"
#include "gl/OsMesaContextProvider.h"
#include "win/Errors.h"
#include "win/GlWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <future>
#include <string>
#include <thread>

using namespace GlTest;
using Gl::HGLRC;
using Win::HDC;
using Win::HWND;

namespace {

// glGetString gives null when no context is current, and a std::string must not be built from
// null, so that case becomes an empty text.
std::string GlString(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

} // namespace

// GL and GLU resolve to Mesa's off-screen renderer: GLU's own GL calls reach its context.
TEST(GlLinking, MesaRendersAndGluChangesTheCurrentProjection) {
    Gl::COsMesaContextProvider provider;
    std::unique_ptr<Gl::IGlContext> context = provider.CreateContext(1);
    ASSERT_TRUE(context);
    Gl::CGlDrawable drawable;
    drawable.SetSize(8, 4);
    ASSERT_TRUE(provider.MakeCurrent(*context, drawable));
    const std::string renderer = GlString(GL_RENDERER);
    // Either of Mesa's software rasterizers will do; which one runs depends on the Mesa build and
    // its environment.
    EXPECT_TRUE(renderer.find("llvmpipe") != std::string::npos ||
                renderer.find("softpipe") != std::string::npos)
        << renderer;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 2, 0.1, 100);
    float matrix[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, matrix);
    // The vertical scale is the cotangent of half the 45 degree angle.
    const double f = 1 / std::tan(45.0 / 2 * M_PI / 180); // 2.414214
    // GL stores matrices by column, so index 5 is the vertical scale and 14 the depth offset.
    // Aspect 2 halves the horizontal scale to about 1.2071; near 0.1 and far 100 give 100.1 /
    // -99.9, about -1.0020, at index 10 and 20 / -99.9, about -0.2002, at index 14.
    EXPECT_NEAR(matrix[5], f, 1e-5);
    EXPECT_NEAR(matrix[0], f / 2, 1e-5);
    EXPECT_NEAR(matrix[10], (100 + 0.1) / (0.1 - 100), 1e-5);
    EXPECT_NEAR(matrix[11], -1, 1e-6);
    EXPECT_NEAR(matrix[14], 2 * 100 * 0.1 / (0.1 - 100), 1e-5);
    provider.ReleaseCurrent();
    provider.DeleteContext(std::move(context));
}

using GlContexts = CGlTest;

TEST_F(GlContexts, LiveThroughCreationCurrencyAndDeletionOfTheCurrentOne) {
    const HWND hwnd = MakeWindow(64, 32);
    {
        CWindowDc hdc(hwnd);
        ASSERT_EQ(SetClassicFormat(hdc), 1);
        const HGLRC context = Gl::wglCreateContext(hdc);
        ASSERT_TRUE(context);
        // Creating a context does not make it current.
        EXPECT_EQ(Gl::wglGetCurrentContext(), nullptr);
        ASSERT_TRUE(Gl::wglMakeCurrent(hdc, context));
        EXPECT_EQ(Gl::wglGetCurrentContext(), context);
        // The extension search of a multisampling widget reads this list.
        EXPECT_NE(GlString(GL_EXTENSIONS).find("GL_ARB_multisample"), std::string::npos);

        // Deleting the current context makes none current first; GL then does nothing.
        EXPECT_TRUE(Gl::wglDeleteContext(context));
        EXPECT_EQ(Gl::wglGetCurrentContext(), nullptr);
        EXPECT_EQ(glGetString(GL_RENDERER), nullptr);
        Clear(1, 0, 0);
        // The handle is dead after the first deletion, so a second deletion and a later
        // wglMakeCurrent are both refused.
        EXPECT_FALSE(Gl::wglDeleteContext(context));
        EXPECT_EQ(Win::GetLastError(), Win::ERROR_INVALID_HANDLE);
        EXPECT_FALSE(Gl::wglMakeCurrent(hdc, context));
    }
    // The release comes before the deletion, and the two refused calls leave no entry, so they
    // were turned away before reaching the provider.
    EXPECT_EQ(fake.Calls(),
              (std::vector<std::string>{"ChooseFormat closest -> 1", "GetFormatCount -> 1",
                                        "CreateContext 1", "MakeCurrent 64x32", "ReleaseCurrent",
                                        "DeleteContext"}));
    Win::DestroyWindow(hwnd);
}

TEST_F(GlContexts, FailuresLeaveNoContextCurrent) {
    const HWND hwnd = MakeWindow(16, 16);
    const HWND bare = MakeWindow(16, 16); // no pixel format
    CWindowDc hdc(hwnd);
    CWindowDc bareDc(bare);
    ASSERT_EQ(SetClassicFormat(hdc), 1);

    fake.FailNext(Gl::CFakeGlContextProvider::ECall::CreateContext);
    EXPECT_EQ(Gl::wglCreateContext(hdc), nullptr);
    EXPECT_EQ(Win::GetLastError(), Win::ERROR_NOT_ENOUGH_MEMORY);
    // Fails for another reason than the scripted case: this window was never given a pixel format,
    // and the error code tells the two apart.
    EXPECT_EQ(Gl::wglCreateContext(bareDc), nullptr);
    EXPECT_EQ(Win::GetLastError(), Win::ERROR_INVALID_PIXEL_FORMAT);

    const HGLRC context = Gl::wglCreateContext(hdc);
    ASSERT_TRUE(context);
    struct SCase {
        const char* what;
        bool scriptFailure;
        HDC hdc;
        HGLRC context;
        Win::DWORD error;
    };
    const SCase cases[] = {
        {"scripted failure", true, hdc, context, Win::ERROR_NOT_ENOUGH_MEMORY},
        {"window without the context's format", false, bareDc, context,
         Win::ERROR_INVALID_PIXEL_FORMAT},
        {"made-up context", false, hdc, reinterpret_cast<HGLRC>(0x10), Win::ERROR_INVALID_HANDLE},
        {"made-up device context", false, reinterpret_cast<HDC>(0x10), context,
         Win::ERROR_INVALID_HANDLE},
    };
    for (const SCase& each : cases) {
        // Every case starts with a context current, because a failed switch must leave none
        // current rather than keep the old one.
        ASSERT_TRUE(Gl::wglMakeCurrent(hdc, context)) << each.what;
        // Scripted only after the successful call above, which would otherwise use the failure up.
        if (each.scriptFailure)
            fake.FailNext(Gl::CFakeGlContextProvider::ECall::MakeCurrent);
        EXPECT_FALSE(Gl::wglMakeCurrent(each.hdc, each.context)) << each.what;
        EXPECT_EQ(Win::GetLastError(), each.error) << each.what;
        EXPECT_EQ(Gl::wglGetCurrentContext(), nullptr) << each.what;
        EXPECT_EQ(glGetString(GL_RENDERER), nullptr) << each.what;
    }
    EXPECT_TRUE(Gl::wglDeleteContext(context));
    Win::DestroyWindow(hwnd);
    Win::DestroyWindow(bare);
}

TEST_F(GlContexts, ZeroSizeClientAreaRendersAndPresentsNothing) {
    // A width of 0 empties the client area although the height is 40.
    const HWND hwnd = MakeWindow(0, 40);
    CWindowDc hdc(hwnd);
    ASSERT_EQ(SetClassicFormat(hdc), 1);
    const HGLRC context = Gl::wglCreateContext(hdc);
    ASSERT_TRUE(context);
    // Current, so GL answers (the widget reads its strings), but nothing is drawn anywhere.
    ASSERT_TRUE(Gl::wglMakeCurrent(hdc, context));
    EXPECT_FALSE(GlString(GL_RENDERER).empty());
    Clear(1, 0, 0);
    EXPECT_TRUE(Gl::SwapBuffers(hdc));
    // The swap succeeds and still reaches the provider, with an empty size.
    EXPECT_EQ(fake.Calls().back(), "Present 0x40");

    // Grown, the same window renders at its new size.
    Win::MoveWindow(hwnd, 0, 0, 4, 40, Win::TRUE);
    {
        CWindowDc grown(hwnd);
        // Made current again after the move, so that drawing uses the new size.
        ASSERT_TRUE(Gl::wglMakeCurrent(grown, context));
        Clear(1, 0, 0);
        EXPECT_TRUE(Gl::SwapBuffers(grown));
    }
    // The last pixel of the 4 by 40 area, so the clear reached the far corner; the value is opaque
    // red with alpha in the top byte.
    EXPECT_EQ(driver.CaptureWindow(hwnd).GetPixel(3, 39), 0xFFFF0000u);
    EXPECT_TRUE(Gl::wglDeleteContext(context));
    Win::DestroyWindow(hwnd);
}

// A context current on another thread is neither deleted nor taken; once that thread ends, it is
// free again.
TEST_F(GlContexts, ContextCurrentOnAnotherThreadIsBusyUntilThatThreadEnds) {
    const HWND hwnd = MakeWindow(8, 8);
    CWindowDc hdc(hwnd);
    // Kept for the other thread, whose window needs the same format before the context can be made
    // current on it.
    const int format = SetClassicFormat(hdc);
    ASSERT_EQ(format, 1);
    const HGLRC context = Gl::wglCreateContext(hdc);
    ASSERT_TRUE(context);
    // Two promises order the threads: current reports that the other thread holds the context, and
    // done lets that thread finish.
    std::promise<bool> current;
    std::promise<void> done;
    std::thread other([&, future = done.get_future()]() mutable {
        const HWND own = MakeWindow(8, 8);
        bool made = false;
        {
            CWindowDc ownDc(own);
            made = Gl::SetPixelFormat(ownDc, format, nullptr) && Gl::wglMakeCurrent(ownDc, context);
        }
        // Sent on failure as well as success, so the waiting test gets its answer either way.
        current.set_value(made);
        future.wait();
        Win::DestroyWindow(own);
        // Ends with the context still current.
    });
    // Waits until the other thread has the context; without this the busy checks below would race
    // with it.
    ASSERT_TRUE(current.get_future().get());
    EXPECT_FALSE(Gl::wglMakeCurrent(hdc, context));
    EXPECT_EQ(Win::GetLastError(), Gl::ERROR_BUSY);
    EXPECT_FALSE(Gl::wglDeleteContext(context));
    EXPECT_EQ(Win::GetLastError(), Gl::ERROR_BUSY);
    // Held back until both refusals are checked. After the join the context is free although the
    // other thread did not release it itself.
    done.set_value();
    other.join();
    EXPECT_TRUE(Gl::wglMakeCurrent(hdc, context));
    EXPECT_TRUE(Gl::wglDeleteContext(context));
    Win::DestroyWindow(hwnd);
}
