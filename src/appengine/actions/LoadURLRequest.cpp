#include "appengine/actions/LoadURLRequest.h"

#include "appengine/actions/HttpTransportLoader.h"
#include "appengine/actions/HttpTransportModule.h"
#include "core/ScopedLock.h"
#include "system/FileSystem.h"
#include "system/Network.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <optional>
#include <regex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

// Writing to a connection that the server (or Stop) has closed raises SIGPIPE, and writing a
// download past the process's file size limit SIGXFSZ; the default action of both ends the
// process. The transfer runs with them blocked on its thread (the write then fails, and the
// request with it), and one it raised is taken off again before the thread's mask is restored.
class CSignalBlock {
public:
    CSignalBlock() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int signal : kSignals)
            sigaddset(&blocked, signal);
        pthread_sigmask(SIG_BLOCK, &blocked, &m_previous);
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            m_wasPending[i] = IsPending(kSignals[i]);
    }
    ~CSignalBlock() {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            if (!m_wasPending[i] && IsPending(kSignals[i])) {
                sigset_t raised;
                sigemptyset(&raised);
                sigaddset(&raised, kSignals[i]);
                const timespec none{0, 0};
                sigtimedwait(&raised, nullptr, &none);
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    CSignalBlock(const CSignalBlock&) = delete;
    CSignalBlock& operator=(const CSignalBlock&) = delete;

private:
    static constexpr int kSignals[] = {SIGPIPE, SIGXFSZ};

    static bool IsPending(int signal) {
        sigset_t pending;
        sigemptyset(&pending);
        return sigpending(&pending) == 0 && sigismember(&pending, signal) == 1;
    }

    sigset_t m_previous;
    bool m_wasPending[std::size(kSignals)] = {};
};

std::string ErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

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

// Ends the request at the end of its total time bound, whatever wait the transfer is in then: the
// name lookup sees the request stopped, a connect, a TLS handshake or a read its socket shut
// down. Each bounded request has a watching thread of its own while it runs.
class CRequestState::CDeadline {
public:
    CDeadline(CRequestState& state, long milliseconds)
        : m_state(state) {
        if (milliseconds <= 0)
            return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        const std::string reason = "the request took longer than its " +
                                   std::to_string(milliseconds) + " ms and was stopped.";
        try {
            m_thread = std::thread([this, end, reason] {
                {
                    std::unique_lock guard(m_mutex);
                    if (m_done.wait_until(guard, end, [this] { return m_finished; }))
                        return;
                    m_expired = true;
                }
                m_state.EndTransfer(reason);
                m_state.Stop();
            });
        } catch (const std::system_error&) {
            // Without a watch the request could run for ever: it is not made.
            m_expired = true;
            m_state.EndTransfer("no thread could be started to bound the request in time.");
            m_state.Stop();
        }
    }
    ~CDeadline() { Finish(); }
    CDeadline(const CDeadline&) = delete;
    CDeadline& operator=(const CDeadline&) = delete;

    // Ends the watch; true when the bound was reached first.
    bool Finish() {
        {
            std::lock_guard guard(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_expired;
    }

private:
    CRequestState& m_state;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_expired = false;
    std::thread m_thread;
};

// The output file, written beside its path under a short name of its own (a path whose name is
// as long as a name may be still has room beside it) and put in the path's place in one step
// only once it is whole: a download that fails, however, leaves what was there as it was. A
// link at the path is written through, so that the link stays a link.
class CRequestState::CDownloadFile {
public:
    CDownloadFile() = default;
    ~CDownloadFile() { Discard(); }
    CDownloadFile(const CDownloadFile&) = delete;
    CDownloadFile& operator=(const CDownloadFile&) = delete;

    // False, with nothing made, when the path names something other than a regular file (a
    // pipe would block the transfer until a reader came) or its folder takes no new file.
    bool Open(const std::string& path) {
        if (Platform::FollowLinks(path.c_str(), m_target) != 0)
            return false;
        struct stat existing {};
        const bool exists = ::stat(m_target.c_str(), &existing) == 0;
        if (exists && !S_ISREG(existing.st_mode))
            return false;
        const std::string folder = m_target.substr(0, m_target.rfind('/') + 1);
        static std::atomic<unsigned> s_count{0};
        int descriptor = -1;
        for (int attempt = 0; descriptor < 0 && attempt < 16; ++attempt) {
            // Only a likely free name: making it exclusively is what keeps it the request's own.
            const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
            const unsigned mix = static_cast<unsigned>(now) ^ (s_count++ * 0x9E3779B9u) ^
                                 (static_cast<unsigned>(::getpid()) << 16);
            char name[16];
            std::snprintf(name, sizeof name, ".tovik-%08x", mix);
            m_temporary = folder + name;
            descriptor = ::open(m_temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (descriptor < 0 && errno != EEXIST)
                break;
        }
        if (descriptor < 0) {
            m_temporary.clear();
            return false;
        }
        // The file it replaces keeps its permissions, as a file written in place would.
        if (exists)
            ::fchmod(descriptor, existing.st_mode & 0777);
        m_file = ::fdopen(descriptor, "wb");
        if (!m_file) {
            ::close(descriptor);
            Discard();
            return false;
        }
        return true;
    }

    // False, the reason kept, when the disk did not take every byte.
    bool Write(const char* data, std::size_t length) {
        if (m_error != 0)
            return false;
        errno = 0;
        if (std::fwrite(data, 1, length, m_file) != length) {
            m_error = errno != 0 ? errno : EIO;
            return false;
        }
        m_bytes += length;
        return true;
    }

    // Flushes the file to the disk, closes it and puts it in the path's place: 0, otherwise the
    // errno value of the step that failed (the file then stays beside, for Discard).
    int Commit() {
        if (m_error == 0) {
            errno = 0;
            if (std::fflush(m_file) != 0)
                m_error = errno != 0 ? errno : EIO;
            else if (::fsync(::fileno(m_file)) != 0)
                m_error = errno;
        }
        errno = 0;
        const int closed = std::fclose(m_file);
        m_file = nullptr;
        if (m_error == 0 && closed != 0)
            m_error = errno != 0 ? errno : EIO;
        if (m_error == 0 && std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
            m_error = errno;
        if (m_error == 0)
            m_temporary.clear();
        return m_error;
    }

    // Drops what was written, unless Commit put it in place.
    void Discard() {
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
        if (!m_temporary.empty())
            ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }

    std::uint64_t GetBytes() const { return m_bytes; }
    int GetError() const { return m_error; }

private:
    std::string m_target;
    std::string m_temporary;
    std::FILE* m_file = nullptr;
    std::uint64_t m_bytes = 0;
    int m_error = 0;
};

// One GET's events, as the transport reports them.
class CRequestState::CGetHandler final : public Net::IHttpGetHandler {
public:
    CGetHandler(CRequestState& state, IRequestListener& listener, bool mayRedirect,
                CDownloadFile* file, SHeadCount& head, std::string& location)
        : m_state(state)
        , m_listener(listener)
        , m_mayRedirect(mayRedirect)
        , m_file(file)
        , m_head(head)
        , m_location(location) {}

    void OnSocketOpened(int socket) override { m_state.AddSocket(socket); }

    bool OnConnectFailed() override { return m_state.IsRunning(); }

    bool OnReceived(std::size_t length) override {
        if (m_head.done)
            return true;
        const auto now = std::chrono::steady_clock::now();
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
            if (m_file->GetBytes() + length > bound)
                return m_state.EndTransfer("the download reached its bound of " +
                                           std::to_string(bound) + " bytes and was dropped; " +
                                           m_state.outputPath + " was left as it was.");
            // A disk that takes no more ends the transfer: the rest could not be kept either.
            if (!m_file->Write(data, length))
                return m_state.EndTransfer(
                    "the download could not be written to " + m_state.outputPath + " (" +
                    ErrorText(m_file->GetError()) + "); the file there was left as it was.");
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
    CDownloadFile* const m_file;
    SHeadCount& m_head;
    std::string& m_location;
};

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
    const CSignalBlock signals;
    CDeadline deadline(*this, client.totalTimeoutMilliseconds);
    // A file that cannot be written is skipped; the request goes on.
    CDownloadFile download;
    CDownloadFile* file = !outputPath.empty() && download.Open(outputPath) ? &download : nullptr;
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
    // A request that reached its bound has failed, however far it got.
    if (deadline.Finish())
        answered = false;
    if (file) {
        // An error page is no download: the file keeps what it held.
        int answeredStatus = 0;
        {
            System::CScopedLock guard(lock);
            answeredStatus = status;
        }
        const bool successful = answeredStatus >= 200 && answeredStatus < 300;
        if (answered && !successful)
            EndTransfer("the server answered " + std::to_string(answeredStatus) + "; " +
                        outputPath + " was left as it was.");
        const int error = answered && successful ? file->Commit() : 0;
        if (error != 0) {
            answered = false;
            EndTransfer("the download could not be written to " + outputPath + " (" +
                        ErrorText(error) + "); the file there was left as it was.");
        }
        file->Discard();
    }
    {
        System::CScopedLock guard(lock);
        if (!answered)
            status = 1;
    }
    CloseSockets();
}

bool CRequestState::EndTransfer(std::string reason) {
    System::CScopedLock guard(lock);
    if (problem.empty())
        problem = std::move(reason);
    return false;
}

bool CRequestState::PerformOne(Net::IHttpTransport& transport, IRequestListener& listener,
                               const CRequestUrl& target, bool mayRedirect, CDownloadFile* file,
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
    get.readTimeoutMilliseconds = client.readTimeoutMilliseconds;
    CGetHandler handler(*this, listener, mayRedirect, file, head, location);
    return transport.Get(get, handler);
}

} // namespace Tovik::AppEngine::ModelActions
