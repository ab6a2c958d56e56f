#include "appengine/actions/LoadURLRequest.h"

#include "appengine/actions/HttpTransportLoader.h"
#include "appengine/actions/HttpTransportModule.h"
#include "core/ScopedLock.h"
#include "system/FileSystem.h"
#include "system/Network.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <regex>

#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Tovik::AppEngine::ModelActions {

namespace {

// Scheme, IPv6 literal, host name, port, path, query; the fragment is dropped. A host name holds
// no bracket, so an unbalanced "[" matches nothing but a path, which names no host.
constexpr std::size_t kMaxUrlLength = 8192;

const std::regex& GetUrlPattern() {
    static const std::regex pattern(
        R"((?:(https?):)?(?://(?:\[([0-9A-Fa-f:.]+)\]|([^:/?#\[\]]+))(?::(\d+))?)?([^?#]*)(\?[^#]*)?(?:#.*)?)",
        std::regex::ECMAScript | std::regex::optimize);
    return pattern;
}

// Writing to a connection that the server (or Stop) has closed raises SIGPIPE, whose default
// action ends the process: the transfer runs with it blocked on its thread, and one it raised
// is taken off again before the thread's mask is restored.
class CSigPipeBlock {
public:
    CSigPipeBlock() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
        m_wasPending = IsPending();
    }
    ~CSigPipeBlock() {
        if (!m_wasPending && IsPending()) {
            const timespec none{0, 0};
            sigtimedwait(&m_pipe, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    CSigPipeBlock(const CSigPipeBlock&) = delete;
    CSigPipeBlock& operator=(const CSigPipeBlock&) = delete;

private:
    static bool IsPending() {
        sigset_t pending;
        sigemptyset(&pending);
        return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }

    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_wasPending = false;
};

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The value of the first field of that name (names compare without case); null without one.
const char* FindHeader(const Net::IHttpHeaders& headers, const char* name) {
    for (std::size_t i = 0; i < headers.GetCount(); ++i) {
        if (::strcasecmp(headers.GetName(i), name) == 0)
            return headers.GetValue(i);
    }
    return nullptr;
}

} // namespace

bool ResolveRedirect(const CRequestUrl& from, const std::string& location, CRequestUrl& to) {
    if (location.empty())
        return false;
    const std::size_t scheme = location.find("://");
    if (scheme != std::string::npos && location.find_first_of("/?#") > scheme)
        return ParseRequestUrl(location, to);
    const std::string schemeName = from.secure ? "https" : "http";
    if (location.rfind("//", 0) == 0)
        return ParseRequestUrl(schemeName + ":" + location, to);
    if (location[0] == '/')
        return ParseRequestUrl(from.clientAddress + location, to);
    // Relative to the folder of the path.
    std::string path = from.pathAndQuery.substr(0, from.pathAndQuery.find('?'));
    path.erase(path.rfind('/') + 1);
    return ParseRequestUrl(from.clientAddress + path + location, to);
}

bool ParseRequestUrl(const std::string& text, CRequestUrl& out) {
    // Servers refuse longer request targets, and the pattern's matcher recurses per character.
    if (text.size() > kMaxUrlLength)
        return false;
    std::string url = text.find("://") == std::string::npos ? "http://" + text : text;
    std::smatch match;
    if (!std::regex_match(url, match, GetUrlPattern()))
        return false;
    const std::string literal = match[2].str();
    const std::string name = match[3].str();
    if (literal.empty() && name.empty())
        return false;
    const std::string scheme = match[1].matched ? match[1].str() : std::string("http");
    const std::string portText = match[4].str();
    int port = scheme == "https" ? 443 : 80;
    if (!portText.empty()) {
        const char* end = portText.data() + portText.size();
        auto [rest, error] = std::from_chars(portText.data(), end, port);
        if (error != std::errc() || rest != end || port <= 0 || port > 65535)
            return false;
    }
    out.secure = scheme == "https";
    out.host = literal.empty() ? name : literal;
    out.port = port;
    out.clientAddress = scheme + "://" + (literal.empty() ? name : "[" + literal + "]");
    if (!portText.empty())
        out.clientAddress += ":" + portText;
    out.pathAndQuery = match[5].length() ? match[5].str() : std::string("/");
    out.pathAndQuery += match[6].str();
    out.url = std::move(url);
    return true;
}

CRequestState::~CRequestState() {
    CloseSockets();
}

void CRequestState::Stop() {
    m_running.store(false, std::memory_order_release);
    ShutdownSockets();
}

void CRequestState::ShutdownSockets() {
    System::CScopedLock guard(lock);
    // Shutting a socket down wakes whoever waits on it, in any phase of the connection: the
    // client's own stop would wait for the lock it holds while connecting.
    for (int socket : m_sockets)
        ::shutdown(socket, SHUT_RDWR);
}

void CRequestState::Begin(const CRequestUrl& requestUrl, const std::string& output,
                          const CClientSettings& settings, bool keepBody, bool wantHeaders) {
    System::CScopedLock guard(lock);
    url = requestUrl;
    outputPath = output;
    client = settings;
    m_keepBody = keepBody;
    m_wantHeaders = wantHeaders;
    m_keptBytes = 0;
    status = 0;
    headers.clear();
    unreadBody.clear();
    bodyCut = false;
    responseUrl = url.url;
    received = expected = 0;
    publishPermitted = true;
    problem.clear();
    m_running.store(true, std::memory_order_release);
}

void CRequestState::AddSocket(int socket) {
    System::CScopedLock guard(lock);
    // A duplicate stays valid until the request has ended, whenever the client closes its own.
    const int duplicate = ::dup(socket);
    if (duplicate < 0)
        return;
    m_sockets.push_back(duplicate);
    if (!IsRunning())
        ::shutdown(duplicate, SHUT_RDWR);
}

void CRequestState::CloseSockets() {
    System::CScopedLock guard(lock);
    for (int socket : m_sockets)
        ::close(socket);
    m_sockets.clear();
}

void CRequestState::Perform(IRequestListener& listener) {
    // The transport's module comes with the first request; without it every request ends as
    // one that got no response, with the reason.
    std::string unavailable;
    Net::IHttpTransport* transport = Net::OpenHttpTransportModule(&unavailable);
    if (!transport) {
        System::CScopedLock guard(lock);
        status = 1;
        problem = std::move(unavailable);
        return;
    }
    const CSigPipeBlock noSigPipe;
    m_deadline.reset();
    if (client.totalTimeoutMilliseconds > 0)
        m_deadline = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(client.totalTimeoutMilliseconds);
    m_fileBytes = 0;
    m_fileCut = false;
    // A pipe named as the output would block the transfer (and whoever waits for it) until a
    // reader came: only a regular file is written.
    std::FILE* file =
        outputPath.empty() ? nullptr : Platform::CreateRegularFile(outputPath.c_str());
    // The head bytes are counted over every hop, until a response starts.
    SHeadCount head;
    // Redirects are followed here rather than by the client, so that each new host's name is
    // looked up as the first one is.
    CRequestUrl target = url;
    bool answered = false;
    for (int hop = 0; IsRunning(); ++hop) {
        std::string location;
        answered =
            PerformOne(*transport, listener, target, hop < kMaxRedirects, file, head, location);
        CRequestUrl next;
        if (location.empty() || !ResolveRedirect(target, location, next))
            break;
        target = std::move(next);
        System::CScopedLock guard(lock);
        responseUrl = target.url;
    }
    {
        System::CScopedLock guard(lock);
        if (!answered)
            status = 1;
    }
    CloseSockets();
    if (file)
        std::fclose(file);
    // A file cut at its bound is not the download: what was written of it goes.
    if (m_fileCut)
        std::remove(outputPath.c_str());
}

bool CRequestState::EndTransfer(std::string reason) {
    System::CScopedLock guard(lock);
    if (problem.empty())
        problem = std::move(reason);
    return false;
}

// One GET's events, as the transport reports them.
class CRequestState::CGetHandler final : public Net::IHttpGetHandler {
public:
    CGetHandler(CRequestState& state, IRequestListener& listener, bool mayRedirect, std::FILE* file,
                SHeadCount& head, std::string& location)
        : m_state(state)
        , m_listener(listener)
        , m_mayRedirect(mayRedirect)
        , m_file(file)
        , m_head(head)
        , m_location(location) {}

    void OnSocketOpened(int socket) override { m_state.AddSocket(socket); }

    bool OnConnectFailed() override { return m_state.IsRunning(); }

    bool OnReceived(std::size_t length) override {
        const auto now = std::chrono::steady_clock::now();
        if (m_state.m_deadline && now > *m_state.m_deadline)
            return m_state.EndTransfer("the request took longer than its " +
                                       std::to_string(m_state.client.totalTimeoutMilliseconds) +
                                       " ms and was stopped.");
        if (m_head.done)
            return true;
        // Past either bound the transfer ends as one without a response: a head that arrives a
        // line at a time would otherwise take a day to reach the byte bound, and a chain of
        // redirects whose heads each take just under the time bound the bound times the hops.
        m_head.bytes += length;
        if (!m_head.started)
            m_head.started = now;
        const bool late = now - *m_head.started >
                          std::chrono::milliseconds(m_state.client.headTimeoutMilliseconds);
        return m_head.bytes <= kMaxHeadBytes && !late && m_state.IsRunning();
    }

    bool OnResponse(int status, const Net::IHttpHeaders& headers) override {
        if (!m_state.IsRunning())
            return false;
        if (m_state.client.followRedirects && m_mayRedirect && IsRedirect(status)) {
            if (const char* location = FindHeader(headers, "Location")) {
                // Not the response: its body is not read and nothing of it is published.
                m_location = location;
                return false;
            }
        }
        m_head.done = true;
        {
            System::CScopedLock guard(m_state.lock);
            m_state.status = status;
            if (m_state.m_wantHeaders) {
                m_state.headers.clear();
                for (std::size_t i = 0; i < headers.GetCount(); ++i)
                    m_state.headers.append(headers.GetName(i))
                        .append("=")
                        .append(headers.GetValue(i))
                        .append("\r\n");
            }
        }
        m_listener.OnStatusAndHeaders();
        return m_state.IsRunning();
    }

    bool OnContent(const char* data, std::size_t length) override {
        if (!m_state.IsRunning())
            return false;
        {
            System::CScopedLock guard(m_state.lock);
            // Counted here: a chunked body has no progress reports of its own.
            m_state.received += length;
            if (m_state.m_keepBody) {
                const std::size_t room = kMaxBodyBytes - m_state.m_keptBytes;
                const std::size_t kept = length < room ? length : room;
                m_state.unreadBody.append(data, kept);
                m_state.m_keptBytes += kept;
                m_state.bodyCut = m_state.bodyCut || kept < length;
            }
        }
        if (m_file && length) {
            const std::uint64_t bound = m_state.client.maxFileBytes;
            if (m_state.m_fileBytes + length > bound) {
                m_state.m_fileCut = true;
                return m_state.EndTransfer("the download reached its bound of " +
                                           std::to_string(bound) + " bytes; the partial file " +
                                           m_state.outputPath + " was removed.");
            }
            m_state.m_fileBytes += length;
            std::fwrite(data, 1, length, m_file);
        }
        m_listener.OnBodyOrProgress();
        return m_state.IsRunning();
    }

    bool OnProgress(std::uint64_t, std::uint64_t total) override {
        if (!m_state.IsRunning())
            return false;
        {
            System::CScopedLock guard(m_state.lock);
            m_state.expected = total;
        }
        m_listener.OnBodyOrProgress();
        return m_state.IsRunning();
    }

private:
    CRequestState& m_state;
    IRequestListener& m_listener;
    const bool m_mayRedirect;
    std::FILE* const m_file;
    SHeadCount& m_head;
    std::string& m_location;
};

bool CRequestState::PerformOne(Net::IHttpTransport& transport, IRequestListener& listener,
                               const CRequestUrl& target, bool mayRedirect, std::FILE* file,
                               SHeadCount& head, std::string& location) {
    // The name is looked up here, within a deadline and ending at once on Stop: the client's own
    // lookup can neither be stopped nor timed, and the thread that stops a transfer waits for it.
    std::vector<std::string> addresses;
    const double lookupSeconds =
        std::min(static_cast<double>(client.connectTimeoutSeconds), kMaxLookupSeconds);
    if (Platform::ResolveHostAddresses(
            target.host, lookupSeconds, [this] { return IsRunning(); }, addresses) != 0)
        return false;
    std::vector<const char*> addressTexts;
    for (const std::string& address : addresses)
        addressTexts.push_back(address.c_str());
    Net::SHttpGet get;
    get.host = target.host.c_str();
    get.addresses = addressTexts.data();
    get.addressCount = addressTexts.size();
    get.port = target.port;
    // Checked against the system's certificate store: a download that anyone on the path could
    // read or change is no download to trust.
    get.secure = target.secure;
    get.pathAndQuery = target.pathAndQuery.c_str();
    get.userAgent = "Tovik-HttpClient";
    get.connectTimeoutMilliseconds = client.connectTimeoutSeconds * 1000;
    get.readTimeoutSeconds = client.readTimeoutSeconds;
    CGetHandler handler(*this, listener, mayRedirect, file, head, location);
    return transport.Get(get, handler);
}

} // namespace Tovik::AppEngine::ModelActions
