#include "ScriptTestSupport.h"

#include "appengine/skin/model/ScriptEngine.h"
#include "core/files/TempFolder.h"
#include "graphics/drawing/Image.h"
#include "scripting/api/ScriptFiles.h"
#include "scripting/api/ScriptGraphics.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/ScriptLimits.h"
#include "support/SVGFixtures.h"
#include "support/ThreadTime.h"
#include "support/UnhurriedRuns.h"

#include <gtest/gtest.h>

#include <angelscript.h>
#include <angelscript/scriptany.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <utility>

#include <unistd.h>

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
array<array<int8>>@ g_held;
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
    // Cases that the stack or the heap must stop get no deadline in sight, so that no time-out
    // hides them.
    bool fullTime = false;
    // Cases that only a run's end finds, which a build's initialisers are not yet checked at.
    bool notInBuild = false;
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
    // The add-on keeps a dictionary's entries past the library's memory functions.
    {"dictionary filled", "dictionary d; for (int i = 0; true; ++i) d.set(formatInt(i), i);",
     "Error: script stopped: the heap grew by more than 4 MiB while it ran", true},
    {"dictionary filled by index",
     "dictionary d; for (int i = 0; true; ++i) d[formatInt(i, \"0\", 40)] = i;",
     "Error: script stopped: the heap grew by more than 4 MiB while it ran", true},
    // Blocks each below what is weighed before it is made, kept past the run in one straight
    // line after a loop that spaced the guard's looks: no look comes, the run's end finds it.
    {"kept in a straight line",
     "for (int i = 0; i < 1000; ++i) {} @g_held = array<array<int8>>(5, array<int8>(900000));",
     "Error: script stopped: the heap grew by more than 4 MiB while it ran", true, true},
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
    // Native calls that would hold the run past its deadline ($HOLD: longer than the hang
    // guard's room): the command's group is ended there.
    {"command that sleeps", "system(\"sleep $HOLD\");",
     "Error: script stopped: it ran longer than 30 ms"},
    {"background child holding the output",
     "string text; system(\"sleep $HOLD & echo began; wait\", text);",
     "Error: script stopped: it ran longer than 30 ms"},
    {"folder too full to list", "filesystem fs; fs.changeCurrentPath(\"$FULL\"); fs.getFiles();",
     "Exception: filesystem.getFiles: more than 100000 entries", true},
    {"line of a sparse file", "file f; f.open(\"$BIG\", \"r\"); string s = f.readLine();",
     "Exception: Out of memory", true},
    {"line of a file that holds more than it measures",
     "file f; f.open(\"/proc/self/pagemap\", \"r\"); string s = f.readLine();",
     "Exception: file.readLine: the file holds more than it measures", true},
    {"huge document parsed",
     "string s = \"<a/>\"; while (s.length() < (1 << 20)) s += s; XmlParse(\"<r>\" + s + "
     "\"</r>\");",
     "Exception: Out of memory", true},
    // An image file weighed by what it decodes to: a small file of a gigapixel, a document
    // whose drawing would take far longer than the run.
    {"image of a gigapixel", "Tv::Graphics::LoadImageFile(\"$HUGE_SVG\");",
     "Exception: Out of memory", true},
    {"image of a gigapixel in a small PNG", "Tv::Graphics::LoadImageFile(\"$HUGE_PNG\");",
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

// A PNG file of a few bytes whose header declares the size: what decoding it would make.
std::string MakePNGHeader(const std::string& path, std::uint32_t width, std::uint32_t height) {
    const auto crc = [](const std::string& bytes) {
        std::uint32_t value = 0xffffffffu;
        for (const char c : bytes) {
            value ^= static_cast<unsigned char>(c);
            for (int bit = 0; bit < 8; ++bit)
                value = (value >> 1) ^ (0xedb88320u & (0u - (value & 1u)));
        }
        return ~value;
    };
    const auto big = [](std::uint32_t value) {
        std::string bytes;
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((value >> shift) & 0xff);
        return bytes;
    };
    const auto chunk = [&](const std::string& type, const std::string& data) {
        return big(static_cast<std::uint32_t>(data.size())) + type + data + big(crc(type + data));
    };
    // 8-bit RGBA, no interlace; the image data is left out.
    const std::string header = big(width) + big(height) + std::string("\x08\x06\0\0\0", 5);
    std::ofstream(path, std::ios::binary)
        << "\x89PNG\r\n\x1a\n"
        << chunk("IHDR", header) << chunk("IDAT", std::string("\x78\x9c\x03\0\0\0\0\x01", 8))
        << chunk("IEND", "");
    return path;
}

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
    const std::regex located(R"(.* in [^ ]+\(\d+:\d+\)(, stopped after \d+ ms)?$)");
    const Tovik::Tests::CTempFolder folder;
    const std::string big = MakeSparseFile(folder / "big", 64ll << 20);
    const std::string full = folder / "full";
    std::filesystem::create_directory(full);
    // Names linked to a few files, made without an inode each: a listing sees as many regular
    // files. A file takes fewer links than some file systems allow it. The names are made in one
    // buffer and linked by the system call: a path object for each of them took longer than the
    // links themselves.
    constexpr std::size_t kLinksPerFile = 50000;
    std::string file;
    std::string name = full + "/";
    const std::size_t stem = name.size();
    for (std::size_t i = 0; i <= kMaxListedEntries; ++i) {
        if (i % kLinksPerFile == 0) {
            file = folder / ("linked" + std::to_string(i / kLinksPerFile));
            std::ofstream(file).close();
        }
        name.resize(stem);
        name += std::to_string(i);
        ASSERT_EQ(::link(file.c_str(), name.c_str()), 0) << name;
    }
    const std::string hugeSvg = folder / "huge.svg";
    std::ofstream(hugeSvg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="16384")"
                              R"( height="16384"><rect width="9" height="9"/></svg>)";
    const std::string hugePng = MakePNGHeader(folder / "huge.png", 16384, 16384);
    const std::pair<const char*, std::string> marks[] = {
        {"$BIG", big}, {"$FULL", full}, {"$HUGE_SVG", hugeSvg}, {"$HUGE_PNG", hugePng}};
    // The rows' engines are the subject, not the check of their texts.
    const CScriptCheckSessionScope checks;
    for (const SEntry& entry : kEntries) {
        const bool isBuild = std::string(entry.name) == "global initialiser";
        // A build holds the compiled module beside what its initialiser's run takes, which the
        // run's budget does not count: the bound adds what a harmless body's build takes.
        long long compiled = 0;
        if (isBuild) {
            CASEngine harmless;
            ASSERT_TRUE(harmless.Init(nullptr, true, false));
            // Its build measures memory, not time: a loaded machine gets all the room it needs.
            SScriptLimits unhurried = SmallLimits();
            unhurried.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
            harmless.SetScriptLimits(unhurried);
            ASSERT_TRUE(harmless.RegisterAPI("Tv::Graphics"));
            ASSERT_TRUE(harmless.AddScriptCode("helpers", kHelpers, nullptr, 0));
            CHeapHighWater build;
            EXPECT_TRUE(entry.run(harmless, "int x = 1;"));
            // The hostile body's own code and globals are larger than the harmless one's: room
            // for them beside what the harmless build measured.
            compiled = build.Growth() + (256ll << 10);
        }
        for (const SHostile& hostile : kHostile) {
            if (isBuild && hostile.notInBuild)
                continue;
            SCOPED_TRACE(std::string(entry.name) + ": " + hostile.name);
            CASEngine engine;
            CRecordingLog log;
            ASSERT_TRUE(engine.Init(&log, true, false));
            SScriptLimits limits = SmallLimits();
            if (hostile.fullTime)
                limits.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
            engine.SetScriptLimits(limits);
            engine.SetMessageLog(&log);
            ASSERT_TRUE(engine.RegisterAPI("Tv::Graphics"));
            ASSERT_TRUE(engine.AddScriptCode("helpers", kHelpers, nullptr, 0));
            if (!isBuild) {
                // The helpers' build is not under test: a loaded machine gets all the time it
                // needs, and the hostile body alone runs under the small budget.
                SScriptLimits unhurried = limits;
                unhurried.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
                engine.SetScriptLimits(unhurried);
                ASSERT_TRUE(engine.Build(nullptr));
                engine.SetScriptLimits(limits);
            }

            CHeapHighWater heap;
            const auto start = std::chrono::steady_clock::now();
            std::string body = Tovik::Testing::WithHeldCommands(hostile.body);
            for (const auto& [mark, value] : marks)
                body = Substituted(body, mark, value);
            EXPECT_FALSE(entry.run(engine, body));
            EXPECT_LE(heap.Growth(), 2 * limits.heapBudgetBytes + compiled);
            // A hang guard only: no native call keeps the run long past its budget.
            EXPECT_LT(
                std::chrono::steady_clock::now() - start,
                std::chrono::milliseconds(limits.timeBudgetMs + Tovik::Testing::kHangGuardRoomMs));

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

// An engine logging to `log` whose runs get room that no loaded machine reaches: the tests using
// it count objects and refusals, not the run's time.
void StartUnhurried(CASEngine& engine, CRecordingLog& log) {
    ASSERT_TRUE(engine.Init(&log, true, false));
    engine.SetMessageLog(&log);
    SScriptLimits limits;
    limits.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
    engine.SetScriptLimits(limits);
}

// Compiling is not interrupted by the guard: a text longer than a skin file may be is refused by
// every compiling operation, with an error naming its section.
// The counts that the script library stops the process at (a million references to one of its
// objects) are bounded before it: a fill of handles to one object or one function, and the
// instances of one class or one array type past the bound, raise an exception that the script
// catches; the engine goes on, and a fill below the bound is made.
TEST(ScriptLimits, TheLibrarysOwnCountsAreBoundedBeforeItStops) {
    CASEngine engine;
    CRecordingLog log;
    ASSERT_NO_FATAL_FAILURE(StartUnhurried(engine, log));
    ASSERT_TRUE(engine.AddScriptCode("types",
                                     "class N { N@ next; }\n"
                                     "class M { int value; }\n"
                                     "funcdef void F();\n"
                                     "void Nothing() {}\n",
                                     nullptr, 0));
    ASSERT_TRUE(engine.Build(nullptr));
    const struct {
        const char* name;
        const char* body;
        const char* answer;
    } cases[] = {
        {"a fill of handles to one object", "N n; array<N@> g(1000001, n);",
         "too many references to one object"},
        {"a fill of handles to one function", "array<F@> g(1000001, @Nothing);",
         "too many references to one object"},
        {"the instances of one array type",
         "array<array<int>@> all(1000001);"
         " for (uint i = 0; i < all.length(); ++i) @all[i] = array<int>();",
         "too many objects of one type"},
        {"a fill below the bound", "N n; array<N@> g(100000, n);", "made"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string code = std::string("try { ") + c.body +
                                 " } catch { return getExceptionInfo(); } return \"made\";";
        EXPECT_EQ(Evaluate(engine, code.c_str()), c.answer);
    }
    EXPECT_EQ(Evaluate(engine, "N n; return \"ran\";"), "ran");
    EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
}

// The library takes an instance's reference to its class before any code of ours runs and lets
// nothing be raised there: a run that makes too many instances of one class is stopped at the
// constructor that passes the bound, however it makes them, and the engine runs on.
TEST(ScriptLimits, ARunThatMakesTooManyObjectsOfOneClassIsStopped) {
    CASEngine engine;
    CRecordingLog log;
    ASSERT_NO_FATAL_FAILURE(StartUnhurried(engine, log));
    ASSERT_TRUE(engine.AddScriptCode("types", "class N { N@ next; }\n", nullptr, 0));
    ASSERT_TRUE(engine.Build(nullptr));
    const struct {
        const char* name;
        const char* body;
        const char* answer;
    } cases[] = {
        {"a list made one node at a time",
         "N@ head; for (int i = 0; i < 1000001; ++i) { N n; @n.next = head; @head = n; }",
         "<failed>"},
        {"handles to new nodes",
         "N@ head; for (int i = 0; i < 1000001; ++i) { N@ n = N(); "
         "@n.next = head; @head = n; }",
         "<failed>"},
        {"an array of nodes", "array<N> all(1000001);", "<failed>"},
        {"a list of a sound size",
         "N@ head; for (int i = 0; i < 100000; ++i) { N n; @n.next = head; @head = n; }", "made"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        const std::string code = std::string("try { ") + c.body +
                                 " } catch { return getExceptionInfo(); } return \"made\";";
        EXPECT_EQ(Evaluate(engine, code.c_str()), c.answer);
        if (std::string(c.answer) == "made") {
            EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
            continue;
        }
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines.front().text.rfind("Error: script stopped: it holds more than 900000 "
                                               "objects of class N in _LocalScript_(",
                                               0),
                  0u)
            << log.lines.front().text;
    }
    log.lines.clear();
    EXPECT_EQ(Evaluate(engine, "N n; return \"ran\";"), "ran");
    EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
}

// Handles copied by the script itself (into an array's slots) take the library's count of their
// object where no code of ours runs: the run that holds the object is stopped past the bound, and
// a sound number of handles is made.
TEST(ScriptLimits, ARunThatMakesTooManyHandlesToOneObjectIsStopped) {
    CASEngine engine;
    CRecordingLog log;
    ASSERT_NO_FATAL_FAILURE(StartUnhurried(engine, log));
    ASSERT_TRUE(engine.AddScriptCode("types",
                                     "class N { N@ next; }\n"
                                     "void Fill(array<N@>@ all, N@ n) {\n"
                                     "  for (uint i = 0; i < all.length(); ++i) @all[i] = n; }\n"
                                     "N g_n; array<N@> g_all;\n"
                                     "void FillGlobal(uint count) { g_all.resize(count);\n"
                                     "  for (uint i = 0; i < count; ++i) @g_all[i] = g_n; }\n",
                                     nullptr, 0));
    ASSERT_TRUE(engine.Build(nullptr));
    const struct {
        const char* body;
        const char* answer;
        const char* says;
    } cases[] = {
        {"N n; array<N@> all(1000001); for (uint i = 0; i < all.length(); ++i) @all[i] = n;",
         "<failed>", "in _LocalScript_("},
        {"N@ n = N(); array<N@> all(1000001); Fill(all, n);", "<failed>", "in types("},
        {"N n; array<N@> all(100000); for (uint i = 0; i < all.length(); ++i) @all[i] = n;", "made",
         nullptr},
        {"FillGlobal(100000);", "made", nullptr},
        // The globals only, last: what the stopped run filled stays.
        {"FillGlobal(1000001);", "<failed>", "in types("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        log.lines.clear();
        const std::string code = std::string(c.body) + " return \"made\";";
        EXPECT_EQ(Evaluate(engine, code.c_str()), c.answer);
        if (!c.says) {
            EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
            continue;
        }
        ASSERT_FALSE(log.lines.empty());
        const std::string& text = log.lines.front().text;
        EXPECT_EQ(text.rfind("Error: script stopped: it holds more than 900000 handles to one "
                             "object of class N ",
                             0),
                  0u)
            << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
}

// Function handles and delegates are counted by the library as script objects are: a run that
// copies a million of them, or of handles to an object that only another object's member holds,
// is stopped with a message before the library stops the process, and the engine runs on.
TEST(ScriptLimits, ARunThatMakesTooManyHandlesToOneFunctionIsStopped) {
    CASEngine engine;
    CRecordingLog log;
    ASSERT_NO_FATAL_FAILURE(StartUnhurried(engine, log));
    ASSERT_TRUE(engine.AddScriptCode("types",
                                     "funcdef void F();\n"
                                     "void Nothing() {}\n"
                                     "class N { void Method() {} }\n"
                                     "class Holder { N@ n = N(); }\n",
                                     nullptr, 0));
    ASSERT_TRUE(engine.Build(nullptr));
    const struct {
        const char* name;
        const char* body;
        const char* says;
    } cases[] = {
        {"a function",
         "array<F@> all(1000001); for (uint i = 0; i < all.length(); ++i) "
         "@all[i] = @Nothing;",
         "handles to function Nothing "},
        {"a delegate",
         "N n; F@ d = F(n.Method); array<F@> all(1000001); "
         "for (uint i = 0; i < all.length(); ++i) @all[i] = d;",
         "handles to function Method "},
        {"an object held by a member",
         "Holder h; array<N@> all(1000001); "
         "for (uint i = 0; i < all.length(); ++i) @all[i] = h.n;",
         "handles to one object of class N "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        EXPECT_FALSE(engine.Exec(c.body));
        ASSERT_FALSE(log.lines.empty());
        const std::string& text = log.lines.front().text;
        EXPECT_EQ(text.rfind(std::string("Error: script stopped: it holds more than 900000 ") +
                                 c.says + "in _LocalScript_(",
                             0),
                  0u)
            << text;
    }
    log.lines.clear();
    EXPECT_TRUE(engine.Exec("array<F@> all(1000, @Nothing);"));
    EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
}

// A skin replaces its large data while the old is still held, or waits for the collector: the
// count bounds never stop it for that, run after run, at the product's collection after runs.
// Data let go within one run past the bound is collected before the run would be stopped.
TEST(ScriptLimits, RebuildsOfLargeDataAreNeverStopped) {
    CASEngine engine;
    CRecordingLog log;
    ASSERT_NO_FATAL_FAILURE(StartUnhurried(engine, log));
    engine.SetCollectAfterRuns(true);
    ASSERT_TRUE(engine.AddScriptCode("types",
                                     "class N { N@ next; }\n"
                                     "N@ g_head;\n"
                                     "void Rebuild(int count) { @g_head = null;\n"
                                     "  for (int i = 0; i < count; ++i) {\n"
                                     "    N n; @n.next = g_head; @g_head = n; } }\n"
                                     "class T { T@ left; T@ right; }\n"
                                     "T@ Grow(int depth) { T t; if (depth > 1) {\n"
                                     "  @t.left = Grow(depth - 1); @t.right = Grow(depth - 1); }\n"
                                     "  return t; }\n"
                                     "T@ g_root;\n"
                                     "class Style { int size; }\n"
                                     "Style g_style;\n"
                                     "array<Style@>@ g_styles;\n",
                                     nullptr, 0));
    ASSERT_TRUE(engine.Build(nullptr));
    const struct {
        const char* name;
        const char* body;
        int runs;
    } cases[] = {
        {"a list of 200,000 nodes", "Rebuild(200000);", 3},
        {"a tree of 262,143 nodes", "@g_root = Grow(18);", 2},
        {"an array of 300,000 handles to one style", "@g_styles = array<Style@>(300000, g_style);",
         2},
        {"a list let go twice in one run", "Rebuild(460000); Rebuild(460000); @g_head = null;", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int run = 0; run < c.runs; ++run) {
            EXPECT_TRUE(engine.Exec(c.body)) << "run " << run;
            EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
        }
    }
}

int g_chainDestructors = 0;
void CountChainDestructor() {
    ++g_chainDestructors;
}

// Chains of the common shapes: through handles, through an array of children (a tree that
// degenerated into a path), through a dictionary holding the next, through dictionaries alone,
// through XML nodes' children;
// built from the first link on or from the last, which the collector meets in other orders.
constexpr const char* kChainTypes = R"(
class H { H@ next; ~H() { counted(); } }
class A { array<A@> children; ~A() { counted(); } }
class D { dictionary links; ~D() { counted(); } }
H@ g_h; A@ g_a; D@ g_d; XmlNode@ g_x; dictionary@ g_dictionary;
void Make(int shape, int count, bool rootFirst) {
  if (shape == 0) {
    H@ root = H(); H@ cur = root;
    for (int i = 1; i < count; ++i) { H c; if (rootFirst) { @cur.next = c; @cur = c; } else { @c.next = root; @root = c; } }
    @g_h = root;
  } else if (shape == 1) {
    A@ root = A(); A@ cur = root;
    for (int i = 1; i < count; ++i) { A c; if (rootFirst) { cur.children.insertLast(c); @cur = c; } else { c.children.insertLast(root); @root = c; } }
    @g_a = root;
  } else if (shape == 2) {
    D@ root = D(); D@ cur = root;
    for (int i = 1; i < count; ++i) { D c; if (rootFirst) { cur.links["next"] = @c; @cur = c; } else { c.links["next"] = @root; @root = c; } }
    @g_d = root;
  } else if (shape == 4) {
    dictionary@ root = dictionary();
    for (int i = 1; i < count; ++i) { dictionary c; c["next"] = @root; @root = c; }
    @g_dictionary = root;
  } else {
    XmlNode@ root = XmlNode(); XmlNode@ cur = root;
    for (int i = 1; i < count; ++i) { XmlNode c; if (rootFirst) { cur.childNodes.insertLast(c); @cur = c; } else { c.childNodes.insertLast(root); @root = c; } }
    @g_x = root;
  }
}
void Drop() { @g_h = null; @g_a = null; @g_d = null; @g_x = null; @g_dictionary = null; }
)";

struct SChainCase {
    const char* name;
    int shape;
    bool rootFirst;
};

void StartChains(CASEngine& engine, CRecordingLog& log) {
    ASSERT_NO_FATAL_FAILURE(StartUnhurried(engine, log));
    ASSERT_GE(engine.GetScriptEngine()->RegisterGlobalFunction(
                  "void counted()", AngelScript::asFUNCTION(CountChainDestructor),
                  AngelScript::asCALL_CDECL),
              0);
    ASSERT_TRUE(engine.AddScriptCode("types", kChainTypes, nullptr, 0));
    ASSERT_TRUE(engine.Build(&log));
}

// A chain of script objects let go in a run, or left to the collector as the engine goes, ends in
// a few passes of the collector, not in one link per sweep of all it holds until the engine's
// time for it is spent, whatever links it; every destructor runs.
TEST(ScriptLimits, AChainLeftToTheCollectorEndsQuicklyAsTheEngineGoes) {
    // Long enough that a sweep per link spends seconds; the full figures were taken by hand.
    constexpr int kLinks = 4000;
    static constexpr SChainCase kCases[] = {
        {"handles", 0, false},
        {"arrays", 1, false},
        {"arrays, root first", 1, true},
        {"dictionaries", 2, false},
        {"dictionaries alone", 4, false},
        {"XML nodes", 3, false},
        {"XML nodes, root first", 3, true},
    };
    for (const SChainCase& test : kCases) {
        SCOPED_TRACE(test.name);
        CASEngine engine;
        CRecordingLog log;
        ASSERT_NO_FATAL_FAILURE(StartChains(engine, log));
        const std::string make = "Make(" + std::to_string(test.shape) + ", " +
                                 std::to_string(kLinks) + ", " +
                                 (test.rootFirst ? "true" : "false") + ");";
        // The processor time of this thread, which other programs do not stretch.
        ASSERT_TRUE(engine.Exec(make + " Drop();"));
        const auto collect = Tovik::Testing::ThreadTime();
        engine.CollectGarbage();
        EXPECT_LT(Tovik::Testing::ThreadTime() - collect, std::chrono::milliseconds(500));
        EXPECT_EQ(g_chainDestructors, test.shape < 3 ? kLinks : 0);
        g_chainDestructors = 0;
        ASSERT_TRUE(engine.Exec(make));
        const std::shared_ptr<CEngineHeap> heap = engine.GetEngineHeap();
        const auto start = Tovik::Testing::ThreadTime();
        engine.Shutdown();
        EXPECT_LT(Tovik::Testing::ThreadTime() - start, std::chrono::milliseconds(500));
        EXPECT_EQ(g_chainDestructors, test.shape < 3 ? kLinks : 0);
        g_chainDestructors = 0;
        EXPECT_EQ(heap->Held(), 0);
        EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
    }
}

TEST(ScriptLimits, TextsLongerThanASkinFileAreNotCompiled) {
    // Its subject is the compile's refusal, not the run's deadline: the doubling of the text waits
    // for memory on a loaded machine, which no discount of the run's time covers.
    CASEngine engine;
    CRecordingLog log;
    ASSERT_NO_FATAL_FAILURE(StartUnhurried(engine, log));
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
        const auto start = Tovik::Testing::ThreadTime();
        const bool added = engine.AddScriptFile((folder / "f0.as").c_str(), &log);
        EXPECT_EQ(added, c.builds);
        if (added) {
            EXPECT_TRUE(engine.Build(&log));
        }
        // The tree is read at once (along every path it would take minutes of the thread's
        // processor time, which other programs do not stretch).
        if (c.builds) {
            EXPECT_LT(Tovik::Testing::ThreadTime() - start, std::chrono::seconds(10));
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

// The bounded forms that read in proportion to a file or folder answer as the add-ons do: the
// listings leave out hidden names and entries whose target is missing, and part files from
// folders (a link to a folder is one); readLine keeps each line's end and reads the last line
// without one; a parse of a megabyte of elements and the images within the budget are made.
TEST(ScriptLimits, ListingsLinesDocumentsAndImagesAnswerInFull) {
    const Tovik::Tests::CTempFolder folder;
    const std::string listed = folder / "listed";
    std::filesystem::create_directories(listed + "/sub");
    std::filesystem::create_directory(folder / "empty");
    for (const char* name : {"a", "b", ".hidden"})
        WriteScriptFile(listed + "/" + name, "x");
    std::filesystem::create_directory_symlink("sub", listed + "/linked");
    std::filesystem::create_symlink("missing", listed + "/dangling");
    WriteScriptFile(folder / "lines.txt", std::string("ab\n\nc\0d\nlast", 12));
    WriteScriptFile(folder / "small.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8")"
                                          R"( height="8"><rect width="4" height="4"/></svg>)");
    const struct {
        const char* code;
        const char* result;
    } cases[] = {
        {R"(filesystem fs; fs.changeCurrentPath("$DIR/listed"); array<string>@ f = fs.getFiles();)"
         R"( array<string>@ d = fs.getDirs(); f.sortAsc(); d.sortAsc();)"
         R"( return join(f, ",") + "|" + join(d, ",");)",
         "a,b|linked,sub"},
        {R"(filesystem fs; fs.changeCurrentPath("$DIR/empty"); return "" + fs.getFiles().length();)",
         "0"},
        {R"(file f; f.open("$DIR/lines.txt", "r"); string all; while (!f.isEndOfFile()))"
         R"( { string l = f.readLine(); all += l.length() + ":" + l.substr(0, 1) + ";"; })"
         R"( return all;)",
         "3:a;1:\n;4:c;4:l;"},
        {R"(string s = "<a/>"; while (s.length() < (1 << 20)) s += s;)"
         R"( return "" + XmlParse("<r>" + s + "</r>").childNodes.length();)",
         "262144"},
        {R"(Tv::Graphics::Bitmap@ b = Tv::Graphics::CreateBitmap(3, 2);)"
         R"( Tv::Graphics::SaveImageFile(b, "$DIR/small.png");)"
         R"( Tv::Graphics::Bitmap@ png = Tv::Graphics::LoadImageFile("$DIR/small.png");)"
         R"( Tv::Graphics::Bitmap@ svg = Tv::Graphics::LoadImageFile("$DIR/small.svg");)"
         R"( return png.width + "x" + png.height + "," + svg.width + "x" + svg.height;)",
         "3x2,8x8"},
    };
    CASEngine engine;
    CRecordingLog log;
    ASSERT_TRUE(engine.Init(nullptr, true, false));
    ASSERT_TRUE(engine.RegisterAPI("Tv::Graphics"));
    // A loaded machine must not stop a parse that is linear.
    SScriptLimits limits;
    limits.timeBudgetMs = 60000;
    engine.SetScriptLimits(limits);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const auto start = Tovik::Testing::ThreadTime();
        EXPECT_EQ(Evaluate(engine, Substituted(c.code, "$DIR", folder.Path()).c_str(), &log),
                  c.result);
        // A hang guard on the thread's processor time, which other programs do not stretch: in
        // one pass each takes a fraction of it, growing an array per element took minutes.
        EXPECT_LT(Tovik::Testing::ThreadTime() - start, std::chrono::seconds(20));
    }
    for (const SLogLine& line : log.lines)
        ADD_FAILURE() << line.text;
}

// Bounds of a run's work: a parse of more nodes than a document may hold is refused before it is
// done, an image that takes longer to draw than the run has left when the time is out, each with
// its exception and the line, within the default limits.
TEST(ScriptLimits, DocumentsAndImagesPastTheirBoundsAreRefused) {
    const Tovik::Tests::CTempFolder folder;
    // A morphology of a large radius over a large image, drawn for seconds from a few bytes.
    for (const auto& fixture : Tovik::Testing::SVGFixtures())
        if (std::string(fixture.name) == "morphology")
            WriteScriptFile(folder / "morphology.svg", fixture.document);
    // A line of 20,000 characters would take minutes to lay out.
    WriteScriptFile(folder / "novel.svg",
                    R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="40">)"
                    R"(<text y="20">)" +
                        std::string(20000, 'a') + "</text></svg>");
    const std::string refused =
        "Exception: LoadImageFile: the image takes longer to draw than the run has left in "
        "_LocalScript_(2:";
    const struct {
        std::string code;
        std::string message;
    } cases[] = {
        {R"(string s = "<a/>"; while (s.length() < (4 << 20)) s += s;)"
         "\nXmlParse(\"<r>\" + s + \"</r>\");",
         "Exception: XmlParse: more than 1048576 nodes in _LocalScript_(2:"},
        {"\nTv::Graphics::LoadImageFile(\"$DIR/morphology.svg\");", refused},
        {"\nTv::Graphics::LoadImageFile(\"$DIR/novel.svg\").width;", refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CASEngine engine;
        CRecordingLog log;
        ASSERT_TRUE(engine.Init(nullptr, true, false));
        ASSERT_TRUE(engine.RegisterAPI("Tv::Graphics"));
        engine.SetMessageLog(&log);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(engine.Exec(Substituted(c.code, "$DIR", folder.Path())));
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(SScriptLimits().timeBudgetMs +
                                            Tovik::Testing::kHangGuardRoomMs));
        std::string all;
        for (const SLogLine& line : log.lines)
            all += line.text + "\n";
        EXPECT_EQ(all.rfind(c.message, 0), 0u) << all;
    }
}

// The weighing of what an image takes to draw leaves sound images of the common shapes to the
// run at the default limits: icons, gradients, a few translucent fills of a large image, a
// translucent group, a masked icon, a large drawing of thousands of small shapes over a few
// hundred opaque ones of its whole size.
// A 1024 by 768 drawing of 2,000 small stroked shapes over 300 opaque paths that cover it.
std::string DetailedDrawing() {
    std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="768">)";
    for (int i = 0; i < 300; ++i)
        text += R"(<path d="M0 0 L1024 0 L1000 768 L0 760 Z" fill="#)" +
                std::to_string(100 + i % 800) + R"("/>)";
    for (int i = 0; i < 2000; ++i)
        text += R"(<path d="M)" + std::to_string(i * 37 % 1000) + " " +
                std::to_string(i * 53 % 740) +
                R"( l12 3 c4 8 -3 14 -9 10 z" fill="#3a6" stroke="#222"/>)";
    return text + "</svg>";
}

// What a drawing program writes: its own namespaces, a view of its own and metadata around the
// drawing, each shape's style a dump of every property at its initial value but a few.
std::string DrawingProgramDocument(const std::string& size, const std::string& defs,
                                   const std::string& drawing) {
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)"
           "\n<!-- Created with a drawing program -->\n<svg " +
           size +
           R"( version="1.1" id="svg5" xmlns:draw="http://example.org/namespaces/draw")"
           R"( xmlns:xlink="http://www.w3.org/1999/xlink" xmlns="http://www.w3.org/2000/svg")"
           R"( xmlns:svg="http://www.w3.org/2000/svg")"
           R"( xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#")"
           R"( xmlns:cc="http://creativecommons.org/ns#" xmlns:dc="http://purl.org/dc/elements/1.1/">)"
           R"(<draw:namedview id="namedview7" pagecolor="#ffffff" draw:zoom="1.5">)"
           R"(<draw:grid type="xygrid" id="grid9"/></draw:namedview><defs id="defs2">)" +
           defs +
           R"(</defs><metadata id="metadata1"><rdf:RDF><cc:Work rdf:about="">)"
           R"(<dc:format>image/svg+xml</dc:format><dc:type rdf:resource="http://purl.org/dc/)"
           R"(dcmitype/StillImage"/></cc:Work></rdf:RDF></metadata>)"
           R"(<g draw:label="Layer 1" draw:groupmode="layer" id="layer1">)" +
           drawing + "</g></svg>\n";
}
std::string FullStyle(const std::string& fill, const std::string& stroke, double width,
                      const std::string& opacity = "1") {
    return "color:#000000;overflow:visible;opacity:" + opacity +
           ";isolation:auto;mix-blend-mode:normal;fill:" + fill +
           ";fill-opacity:1;fill-rule:nonzero;stroke:" + stroke +
           ";stroke-width:" + std::to_string(width) +
           ";stroke-linecap:round;stroke-linejoin:round;stroke-miterlimit:4;stroke-dasharray:none;"
           "stroke-dashoffset:0;stroke-opacity:1;marker:none;paint-order:stroke fill markers;"
           "enable-background:accumulate;stop-color:#000000;vector-effect:none;"
           "solid-color:#000000;solid-opacity:1;color-interpolation:sRGB;"
           "color-interpolation-filters:linearRGB;color-rendering:auto;image-rendering:auto;"
           "shape-rendering:auto;text-rendering:auto;display:inline;visibility:visible";
}

// A 1024 by 600 panel of 60 rounded rects in a drawing program's millimetres.
std::string StyledPanel() {
    std::string drawing = R"(<rect style=")" + FullStyle("#303030", "none", 0.26) +
                          R"(" id="panel" width="270.93333" height="158.75" x="0" y="0" ry="4"/>)";
    for (int i = 0; i < 60; ++i)
        drawing += R"(<rect style=")" +
                   FullStyle(i % 3 == 0 ? "#4d4d4d" : "#666666", "#1a1a1a", 0.5) + R"(" id="rect)" +
                   std::to_string(i) + R"(" width="22" height="20" x=")" +
                   std::to_string(5 + i % 10 * 26.5) + R"(" y=")" +
                   std::to_string(6 + i / 10 * 25.5) + R"(" rx="3" ry="3"/>)";
    return DrawingProgramDocument(R"(width="1024" height="600" viewBox="0 0 270.93333 158.75")", "",
                                  drawing);
}

// A 1200 by 600 panel of 40 knobs, each face filled with one radial gradient.
std::string KnobPanel() {
    const std::string defs =
        R"(<linearGradient id="knobStops"><stop style="stop-color:#f0f0f0;stop-opacity:1" )"
        R"(offset="0" id="stop1"/><stop style="stop-color:#202020;stop-opacity:1" offset="1" )"
        R"(id="stop2"/></linearGradient><radialGradient xlink:href="#knobStops" id="knob" )"
        R"(cx="0.35" cy="0.3" r="0.75" fx="0.35" fy="0.3"/><linearGradient id="back" x1="0" )"
        R"(y1="0" x2="0" y2="1"><stop offset="0" stop-color="#3a3a3a"/><stop offset="1" )"
        R"(stop-color="#1a1a1a"/></linearGradient>)";
    std::string drawing = R"(<rect style=")" + FullStyle("url(#back)", "none", 1) +
                          R"(" width="1200" height="600" x="0" y="0"/>)";
    for (int i = 0; i < 40; ++i) {
        const std::string x = std::to_string(75 + i % 10 * 117);
        const std::string y = std::to_string(80 + i / 10 * 145);
        drawing += R"(<g id="knob)" + std::to_string(i) + R"("><circle style=")" +
                   FullStyle("url(#knob)", "#111111", 2) + R"(" cx=")" + x + R"(" cy=")" + y +
                   R"(" r="48"/><path style=")" + FullStyle("none", "#ffffff", 4) + R"(" d="m )" +
                   x + "," + y + R"( v -40"/></g>)";
    }
    return DrawingProgramDocument(R"(width="1200" height="600")", defs, drawing);
}

// A 1024 by 768 drawing of 600 paths styled by classes of a style sheet, a few translucent.
std::string SheetStyledDrawing() {
    std::string text =
        R"(<?xml version="1.0" encoding="UTF-8"?><svg xmlns="http://www.w3.org/2000/svg" )"
        R"(viewBox="0 0 1024 768" width="1024" height="768"><defs><style>.cls-1{fill:#2b3a4a;})"
        R"(.cls-2{fill:#e6b54a;stroke:#1d1d1b;stroke-miterlimit:10;stroke-width:2px;})"
        R"(.cls-3{fill:none;stroke:#fff;stroke-linecap:round;stroke-linejoin:round;)"
        R"(stroke-width:1.5px;}.cls-4{opacity:0.5;}</style></defs><title>drawing</title>)"
        R"(<rect class="cls-1" width="1024" height="768"/>)";
    for (int i = 0; i < 600; ++i) {
        const int x = i * 37 % 980, y = i * 53 % 720;
        text += std::string(R"(<path class=")") +
                (i % 120 == 0 ? "cls-2 cls-4"
                 : i % 2      ? "cls-2"
                              : "cls-3") +
                R"(" d="M)" + std::to_string(x) + "," + std::to_string(y) +
                R"(c12.4-3.1,24.8,2.2,30.5,10.3s1.2,19.6-7.9,24.1S8.6,34.2,3.1,25.7Z"/>)";
    }
    return text + "</svg>";
}

// A desktop icon of 48 units drawn at the side given: gradients, a shadow, highlights.
std::string DesktopIcon(int side) {
    const std::string defs =
        R"(<linearGradient id="bodyStops"><stop style="stop-color:#729fcf;stop-opacity:1" )"
        R"(offset="0"/><stop style="stop-color:#204a87;stop-opacity:1" offset="1"/>)"
        R"(</linearGradient><linearGradient xlink:href="#bodyStops" id="body" x1="24" y1="4" )"
        R"(x2="24" y2="44" gradientUnits="userSpaceOnUse"/><radialGradient id="shadow" cx="24" )"
        R"x(cy="42" r="20" gradientTransform="matrix(1,0,0,0.25,0,31.5)" )x"
        R"(gradientUnits="userSpaceOnUse"><stop offset="0" style="stop-color:#000000;)"
        R"(stop-opacity:0.4"/><stop offset="1" style="stop-color:#000000;stop-opacity:0"/>)"
        R"(</radialGradient><radialGradient id="glow" cx="18" cy="14" r="16" )"
        R"(gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="#ffffff"/>)"
        R"(<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></radialGradient>)";
    std::string drawing =
        R"(<ellipse style=")" + FullStyle("url(#shadow)", "none", 1) +
        R"(" cx="24" cy="42" rx="20" ry="5"/><rect style=")" +
        FullStyle("url(#body)", "#204a87", 1) +
        R"(" width="39" height="35" x="4.5" y="5.5" rx="4" ry="4"/><path style=")" +
        FullStyle("url(#glow)", "none", 1) +
        R"(" d="m 8.5,9.5 c 0,-1.5 1,-2.5 2.5,-2.5 h 26 c 1.5,0 2.5,1 2.5,2.5 v 10 )"
        R"(c -10,3 -21,3 -31,0 z"/><rect style=")" +
        FullStyle("none", "#ffffff", 1, "0.5") +
        R"(" width="37" height="33" x="5.5" y="6.5" rx="3" ry="3"/>)";
    for (int i = 0; i < 12; ++i)
        drawing += R"(<path style=")" + FullStyle("#eeeeec", "#babdb6", 0.75) + R"(" d="m )" +
                   std::to_string(10 + i % 4 * 8) + "," + std::to_string(24 + i / 4 * 5) +
                   R"( h 5 v 3 h -5 z"/>)";
    const std::string s = std::to_string(side);
    return DrawingProgramDocument("width=\"" + s + "\" height=\"" + s + "\" viewBox=\"0 0 48 48\"",
                                  defs, drawing);
}

TEST(ScriptLimits, ImagesOfTheCommonShapesAreDrawnAtTheDefaultLimits) {
    const Tovik::Tests::CTempFolder folder;
    const std::string svg = R"x(<svg xmlns="http://www.w3.org/2000/svg" )x";
    const struct {
        const char* name;
        std::string document;
        const char* size;
    } cases[] = {
        {"icon",
         svg + R"x(width="24" height="24"><path d="M2 2 L22 12 L2 22 Z" fill="currentColor"/>)x"
               R"x(<circle cx="12" cy="12" r="3" stroke="black" fill="none"/></svg>)x",
         "24x24"},
        {"gradients",
         svg + R"x(width="512" height="512"><defs><linearGradient id="l"><stop offset="0"/>)x"
               R"x(<stop offset="1" stop-color="white"/></linearGradient><radialGradient id="r">)x"
               R"x(<stop offset="0" stop-color="red"/><stop offset="1" stop-opacity="0"/>)x"
               R"x(</radialGradient></defs><rect width="512" height="512" fill="url(#l)"/>)x"
               R"x(<g fill="url(#r)"><circle cx="256" cy="256" r="200"/></g></svg>)x",
         "512x512"},
        {"a few large fills",
         svg + R"x(width="2048" height="2048"><rect width="2048" height="2048" fill="navy"/>)x"
               R"x(<rect width="2048" height="1024" fill="white" fill-opacity="0.3"/>)x"
               R"x(<rect y="1024" width="2048" height="1024" fill="rgba(0,0,0,0.4)"/>)x"
               R"x(<circle cx="1024" cy="1024" r="900" fill="gold" fill-opacity="0.5"/></svg>)x",
         "2048x2048"},
        {"a translucent group",
         svg + R"x(width="256" height="256"><g opacity="0.6"><rect width="200" height="100"/>)x"
               R"x(<rect y="120" width="200" height="100" style="fill: teal"/></g></svg>)x",
         "256x256"},
        {"a masked icon",
         svg + R"x(width="64" height="64"><mask id="m"><rect width="64" height="64" )x"
               R"x(fill="white"/><circle cx="32" cy="32" r="16"/></mask>)x"
               R"x(<rect width="64" height="64" fill="green" mask="url(#m)"/></svg>)x",
         "64x64"},
    };
    // The size of the image the document loads to, its run given unhurried room (Evaluate) to
    // draw it.
    const auto load = [&folder](const std::string& document) {
        const std::string path = folder.Path() + "/image.svg";
        WriteScriptFile(path, document);
        CASEngine engine;
        CRecordingLog log;
        EXPECT_TRUE(engine.Init(nullptr, true, false));
        EXPECT_TRUE(engine.RegisterAPI("Tv::Graphics"));
        const std::string code = "Tv::Graphics::Bitmap@ b = Tv::Graphics::LoadImageFile(\"" + path +
                                 "\"); return b.width + \"x\" + b.height;";
        const std::string size = Evaluate(engine, code.c_str(), &log);
        for (const SLogLine& line : log.lines)
            ADD_FAILURE() << line.text;
        return size;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.document), c.size);
    }
    // Drawings as drawing programs write them, each drawn in a few milliseconds.
    const struct {
        const char* name;
        std::string document;
        const char* size;
    } drawn[] = {
        {"a detailed drawing", DetailedDrawing(), "1024x768"},
        {"a panel with full style dumps", StyledPanel(), "1024x600"},
        {"knobs of a radial gradient", KnobPanel(), "1200x600"},
        {"a drawing styled by a style sheet", SheetStyledDrawing(), "1024x768"},
        {"a desktop icon at 1024", DesktopIcon(1024), "1024x1024"},
        {"a labelled panel",
         svg + R"x(width="1024" height="600"><rect width="1024" height="600" fill="#333"/>)x" +
             [] {
                 std::string labels;
                 for (int i = 0; i < 40; ++i)
                     labels += R"x(<text x=")x" + std::to_string(20 + i % 8 * 125) + R"x(" y=")x" +
                               std::to_string(40 + i / 8 * 110) +
                               R"x(" style="font-size:14px;fill:#eeeeee">Control )x" +
                               std::to_string(i) + " level</text>";
                 return labels;
             }() +
             "</svg>",
         "1024x600"},
    };
    for (const auto& c : drawn) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.document), c.size);
    }
}

// The shapes drawing programs export load through a script at every zoom a GUI shows them at;
// the hostile ones are refused within the run's own bound (the default deadline): the one whose
// style sheet would hold the renderer's parse at once, the ones that draw for seconds when the
// run's time is out, saying so.
TEST(ScriptLimits, DrawingProgramsShapesLoadAndHostileOnesEndWithinTheRunsBound) {
    const Tovik::Tests::CTempFolder folder;
    for (const double zoom : {1.0, 1.5, 2.0}) {
        for (const Tovik::Testing::SSVGFixture& fixture : Tovik::Testing::SVGFixtures(zoom)) {
            SCOPED_TRACE(std::string(fixture.name) + " at " + std::to_string(zoom));
            const std::string path = folder.Path() + "/" + fixture.name + ".svg";
            WriteScriptFile(path, fixture.document);
            CASEngine engine;
            CRecordingLog log;
            ASSERT_TRUE(engine.Init(nullptr, true, false));
            ASSERT_TRUE(engine.RegisterAPI("Tv::Graphics"));
            const std::string code = "Tv::Graphics::Bitmap@ b = Tv::Graphics::LoadImageFile(\"" +
                                     path + "\"); return b is null ? \"refused\" : \"drawn\";";
            if (fixture.sound) {
                EXPECT_EQ(Evaluate(engine, code.c_str(), &log), "drawn");
                continue;
            }
            char* result = nullptr;
            const auto start = std::chrono::steady_clock::now();
            const bool ran = engine.EvaluateString(code.c_str(), &result, &log);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            const std::string answer = ran && result != nullptr ? result : "";
            delete[] result;
            std::string said;
            for (const SLogLine& line : log.lines)
                said += line.text + "\n";
            // The deadline, and room for a busy machine to end the program and the run.
            EXPECT_LT(took.count(), SScriptLimits().timeBudgetMs / 1000.0 + 2) << said;
            // Refused at once (a parse the bounds refuse, more pixels than a buffer holds), or
            // when the run's time is out.
            if (ran) {
                EXPECT_EQ(answer, "refused");
            } else {
                EXPECT_NE(said.find("the image takes longer to draw than the run has left"),
                          std::string::npos)
                    << said;
            }
        }
    }
}

// A build whose global initialiser went past the deadline in its last native call, with no
// suspension point left to stop it, fails as a stopped one does.
TEST(ScriptLimits, ABuildWhoseInitialiserOverranFails) {
    CASEngine engine;
    CRecordingLog log;
    ASSERT_TRUE(engine.Init(nullptr, true, false));
    engine.SetMessageLog(&log);
    SScriptLimits limits;
    limits.timeBudgetMs = 5;
    engine.SetScriptLimits(limits);
    // One native call that fills a string of a large part of the heap budget.
    ASSERT_TRUE(
        engine.AddScriptCode("init", "string g = formatFloat(1, \"\", 0, 30000000);", nullptr, 0));
    EXPECT_FALSE(engine.Build(nullptr));
    std::string all;
    for (const SLogLine& line : log.lines)
        all += line.text + "\n";
    EXPECT_NE(all.find("Error: script stopped: it ran longer than 5 ms"), std::string::npos) << all;
}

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
