/*
 * Looks host names up through the C library's asynchronous resolver, so that the caller can stop
 * waiting while a query goes on. Each request lives in its own heap block. A finished or cancelled
 * one is released at once, while one still in use moves to a process-wide list that later calls
 * sweep before they start.
 */
#include "system/Network.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Tovik::Platform {

namespace {

// One asynchronous lookup: the request block must stay in place until the resolver is done
// with it, however long after the caller gave up.
struct SLookup {
    // The request points at this text and at hints, so both must stay alive and in place as long
    // as the request does.
    std::string host;
    addrinfo hints{};
    gaicb request{};
};

struct SAbandoned {
    std::mutex mutex;
    std::vector<std::unique_ptr<SLookup>> lookups;
};

SAbandoned& Abandoned() {
    static SAbandoned* const abandoned = new SAbandoned; // outlives every resolver thread
    return *abandoned;
}

void Release(SLookup& lookup) {
    if (lookup.request.ar_result)
        freeaddrinfo(lookup.request.ar_result);
    lookup.request.ar_result = nullptr;
}

// Frees the abandoned lookups that have ended since.
void ReapAbandoned() {
    SAbandoned& abandoned = Abandoned();
    std::lock_guard lock(abandoned.mutex);
    std::erase_if(abandoned.lookups, [](const std::unique_ptr<SLookup>& lookup) {
        // Any other answer, a failure included, means the resolver has finished with the block.
        if (gai_error(&lookup->request) == EAI_INPROGRESS)
            return false;
        Release(*lookup);
        return true;
    });
}

void GiveUp(std::unique_ptr<SLookup> lookup) {
    const int cancelled = gai_cancel(&lookup->request);
    // Only this answer leaves the block in use by the resolver, so it is kept; a cancelled or
    // already finished request is freed below.
    if (cancelled == EAI_NOTCANCELED) {
        SAbandoned& abandoned = Abandoned();
        std::lock_guard lock(abandoned.mutex);
        abandoned.lookups.push_back(std::move(lookup));
        return;
    }
    Release(*lookup);
}

bool IsNumeric(const std::string& host) {
    // Sized for the 16 bytes of an IPv6 address, which also holds the 4 of an IPv4 one.
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

} // namespace

int ResolveHostAddresses(const std::string& host, double timeoutSeconds,
                         const std::function<bool()>& keepWaiting,
                         std::vector<std::string>& addresses) {
    ReapAbandoned();
    addresses.clear();
    if (IsNumeric(host)) {
        addresses.push_back(host);
        return 0;
    }
    auto lookup = std::make_unique<SLookup>();
    lookup->host = host;
    lookup->hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps the resolver from listing each address once per type.
    lookup->hints.ai_socktype = SOCK_STREAM;
    lookup->request.ar_name = lookup->host.c_str();
    lookup->request.ar_request = &lookup->hints;
    gaicb* list[] = {&lookup->request};
    if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0)
        return ENOENT;
    using Clock = std::chrono::steady_clock;
    // A zero or negative timeout puts the deadline at now, so a lookup still running at the first
    // check times out. The steady clock ignores changes of the system time.
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(timeoutSeconds > 0 ? timeoutSeconds : 0));
    const gaicb* const waiting[] = {&lookup->request};
    while (gai_error(&lookup->request) == EAI_INPROGRESS) {
        if (Clock::now() >= deadline) {
            GiveUp(std::move(lookup));
            return ETIMEDOUT;
        }
        if (keepWaiting && !keepWaiting()) {
            GiveUp(std::move(lookup));
            return ECANCELED;
        }
        // 20 ms at most: a finished lookup ends the pause early, and a one-second timeout asks
        // keepWaiting about 50 times. The result is not needed, since the loop checks the request
        // again.
        const timespec slice{0, 20'000'000};
        gai_suspend(waiting, 1, &slice);
    }
    // Stays the answer when the lookup fails or yields no usable address; the first one accepted
    // turns it into 0.
    int error = ENOENT;
    if (gai_error(&lookup->request) == 0) {
        for (const addrinfo* entry = lookup->request.ar_result; entry; entry = entry->ai_next) {
            char text[INET6_ADDRSTRLEN] = {};
            const void* raw =
                entry->ai_family == AF_INET
                    ? static_cast<const void*>(
                          &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr)
                    : static_cast<const void*>(
                          &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr);
            if ((entry->ai_family == AF_INET || entry->ai_family == AF_INET6) &&
                inet_ntop(entry->ai_family, raw, text, sizeof text) &&
                std::find(addresses.begin(), addresses.end(), text) == addresses.end()) {
                addresses.emplace_back(text);
                error = 0;
            }
        }
    }
    // The addresses were copied out as text, so the resolver's list can go.
    Release(*lookup);
    return error;
}

} // namespace Tovik::Platform
