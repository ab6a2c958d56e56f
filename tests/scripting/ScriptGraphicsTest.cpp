/*
 * Runs short AngelScript bodies against the Tv::Graphics group and judges them by the string they
 * return, by the pixels or matrix of a small cairo image, and by cairo's status. The fixture
 * prepares engine, image and surface; Draw makes that surface current on the calling thread for
 * one body, while Run evaluates a body without touching the current surface. Objects that must
 * outlive one body are kept in module globals compiled by Build, and later bodies reach them
 * there. Image and surface last for the whole test, so paths, clips and matrices left by one Draw
 * are still there in the next.
 */
#include "../graphics/drawing/DrawingTestSupport.h"
#include "ScriptTestSupport.h"
#include "graphics/drawing/CairoDrawSurface.h"

#include <gtest/gtest.h>

#include <angelscript.h>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

namespace as = Tovik::AngelScriptEngine;
namespace gfx = Tovik::Graphics;

// The surface current on this thread for the scope's life, as a canvas makes it.
class CScriptGraphicsScope {
public:
    // SetCurrentDrawSurface hands back the surface it replaces, which is what lets scopes nest.
    explicit CScriptGraphicsScope(gfx::IDrawSurface& surface)
        : m_previous(gfx::SetCurrentDrawSurface(&surface)) {}
    ~CScriptGraphicsScope() { gfx::SetCurrentDrawSurface(m_previous); }
    // A copy would put the previous surface back a second time, at the wrong moment.
    CScriptGraphicsScope(const CScriptGraphicsScope&) = delete;
    CScriptGraphicsScope& operator=(const CScriptGraphicsScope&) = delete;

private:
    // Not owned; null when no surface was current before.
    gfx::IDrawSurface* m_previous;
};

// The group on an engine of either calling form (the parameter: generic), with a 20 x 20 image
// and its surface.
class ScriptGraphics : public as::Testing::TKeptChecksSuite<::testing::TestWithParam<bool>> {
protected:
    // A fatal failure here makes googletest skip the test body, so tests can rely on a working
    // engine.
    void SetUp() override {
        ASSERT_TRUE(GetParam() ? engine.InitGeneric(&log, true, false)
                               : engine.Init(&log, true, false));
        // Has to follow Init and precede the first script that names Tv::Graphics.
        ASSERT_TRUE(engine.RegisterAPI("Tv::Graphics"));
    }
    // The body run with the image's surface current.
    std::string Draw(const std::string& body) {
        // The scope ends only after Run has its answer. Script globals outlive it, which
        // HandlesKeptPastTheirDrawingGoDead relies on.
        CScriptGraphicsScope scope(surface);
        return Run(body);
    }
    // The script's answer, or "<failed>" followed by what the log says.
    std::string Run(const std::string& body) {
        // Cleared so that the answer carries messages of this body alone.
        log.lines.clear();
        std::string answer = as::Testing::Evaluate(engine, body.c_str(), &log);
        // Appending the log lines makes a failed comparison print why the body did not compile or
        // run, instead of a bare "<failed>".
        if (answer == "<failed>")
            for (const as::Testing::SLogLine& line : log.lines)
                answer += " " + line.text;
        return answer;
    }
    // Module globals and functions that later bodies use.
    void Build(const char* code) {
        // A failed ASSERT returns from Build alone; the calling test goes on.
        ASSERT_TRUE(engine.AddScriptCode("graphics", code, &log, 0));
        ASSERT_TRUE(engine.Build(&log));
    }
    // A cairo context keeps its first error and ignores drawing from then on, so success at the
    // end of a test covers the calls made before it.
    cairo_status_t Status() const { return cairo_status(image.cairo); }

    // Declared before the engine that is given its address, so it is destroyed after it. The image
    // precedes the surface built on its cairo context for the same reason.
    as::Testing::CRecordingLog log;
    as::Testing::CGenericCallsEngine engine;
    DrawingTest::SImage image{20, 20};
    gfx::CairoDrawSurface surface{image.cairo};
};

// Opaque pixels as 0xAARRGGBB, the form Pixel is compared in.
constexpr std::uint32_t kScriptRed = 0xFFFF0000;
constexpr std::uint32_t kScriptGreen = 0xFF00FF00;
constexpr std::uint32_t kScriptBlue = 0xFF0000FF;

TEST_P(ScriptGraphics, PathsColoursAndGradientsDrawOnTheCurrentSurface) {
    // The width-2 stroke is centred on the rectangle's edge at x = 2 and covers x from 1 to 3.
    // Both gradient stops hold the same green, so pixels in the last rectangle have one exact
    // colour wherever they lie along the gradient.
    EXPECT_EQ(Draw(R"(
        Tv::Graphics::Context@ c = Tv::Graphics::GetCurrentContext();
        c.source.SetRGB(1, 0, 0);
        c.path.Rectangle(2, 2, 10, 10);
        c.settings.lineWidth = 2;
        c.StrokePath();
        c.source.SetRGB(0, 0, 1);
        c.FillPath();   // the stroked path is still there
        c.path.Clear();
        Tv::Graphics::GradientDrawPattern@ g = c.patterns.NewLinearGradient(10, 0, 20, 0);
        g.AddColorStopRGB(0, 0, 1, 0);
        g.AddColorStopRGB(1, 0, 1, 0);
        g.SelectAsSource();
        c.path.Rectangle(10, 10, 10, 10);
        c.FillPath();
        return "" + (c.patterns.NewRadialGradient(5, 5, 0, 5, 5, 5) !is null);)"),
              "true");
    EXPECT_EQ(image.Pixel(1, 5), kScriptRed); // outer half of the stroke
    // The fill spans x from 2 to 12, so it paints over the inner half of the stroke and leaves
    // pixel 1 red.
    EXPECT_EQ(image.Pixel(5, 5), kScriptBlue);
    EXPECT_EQ(image.Pixel(15, 15), kScriptGreen);
    EXPECT_EQ(Status(), CAIRO_STATUS_SUCCESS);
}

// Compares doubles with EXPECT_EQ on purpose: the cosine of 90 degrees worked out in radians is
// about 6e-17, not 0, so quarter turns must come out as whole numbers.
TEST_P(ScriptGraphics, RotationsReadBackAsExactMatrices) {
    struct SCase {
        // Pasted into the script as source text, so it may be an expression such as an overflowing
        // product.
        const char* degrees;
        cairo_matrix_t expected;
    };
    // Fields run xx, yx, xy, yy, x0, y0. 450 is one full turn plus 90, giving cos 0, sin 1 and so
    // {0, 1, -1, 0}. 1e308 * 10 overflows to infinity, and the matrix must then stay the identity.
    const SCase cases[] = {
        {"450", {0, 1, -1, 0, 0, 0}},
        {"-90", {0, -1, 1, 0, 0, 0}},
        {"0", {1, 0, 0, 1, 0, 0}},
        {"360", {1, 0, 0, 1, 0, 0}},
        {"(1e308 * 10)", {1, 0, 0, 1, 0, 0}},
    };
    for (const SCase& c : cases) {
        // Rotate acts on the matrix already in place, so without this reset each case would add to
        // the one before.
        cairo_identity_matrix(image.cairo);
        EXPECT_EQ(Draw(std::string("Tv::Graphics::GetCurrentContext().transform.Rotate(") +
                       c.degrees + "); return \"\";"),
                  "")
            << c.degrees;
        cairo_matrix_t m;
        cairo_get_matrix(image.cairo, &m);
        EXPECT_EQ(m.xx, c.expected.xx) << c.degrees;
        EXPECT_EQ(m.yx, c.expected.yx) << c.degrees;
        EXPECT_EQ(m.xy, c.expected.xy) << c.degrees;
        EXPECT_EQ(m.yy, c.expected.yy) << c.degrees;
        EXPECT_EQ(m.x0, 0) << c.degrees;
        EXPECT_EQ(m.y0, 0) << c.degrees;
    }
}

TEST_P(ScriptGraphics, ArcsRunFromTheFirstAngleToTheSecond) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // With y pointing down, the arc goes from (10, 0) to (0, 10) through one quarter, so its box
    // is 0 to 10 on both axes.
    Draw("Tv::Graphics::GetCurrentContext().path.Arc(0, 0, 10, 0, 90); return \"\";");
    // The scope has ended, but the path belongs to the surface and can still be read here.
    surface.GetPath().GetExtents(x1, y1, x2, y2);
    EXPECT_NEAR(x1, 0, 1e-6);
    EXPECT_NEAR(y1, 0, 1e-6);
    EXPECT_NEAR(x2, 10, 1e-6);
    EXPECT_NEAR(y2, 10, 1e-6);
    // Without this the second arc would join the first in one path.
    surface.GetPath().Clear();
    // Running backwards, 90 is reached as -270: three quarters by way of (0, -10) and (-10, 0), so
    // the box grows to -10 to 10.
    Draw("Tv::Graphics::GetCurrentContext().path.ArcNegative(0, 0, 10, 0, 90); return \"\";");
    surface.GetPath().GetExtents(x1, y1, x2, y2);
    EXPECT_NEAR(x1, -10, 1e-6);
    EXPECT_NEAR(y1, -10, 1e-6);
    EXPECT_NEAR(x2, 10, 1e-6);
    EXPECT_NEAR(y2, 10, 1e-6);
}

TEST_P(ScriptGraphics, BitmapsServeAsSourceAndMask) {
    // The bitmap holds one green pixel at (10, 5). SetBitmap's offsets name the bitmap point that
    // lands on the origin, so that pixel shows at (0, 0) of the image.
    EXPECT_EQ(Draw(R"(
        Tv::Graphics::Bitmap@ b = Tv::Graphics::CreateBitmap(20, 20);
        Tv::Graphics::Context@ bc = b.BuildContext();
        bc.source.SetRGB(0, 1, 0);
        bc.path.Rectangle(10, 5, 1, 1);
        bc.FillPath();
        Tv::Graphics::Context@ c = Tv::Graphics::GetCurrentContext();
        c.source.SetBitmap(b, 10, 5);
        c.path.Rectangle(0, 0, 2, 1);
        c.FillPath();
        c.path.Clear();
        // Without a mask PaintWithMask paints as Paint does.
        c.source.SetRGB(1, 0, 0);
        c.path.Rectangle(0, 10, 5, 5);
        c.ClipWithPath();
        c.PaintWithMask();
        // A mask selected between SaveState and RestoreState stays in force.
        c.SaveState();
        c.patterns.NewRGBA(0, 0, 0, 0).SelectAsMask();
        c.RestoreState();
        c.source.SetRGB(0, 0, 1);
        c.PaintWithMask();
        return b.width + "x" + b.height;)"),
              "20x20");
    EXPECT_EQ(image.Pixel(0, 0), kScriptGreen);
    // Also inside the filled 2 x 1 rectangle, but it takes the bitmap's (11, 5), where nothing was
    // drawn.
    EXPECT_EQ(image.Pixel(1, 0), 0u);
    // Inside the clip of x 0 to 5, y 10 to 15. The mask has alpha 0, so the blue paint lets
    // nothing through; had RestoreState dropped the mask, this pixel would be blue.
    EXPECT_EQ(image.Pixel(2, 12), kScriptRed);
    EXPECT_EQ(Status(), CAIRO_STATUS_SUCCESS);
}

TEST_P(ScriptGraphics, TextIsMeasuredAndWritten) {
    // The loop yields one digit for each pairing of two modes and two texts: "1" when GetTextSize
    // agrees with the extents and the width is positive. The default mode must give "a" and the
    // accented capital with "y" the same height and origin, while kTextBoundaries follows the ink,
    // so the second text is taller there.
    EXPECT_EQ(Draw(R"(
        Tv::Graphics::Context@ c = Tv::Graphics::GetCurrentContext();
        c.font.SelectFontFace("DejaVu Sans");
        c.font.SetFontSize(12);
        string same = "";
        for (int mode = 0; mode < 2; ++mode) {
            Tv::Graphics::TextExtentMode m = Tv::Graphics::TextExtentMode(mode);
            for (int i = 0; i < 2; ++i) {
                string t = i == 0 ? "a" : "\xc3\x89y";
                Tv::Graphics::Rectangle e = c.font.GetTextExtents(t, m);
                Tv::Graphics::XYCoordinates s = c.font.GetTextSize(t, m);
                same += (s.x == e.size.x && s.y == e.size.y && s.x > 0) ? "1" : "0";
            }
        }
        Tv::Graphics::Rectangle a = c.font.GetTextExtents("a");
        Tv::Graphics::Rectangle ey = c.font.GetTextExtents("\xc3\x89y");
        Tv::Graphics::Rectangle inkA = c.font.GetTextExtents("a", Tv::Graphics::kTextBoundaries);
        Tv::Graphics::Rectangle inkEy = c.font.GetTextExtents("\xc3\x89y", Tv::Graphics::kTextBoundaries);
        c.path.MoveTo(2, 15);
        c.WriteText("\xc3\x89y");
        c.WriteText("\xff");   // not UTF-8: refused
        return same + " " + (a.size.y == ey.size.y && a.origin.y == ey.origin.y) + " "
            + (inkEy.size.y > inkA.size.y);)"),
              "1111 true true");
    // Checked after the refused "\xff", which must not leave the context in error.
    EXPECT_EQ(Status(), CAIRO_STATUS_SUCCESS);
    // Glyph shapes depend on the installed font, so any non-zero pixel counts as written text.
    bool inked = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            inked = inked || image.Pixel(x, y) != 0;
    EXPECT_TRUE(inked);
}

TEST_P(ScriptGraphics, BitmapsAreCreatedLoadedAndSaved) {
    // Process id and calling form are part of the name, so parallel runs and the two forms do not
    // share files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("tovik_script_graphics_" + std::to_string(::getpid()) + (GetParam() ? "g" : "n"));
    std::filesystem::create_directories(folder);
    const std::string saved = (folder / "saved.bmp").string();
    const std::string fifo = (folder / "pipe.png").string();
    // Opening a FIFO that has no other end blocks, so code that opened it without looking first
    // would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nine digits in order: three loads that must give null (empty name, FIFO, folder), four
    // bitmaps of impossible size or format that are non-null yet have no context and cannot be
    // saved, one good save, and one refused save to the FIFO.
    const std::string body = R"(
        string r = "";
        r += (Tv::Graphics::LoadImageFile("") is null) ? "1" : "0";
        r += (Tv::Graphics::LoadImageFile(")" +
                             fifo + R"(") is null) ? "1" : "0";
        r += (Tv::Graphics::LoadImageFile(")" +
                             folder.string() + R"(") is null) ? "1" : "0";
        array<Tv::Graphics::Bitmap@> empty = {Tv::Graphics::CreateBitmap(0, 10),
            Tv::Graphics::CreateBitmap(1000000, 1000000), Tv::Graphics::CreateBitmap(40000, 2),
            Tv::Graphics::CreateBitmap(10, 10, Tv::Graphics::EPixelFormat(16))};
        for (uint i = 0; i < empty.length(); ++i)
            r += (empty[i] !is null && empty[i].BuildContext() is null
                  && !Tv::Graphics::SaveImageFile(empty[i], ")" +
                             saved + R"(")) ? "1" : "0";
        Tv::Graphics::Bitmap@ b = Tv::Graphics::CreateBitmap(3, 2, Tv::Graphics::k32Bits);
        Tv::Graphics::Context@ c = b.BuildContext();
        c.source.SetRGB(0, 0, 1);
        c.Paint();
        r += Tv::Graphics::SaveImageFile(b, ")" +
                             saved + R"(") ? "1" : "0";
        r += Tv::Graphics::SaveImageFile(b, ")" +
                             fifo + R"(") ? "0" : "1";
        return r;)";
    // Run is enough: a bitmap's context draws on the bitmap's own surface, so none has to be
    // current.
    EXPECT_EQ(Run(body), "111111111");
    std::ifstream file(saved, std::ios::binary);
    char magic[4] = {};
    // Zeroed beforehand, so a missing or short file compares unequal. Byte 0 of the PNG signature
    // is 0x89, hence the comparison from magic + 1.
    file.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG"); // PNG data under the ".bmp" name
    // Read back by its extension, the file is not a BMP.
    const std::string png = (folder / "saved.png").string();
    // Same bytes under a matching extension, which now load at the 3 x 2 size they were saved
    // with.
    std::filesystem::copy_file(saved, png);
    EXPECT_EQ(Run(R"(Tv::Graphics::Bitmap@ b = Tv::Graphics::LoadImageFile(")" + png +
                  R"("); return b is null ? "null" : b.width + "x" + b.height;)"),
              "3x2");
    // Takes the FIFO along with both image files.
    std::filesystem::remove_all(folder);
}

TEST_P(ScriptGraphics, ContextsOverTheCurrentSurface) {
    // None without a current surface.
    EXPECT_EQ(Run("return \"\" + (Tv::Graphics::GetCurrentContext() is null);"), "true");
    // Two handles over one surface; the surface lives on after both go.
    EXPECT_EQ(Draw(R"(
        Tv::Graphics::Context@ a = Tv::Graphics::GetCurrentContext();
        Tv::Graphics::Context@ b = Tv::Graphics::GetCurrentContext();
        @a = null;
        @b = null;
        return "" + (a is b);)"),
              "true");
    // The colour is set through one handle and used through another, so it must live in the
    // surface's state and not in the handle.
    EXPECT_EQ(Draw("Tv::Graphics::GetCurrentContext().source.SetRGB(1, 0, 0);"
                   "Tv::Graphics::GetCurrentContext().Paint(); return \"\";"),
              "");
    EXPECT_EQ(image.Pixel(3, 3), kScriptRed);
}

TEST_P(ScriptGraphics, HandlesKeptPastTheirDrawingGoDead) {
    // Keep stores the handles in globals. Use tries one of them by number and returns "alive" or
    // the text of the exception it raised, so that a refusal can be compared like any other
    // answer.
    Build(R"(
        Tv::Graphics::Context@ g_context;
        Tv::Graphics::DrawPath@ g_path;
        Tv::Graphics::DrawPattern@ g_pattern;
        Tv::Graphics::Context@ g_owned;
        void Keep() {
            @g_context = Tv::Graphics::GetCurrentContext();
            @g_path = Tv::Graphics::GetCurrentContext().path;
            @g_pattern = g_context.patterns.NewRGB(1, 0, 0);
            // The Context holds its Bitmap, and a part its Context.
            @g_owned = Tv::Graphics::CreateBitmap(10, 10).BuildContext();
        }
        string Use(int what) {
            try {
                if (what == 0) g_context.Paint();
                if (what == 1) g_path.MoveTo(1, 1);
                if (what == 2) g_pattern.SelectAsSource();
                if (what == 3) g_context.path.Clear();
                if (what == 4) { g_owned.Paint(); Tv::Graphics::DrawFont@ f = g_owned.font;
                                 @g_owned = null; f.SetFontSize(3); }
            } catch { return getExceptionInfo(); }
            return "alive";
        })");
    // All three work while the drawing that made them is still running.
    EXPECT_EQ(Draw("Keep(); return Use(0) + Use(1) + Use(2);"), "alivealivealive");
    // That drawing has ended. Case 3 shows that even fetching a part from a dead Context raises.
    for (int what = 0; what < 4; ++what)
        EXPECT_EQ(Run("return Use(" + std::to_string(what) + ");"), "Dead object access") << what;
    // A later drawing on the same surface does not bring them back.
    EXPECT_EQ(Draw("return Use(0);"), "Dead object access");

    // On another thread, a Context over the current surface raises even within its scope; one
    // that owns its surface moves freely.
    EXPECT_EQ(Draw("Keep(); return \"\";"), "");
    // The current surface is kept per thread, so this scope does not make one current on the
    // thread below.
    CScriptGraphicsScope scope(surface);
    std::string answer;
    std::thread other([&] {
        // The drawing that Keep ran in is over as well, so the expected text shows the thread
        // check answering before the dead-object one. Use(4) drops the Context and then uses its
        // font, which must keep Context and Bitmap alive.
        answer = Run("return Use(0) + \" \" + Use(4);");
        // AngelScript keeps data per thread; a thread that ran scripts frees it before ending.
        AngelScript::asThreadCleanup();
    });
    // Joined before answer is read and before the captured locals go.
    other.join();
    EXPECT_EQ(answer, "Object used on another thread alive");
}

TEST_P(ScriptGraphics, ArgumentsCairoWouldKeepAsErrorsAreRefused) {
    // 1e308 * 10 is infinity and infinity minus infinity is NaN. Scale(0, 0) cannot be inverted,
    // the determinant of the 1e200 scale overflows, and RelLineTo has no current point to start
    // from. The numbers cast to enums lie outside their ranges.
    const char* calls[] = {
        "c.transform.Scale(0, 0);",
        "c.transform.Scale(1e200, 1e200);",
        "c.transform.Translate((1e308 * 10), 0);",
        "c.transform.Rotate((1e308 * 10 - 1e308 * 10));",
        "c.path.MoveTo((1e308 * 10 - 1e308 * 10), 1);",
        "c.path.Arc(5, 5, (1e308 * 10), 0, 90);",
        "c.path.RelLineTo(1, 1);",
        "c.path.Text(\"\\xff\");",
        "c.settings.lineWidth = (1e308 * 10 - 1e308 * 10);",
        "c.settings.blendMode = Tv::Graphics::BlendMode(99);",
        "c.font.SetFontSize((1e308 * 10));",
        "c.font.SelectFontFace(\"Sans\", Tv::Graphics::FontSlant(7));",
        "c.patterns.NewRGB(1, 0, 0).SetExtend(Tv::Graphics::PatternExtend(9));"
        "c.Paint();",
        "Tv::Graphics::GradientDrawPattern@ g = c.patterns.NewLinearGradient(0, 0, 1, 0);"
        "g.AddColorStopRGB((1e308 * 10 - 1e308 * 10), 1, 0, 0); g.SelectAsSource(); c.Paint();",
        "c.PaintWithAlpha((1e308 * 10 - 1e308 * 10));",
    };
    // The cases share one context, so each must leave it usable for the next.
    for (const char* call : calls) {
        // Clearing the path removes any current point an earlier case left, which the RelLineTo
        // case depends on. An empty answer shows that the refusal raises no script exception.
        EXPECT_EQ(Draw(std::string("Tv::Graphics::Context@ c = Tv::Graphics::GetCurrentContext();"
                                   "c.path.Clear();") +
                       call + "return \"\";"),
                  "")
            << call;
        // Checked after each call, since a kept error would otherwise surface under a later,
        // innocent one.
        EXPECT_EQ(Status(), CAIRO_STATUS_SUCCESS) << call;
    }
}

INSTANTIATE_TEST_SUITE_P(CallingForms, ScriptGraphics, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Puts the calling form in the test's name in place of an index.
                             return info.param ? std::string("Generic") : std::string("Native");
                         });

} // namespace
