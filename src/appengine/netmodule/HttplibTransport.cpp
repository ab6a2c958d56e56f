// The HTTP(S) transport module (tovik-net.so): cpp-httplib's client behind the LoadURL action's
// transport interfaces. Built from this file alone and linked against the client (and the TLS
// and compression libraries under it) only: it needs no symbol of the framework's library, and
// exports nothing but its entry.

#include "appengine/actions/HttpTransportModule.h"
#include "system/ModuleBoundary.h"

#include <httplib.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tovik::AppEngine::Net {
namespace {

class CHttplibHeaders final : public IHttpHeaders {
public:
    explicit CHttplibHeaders(const httplib::Headers& headers) {
        m_fields.reserve(headers.size());
        for (const auto& [name, value] : headers)
            m_fields.emplace_back(name.c_str(), value.c_str());
    }
    std::size_t GetCount() const override { return m_fields.size(); }
    const char* GetName(std::size_t index) const override { return m_fields[index].first; }
    const char* GetValue(std::size_t index) const override { return m_fields[index].second; }

private:
    std::vector<std::pair<const char*, const char*>> m_fields;
};

// Reads through the client's stream and tells the handler of every byte before the client
// parses it: the client keeps every header line it reads, without a bound, and the handler's
// answer is what ends a head that does not end.
class CCountingStream final : public httplib::Stream {
public:
    CCountingStream(httplib::Stream& inner, IHttpGetHandler& handler)
        : m_inner(inner)
        , m_handler(handler) {}

    bool is_readable() const override { return m_inner.is_readable(); }
    bool is_writable() const override { return m_inner.is_writable(); }
    ssize_t read(char* ptr, size_t size) override {
        const ssize_t length = m_inner.read(ptr, size);
        if (length > 0 && !m_handler.OnReceived(static_cast<std::size_t>(length)))
            return -1;
        return length;
    }
    ssize_t write(const char* ptr, size_t size) override { return m_inner.write(ptr, size); }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        m_inner.get_remote_ip_and_port(ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        m_inner.get_local_ip_and_port(ip, port);
    }
    socket_t socket() const override { return m_inner.socket(); }

private:
    httplib::Stream& m_inner;
    IHttpGetHandler& m_handler;
};

// The plain client, its reads counted: its connection's stream is made as the client's own
// (the client keeps that step to itself) and handed on inside the counting one.
class CCountingClient final : public httplib::ClientImpl {
public:
    CCountingClient(const std::string& host, int port, IHttpGetHandler& handler)
        : httplib::ClientImpl(host, port)
        , m_handler(handler) {}

private:
    bool process_socket(const Socket& socket,
                        std::function<bool(httplib::Stream& strm)> callback) override {
        return httplib::detail::process_client_socket(
            socket.sock, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_,
            write_timeout_usec_, [&](httplib::Stream& stream) {
                CCountingStream counting(stream, m_handler);
                return callback(counting);
            });
    }

    IHttpGetHandler& m_handler;
};

// The secure client's stream cannot be reached: its records are counted as they are read, and a
// refusal shuts the connection down, which fails the read under way.
void OnTlsMessage(int writing, int, int contentType, const void* bytes, std::size_t length,
                  SSL* ssl, void* handler) {
    if (writing || contentType != SSL3_RT_HEADER || length < SSL3_RT_HEADER_LENGTH)
        return;
    const auto* header = static_cast<const unsigned char*>(bytes);
    const std::size_t record = SSL3_RT_HEADER_LENGTH + ((std::size_t{header[3]} << 8) | header[4]);
    if (!static_cast<IHttpGetHandler*>(handler)->OnReceived(record))
        ::shutdown(SSL_get_fd(ssl), SHUT_RDWR);
}

class CHttplibTransport final : public IHttpTransport {
public:
    bool Get(const SHttpGet& request, IHttpGetHandler& handler) override {
        // Neither the client's exceptions nor a handler's leave the module.
        return Platform::GuardModuleCall(false, [&] { return Perform(request, handler); });
    }

private:
    // Each address in turn while the connection to the one before fails (refused or timed
    // out) and the handler wants the next; a host without addresses is connected to by its
    // name. The connect time is shared: each address gets an even part of what is left of it,
    // so that one that never answers leaves time for those after it.
    static bool Perform(const SHttpGet& request, IHttpGetHandler& handler) {
        using Clock = std::chrono::steady_clock;
        const std::chrono::milliseconds whole(std::max(request.connectTimeoutMilliseconds, 0L));
        if (request.addressCount == 0)
            return PerformAt(request, "", whole, handler) == httplib::Error::Success;
        const Clock::time_point deadline = Clock::now() + whole;
        for (std::size_t i = 0; i < request.addressCount; ++i) {
            const auto left = std::max(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                std::chrono::milliseconds(0));
            const auto share = left / static_cast<long>(request.addressCount - i);
            const httplib::Error error = PerformAt(request, request.addresses[i], share, handler);
            const bool notConnected =
                error == httplib::Error::Connection || error == httplib::Error::ConnectionTimeout;
            if (!notConnected || i + 1 == request.addressCount || !handler.OnConnectFailed())
                return error == httplib::Error::Success;
        }
        return false;
    }

    static httplib::Error PerformAt(const SHttpGet& request, const std::string& address,
                                    std::chrono::milliseconds connectTimeout,
                                    IHttpGetHandler& handler) {
        const std::string host = request.host;
        std::unique_ptr<httplib::ClientImpl> http;
        if (request.secure) {
            auto secure = std::make_unique<httplib::SSLClient>(host, request.port);
            secure->enable_server_certificate_verification(true);
            SSL_CTX_set_msg_callback(secure->ssl_context(), &OnTlsMessage);
            SSL_CTX_set_msg_callback_arg(secure->ssl_context(), &handler);
            http = std::move(secure);
        } else {
            http = std::make_unique<CCountingClient>(host, request.port, handler);
        }
        if (!address.empty() && address != host)
            http->set_hostname_addr_map({{host, address}});
        http->set_follow_location(false);
        http->set_connection_timeout(connectTimeout.count() / 1000,
                                     (connectTimeout.count() % 1000) * 1000);
        http->set_read_timeout(request.readTimeoutMilliseconds / 1000,
                               (request.readTimeoutMilliseconds % 1000) * 1000);
        http->set_socket_options([&handler](socket_t socket) { handler.OnSocketOpened(socket); });
        const httplib::Headers requestHeaders{{"User-Agent", request.userAgent}};

        const httplib::Result result = http->Get(
            request.pathAndQuery, requestHeaders,
            [&handler](const httplib::Response& response) {
                return handler.OnResponse(response.status, CHttplibHeaders(response.headers));
            },
            [&handler](const char* data, std::size_t length) {
                return handler.OnContent(data, length);
            },
            [&handler](std::uint64_t received, std::uint64_t total) {
                return handler.OnProgress(received, total);
            });
        return result.error();
    }
};

// Stateless, trivially destroyed: requests may still run while the process exits.
CHttplibTransport g_transport;

} // namespace
} // namespace Tovik::AppEngine::Net

extern "C" __attribute__((visibility("default"))) Tovik::AppEngine::Net::IHttpTransport*
TovikHttpTransport(int interfaceVersion) {
    namespace Net = Tovik::AppEngine::Net;
    return Tovik::Platform::AnswerModuleEntry<Net::IHttpTransport>(
        interfaceVersion, Net::kHttpTransportInterfaceVersion, [] { return &Net::g_transport; });
}
