/*
 * Checks that a module opener tries its shared library once and keeps the outcome, be it a root
 * pointer or a refusal. One test gives it a missing file, a library without the entry and a
 * library asked for another version, and compares the returned texts with the one line on stderr.
 * The other test opens one object from eight threads and reads the entry's calls through the root.
 * SetPath comes before the first Open, since later opens repeat the first outcome.
 */
#include "system/OpenedOnceModule.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Tovik::Platform::TOpenedOnceModule;
using CTestModule = TOpenedOnceModule<int* (*)(int)>;

// What the test module's entry is and serves.
constexpr const char* kFileName = "tovik-test.so";
constexpr const char* kEntry = "TovikTestModuleEntry";
constexpr int kServedVersion = 7;
constexpr const char* kFeature = "the test feature";

TEST(OpenedOnceModule, ModuleThatCannotServeIsReportedOnceAndRefusedAlways) {
    const std::string missing = "/nonexistent/tovik-test.so";
    const std::string withoutEntry = TOVIK_TEST_TLS_MODULE;
    const std::string versioned = TOVIK_TEST_VERSIONED_MODULE;
    const struct {
        std::string path;
        // The third case asks for 8 where the module serves 7, so its entry is found but refuses.
        int version;
        std::string problem; // how it starts (a missing file's goes on with the loader's text)
    } cases[] = {
        {missing, kServedVersion, "the test feature is unavailable: " + missing + ": "},
        {withoutEntry, kServedVersion,
         "the test feature is unavailable: " + withoutEntry + " has no " + kEntry},
        {versioned, kServedVersion + 1,
         "the test feature is unavailable: " + versioned + " did not start (of another version?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CTestModule module(kFileName, kEntry, c.version, kFeature);
        module.SetPath(c.path);
        // The capture spans the three opens, so the comparison at the end also fails if a later
        // open reports again.
        testing::internal::CaptureStderr();
        std::string first;
        std::string second;
        EXPECT_EQ(module.Open(&first), nullptr);
        EXPECT_EQ(module.Open(&second), nullptr);
        EXPECT_EQ(module.Open(nullptr), nullptr);
        const std::string standardError = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(first.starts_with(c.problem)) << first;
        EXPECT_EQ(second, first);
        EXPECT_EQ(standardError, "tovik: " + first + "\n");
    }
}

TEST(OpenedOnceModule, FirstUseFromManyThreadsStartsTheModuleOnce) {
    // The entry's count before: another loader's one call.
    CTestModule alone(kFileName, kEntry, kServedVersion, kFeature);
    alone.SetPath(TOVIK_TEST_VERSIONED_MODULE);
    const int* root = alone.Open(nullptr);
    ASSERT_NE(root, nullptr);
    const int callsBefore = *root;

    CTestModule shared(kFileName, kEntry, kServedVersion, kFeature);
    shared.SetPath(TOVIK_TEST_VERSIONED_MODULE);
    // One slot for each thread, so no lock is needed; the vector is not resized while the threads
    // hold references into it.
    std::vector<const int*> roots(8, nullptr);
    std::vector<std::thread> threads;
    for (const int*& seen : roots)
        threads.emplace_back([&shared, &seen] { seen = shared.Open(nullptr); });
    for (std::thread& thread : threads)
        thread.join();
    for (const int* seen : roots)
        EXPECT_EQ(seen, root);
    EXPECT_EQ(shared.Open(nullptr), root);
    // Eight opens from the threads and one more after them add a single call.
    EXPECT_EQ(*root, callsBefore + 1);
}

} // namespace
