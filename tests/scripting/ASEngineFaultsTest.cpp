#include "ScriptTestSupport.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <angelscript.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace Tovik::AngelScriptEngine;
using namespace Tovik::AngelScriptEngine::Testing;

void FailNextAllocation() {
    Tovik::Testing::FailNextAllocations(1);
}

// An allocation that fails inside a native call never ends the process: in an add-on the library
// reports that it caught an exception, in a built-in function the function names itself; the
// run fails and the engine runs the next one.
TEST(ScriptFaults, FailedAllocationsInNativeCallsBecomeScriptExceptions) {
    CASEngine engine;
    CRecordingLog log;
    ASSERT_TRUE(engine.Init(&log, true, false));
    engine.SetMessageLog(&log);
    ASSERT_GE(engine.GetScriptEngine()->RegisterGlobalFunction(
                  "void failNextAllocation()", AngelScript::asFUNCTION(FailNextAllocation),
                  AngelScript::asCALL_CDECL),
              0);
    // The texts handed to the built-ins are short: passing them allocates nothing.
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {"string a = \"longer than a short string's own room\"; failNextAllocation(); "
         "string b = a + a;",
         "Exception: Caught an exception from the application in "},
        {"string code = \"int x = 1;\"; failNextAllocation(); exec(code);",
         "Exception: exec: out of memory in "},
        {"string code = \"1 + 2\"; failNextAllocation(); eval(code);",
         "Exception: eval: out of memory in "},
        {"string code = \"int y;\"; failNextAllocation(); compile(code);",
         "Exception: compile: out of memory in "},
        {"string code = \"2\"; failNextAllocation(); compileEval(code);",
         "Exception: compileEval: out of memory in "},
        {"failNextAllocation(); print(\"longer than a short string's own room\");",
         "Exception: print: out of memory in "},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.body);
        log.lines.clear();
        const bool ran = engine.Exec(entry.body);
        Tovik::Testing::FailNextAllocations(0);
        EXPECT_FALSE(ran);
        std::string all;
        for (const SLogLine& line : log.lines)
            all += line.text + "\n";
        ASSERT_EQ(log.lines.size(), 1u) << all;
        EXPECT_EQ(log.lines[0].text.rfind(entry.message, 0), 0u) << all;
        EXPECT_EQ(Evaluate(engine, "return \"ok\";"), "ok");
    }
}

// Fragments and bytecode items kept past their engine: run under AddressSanitizer, a fragment that
// reached the engine that is gone would read freed memory.
TEST(ScriptFragments, OutliveTheirEngineAsDeadFragments) {
    for (int round = 0; round < 2; ++round) {
        CASEngine engine;
        ASSERT_TRUE(engine.Init(nullptr, true, true));
        std::unique_ptr<IASScript> fragment(engine.CompileScript("int x = 1;", nullptr, "", 0));
        std::unique_ptr<IASScript> expression(
            engine.CompileExpression("return any(1);", engine.GetAnyHandleTypeId(), nullptr));
        IBytecode* item = engine.Compile("int y = 2;");
        ASSERT_TRUE(fragment && expression && item);
        item->AddRef(); // as a script handle in a message would
        // A script global holding a bytecode handle goes with the engine's modules.
        ASSERT_TRUE(
            engine.AddScriptCode("held", R"(bytecode@ kept = compile("int z;");)", nullptr, 0));
        ASSERT_TRUE(engine.Build(nullptr));
        ASSERT_TRUE(engine.Exec(""));
        EXPECT_TRUE(fragment->Execute(nullptr));

        if (round == 0)
            engine.Shutdown();
        else
            ASSERT_TRUE(engine.Init(nullptr, true, false));
        EXPECT_FALSE(fragment->Execute(nullptr));
        void* any = nullptr;
        EXPECT_FALSE(expression->Evaluate(&any, engine.GetAnyHandleTypeId(), nullptr));
        EXPECT_EQ(any, nullptr);
        EXPECT_FALSE(item->Get().Execute(nullptr));
        // The last reference ends on another thread, as a script thread's would.
        std::thread([item] {
            item->Release();
            item->Release();
        }).join();
        fragment.reset();
        expression.reset();
        // Fragments of the new engine are live.
        if (round == 1) {
            std::unique_ptr<IASScript> fresh(engine.CompileScript("", nullptr, "", 0));
            ASSERT_TRUE(fresh);
            EXPECT_TRUE(fresh->Execute(nullptr));
        }
    }
}

TEST(ScriptFragments, OutliveTheirWrapper) {
    std::unique_ptr<IASScript> fragment;
    {
        CASEngine engine;
        ASSERT_TRUE(engine.Init(nullptr, true, false));
        fragment.reset(engine.CompileScript("", nullptr, "", 0));
        ASSERT_TRUE(fragment);
    }
    EXPECT_FALSE(fragment->Execute(nullptr));
}

class ScriptFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("tovik-script-files-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "lib");
        ASSERT_TRUE(engine.Init(nullptr, true, false));
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void Write(const std::filesystem::path& name, const char* text) {
        std::ofstream(folder / name) << text;
    }
    std::filesystem::path folder;
    CASEngine engine;
};

TEST_F(ScriptFiles, FilesAndIncludesAreReadOnceRelativeToTheirIncluder) {
    Write("main.as", "#include \"lib/a.as\"\nint fromMain = fromA + 1;");
    Write("lib/a.as", "#include \"b.as\"\nint fromA = fromB + 1;");
    Write("lib/b.as", "#include \"../lib/a.as\"\nint fromB = 1;");
    CRecordingLog log;
    EXPECT_TRUE(engine.AddScriptFile((folder / "main.as").c_str(), &log));
    // The same file again, reached by another spelling, is skipped.
    EXPECT_TRUE(engine.AddScriptFile((folder / "lib" / ".." / "main.as").c_str(), &log));
    EXPECT_TRUE(engine.Build(&log));
    EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
    EXPECT_EQ(Evaluate(engine, R"(return "" + fromMain;)"), "3");
}

// A move replaces only what copyFile would write: a FIFO it names stays, and so does the file
// that would have gone onto it; a new name or a regular file is taken.
TEST_F(ScriptFiles, MovesReplaceOnlyRegularFiles) {
    const std::filesystem::path fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Write("source", "moved");
    Write("old", "replaced");
    const std::string dir = folder.string();
    EXPECT_EQ(Evaluate(engine, ("filesystem fs; string r = \"\" + fs.move(\"" + dir +
                                "/source\", \"" + dir +
                                "/fifo\");"
                                " r += \" \" + fs.move(\"" +
                                dir + "/source\", \"" + dir +
                                "/old\");"
                                " r += \" \" + fs.move(\"" +
                                dir + "/old\", \"" + dir + "/new\"); return r;")
                                   .c_str()),
              "-1 0 0");
    struct stat info;
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    std::ifstream moved(folder / "new");
    std::string text;
    moved >> text;
    EXPECT_EQ(text, "moved");
}

TEST_F(ScriptFiles, OnlyBoundedRegularFilesAreRead) {
    const std::filesystem::path fifo = folder / "fifo.as";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Write("big.as", "");
    std::filesystem::resize_file(folder / "big.as", (8u << 20) + 1);
    Write("includes.as", "#include \"fifo.as\"\nint x;");
    struct SCase {
        std::string path;
        const char* message;
    };
    const SCase cases[] = {
        {fifo.string(), "Failed to open file '"},
        {"/dev/zero", "Failed to open file '/dev/zero'"},
        {(folder / "big.as").string(), "Failed to load file '"},
        {(folder / "missing.as").string(), "Failed to open file '"},
        {(folder / "includes.as").string(), "Failed to open file '"},
    };
    for (const SCase& entry : cases) {
        SCOPED_TRACE(entry.path);
        CRecordingLog log;
        const bool added = engine.AddScriptFile(entry.path.c_str(), &log);
        const bool built = added && engine.Build(&log);
        EXPECT_FALSE(built);
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines.front().type, 0);
        EXPECT_TRUE(log.lines.front().text.starts_with(entry.message)) << log.lines.front().text;
    }
}

} // namespace
