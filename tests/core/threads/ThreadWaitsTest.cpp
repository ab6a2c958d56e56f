#include "core/threads/ThreadWaits.h"

#include "core/threads/ThreadTestSupport.h"

#include <memory>

namespace Tovik::Test {
namespace {

using System::CMessageLoopThread;

// A loop waits on another through a chain of synchronous calls; the last loop of the chain calls
// the first: that call fails at once (the command unrun, deleted when owned), the others finish.
TEST(ThreadWaits, ACallTowardsAThreadThatWaitsOnTheCallerFails) {
    for (int length : {2, 3}) {
        std::vector<std::unique_ptr<CMessageLoopThread>> loops;
        for (int i = 0; i < length; ++i)
            loops.push_back(std::make_unique<CMessageLoopThread>());
        bool closing = true;
        bool ranBack = false;
        std::atomic<int> deleted{0};
        // Loop i calls loop i + 1; the last calls loop 0 back.
        std::vector<std::unique_ptr<CLambdaCommand>> steps(length);
        std::vector<bool> results(length, false);
        for (int i = length - 1; i >= 0; --i) {
            steps[i] = std::make_unique<CLambdaCommand>([&, i] {
                if (i == length - 1) {
                    closing = loops[0]->InvokeSync(
                        new CLambdaCommand([&] { ranBack = true; }, &deleted), true);
                    return;
                }
                results[i] = loops[i + 1]->InvokeSync(steps[i + 1].get(), false);
            });
        }
        EXPECT_TRUE(loops[0]->InvokeSync(steps[0].get(), false));
        EXPECT_FALSE(closing) << length;
        EXPECT_FALSE(ranBack);
        EXPECT_EQ(deleted.load(), 1);
        for (int i = 0; i + 1 < length; ++i)
            EXPECT_TRUE(results[i]) << i;
    }
}

// Waits end: once the first call has returned, the same call the other way succeeds.
TEST(ThreadWaits, AFinishedWaitIsForgotten) {
    CMessageLoopThread a, b;
    CLambdaCommand nothing([] {});
    bool aToB = false, bToA = false;
    CLambdaCommand callB([&] { aToB = b.InvokeSync(&nothing, false); });
    CLambdaCommand callA([&] { bToA = a.InvokeSync(&nothing, false); });
    ASSERT_TRUE(a.InvokeSync(&callB, false));
    ASSERT_TRUE(b.InvokeSync(&callA, false));
    EXPECT_TRUE(aToB);
    EXPECT_TRUE(bToA);
}

} // namespace
} // namespace Tovik::Test
