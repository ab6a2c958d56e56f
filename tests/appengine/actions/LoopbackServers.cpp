/*
 * Local servers that give client tests full control over what comes back: exact bytes chosen by
 * the test, a stream that never ends, a port that never answers, and HTTPS with certificates made
 * on the spot. Each constructor binds its port before any thread starts, so the port is known as
 * soon as the object exists. The raw and endless servers each serve one connection at a time on
 * their own thread and wait in short slices, so that they notice the stop flag. Their destructors
 * set that flag, join the thread and only then close the listener.
 */
#include "LoopbackServers.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// The client library brings the resolver's header, whose macro "_res" would rewrite a parameter of
// that name in the headers a later file of the same batch includes (Eigen's matrix products).
#undef _res

namespace Tovik::Testing {

namespace {

// A listening socket on the IPv4 loopback address (127.0.0.1 unless named) at the port (a free
// one when 0, set to the one taken).
int Listen(int backlog, int& port, const char* at = "127.0.0.1") {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0)
        throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // With port 0 the kernel picks a free port at bind, and getsockname then reads it back for the
    // caller.
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, at, &address.sin_addr) != 1)
        throw std::runtime_error("address");
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, backlog) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("listen");
    port = ntohs(address.sin_port);
    return listener;
}

// Also true when the peer has closed, as poll reports that too; the recv that follows then returns
// 0. A timeout or a failed poll gives false.
bool WaitReadable(int socket, int ms) {
    pollfd entry{socket, POLLIN, 0};
    return ::poll(&entry, 1, ms) > 0;
}

// The next connection (waiting a little for one; -1 when none came) with its request head read.
int AcceptRequest(int listener, std::string& head) {
    // The short wait lets the serving loop look at its stop flag about every 20 ms while no client
    // comes.
    if (!WaitReadable(listener, 20))
        return -1;
    const int connection = ::accept(listener, nullptr, nullptr);
    if (connection < 0)
        return -1;
    char buffer[4096];
    // The head may come in several pieces, so reading goes on until the blank line that ends it.
    // It also stops after 2 seconds of silence or when the client closes, so head can be
    // incomplete; it can equally hold the first bytes of a request body.
    while (head.find("\r\n\r\n") == std::string::npos && WaitReadable(connection, 2000)) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    return connection;
}

} // namespace

CRawServer::CRawServer(Responder responder, bool holdOpen)
    : m_responder(std::move(responder))
    , m_holdOpen(holdOpen) {
    // The listener is open before the thread starts, so a client that connects at once waits in
    // the backlog.
    m_listener = Listen(16, m_port);
    m_thread = std::thread([this] { Serve(); });
}

// The thread uses the listener and the held sockets, so it has to be joined before they are
// closed.
CRawServer::~CRawServer() {
    m_stopping = true;
    m_thread.join();
    for (int socket : m_held)
        ::close(socket);
    ::close(m_listener);
}

std::string CRawServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> CRawServer::GetRequests() const {
    // Copies the list under the lock, because the server's thread may be appending to it.
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void CRawServer::Serve() {
    while (!m_stopping) {
        std::string head;
        const int connection = AcceptRequest(m_listener, head);
        if (connection < 0)
            continue;
        {
            // The request is recorded before it is answered, so a client that has its answer will
            // find its request in GetRequests. The lock ends with this block, which leaves the
            // responder free to call GetRequests itself.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(head);
        }
        // Runs on the server's thread, so whatever the responder shares with the test needs its
        // own lock.
        const std::string answer = m_responder(head);
        // One send may take only part of a long answer, so the rest is sent from where it stopped.
        // MSG_NOSIGNAL turns a client that has closed into an error here instead of a signal that
        // would end the test process.
        for (std::size_t sent = 0; sent < answer.size();) {
            const ssize_t wrote =
                ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0)
                break;
            sent += static_cast<std::size_t>(wrote);
        }
        // A held connection stays open until the destructor, so the client gets the answer but
        // never sees the stream end. Otherwise the close marks the end of a body that is shorter
        // than announced or has no length.
        if (m_holdOpen) {
            m_held.push_back(connection);
        } else {
            ::shutdown(connection, SHUT_WR);
            ::close(connection);
        }
    }
}

CEndlessServer::CEndlessServer(std::string start, std::string repeated,
                               std::chrono::milliseconds interval)
    : m_start(std::move(start))
    , m_repeated(std::move(repeated))
    , m_interval(interval) {
    m_listener = Listen(16, m_port);
    m_thread = std::thread([this] { Serve(); });
}

CEndlessServer::~CEndlessServer() {
    m_stopping = true;
    m_thread.join();
    ::close(m_listener);
}

std::string CEndlessServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// Sends m_start once and then m_repeated over and over, until the client goes or the server is
// destroyed. Pending holds the bytes not yet accepted by the socket.
void CEndlessServer::Serve() {
    while (!m_stopping) {
        std::string head;
        const int connection = AcceptRequest(m_listener, head);
        if (connection < 0)
            continue;
        std::string pending = m_start;
        while (!m_stopping) {
            // The pause comes before each repeat, not before the start. It is not cut short, so
            // the destructor can wait for up to one interval.
            if (pending.empty() && m_interval.count() > 0)
                std::this_thread::sleep_for(m_interval);
            if (pending.empty())
                pending = m_repeated;
            // A client that stops reading fills the socket's buffer. Waiting for room in 20 ms
            // slices, with a send that does not block, keeps the stop flag in view even then.
            pollfd entry{connection, POLLOUT, 0};
            if (::poll(&entry, 1, 20) <= 0)
                continue;
            const ssize_t wrote =
                ::send(connection, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            // There was no room after all: pending is untouched and the same bytes are tried
            // again.
            if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (wrote <= 0 || (entry.revents & (POLLERR | POLLHUP)) != 0)
                break; // the client has gone
            // Counts the bytes the kernel took, which can be more than the client has read.
            m_sent += wrote;
            pending.erase(0, static_cast<std::size_t>(wrote));
        }
        ::close(connection);
    }
}

// Nothing ever accepts, but the kernel completes connections into the backlog: a client connects,
// sends its request and waits for an answer that does not come.
CSilentListener::CSilentListener() {
    m_listener = Listen(16, m_port);
}

// Here even connecting stalls, because the constructor itself fills the listener's queue.
CSilentListener::CSilentListener(const char* address, int port)
    : m_port(port) {
    m_listener = Listen(0, m_port, address);
    // The kernel's queue holds one connection at backlog 0: once it is taken, every further
    // attempt's first packet is dropped.
    sockaddr_in target{};
    target.sin_family = AF_INET;
    // Uses m_port rather than port, since Listen has replaced a 0 with the port it was given.
    target.sin_port = htons(static_cast<std::uint16_t>(m_port));
    ::inet_pton(AF_INET, address, &target.sin_addr);
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, as a connect that finds the queue full would otherwise hold up the
        // constructor. Its result is not examined, because a connection still under way is
        // reported as an error too.
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (filler < 0)
            throw std::runtime_error("socket");
        ::connect(filler, reinterpret_cast<sockaddr*>(&target), sizeof target);
        // The fillers stay open until the destructor, as they are what occupies the queue.
        m_fillers.push_back(filler);
    }
    // The first filler's connection completes in the queue.
    pollfd entry{m_fillers[0], POLLOUT, 0};
    ::poll(&entry, 1, 200);
}

CSilentListener::~CSilentListener() {
    for (int filler : m_fillers)
        ::close(filler);
    ::close(m_listener);
}

// ---- certificates -------------------------------------------------------------------------

namespace {

struct CFreeKey {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CFreeCertificate {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, CFreeKey>;
using Certificate = std::unique_ptr<X509, CFreeCertificate>;

// Values such as "hash" and "keyid" are worked out from the certificates in the context, so the
// subject's public key must be set before this is called. X509_add_ext stores a copy, which is why
// the extension is freed here.
void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        throw std::runtime_error("extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for key with common name, signed by signer as issuer (itself when null).
Certificate MakeCertificate(EVP_PKEY* key, const char* name, long serial, X509* issuer,
                            EVP_PKEY* signer) {
    Certificate certificate(X509_new());
    X509* x = certificate.get();
    // Versions count from zero, so 2 means version 3, the one that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
    // Valid from an hour ago until a day from now, so a start time rounded or slightly ahead does
    // not make it invalid.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
    // Without an issuer the certificate names itself, which works only because its subject was
    // filled in just above.
    X509* authority = issuer ? issuer : x;
    X509_set_issuer_name(x, X509_get_subject_name(authority));
    AddExtension(x, authority, NID_subject_key_identifier, "hash");
    if (!issuer) {
        AddExtension(x, authority, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(x, authority, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(x, authority, NID_basic_constraints, "CA:FALSE");
        AddExtension(x, authority, NID_subject_alt_name, "IP:127.0.0.1");
        AddExtension(x, authority, NID_ext_key_usage, "serverAuth");
        // Taken from the issuer's subject key identifier, which the CA has because that extension
        // is added to both kinds.
        AddExtension(x, authority, NID_authority_key_identifier, "keyid");
    }
    // Signing comes last, since the signature covers everything set above.
    X509_sign(x, signer ? signer : key, EVP_sha256());
    return certificate;
}

// A null certificate or key is skipped, so one call can write either alone. The key is written
// without a passphrase.
void WritePem(const std::string& path, X509* certificate, EVP_PKEY* key) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        throw std::runtime_error("open " + path);
    if (certificate)
        PEM_write_X509(file, certificate);
    if (key)
        PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
}

} // namespace

CTestCertificates MakeTestCertificates(const std::string& folder) {
    Key caKey(EVP_EC_gen("P-256"));
    Key serverKey(EVP_EC_gen("P-256"));
    // The CA is made first because its name and key sign the server's certificate. Its own key is
    // never written: clients need only ca.pem.
    Certificate ca = MakeCertificate(caKey.get(), "Tovik Test CA", 1, nullptr, nullptr);
    Certificate server = MakeCertificate(serverKey.get(), "127.0.0.1", 2, ca.get(), caKey.get());
    CTestCertificates files{folder + "/ca.pem", folder + "/server.pem", folder + "/server.key"};
    WritePem(files.caFile, ca.get(), nullptr);
    WritePem(files.certificateFile, server.get(), nullptr);
    WritePem(files.keyFile, nullptr, serverKey.get());
    return files;
}

// Defined here so that the class can hold the httplib server behind a pointer.
struct CHttpsServer::CImpl {
    explicit CImpl(const CTestCertificates& certificates)
        : server(certificates.certificateFile.c_str(), certificates.keyFile.c_str()) {}
    httplib::SSLServer server;
    std::thread thread;
};

CHttpsServer::CHttpsServer(const CTestCertificates& certificates)
    : m_impl(new CImpl(certificates)) {
    m_impl->server.Get("/secure", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("secret", "text/plain");
    });
    // The route is set and the port bound before the thread starts, so the port is known when the
    // constructor returns.
    m_port = m_impl->server.bind_to_any_port("127.0.0.1");
    m_impl->thread = std::thread([this] { m_impl->server.listen_after_bind(); });
}

CHttpsServer::~CHttpsServer() {
    // Stopping makes listen_after_bind return, which lets the join finish; the server can be
    // deleted only after that, as the thread runs inside it.
    m_impl->server.stop();
    m_impl->thread.join();
    delete m_impl;
}

} // namespace Tovik::Testing
