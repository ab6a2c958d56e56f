#include "ScriptTestSupport.h"

#include "appengine/skin/model/ScriptEngine.h"
#include "core/files/TempFolder.h"
#include "scripting/engine/ScriptLimits.h"

#include <gtest/gtest.h>

#include <angelscript.h>
#include <angelscript/scriptany.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>

namespace {

using namespace Tovik::AngelScriptEngine;
using namespace Tovik::AngelScriptEngine::Testing;

// A few milliseconds and a few MiB: no test waits long.
SScriptLimits SmallLimits() {
    SScriptLimits limits;
    limits.timeBudgetMs = 30;
    limits.heapBudgetBytes = 4ll << 20;
    limits.maxCallFrames = 1000;
    return limits;
}

// The functions the hostile bodies call, in the main module of every case.
constexpr const char* kHelpers = R"(
void recurse() { recurse(); }
class Node {
    Node@ next;
    void recurse() { recurse(); }
}
// A link of about 2 KiB, so that a few MiB of chain stay quick to collect.
class Link {
    Link@ next;
    array<int> payload = array<int>(500);
}
void nest() { while (true) exec("nest();"); }
class Raising {
    int opCmp(const Raising &in other) const { throw("compared"); return 0; }
}
)";

// Each entry runs a statement body and answers whether its operation succeeded.
struct SEntry {
    const char* name;
    std::function<bool(CASEngine&, const std::string& body)> run;
};

const SEntry kEntries[] = {
    {"exec",
     [](CASEngine& engine, const std::string& body) {
         return engine.Exec(body);
     }},
    {"eval",
     [](CASEngine& engine, const std::string& body) {
         AngelScript::CScriptAny* any = engine.Eval(body + "\nreturn any(1);");
         if (any)
             any->Release();
         return any != nullptr;
     }},
    {"EvaluateString",
     [](CASEngine& engine, const std::string& body) {
         return Evaluate(engine, (body + "\nreturn \"done\";").c_str()) != "<failed>";
     }},
    {"fragment",
     [](CASEngine& engine, const std::string& body) {
         std::unique_ptr<IASScript> fragment(
             engine.CompileScript(body.c_str(), nullptr, "hostile", 0));
         return fragment && fragment->Execute(nullptr);
     }},
    {"global initialiser",
     [](CASEngine& engine, const std::string& body) {
         const std::string code = "int run() {\n" + body + "\nreturn 1; }\nint g = run();";
         return engine.AddScriptCode("init", code.c_str(), nullptr, 0) && engine.Build(nullptr);
     }},
};

struct SHostile {
    const char* name;
    const char* body;
    const char* message; // the start of the one message that reports the stop
    // Cases that the stack or the heap must stop get the full time, so no timeout hides them.
    bool fullTime = false;
};

const SHostile kHostile[] = {
    {"endless while", "while (true) {}", "Error: script stopped: it ran longer than 30 ms"},
    {"endless for", "for (;;) {}", "Error: script stopped: it ran longer than 30 ms"},
    {"loop in try and catch", "while (true) { try { while (true) {} } catch {} }",
     "Error: script stopped: it ran longer than 30 ms"},
    {"function recursion", "recurse();", "Exception: Stack overflow", true},
    {"method recursion", "Node n; n.recurse();", "Exception: Stack overflow", true},
    // A string's growth, or a new string, that would take more than is left: refused in the one
    // native call that asks, as an array's.
    {"string doubled", "string s = \"x\"; while (true) s += s;", "Exception: Out of memory", true},
    {"string concatenated", "string s = \"x\"; while (true) s = s + s;", "Exception: Out of memory",
     true},
    {"huge string", "string s; s.resize(1500000000);", "Exception: Out of memory", true},
    {"huge formatted number", "string s = formatFloat(1, \"\", 0, 1500000000);",
     "Exception: Out of memory", true},
    {"strings copied into an array", "string s; s.resize(1 << 20); array<string> a(100000, s);",
     "Exception: Out of memory", true},
    // The array's growth asks for a buffer past the budget in one native call: refused there.
    {"array grown", "array<int> a = {1}; while (true) a.resize(a.length() * 2);",
     "Exception: Out of memory", true},
    {"chain of objects", "Link@ h; while (true) { Link@ n = Link(); @n.next = h; @h = n; }",
     "Error: script stopped: the heap grew by more than 4 MiB while it ran", true},
    {"exec nesting itself", "nest();", "Error: script stopped: it ran longer than 30 ms"},
    // One statement whose native call would take gigabytes before the guard's next look.
    {"huge array", "array<int8> a(1500000000);", "Exception: Out of memory", true},
    {"nested arrays", "array<array<int8>> x(100, array<int8>(100000000));",
     "Exception: Out of memory", true},
    {"nested arrays of a budget's part each", "array<array<int8>> x(100, array<int8>(3000000));",
     "Exception: Out of memory", true},
    // Native calls that would read, copy or make in proportion to their input: a device is
    // refused as a missing file is, the rest weighed before they take what the run may not.
    {"copy from a device",
     "filesystem fs; if (fs.copyFile(\"/dev/zero\", \"/dev/null\") < 0) throw(\"refused\");",
     "Exception: refused", true},
    {"device opened", "file f; if (f.open(\"/dev/zero\", \"r\") < 0) throw(\"refused\");",
     "Exception: refused", true},
    {"file read whole", "file f; f.open(\"$BIG\", \"r\"); string s = f.readString(3000000000);",
     "Exception: Out of memory", true},
    {"string of parts split",
     "string s = \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx,\"; while (s.length() < (2 << 20)) s += s; "
     "array<string>@ a = s.split(\",\");",
     "Exception: Out of memory", true},
    {"command output kept", "string text; system(\"head -c 64000000 /dev/zero\", text);",
     "Exception: Out of memory", true},
    {"shared node written",
     "string n = \"a\"; while (n.length() < (1 << 16)) n += n; XmlNode@ leaf = XmlNode(); "
     "leaf.name = n; XmlNode@ root = XmlNode(); root.name = \"r\"; "
     "for (int i = 0; i < 600; ++i) root.childNodes.insertLast(leaf); string s; XmlWrite(root, s);",
     "Exception: Out of memory", true},
    {"shared node written to a file",
     "string n = \"a\"; while (n.length() < (1 << 16)) n += n; XmlNode@ leaf = XmlNode(); "
     "leaf.name = n; XmlNode@ root = XmlNode(); root.name = \"r\"; "
     "for (int i = 0; i < 600; ++i) root.childNodes.insertLast(leaf); "
     "XmlWriteFile(root, \"$BIG.xml\");",
     "Exception: Out of memory", true},
    {"utf8 iterators copied",
     "string s; s.resize(3 << 20); utf8::iterator a(s); utf8::iterator b(a); utf8::iterator c(b);",
     "Exception: Out of memory", true},
    // The add-on compares in a nested state, whose exception it would drop.
    {"sort whose callback raises",
     "array<int> a = {3, 1, 2}; a.sort(function(x, y) { throw(\"boom\"); return x < y; });",
     "Exception: boom"},
    {"sort whose opCmp raises", "array<Raising> a(3); a.sortDesc();", "Exception: compared"},
    {"invalid utf8 replaced",
     "string s = \"x\"; s[0] = 0xff; while (s.length() < (1 << 20)) s += s; "
     "uint n = utf8::replaceInvalid(s).length();",
     "Exception: Out of memory", true},
};

// A file far larger than the small budget that takes no room on the disk.
std::string MakeSparseFile(const std::string& path, long long bytes) {
    std::ofstream(path).close();
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(bytes));
    return path;
}

// The text with every mark replaced by the value (a path that the test made).
std::string Substituted(std::string text, const std::string& mark, const std::string& value) {
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
    return text;
}

// Every hostile body through every entry: the operation fails, one message names the stop with
// its section and row, the heap stays within twice its budget, and the engine runs the next
// script.
TEST(ScriptLimits, HostileScriptsStopThroughEveryEntry) {
    const std::regex located(R"(.* in [^ ]+\(\d+:\d+\)$)");
    const Tovik::Tests::CTempFolder folder;
    const std::string big = MakeSparseFile(folder / "big", 64ll << 20);
    for (const SEntry& entry : kEntries) {
        for (const SHostile& hostile : kHostile) {
            SCOPED_TRACE(std::string(entry.name) + ": " + hostile.name);
            CASEngine engine;
            CRecordingLog log;
            ASSERT_TRUE(engine.Init(&log, true, false));
            SScriptLimits limits = SmallLimits();
            if (hostile.fullTime)
                limits.timeBudgetMs = SScriptLimits().timeBudgetMs;
            engine.SetScriptLimits(limits);
            engine.SetMessageLog(&log);
            ASSERT_TRUE(engine.AddScriptCode("helpers", kHelpers, nullptr, 0));
            const bool isBuild = std::string(entry.name) == "global initialiser";
            if (!isBuild) {
                ASSERT_TRUE(engine.Build(nullptr));
            }

            CHeapHighWater heap;
            EXPECT_FALSE(entry.run(engine, Substituted(hostile.body, "$BIG", big)));
            EXPECT_LE(heap.Growth(), 2 * limits.heapBudgetBytes);

            int stops = 0;
            for (const SLogLine& line : log.lines) {
                if (line.text.rfind(hostile.message, 0) != 0)
                    continue;
                ++stops;
                EXPECT_EQ(line.type, 0);
                EXPECT_EQ(line.level, 0u);
                EXPECT_TRUE(std::regex_match(line.text, located)) << line.text;
            }
            if (!isBuild || std::string(hostile.message).rfind("Error", 0) == 0) {
                std::string all;
                for (const SLogLine& line : log.lines)
                    all += line.text + "\n";
                EXPECT_EQ(stops, 1) << all;
            }
            if (isBuild) {
                const bool reported = std::any_of(log.lines.begin(), log.lines.end(), [](auto& l) {
                    return l.text.find("Failed to initialize global variable") != std::string::npos;
                });
                EXPECT_TRUE(reported);
            }
            log.lines.clear();
            // The next script runs under the default budget: a stalled machine must not stop it.
            SScriptLimits next = SScriptLimits();
            next.maxCallFrames = SmallLimits().maxCallFrames;
            engine.SetScriptLimits(next);
            EXPECT_EQ(Evaluate(engine, "int x = 0; for (int i = 0; i < 1000; ++i) x += i; "
                                       "return \"ok\";"),
                      "ok");
            for (const SLogLine& line : log.lines)
                ADD_FAILURE() << line.text;
        }
    }
}

// The stop names the section and the row where the script was.
TEST(ScriptLimits, StopNamesSectionAndRow) {
    CASEngine engine;
    CRecordingLog log;
    ASSERT_TRUE(engine.Init(&log, true, false));
    engine.SetScriptLimits(SmallLimits());
    std::unique_ptr<IASScript> fragment(
        engine.CompileScript("int x = 0;\nint y = 1;\nwhile (true)\n  x++;", nullptr, "hang", 10));
    ASSERT_TRUE(fragment);
    EXPECT_FALSE(fragment->Execute(&log));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(
        log.lines[0].text.rfind("Error: script stopped: it ran longer than 30 ms in hang(1", 0), 0u)
        << log.lines[0].text;
}

} // namespace

namespace {

// Compiling is not interrupted by the guard: a text longer than a skin file may be is refused by
// every compiling operation, with an error naming its section.
TEST(ScriptLimits, TextsLongerThanASkinFileAreNotCompiled) {
    CASEngine engine;
    CRecordingLog log;
    ASSERT_TRUE(engine.Init(&log, true, false));
    engine.SetMessageLog(&log);
    const std::string longText = "int x = 0;" + std::string(9u << 20, ' ');
    EXPECT_FALSE(engine.AddScriptCode("big", longText.c_str(), nullptr, 0));
    EXPECT_EQ(
        std::unique_ptr<IASScript>(engine.CompileScript(longText.c_str(), nullptr, "frag", 0)),
        nullptr);
    EXPECT_FALSE(engine.Exec(longText));
    // A script that builds such a text and has it compiled gets a failure, not a stall.
    EXPECT_EQ(Evaluate(engine, "string s = \"int y;\"; while (s.length() < 9 << 20) s += s; "
                               "return exec(s) ? \"ran\" : \"refused\";"),
              "refused");
    ASSERT_EQ(log.lines.size(), 4u);
    const char* sections[] = {" in big(0:0)", " in frag(0:0)", " in _LocalScript_(0:0)",
                              " in _LocalScript_(0:0)"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(log.lines[i].text, std::string("Error: script text longer than 8 MiB: not "
                                                 "compiled") +
                                         sections[i]);
    }
}

} // namespace

namespace {

int g_runsSeen = 0;
void NoteScriptRuns() {
    g_runsSeen = Tovik::AppEngine::CScriptRunCount::OnThisThread();
}

// Every entry's run counts as one under way on the thread while it lasts, nested runs each; the
// count is 0 again once the run has returned, also after a stop.
TEST(ScriptLimits, RunsAreCountedOnTheirThread) {
    CASEngine engine;
    ASSERT_TRUE(engine.Init(nullptr, true, false));
    engine.SetScriptLimits(SmallLimits());
    ASSERT_GE(
        engine.GetScriptEngine()->RegisterGlobalFunction(
            "void noteRuns()", AngelScript::asFUNCTION(NoteScriptRuns), AngelScript::asCALL_CDECL),
        0);
    // A nested text is checked in the check program within its run's time: the runs that end by
    // themselves get the default budget, so a busy machine cannot stop them.
    const struct {
        const char* code;
        int runs;
        bool stops;
    } cases[] = {{"noteRuns();", 1, false},
                 {"exec(\"noteRuns();\");", 2, false},
                 {R"x(eval("exec(\"noteRuns();\")");)x", 3, false},
                 {"noteRuns(); while (true) {}", 1, true}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.code);
        engine.SetScriptLimits(entry.stops ? SmallLimits() : SScriptLimits());
        g_runsSeen = 0;
        engine.Exec(entry.code);
        EXPECT_EQ(g_runsSeen, entry.runs);
        EXPECT_EQ(Tovik::AppEngine::CScriptRunCount::OnThisThread(), 0);
    }
    std::unique_ptr<IASScript> fragment(engine.CompileScript("noteRuns();", nullptr, "f", 0));
    ASSERT_TRUE(fragment && fragment->Execute(nullptr));
    EXPECT_EQ(g_runsSeen, 1);
    EXPECT_EQ(Evaluate(engine, "noteRuns(); return \"\" + 1;"), "1");
    EXPECT_EQ(g_runsSeen, 1);
}

} // namespace

namespace {

// The destructor of a script object that never ends, where the library runs it outside every run
// of the wrapper: it is stopped with one message naming its row, and the engine goes on (or goes).
TEST(ScriptLimits, DestructorsThatNeverEndAreStoppedWhereverTheLibraryRunsThem) {
    // A script class with a handle of its own type is collected; one without is not.
    constexpr const char* kLooping = "class Looping {\n"
                                     "    Looping@ self;\n"
                                     "    ~Looping() { while (true) {} }\n"
                                     "}\n"
                                     "class Plain {\n"
                                     "    ~Plain() { while (true) {} }\n"
                                     "}\n";
    const struct {
        const char* name;
        const char* globals;
        const char* row;
        std::function<void(CASEngine&)> run;
    } cases[] = {
        {"engine released", "Looping g;", "(3:",
         [](CASEngine& engine) {
             engine.Shutdown();
         }},
        {"full collection", "void Cycle() { Looping l; @l.self = l; }", "(3:",
         [](CASEngine& engine) {
             engine.Exec("Cycle();");
             engine.CollectGarbage();
         }},
        {"collection steps", "void Cycle() { Looping l; @l.self = l; }", "(3:",
         [](CASEngine& engine) {
             engine.Exec("Cycle();");
             for (int i = 0; i < 20; ++i)
                 engine.CollectGarbageStep();
         }},
        {"last handle let go by native code", "", "(6:",
         [](CASEngine& engine) {
             AngelScript::asIScriptEngine& script = *engine.GetScriptEngine();
             const int typeId = script.GetModuleByIndex(0)->GetTypeIdByDecl("Plain@");
             std::unique_ptr<IASScript> make(
                 engine.CompileExpression("return Plain();", typeId, nullptr));
             ASSERT_TRUE(make);
             void* plain = nullptr;
             ASSERT_TRUE(make->Evaluate(&plain, typeId, nullptr));
             // The context lets go of the value it returned at its next run.
             ASSERT_TRUE(engine.Exec(""));
             script.ReleaseScriptObject(plain, script.GetTypeInfoById(typeId));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingLog log;
        CASEngine engine;
        ASSERT_TRUE(engine.Init(nullptr, false, false));
        engine.SetScriptLimits(SmallLimits());
        engine.SetMessageLog(&log);
        const std::string code = std::string(kLooping) + c.globals;
        ASSERT_TRUE(engine.AddScriptCode("dtors", code.c_str(), nullptr, 0));
        ASSERT_TRUE(engine.Build(nullptr));
        c.run(engine);
        std::string all;
        for (const SLogLine& line : log.lines)
            all += line.text + "\n";
        ASSERT_EQ(log.lines.size(), 1u) << all;
        EXPECT_EQ(
            log.lines[0].text.rfind(
                std::string("Error: script stopped: it ran longer than 30 ms in dtors") + c.row, 0),
            0u)
            << all;
        log.lines.clear();
        if (engine.GetScriptEngine()) {
            EXPECT_EQ(Evaluate(engine, "return \"ok\";"), "ok");
            engine.Shutdown();
        }
        EXPECT_EQ(engine.GetScriptEngine(), nullptr);
        EXPECT_TRUE(log.lines.empty());
    }
}

// A run that its budget stopped answers its failure also when the stop came in its last native
// call, with no suspension point left before its end.
TEST(ScriptLimits, ARunStoppedInItsLastCallFails) {
    CASEngine engine;
    CRecordingLog log;
    ASSERT_TRUE(engine.Init(nullptr, true, false));
    engine.SetMessageLog(&log);
    ASSERT_TRUE(engine.AddScriptCode("last", "bytecode@ g_spin;\nvoid Spin() { while (true) {} }",
                                     nullptr, 0));
    ASSERT_TRUE(engine.Build(nullptr));
    // Compiled under the default budget, so that the runs below compile nothing.
    ASSERT_TRUE(engine.Exec("@g_spin = compile(\"Spin();\");"));
    std::unique_ptr<IASScript> fragment(engine.CompileScript("exec(g_spin);", nullptr, "f", 0));
    ASSERT_TRUE(fragment);
    engine.SetScriptLimits(SmallLimits());
    // The nested run is stopped; the statement that ran it is the outer run's last.
    EXPECT_FALSE(engine.Exec("exec(g_spin);"));
    EXPECT_FALSE(fragment->Execute(nullptr));
    std::string all;
    for (const SLogLine& line : log.lines)
        all += line.text + "\n";
    ASSERT_EQ(log.lines.size(), 2u) << all;
    for (const SLogLine& line : log.lines)
        EXPECT_EQ(line.text.rfind("Error: script stopped: it ran longer than 30 ms in last(2:", 0),
                  0u)
            << all;
}

} // namespace

namespace {

void WriteScriptFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One module's sections are bounded: a file reached along several paths (links to its own folder)
// is read once, so that a tree of includes through links ends at once; more include directives or
// more bytes than one module may hold are refused with an error naming the section that asked.
TEST(ScriptLimits, ModuleSectionsAreBounded) {
    const struct {
        const char* name;
        std::function<void(const Tovik::Tests::CTempFolder&)> write;
        bool builds;
        const char* message;
    } cases[] = {
        {"include tree through links",
         [](const Tovik::Tests::CTempFolder& folder) {
             WriteIncludeTreeThroughLinks(folder.Path(), 18);
         },
         true, nullptr},
        {"too many includes",
         [](const Tovik::Tests::CTempFolder& folder) {
             std::string text;
             for (int i = 0; i < 300; ++i) {
                 const std::string name = "n" + std::to_string(i) + ".as";
                 text += "#include \"" + name + "\"\n";
                 WriteScriptFile(folder / name, "");
             }
             WriteScriptFile(folder / "f0.as", text);
         },
         false, "Error: more than 256 includes in one module: 'n256.as' not read in "},
        {"sections too long together",
         [](const Tovik::Tests::CTempFolder& folder) {
             const std::string padding(3u << 20, ' ');
             WriteScriptFile(folder / "f0.as",
                             "#include \"f1.as\"\n#include \"f2.as\"\n" + padding);
             WriteScriptFile(folder / "f1.as", "int x1;" + padding);
             WriteScriptFile(folder / "f2.as", "int x2;" + padding);
         },
         false, "Error: script sections of one module longer than 8 MiB: not compiled in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Tovik::Tests::CTempFolder folder;
        c.write(folder);
        CASEngine engine;
        CRecordingLog log;
        ASSERT_TRUE(engine.Init(nullptr, true, false));
        const auto start = std::chrono::steady_clock::now();
        const bool added = engine.AddScriptFile((folder / "f0.as").c_str(), &log);
        EXPECT_EQ(added, c.builds);
        if (added) {
            EXPECT_TRUE(engine.Build(&log));
        }
        // The tree is read within a run's time (along every path it would take minutes).
        if (c.builds) {
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        }
        std::string all;
        for (const SLogLine& line : log.lines)
            all += line.text + "\n";
        if (c.builds) {
            EXPECT_EQ(all, "");
            EXPECT_EQ(Evaluate(engine, "return \"\" + F0() + F18();"), "018");
        } else {
            EXPECT_NE(all.find(c.message), std::string::npos) << all;
        }
    }
}

} // namespace

namespace {

// The bounded forms of the native calls answer as the add-ons would within the budget: split in
// one pass (every part's bytes kept, an empty delimiter splitting nothing), readString of a length
// past the file's end reading what is there, the file system registered through the replacing
// registrar listing a folder, copyFile copying a regular file.
TEST(ScriptLimits, BoundedNativeCallsAnswerInFullWithinTheBudget) {
    const Tovik::Tests::CTempFolder folder;
    WriteScriptFile(folder / "small.txt", "small text");
    const struct {
        const char* code;
        const char* result;
    } cases[] = {
        {R"(array<string>@ p = "a<>b<><>c<>".split("<>"); return p.length() + ":" + join(p, "|");)",
         "5:a|b||c|"},
        {R"(array<string>@ p = "abc".split(""); return p.length() + ":" + p[0];)", "1:abc"},
        {R"(string t = "a,bxc"; t[3] = 0; return "" + t.split(",")[1].length();)", "3"},
        {R"(file f; f.open("$DIR/small.txt", "r"); return f.readString(3000000000);)",
         "small text"},
        {R"(filesystem fs; fs.changeCurrentPath("$DIR"); return "" + fs.getFiles().length();)",
         "1"},
        {R"(filesystem fs; int copied = fs.copyFile("$DIR/small.txt", "$DIR/copy.txt");)"
         R"( file f; f.open("$DIR/copy.txt", "r"); return copied + f.readString(100);)",
         "0small text"},
    };
    CASEngine engine;
    CRecordingLog log;
    ASSERT_TRUE(engine.Init(nullptr, true, false));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Evaluate(engine, Substituted(c.code, "$DIR", folder.Path()).c_str(), &log),
                  c.result);
    }
    for (const SLogLine& line : log.lines)
        ADD_FAILURE() << line.text;
}

} // namespace

namespace {

// A run whose last native call took it past its deadline, with no suspension point left to stop
// it, fails through every entry as one stopped there, naming where it was.
TEST(ScriptLimits, ARunPastItsDeadlineAtItsEndFails) {
    CASEngine engine;
    CRecordingLog log;
    ASSERT_TRUE(engine.Init(nullptr, true, false));
    engine.SetMessageLog(&log);
    engine.SetScriptLimits(SmallLimits());
    for (const SEntry& entry : kEntries) {
        if (std::string(entry.name) == "global initialiser")
            continue;
        SCOPED_TRACE(entry.name);
        log.lines.clear();
        // The loop spaces the guard's looks: none comes as the run ends.
        EXPECT_FALSE(entry.run(engine, "for (int i = 0; i < 1000; ++i) {} system(\"sleep 0.1\");"));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].text.rfind("Error: script stopped: it ran longer than 30 ms in ", 0),
                  0u)
            << log.lines[0].text;
    }
}

} // namespace
