/*
 * Answers questions about plug-in libraries by running a scanner program in a child process and
 * remembering the outcome. A query stats the file, looks among the refusals, then among the kept
 * answers, and only on a miss runs the child, parses its output and stores the result. Both maps
 * sit in one process-wide state behind a mutex that is not held while the child runs, so a slow
 * library does not hold up other queries. Refusals are keyed by the file alone, other answers by
 * the whole question.
 */
#include "audio/pluginhost/scan/PluginScanner.h"

#include "audio/pluginhost/scan/PluginScanFormat.h"
#include "core/files/Module.h"
#include "system/Process.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace Tovik::Audio::PluginHost {

namespace {

constexpr char kPluginScanProgramName[] = "tovik-plugin-scan";
constexpr char kPluginScanProgramVariable[] = "TOVIK_PLUGIN_SCANNER";
constexpr char kPluginScanTimeoutVariable[] = "TOVIK_PLUGIN_SCAN_TIMEOUT_MS";
// Every line of the longest answer (a full listing of the longest escaped names), with room for
// what a sanitizer writes on standard error.
constexpr std::size_t kPluginScanOutputLimit =
    kPluginScanMaxEntries * (4 * kPluginScanMaxText + 32) + (256 << 10);
// A scan of every library of a large plug-in folder, each asked a few ways, stays far below this;
// past it the kept answers start again.
constexpr std::size_t kMaxKeptPluginScans = 16384;

// A library file as it is now: a changed file is asked again.
struct SPluginScanFile {
    std::string path;
    long long size = -1;
    long long modified = -1; // nanoseconds

    // Size and time are part of the key, so the entry of a file's earlier state is not overwritten
    // when the file changes; it is simply no longer found.
    auto Tie() const { return std::tie(path, size, modified); }
    bool operator<(const SPluginScanFile& other) const { return Tie() < other.Tie(); }
};

struct SPluginScanKey {
    SPluginScanFile file;
    int mode = 0;
    std::string format;
    std::string id;

    bool operator<(const SPluginScanKey& other) const {
        return std::tie(file, mode, format, id) <
               std::tie(other.file, other.mode, other.format, other.id);
    }
};

// The mutex guards the two maps. The run counter is atomic because it is raised and read without
// the lock.
struct SPluginScanState {
    std::mutex mutex;
    std::map<SPluginScanKey, SPluginScanResult> kept;
    // Maps a file to the reason of its refusal, whatever the mode, format or identifier that led
    // to it: after a crash in Try, a List of the same file is refused too.
    std::map<SPluginScanFile, std::string> refused;
    std::atomic<unsigned long long> runs{0};
};

SPluginScanState& PluginScanState() {
    static SPluginScanState state;
    return state;
}

bool StatPluginScanFile(const char* path, SPluginScanFile& file, int& error) {
    struct stat info {};
    if (path == nullptr || stat(path, &info) != 0) {
        // stat has not run for a null path, so errno would hold some older error.
        error = path == nullptr ? ENOENT : errno;
        return false;
    }
    file.path = path;
    file.size = static_cast<long long>(info.st_size);
    // Seconds and nanoseconds go into one number, so two writes within the same second can still
    // differ: 5 s and 20 ns give 5000000020.
    file.modified = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000ll +
                    static_cast<long long>(info.st_mtim.tv_nsec);
    return true;
}

const char* PluginScanModeWord(EPluginScanMode mode) {
    switch (mode) {
    case EPluginScanMode::List:
        return "list";
    case EPluginScanMode::Check:
        return "check";
    case EPluginScanMode::Try:
        return "try";
    }
    return "";
}

std::string PluginScanDuration(long long ms) {
    // Whole seconds are shown as such: 10000 gives "10 s", 1500 gives "1500 ms".
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

SPluginScanResult PluginScanFailure(SPluginScanResult::EStatus status, std::string reason) {
    SPluginScanResult result;
    result.status = status;
    result.reason = std::move(reason);
    return result;
}

bool ParsePluginScanInt(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && !text.empty();
}

// The program's answer read within its bounds; a reason in garbage when it is malformed.
SPluginScanResult ReadPluginScanAnswer(EPluginScanMode mode, std::string_view format,
                                       const std::string& output, int exitCode) {
    SPluginScanResult result;
    std::string_view rest(output);
    bool first = true;
    bool ended = false;
    bool matchRead = false;
    bool refused = false;
    // Builds a new result, so plug-ins read before the bad line do not reach the caller.
    auto garbage = [](const char* what) {
        return PluginScanFailure(SPluginScanResult::EStatus::Refused,
                                 std::string("answered garbage: ") + what);
    };
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        if (newline == std::string_view::npos)
            break; // a last line cut off: no end line follows
        const std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline + 1);
        // Even a line with an unknown word, ignored elsewhere, spoils the answer once the end line
        // was read.
        if (ended)
            return garbage("lines after the end");
        if (first) {
            if (line != kPluginScanHeader)
                return garbage("no header");
            first = false;
            continue;
        }
        // Without a space, find gives npos: the word is then the whole line and the value is
        // empty.
        const std::size_t space = line.find(' ');
        const std::string_view word = line.substr(0, space);
        const std::string_view value =
            space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        // An "end" followed by a space does not count as the end line; it matches no branch and is
        // skipped like an unknown line.
        if (word == kPluginScanEnd && space == std::string_view::npos) {
            ended = true;
        } else if (word == kPluginScanPlugin) {
            // The identifier runs to the next space and the rest is the name, spaces included:
            // "plugin 1234 My Synth" gives 1234 and "My Synth".
            const std::size_t gap = value.find(' ');
            SScannedPlugin plugin;
            const std::string_view id = value.substr(0, gap);
            // The gap must be tested first: npos + 1 wraps to 0, which would take the identifier
            // for the name as well.
            if (gap == std::string_view::npos || !IsPluginScanID(format, id) ||
                (format == "vst2" && !ParsePluginScanInt(id, plugin.id)) ||
                !UnescapePluginScanText(value.substr(gap + 1), plugin.name))
                return garbage("a malformed plug-in line");
            // Tested before the append, so a listing may hold exactly 4096 plug-ins and the next
            // one fails it; in Check and Try the second plug-in already does.
            if (result.plugins.size() >= static_cast<std::size_t>(kPluginScanMaxEntries) ||
                (mode != EPluginScanMode::List && !result.plugins.empty()))
                return garbage("too many plug-ins");
            // A VST2 identifier was parsed into plugin.id above, and classID stays empty for it.
            if (format != "vst2")
                plugin.classID = id;
            result.plugins.push_back(std::move(plugin));
        } else if (word == kPluginScanMatch) {
            if (value != "0" && value != "1")
                return garbage("a malformed match line");
            result.matches = value == "1";
            matchRead = true;
        } else if (word == kPluginScanRefused) {
            if (!UnescapePluginScanText(value, result.reason))
                return garbage("a malformed refusal");
            refused = true;
        }
    }
    // Tested before the exit code: a library that ends the child early, even with code 0, leaves
    // no end line and is refused.
    if (first || !ended)
        return PluginScanFailure(SPluginScanResult::EStatus::Refused,
                                 "exited (code " + std::to_string(exitCode) +
                                     ") before its answer ended");
    // Both signs are needed. The exit code without the refusal line falls to the next test, and
    // the line with exit code 0 falls to the last one; either way the library is refused.
    if (exitCode == kPluginScanNotAPlugin && refused) {
        result.status = SPluginScanResult::EStatus::NotAPlugin;
        result.reason = "not a plug-in: " + result.reason;
        result.plugins.clear();
        return result;
    }
    if (exitCode != 0)
        return PluginScanFailure(SPluginScanResult::EStatus::Refused,
                                 "exited with code " + std::to_string(exitCode));
    // Exit code 0 is not enough: Check needs its match line, and Check and Try need exactly one
    // plug-in. A List without plug-ins is a valid answer.
    if (refused || (mode == EPluginScanMode::Check && !matchRead) ||
        (mode != EPluginScanMode::List && result.plugins.size() != 1))
        return garbage("an incomplete answer");
    result.status = SPluginScanResult::EStatus::Done;
    return result;
}

SPluginScanResult RunPluginScan(EPluginScanMode mode, const char* format, const char* path,
                                const std::string& id) {
    // A format the program does not know says nothing about the library.
    if (!IsPluginScanFormat(format))
        return PluginScanFailure(SPluginScanResult::EStatus::Unavailable,
                                 std::string("the scanner does not know the format '") + format +
                                     "'");
    // The program is looked up before the identifier is tested, so with no program a malformed
    // identifier gives Unavailable, not NotAPlugin.
    const std::string program = CPluginScanner::GetProgram();
    if (program.empty() || access(program.c_str(), X_OK) != 0)
        return PluginScanFailure(SPluginScanResult::EStatus::Unavailable, "scanner not found");
    std::vector<std::string> arguments{program, PluginScanModeWord(mode), format, path};
    if (mode != EPluginScanMode::List) {
        // An identifier the program would not take says nothing about the library either.
        if (!IsPluginScanID(format, id))
            return PluginScanFailure(SPluginScanResult::EStatus::NotAPlugin,
                                     "not a plug-in: no identifier of the format");
        arguments.push_back(id);
    }
    // Read once, so that the message of a timeout names the limit the run really had.
    const long long timeLimitMs = CPluginScanner::GetTimeLimitMs();
    // Raised before the start, so an attempt that ends as NotStarted is counted too.
    PluginScanState().runs.fetch_add(1);
    const Platform::SProgramResult run =
        Platform::RunProgram(arguments, kPluginScanOutputLimit, timeLimitMs);
    // Only a child that exited by itself has its output parsed. NotStarted says nothing about the
    // library and is Unavailable, which Scan does not store; the other three ends are refusals,
    // which Scan keeps for the file.
    switch (run.end) {
    case Platform::EProgramEnd::NotStarted:
        return PluginScanFailure(SPluginScanResult::EStatus::Unavailable,
                                 std::string("scanner not found: ") + std::strerror(run.code));
    case Platform::EProgramEnd::TimedOut:
        return PluginScanFailure(SPluginScanResult::EStatus::Refused,
                                 "did not answer within " + PluginScanDuration(timeLimitMs));
    case Platform::EProgramEnd::OutputTooLarge:
        return PluginScanFailure(SPluginScanResult::EStatus::Refused, "answered too much");
    case Platform::EProgramEnd::Killed:
        return PluginScanFailure(SPluginScanResult::EStatus::Refused,
                                 "crashed (signal " + std::to_string(run.code) + ")");
    case Platform::EProgramEnd::Exited:
        break;
    }
    return ReadPluginScanAnswer(mode, format, run.output, run.code);
}

} // namespace

CPluginScanner& CPluginScanner::Get() {
    static CPluginScanner scanner;
    return scanner;
}

std::string CPluginScanner::GetProgram() {
    const char* named = std::getenv(kPluginScanProgramVariable);
    // An empty variable counts as unset. A named program is returned untested; RunPluginScan
    // checks that it can be executed.
    if (named != nullptr && *named != '\0')
        return named;
    const System::CModule module;
    // A library that knows no folder of its own has no program to run beside it.
    if (std::strchr(module.GetPath(), '/') == nullptr)
        return {};
    return module.GetPathBeside(kPluginScanProgramName);
}

long long CPluginScanner::GetTimeLimitMs() {
    const char* text = std::getenv(kPluginScanTimeoutVariable);
    if (text == nullptr || *text == '\0')
        return kDefaultTimeLimitMs;
    char* end = nullptr;
    const long long ms = std::strtoll(text, &end, 10);
    // The whole text must be a positive number: "2500" gives 2500, while "5s", "0" and "-1" give
    // the default.
    return end != nullptr && *end == '\0' && ms > 0 ? ms : kDefaultTimeLimitMs;
}

SPluginScanResult CPluginScanner::List(const char* format, const char* path) {
    return Scan(EPluginScanMode::List, format, path, {});
}

SPluginScanResult CPluginScanner::Check(const char* format, const char* path, int id) {
    // As the number becomes its decimal text, this form and the string form with "42" share one
    // kept answer for 42.
    return Check(format, path, std::to_string(id));
}

SPluginScanResult CPluginScanner::Check(const char* format, const char* path,
                                        const std::string& id) {
    return Scan(EPluginScanMode::Check, format, path, id);
}

SPluginScanResult CPluginScanner::Try(const char* format, const char* path, int id) {
    return Try(format, path, std::to_string(id));
}

SPluginScanResult CPluginScanner::Try(const char* format, const char* path, const std::string& id) {
    return Scan(EPluginScanMode::Try, format, path, id);
}

SPluginScanResult CPluginScanner::Scan(EPluginScanMode mode, const char* format, const char* path,
                                       const std::string& id) {
    // The key describes the file as it was before the run. If the file changes while the child
    // runs, the result is stored under the old state and the next query asks again.
    SPluginScanKey key;
    int error = 0;
    // A file that cannot be statted is answered without storing anything, so one that appears
    // later is asked normally.
    if (!StatPluginScanFile(path, key.file, error))
        return PluginScanFailure(SPluginScanResult::EStatus::NotAPlugin,
                                 std::string("not a plug-in: cannot be loaded: ") +
                                     std::strerror(error));
    key.mode = static_cast<int>(mode);
    // A null format becomes an empty one, which RunPluginScan answers with Unavailable.
    key.format = format != nullptr ? format : "";
    // An identifier passed with List is left out of the key, so it cannot split one listing into
    // several entries.
    if (mode != EPluginScanMode::List)
        key.id = id;
    SPluginScanState& state = PluginScanState();
    {
        const std::lock_guard lock(state.mutex);
        // Refusals come first because an answer kept before the refusal, such as a finished List,
        // may still be in the other map.
        const auto refused = state.refused.find(key.file);
        if (refused != state.refused.end())
            return PluginScanFailure(SPluginScanResult::EStatus::Refused, refused->second);
        const auto kept = state.kept.find(key);
        if (kept != state.kept.end())
            return kept->second;
    }
    SPluginScanResult result = RunPluginScan(mode, key.format.c_str(), path, key.id);
    // Without a program nothing was learnt about the library: a program installed later is asked.
    if (result.status == SPluginScanResult::EStatus::Unavailable)
        return result;
    // The lock was free during the run, so another thread may have asked the same question and
    // stored its result. emplace then keeps that earlier entry, and this caller still gets the
    // result of its own run.
    const std::lock_guard lock(state.mutex);
    if (result.status == SPluginScanResult::EStatus::Refused) {
        state.refused.emplace(key.file, result.reason);
    } else {
        // The whole map is dropped at the bound, which costs only repeated runs. Refusals live in
        // their own map and survive, so a library that crashed is not started again.
        if (state.kept.size() >= kMaxKeptPluginScans)
            state.kept.clear();
        state.kept.emplace(key, result);
    }
    return result;
}

// Only looks up and never starts a child: a file not asked about yet, or one that cannot be
// statted, gives false and leaves the reason untouched.
bool CPluginScanner::IsRefused(const char* path, std::string* reason) {
    SPluginScanFile file;
    int error = 0;
    if (!StatPluginScanFile(path, file, error))
        return false;
    SPluginScanState& state = PluginScanState();
    const std::lock_guard lock(state.mutex);
    const auto refused = state.refused.find(file);
    if (refused == state.refused.end())
        return false;
    if (reason != nullptr)
        *reason = refused->second;
    return true;
}

unsigned long long CPluginScanner::GetRunCount() const {
    return PluginScanState().runs.load();
}

// The run count goes on from where it was. A query whose child is still running stores its result
// after this call, so the maps stay empty only if no query is under way.
void CPluginScanner::Forget() {
    SPluginScanState& state = PluginScanState();
    const std::lock_guard lock(state.mutex);
    state.kept.clear();
    state.refused.clear();
}

} // namespace Tovik::Audio::PluginHost
