/*
 * Runs scripts that call OpenGL and checks the strings they return, the pixels they draw and the
 * state OpenGL reports afterwards. The fixture registers the group and makes an off-screen context
 * current before a test body starts, so a script's gl calls and the tests' direct calls through
 * GlFunctions() act on the same context. Context state lasts from one Run to the next within a
 * test, which several tests rely on and others undo. The memory tests lower the engine's heap
 * budgets first and then expect a run to stop with "<failed>" or to catch the refusal. The last
 * test needs no context, since it only counts names and reads a constant.
 */
#include "ScriptTestSupport.h"
#include "gl/GlFunctions.h"
#include "gl/OsMesaContextProvider.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/ScriptLimits.h"

#include <gtest/gtest.h>

#include <angelscript.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

namespace as = Tovik::AngelScriptEngine;
namespace ScriptGl = Tovik::Platform::Gl;

// An engine with the group, and an 8 x 8 off-screen context current on the test's thread.
class ScriptOpenGL : public as::Testing::TKeptChecksSuite<> {
protected:
    // The engine is checked before the context, so a group that fails to register is a failure
    // even on a machine where the test would then be skipped.
    void SetUp() override {
        ASSERT_TRUE(engine.Init(&log, true, false));
        ASSERT_TRUE(engine.RegisterAPI("OpenGL"));
        context = provider.CreateContext(1);
        // The skip returns from here and keeps the test body from running, but TearDown still
        // runs, with context null.
        if (!context)
            GTEST_SKIP() << "no off-screen OpenGL";
        drawable.SetSize(8, 8);
        ASSERT_TRUE(provider.MakeCurrent(*context, drawable));
    }
    void TearDown() override {
        // The context is released and deleted here, while drawable is still alive. Left to the
        // members' destructors, drawable would go first, as it is declared last.
        if (context) {
            provider.ReleaseCurrent();
            provider.DeleteContext(std::move(context));
        }
    }
    std::string Run(const std::string& body) { return as::Testing::Evaluate(engine, body.c_str()); }
    // Rows lie ImageWidth() pixels apart, so with a width of 8 the pixel (1, 4) is at index 33.
    // glFinish comes first because drawing may still be pending when the script returns. The
    // caller keeps x and y inside the image.
    std::uint32_t Pixel(int x, int y) {
        ScriptGl::GlFunctions().glFinish();
        return drawable.Image()[y * drawable.ImageWidth() + x];
    }

    // Declared before the engine, and so destroyed after it, because the engine is given its
    // address.
    as::Testing::CRecordingLog log;
    as::CASEngine engine;
    ScriptGl::COsMesaContextProvider provider;
    std::unique_ptr<ScriptGl::IGlContext> context;
    ScriptGl::CGlDrawable drawable;
};

// The registered global functions and properties whose names begin with "gl" / "GL_".
struct SGlCounts {
    int functions = 0;
    int constants = 0;
};
// Searching backwards from position 0 can match only at the start of the name, so rfind(prefix, 0)
// == 0 is a prefix test. Names registered by other groups are passed over.
SGlCounts CountGlNames(AngelScript::asIScriptEngine& scriptEngine) {
    SGlCounts counts;
    for (AngelScript::asUINT i = 0; i < scriptEngine.GetGlobalFunctionCount(); ++i)
        if (std::string(scriptEngine.GetGlobalFunctionByIndex(i)->GetName()).rfind("gl", 0) == 0)
            ++counts.functions;
    for (AngelScript::asUINT i = 0; i < scriptEngine.GetGlobalPropertyCount(); ++i) {
        const char* name = nullptr;
        scriptEngine.GetGlobalPropertyByIndex(i, &name);
        if (std::string(name).rfind("GL_", 0) == 0)
            ++counts.constants;
    }
    return counts;
}

// The counts are exact: a constant or function added to the group has to be added here too, and a
// constant also in the generic test at the end.
TEST_F(ScriptOpenGL, TheGroupHasItsTypesConstantsAndFunctionsOnce) {
    const SGlCounts counts = CountGlNames(*engine.GetScriptEngine());
    EXPECT_EQ(counts.constants, 572);
    EXPECT_EQ(counts.functions, 187);
    // Registering the group again must succeed and leave both counts as they were.
    EXPECT_TRUE(engine.RegisterAPI("OpenGL"));
    const SGlCounts again = CountGlNames(*engine.GetScriptEngine());
    EXPECT_EQ(again.functions, 187);
    EXPECT_EQ(again.constants, 572);
    // GL_ALL_ATTRIB_BITS has all 32 bits set and must print as 4294967295; a signed type would
    // give -1.
    EXPECT_EQ(
        Run("GLbitfield b = GL_COLOR_BUFFER_BIT; GLenum l = GL_LIGHT0; return \"\" + GL_TRIANGLES "
            "+ \",\" + b + \",\" + l + \",\" + GL_ALL_ATTRIB_BITS;"),
        "4,16384,16384,4294967295");
    EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
}

TEST_F(ScriptOpenGL, AScriptDrawsOnTheCurrentContext) {
    // The projection maps one unit to one pixel, so the quad from 0 to 4 covers columns 0 to 3
    // over the full height. The error is read after glEnd, as glGetError is not allowed between
    // glBegin and glEnd.
    ASSERT_EQ(Run(R"(
        glViewport(0, 0, 8, 8);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 8, 0, 8, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3f(1, 0, 0);
        glBegin(GL_QUADS);
        glVertex2i(0, 0); glVertex2i(4, 0); glVertex2i(4, 8); glVertex2i(0, 8);
        glEnd();
        return "" + glGetError();)"),
              "0");
    // The mask drops the alpha byte. Column 1 lies inside the red quad, column 6 still shows the
    // blue of the clear.
    EXPECT_EQ(Pixel(1, 4) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(Pixel(6, 4) & 0xFFFFFFu, 0x0000FFu);
}

TEST_F(ScriptOpenGL, VectorsReachOpenGLOnlyWhole) {
    const auto& gl = ScriptGl::GlFunctions();
    // Read back through the function table, not through a script, so the check does not lean on
    // the bindings it tests.
    ASSERT_EQ(Run("array<GLfloat> p = {1, 2, 3, 4}; glLightfv(GL_LIGHT1, GL_POSITION, p); "
                  "return \"ok\";"),
              "ok");
    GLfloat position[4] = {};
    gl.glGetLightfv(GL_LIGHT1, GL_POSITION, position);
    // The position is kept in eye coordinates: the identity modelview leaves it as given.
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(position[1], 2.0f);
    EXPECT_EQ(position[2], 3.0f);
    EXPECT_EQ(position[3], 4.0f);

    // Arrays shorter than OpenGL reads for pname: the call is skipped, the script told.
    const char* shortCalls[] = {
        "array<GLfloat> a = {1, 2, 3}; glLightfv(GL_LIGHT1, GL_POSITION, a);",
        "array<GLfloat> a = {}; glLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, a);",
        "array<GLint> a = {1, 2}; glLightiv(GL_LIGHT1, GL_SPOT_DIRECTION, a);",
        "array<GLfloat> a = {1}; glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, a);",
        "array<GLint> a = {1, 2}; glMaterialiv(GL_FRONT, GL_COLOR_INDEXES, a);",
    };
    // GL_POSITION needs four values and gets three, GL_SPOT_CUTOFF needs one and gets none,
    // GL_SPOT_DIRECTION and GL_COLOR_INDEXES need three and get two, GL_AMBIENT_AND_DIFFUSE needs
    // four and gets one. A call that raised nothing would answer "called".
    for (const char* call : shortCalls)
        EXPECT_EQ(Run(std::string("try { ") + call +
                      " } catch { return getExceptionInfo(); } return \"called\";"),
                  "Index out of bounds")
            << call;
    gl.glGetLightfv(GL_LIGHT1, GL_POSITION, position);
    EXPECT_EQ(position[2], 3.0f);
    EXPECT_EQ(
        Run("array<GLint> a = {7}; glLightiv(GL_LIGHT1, GL_SPOT_EXPONENT, a); return \"ok\";"),
        "ok");
    // This pname fills one value only, so position[0] alone is overwritten.
    gl.glGetLightfv(GL_LIGHT1, GL_SPOT_EXPONENT, position);
    EXPECT_EQ(position[0], 7.0f);
}

TEST_F(ScriptOpenGL, ClientArraysThatAreNotTheScriptsAreNeverRead) {
    // Each call has a try of its own, so a refusal of the first does not keep the second from
    // being tested.
    constexpr const char* kDraws = R"(
        string s;
        try { glDrawArrays(GL_TRIANGLES, 0, 3); s += "drawn "; } catch { s += getExceptionInfo() + " "; }
        try { glArrayElement(0); s += "element"; } catch { s += getExceptionInfo(); }
        return s;)";
    EXPECT_EQ(Run(kDraws), "drawn element");
    // One array is enabled at a time and disabled again, because the enabled state outlives the
    // Run that set it and would otherwise make the next array's refusal prove nothing.
    for (const char* array : {"GL_VERTEX_ARRAY", "GL_COLOR_ARRAY", "GL_EDGE_FLAG_ARRAY"}) {
        ASSERT_EQ(Run(std::string("glEnableClientState(") + array + "); return \"ok\";"), "ok");
        EXPECT_EQ(Run(kDraws), "Invalid operation: client arrays are not the script's "
                               "Invalid operation: client arrays are not the script's")
            << array;
        ASSERT_EQ(Run(std::string("glDisableClientState(") + array + "); return \"ok\";"), "ok");
    }
    EXPECT_EQ(Run(kDraws), "drawn element");
}

// Texture images are weighed before OpenGL makes them and count while they stand: a new image in
// the same place takes the old one's count over, images in other places add up.
TEST_F(ScriptOpenGL, TextureImagesAreWeighedBeforeTheyAreMade) {
    as::SScriptLimits limits;
    limits.heapBudgetBytes = 16ll << 20;
    limits.engineHeapBudgetBytes = 16ll << 20;
    engine.SetScriptLimits(limits);
    engine.SetMessageLog(&log);
    // At four bytes a pixel a 16384 x 16384 image takes 1 GiB, far past the 16 MiB budget. A 1024
    // x 1024 image takes 4 MiB: twenty copies into one texture still count as 4, while five
    // textures come to 20. The cases use different texture names, so none replaces an image of
    // another.
    const struct {
        const char* name;
        const char* body;
        const char* answer;
    } cases[] = {
        {"four huge textures",
         "for (uint t = 1; t <= 4; ++t) { glBindTexture(GL_TEXTURE_2D, t);"
         " glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 16384, 16384, 0); }",
         "<failed>"},
        {"one texture copied into again and again",
         "glBindTexture(GL_TEXTURE_2D, 5); for (int i = 0; i < 20; ++i)"
         " glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 1024, 1024, 0);",
         "ok"},
        {"textures that add up",
         "for (uint t = 6; t <= 10; ++t) { glBindTexture(GL_TEXTURE_2D, t);"
         " glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 1024, 1024, 0); }",
         "<failed>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        // Started just before the run, so that only this case's growth is measured. The bound of
        // 32 MiB leaves leeway but is far below a single huge image.
        as::Testing::CHeapHighWater heap;
        EXPECT_EQ(Run(std::string(c.body) + " return \"ok\";"), c.answer);
        EXPECT_LE(heap.Growth(), 2 * limits.heapBudgetBytes);
        if (std::string(c.answer) == "ok")
            continue;
        // The body is joined into one line, hence row 1; the column after the colon is left open.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].text.rfind("Exception: Out of memory in _LocalScript_(1:", 0), 0u)
            << log.lines[0].text;
    }
}

// A recording the budget refuses makes no list and leaves none open, whether the script catches
// the refusal or stops on it: an open list would record everything drawn after it, repaint after
// repaint, past every count.
TEST_F(ScriptOpenGL, ARefusedRecordingMakesNoList) {
    as::SScriptLimits limits;
    limits.heapBudgetBytes = 4ll << 20;
    limits.engineHeapBudgetBytes = 4ll << 20;
    engine.SetScriptLimits(limits);
    engine.SetMessageLog(&log);
    // l is assigned but not declared here, so the second script can declare it outside its try and
    // still read it in the catch. A million vertices of three floats are 12 million bytes, against
    // a budget of 4194304.
    const std::string record = "l = glGenLists(1); glNewList(l, GL_COMPILE);"
                               " for (int i = 0; i < 1000000; ++i) glVertex3f(0, 0, 0);";
    for (int repaint = 0; repaint < 3; ++repaint) {
        SCOPED_TRACE(repaint);
        EXPECT_EQ(Run("GLuint l; " + record + " glEndList(); return \"made\";"), "<failed>");
        // Starting from -1 keeps a query that writes nothing from passing as 0, the value that
        // means no list is open. The script stopped before its glEndList, so it did not close the
        // list itself.
        GLint open = -1;
        ScriptGl::GlFunctions().glGetIntegerv(GL_LIST_INDEX, &open);
        EXPECT_EQ(open, 0);
        EXPECT_EQ(Run("GLuint l; try { " + record +
                      " } catch { return (glIsList(l) != 0 ? \"list,\" : \"none,\") +"
                      " getExceptionInfo(); } return \"made\";"),
                  "none,Out of memory");
        ScriptGl::GlFunctions().glGetIntegerv(GL_LIST_INDEX, &open);
        EXPECT_EQ(open, 0);
        EXPECT_LE(engine.GetEngineHeap()->Held(), limits.engineHeapBudgetBytes);
    }
    // A list within the budget is made as before.
    EXPECT_EQ(Run("GLuint l = glGenLists(1); glNewList(l, GL_COMPILE); glVertex3f(0, 0, 0);"
                  " glEndList(); return glIsList(l) != 0 ? \"list\" : \"none\";"),
              "list");
}

// A library without native calls gets the types and constants and no function.
TEST(ScriptOpenGLGeneric, HasConstantsAndNoFunctions) {
    as::Testing::CRecordingLog log;
    as::Testing::CGenericCallsEngine engine;
    ASSERT_TRUE(engine.InitGeneric(&log, true, false));
    ASSERT_TRUE(engine.RegisterAPI("OpenGL"));
    const SGlCounts counts = CountGlNames(*engine.GetScriptEngine());
    EXPECT_EQ(counts.constants, 572);
    EXPECT_EQ(counts.functions, 0);
    EXPECT_EQ(as::Testing::Evaluate(engine, "GLbitfield b = GL_COLOR_BUFFER_BIT; return \"\" + b;"),
              "16384");
}

} // namespace
