// Robustness: the loopback server answers with broken responses (malformed status lines, broken
// chunked bodies, oversized headers, truncated bodies, and mutations of them); every request
// ends, with a status, and the model action completes.

#include "LoadURLFixture.h"
#include "support/Mutation.h"

#include <mutex>

namespace Tovik::AppEngine::Testing {
namespace {

TEST(LoadURLFuzz, BrokenResponsesEndEveryRequestWithAStatus) {
    const std::string seeds[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
        "HTTP/1.1 2x0 OK\r\nContent-Length: 5\r\n\r\nhello",
        "HTTX/1.1 200\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nZZ\r\nxx\r\n0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\nab",
        "HTTP/1.1 200 OK\r\nX-Big: " + std::string(20000, 'h') + "\r\n\r\nbody",
        "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly this",
        "HTTP/1.1 302 Found\r\nLocation: \r\n\r\n",
    };
    std::mutex mutex;
    std::string answer;
    Tovik::Testing::CRawServer server([&](const std::string&) {
        std::lock_guard lock(mutex);
        return answer;
    });
    CLoadURLFixture f(Overrides{{"follow_redirects", "false"}});
    Tovik::Testing::CMutator mutator;
    std::size_t next = 0;
    for (Tovik::Testing::CFuzzBudget budget(400); budget.Next(); ++next) {
        const std::string& seed = seeds[next % std::size(seeds)];
        {
            std::lock_guard lock(mutex);
            answer = next < std::size(seeds) ? seed : mutator.Mutate(seed);
        }
        f.Param("status").SetValue(0);
        ASSERT_TRUE(f.Run(server.Url("/fuzz"))) << "case " << next;
        ASSERT_NE(f.Value("status"), 0) << "case " << next;
        ASSERT_FALSE(f.AnyCapturing());
    }
    EXPECT_EQ(f.begins, f.ends);
}

} // namespace
} // namespace Tovik::AppEngine::Testing
