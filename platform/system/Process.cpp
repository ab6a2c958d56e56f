#include "system/Process.h"

#include "system/Clock.h"

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Tovik::Platform {
namespace {

// Owns a set of spawn file actions for the lifetime of one start.
class CFileActions {
public:
    CFileActions() noexcept { m_ok = posix_spawn_file_actions_init(&m_actions) == 0; }
    ~CFileActions() {
        if (m_ok)
            posix_spawn_file_actions_destroy(&m_actions);
    }
    CFileActions(const CFileActions&) = delete;
    CFileActions& operator=(const CFileActions&) = delete;

    // First failure wins; later calls are skipped.
    int Open(int fd, const char* path, int flags) {
        return Track(posix_spawn_file_actions_addopen(&m_actions, fd, path, flags, 0));
    }
    int Dup(int from, int to) {
        return Track(posix_spawn_file_actions_adddup2(&m_actions, from, to));
    }
    int Error() const noexcept { return m_ok ? m_error : ENOMEM; }
    const posix_spawn_file_actions_t* Get() const noexcept { return &m_actions; }

private:
    int Track(int error) noexcept {
        if (m_error == 0)
            m_error = error;
        return m_error;
    }

    posix_spawn_file_actions_t m_actions;
    bool m_ok = false;
    int m_error = 0;
};

// The arguments as the spawn calls take them: writable copies, then a null.
struct SArgumentVector {
    explicit SArgumentVector(const std::vector<std::string>& arguments)
        : copies(arguments) {
        pointers.reserve(copies.size() + 1);
        for (std::string& argument : copies)
            pointers.push_back(argument.data());
        pointers.push_back(nullptr);
    }
    std::vector<std::string> copies;
    std::vector<char*> pointers;
};

int ExitCode(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 0;
}

void CloseQuietly(int fd) {
    if (fd >= 0)
        close(fd);
}

std::mutex& LaunchedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<pid_t>& LaunchedProcesses() {
    static std::vector<pid_t> processes;
    return processes;
}

void ReapEndedLocked() {
    std::vector<pid_t>& processes = LaunchedProcesses();
    for (std::size_t i = 0; i < processes.size();) {
        int status = 0;
        pid_t done = waitpid(processes[i], &status, WNOHANG);
        // Ended, or no longer ours to wait for (someone else reaped it).
        if (done == processes[i] || (done < 0 && errno == ECHILD))
            processes.erase(processes.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

} // namespace

bool RunShellCommand(const char* command, std::string* output, int& result) {
    int pipeEnds[2] = {-1, -1};
    if (output) {
        output->clear();
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
            result = errno;
            return false;
        }
    }

    CFileActions actions;
    actions.Open(STDIN_FILENO, "/dev/null", O_RDONLY);
    if (output) {
        actions.Dup(pipeEnds[1], STDOUT_FILENO);
        actions.Dup(pipeEnds[1], STDERR_FILENO);
    } else {
        actions.Open(STDOUT_FILENO, "/dev/null", O_WRONLY);
        actions.Dup(STDOUT_FILENO, STDERR_FILENO);
    }

    pid_t child = -1;
    int error = actions.Error();
    if (error == 0) {
        char shell[] = "/bin/sh";
        char option[] = "-c";
        std::string text = command ? command : "";
        char* arguments[] = {shell, option, text.data(), nullptr};
        error = posix_spawn(&child, shell, actions.Get(), nullptr, arguments, environ);
    }
    // The parent keeps only the read end, so the read below ends when the child (and anything it
    // left running with the pipe) has closed its side.
    CloseQuietly(pipeEnds[1]);
    if (error != 0) {
        CloseQuietly(pipeEnds[0]);
        result = error;
        return false;
    }

    if (output) {
        char block[1024];
        for (;;) {
            ssize_t count = read(pipeEnds[0], block, sizeof block);
            if (count > 0)
                output->append(block, static_cast<std::size_t>(count));
            else if (count < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        close(pipeEnds[0]);
    }

    int status = 0;
    pid_t done;
    do {
        done = waitpid(child, &status, 0);
    } while (done < 0 && errno == EINTR);
    result = done == child ? ExitCode(status) : 0;
    return true;
}

bool LaunchProgram(const std::vector<std::string>& arguments, int& error) {
    if (arguments.empty() || arguments[0].empty()) {
        error = ENOENT;
        return false;
    }
    SArgumentVector argv(arguments);

    CFileActions actions;
    actions.Open(STDIN_FILENO, "/dev/null", O_RDONLY);
    error = actions.Error();
    if (error != 0)
        return false;

    std::lock_guard<std::mutex> lock(LaunchedMutex());
    ReapEndedLocked();
    pid_t child = -1;
    error = posix_spawnp(&child, argv.pointers[0], actions.Get(), nullptr, argv.pointers.data(),
                         environ);
    if (error != 0)
        return false;
    LaunchedProcesses().push_back(child);
    return true;
}

namespace {

// Milliseconds left until the deadline on the steady clock, at least 0.
long long MillisecondsLeft(long long deadline) {
    const System::IClock& clock = System::GetSteadyClock();
    const long long left = deadline - clock.GetCounter();
    const long long perMs = std::max(clock.GetFrequency() / 1000, 1ll);
    return left <= 0 ? 0 : (left + perMs - 1) / perMs;
}

// Kills the program's group (and the program, should it have left the group) and reaps it.
int KillAndReap(pid_t child) {
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

SProgramResult RunProgram(const std::vector<std::string>& arguments, std::size_t outputLimit,
                          long long timeLimitMs) {
    SProgramResult result;
    if (arguments.empty() || arguments[0].empty()) {
        result.code = ENOENT;
        return result;
    }
    const System::IClock& clock = System::GetSteadyClock();
    const long long deadline =
        clock.GetCounter() + std::max(timeLimitMs, 0ll) * (clock.GetFrequency() / 1000);

    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        result.code = errno;
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            CloseQuietly(fd);
        return result;
    }
    SArgumentVector argv(arguments);

    CFileActions actions;
    actions.Open(STDIN_FILENO, "/dev/null", O_RDONLY);
    actions.Dup(outPipe[1], STDOUT_FILENO);
    actions.Dup(errPipe[1], STDERR_FILENO);
    int error = actions.Error();
    pid_t child = -1;
    if (error == 0) {
        posix_spawnattr_t attributes;
        error = posix_spawnattr_init(&attributes);
        if (error == 0) {
            // A group of its own, so that what the program starts is killed with it.
            error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            if (error == 0)
                error = posix_spawnattr_setpgroup(&attributes, 0);
            if (error == 0)
                error = posix_spawn(&child, argv.pointers[0], actions.Get(), &attributes,
                                    argv.pointers.data(), environ);
            posix_spawnattr_destroy(&attributes);
        }
    }
    CloseQuietly(outPipe[1]);
    CloseQuietly(errPipe[1]);
    if (error != 0) {
        CloseQuietly(outPipe[0]);
        CloseQuietly(errPipe[0]);
        result.code = error;
        return result;
    }

    // Both outputs are read as they come: a program that fills one pipe while the other is read
    // would otherwise stall until its deadline.
    pollfd reads[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* targets[2] = {&result.output, &result.errors};
    bool open[2] = {true, true};
    bool tooLarge = false;
    bool late = false;
    while ((open[0] || open[1]) && !tooLarge) {
        const long long left = MillisecondsLeft(deadline);
        if (left == 0) {
            late = true;
            break;
        }
        for (int i = 0; i < 2; ++i)
            reads[i].fd = open[i] ? (i == 0 ? outPipe[0] : errPipe[0]) : -1;
        const int ready = poll(reads, 2, static_cast<int>(std::min(left, 1000ll)));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2 && ready > 0; ++i) {
            if (!open[i] || !(reads[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char block[4096];
            const ssize_t count = read(reads[i].fd, block, sizeof block);
            if (count > 0) {
                targets[i]->append(block, static_cast<std::size_t>(count));
                tooLarge = result.output.size() + result.errors.size() > outputLimit;
            } else if (count == 0 || errno != EINTR) {
                open[i] = false;
            }
        }
    }
    CloseQuietly(outPipe[0]);
    CloseQuietly(errPipe[0]);

    // The program's end is seen without reaping it, so that its group id stays its own while
    // what it left running in the group is killed.
    while (!late && !tooLarge) {
        siginfo_t info{};
        const int waited =
            waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
        if ((waited == 0 && info.si_pid == child) || (waited < 0 && errno != EINTR))
            break;
        if (MillisecondsLeft(deadline) == 0) {
            late = true;
            break;
        }
        usleep(1000);
    }
    const int status = KillAndReap(child);
    if (tooLarge) {
        result.end = EProgramEnd::OutputTooLarge;
    } else if (late) {
        result.end = EProgramEnd::TimedOut;
    } else if (WIFSIGNALED(status)) {
        result.end = EProgramEnd::Killed;
        result.code = WTERMSIG(status);
    } else {
        result.end = EProgramEnd::Exited;
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    }
    return result;
}

} // namespace Tovik::Platform
