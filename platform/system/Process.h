#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Tovik::Platform {

// Runs "/bin/sh -c command" and waits for it to end. The child reads no input (standard input
// is /dev/null). With an output string, its standard output and standard error share one pipe,
// so their bytes arrive in the order the child wrote them, and are appended to the string;
// without one they go to /dev/null. A null command runs the empty command.
//
// With mayHold, the output grows to a larger block only when mayHold(bytes of that block) allows
// it: when it does not, the output keeps what it holds, the child is killed (what it started
// loses the pipe) and reaped, and result is 128 + SIGKILL.
//
// With mayGoOn, the shell runs in a process group of its own under a keeper process, and
// mayGoOn() is asked every few milliseconds while the command runs or holds its output open:
// once it answers false, the output keeps what it holds and result is 128 + SIGKILL. Whether the
// command returned or was stopped, nothing it started outlives the call: its group is killed, and
// (where the system lets a process adopt its orphaned descendants, as Linux does) so is every
// process it started that left the group or the session (setsid, a daemon's double fork). The
// caller's deadline or stop thus bounds the wait, whatever the command does.
//
// Returns true with the exit status in result (128 + the signal number when a signal ended the
// child, 0 when the status cannot be read); false with the errno value in result when the pipe
// or the process could not be made. Blocks the calling thread until the child ends: never on the
// audio thread. Reentrant; the pipe's descriptors are close-on-exec, so children that other
// threads start at the same time do not hold it open.
bool RunShellCommand(const char* command, std::string* output, int& result,
                     const std::function<bool(std::size_t)>& mayHold = {},
                     const std::function<bool()>& mayGoOn = {});

// Starts a program (a path, or a name looked up in PATH) with the given arguments (arguments[0]
// is the program) and does not wait for it; its standard input is /dev/null, its output goes
// where the process's goes. False with the errno value in error when it could not be started
// (no such program, not executable). Programs started earlier that have ended are reaped at each
// call, so they do not linger as zombies. Thread-safe.
bool LaunchProgram(const std::vector<std::string>& arguments, int& error);

// How a program run by RunProgram ended.
enum class EProgramEnd {
    Exited,         // it ended by itself: code holds its exit code
    Killed,         // a signal ended it: code holds the signal number
    TimedOut,       // it ran (or kept its output open) past the time limit and was killed
    OutputTooLarge, // it wrote more than the output limit and was killed
    NotStarted,     // it could not be started: code holds the errno value
};

struct SProgramResult {
    EProgramEnd end = EProgramEnd::NotStarted;
    int code = 0;
    std::string output; // its standard output
    std::string errors; // its standard error
    // The processor time the program spent in the exchange, where it was measured (CKeptProgram).
    long long workMs = 0;
};

// How long one exchange with a kept program may take. The wait is bounded on the steady clock.
// The work, when given, counts the program's own processor time: a program that a busy machine
// leaves waiting for a processor has not worked on its request, and is not taken for one that
// works without end (as a compiler caught in a loop does). The wait is then the bound for a
// program that neither works nor answers.
struct SProgramTimeLimits {
    long long waitMs = 0;
    long long workMs = -1; // below 0: the wait alone bounds the exchange
};

// Runs a program (a path; no shell, no PATH look-up) with the given arguments (arguments[0] is
// the program) in a process group of its own, standard input from /dev/null, standard output and
// error in two pipes read until both close or the time limit passes. The limits count the bytes
// of both outputs together and the milliseconds on the operating system's steady clock (never
// the replaceable process clock: a hand-driven clock would never end a hung child). Past either
// limit the whole group (the program and what it started) is killed, and the program is reaped.
//
// Blocks the calling thread up to the time limit: never on the audio thread. Thread-safe.
SProgramResult RunProgram(const std::vector<std::string>& arguments, std::size_t outputLimit,
                          long long timeLimitMs);

// A program kept running to answer requests one after another, started as RunProgram starts one
// (a group of its own, no shell) but with its standard input a stream of ours: a request is
// written to it and the answer read from the program's standard output, so that one start serves
// many requests. What ends or stops the program ends the object's use of it: the program is
// killed with its group and reaped, and a new object is needed for the next request. The
// destructor kills and reaps a program still running. One thread at a time; never on the audio
// thread (Ask blocks up to its time limit).
class CKeptProgram {
public:
    CKeptProgram() = default;
    ~CKeptProgram();
    CKeptProgram(const CKeptProgram&) = delete;
    CKeptProgram& operator=(const CKeptProgram&) = delete;

    // False with the errno value in error when it could not be started.
    bool Start(const std::vector<std::string>& arguments, int& error);
    // Writes the request and reads both outputs of the program until answered(output) holds, the
    // program closes its output, the outputs pass outputLimit bytes or a time limit passes. With
    // last, the program's input ends after the request. True when it answered: result holds this
    // request's output and errors, and the program runs on. False when it did not: it has been
    // killed and reaped, and result says how it ended as RunProgram's would.
    bool Ask(const std::string& request, bool last,
             const std::function<bool(const std::string&)>& answered, std::size_t outputLimit,
             const SProgramTimeLimits& limits, SProgramResult& result);
    // Whether the program runs and has written nothing since its last answer: only such a one is
    // asked again.
    bool IsIdle() const;

private:
    void Close();

    int m_child = -1;
    int m_input = -1;
    int m_output = -1;
    int m_errors = -1;
};

} // namespace Tovik::Platform
