// The only source that includes the HTTP client.
#include "appengine/actions/LoadURLRequest.h"

#include "core/ScopedLock.h"

#include <httplib.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <regex>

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

} // namespace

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
    std::unique_ptr<httplib::ClientImpl> http;
    if (url.secure) {
        auto secure = std::make_unique<httplib::SSLClient>(url.host, url.port);
        // Checked against the system's certificate store: a download that anyone on the path
        // could read or change is no download to trust.
        secure->enable_server_certificate_verification(true);
        http = std::move(secure);
    } else {
        http = std::make_unique<httplib::ClientImpl>(url.host, url.port);
    }
    http->set_follow_location(client.followRedirects);
    http->set_connection_timeout(client.connectTimeoutSeconds, 0);
    http->set_read_timeout(client.readTimeoutSeconds, 0);
    http->set_socket_options([this](socket_t socket) { AddSocket(socket); });
    const httplib::Headers requestHeaders{{"User-Agent", "Tovik-HttpClient"}};

    std::FILE* file = outputPath.empty() ? nullptr : std::fopen(outputPath.c_str(), "wb");

    const auto onResponse = [&](const httplib::Response& response) {
        if (!IsRunning())
            return false;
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
        if (m_keepBody) {
            System::CScopedLock guard(lock);
            const std::size_t room = kMaxBodyBytes - m_keptBytes;
            const std::size_t kept = length < room ? length : room;
            unreadBody.append(data, kept);
            m_keptBytes += kept;
            bodyCut = bodyCut || kept < length;
        }
        if (file && length)
            std::fwrite(data, 1, length, file);
        if (m_keepBody)
            listener.OnBodyOrProgress();
        return IsRunning();
    };
    const auto onProgress = [&](std::uint64_t current, std::uint64_t total) {
        if (!IsRunning())
            return false;
        {
            System::CScopedLock guard(lock);
            received = current;
            expected = total;
        }
        listener.OnBodyOrProgress();
        return IsRunning();
    };

    httplib::Result result =
        http->Get(url.pathAndQuery, requestHeaders, onResponse, onContent, onProgress);
    {
        System::CScopedLock guard(lock);
        if (result)
            responseUrl = result->location;
        else
            status = 1;
    }
    // The client closes its sockets with itself; the duplicates go once it has.
    http.reset();
    CloseSockets();
    if (file)
        std::fclose(file);
}

} // namespace Tovik::AppEngine::ModelActions
