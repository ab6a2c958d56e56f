#include "tovik-host/PendingFile.h"

#include "tovik-host/HostError.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Tovik::Host {

namespace {

// The temporary files a signal removes: a few slots, read by the handler without locks.
constexpr int kSlots = 8;
std::atomic<const char*> g_pending[kSlots];

extern "C" void RemovePendingFiles(int signal) {
    for (std::atomic<const char*>& slot : g_pending) {
        if (const char* path = slot.load())
            unlink(path);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

int AddPending(const char* path) {
    static const bool installed = [] {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            // A signal the program was told to ignore (nohup) stays ignored.
            struct sigaction previous {};
            if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
                continue;
            struct sigaction action {};
            action.sa_handler = &RemovePendingFiles;
            sigemptyset(&action.sa_mask);
            sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
    for (int i = 0; i < kSlots; ++i) {
        const char* empty = nullptr;
        if (g_pending[i].compare_exchange_strong(empty, path))
            return i;
    }
    return -1;
}

void RemovePending(int& slot) {
    if (slot >= 0)
        g_pending[slot].store(nullptr);
    slot = -1;
}

} // namespace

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
    m_slot = AddPending(m_temporaryPath.c_str());
    // mkstemp makes the file private; the result gets the permissions of any new file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(m_descriptor, 0666 & ~mask);
}

CPendingFile::~CPendingFile() {
    if (m_descriptor >= 0)
        close(m_descriptor);
    if (m_slot >= 0 || m_descriptor >= 0)
        unlink(m_temporaryPath.c_str());
    RemovePending(m_slot);
}

void CPendingFile::Write(const void* data, std::size_t size) {
    WriteAll(m_descriptor, data, size);
}

void CPendingFile::WriteAll(int descriptor, const void* data, std::size_t size) const {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            Fail("cannot be written", written < 0 ? errno : ENOSPC);
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void CPendingFile::SendTo(int descriptor) {
    if (lseek(m_descriptor, 0, SEEK_SET) != 0)
        Fail("cannot be read back", errno);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(m_descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail("cannot be read back", errno);
        if (got == 0)
            return;
        WriteAll(descriptor, buffer, static_cast<std::size_t>(got));
    }
}

void CPendingFile::Commit() {
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    RemovePending(m_slot);
    // A file that names a new path goes in place as it is: nothing older can be lost, and its
    // bytes reach the disk as the kernel writes them back (on their way since they were written).
    // One that replaces a file is on disk first: after a crash the path then holds the old file
    // or the whole new one, never an empty one. Syncing costs a flush of the disk's cache, which
    // waits for every other program's writes too: a large share of a run on a busy machine.
    int error = 0;
    bool replaces = true;
#if defined(RENAME_NOREPLACE)
    const char* from = m_temporaryPath.c_str();
    if (renameat2(AT_FDCWD, from, AT_FDCWD, m_path.c_str(), RENAME_NOREPLACE) == 0) {
        replaces = false;
    } else if (errno != EEXIST && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        error = errno;
        close(descriptor);
        unlink(from);
        Fail("cannot be put in place", error);
    }
#endif
    if (!replaces) {
        if (close(descriptor) != 0) {
            error = errno;
            unlink(m_path.c_str());
            Fail("cannot be written", error);
        }
        return;
    }
    error = fsync(descriptor) == 0 ? 0 : errno;
    if (close(descriptor) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        unlink(m_temporaryPath.c_str());
        Fail("cannot be written", error);
    }
    if (std::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) {
        error = errno;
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
