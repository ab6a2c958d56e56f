// The HTTP(S) transport module (tovik-net.so): cpp-httplib's client behind the LoadURL action's
// transport interfaces. Built from this file alone and linked against the client (and the TLS
// and compression libraries under it) only: it needs no symbol of the framework's library, and
// exports nothing but its entry.

#include "appengine/actions/HttpTransportModule.h"
#include "system/ModuleBoundary.h"

#include <httplib.h>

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

class CHttplibTransport final : public IHttpTransport {
public:
    bool Get(const SHttpGet& request, IHttpGetHandler& handler) override {
        // Neither the client's exceptions nor a handler's leave the module.
        return Platform::GuardModuleCall(false, [&] { return Perform(request, handler); });
    }

private:
    static bool Perform(const SHttpGet& request, IHttpGetHandler& handler) {
        const std::string host = request.host;
        std::unique_ptr<httplib::ClientImpl> http;
        if (request.secure) {
            auto secure = std::make_unique<httplib::SSLClient>(host, request.port);
            secure->enable_server_certificate_verification(true);
            http = std::move(secure);
        } else {
            http = std::make_unique<httplib::ClientImpl>(host, request.port);
        }
        const std::string address = request.address;
        if (!address.empty() && address != host)
            http->set_hostname_addr_map({{host, address}});
        http->set_follow_location(false);
        http->set_connection_timeout(request.connectTimeoutSeconds, 0);
        http->set_read_timeout(request.readTimeoutSeconds, 0);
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
        return static_cast<bool>(result);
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
