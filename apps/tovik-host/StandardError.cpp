#include "tovik-host/StandardError.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Tovik::Host {

std::mutex& StandardErrorLock() {
    static std::mutex lock;
    return lock;
}

namespace {

// The standard streams that the parent left closed, by descriptor.
std::array<bool, 3>& ClosedAtStart() {
    static std::array<bool, 3> closed{};
    return closed;
}

} // namespace

bool OpenClosedStandardStreams() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        ClosedAtStart()[static_cast<std::size_t>(descriptor)] = true;
        // The lowest free number is the one closed, as the lower ones are open by now.
        const int opened = open("/dev/null", O_RDWR);
        if (opened < 0)
            return false;
        if (opened != descriptor) {
            const bool moved = dup2(opened, descriptor) == descriptor;
            close(opened);
            if (!moved)
                return false;
        }
    }
    return true;
}

bool StandardStreamWasClosed(int descriptor) {
    return descriptor >= STDIN_FILENO && descriptor <= STDERR_FILENO &&
           ClosedAtStart()[static_cast<std::size_t>(descriptor)];
}

CSilencedStandardError::CSilencedStandardError()
    : m_lock(StandardErrorLock()) {
    std::fflush(stderr);
    m_saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Where either fails, the decoder's notes stay in: noise, not a fault.
    if (m_saved < 0 || nowhere < 0 || dup2(nowhere, STDERR_FILENO) < 0) {
        if (m_saved >= 0)
            close(m_saved);
        m_saved = -1;
    }
    if (nowhere >= 0)
        close(nowhere);
}

CSilencedStandardError::~CSilencedStandardError() {
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
}

} // namespace Tovik::Host
