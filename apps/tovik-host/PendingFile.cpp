#include "tovik-host/PendingFile.h"

#include "tovik-host/HostError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Tovik::Host {

CPendingFile::CPendingFile(std::string path)
    : m_path(std::move(path)) {
    const auto slash = m_path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : m_path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        Fail("names no file", 0);
    m_temporaryPath = folder + "." + name + ".XXXXXX";
    std::vector<char> pattern(m_temporaryPath.begin(), m_temporaryPath.end());
    pattern.push_back('\0');
    m_descriptor = mkstemp(pattern.data());
    if (m_descriptor < 0)
        Fail("cannot be created", errno);
    m_temporaryPath = pattern.data();
    // mkstemp makes the file private; the result gets the permissions of any new file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(m_descriptor, 0666 & ~mask);
}

CPendingFile::~CPendingFile() {
    if (m_descriptor >= 0) {
        close(m_descriptor);
        unlink(m_temporaryPath.c_str());
    }
}

void CPendingFile::Write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(m_descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            Fail("cannot be written", written < 0 ? errno : ENOSPC);
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void CPendingFile::Commit() {
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    if (close(descriptor) != 0) {
        const int error = errno;
        unlink(m_temporaryPath.c_str());
        Fail("cannot be written", error);
    }
    if (std::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) {
        const int error = errno;
        unlink(m_temporaryPath.c_str());
        Fail("cannot be put in place", error);
    }
}

void CPendingFile::Fail(const std::string& what, int error) const {
    std::string message = "output " + m_path + " " + what;
    if (error != 0)
        message += std::string(": ") + std::strerror(error);
    throw CHostError(EExitStatus::kOutput, message);
}

} // namespace Tovik::Host
