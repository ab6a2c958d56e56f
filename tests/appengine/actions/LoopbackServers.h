#pragma once

// Servers on 127.0.0.1 for the HTTP tests: a raw one that answers every connection with bytes
// the test chooses, a listener that never answers, and (with the HTTP library's own server) an
// HTTPS server whose certificate comes from a CA made by the test.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Tovik::Testing {

// Accepts connections one after another; for each it reads the request head and hands it to the
// responder, writes what that returns and closes. With holdOpen the connection stays open after
// the answer until the server stops (a body that never ends).
class CRawServer {
public:
    using Responder = std::function<std::string(const std::string& requestHead)>;

    explicit CRawServer(Responder responder, bool holdOpen = false);
    ~CRawServer();

    int GetPort() const { return m_port; }
    std::string Url(const std::string& path) const;
    // The request heads received so far.
    std::vector<std::string> GetRequests() const;

private:
    void Serve();

    Responder m_responder;
    bool m_holdOpen;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::vector<int> m_held;
    std::thread m_thread;
};

// Answers one connection at a time with a start and then a piece repeated without end (a head
// that never ends, say), as fast as the client reads (or each piece an interval after the one
// before), until the client closes the connection or the server stops. Counts the bytes it
// managed to send.
class CEndlessServer {
public:
    CEndlessServer(std::string start, std::string repeated,
                   std::chrono::milliseconds interval = std::chrono::milliseconds(0));
    ~CEndlessServer();

    std::string Url(const std::string& path) const;
    long long GetSentBytes() const { return m_sent; }

private:
    void Serve();

    std::string m_start;
    std::string m_repeated;
    std::chrono::milliseconds m_interval;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<long long> m_sent{0};
    std::thread m_thread;
};

// A socket that listens and never accepts: connections complete in the kernel's backlog and then
// hear nothing, neither an HTTP answer nor a TLS handshake. Given an IPv4 loopback address and
// a port, its backlog is full from the start: a connection to it is never answered at all, as
// on a route that drops every packet.
class CSilentListener {
public:
    CSilentListener();
    CSilentListener(const char* address, int port);
    ~CSilentListener();
    int GetPort() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

// A CA and a server certificate for 127.0.0.1 signed by it, written as PEM files into folder.
struct CTestCertificates {
    std::string caFile;
    std::string certificateFile;
    std::string keyFile;
};
CTestCertificates MakeTestCertificates(const std::string& folder);

// An HTTPS server on 127.0.0.1 answering GET /secure with "secret".
class CHttpsServer {
public:
    explicit CHttpsServer(const CTestCertificates& certificates);
    ~CHttpsServer();
    int GetPort() const { return m_port; }

private:
    struct CImpl;
    CImpl* m_impl;
    int m_port = 0;
};

} // namespace Tovik::Testing
