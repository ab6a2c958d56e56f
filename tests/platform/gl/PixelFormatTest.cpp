/*
 * Checks how a pixel format is matched, chosen and set on a window. The first test calls the
 * matcher directly, while the others go through the WGL and GDI calls, with the fake provider
 * offering the formats and recording what reaches it. Formats are numbered from 1 in the order
 * offered, and 0 means that none fits. A window takes a format once, so a test that wants another
 * format has to make another window.
 */
#include "GlTestSupport.h"

#include "gl/GlHeaders.h"
#include "win/Errors.h"
#include "win/GlWindow.h"

#include <gtest/gtest.h>

#include <string>

using namespace GlTest;
using Gl::HGLRC;
using Gl::SGlPixelFormat;
using Win::HWND;

using GlPixelFormats = CGlTest;

namespace {

// The attributes a multisampling OpenGL widget searches with, for n samples.
std::vector<int> MultisampleAttributes(int samples) {
    // Attribute and value pairs, ended by a single 0 where an attribute would stand. The 0 after
    // the stencil bits is a value and does not end the list.
    return {Gl::WGL_DRAW_TO_WINDOW_ARB,
            1,
            Gl::WGL_SUPPORT_OPENGL_ARB,
            1,
            Gl::WGL_ACCELERATION_ARB,
            Gl::WGL_FULL_ACCELERATION_ARB,
            Gl::WGL_COLOR_BITS_ARB,
            24,
            Gl::WGL_ALPHA_BITS_ARB,
            8,
            Gl::WGL_DEPTH_BITS_ARB,
            16,
            Gl::WGL_STENCIL_BITS_ARB,
            0,
            Gl::WGL_DOUBLE_BUFFER_ARB,
            1,
            Gl::WGL_SAMPLE_BUFFERS_ARB,
            1,
            Gl::WGL_SAMPLES_ARB,
            samples,
            0};
}

} // namespace

TEST(GlFormatMatching, ClosestAvoidsMultisamplingAndAtLeastTakesTheFewestSamples) {
    // Colour, alpha, depth and stencil bits, then samples. The position in this list plus one is
    // the format number expected below.
    const std::vector<SGlPixelFormat> offered = {
        {24, 8, 16, 0, 4}, {24, 8, 24, 8, 0}, {24, 0, 24, 0, 0}, {24, 8, 24, 0, 2}};
    struct SCase {
        SGlPixelFormat wanted;
        Gl::EGlFormatMatch match;
        int format;
    };
    // For 2 samples, formats 1 and 4 both suffice and 4 wins with 2 samples against 4, although
    // its depth is further from the 16 asked for. For 3 samples only format 1 is left, and for 8
    // none. With no samples wanted, format 3 drops out for its missing alpha, and 2 comes before
    // the multisampled ones. A depth of 32 is more than any format has, which AtLeast refuses and
    // Closest accepts.
    const SCase cases[] = {
        {{32, 0, 32, 0, 0}, Gl::EGlFormatMatch::Closest, 3},
        {{24, 8, 24, 8, 0}, Gl::EGlFormatMatch::Closest, 2},
        {{24, 8, 16, 0, 2}, Gl::EGlFormatMatch::AtLeast, 4},
        {{24, 8, 16, 0, 3}, Gl::EGlFormatMatch::AtLeast, 1},
        {{24, 8, 16, 0, 8}, Gl::EGlFormatMatch::AtLeast, 0},
        {{24, 8, 16, 0, 0}, Gl::EGlFormatMatch::AtLeast, 2}, // no samples wanted: none first
        {{24, 8, 32, 0, 0}, Gl::EGlFormatMatch::AtLeast, 0},
    };
    for (const SCase& each : cases)
        EXPECT_EQ(Gl::MatchPixelFormat(offered, each.wanted, each.match), each.format)
            << "samples " << each.wanted.samples << ", depth " << each.wanted.depthBits;
}

// As a multisampling widget does it: a classic format and context first, then the extension
// search with 4 samples, then 2, and a new window with the format found.
TEST_F(GlPixelFormats, MultisampleSearchFindsTwoSamplesWhereFourAreMissing) {
    // Only format 2 has samples, and just two, so the search for 4 finds nothing and the search
    // for 2 must give format 2.
    fake.SetFormats({{24, 8, 24, 0, 0}, {24, 8, 24, 0, 2}});
    const HWND first = MakeWindow(16, 8);
    int found = 0;
    {
        CWindowDc hdc(first);
        ASSERT_EQ(SetClassicFormat(hdc), 1);
        const HGLRC context = Gl::wglCreateContext(hdc);
        ASSERT_TRUE(context);
        EXPECT_EQ(Gl::wglGetProcAddress("wglChoosePixelFormatARB"), nullptr); // none current
        ASSERT_TRUE(Gl::wglMakeCurrent(hdc, context));
        // A context is current now, so this null means that the name itself is not offered.
        EXPECT_EQ(Gl::wglGetProcAddress("wglCreateContextAttribsARB"), nullptr);
        const auto choose = reinterpret_cast<Gl::PFNWGLCHOOSEPIXELFORMATARBPROC>(
            Gl::wglGetProcAddress("wglChoosePixelFormatARB"));
        ASSERT_NE(choose, nullptr);
        const float noFloats[] = {0};
        for (int samples : {4, 2}) {
            const std::vector<int> attributes = MultisampleAttributes(samples);
            // Neither -1 nor 99 is a valid answer, so the checks below pass only if the call
            // writes its results. A search without a match still succeeds and reports a count of
            // 0.
            int format = -1;
            Win::UINT count = 99;
            ASSERT_TRUE(choose(hdc, attributes.data(), noFloats, 1, &format, &count));
            if (count == 1) {
                found = format;
                break;
            }
            EXPECT_EQ(count, 0u);
        }
        // An attribute it does not know fails the call.
        const int unknown[] = {0x2013, 0x202B, 0};
        Win::UINT count = 0;
        int format = 0;
        EXPECT_FALSE(choose(hdc, unknown, nullptr, 1, &format, &count));
        EXPECT_EQ(Win::GetLastError(), Win::ERROR_INVALID_PARAMETER);
        EXPECT_TRUE(Gl::wglDeleteContext(context));
    }
    EXPECT_EQ(found, 2);
    Win::DestroyWindow(first);

    // Drops the calls of the search, so that the list compared below starts with the second
    // window.
    fake.ClearCalls();
    const HWND second = MakeWindow(16, 8);
    {
        CWindowDc hdc(second);
        ASSERT_TRUE(Gl::SetPixelFormat(hdc, found, nullptr));
        const HGLRC context = Gl::wglCreateContext(hdc);
        ASSERT_TRUE(context);
        ASSERT_TRUE(Gl::wglMakeCurrent(hdc, context));
        Clear(0, 0, 1); // a multisampled format renders, without samples
        EXPECT_TRUE(Gl::SwapBuffers(hdc));
        EXPECT_TRUE(Gl::wglDeleteContext(context));
    }
    // The last pixel of the 16 x 8 window, opaque blue as 0xAARRGGBB, shows that the frame fills
    // it to the corner.
    EXPECT_EQ(driver.CaptureWindow(second).GetPixel(15, 7), 0xFF0000FFu);
    // The format count is asked for by SetPixelFormat to check the number. ReleaseCurrent comes
    // from wglDeleteContext, as the test deletes the context while it is still current.
    EXPECT_EQ(fake.Calls(), (std::vector<std::string>{"GetFormatCount -> 2", "CreateContext 2",
                                                      "MakeCurrent 16x8", "Present 16x8",
                                                      "ReleaseCurrent", "DeleteContext"}));
    Win::DestroyWindow(second);
}

TEST_F(GlPixelFormats, PixelFormatIsSetOnceAndOnlyToAnOfferedOne) {
    fake.SetFormats({{24, 8, 24, 0, 0}, {24, 8, 24, 8, 0}});
    const HWND hwnd = MakeWindow(8, 8);
    CWindowDc hdc(hwnd);
    // The numbers just outside the two offered. Being refused does not use up the window's one
    // setting, as the next call shows.
    for (int format : {0, 3}) {
        EXPECT_FALSE(Gl::SetPixelFormat(hdc, format, nullptr)) << format;
        EXPECT_EQ(Win::GetLastError(), Win::ERROR_INVALID_PIXEL_FORMAT);
    }
    EXPECT_TRUE(Gl::SetPixelFormat(hdc, 1, nullptr));
    EXPECT_FALSE(Gl::SetPixelFormat(hdc, 2, nullptr));
    EXPECT_EQ(Win::GetLastError(), Win::ERROR_INVALID_PIXEL_FORMAT);
    // Even the number already set is refused.
    EXPECT_FALSE(Gl::SetPixelFormat(hdc, 1, nullptr));

    // The first format stays: contexts are made for it.
    fake.ClearCalls();
    const HGLRC context = Gl::wglCreateContext(hdc);
    ASSERT_TRUE(context);
    EXPECT_EQ(fake.Calls(), std::vector<std::string>{"CreateContext 1"});
    EXPECT_TRUE(Gl::wglDeleteContext(context));
    Win::DestroyWindow(hwnd);
}

TEST_F(GlPixelFormats, ChoosePixelFormatRefusesBadDescriptorsAndScriptedFailures) {
    const HWND hwnd = MakeWindow(8, 8);
    CWindowDc hdc(hwnd);
    Gl::PIXELFORMATDESCRIPTOR descriptor = ClassicDescriptor();
    EXPECT_EQ(Gl::ChoosePixelFormat(hdc, &descriptor), 1);
    EXPECT_EQ(Gl::ChoosePixelFormat(hdc, nullptr), 0);
    EXPECT_EQ(Win::GetLastError(), Win::ERROR_INVALID_PARAMETER);
    // Any size but that of the structure, 40 bytes, marks the descriptor as bad.
    descriptor.nSize = 36;
    EXPECT_EQ(Gl::ChoosePixelFormat(hdc, &descriptor), 0);
    EXPECT_EQ(Win::GetLastError(), Win::ERROR_INVALID_PARAMETER);
    // The scripted failure holds for one call. It strikes before a format is set, so the second
    // attempt below can still set one.
    fake.FailNext(Gl::CFakeGlContextProvider::ECall::ChooseFormat);
    EXPECT_EQ(SetClassicFormat(hdc), 0);
    EXPECT_EQ(fake.Calls().back(), "ChooseFormat closest failed");
    EXPECT_EQ(SetClassicFormat(hdc), 1);
    Win::DestroyWindow(hwnd);
}
