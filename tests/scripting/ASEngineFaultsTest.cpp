#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <angelscript.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using namespace Tovik::AngelScriptEngine;
using namespace Tovik::AngelScriptEngine::Testing;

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
