#pragma once

#include "core/CriticalSection.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Tovik::AppEngine::Net {
class IHttpTransport;
}

namespace Tovik::AppEngine::ModelActions {

// What a LoadURL request asks the HTTP client for: the request URL (given "http://" when the
// text names no scheme), the client address (scheme, "://", host and, with a port, ":" and the
// port) and the path with its query (the fragment dropped).
// The client connects to host (an IPv6 literal without its brackets) at port (80 or 443 when
// the URL names none).
struct CRequestUrl {
    std::string url;
    std::string clientAddress;
    std::string pathAndQuery;
    bool secure = false;
    std::string host;
    int port = 0;
};

// Splits a URL; false when it does not match, names no host or is longer than 8192 characters. An
// IPv6 literal keeps its brackets in the host ("http://[fe80::1]:8080/x" gives
// "http://[fe80::1]:8080" and "/x"); an unbalanced "[" is refused. Any thread.
bool ParseRequestUrl(const std::string& text, CRequestUrl& out);
// The URL a redirect's location names from the URL that answered it: absolute, scheme-relative
// ("//host/path"), absolute path or relative to the answering path's folder. False when the
// result does not parse.
bool ResolveRedirect(const CRequestUrl& from, const std::string& location, CRequestUrl& to);

// What a download writes to its file at most, unless the action's element says otherwise.
constexpr std::uint64_t kDefaultMaxFileBytes = std::uint64_t{1} << 30;

// How the HTTP client is set up for one request.
struct CClientSettings {
    bool followRedirects = true;
    long connectTimeoutSeconds = 300; // whole seconds, no microseconds
    // The longest the server may send nothing while the response is read: a transfer that
    // keeps receiving may take longer.
    long readTimeoutMilliseconds = 5000;
    // The longest the response head may take from its first byte to its end, the heads of the
    // redirects before it included (one bound for them all): past it the request ends as one
    // that got no response (status 1), however steadily the head's bytes arrive. Reads end
    // within the read timeout, so the head ends at most that much later.
    long headTimeoutMilliseconds = 30000;
    // The longest the whole request may take, every lookup, connect, redirect and read in it
    // (0: no bound); past it the transfer ends at once as one that got no response, with the
    // reason. The action gives every request one, so that Execute returns and a worker ends
    // whatever the server does.
    long totalTimeoutMilliseconds = 0;
    // The bytes the output file receives at most: past them the transfer ends, the partial
    // download is dropped and the reason given.
    std::uint64_t maxFileBytes = kDefaultMaxFileBytes;
};

// The body bytes a request keeps in memory at most; the output file still receives the rest.
constexpr std::size_t kMaxBodyBytes = 16u << 20;
// The bytes a request receives at most before its response starts (status line, headers and
// the redirects before it): past this it ends as one that got no response (status 1).
constexpr std::uint64_t kMaxHeadBytes = std::uint64_t{1} << 20;
// The longest a host name is looked up (less when the connection timeout is shorter).
constexpr double kMaxLookupSeconds = 30.0;
// The redirects a request follows at most; the last one's answer is the response.
constexpr int kMaxRedirects = 20;

// What the transfer tells its action while it runs (worker thread, or the action's own thread
// when not threaded).
class IRequestListener {
public:
    // The status line and headers have arrived and are stored.
    virtual void OnStatusAndHeaders() = 0;
    // Body bytes or progress counters have changed.
    virtual void OnBodyOrProgress() = 0;
    virtual ~IRequestListener() = default;
};

// One request of a LoadURL action, shared by the action's thread and its worker. The action's
// thread sets the request fields before the transfer starts and reads the results only under
// the lock; the worker writes the results under the lock. The running flag is read without
// the lock: clearing it (Stop) makes the transfer's next callback abandon it, and Stop also
// shuts the request's sockets down so that a transfer waiting to connect, for a TLS handshake
// or for data ends at once instead of after its timeout.
class CRequestState {
public:
    CRequestState() = default;
    ~CRequestState();
    CRequestState(const CRequestState&) = delete;
    CRequestState& operator=(const CRequestState&) = delete;

    // Any thread.
    void Stop();
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }

    // The action's thread, before the transfer starts: the fields below, results reset.
    void Begin(const CRequestUrl& url, const std::string& outputPath, const CClientSettings& client,
               bool keepBody, bool wantHeaders);

    // Performs the GET (on the calling thread) and reports to the listener as data arrives.
    // Afterwards the status is the server's, or 1 when no response came. Every wait in it ends
    // soon after Stop, or after the total time bound: the name lookup, the connection and each
    // read. The output file is written beside its path and put in its place only once the
    // response was read, written and flushed whole: a request that fails in any way (the disk
    // full included, which makes the status 1) leaves the file that was there as it was. The
    // HTTP transport's module is opened with the first request of the process; without it the
    // status is 1 and problem says why.
    void Perform(IRequestListener& listener);

    // Any thread: shuts the request's connections down (the transfer then fails) without
    // marking it stopped.
    void ShutdownSockets();

    // The lock and the results it guards.
    System::CCriticalSection lock;
    int status = -1;
    std::string headers;
    std::string unreadBody;     // body bytes kept and not yet taken by a publication
    bool bodyCut = false;       // bytes beyond kMaxBodyBytes were not kept
    std::string responseUrl;    // the location after redirects (empty: none)
    std::uint64_t received = 0; // body bytes
    std::uint64_t expected = 0; // the announced length (0: none)
    bool publishPermitted = true;
    // Why the request could not be made at all, for the action's log (empty: it was made).
    std::string problem;

    // Set by Begin; read-only while the transfer runs.
    CRequestUrl url;
    std::string outputPath;
    CClientSettings client;

private:
    // The bytes received before the response starts, on all the transfer's connections
    // (redirects included): the client keeps every header line it reads, without a bound, so a
    // server that never ends its head would fill the process. The transfer's thread only.
    struct SHeadCount {
        std::uint64_t bytes = 0;
        bool done = false;
        // When the first hop's head began to arrive: the time bound holds for all of them.
        std::optional<std::chrono::steady_clock::time_point> started;
    };
    class CGetHandler;
    class CDownloadFile;
    class CDeadline;
    // One GET of the target. A redirect (when followed and allowed) leaves its location set and
    // nothing published; otherwise the response is published. False when no response came.
    bool PerformOne(Net::IHttpTransport& transport, IRequestListener& listener,
                    const CRequestUrl& target, bool mayRedirect, CDownloadFile* file,
                    SHeadCount& head, std::string& location);

    // Under the lock: keeps a duplicate of a socket the client opened (shut down at once when
    // the request was stopped before), so that Stop can reach it whatever phase it is in.
    void AddSocket(int socket);
    void CloseSockets();

    // Ends the transfer for the reason (kept for the action's log); false, so that a handler
    // returns it. The transfer's thread only.
    bool EndTransfer(std::string reason);

    std::atomic<bool> m_running{false};
    bool m_keepBody = false;
    bool m_wantHeaders = false;
    std::size_t m_keptBytes = 0;
    std::vector<int> m_sockets;
};

} // namespace Tovik::AppEngine::ModelActions
