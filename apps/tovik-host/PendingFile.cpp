#include "tovik-host/PendingFile.h"

#include "tovik-host/HostError.h"

#include "system/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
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

CPendingFile::CPendingFile(std::string path, bool scratch, [[maybe_unused]] EWay way,
                           const std::string& kind)
    : m_path(std::move(path))
    , m_scratch(scratch)
    , m_named(scratch ? "standard output" : kind + " " + (m_path.empty() ? "\"\"" : m_path))
    , m_target(m_path) {
    const auto slash = m_path.rfind('/');
    const std::string given = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    if (given.empty() || given == "." || given == "..")
        Fail("names no file", 0);
    // A link is written through, a dangling one too: its target is what the run replaces or
    // creates.
    if (!scratch)
        m_target = FollowLinks(m_path);
    if (scratch)
        m_buffered = " (it is buffered in " +
                     (slash == std::string::npos ? std::string(".") : m_path.substr(0, slash)) +
                     " first)";
    const mode_t mask = umask(0);
    umask(mask);
    mode_t mode = 0666 & ~mask;
    struct stat existing {};
    const bool replaces = !scratch && stat(m_target.c_str(), &existing) == 0;
    if (replaces) {
        if (S_ISDIR(existing.st_mode))
            Fail("is a folder, not a file; nothing was changed", 0);
        if (!S_ISREG(existing.st_mode))
            Fail(std::string("is ") +
                     (S_ISFIFO(existing.st_mode)                               ? "a FIFO"
                      : S_ISCHR(existing.st_mode) || S_ISBLK(existing.st_mode) ? "a device"
                                                                               : "a socket") +
                     ", not a regular file; only regular files are replaced, nothing was changed",
                 0);
        // A file that no one may write is read-only for the superuser too.
        const bool writable = access(m_target.c_str(), W_OK) == 0;
        if (!writable && errno == EROFS)
            Fail("cannot be replaced: the file system it is on is mounted read-only; nothing was "
                 "changed",
                 0);
        if (!writable && errno != EACCES)
            Fail("cannot be replaced", errno);
        if (!writable || (existing.st_mode & 0222) == 0)
            Fail("is read-only; nothing was changed", 0);
        mode = existing.st_mode & 07777;
    }

    const auto targetSlash = m_target.rfind('/');
    const std::string folder =
        targetSlash == std::string::npos ? "" : m_target.substr(0, targetSlash + 1);
    const std::string name =
        targetSlash == std::string::npos ? m_target : m_target.substr(targetSlash + 1);
#if defined(O_TMPFILE)
    // The unnamed file is given its name through /proc (linkat of the descriptor itself takes a
    // privilege): without /proc, the named way.
    if (way == EWay::kUnnamedWhereAllowed && access("/proc/self/fd", X_OK) == 0) {
        m_descriptor =
            open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (m_descriptor >= 0) {
            m_unnamed = true;
            m_temporaryPath = "/proc/self/fd/" + std::to_string(m_descriptor);
        }
    }
#endif
    if (!m_unnamed)
        CreateNamed(folder, name, replaces);
    // Neither way gives the permissions asked for (the mask, mkstemp's private file).
    fchmod(m_descriptor, mode);
    if (replaces && fchown(m_descriptor, existing.st_uid, existing.st_gid) != 0) {
        // Not the owner's to give: the group, where the user belongs to it.
        if (fchown(m_descriptor, static_cast<uid_t>(-1), existing.st_gid) == 0)
            fchmod(m_descriptor, mode);
    } else if (replaces) {
        // A change of owner clears the set-user and set-group bits.
        fchmod(m_descriptor, mode);
    }
}

std::string CPendingFile::FollowLinks(const std::string& path) const {
    std::string target;
    const int error = Platform::FollowLinks(path.c_str(), target);
    if (error == ELOOP)
        Fail("is a link that leads through too many links", ELOOP);
    if (error != 0)
        Fail("is a link that cannot be read", error);
    return target;
}

void CPendingFile::CreateNamed(const std::string& folder, const std::string& name, bool replaces) {
    m_temporaryPath = folder + "." + name + ".XXXXXX";
    std::vector<char> pattern(m_temporaryPath.begin(), m_temporaryPath.end());
    pattern.push_back('\0');
    m_descriptor = mkstemp(pattern.data());
    if (m_descriptor < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        // The output is written beside its path first, even where the file could be written
        // in place.
        Fail(std::string(replaces ? "cannot be replaced" : "cannot be created") + ": its folder " +
                 (folder.empty() ? std::string(".") : folder.substr(0, folder.size() - 1)) +
                 " takes no new file",
             errno);
    if (m_descriptor < 0)
        Fail("cannot be created", errno);
    m_temporaryPath = pattern.data();
    m_slot = AddPending(m_temporaryPath.c_str());
}

CPendingFile::~CPendingFile() {
    if (m_descriptor >= 0)
        close(m_descriptor);
    if (m_slot >= 0 || (m_descriptor >= 0 && !m_unnamed))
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
            Fail(descriptor == m_descriptor ? "cannot be written" + m_buffered
                                            : std::string("cannot be written"),
                 written < 0 ? errno : ENOSPC);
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

void CPendingFile::NameBesideTarget() {
    const auto slash = m_target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : m_target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    const std::string from = m_temporaryPath;
    for (int attempt = 0;; ++attempt) {
        m_temporaryPath =
            folder + "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(attempt);
        if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, m_temporaryPath.c_str(), AT_SYMLINK_FOLLOW) ==
            0)
            break;
        if (errno != EEXIST || attempt == 100)
            Fail("cannot be put in place", errno);
    }
    m_unnamed = false;
    m_slot = AddPending(m_temporaryPath.c_str());
}

void CPendingFile::Prepare() {
    struct stat existing {};
    // A new path takes the file as it is (Place): nothing older can be lost there.
    if (stat(m_target.c_str(), &existing) != 0)
        return;
    if (fsync(m_descriptor) != 0)
        Fail("cannot be written", errno);
    m_synced = true;
    if (m_unnamed)
        NameBesideTarget();
}

bool CPendingFile::Place() {
    if (m_unnamed) {
        // A new path takes the file at once (a link never replaces): nothing older can be lost.
        // One that replaces a file is on disk first, named beside it and renamed over it.
        if (linkat(AT_FDCWD, m_temporaryPath.c_str(), AT_FDCWD, m_target.c_str(),
                   AT_SYMLINK_FOLLOW) == 0) {
            const int descriptor = m_descriptor;
            m_descriptor = -1;
            m_unnamed = false;
            if (close(descriptor) != 0) {
                const int error = errno;
                unlink(m_target.c_str());
                Fail("cannot be written", error);
            }
            return false;
        }
        if (errno != EEXIST)
            Fail("cannot be put in place", errno);
        if (fsync(m_descriptor) != 0)
            Fail("cannot be written", errno);
        m_synced = true;
        NameBesideTarget();
    }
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
    if (renameat2(AT_FDCWD, from, AT_FDCWD, m_target.c_str(), RENAME_NOREPLACE) == 0) {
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
            unlink(m_target.c_str());
            Fail("cannot be written", error);
        }
        return false;
    }
    error = m_synced || fsync(descriptor) == 0 ? 0 : errno;
    if (close(descriptor) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        unlink(m_temporaryPath.c_str());
        Fail("cannot be written", error);
    }
    if (std::rename(m_temporaryPath.c_str(), m_target.c_str()) != 0) {
        error = errno;
        unlink(m_temporaryPath.c_str());
        Fail("cannot be put in place", error);
    }
    return true;
}

void CPendingFile::CommitTogether(const std::vector<CPendingFile*>& files) {
    enum class EState { kPending, kWritten, kReplaced };
    std::vector<EState> states(files.size(), EState::kPending);
    std::size_t at = 0;
    const auto step = [&](auto&& each) {
        for (at = 0; at < files.size(); ++at)
            each(*files[at], states[at]);
    };
    try {
        step([](CPendingFile& file, EState&) {
            if (!file.m_scratch)
                file.Prepare();
        });
        step([](CPendingFile& file, EState& state) {
            if (file.m_scratch) {
                file.SendTo(STDOUT_FILENO);
                state = EState::kWritten;
            }
        });
        for (const bool replacing : {false, true}) {
            step([replacing](CPendingFile& file, EState& state) {
                if (state == EState::kPending && file.m_synced == replacing)
                    state = file.Place() ? EState::kReplaced : EState::kWritten;
            });
        }
    } catch (const CHostError& error) {
        const bool kept =
            std::find(states.begin(), states.end(), EState::kReplaced) != states.end();
        std::string message = error.what();
        for (std::size_t i = 0; i < files.size(); ++i) {
            const CPendingFile& file = *files[i];
            if (i == at)
                continue;
            // Until a file replaced another, the run can still leave everything as it was.
            if (states[i] == EState::kWritten && !kept && !file.m_scratch) {
                unlink(file.m_target.c_str());
                states[i] = EState::kPending;
            }
            struct stat existing {};
            message += "; " + file.m_named +
                       (states[i] == EState::kReplaced  ? " was written over the file there"
                        : states[i] == EState::kWritten ? " was written"
                        : !file.m_scratch && stat(file.m_target.c_str(), &existing) == 0
                            ? " was not written (the file there is kept as it was)"
                            : " was not written");
        }
        throw CHostError(error.Status(), message);
    }
}

std::string TemporaryFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : folder.string();
}

void CPendingFile::Fail(const std::string& what, int error) const {
    std::string message = m_named + " " + what;
    if (error != 0)
        message += std::string(": ") + std::strerror(error);
    throw CHostError(EExitStatus::kOutput, message);
}

} // namespace Tovik::Host
