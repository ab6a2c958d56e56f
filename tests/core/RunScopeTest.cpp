// Runs of code a teardown may free, counted per thread: what waits for them runs once the
// outermost has closed, never inside a nested one.

#include "core/RunScope.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using Tovik::Core::CRunScope;

TEST(RunScope, JobsWaitForTheOutermostScopeOfTheirThreadAndRunInOrder) {
    std::string log;
    CRunScope::RunAfterOutermost([&] { log += "now "; });
    EXPECT_EQ(log, "now ");
    EXPECT_EQ(CRunScope::OnThisThread(), 0);
    {
        const CRunScope outer;
        CRunScope::RunAfterOutermost([&] { log += "a "; });
        {
            // A job dispatched inside (a host's step in a dialog's loop) is never the outermost.
            const CRunScope nested;
            EXPECT_EQ(CRunScope::OnThisThread(), 2);
            CRunScope::RunAfterOutermost([&] {
                log += "b ";
                // One handed over while they run, with scopes of its own, runs after them.
                const CRunScope inJob;
                CRunScope::RunAfterOutermost([&] { log += "c "; });
            });
        }
        EXPECT_EQ(log, "now ");
        // Another thread counts its own scopes.
        std::thread([&] {
            EXPECT_EQ(CRunScope::OnThisThread(), 0);
            std::string other;
            CRunScope::RunAfterOutermost([&] { other = "ran"; });
            EXPECT_EQ(other, "ran");
        }).join();
        EXPECT_EQ(log, "now ");
    }
    EXPECT_EQ(log, "now a b c ");
    EXPECT_EQ(CRunScope::OnThisThread(), 0);
}

} // namespace
