// The only source that includes the HTTP client.
#include "appengine/actions/LoadURLRequest.h"

#include "core/ScopedLock.h"
#include "system/FileSystem.h"
#include "system/Network.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

#include <pthread.h>
#include <signal.h>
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

} // namespace

// Watches the connections of one transfer until its response starts: the client keeps every
// header line it reads, without a bound, so a server that never ends its head would fill the
// process. Past kMaxHeadBytes received (on all its connections, redirects included) the
// connections are shut down and the transfer fails as one without a response.
class CRequestState::CHeadWatch {
public:
    explicit CHeadWatch(CRequestState& state)
        : m_state(state)
        , m_thread([this] { Watch(); }) {}
    ~CHeadWatch() {
        Finish();
        m_thread.join();
    }
    CHeadWatch(const CHeadWatch&) = delete;
    CHeadWatch& operator=(const CHeadWatch&) = delete;

    // The response has started (or the transfer ended): nothing more to watch.
    void Finish() {
        {
            std::lock_guard guard(m_mutex);
            m_finished = true;
        }
        m_wake.notify_all();
    }

private:
    void Watch() {
        std::unique_lock guard(m_mutex);
        while (
            !m_wake.wait_for(guard, std::chrono::milliseconds(10), [this] { return m_finished; })) {
            if (m_state.GetReceivedBytes() > kMaxHeadBytes) {
                m_state.ShutdownSockets();
                return;
            }
        }
    }

    CRequestState& m_state;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_finished = false;
    std::thread m_thread;
};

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

std::uint64_t CRequestState::GetReceivedBytes() {
    System::CScopedLock guard(lock);
    std::uint64_t bytes = 0;
    for (int socket : m_sockets)
        bytes += Platform::GetSocketBytesReceived(socket);
    return bytes;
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
    const CSigPipeBlock noSigPipe;
    // A pipe named as the output would block the transfer (and whoever waits for it) until a
    // reader came: only a regular file is written.
    std::FILE* file =
        outputPath.empty() ? nullptr : Platform::CreateRegularFile(outputPath.c_str());
    CHeadWatch headWatch(*this);
    // Redirects are followed here rather than by the client, so that each new host's name is
    // looked up as the first one is.
    CRequestUrl target = url;
    bool answered = false;
    for (int hop = 0; IsRunning(); ++hop) {
        std::string location;
        answered = PerformOne(listener, target, hop < kMaxRedirects, file, headWatch, location);
        CRequestUrl next;
        if (location.empty() || !ResolveRedirect(target, location, next))
            break;
        target = std::move(next);
        System::CScopedLock guard(lock);
        responseUrl = target.url;
    }
    headWatch.Finish();
    {
        System::CScopedLock guard(lock);
        if (!answered)
            status = 1;
    }
    CloseSockets();
    if (file)
        std::fclose(file);
}

bool CRequestState::PerformOne(IRequestListener& listener, const CRequestUrl& target,
                               bool mayRedirect, std::FILE* file, CHeadWatch& headWatch,
                               std::string& location) {
    // The name is looked up here, within a deadline and ending at once on Stop: the client's own
    // lookup can neither be stopped nor timed, and the thread that stops a transfer waits for it.
    std::string address;
    const double lookupSeconds =
        std::min(static_cast<double>(client.connectTimeoutSeconds), kMaxLookupSeconds);
    if (Platform::ResolveHostAddress(
            target.host, lookupSeconds, [this] { return IsRunning(); }, address) != 0)
        return false;
    std::unique_ptr<httplib::ClientImpl> http;
    if (target.secure) {
        auto secure = std::make_unique<httplib::SSLClient>(target.host, target.port);
        // Checked against the system's certificate store: a download that anyone on the path
        // could read or change is no download to trust.
        secure->enable_server_certificate_verification(true);
        http = std::move(secure);
    } else {
        http = std::make_unique<httplib::ClientImpl>(target.host, target.port);
    }
    if (address != target.host)
        http->set_hostname_addr_map({{target.host, address}});
    http->set_follow_location(false);
    http->set_connection_timeout(client.connectTimeoutSeconds, 0);
    http->set_read_timeout(client.readTimeoutSeconds, 0);
    http->set_socket_options([this](socket_t socket) { AddSocket(socket); });
    const httplib::Headers requestHeaders{{"User-Agent", "Tovik-HttpClient"}};

    const auto onResponse = [&](const httplib::Response& response) {
        if (!IsRunning())
            return false;
        if (client.followRedirects && mayRedirect && IsRedirect(response.status) &&
            response.has_header("Location")) {
            // Not the response: its body is not read and nothing of it is published.
            location = response.get_header_value("Location");
            return false;
        }
        headWatch.Finish();
        {
            System::CScopedLock guard(lock);
            status = response.status;
            if (m_wantHeaders) {
                headers.clear();
                for (const auto& [name, value] : response.headers)
                    headers.append(name).append("=").append(value).append("\r\n");
            }
        }
        listener.OnStatusAndHeaders();
        return IsRunning();
    };
    const auto onContent = [&](const char* data, std::size_t length) {
        if (!IsRunning())
            return false;
        {
            System::CScopedLock guard(lock);
            // Counted here: a chunked body has no progress reports of its own.
            received += length;
            if (m_keepBody) {
                const std::size_t room = kMaxBodyBytes - m_keptBytes;
                const std::size_t kept = length < room ? length : room;
                unreadBody.append(data, kept);
                m_keptBytes += kept;
                bodyCut = bodyCut || kept < length;
            }
        }
        if (file && length)
            std::fwrite(data, 1, length, file);
        listener.OnBodyOrProgress();
        return IsRunning();
    };
    const auto onProgress = [&](std::uint64_t, std::uint64_t total) {
        if (!IsRunning())
            return false;
        {
            System::CScopedLock guard(lock);
            expected = total;
        }
        listener.OnBodyOrProgress();
        return IsRunning();
    };

    const httplib::Result result =
        http->Get(target.pathAndQuery, requestHeaders, onResponse, onContent, onProgress);
    return static_cast<bool>(result);
}

} // namespace Tovik::AppEngine::ModelActions
