// The LoadURL action's HTTP transport is a module of its own, opened with the first request: a
// process that makes none never maps it, and one that cannot open it still runs, each request
// failing with the reason. Each case runs in a fresh process (the test executable started
// again), since a process that has opened the module keeps it.

#include "LoadURLFixture.h"
#include "appengine/actions/HttpTransportLoader.h"
#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tovik::AppEngine::Testing {
namespace {

using Tovik::Testing::CheckInFreshProcess;
using Tovik::Testing::CRawServer;
using Tovik::Testing::IsLibraryLoaded;
using Tovik::Testing::PassFreshProcess;

[[noreturn]] void MakeTheFirstRequest() {
    const std::string module = Net::GetHttpTransportModulePath();
    CRawServer server([](const std::string&) {
        return std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
    });
    CLoadURLFixture f;
    f.log.Take(); // the model's load
    CheckInFreshProcess(f.linked && !IsLibraryLoaded(module.c_str()),
                        "nothing maps the module before a request");
    CheckInFreshProcess(f.Run(server.Url("/")), "the request ended");
    CheckInFreshProcess(f.Value("status") == 200 && f.Text("body") == "hi",
                        "the response was published");
    CheckInFreshProcess(IsLibraryLoaded(module.c_str()), "the module mapped");
    CheckInFreshProcess(f.log.Take().empty(), "nothing logged");
    PassFreshProcess();
}

[[noreturn]] void RequestWithoutTheModule(const std::string& missing) {
    Net::SetHttpTransportModulePath(missing);
    // Refused before any connection: the address need not answer.
    const std::string url = "http://127.0.0.1:9/x";
    for (const char* threaded : {"1", "0"}) {
        CLoadURLFixture f(Overrides{{"threaded", threaded}});
        f.log.Take(); // the model's load
        for (int request = 0; request < 2; ++request) {
            CheckInFreshProcess(f.Run(url), "the request ended");
            CheckInFreshProcess(f.Value("status") == 1 && f.Text("body").empty(),
                                "it ended as one without a response");
            const std::vector<std::string> messages = f.log.Take();
            CheckInFreshProcess(
                messages.size() == 1 &&
                    messages[0].rfind("0:LoadURL: " + url + ": the HTTP client is unavailable: ",
                                      0) == 0 &&
                    messages[0].find(missing) != std::string::npos,
                "one error names the request and the module");
        }
    }
    PassFreshProcess();
}

using HttpTransportModule = Tovik::Testing::CFreshProcessTest;

TEST_F(HttpTransportModule, ComesWithTheFirstRequestAndMakesIt) {
    EXPECT_EXIT(MakeTheFirstRequest(), ::testing::ExitedWithCode(0), "");
}

TEST_F(HttpTransportModule, WithoutItEveryRequestFailsWithTheReason) {
    const std::string missing = "/nonexistent/tovik-net.so";
    // Said once on the standard error, however many requests fail.
    EXPECT_EXIT(RequestWithoutTheModule(missing), ::testing::ExitedWithCode(0),
                "^tovik: the HTTP client is unavailable: /nonexistent/tovik-net\\.so[^\n]*\n$");
}

} // namespace
} // namespace Tovik::AppEngine::Testing
