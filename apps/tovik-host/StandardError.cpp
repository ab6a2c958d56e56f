#include "tovik-host/StandardError.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Tovik::Host {

std::mutex& StandardErrorLock() {
    static std::mutex lock;
    return lock;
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
