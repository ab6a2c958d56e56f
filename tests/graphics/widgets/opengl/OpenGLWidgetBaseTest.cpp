#include "OpenGLTestSupport.h"

#include "gl/GlHeaders.h"
#include "graphics/widgets/opengl/OpenGLWidgetBase.h"

#include <string>
#include <vector>

// The context's life with its window: pixel formats, the multisample search, the hooks.
namespace {

using namespace OpenGLTest;
using Tovik::GUI::OpenGL::COpenGLWidgetBase;

class CProbe : public COpenGLWidgetBase {
public:
    explicit CProbe(bool multisample)
        : COpenGLWidgetBase(multisample) {}
    ~CProbe() override { DestroySystemObject(); }

    std::vector<std::string> hooks;
    float clear[3] = {0.0f, 0.5f, 1.0f};

protected:
    void OnContextCreated() override { Record("created"); }
    void OnContextDestroying() override { Record("destroying"); }
    void OnViewResized() override { Record("resized"); }
    void Render() override {
        Record("render");
        glClearColor(clear[0], clear[1], clear[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void RenderArea(const Tovik::Core::C2DRectangle& area) override {
        Record("area " + std::to_string(area.width) + "x" + std::to_string(area.height));
    }

private:
    // Hooks run with the context current (the driver answers).
    void Record(const std::string& hook) {
        hooks.push_back(glGetString(GL_RENDERER) != nullptr ? hook : hook + " without context");
    }
};

const Gl::SGlPixelFormat kClassic{24, 8, 24, 0, 0};
const Gl::SGlPixelFormat kTwoSamples{24, 8, 24, 0, 2};

using OpenGLWidgetBase = OpenGLTest::CFixture;

TEST_F(OpenGLWidgetBase, MultisampleSearchCreatesTheWindowAgainWithTheFoundFormat) {
    fake.SetFormats({kClassic, kTwoSamples});
    CProbe widget(true);
    ASSERT_TRUE(CreateIn(widget, 40, 30));
    // 4 samples are not offered, 2 are: the first window and context go, a second one comes.
    EXPECT_EQ(widget.GetPixelFormatIndex(), 2);
    EXPECT_EQ(CountCalls("ChooseFormat at least 4 samples -> 0"), 1);
    EXPECT_EQ(CountCalls("ChooseFormat at least 2 samples -> 2"), 1);
    EXPECT_EQ(CountCalls("CreateContext 1"), 1);
    EXPECT_EQ(CountCalls("CreateContext 2"), 1);
    EXPECT_EQ(CountCalls("DeleteContext"), 1);
    EXPECT_TRUE(widget.HasContext());
    EXPECT_FALSE(widget.GetGLRenderer().IsEmpty());
    EXPECT_FALSE(widget.GetGLVendor().IsEmpty());
    EXPECT_FALSE(widget.GetGLVersion().IsEmpty());
    EXPECT_EQ(Gl::wglGetCurrentContext(), nullptr);
    // The first window's destruction found its context already gone: no hook for it.
    int created = 0, destroying = 0;
    for (const std::string& hook : widget.hooks) {
        created += hook == "created";
        destroying += hook == "destroying";
        EXPECT_EQ(hook.find("without context"), std::string::npos) << hook;
    }
    EXPECT_EQ(created, 1);
    EXPECT_EQ(destroying, 0);

    widget.DestroySystemObject();
    EXPECT_EQ(widget.hooks.back(), "destroying");
    EXPECT_FALSE(widget.HasContext());
    EXPECT_EQ(CountCalls("DeleteContext"), 2);

    // Created again, the window chooses its format anew.
    fake.ClearCalls();
    fake.SetFormats({kClassic});
    ASSERT_TRUE(CreateIn(widget, 40, 30));
    EXPECT_EQ(widget.GetPixelFormatIndex(), 1);
    EXPECT_EQ(CountCalls("ChooseFormat closest -> 1"), 1);
    EXPECT_EQ(CountCalls("CreateContext 1"), 1);
}

TEST_F(OpenGLWidgetBase, WithoutMultisamplingTheWindowIsCreatedOnce) {
    fake.SetFormats({kClassic, kTwoSamples});
    CProbe widget(false);
    ASSERT_TRUE(CreateIn(widget, 40, 30));
    EXPECT_EQ(widget.GetPixelFormatIndex(), 1);
    EXPECT_EQ(CountCalls("CreateContext 1"), 1);
    EXPECT_EQ(CountCalls("DeleteContext"), 0);
    // The class keeps one device context per window, and its name says so.
    char className[256] = {};
    Win::GetClassNameA(widget.GetHandle(), className, sizeof className);
    EXPECT_NE(std::string(className).find("Style20"), std::string::npos) << className;
}

TEST_F(OpenGLWidgetBase, PaintRendersWithTheContextAndPresents) {
    CProbe widget(false);
    ASSERT_TRUE(CreateIn(widget, 40, 30));
    const Win::CImage image = driver.CaptureWindow(widget.GetHandle());
    EXPECT_EQ(image.GetPixel(20, 15), 0xFF0080FFu);
    // Sized before it paints; the area is the widget's.
    const std::vector<std::string>& hooks = widget.hooks;
    ASSERT_GE(hooks.size(), 4u);
    EXPECT_EQ(hooks[0], "resized");
    EXPECT_EQ(hooks[hooks.size() - 2], "render");
    EXPECT_EQ(hooks.back(), "area 40x30");
    EXPECT_EQ(CountCalls("Present 40x30"), 1);
}

TEST_F(OpenGLWidgetBase, FailuresLeaveNoContext) {
    CProbe widget(true);
    fake.FailNext(Gl::CFakeGlContextProvider::ECall::CreateContext);
    // The window exists without a context: nothing renders, nothing is announced.
    ASSERT_TRUE(CreateIn(widget, 20, 20));
    EXPECT_FALSE(widget.HasContext());
    EXPECT_TRUE(widget.GetGLRenderer().IsEmpty());
    driver.CaptureWindow(widget.GetHandle());
    EXPECT_TRUE(widget.hooks.empty());
    EXPECT_FALSE(widget.MakeCurrent());
    widget.ReleaseCurrent();

    // A failed current-making at paint time skips the frame and its presentation.
    CProbe second(false);
    ASSERT_TRUE(CreateIn(second, 20, 20));
    second.hooks.clear();
    fake.ClearCalls();
    Win::InvalidateRect(second.GetHandle(), nullptr, Win::FALSE);
    fake.FailNext(Gl::CFakeGlContextProvider::ECall::MakeCurrent);
    driver.CaptureWindow(second.GetHandle());
    EXPECT_TRUE(second.hooks.empty());
    EXPECT_EQ(CountCalls("Present 20x20"), 0);
}

} // namespace
