#pragma once

// The LoadURL action's HTTP(S) transport, behind interfaces of virtual calls only. The HTTP
// client and what it brings (TLS, compression) are a module of their own (tovik-net.so, beside
// the module holding this library's code), which the action opens with its first request:
// loading the framework's library, which every host does for every run, never maps them.
//
// The module and this library share only this header: nothing in it needs a symbol of either
// side, and the module needs none of this library's (hosts load it with its symbols kept local).
// Text crosses as plain pointers to UTF-8, never as a library type.

#include <cstddef>
#include <cstdint>

namespace Tovik::AppEngine::Net {

// One GET. The strings are terminated and live during the call that passes them.
struct SHttpGet {
    const char* host = ""; // the server's name, for the Host header and TLS
    // What the connection goes to: the host's looked-up addresses, tried in order while the
    // connection to one fails or times out (none: the name itself).
    const char* const* addresses = nullptr;
    std::size_t addressCount = 0;
    int port = 0;
    bool secure = false;           // TLS, the server's certificate checked against the system's
    const char* pathAndQuery = ""; // the request target
    const char* userAgent = "";
    // The time to connect, shared among the addresses: each is given an even part of what is
    // left when it is tried.
    long connectTimeoutMilliseconds = 0;
    long readTimeoutMilliseconds = 0; // the longest a read waits for a byte
};

// The header fields of a response, in the order received; valid during the call that passes them.
class IHttpHeaders {
public:
    virtual std::size_t GetCount() const = 0;
    virtual const char* GetName(std::size_t index) const = 0;
    virtual const char* GetValue(std::size_t index) const = 0;

protected:
    ~IHttpHeaders() = default;
};

// Receives the events of one GET, on the thread that runs it. A call that answers false ends
// the transfer at once; an exception that leaves a call ends it as one without a response.
class IHttpGetHandler {
public:
    // A connection's socket, as soon as it is open (before TLS and the request): shutting it
    // down ends whatever wait the transfer is in. The transport closes its own socket.
    virtual void OnSocketOpened(int socket) = 0;
    // The connection to an address failed and another is left: true tries it.
    virtual bool OnConnectFailed() = 0;
    // Bytes the connection has received, as they are read and before the client parses them
    // (over TLS, each record as it arrives).
    virtual bool OnReceived(std::size_t length) = 0;
    // The status line and header fields have arrived; no redirect is followed.
    virtual bool OnResponse(int status, const IHttpHeaders& headers) = 0;
    // Body bytes, decoded as the response's content encoding asks.
    virtual bool OnContent(const char* data, std::size_t length) = 0;
    // total: the announced length of the body (0: none).
    virtual bool OnProgress(std::uint64_t received, std::uint64_t total) = 0;

protected:
    ~IHttpGetHandler() = default;
};

// The module's transport. Lives, like the module, until the process ends; any thread may call
// it, and GETs on several threads run side by side.
class IHttpTransport {
public:
    // Performs the GET on the calling thread. True when a response came and was read whole;
    // false when none came, the connection failed, or a handler call answered false.
    virtual bool Get(const SHttpGet& request, IHttpGetHandler& handler) = 0;

protected:
    ~IHttpTransport() = default;
};

// What the two sides agree on; a change of any interface above changes the version.
inline constexpr int kHttpTransportInterfaceVersion = 4;
inline constexpr const char* kHttpTransportModuleName = "tovik-net.so";
// The module's one exported function: answers the transport, or null when the version is not
// the module's.
inline constexpr const char* kHttpTransportEntry = "TovikHttpTransport";
using HttpTransportEntry = IHttpTransport* (*)(int interfaceVersion);

} // namespace Tovik::AppEngine::Net
