// Hostile scripted skins: each ends with a result within the script-run limits, the process goes
// on, and a load that fails names the line of the skin where its script is; a run stopped after
// the load reports, in the skin's message log, the section and row of the script.

#include "../../appengine/skinui/SkinWidgetFixture.h"
#include "../ScriptTestSupport.h"
#include "appengine/skinui/widget/SkinLoadMessageLog.h"
#include "core/files/TempFolder.h"
#include "core/log/MemMessageLog.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/Action.h"
#include "scripting/app/ASAppScriptEngine.h"
#include "scripting/engine/ScriptLimits.h"
#include "serialization/xml/EncodeXmlText.h"
#include "support/ThreadTime.h"
#include "support/UnhurriedRuns.h"
#include "win/Driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The texts that stop the script compiler, kept by the check program's tests.
std::vector<std::string> HostileStoppingTexts() {
    const char* data = std::getenv("TOVIK_TEST_DATA");
    const std::filesystem::path folder =
        std::filesystem::path(data ? data : "tests/data") / "scripting" / "stops";
    std::vector<std::string> texts;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path());
        std::ostringstream text;
        text << file.rdbuf();
        texts.push_back(text.str());
    }
    return texts;
}

std::string HostileXmlEscaped(const std::string& text) {
    char* encoded = Tovik::Serialization::EncodeXmlText(text.c_str());
    const std::string escaped = encoded ? encoded : "";
    delete[] encoded;
    return escaped;
}

// Skin models' engines that start with a short deadline: a run that the deadline stops, at the
// load or after it, ends soon.
class CShortRunsEngineFactory final : public Tovik::AppEngine::IAppScriptEngineFactory {
public:
    Tovik::AppEngine::IAppScriptEngine*
    CreateEngine(const Tovik::AppEngine::ScriptEngineOptions* options) override {
        Tovik::AppEngine::IAppScriptEngine* engine =
            Tovik::AppEngineAngelScript::CASAppScriptEngineFactory::GetInstance().CreateEngine(
                options);
        if (auto* as = dynamic_cast<Tovik::AppEngineAngelScript::CASAppScriptEngine*>(engine)) {
            Tovik::AngelScriptEngine::SScriptLimits limits = as->GetWrapper().GetScriptLimits();
            limits.timeBudgetMs = 150;
            as->GetWrapper().SetScriptLimits(limits);
        }
        return engine;
    }
};

class HostileScriptedSkin : public SkinUITest::CSkinWidgetFixture {
protected:
    // One kept check program answers the texts of the suite's many loads, as one answers those
    // of each load: started once, not at each load (a program that a text stopped is never asked
    // again).
    static void SetUpTestSuite() { Tovik::AngelScriptEngine::BeginScriptCheckSession(); }
    static void TearDownTestSuite() { Tovik::AngelScriptEngine::EndScriptCheckSession(); }

    static constexpr long long kHeapBudget = 32ll << 20;
    static constexpr long long kSmallHeapBudget = 8ll << 20;

    HostileScriptedSkin()
        : CSkinWidgetFixture("tovik-hostile-scripted") {}

    std::string TakeBoxes() {
        std::string boxes;
        for (const auto& request : driver.Agent().TakeRequests())
            boxes += request.messageBox.text + "\n";
        return boxes;
    }
    // What the loaded skin reported while it ran.
    std::string RunMessages() {
        auto* log = dynamic_cast<Tovik::CoreUtilities::CMemMessageLog*>(
            widget->GetSkinData().GetModel().GetObjects().GetMessageLog());
        if (!log)
            return "<no log>";
        std::string text;
        for (const auto& message : log->GetMessages())
            text += std::string(static_cast<const char*>(message.text)) + "\n";
        return text;
    }
    // Shorter runs than a skin gets, so that the table ends soon: the stops are the same.
    void ShortenRuns(long long timeBudgetMs = 150, long long heapBudgetBytes = kHeapBudget) {
        auto* engine = dynamic_cast<Tovik::AppEngineAngelScript::CASAppScriptEngine*>(
            widget->GetSkinData().GetModel().GetExistingScriptEngine());
        if (!engine)
            return;
        Tovik::AngelScriptEngine::SScriptLimits limits;
        limits.timeBudgetMs = timeBudgetMs;
        limits.heapBudgetBytes = heapBudgetBytes;
        limits.engineHeapBudgetBytes = heapBudgetBytes;
        engine->GetWrapper().SetScriptLimits(limits);
    }
    // Loads the skin text as a file and shortens its runs.
    std::string LoadShortened(const std::string& content, long long timeBudgetMs = 150,
                              long long heapBudgetBytes = kHeapBudget) {
        const std::string path = WriteSkin("runs.timl", "<SKIN>\n" + content + "\n</SKIN>");
        EXPECT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0)) << TakeBoxes();
        ShortenRuns(timeBudgetMs, heapBudgetBytes);
        driver.Pump();
        return path;
    }
    void Go() {
        auto* go = widget->GetSkinData()
                       .GetModel()
                       .GetObjects()
                       .GetTypedObject<Tovik::DataModel::Objects::IConstAction>("go", false);
        ASSERT_NE(go, nullptr);
        go->Execute();
        driver.Pump();
    }
    // How often the skin's log holds the text.
    int CountMessages(const std::string& text) {
        const std::string messages = RunMessages();
        int count = 0;
        for (std::size_t at = messages.find(text); at != std::string::npos;
             at = messages.find(text, at + 1))
            ++count;
        return count;
    }
    // Pumps the skin's thread until its log holds the text as often as asked, for at most the
    // time given (what script threads report reaches the log through the skin's thread).
    bool WaitForMessage(const std::string& text, int times = 1, int ms = 10000) {
        for (int waited = 0; waited < ms; waited += 10) {
            driver.Pump();
            if (CountMessages(text) >= times)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Runs every entry the hostile skins use: the action "go", the value of "p", the timer "t"
    // (1 s), then a paint of the canvases and 3D views.
    void RunEntries() {
        auto& objects = widget->GetSkinData().GetModel().GetObjects();
        if (auto* go = objects.GetTypedObject<Tovik::DataModel::Objects::IConstAction>("go", false))
            go->Execute();
        if (auto* p = objects.GetTypedObject<Tovik::DataModel::ICaptureParam>("p", false))
            p->SetValue(1.0);
        driver.AdvanceTime(1000);
        driver.Pump();
        if (widget->GetHandle())
            driver.CaptureWindow(widget->GetHandle());
        driver.Pump();
    }
};

TEST_F(HostileScriptedSkin, EachEndsWithAResultAndAFailedLoadNamesItsLine) {
    // A model's scripts stop the same at any deadline, and the default one would take most of
    // the table's time; the widget keeps its loader's engine factory from one load to the next.
    static CShortRunsEngineFactory shortRuns;
    ASSERT_TRUE(Create());
    widget->GetModelFactory().SetScriptEngineFactory(&shortRuns);
    const struct {
        const char* name;
        const char* content;
        bool loads;
        const char* action;
        const char* message;
    } cases[] = {
        // Stopped while the skin is read or built: the load fails, naming the element's line.
        {"variable script", "<VARIABLE id='v' script='while (true) {} return &quot;x&quot;;'/>",
         false, nullptr, "Line 1"},
        {"global initialiser",
         "<MODEL><SCRIPT script='int Spin() { while (true) {} return 0; } int g = Spin();'/>"
         "</MODEL>",
         false, nullptr, "Line 1"},
        // The command's group is ended at the build's deadline, which fails the load.
        {"global initialiser running a command",
         "<MODEL><SCRIPT script='int g = system(&quot;sleep $HOLD&quot;);'/></MODEL>", false,
         nullptr, "Line 1"},
        // Stopped while it runs: the skin goes on.
        {"action script",
         "<MODEL><ACTION type='Script' id='go' script='while (true) {}'/>"
         "<REQUIRED_OBJECTS object_ids='go'/></MODEL>",
         true, "go", ""},
        {"render script", "<CANVAS width='20' height='20' render_script='while (true) {}'/>", true,
         nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        widget->UnloadSkin();
        TakeBoxes();
        const std::string skin =
            Tovik::Testing::WithHeldCommands(std::string("<SKIN>") + c.content + "</SKIN>");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(widget->LoadSkinText(skin.c_str(), 1.0), c.loads);
        // A hang guard: the load's runs end within their budget.
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(Tovik::Testing::kHangGuardRoomMs));
        driver.Pump();
        if (c.action) {
            auto* action =
                widget->GetSkinData()
                    .GetModel()
                    .GetObjects()
                    .GetTypedObject<Tovik::DataModel::Objects::IConstAction>(c.action, false);
            ASSERT_NE(action, nullptr);
            action->Execute();
            driver.Pump();
        }
        const std::string boxes = TakeBoxes();
        EXPECT_NE(boxes.find(c.message), std::string::npos) << boxes;
        EXPECT_EQ(widget->IsAlive(), c.loads);
    }
    widget->UnloadSkin();
}

// The compile-stopping texts, in a SCRIPT and in a VARIABLE script: the load fails, naming the
// line of the VARIABLE, or the section of the SCRIPT (the inline script of the skin file), and
// the process goes on.
TEST_F(HostileScriptedSkin, StoppingTextsFailTheLoadAtTheirLine) {
    ASSERT_TRUE(Create());
    for (const std::string& text : HostileStoppingTexts()) {
        for (const bool variable : {false, true}) {
            SCOPED_TRACE(text + (variable ? " (VARIABLE)" : " (SCRIPT)"));
            const std::string element =
                variable ? "<VARIABLE id='v' script='" + HostileXmlEscaped(text) + " return 1;'/>"
                         : "<MODEL><SCRIPT script='" + HostileXmlEscaped(text) + "'/></MODEL>";
            const std::string path = WriteSkin("stops.timl", "<SKIN>\n\n" + element + "\n</SKIN>");
            EXPECT_FALSE(widget->LoadSkinFile(path.c_str(), 1.0));
            driver.Pump();
            const std::string boxes = TakeBoxes();
            EXPECT_NE(boxes.find(variable ? "Line 3" : path + "#1("), std::string::npos) << boxes;
            EXPECT_FALSE(widget->IsAlive());
        }
    }
}

// Hostile scripts that run once the skin is loaded: each run ends within the limits, the skin
// stays loaded, no box opens, and what stopped a run names the row of the skin file where the
// script is (its section is the file).
TEST_F(HostileScriptedSkin, RunsEndWithinTheLimitsAndNameTheirRow) {
    ASSERT_TRUE(Create());
    // Each content starts on row 2 of the file; message is what the log must hold (row
    // included), empty where a run may end quietly.
    const struct {
        const char* name;
        const char* content;
        const char* message;
        long long heapBudget = kHeapBudget;
    } cases[] = {
        {"action script",
         "<MODEL><ACTION type='Script' id='go' script='while (true) {}'/>"
         "<REQUIRED_OBJECTS object_ids='go'/></MODEL>",
         "script stopped: it ran longer than 150 ms in "},
        {"action trigger",
         "<MODEL><TIMER id='t' refresh_time_ms='1000'/>\n"
         "<ACTION_TRIGGER event_id='t.elapsed' script='while (true) {}'/></MODEL>",
         "(3:"},
        {"value-changed script",
         "<MODEL><PARAM id='p' max='1' exposed='true' on_value_changed_script='while (true) {}'/>"
         "</MODEL>",
         "(2:"},
        {"render script", "<CANVAS width='20' height='20' render_script='while (true) {}'/>",
         "(2:"},
        // An OpenGL script needs the engine of a model's scripts.
        {"OpenGL script",
         "<MODEL><SCRIPT script='int g_gl = 0;'/></MODEL>\n"
         "<VIEW_3D width='20' height='20'>\n<GL_OBJECT_3D render_script='while (true) {}'/>"
         "</VIEW_3D>",
         "(4:"},
        {"event callback",
         "<MODEL><TIMER id='t' refresh_time_ms='1000'/><EXPOSED_OBJECTS object_ids='t.elapsed'/>\n"
         "<SCRIPT script='void Spin() { while (true) {} } void Hook() { t.elapsed += Spin; }'/>\n"
         "<ACTION type='Script' id='go' script='Hook();'/><REQUIRED_OBJECTS object_ids='go'/>"
         "</MODEL>",
         "(3:"},
        // The frames are reserved at once: the frame limit comes long before the deadline.
        {"endless recursion",
         "<MODEL><SCRIPT script='int Down(int x) { return Down(x + 1) + 1; }'/>\n"
         "<ACTION type='Script' id='go' script='Down(0);'/><REQUIRED_OBJECTS object_ids='go'/>"
         "</MODEL>",
         "Exception: Stack overflow in "},
        // Past its deadline in its last native call, with no suspension point left (the loop
        // before it spaces the guard's looks).
        {"overrun in the last native call",
         "<MODEL><ACTION type='Script' id='go' script='for (int i = 0; i &lt; 1000; ++i) {}"
         " system(&quot;sleep 0.3&quot;);'/>"
         "<REQUIRED_OBJECTS object_ids='go'/></MODEL>",
         "script stopped: it ran longer than 150 ms in "},
        // The locals of a stopped run go with it, under its stop: the next run is innocent.
        {"innocent run after a stopped one",
         "<MODEL><SCRIPT script='class Slow { ~Slow() { while (true) {} } }'/>\n"
         "<ACTION type='Script' id='go' script='Slow s; while (true) {}'/>"
         "<REQUIRED_OBJECTS object_ids='go'/>"
         "<PARAM id='p' max='1' exposed='true' on_value_changed_script='print(&quot;innocent "
         "ran&quot;);'/></MODEL>",
         "innocent ran"},
        // A failed thread run's locals go under its bound: a destructor that grows is stopped.
        {"destructor after a failed thread run",
         "<MODEL><SCRIPT script='class Grows { ~Grows() { array&lt;array&lt;int8&gt;&gt; kept;"
         " while (true) kept.insertLast(array&lt;int8&gt;(1000000)); } }\n"
         " void Fails() { Grows g; throw(&quot;failed&quot;); }'/>\n"
         "<ACTION type='Script' id='go' script='Thread@ t = Thread::CreateThread(Fails); t.run();"
         " t.wait();'/><REQUIRED_OBJECTS object_ids='go'/></MODEL>",
         "more than 32 MiB"},
        {"string doubled",
         "<MODEL><ACTION type='Script' id='go' script='string s = &quot;x&quot;; "
         "while (true) s += s;'/><REQUIRED_OBJECTS object_ids='go'/></MODEL>",
         "(2:"},
        // One statement that would take gigabytes in one native call.
        {"huge array",
         "<MODEL><ACTION type='Script' id='go' script='array&lt;int8&gt; a(1500000000);'/>"
         "<REQUIRED_OBJECTS object_ids='go'/></MODEL>",
         "Exception: Out of memory in "},
        {"nested arrays",
         "<MODEL><ACTION type='Script' id='go' script='array&lt;array&lt;int8&gt;&gt; "
         "x(100, array&lt;int8&gt;(100000000));'/><REQUIRED_OBJECTS object_ids='go'/></MODEL>",
         "Exception: Out of memory in "},
        // Native calls that would read, copy or make in proportion to their input (a smaller
        // budget where what comes before the refusal is made piece by piece: the same refusal,
        // sooner).
        {"copy from a device",
         "<MODEL><ACTION type='Script' id='go' script='filesystem fs; "
         "if (fs.copyFile(&quot;/dev/zero&quot;, &quot;/dev/null&quot;) &lt; 0) "
         "throw(&quot;refused&quot;);'/><REQUIRED_OBJECTS object_ids='go'/></MODEL>",
         "Exception: refused in "},
        {"string of parts split",
         "<MODEL><ACTION type='Script' id='go' script='string s; s.resize(1 &lt;&lt; 20); "
         "string nul; nul.resize(1); array&lt;string&gt;@ a = s.split(nul);'/>"
         "<REQUIRED_OBJECTS object_ids='go'/></MODEL>",
         "Exception: Out of memory in ", kSmallHeapBudget},
        {"command output kept",
         "<MODEL><ACTION type='Script' id='go' script='string text; "
         "system(&quot;head -c 200000000 /dev/zero&quot;, text);'/>"
         "<REQUIRED_OBJECTS object_ids='go'/></MODEL>",
         "Exception: Out of memory in ", kSmallHeapBudget},
        {"command that sleeps",
         "<MODEL><ACTION type='Script' id='go' script='system(&quot;sleep $HOLD&quot;);'/>"
         "<REQUIRED_OBJECTS object_ids='go'/></MODEL>",
         "script stopped: it ran longer than 150 ms in "},
        {"document parsed whole",
         "<MODEL><ACTION type='Script' id='go' script='string s = &quot;&lt;a/&gt;&quot;; "
         "while (s.length() &lt; (1 &lt;&lt; 20)) s += s; "
         "XmlParse(&quot;&lt;r&gt;&quot; + s + &quot;&lt;/r&gt;&quot;);'/>"
         "<REQUIRED_OBJECTS object_ids='go'/></MODEL>",
         "Exception: Out of memory in "},
        {"line of a file that holds more than it measures",
         "<MODEL><ACTION type='Script' id='go' script='file f; "
         "f.open(&quot;/proc/self/pagemap&quot;, &quot;r&quot;); string s = f.readLine();'/>"
         "<REQUIRED_OBJECTS object_ids='go'/></MODEL>",
         "Exception: file.readLine: the file holds more than it measures in "},
        // What native code makes for a script is weighed before it is made: bitmaps kept by a
        // render script, texture images of a 3D render script.
        {"bitmaps kept in a straight line",
         "<MODEL><SCRIPT script='array&lt;Tv::Graphics::Bitmap@&gt; g_bitmaps(4);'/></MODEL>\n"
         "<CANVAS width='20' height='20' render_script='"
         "@g_bitmaps[0] = Tv::Graphics::CreateBitmap(16384, 16384); "
         "@g_bitmaps[1] = Tv::Graphics::CreateBitmap(16384, 16384); "
         "@g_bitmaps[2] = Tv::Graphics::CreateBitmap(16384, 16384); "
         "@g_bitmaps[3] = Tv::Graphics::CreateBitmap(16384, 16384);'/>",
         "Exception: Out of memory in "},
        {"texture images in a straight line",
         "<MODEL><SCRIPT script='int g_gl = 0;'/></MODEL>\n"
         "<VIEW_3D width='20' height='20'>\n<GL_OBJECT_3D render_script='"
         "glBindTexture(GL_TEXTURE_2D, 1); "
         "glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 16384, 16384, 0); "
         "glBindTexture(GL_TEXTURE_2D, 2); "
         "glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 16384, 16384, 0);'/></VIEW_3D>",
         "Exception: Out of memory in "},
        {"thread that never ends",
         "<MODEL><SCRIPT script='Thread@ g_forever; void Forever() { while (true) {} }'/>\n"
         "<ACTION type='Script' id='go' script='@g_forever = Thread::CreateThread(Forever); "
         "g_forever.run();'/><REQUIRED_OBJECTS object_ids='go'/></MODEL>",
         ""},
        {"receive in a render script",
         "<CANVAS width='20' height='20' render_script='Thread::Receive(-1);'/>", ""},
        {"client array drawn",
         "<MODEL><SCRIPT script='int g_gl = 0;'/></MODEL>\n"
         "<VIEW_3D width='20' height='20'>\n<GL_OBJECT_3D render_script='"
         "glEnableClientState(GL_VERTEX_ARRAY); glDrawArrays(GL_TRIANGLES, 0, 3);'/></VIEW_3D>",
         "client arrays are not the script's"},
        {"scaled to nothing",
         "<CANVAS width='20' height='20' render_script='"
         "Tv::Graphics::Context@ c = Tv::Graphics::GetCurrentContext(); c.transform.Scale(0, 0); "
         "c.path.Rectangle(0, 0, 10, 10); c.FillPath(); c.WriteText(&quot;x&quot;);'/>",
         ""},
        {"context kept for a timer",
         "<MODEL><TIMER id='t' refresh_time_ms='1000'/>"
         "<SCRIPT script='Tv::Graphics::Context@ g_kept;"
         " void UseKept() { if (g_kept !is null) { g_kept.path.Rectangle(0, 0, 5, 5);"
         " g_kept.FillPath(); } }'/>"
         "<ACTION_TRIGGER event_id='t.elapsed' script='UseKept();'/></MODEL>\n"
         "<CANVAS width='20' height='20' render_script='"
         "@g_kept = Tv::Graphics::GetCurrentContext();'/>",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        widget->UnloadSkin();
        const std::string path =
            WriteSkin("runs.timl", Tovik::Testing::WithHeldCommands(std::string("<SKIN>\n") +
                                                                    c.content + "\n</SKIN>"));
        ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0)) << TakeBoxes();
        // A row that the heap or the stack stops (an exception) has no deadline in sight: a
        // busy machine must not stop it first.
        ShortenRuns(std::string(c.message).rfind("Exception: ", 0) == 0
                        ? Tovik::Testing::kUnhurriedRunMs
                        : 150,
                    c.heapBudget);
        driver.Pump();
        Tovik::AngelScriptEngine::Testing::CHeapHighWater heap;
        const auto start = std::chrono::steady_clock::now();
        RunEntries();
        // A hang guard: every entry's run ends within its budget.
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(Tovik::Testing::kHangGuardRoomMs));
        EXPECT_LE(heap.Growth(), 2 * c.heapBudget);
        WaitForMessage(c.message);
        const std::string messages = RunMessages();
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        if (*c.message) {
            EXPECT_NE(messages.find(path), std::string::npos) << messages;
        }
        EXPECT_EQ(TakeBoxes(), "");
        EXPECT_TRUE(widget->IsAlive());
    }
    // The thread that never ends goes with its skin.
    widget->UnloadSkin();
}

// The callbacks of one notification share one run's budget: five endless callbacks of one timer
// tick are stopped once together, with one line naming the row of the first, and the tick ends
// within one run's time.
TEST_F(HostileScriptedSkin, TheCallbacksOfOneNotificationShareOneBudget) {
    ASSERT_TRUE(Create());
    const std::string path = LoadShortened(
        "<MODEL><TIMER id='t' refresh_time_ms='1000'/><EXPOSED_OBJECTS object_ids='t.elapsed'/>\n"
        "<SCRIPT script='void S1() { while (true) {} } void S2() { while (true) {} }"
        " void S3() { while (true) {} } void S4() { while (true) {} } void S5() { while (true) {} }"
        " void Hook() { t.elapsed += S1; t.elapsed += S2; t.elapsed += S3; t.elapsed += S4;"
        " t.elapsed += S5; }'/>\n"
        "<ACTION type='Script' id='go' script='Hook();'/><REQUIRED_OBJECTS object_ids='go'/>"
        "</MODEL>");
    Go();
    const auto start = std::chrono::steady_clock::now();
    driver.AdvanceTime(1000);
    driver.Pump();
    // A hang guard (five whole budgets are no fault of the time).
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(Tovik::Testing::kHangGuardRoomMs));
    EXPECT_EQ(CountMessages("script stopped"), 1) << RunMessages();
    EXPECT_EQ(CountMessages("script stopped: it ran longer than 150 ms in " + path + "#1(3:"), 1)
        << RunMessages();
    EXPECT_TRUE(widget->IsAlive());
    widget->UnloadSkin();
}

// A script thread waiting for a command does not hold the skin's unload: the engine's stop ends
// the command's process group.
TEST_F(HostileScriptedSkin, AThreadRunningACommandLetsTheSkinGo) {
    ASSERT_TRUE(Create());
    LoadShortened(Tovik::Testing::WithHeldCommands(
        "<MODEL><SCRIPT script='Thread@ g_thread;"
        " void Wait() { system(&quot;sleep $HOLD&quot;); }'/>\n"
        "<ACTION type='Script' id='go' script='@g_thread = Thread::CreateThread(Wait);"
        " g_thread.run();'/><REQUIRED_OBJECTS object_ids='go'/></MODEL>"));
    Go();
    // The thread has started its command.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    widget->UnloadSkin();
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(Tovik::Testing::kHangGuardRoomMs));
    EXPECT_EQ(TakeBoxes(), "");
    EXPECT_TRUE(widget->LoadSkinText("<SKIN/>", 1.0));
}

// Script code that the library runs as a skin goes: the destructor that never ends, of a global at
// unload and of a cycle collected at the disconnect of a model without automatic collection, is
// stopped with one message in the skin's log naming its row; the unload ends and the next skin
// loads.
TEST_F(HostileScriptedSkin, DestructorsThatNeverEndAreStoppedAsTheSkinGoes) {
    ASSERT_TRUE(Create());
    const struct {
        const char* name;
        const char* content;
        int stops;
    } cases[] = {
        {"global", "<MODEL><SCRIPT script='class C { ~C() { while (true) {} } } C g;'/></MODEL>",
         1},
        {"collected cycle",
         "<MODEL script_gc_enabled='false'><SCRIPT script='class C { C@ self;"
         " ~C() { while (true) {} } } void Make() { C c; @c.self = c; }'/>\n"
         "<ACTION type='Script' id='go' script='Make();'/><REQUIRED_OBJECTS object_ids='go'/>"
         "</MODEL>",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            WriteSkin("dtors.timl", std::string("<SKIN>\n") + c.content + "\n</SKIN>");
        ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0)) << TakeBoxes();
        ShortenRuns();
        RunEntries();
        auto* log = dynamic_cast<Tovik::CoreUtilities::CMemMessageLog*>(
            widget->GetSkinData().GetModel().GetObjects().GetMessageLog());
        ASSERT_NE(log, nullptr);
        widget->UnloadSkin();
        driver.Pump();
        std::string messages;
        int stops = 0;
        for (const auto& message : log->GetMessages()) {
            const std::string text = static_cast<const char*>(message.text);
            messages += text + "\n";
            if (text.find("script stopped") != std::string::npos) {
                ++stops;
                EXPECT_NE(text.find(path + "#1(2:"), std::string::npos) << text;
            }
        }
        EXPECT_EQ(stops, c.stops) << messages;
        EXPECT_EQ(TakeBoxes(), "");
        EXPECT_TRUE(widget->LoadSkinText("<SKIN/>", 1.0));
        widget->UnloadSkin();
    }
}

// Every refused form, caught by the script, on the skin's thread and on a script thread: the
// refusal is the script's answer (no error line), the run goes on, the next run and the engine's
// release find the context whole, and the heap stays within twice its budget.
TEST_F(HostileScriptedSkin, CaughtRefusalsLeaveTheEngineWhole) {
    ASSERT_TRUE(Create());
    // What comes before a refusal (copies up to the budget) is kept small.
    constexpr long long kBudget = 8ll << 20;
    const struct {
        const char* name;
        const char* form;
        const char* refusal;
        long long budget = kBudget;
        // Script code before the two functions.
        const char* globals = "";
    } cases[] = {
        {"huge array", "array<int8> a(1500000000);", "Out of memory"},
        {"nested arrays", "array<array<int8>> x(100, array<int8>(100000000));", "Out of memory"},
        {"nested arrays of a budget's part each", "array<array<int8>> x(20, array<int8>(2000000));",
         "Out of memory"},
        {"handle to a new array", "array<int8>@ h = array<int8>(1500000000);", "Out of memory"},
        {"function making it", "Make();", "Out of memory"},
        {"strings copied into an array", "string s; s.resize(1 << 20); array<string> a(20, s);",
         "Out of memory"},
        {"too large for the add-on", "array<int8> a(4294967295);", "Too large array size"},
        // A hundred refusals caught inside are no hundred lines.
        {"a hundred caught",
         "for (int i = 0; i < 100; ++i) { try { array<int8> a(1500000000); } catch {} }"
         " array<int8> last(1500000000);",
         "Out of memory"},
        // Native calls that return what they made also when making it raised.
        {"any of a string", "string s; s.resize(3 << 20); any a(s); any b(s); any c(s);",
         "Out of memory"},
        {"anys in an array",
         "string s; s.resize(3 << 20); array<any@> a = {any(s), any(s), any(s)};", "Out of memory"},
        {"dictionary listed",
         "string s; s.resize(3 << 20); dictionary d = {{\"a\", s}, {\"b\", s}, {\"c\", s}};",
         "Out of memory"},
        {"xml parsed",
         "string v = \"x\"; while (v.length() < (3 << 20)) v += v;"
         " XmlNode@ x = XmlParse(\"<r a='\" + v + \"' b='\" + v + \"'/>\");",
         "Out of memory"},
        // The keys' array holds a handle of each key: more than a block's worth, with the
        // budget taken up to less than a block. The keys are set once for the four tries (most
        // of the row's time would go setting them).
        {"dictionary's keys with the budget taken",
         "dictionary@ d = Keyed(); array<array<int8>@> hold;"
         " try { while (true) hold.insertLast(array<int8>(1 << 20)); } catch {}"
         " array<string>@ keys = d.getKeys();",
         "Out of memory", 64ll << 20,
         "dictionary g_keyed;\n"
         "dictionary@ Keyed() { if (g_keyed.isEmpty()) for (int k = 0; k < 140000; ++k)"
         " g_keyed.set(\"\" + k, k); return g_keyed; }\n"},
    };
    for (const auto& c : cases) {
        for (const bool onThread : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (onThread ? " on a script thread" : ""));
            const std::string script = std::string(c.globals) +
                                       "array<int8>@ Make() { return array<int8>(1500000000); }\n"
                                       "void Try() { try { " +
                                       c.form +
                                       " } catch { print(\"caught \" + getExceptionInfo()); } }\n"
                                       "void Twice() { Try(); Try(); }";
            const std::string go =
                onThread ? "Thread@ t = Thread::CreateThread(Twice); t.run(); t.wait();"
                         : "Twice();";
            // The refusals come at once; no deadline in sight: a busy machine never stops the
            // copies that come before them.
            LoadShortened("<MODEL><SCRIPT script='" + HostileXmlEscaped(script) +
                              "'/>\n<ACTION type='Script' id='go' script='" +
                              HostileXmlEscaped(go) +
                              "'/><REQUIRED_OBJECTS object_ids='go'/></MODEL>",
                          Tovik::Testing::kUnhurriedRunMs, c.budget);
            Tovik::AngelScriptEngine::Testing::CHeapHighWater heap;
            // The second run reuses the context that the first left.
            Go();
            Go();
            EXPECT_LE(heap.Growth(), 2 * c.budget);
            const std::string caught = std::string("caught ") + c.refusal;
            EXPECT_TRUE(WaitForMessage(caught, 4));
            const std::string messages = RunMessages();
            EXPECT_EQ(CountMessages(caught), 4) << messages;
            EXPECT_EQ(messages.find("Exception"), std::string::npos) << messages;
            EXPECT_EQ(messages.find("Error"), std::string::npos) << messages;
            // The engine's release.
            widget->UnloadSkin();
            EXPECT_EQ(TakeBoxes(), "");
        }
    }
    EXPECT_TRUE(widget->LoadSkinText("<SKIN/>", 1.0));
}

// A skin's scripts together are bounded: runs that each keep a little more in a global, and
// threads that each hold a little, are stopped once the skin holds its budget, with a line naming
// the skin's file; the heap stays within twice the budget.
TEST_F(HostileScriptedSkin, TheSkinsScriptsTogetherAreBounded) {
    ASSERT_TRUE(Create());
    const struct {
        const char* name;
        const char* content;
        int runs;
    } cases[] = {
        {"twenty runs growing a global",
         "<MODEL><SCRIPT script='array&lt;array&lt;int8&gt;&gt; g_kept;\n"
         "void Keep() { for (int i = 0; i &lt; 100; ++i)"
         " g_kept.insertLast(array&lt;int8&gt;(40000)); }'/>\n"
         "<ACTION type='Script' id='go' script='Keep();'/><REQUIRED_OBJECTS object_ids='go'/>"
         "</MODEL>",
         20},
        {"sixteen threads each holding",
         "<MODEL><SCRIPT script='array&lt;Thread@&gt; g_all;\n"
         "void Hold() { array&lt;array&lt;int8&gt;&gt; kept;"
         " for (int i = 0; i &lt; 150; ++i) kept.insertLast(array&lt;int8&gt;(40000));"
         " Thread::Receive(); }'/>\n"
         "<ACTION type='Script' id='go' script='for (int i = 0; i &lt; 16; ++i) {"
         " g_all.insertLast(Thread::CreateThread(Hold)); g_all[i].run(); }'/>"
         "<REQUIRED_OBJECTS object_ids='go'/></MODEL>",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No deadline in sight: only the heap may stop these runs on a busy machine.
        const std::string path = LoadShortened(c.content, Tovik::Testing::kUnhurriedRunMs);
        Tovik::AngelScriptEngine::Testing::CHeapHighWater heap;
        for (int run = 0; run < c.runs; ++run)
            Go();
        const std::string stop = "the skin's scripts together hold more than 32 MiB in " + path;
        EXPECT_TRUE(WaitForMessage(stop)) << RunMessages();
        // What the threads hold stays held until they go.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_LE(heap.Growth(), 2 * kHeapBudget);
        EXPECT_TRUE(widget->IsAlive());
        widget->UnloadSkin();
    }
}

// The threads of the process now.
std::size_t CountProcessThreads() {
    std::size_t threads = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++threads;
    return threads;
}

// Twenty-four collection items whose sub-skins' scripts each keep 16 MB and start a thread that
// waits: they share the skin's one heap budget and one count of threads, so together they hold
// what one skin may, and the process keeps its threads.
TEST_F(HostileScriptedSkin, CollectionItemsWithSubSkinScriptsAreBoundedAsOneSkin) {
    ASSERT_TRUE(Create());
    constexpr long long kBudget = 128ll << 20;
    const std::string item = WriteSkin(
        "item.timl",
        "<SKIN><MODEL><SCRIPT script='array&lt;int8&gt;@ g_kept = array&lt;int8&gt;(16000000);\n"
        "void Wait() { Thread::Receive(); }\n"
        "Thread@ Started() { Thread@ t = Thread::CreateThread(Wait); t.run(); return t; }\n"
        "Thread@ g_thread = Started();'/></MODEL></SKIN>");
    LoadShortened("<MODEL><ACTION type='Script' id='go' script='list.count = 24;'/>"
                  "<REQUIRED_OBJECTS object_ids='go;list.count'/>"
                  "<EXPOSED_OBJECTS object_ids='list.count'/></MODEL><COLUMN>"
                  "<COLLECTION id='list' count='0'><TIML_WIDGET id='$item_id$.sub' src='" +
                      item + "'/></COLLECTION></COLUMN>",
                  Tovik::Testing::kUnhurriedRunMs, kBudget);
    const std::size_t threadsBefore = CountProcessThreads();
    Tovik::AngelScriptEngine::Testing::CHeapHighWater heap;
    Go();
    // The sampler of the heap is one thread more.
    EXPECT_LE(CountProcessThreads(),
              threadsBefore + 1 + Tovik::AngelScriptEngine::kMaxScriptThreadRuns);
    EXPECT_LE(heap.Growth(), 2 * kBudget);
    EXPECT_TRUE(widget->IsAlive());
    widget->UnloadSkin();
}

// A script thread's uncaught exception reaches the skin's log from the skin's thread soon after
// it is raised, while the skin runs nothing more.
TEST_F(HostileScriptedSkin, AThreadsUncaughtExceptionIsLoggedSoon) {
    ASSERT_TRUE(Create());
    const std::string path = LoadShortened(
        "<MODEL><SCRIPT script='Thread@ g_thread; void Throws() { throw(&quot;thread "
        "failed&quot;); }'/>\n"
        "<ACTION type='Script' id='go' script='@g_thread = Thread::CreateThread(Throws);"
        " g_thread.run();'/><REQUIRED_OBJECTS object_ids='go'/></MODEL>");
    Go();
    EXPECT_TRUE(WaitForMessage("Exception: thread failed in " + path)) << RunMessages();
    widget->UnloadSkin();
}

// A script that fails at every tick of its timer: the skin's log keeps the first reports only,
// and the next load starts without them (they are not its errors).
TEST_F(HostileScriptedSkin, WhatRunsReportIsBoundedAndNotTheNextLoads) {
    ASSERT_TRUE(Create());
    const std::string path =
        WriteSkin("ticks.timl",
                  "<SKIN><MODEL><TIMER id='t' refresh_time_ms='10'/>"
                  "<ACTION_TRIGGER event_id='t.elapsed' script='int zero = 0; zero = 1 / zero;'/>"
                  "</MODEL></SKIN>");
    ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0)) << TakeBoxes();
    driver.RunFor(3000);
    auto* log = dynamic_cast<Tovik::CoreUtilities::CMemMessageLog*>(
        widget->GetSkinData().GetModel().GetObjects().GetMessageLog());
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->GetMessagesCount(0), Tovik::AppEngine::CSkinLoadMessageLog::kMaxRunMessages);
    EXPECT_NE(RunMessages().find("Exception: "), std::string::npos) << RunMessages();

    widget->UnloadSkin();
    EXPECT_TRUE(widget->LoadSkinText("<SKIN/>", 1.0));
    EXPECT_EQ(TakeBoxes(), "");
    EXPECT_EQ(log->GetMessagesCount(), 0u);
}

// A skin's script that includes a tree of files through links to its own folder: every file is
// read once, so the load ends at once, within a run's time.
TEST_F(HostileScriptedSkin, AnIncludeTreeThroughLinksLoadsAtOnce) {
    ASSERT_TRUE(Create());
    const Tovik::Tests::CTempFolder folder;
    Tovik::AngelScriptEngine::Testing::WriteIncludeTreeThroughLinks(folder.Path(), 18);
    const std::string path = folder / "tree.timl";
    // The second script needs the functions of the first and of its last include.
    std::ofstream(path) << "<SKIN><MODEL><SCRIPT src='f0.as'/>"
                           "<SCRIPT script='int g_sum = F0() + F18();'/></MODEL></SKIN>";
    const auto start = Tovik::Testing::ThreadTime();
    EXPECT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0)) << TakeBoxes();
    // Along every path the load would take minutes of the thread's processor time.
    EXPECT_LT(Tovik::Testing::ThreadTime() - start, std::chrono::seconds(10));
    EXPECT_EQ(TakeBoxes(), "");
    widget->UnloadSkin();
}

} // namespace
