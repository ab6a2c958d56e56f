#include "system/Process.h"

#include "system/Clock.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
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

namespace {

bool HasEnded(pid_t child);
int SpawnInGroup(const std::vector<std::string>& arguments, const CFileActions& actions,
                 pid_t& child);
int KillAndReap(pid_t child);

// How often a bounded command's caller is asked whether it may go on.
constexpr int kGoOnLookMs = 10;

// Waits for the child to end, asking mayGoOn between looks when given; false when it answered
// no first. The child is left unreaped, so that its group id stays its own.
bool AwaitEnd(pid_t child, const std::function<bool()>& mayGoOn) {
    if (!mayGoOn)
        return true;
    // Short naps first: most commands end at once, and a script may run many.
    useconds_t nap = 50;
    while (!HasEnded(child)) {
        if (!mayGoOn())
            return false;
        usleep(nap);
        nap = std::min<useconds_t>(2 * nap, kGoOnLookMs * 1000);
    }
    return true;
}

} // namespace

namespace {

// ---- the keeper of a bounded command
//
// A bounded command runs under a keeper process of ours, forked for it: the keeper starts the
// shell in a process group of its own and waits for it, and once the shell has ended, or the
// caller closes the keeper's control pipe (its deadline, its stop, or its own end), it kills the
// shell's group and then every process left that the command started: the keeper is the
// "subreaper" of everything below it, so what left the group or the session (setsid, a daemon's
// double fork) becomes its child as its parent ends, and is killed in turn until none is left.
// Between fork and exit only async-signal-safe calls are made: the caller has other threads.

// Sleeps this many nanoseconds, or less when the control pipe closes (true then).
bool ControlClosedWithin(int control, long nanoseconds) {
    pollfd ready{control, POLLIN, 0};
    const timespec wait{0, nanoseconds};
    return ppoll(&ready, 1, &wait, nullptr) > 0;
}

// Parses a decimal number at the text; -1 for none.
long ParseNumber(const char* text) {
    long value = -1;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = (value < 0 ? 0 : value * 10) + (*text - '0');
    return value;
}

// The parent of the process, from /proc/<pid>/stat; -1 when unknown.
long ParentOf(const char* pid) {
    char path[64] = "/proc/";
    std::size_t length = 6;
    for (const char* c = pid; *c && length < sizeof path - 6; ++c)
        path[length++] = *c;
    std::memcpy(path + length, "/stat", 6);
    const int fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC));
    if (fd < 0)
        return -1;
    char text[512];
    const long count = syscall(SYS_read, fd, text, sizeof text - 1);
    syscall(SYS_close, fd);
    if (count <= 0)
        return -1;
    text[count] = '\0';
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const char* end = nullptr;
    for (const char* c = text; *c; ++c)
        if (*c == ')')
            end = c;
    if (!end || end[1] != ' ' || !end[2] || end[3] != ' ')
        return -1;
    return ParseNumber(end + 4);
}

// Kills every child of the keeper (those it adopted too); true when it found any.
bool KillChildren(pid_t keeper) {
    const int folder = static_cast<int>(
        syscall(SYS_openat, AT_FDCWD, "/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder < 0)
        return false;
    bool found = false;
    alignas(8) char entries[4096];
    for (;;) {
        const long count = syscall(SYS_getdents64, folder, entries, sizeof entries);
        if (count <= 0)
            break;
        for (long at = 0; at < count;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            const long pid = ParseNumber(entry->d_name);
            if (pid <= 0 || ParentOf(entry->d_name) != keeper)
                continue;
            found = true;
            syscall(SYS_kill, static_cast<pid_t>(pid), SIGKILL);
        }
    }
    syscall(SYS_close, folder);
    return found;
}

[[noreturn]] void RunKeeper(const char* const* argv, int control, int input, int output) {
    // A session and group of its own: what the caller's terminal or group is sent never reaches
    // the command, and the command's group is the shell's, apart from the keeper.
    setsid();
    // A caller that lets the system reap its children would leave the keeper nothing to wait for.
    signal(SIGCHLD, SIG_DFL);
#ifdef PR_SET_CHILD_SUBREAPER
    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
#endif
    // The command's ends where it reads and writes them, the control pipe beside them, and no
    // other descriptor of the caller's: another thread's command output held here would not
    // end while this command runs.
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    constexpr int kControl = 3;
    dup2(control, kControl);
    control = kControl;
    fcntl(control, F_SETFD, FD_CLOEXEC);
    if (syscall(SYS_close_range, kControl + 1, ~0u, 0) != 0) {
        for (int fd = kControl + 1; fd < 4096; ++fd)
            syscall(SYS_close, fd);
    }
    const pid_t keeper = getpid();
    const pid_t shell = fork();
    if (shell == 0) {
        setpgid(0, 0);
        execve(argv[0], const_cast<char* const*>(argv), environ);
        _exit(127);
    }
    // The keeper holds no end of the command's output: the caller's read ends with the command.
    const int nothing = static_cast<int>(syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDWR));
    if (nothing >= 0) {
        dup2(nothing, STDOUT_FILENO);
        dup2(nothing, STDERR_FILENO);
        syscall(SYS_close, nothing);
    } else {
        syscall(SYS_close, STDOUT_FILENO);
        syscall(SYS_close, STDERR_FILENO);
    }
    if (shell < 0)
        _exit(126);
    // Also done here: the shell may not have run setpgid yet when the group is killed.
    setpgid(shell, shell);
    int status = 0;
    bool stopped = false;
    long nap = 50000;
    for (;;) {
        const pid_t done = waitpid(shell, &status, WNOHANG);
        if (done == shell || (done < 0 && errno != EINTR))
            break;
        if (ControlClosedWithin(control, nap)) {
            stopped = true;
            break;
        }
        nap = std::min(2 * nap, 10000000l);
    }
    syscall(SYS_kill, -shell, SIGKILL);
    if (stopped)
        syscall(SYS_kill, shell, SIGKILL);
    // Until no child is left: each one killed leaves its own children to the keeper.
    for (;;) {
        int ended = 0;
        const pid_t reaped = waitpid(-1, &ended, WNOHANG);
        if (reaped == shell && !stopped)
            status = ended;
        if (reaped > 0)
            continue;
        if (reaped < 0 && errno == ECHILD)
            break;
        KillChildren(keeper);
        ControlClosedWithin(-1, 1000000);
    }
    _exit(stopped ? 128 + SIGKILL : ExitCode(status));
}

// Starts the keeper of the shell command; its control pipe's write end in *control.
int SpawnKept(const std::vector<std::string>& arguments, int outputEnd, pid_t& keeper,
              int& control) {
    SArgumentVector argv(arguments);
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0)
        return errno;
    int nullOutput = -1;
    if (outputEnd < 0) {
        nullOutput = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nullOutput < 0) {
            const int error = errno;
            close(input);
            return error;
        }
    }
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) {
        const int error = errno;
        close(input);
        CloseQuietly(nullOutput);
        return error;
    }
    keeper = fork();
    if (keeper == 0)
        RunKeeper(argv.pointers.data(), ends[0], input, outputEnd >= 0 ? outputEnd : nullOutput);
    const int error = keeper < 0 ? errno : 0;
    close(ends[0]);
    close(input);
    CloseQuietly(nullOutput);
    if (error != 0) {
        close(ends[1]);
        return error;
    }
    control = ends[1];
    return 0;
}

// Kills every process of the keeper's session (the shell's group and what it started there)
// until none is left: what the keeper would have ended, had it lived to.
void KillSession(pid_t keeper) {
    for (int round = 0; round < 64; ++round) {
        DIR* folder = opendir("/proc");
        if (folder == nullptr)
            return;
        bool found = false;
        while (const dirent* entry = readdir(folder)) {
            const long pid = ParseNumber(entry->d_name);
            if (pid <= 0 || pid == keeper)
                continue;
            if (getsid(static_cast<pid_t>(pid)) == keeper) {
                found = true;
                kill(static_cast<pid_t>(pid), SIGKILL);
            }
        }
        closedir(folder);
        if (!found)
            return;
        usleep(1000);
    }
}

// How long the keeper has to end the command once asked (it kills and reaps, no more): past it,
// a keeper that the command stopped or holds is killed, and its work done here.
constexpr int kKeeperEndMs = 2000;

// Reaps the keeper, which has ended or been asked to end; one that a signal ended (the command
// killed it) or that does not end in time (the command stopped it) leaves the command's session
// to be killed here. The keeper is found ended before it is reaped, so that its id, which names
// the session, is not yet free for another process.
int ReapKeeper(pid_t keeper, bool asked) {
    if (asked) {
        // A stopped keeper cannot read its control pipe.
        kill(keeper, SIGCONT);
        for (int waited = 0; !HasEnded(keeper) && waited < kKeeperEndMs; waited += kGoOnLookMs)
            usleep(kGoOnLookMs * 1000);
    }
    siginfo_t info{};
    const bool ended =
        waitid(P_PID, static_cast<id_t>(keeper), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == keeper;
    if (!ended || info.si_code != CLD_EXITED) {
        kill(keeper, SIGKILL);
        KillSession(keeper);
    }
    int status = 0;
    pid_t done;
    do {
        done = waitpid(keeper, &status, 0);
    } while (done < 0 && errno == EINTR);
    return done == keeper ? ExitCode(status) : 0;
}

// Has the keeper end the command and everything it started, then reaps the keeper.
void EndKept(pid_t keeper, int& control) {
    CloseQuietly(control);
    control = -1;
    ReapKeeper(keeper, true);
}

} // namespace

bool RunShellCommand(const char* command, std::string* output, int& result,
                     const std::function<bool(std::size_t)>& mayHold,
                     const std::function<bool()>& mayGoOn) {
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
    // A bounded command is ended with everything it started, by its keeper.
    int control = -1;
    int error = actions.Error();
    if (error == 0) {
        const std::vector<std::string> arguments{"/bin/sh", "-c", command ? command : ""};
        if (mayGoOn) {
            error = SpawnKept(arguments, output ? pipeEnds[1] : -1, child, control);
        } else {
            SArgumentVector argv(arguments);
            error = posix_spawn(&child, argv.pointers[0], actions.Get(), nullptr,
                                argv.pointers.data(), environ);
        }
    }
    // The parent keeps only the read end, so the read below ends when the child (and anything it
    // left running with the pipe) has closed its side.
    CloseQuietly(pipeEnds[1]);
    if (error != 0) {
        CloseQuietly(pipeEnds[0]);
        result = error;
        return false;
    }

    bool ended = false;
    if (output) {
        char block[1024];
        for (;;) {
            if (mayGoOn) {
                pollfd ready{pipeEnds[0], POLLIN, 0};
                const int polled = poll(&ready, 1, kGoOnLookMs);
                if (polled == 0 || (polled < 0 && errno == EINTR)) {
                    if (mayGoOn())
                        continue;
                    ended = true;
                    break;
                }
            }
            ssize_t count = read(pipeEnds[0], block, sizeof block);
            if (count > 0) {
                const std::size_t size = output->size() + static_cast<std::size_t>(count);
                if (mayHold && size > output->capacity() &&
                    !mayHold(std::max(size, 2 * output->capacity()))) {
                    // Killed before the pipe closes: it ends cut off, whatever it makes of a
                    // failed write.
                    ended = true;
                    break;
                }
                output->append(block, static_cast<std::size_t>(count));
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
        close(pipeEnds[0]);
    }

    if (mayGoOn && (ended || !AwaitEnd(child, mayGoOn))) {
        EndKept(child, control);
        result = 128 + SIGKILL;
        return true;
    }
    if (ended) {
        KillAndReap(child);
        result = 128 + SIGKILL;
        return true;
    }
    // The keeper has ended the command's processes and answers the shell's status as its own.
    CloseQuietly(control);
    if (mayGoOn) {
        result = ReapKeeper(child, false);
        return true;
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

long long DeadlineIn(long long timeLimitMs) {
    const System::IClock& clock = System::GetSteadyClock();
    return clock.GetCounter() + std::max(timeLimitMs, 0ll) * (clock.GetFrequency() / 1000);
}

// The processor time (user and system) the process has spent so far, in milliseconds; -1 when it
// cannot be read (the process has been reaped).
long long ProcessWorkMs(pid_t process) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(process));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[1024];
    const ssize_t count = read(fd, text, sizeof text - 1);
    close(fd);
    if (count <= 0)
        return -1;
    text[count] = '\0';
    // The name in parentheses may hold spaces and parentheses: the fields follow its last ')'.
    const char* fields = std::strrchr(text, ')');
    unsigned long long user = 0;
    unsigned long long system = 0;
    if (!fields || std::sscanf(fields + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu",
                               &user, &system) != 2)
        return -1;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0)
        return -1;
    return static_cast<long long>((user + system) * 1000ull /
                                  static_cast<unsigned long long>(ticksPerSecond));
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

bool HasEnded(pid_t child) {
    siginfo_t info{};
    const int waited = waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
    return (waited == 0 && info.si_pid == child) || (waited < 0 && errno != EINTR);
}

// Starts the program in a process group of its own, so that what it starts is killed with it.
int SpawnInGroup(const std::vector<std::string>& arguments, const CFileActions& actions,
                 pid_t& child) {
    int error = actions.Error();
    if (error != 0)
        return error;
    SArgumentVector argv(arguments);
    posix_spawnattr_t attributes;
    error = posix_spawnattr_init(&attributes);
    if (error != 0)
        return error;
    error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    if (error == 0)
        error = posix_spawnattr_setpgroup(&attributes, 0);
    if (error == 0)
        error = posix_spawn(&child, argv.pointers[0], actions.Get(), &attributes,
                            argv.pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return error;
}

enum class EPumpEnd { Closed, Answered, TooLarge, Late };

// What one exchange with a program writes and reads. Input is written as the program takes it
// and both outputs are read as they come: a program that fills one pipe while another is served
// would otherwise stall until its deadline.
struct SPump {
    int input = -1; // a stream socket: a program gone before it read all does not signal us
    const std::string* request = nullptr;
    bool endInput = false; // the input ends after the request
    int output = -1;
    int errors = -1;
    const std::function<bool(const std::string&)>* answered = nullptr;
    // The program whose processor time bounds the exchange (with workLimitMs from workStartMs).
    pid_t worker = -1;
    long long workStartMs = 0;
    long long workLimitMs = -1;
};

// Whether the pump's program has worked its whole limit; notes the work done so far.
bool HasWorkedItsLimit(const SPump& pump, SProgramResult& result) {
    if (pump.worker <= 0 || pump.workLimitMs < 0)
        return false;
    const long long work = ProcessWorkMs(pump.worker);
    if (work < 0)
        return false;
    result.workMs = work - pump.workStartMs;
    return result.workMs >= pump.workLimitMs;
}

EPumpEnd Pump(const SPump& pump, std::size_t outputLimit, long long deadline,
              SProgramResult& result) {
    std::size_t written = 0;
    bool writing = pump.input >= 0 && pump.request;
    const auto endInput = [&] {
        writing = false;
        if (pump.endInput)
            shutdown(pump.input, SHUT_WR);
    };
    if (writing && pump.request->empty())
        endInput();
    pollfd fds[3] = {};
    const int reads[2] = {pump.output, pump.errors};
    std::string* targets[2] = {&result.output, &result.errors};
    bool open[2] = {true, true};
    // The work is read a few times a second: a tenth of a second more of a program that works
    // without end costs nothing, and reading it costs a file read.
    const long long workPollMs = pump.workLimitMs >= 0 ? 100 : 1000;
    while (open[0] || open[1]) {
        const long long left = MillisecondsLeft(deadline);
        if (left == 0 || HasWorkedItsLimit(pump, result))
            return EPumpEnd::Late;
        for (int i = 0; i < 2; ++i)
            fds[i] = {open[i] ? reads[i] : -1, POLLIN, 0};
        fds[2] = {writing ? pump.input : -1, POLLOUT, 0};
        const int ready = poll(fds, 3, static_cast<int>(std::min(left, workPollMs)));
        if (ready < 0 && errno != EINTR)
            return EPumpEnd::Closed;
        if (ready <= 0)
            continue;
        if (writing && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t count = send(pump.input, pump.request->data() + written,
                                       pump.request->size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count > 0)
                written += static_cast<std::size_t>(count);
            // A program that stopped reading is heard of on its outputs.
            if ((count < 0 && errno != EINTR && errno != EAGAIN) || written == pump.request->size())
                endInput();
        }
        for (int i = 0; i < 2; ++i) {
            if (!open[i] || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char block[4096];
            const ssize_t count = read(reads[i], block, sizeof block);
            if (count > 0) {
                targets[i]->append(block, static_cast<std::size_t>(count));
                if (result.output.size() + result.errors.size() > outputLimit)
                    return EPumpEnd::TooLarge;
            } else if (count == 0 || errno != EINTR) {
                open[i] = false;
            }
        }
        // Only a whole request is answered: what came before the program took it all is early.
        if (pump.answered && !writing && open[0] && (*pump.answered)(result.output))
            return EPumpEnd::Answered;
    }
    return EPumpEnd::Closed;
}

// Waits for a program whose outputs have closed to end, until the deadline; then kills what is
// left of its group, reaps it and says how it ended.
void EndProgram(pid_t child, EPumpEnd pumped, long long deadline, SProgramResult& result) {
    bool late = pumped == EPumpEnd::Late;
    // The program's end is seen without reaping it, so that its group id stays its own while
    // what it left running in the group is killed.
    while (pumped == EPumpEnd::Closed && !HasEnded(child)) {
        if (MillisecondsLeft(deadline) == 0) {
            late = true;
            break;
        }
        usleep(1000);
    }
    const int status = KillAndReap(child);
    if (pumped == EPumpEnd::TooLarge) {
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
}

} // namespace

SProgramResult RunProgram(const std::vector<std::string>& arguments, std::size_t outputLimit,
                          long long timeLimitMs) {
    SProgramResult result;
    if (arguments.empty() || arguments[0].empty()) {
        result.code = ENOENT;
        return result;
    }
    const long long deadline = DeadlineIn(timeLimitMs);

    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        result.code = errno;
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            CloseQuietly(fd);
        return result;
    }
    CFileActions actions;
    actions.Open(STDIN_FILENO, "/dev/null", O_RDONLY);
    actions.Dup(outPipe[1], STDOUT_FILENO);
    actions.Dup(errPipe[1], STDERR_FILENO);
    pid_t child = -1;
    const int error = SpawnInGroup(arguments, actions, child);
    CloseQuietly(outPipe[1]);
    CloseQuietly(errPipe[1]);
    if (error != 0) {
        CloseQuietly(outPipe[0]);
        CloseQuietly(errPipe[0]);
        result.code = error;
        return result;
    }
    SPump pump;
    pump.output = outPipe[0];
    pump.errors = errPipe[0];
    const EPumpEnd pumped = Pump(pump, outputLimit, deadline, result);
    CloseQuietly(outPipe[0]);
    CloseQuietly(errPipe[0]);
    EndProgram(child, pumped, deadline, result);
    return result;
}

CKeptProgram::~CKeptProgram() {
    Close();
}

void CKeptProgram::Close() {
    for (int* fd : {&m_input, &m_output, &m_errors}) {
        CloseQuietly(*fd);
        *fd = -1;
    }
    if (m_child > 0)
        KillAndReap(m_child);
    m_child = -1;
}

bool CKeptProgram::Start(const std::vector<std::string>& arguments, int& error) {
    Close();
    if (arguments.empty() || arguments[0].empty()) {
        error = ENOENT;
        return false;
    }
    int input[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0 ||
        pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        error = errno;
        for (int fd : {input[0], input[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            CloseQuietly(fd);
        return false;
    }
    CFileActions actions;
    actions.Dup(input[1], STDIN_FILENO);
    actions.Dup(outPipe[1], STDOUT_FILENO);
    actions.Dup(errPipe[1], STDERR_FILENO);
    pid_t child = -1;
    error = SpawnInGroup(arguments, actions, child);
    for (int fd : {input[1], outPipe[1], errPipe[1]})
        CloseQuietly(fd);
    if (error != 0) {
        for (int fd : {input[0], outPipe[0], errPipe[0]})
            CloseQuietly(fd);
        return false;
    }
    m_child = child;
    m_input = input[0];
    m_output = outPipe[0];
    m_errors = errPipe[0];
    return true;
}

bool CKeptProgram::Ask(const std::string& request, bool last,
                       const std::function<bool(const std::string&)>& answered,
                       std::size_t outputLimit, const SProgramTimeLimits& limits,
                       SProgramResult& result) {
    result = {};
    if (m_child <= 0) {
        result.code = ESRCH;
        return false;
    }
    const long long deadline = DeadlineIn(limits.waitMs);
    SPump pump;
    if (limits.workMs >= 0) {
        pump.worker = m_child;
        pump.workStartMs = std::max(ProcessWorkMs(m_child), 0ll);
        pump.workLimitMs = limits.workMs;
    }
    pump.input = m_input;
    pump.request = &request;
    pump.endInput = last;
    pump.output = m_output;
    pump.errors = m_errors;
    pump.answered = &answered;
    const EPumpEnd pumped = Pump(pump, outputLimit, deadline, result);
    if (pump.worker > 0) {
        const long long work = ProcessWorkMs(pump.worker);
        if (work >= 0)
            result.workMs = work - pump.workStartMs;
    }
    if (pumped == EPumpEnd::Answered)
        return true;
    for (int* fd : {&m_input, &m_output, &m_errors}) {
        CloseQuietly(*fd);
        *fd = -1;
    }
    EndProgram(m_child, pumped, deadline, result);
    m_child = -1;
    return false;
}

bool CKeptProgram::IsIdle() const {
    if (m_child <= 0 || HasEnded(m_child))
        return false;
    pollfd fds[2] = {{m_output, POLLIN, 0}, {m_errors, POLLIN, 0}};
    return poll(fds, 2, 0) == 0;
}

} // namespace Tovik::Platform
