// The LoadURL action against servers of its own on 127.0.0.1: what it publishes, how each
// request is one gesture however it ends, and how it stops without waiting for timeouts.

#include "ActionTestSupport.h"
#include "LoadURLFixture.h"
#include "appengine/actions/HttpTransportLoader.h"
#include "appengine/actions/HttpTransportModule.h"
#include "appengine/skin/model/ScriptEngine.h"
#include "core/files/TempFolder.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <httplib.h>
#include <sys/stat.h>

namespace Tovik::AppEngine::Testing {
namespace {

using Tovik::Testing::CRawServer;
using Tovik::Testing::CSilentListener;

std::string Answer(const std::string& head, const std::string& body) {
    return "HTTP/1.1 200 OK\r\n" + head + "\r\n" + body;
}

// A request to a listener that never answers ends by itself only at its time-out, which the tests
// that end one set to kStalledTimeout. A call that returns within kHangGuard, far less, ended the
// request itself, and the guard leaves room for any load on the machine: the tests check the end
// by the state the call leaves, never by how fast it came.
const std::string kStalledTimeout = "600";
constexpr std::chrono::seconds kHangGuard{60};

TEST(LoadURLAction, PublishesStatusHeadersTextAndKeepsTheRawBytesInItsFile) {
    const std::string bytes = "ok \xFF\xFE end";
    CRawServer server([&](const std::string&) {
        return Answer("Content-Type: text/plain\r\nServer: x\r\n", bytes);
    });
    CLoadURLFixture f;
    EXPECT_TRUE(f.linked);
    const std::string file = f.documents.Path("out.bin");
    f.String("file").SetValue(file.c_str());
    // No scheme: http is assumed; the fragment is not sent.
    const std::string url = "127.0.0.1:" + std::to_string(server.GetPort()) + "/a?b#c";
    ASSERT_TRUE(f.Run(url));
    EXPECT_EQ(server.GetRequests().at(0).rfind("GET /a?b HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(server.GetRequests().at(0).find("User-Agent: Tovik-HttpClient\r\n"),
              std::string::npos);
    EXPECT_EQ(f.Value("status"), 200);
    EXPECT_EQ(f.Text("headers"), "Content-Type=text/plain\r\nServer=x\r\n");
    EXPECT_EQ(f.Text("body"), "ok \xEF\xBF\xBD\xEF\xBF\xBD end");
    EXPECT_EQ(ReadFile(file), bytes);
    EXPECT_EQ(f.Text("final_url"), "http://" + url);
    // One gesture, every capture it began ended.
    EXPECT_EQ(f.begins, 1);
    EXPECT_EQ(f.ends, 1);
    EXPECT_FALSE(f.AnyCapturing());
}

TEST(LoadURLAction, ProgressFollowsTheAnnouncedLengthAndTheBytesReceived) {
    const std::string body(100000, 'p');
    CRawServer server([&](const std::string&) {
        return Answer("Content-Length: " + std::to_string(body.size()) + "\r\n", body);
    });
    CLoadURLFixture f;
    ASSERT_TRUE(f.Run(server.Url("/big")));
    EXPECT_EQ(f.Value("progress"), 100000);
    EXPECT_EQ(f.Value("max_progress"), 100000);
    EXPECT_EQ(f.Text("body"), body);
}

TEST(LoadURLAction, FollowsRedirectsOnlyWhenAsked) {
    int port = 0;
    CRawServer server([&](const std::string& head) {
        if (head.rfind("GET /final", 0) == 0)
            return Answer("Content-Length: 4\r\n", "done");
        // The server closes every connection after its answer and says so: the client must not
        // send the redirected request on the closed one.
        return std::string("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:") +
               std::to_string(port) + "/final\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    });
    port = server.GetPort();
    for (const bool follow : {true, false}) {
        CLoadURLFixture f(Overrides{{"follow_redirects", follow ? "true" : "false"}});
        ASSERT_TRUE(f.Run(server.Url("/start")));
        EXPECT_EQ(f.Value("status"), follow ? 200 : 302);
        EXPECT_EQ(f.Text("body"), follow ? "done" : "");
        EXPECT_EQ(f.Text("final_url"), server.Url(follow ? "/final" : "/start"));
    }
}

TEST(LoadURLAction, UnthreadedExecuteReturnsWithEverythingPublished) {
    CRawServer server([](const std::string&) { return Answer("Content-Length: 2\r\n", "hi"); });
    CLoadURLFixture f(Overrides{{"threaded", "0"}});
    EXPECT_EQ(f.action->GetCompletionEvent(), nullptr);
    f.Start(server.Url("/"));
    EXPECT_FALSE(f.wrapper->IsExecuting());
    EXPECT_EQ(f.Value("status"), 200);
    EXPECT_EQ(f.Text("body"), "hi");
    EXPECT_EQ(f.ends, 1);
    EXPECT_EQ(f.invoker.Count(), 0);
}

TEST(LoadURLAction, ThreadedRequestOfAModelWithoutInvokerRunsWithinExecute) {
    CRawServer server([](const std::string&) { return Answer("Content-Length: 2\r\n", "hi"); });
    Tovik::Testing::CTestAppModel model;
    model.noInvoker = true;
    model.AddString("url", server.Url("/").c_str());
    DataModel::Objects::CCaptureString* body = model.AddString("body", "");
    ModelActions::CLoadURLActionFactory factory;
    Tovik::Testing::SLinkedAction linked = Tovik::Testing::CreateAndLink(
        factory,
        Tovik::Testing::MakeAttributes(
            {{"url_string_id", "url"}, {"response_body_string_id", "body"}}),
        model);
    ASSERT_TRUE(linked.linked);
    int completions = 0;
    Tovik::Test::CLambdaCommand completed([&] { ++completions; });
    linked.action->GetCompletionEvent()->AddListener(&completed);
    linked.action->Execute();
    EXPECT_STREQ(body->GetValue(), "hi");
    EXPECT_EQ(completions, 1);
    linked.action->GetCompletionEvent()->RemoveListener(&completed);
    linked.action->Unlink();
}

TEST(LoadURLAction, CaptureBracketsLeaveWhatWasAlreadyCapturingAndFollowTrackUndo) {
    CRawServer server([](const std::string&) { return Answer("Content-Length: 2\r\n", "hi"); });
    for (const bool track : {true, false}) {
        CLoadURLFixture f(Overrides{{"track_undo", track ? "true" : "false"}});
        int bodyCaptures = 0;
        Tovik::Test::CLambdaCommand counter([&] { ++bodyCaptures; });
        f.String("body").GetBeginCaptureEvent().AddListener(&counter);
        f.Param("status").BeginCapture();
        ASSERT_TRUE(f.Run(server.Url("/")));
        f.String("body").GetBeginCaptureEvent().RemoveListener(&counter);
        EXPECT_EQ(bodyCaptures, 1);
        EXPECT_TRUE(f.Param("status").IsCapturing()) << "ended a capture it did not begin";
        f.Param("status").EndCapture();
        EXPECT_FALSE(f.AnyCapturing());
        EXPECT_EQ(f.begins, track ? 1 : 0);
        EXPECT_EQ(f.ends, track ? 1 : 0);
    }
}

TEST(LoadURLAction, ExecuteThatStartsNothingCompletesAtOnce) {
    for (const char* url : {"", "http://[::1:8080/x", "ftp://host/"}) {
        CLoadURLFixture f;
        f.Start(url);
        EXPECT_FALSE(f.wrapper->IsExecuting()) << url;
        EXPECT_EQ(f.begins, 0);
        EXPECT_EQ(f.Value("status"), 0);
    }
    // Without its URL string the action is not linked and starts nothing either.
    CLoadURLFixture f(Overrides{{"url_string_id", "missing"}, {"cancel_event_id", "status"}});
    EXPECT_FALSE(f.linked);
    EXPECT_EQ(MessagesOfType(f.log, 0),
              (std::vector<std::string>{"missing: Unknown identifier (object does not exist).",
                                        "status: Unknown event identifier (wrong object type)."}));
    f.wrapper->Execute();
    EXPECT_FALSE(f.wrapper->IsExecuting());
}

TEST(LoadURLAction, CancelEventEndsTheDownloadWithWhatHadArrived) {
    CRawServer server(
        [](const std::string&) { return Answer("Content-Length: 1000\r\n", "first part"); }, true);
    CLoadURLFixture f;
    int completions = 0;
    Tovik::Test::CLambdaCommand completed([&] { ++completions; });
    f.action->GetCompletionEvent()->AddListener(&completed);
    f.Start(server.Url("/slow"));
    // Wait until the first part is published, then cancel.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (f.Text("body").empty() && std::chrono::steady_clock::now() < end) {
        f.invoker.WaitForCount(1);
        f.invoker.RunAll();
    }
    ASSERT_EQ(f.Text("body"), "first part");
    f.cancel.Notify();
    ASSERT_TRUE(f.Settle());
    f.action->GetCompletionEvent()->RemoveListener(&completed);
    EXPECT_EQ(f.Value("status"), 1);
    EXPECT_EQ(f.Text("body"), "first part");
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(f.ends, 1);
    EXPECT_FALSE(f.AnyCapturing());
}

// A request to a listener that never answers is ended at once by a new Execute or by Unlink,
// over HTTP (waiting for the answer) and over HTTPS (waiting for the TLS handshake).
TEST(LoadURLAction, SupersedingOrUnlinkingEndsAStalledRequestAtOnceAndItsGesture) {
    CSilentListener silent;
    CRawServer server([](const std::string&) { return Answer("Content-Length: 2\r\n", "hi"); });
    for (const char* scheme : {"http", "https"}) {
        const std::string stalled =
            std::string(scheme) + "://127.0.0.1:" + std::to_string(silent.GetPort()) + "/";
        CLoadURLFixture f(Overrides{{"timeout_seconds", kStalledTimeout}});
        const auto start = std::chrono::steady_clock::now();
        f.Start(stalled);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        f.invoker.RunAll();
        EXPECT_TRUE(f.wrapper->IsExecuting());
        // The new request ends the stalled one first: its gesture closes, its result is 1.
        f.Start(server.Url("/"));
        EXPECT_EQ(f.ends, 1);
        EXPECT_EQ(f.Value("status"), 1) << scheme;
        ASSERT_TRUE(f.Settle());
        EXPECT_EQ(f.Value("status"), 200);
        EXPECT_EQ(f.begins, 2);
        EXPECT_EQ(f.ends, 2);

        f.Start(stalled);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        f.wrapper->Disconnect();
        EXPECT_EQ(f.begins, 3);
        EXPECT_EQ(f.ends, 3);
        EXPECT_FALSE(f.AnyCapturing());
        EXPECT_FALSE(f.wrapper->IsExecuting());
        EXPECT_LT(std::chrono::steady_clock::now() - start, kHangGuard) << scheme;
    }
}

TEST(LoadURLAction, ARequestStartedByTheCompletionOfASupersededOneIsEndedToo) {
    CSilentListener silent;
    CRawServer server([](const std::string&) { return Answer("Content-Length: 2\r\n", "hi"); });
    CLoadURLFixture f;
    int completions = 0;
    Tovik::Test::CLambdaCommand again([&] {
        if (++completions == 1)
            f.wrapper->Execute(); // from inside the superseding Execute
    });
    f.action->GetCompletionEvent()->AddListener(&again);
    f.Start("http://127.0.0.1:" + std::to_string(silent.GetPort()) + "/");
    f.Start(server.Url("/"));
    ASSERT_TRUE(f.Settle());
    f.action->GetCompletionEvent()->RemoveListener(&again);
    EXPECT_EQ(f.Value("status"), 200);
    EXPECT_EQ(f.begins, 3);
    EXPECT_EQ(f.ends, 3);
    EXPECT_FALSE(f.AnyCapturing());
}

TEST(LoadURLAction, UnlinkEndsARequestRedirectedToAListenerThatNeverAnswers) {
    CSilentListener silent;
    CRawServer server([&](const std::string&) {
        return "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" +
               std::to_string(silent.GetPort()) + "/\r\nContent-Length: 0\r\n\r\n";
    });
    CLoadURLFixture f(Overrides{{"timeout_seconds", kStalledTimeout}});
    const auto start = std::chrono::steady_clock::now();
    f.Start(server.Url("/"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    f.wrapper->Disconnect();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHangGuard);
    EXPECT_EQ(f.ends, 1);
    EXPECT_FALSE(f.wrapper->IsExecuting());
}

TEST(LoadURLAction, KeepsABoundedBodyButTheWholeFileAndTheServersStatus) {
    const std::size_t size = ModelActions::kMaxBodyBytes + 1000;
    CRawServer server([&](const std::string&) {
        return Answer("Content-Length: " + std::to_string(size) + "\r\n", std::string(size, 'z'));
    });
    CLoadURLFixture f;
    // As the model connects actions: the log is the action's only while it links, and the
    // warning comes after.
    f.action->SetMessageLog(nullptr);
    const std::string file = f.documents.Path("big.bin");
    f.String("file").SetValue(file.c_str());
    ASSERT_TRUE(f.Run(server.Url("/huge")));
    EXPECT_EQ(f.Value("status"), 200);
    EXPECT_EQ(f.Text("body").size(), ModelActions::kMaxBodyBytes);
    EXPECT_EQ(f.Value("progress"), static_cast<double>(size));
    EXPECT_EQ(ReadFile(file).size(), size);
    const auto warnings = MessagesOfType(f.log, 1);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(server.Url("/huge")), std::string::npos);
    EXPECT_NE(warnings[0].find(std::to_string(ModelActions::kMaxBodyBytes)), std::string::npos);
}

TEST(LoadURLAction, AResponseHeadWithoutEndEndsTheRequestWithoutAResponse) {
    // Endless header lines, and one endless header line: the client would keep them all.
    const std::pair<std::string, std::string> heads[] = {
        {"HTTP/1.1 200 OK\r\n", "X-More: " + std::string(100, 'h') + "\r\n"},
        {"HTTP/1.1 200 OK\r\nX-Long: ", std::string(4096, 'h')},
    };
    for (const auto& [start, repeated] : heads) {
        Tovik::Testing::CEndlessServer server(start, repeated);
        CLoadURLFixture f;
        ASSERT_TRUE(f.Run(server.Url("/head"))) << repeated.size();
        EXPECT_EQ(f.Value("status"), 1);
        EXPECT_EQ(f.Text("headers"), "");
        // Cut off soon after the bound (the kernel's buffers hold the rest of what was sent).
        EXPECT_LT(server.GetSentBytes(), 64ll << 20);
        EXPECT_EQ(f.begins, f.ends);
    }
}

// The bound counts what the client reads as it reads it: a head just past it that ends at once
// (read faster than anything could watch from outside) is refused, and one just under it read,
// also when a redirect's head comes first.
TEST(LoadURLAction, TheHeadBoundCountsEveryByteTheClientReads) {
    const std::string line = "X-Line: " + std::string(90, 'h') + "\r\n";
    const auto headOf = [&](std::uint64_t bytes) {
        std::string head;
        while (head.size() + line.size() <= bytes)
            head += line;
        return head;
    };
    const std::string redirect = "HTTP/1.1 302 Found\r\nLocation: /next\r\n" +
                                 headOf(ModelActions::kMaxHeadBytes / 2) +
                                 "Content-Length: 0\r\n\r\n";
    struct Case {
        std::uint64_t headBytes;
        bool redirectFirst;
        int status;
    };
    const Case cases[] = {
        {ModelActions::kMaxHeadBytes + 4096, false, 1},
        {ModelActions::kMaxHeadBytes - 4096, false, 200},
        {ModelActions::kMaxHeadBytes / 2 + 4096, true, 1},
        {ModelActions::kMaxHeadBytes / 4, true, 200},
    };
    for (const Case& c : cases) {
        const std::string head = headOf(c.headBytes);
        CRawServer server([&](const std::string& request) {
            if (c.redirectFirst && request.rfind("GET /next ", 0) != 0)
                return redirect;
            return Answer(head + "Content-Length: 2\r\n", "ok");
        });
        CLoadURLFixture f;
        ASSERT_TRUE(f.Run(server.Url("/head")));
        EXPECT_EQ(f.Value("status"), c.status) << c.headBytes << " " << c.redirectFirst;
        EXPECT_EQ(f.Text("body"), c.status == 200 ? "ok" : "");
    }
}

// A host whose first address refuses the connection, or never answers it, is reached at the
// next one: the connect time is shared among the addresses, so a silent one leaves time for the
// next.
TEST(LoadURLAction, TheTransportTriesTheNextAddressWhenOneRefusesOrIsSilent) {
    CRawServer server([](const std::string&) { return Answer("Content-Length: 2\r\n", "hi"); });
    Net::IHttpTransport* transport = Net::OpenHttpTransportModule();
    ASSERT_NE(transport, nullptr);
    class CHandler final : public Net::IHttpGetHandler {
    public:
        void OnSocketOpened(int) override { ++sockets; }
        bool OnConnectFailed() override { return tryNext; }
        bool OnReceived(std::size_t) override { return true; }
        bool OnResponse(int code, const Net::IHttpHeaders&) override {
            status = code;
            return true;
        }
        bool OnContent(const char* data, std::size_t length) override {
            body.append(data, length);
            return true;
        }
        bool OnProgress(std::uint64_t, std::uint64_t) override { return true; }
        bool tryNext = true;
        int sockets = 0;
        int status = 0;
        std::string body;
    };
    // Loopback answers on every 127.x address; the server listens on 127.0.0.1 only.
    const char* addresses[] = {"127.0.0.2", "127.0.0.1"};
    Net::SHttpGet get;
    get.host = "localhost";
    get.addresses = addresses;
    get.addressCount = 2;
    get.port = server.GetPort();
    get.pathAndQuery = "/";
    get.userAgent = "test";
    get.connectTimeoutMilliseconds = 1000;
    get.readTimeoutMilliseconds = 60000;
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "refusing");
        std::unique_ptr<CSilentListener> first;
        if (silent)
            first = std::make_unique<CSilentListener>("127.0.0.2", server.GetPort());
        const auto started = std::chrono::steady_clock::now();
        CHandler answered;
        EXPECT_TRUE(transport->Get(get, answered));
        // The silent address had its half of the connect time, no more.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
        EXPECT_EQ(answered.sockets, 2);
        EXPECT_EQ(answered.status, 200);
        EXPECT_EQ(answered.body, "hi");
        // A handler that wants no other address (a stopped request) ends at the first.
        CHandler stopped;
        stopped.tryNext = false;
        EXPECT_FALSE(transport->Get(get, stopped));
        EXPECT_EQ(stopped.sockets, 1);
        EXPECT_EQ(stopped.status, 0);
    }
}

// A response head that arrives a line at a time ends at its time bound as a request without a
// response, its gesture closed; a body that arrives as slowly is read on.
TEST(LoadURLAction, AResponseHeadEndsAtItsTimeBoundButABodyMayBeSlow) {
    const Tovik::Tests::CScopedEnvironment bound("TOVIK_LOADURL_HEAD_TIMEOUT_MS", "300");
    const auto pause = std::chrono::milliseconds(50);
    {
        Tovik::Testing::CEndlessServer server("HTTP/1.1 200 OK\r\n", "X-Slow: 1\r\n", pause);
        CLoadURLFixture f;
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(f.Run(server.Url("/head")));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
        EXPECT_EQ(f.Value("status"), 1);
        EXPECT_EQ(f.Text("headers"), "");
        EXPECT_EQ(f.begins, 1);
        EXPECT_EQ(f.ends, 1);
        EXPECT_FALSE(f.AnyCapturing());
    }
    Tovik::Testing::CEndlessServer server("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", "b",
                                          pause);
    CLoadURLFixture f;
    f.Start(server.Url("/body"));
    // Read on well past the head's bound, then cancelled.
    const auto started = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(900)) {
        f.invoker.WaitForCount(1);
        f.invoker.RunAll();
    }
    EXPECT_EQ(f.Value("status"), 200);
    EXPECT_GE(f.Text("body").size(), 10u);
    EXPECT_TRUE(f.wrapper->IsExecuting());
    f.cancel.Notify();
    ASSERT_TRUE(f.Settle());
    EXPECT_EQ(f.ends, 1);
}

TEST(LoadURLAction, ChunkedBodiesShowTheirProgressAndAPipeIsNoOutputFile) {
    std::string chunked;
    for (int i = 0; i < 10; ++i)
        chunked += "3e8\r\n" + std::string(1000, 'c') + "\r\n";
    chunked += "0\r\n\r\n";
    CRawServer server(
        [&](const std::string&) { return Answer("Transfer-Encoding: chunked\r\n", chunked); });
    CLoadURLFixture f;
    // No reader ever opens it: opening it for writing would wait for one for ever.
    const std::string pipe = f.documents.Path("out.pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    f.String("file").SetValue(pipe.c_str());
    ASSERT_TRUE(f.Run(server.Url("/chunked")));
    EXPECT_EQ(f.Value("status"), 200);
    EXPECT_EQ(f.Text("body"), std::string(10000, 'c'));
    EXPECT_EQ(f.Value("progress"), 10000);
    EXPECT_EQ(f.Value("max_progress"), 10000);
    f.action->Unlink(); // returns: nothing waits on the pipe
}

TEST(LoadURLAction, HttpsTrustsOnlyTheSystemsCertificateStore) {
    Testing::CDocuments folder;
    const Tovik::Testing::CTestCertificates certificates =
        Tovik::Testing::MakeTestCertificates(folder.Path(""));
    Tovik::Testing::CHttpsServer server(certificates);
    const std::string url = "https://127.0.0.1:" + std::to_string(server.GetPort()) + "/secure";
    const char* previous = std::getenv("SSL_CERT_FILE");
    const std::string saved = previous ? previous : "";
    for (const bool trusted : {false, true}) {
        ::setenv("SSL_CERT_FILE",
                 trusted ? certificates.caFile.c_str() : folder.Path("none.pem").c_str(), 1);
        CLoadURLFixture f;
        ASSERT_TRUE(f.Run(url));
        EXPECT_EQ(f.Value("status"), trusted ? 200 : 1);
        EXPECT_EQ(f.Text("body"), trusted ? "secret" : "");
    }
    if (previous)
        ::setenv("SSL_CERT_FILE", saved.c_str(), 1);
    else
        ::unsetenv("SSL_CERT_FILE");
}

// Each bound ends its request within seconds, with the reason in the log: a request against a
// body without end, run within Execute (Execute returns) or on the worker (it completes while
// the editor stays open) at ten times its timeout, a download to a file without end (the partial
// download dropped), and a chain of redirects whose heads each come just inside the head's time
// bound (one bound for all the heads).
TEST(LoadURLAction, EndlessBodiesDownloadsAndRedirectChainsStopAtTheirBounds) {
    const Tovik::Tests::CScopedEnvironment headBound("TOVIK_LOADURL_HEAD_TIMEOUT_MS", "400");
    const auto pause = std::chrono::milliseconds(5);
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "an endless body on the worker" : "an endless body within Execute");
        Tovik::Testing::CEndlessServer server("HTTP/1.1 200 OK\r\n\r\n", std::string(1024, 'b'),
                                              pause);
        CLoadURLFixture f(
            Overrides{{"threaded", threaded ? "1" : "0"}, {"timeout_seconds", "0.2"}});
        const auto started = std::chrono::steady_clock::now();
        f.Start(server.Url("/endless"));
        ASSERT_TRUE(f.Settle());
        EXPECT_LT(std::chrono::steady_clock::now() - started, kHangGuard);
        EXPECT_FALSE(f.wrapper->IsExecuting());
        EXPECT_EQ(f.Value("status"), 1);
        EXPECT_EQ(f.ends, 1);
        EXPECT_GE(f.Value("progress"), 1024.0);
        const auto errors = MessagesOfType(f.log, 0);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("took longer than its 2000 ms"), std::string::npos) << errors[0];
    }
    {
        SCOPED_TRACE("an endless download");
        Tovik::Testing::CEndlessServer server("HTTP/1.1 200 OK\r\n\r\n",
                                              std::string(64 * 1024, 'd'));
        CLoadURLFixture f(Overrides{{"max_file_size_mb", "1"}});
        f.action->SetMessageLog(nullptr);
        const std::string file = f.documents.Path("endless.bin");
        f.String("file").SetValue(file.c_str());
        ASSERT_TRUE(f.Run(server.Url("/download")));
        EXPECT_EQ(f.Value("status"), 1);
        struct stat info {};
        EXPECT_NE(::stat(file.c_str(), &info), 0);
        EXPECT_LT(server.GetSentBytes(), 64ll << 20);
        const auto errors = MessagesOfType(f.log, 0);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("reached its bound of 1048576 bytes"), std::string::npos)
            << errors[0];
        EXPECT_NE(errors[0].find(file), std::string::npos) << errors[0];
    }
    {
        SCOPED_TRACE("a chain of slow redirects");
        int hops = 0;
        CRawServer server([&](const std::string&) {
            ++hops;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            return "HTTP/1.1 302 Found\r\nLocation: /hop" + std::to_string(hops) +
                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        });
        CLoadURLFixture f;
        ASSERT_TRUE(f.Run(server.Url("/hop0")));
        EXPECT_EQ(f.Value("status"), 1);
        // The bound ends the chain after a few hops, far from its 21.
        EXPECT_LT(server.GetRequests().size(), 10u);
        EXPECT_EQ(f.begins, f.ends);
    }
}

// Not threaded, Execute returns within the request's bounds whatever it waits for: the connect
// to a redirect's address that never answers after a first hop that took most of the timeout, a
// redirect's server that takes the request and never answers, a body that stops coming. Each
// wait ends at the timeout (the connection's, or no byte for that long), well before the
// request's total bound of ten timeouts.
TEST(LoadURLAction, EveryConnectRedirectAndReadEndsAtTheTimeout) {
    const CSilentListener unanswered("127.0.0.1", 0);
    const CSilentListener silent;
    const auto redirectTo = [](int port) {
        return "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" + std::to_string(port) +
               "/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    };
    CRawServer slowRedirect([&](const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        return redirectTo(unanswered.GetPort());
    });
    CRawServer redirect([&](const std::string&) { return redirectTo(silent.GetPort()); });
    CRawServer stalled(
        [](const std::string&) { return Answer("Content-Length: 1000\r\n", "first part"); }, true);
    const struct {
        const char* what;
        std::string url;
    } cases[] = {
        {"a late redirect to an address that never answers", slowRedirect.Url("/")},
        {"a redirect to a server that never answers", redirect.Url("/")},
        {"a body that stops coming", stalled.Url("/")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLoadURLFixture f(Overrides{{"threaded", "0"}, {"timeout_seconds", "1"}});
        const auto started = std::chrono::steady_clock::now();
        f.Start(c.url);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_FALSE(f.wrapper->IsExecuting());
        EXPECT_EQ(f.Value("status"), 1);
        EXPECT_EQ(f.begins, f.ends);
        EXPECT_TRUE(MessagesOfType(f.log, 0).empty());
    }
}

// A download that keeps receiving is not cut at its timeout: the timeout bounds the connection
// and the time without a byte, not the transfer.
TEST(LoadURLAction, ASlowButSteadyDownloadOutlastsItsTimeout) {
    constexpr int kPieces = 6;
    httplib::Server server;
    server.Get("/slow", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(
            "application/octet-stream", [piece = 0](std::size_t, httplib::DataSink& sink) mutable {
                if (piece == kPieces) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                const std::string bytes = "piece" + std::to_string(piece++);
                return sink.write(bytes.data(), bytes.size());
            });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    CLoadURLFixture f(Overrides{{"threaded", "0"}, {"timeout_seconds", "1"}});
    const std::string file = f.documents.Write("slow.bin", "earlier");
    f.String("file").SetValue(file.c_str());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(f.Run("http://127.0.0.1:" + std::to_string(port) + "/slow"));
    const auto took = std::chrono::steady_clock::now() - started;
    server.stop();
    serving.join();
    EXPECT_GT(took, std::chrono::seconds(1));
    EXPECT_EQ(f.Value("status"), 200);
    EXPECT_EQ(ReadFile(file), "piece0piece1piece2piece3piece4piece5");
    EXPECT_TRUE(MessagesOfType(f.log, 0).empty());
}

// A request made within a script's call holds the script's thread: it ends with the script's
// run, whatever the action's own timeout.
TEST(LoadURLAction, AnUnthreadedRequestWithinAScriptsRunEndsWithTheRun) {
    const CSilentListener silent;
    const RunningScriptTimeLeft previous =
        SetRunningScriptTimeLeft([]() -> long long { return 300; });
    CLoadURLFixture f(Overrides{{"threaded", "0"}});
    const auto started = std::chrono::steady_clock::now();
    f.Start("http://127.0.0.1:" + std::to_string(silent.GetPort()) + "/");
    SetRunningScriptTimeLeft(previous);
    // A hang guard: the action's own timeout is 300 s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    EXPECT_FALSE(f.wrapper->IsExecuting());
    EXPECT_EQ(f.Value("status"), 1);
    EXPECT_EQ(f.begins, f.ends);
}

} // namespace
} // namespace Tovik::AppEngine::Testing
