#include "scripting/check/ScriptCheck.h"

#include "core/files/Module.h"
#include "system/Clock.h"
#include "system/Process.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <signal.h>
#include <sstream>
#include <unordered_map>

namespace Tovik::AngelScriptEngine {
namespace {

constexpr const char* kScriptCheckProgramName = "tovik-script-check";
// A render script that evaluates a new text every frame must not grow the cache without end:
// past this many answers it starts again.
constexpr std::size_t kMaxKeptScriptChecks = 8192;

std::uint64_t HashCheckText(std::uint64_t hash, const std::string& text) {
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // The length ends every part, so that two splits of one text hash apart.
    hash ^= text.size();
    hash *= 1099511628211ull;
    return hash;
}

constexpr std::uint64_t kCheckHashStart = 14695981039346656037ull;

} // namespace

std::uint64_t HashScriptCheckConfig(const std::string& config) {
    return HashCheckText(kCheckHashStart, config);
}

std::uint64_t HashScriptCheckSections(const SScriptCheckRequest& request) {
    std::uint64_t hash = kCheckHashStart;
    for (const SScriptCheckSection& section : request.sections) {
        hash = HashCheckText(hash, section.isFile ? "f" : "c");
        hash = HashCheckText(hash, section.name);
        hash = HashCheckText(hash, section.text);
        hash = HashCheckText(hash, std::to_string(section.lineOffset));
    }
    for (const auto& [path, text] : request.files) {
        hash = HashCheckText(hash, path);
        hash = HashCheckText(hash, text);
    }
    for (const auto& [from, path] : request.includes) {
        hash = HashCheckText(hash, from.first);
        hash = HashCheckText(hash, from.second);
        hash = HashCheckText(hash, path);
    }
    return hash;
}

namespace {

struct SScriptCheckState {
    std::mutex mutex;
    std::string program; // empty: the default
    std::unordered_map<std::string, SScriptCheckOutcome> kept;
    std::atomic<unsigned long long> runs{0};
    // The sessions open, and the program kept for the next run while any is.
    int sessions = 0;
    std::unique_ptr<Platform::CKeptProgram> keptChecker;
    std::string keptCheckerPath;
};

SScriptCheckState& CheckState() {
    static SScriptCheckState state;
    return state;
}

std::string DefaultScriptCheckProgram() {
    return System::CModule(nullptr).GetPathBeside(kScriptCheckProgramName);
}

// The key of one unit: the configuration's and the sections' hashes, then the unit itself whole.
std::string CheckUnitKey(std::uint64_t configHash, std::uint64_t sectionsHash,
                         const SScriptCheckUnit& unit) {
    std::string key;
    key.reserve(unit.text.size() + unit.section.size() + 48);
    key.append(reinterpret_cast<const char*>(&configHash), sizeof configHash);
    key.append(reinterpret_cast<const char*>(&sectionsHash), sizeof sectionsHash);
    key += unit.isBuild ? 'b' : 'f';
    key += std::to_string(unit.lineOffset);
    key += '\0';
    key += unit.section;
    key += '\0';
    key += unit.text;
    return key;
}

// The line of the program's standard error that tells why it stopped: the library's assertion
// where there is one, else the last line.
std::string ScriptCheckStopReason(const std::string& errors) {
    std::istringstream lines(errors);
    std::string line;
    std::string last;
    std::string assertion;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        last = line;
        if (assertion.empty() && line.find("Assertion") != std::string::npos)
            assertion = line;
    }
    std::string reason = assertion.empty() ? last : assertion;
    if (reason.size() > 512)
        reason.resize(512);
    return reason;
}

SScriptCheckOutcome UnavailableScriptCheck(const std::string& program, const std::string& why) {
    SScriptCheckOutcome outcome;
    outcome.kind = SScriptCheckOutcome::EKind::Unavailable;
    outcome.detail = "the script check program '" + program + "' " + why;
    return outcome;
}

// A program for a run: the kept one when it runs idle for the same path, else a new one (a run
// of the program counted).
std::unique_ptr<Platform::CKeptProgram> TakeScriptChecker(const std::string& program, int& error) {
    SScriptCheckState& state = CheckState();
    std::unique_ptr<Platform::CKeptProgram> checker;
    {
        const std::lock_guard lock(state.mutex);
        if (state.keptChecker && state.keptCheckerPath == program)
            checker = std::move(state.keptChecker);
    }
    if (checker && checker->IsIdle())
        return checker;
    checker = std::make_unique<Platform::CKeptProgram>();
    state.runs.fetch_add(1);
    if (!checker->Start({program, "-"}, error))
        return nullptr;
    return checker;
}

// Keeps a program that answered a whole request with nothing more for the next run, while a
// session is open; any other ends here.
void KeepScriptChecker(std::unique_ptr<Platform::CKeptProgram> checker,
                       const std::string& program) {
    SScriptCheckState& state = CheckState();
    {
        const std::lock_guard lock(state.mutex);
        if (state.sessions > 0 && !state.keptChecker) {
            state.keptChecker = std::move(checker);
            state.keptCheckerPath = program;
        }
    }
}

bool IsScriptCheckSessionOpen() {
    SScriptCheckState& state = CheckState();
    const std::lock_guard lock(state.mutex);
    return state.sessions > 0;
}

// Whether the program raises the signal itself: an assertion or a failed allocation aborts it, a
// text that overflows its stack or breaks the library faults it, and its limits end it. Any
// other came from outside.
bool IsSignalOfTheProgram(int signal) {
    for (const int own :
         {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ})
        if (signal == own)
            return true;
    return false;
}

// One run of the program over the units; answers as many outcomes as it answered lines, then
// one for the unit it stopped on when it ended early (or fills all with why it did not run).
std::vector<SScriptCheckOutcome> RunScriptCheck(const std::string& program,
                                                const SScriptCheckRequest& request,
                                                const Platform::SProgramTimeLimits& limits,
                                                long long& workMs) {
    workMs = 0;
    std::vector<SScriptCheckOutcome> outcomes;
    int error = 0;
    std::unique_ptr<Platform::CKeptProgram> checker = TakeScriptChecker(program, error);
    if (!checker) {
        outcomes.assign(request.units.size(),
                        UnavailableScriptCheck(program, std::string("could not start: ") +
                                                            std::strerror(error)));
        return outcomes;
    }
    std::ostringstream stream;
    WriteScriptCheckRequest(request, stream);
    const std::size_t units = request.units.size();
    // Without a session the program's input ends with the request, and the program with it.
    const bool last = !IsScriptCheckSessionOpen();
    Platform::SProgramResult result;
    const bool answered = checker->Ask(
        stream.str(), last,
        [units](const std::string& output) {
            return static_cast<std::size_t>(std::count(output.begin(), output.end(), '\n')) >=
                   units;
        },
        kScriptCheckOutputLimit, limits, result);
    workMs = result.workMs;
    std::istringstream lines(result.output);
    std::string line;
    while (outcomes.size() < units && std::getline(lines, line)) {
        SScriptCheckOutcome outcome;
        if (line == kScriptCheckCompiled)
            outcome.kind = SScriptCheckOutcome::EKind::Compiled;
        else if (line == kScriptCheckFailed)
            outcome.kind = SScriptCheckOutcome::EKind::Failed;
        else
            break;
        outcomes.push_back(outcome);
    }
    if (outcomes.size() == units) {
        // Only a program that answered exactly the request is asked again: anything more would
        // be read as the next request's answers.
        if (answered && !last && lines.peek() == std::char_traits<char>::eof())
            KeepScriptChecker(std::move(checker), program);
        return outcomes;
    }
    // The program ended before it answered this unit: the unit stopped it. An exit without a
    // signal that answered nothing is a program that could not work (a request it refused).
    SScriptCheckOutcome stopped;
    stopped.kind = SScriptCheckOutcome::EKind::Stopped;
    switch (result.end) {
    case Platform::EProgramEnd::TimedOut: {
        const bool workedOut = limits.workMs >= 0 && result.workMs >= limits.workMs;
        stopped = TimedOutScriptCheck(workedOut ? limits.workMs : limits.waitMs);
        stopped.workedOut = workedOut;
        break;
    }
    case Platform::EProgramEnd::OutputTooLarge:
        stopped.detail = "too much output";
        break;
    case Platform::EProgramEnd::Killed:
        stopped.detail = ScriptCheckStopReason(result.errors);
        if (stopped.detail.empty())
            stopped.detail = "signal " + std::to_string(result.code);
        stopped.killedFromOutside = !IsSignalOfTheProgram(result.code);
        break;
    default:
        stopped.detail = ScriptCheckStopReason(result.errors);
        if (stopped.detail.empty())
            stopped.detail = "exit code " + std::to_string(result.code);
        break;
    }
    outcomes.push_back(stopped);
    return outcomes;
}

} // namespace

std::vector<SScriptCheckOutcome> CheckScriptUnits(const std::string& config,
                                                  std::uint64_t configHash,
                                                  const SScriptCheckRequest& module,
                                                  std::uint64_t sectionsHash,
                                                  const std::vector<SScriptCheckUnit>& units,
                                                  const Platform::SProgramTimeLimits& limits) {
    SScriptCheckState& state = CheckState();
    std::vector<SScriptCheckOutcome> outcomes(units.size());
    std::vector<std::string> keys(units.size());
    std::vector<std::size_t> pending;
    std::string program;
    {
        const std::lock_guard lock(state.mutex);
        for (std::size_t i = 0; i < units.size(); ++i) {
            keys[i] = CheckUnitKey(configHash, sectionsHash, units[i]);
            const auto kept = state.kept.find(keys[i]);
            if (kept != state.kept.end())
                outcomes[i] = kept->second;
            else
                pending.push_back(i);
        }
        if (pending.empty())
            return outcomes;
        program = state.program.empty() ? DefaultScriptCheckProgram() : state.program;
    }
    // The limits hold for the whole answer, however many runs it takes: a unit that stops the
    // program must not grant the units after it the whole limit again.
    const System::IClock& clock = System::GetSteadyClock();
    const long long perMs = std::max(clock.GetFrequency() / 1000, 1ll);
    const long long deadline = clock.GetCounter() + std::max(limits.waitMs, 0ll) * perMs;
    long long workLeftMs = limits.workMs;
    // A fragment's unit is answered only after the build it compiles against: the build units
    // travel again with every run.
    bool askedAgain = false;
    while (!pending.empty()) {
        const long long timeLeft = deadline - clock.GetCounter();
        if (timeLeft <= 0 || (limits.workMs >= 0 && workLeftMs <= 0)) {
            const bool workedOut = timeLeft > 0;
            for (const std::size_t unit : pending) {
                outcomes[unit] = TimedOutScriptCheck(workedOut ? limits.workMs : limits.waitMs);
                outcomes[unit].workedOut = workedOut;
            }
            break;
        }
        Platform::SProgramTimeLimits runLimits;
        runLimits.waitMs = std::min(limits.waitMs, (timeLeft + perMs - 1) / perMs);
        runLimits.workMs = workLeftMs;
        SScriptCheckRequest run;
        run.config = config;
        run.sections = module.sections;
        run.files = module.files;
        run.includes = module.includes;
        std::vector<std::size_t> asked;
        for (std::size_t i = 0; i < units.size(); ++i) {
            const bool isPending = std::find(pending.begin(), pending.end(), i) != pending.end();
            if (isPending || units[i].isBuild) {
                run.units.push_back(units[i]);
                asked.push_back(i);
            }
        }
        long long workMs = 0;
        const std::vector<SScriptCheckOutcome> answers =
            RunScriptCheck(program, run, runLimits, workMs);
        if (workLeftMs >= 0)
            workLeftMs -= workMs;
        // A program killed from outside stopped on no text: the unit it was on is asked again,
        // once per check.
        const bool askAgain = !askedAgain && !answers.empty() && answers.back().killedFromOutside;
        askedAgain = askedAgain || askAgain;
        const std::size_t answered = askAgain ? answers.size() - 1 : answers.size();
        std::vector<std::size_t> left;
        const std::lock_guard lock(state.mutex);
        for (std::size_t j = 0; j < asked.size(); ++j) {
            const std::size_t unit = asked[j];
            const bool isPending = std::find(pending.begin(), pending.end(), unit) != pending.end();
            if (j >= answered) {
                if (isPending)
                    left.push_back(unit);
                continue;
            }
            if (!isPending)
                continue;
            outcomes[unit] = answers[j];
            // What did not reach the program is asked again next time, and so is a text that was on
            // when the program was killed from outside, or that ran out of time other than by
            // working the check's whole own limit (a wait, or a run's shorter time).
            if (answers[j].kind == SScriptCheckOutcome::EKind::Unavailable ||
                (answers[j].timedOut &&
                 !(answers[j].workedOut && runLimits.workMs >= kScriptCheckTimeLimitMs)) ||
                answers[j].killedFromOutside)
                continue;
            if (state.kept.size() >= kMaxKeptScriptChecks)
                state.kept.clear();
            state.kept[keys[unit]] = answers[j];
        }
        // A build that stopped the program leaves nothing to compile against: the fragments
        // after it stop with it.
        if (!askAgain && !answers.empty() &&
            answers.back().kind == SScriptCheckOutcome::EKind::Stopped &&
            units[asked[answers.size() - 1]].isBuild) {
            for (const std::size_t unit : left)
                outcomes[unit] = answers.back();
            left.clear();
        }
        if (!answers.empty() && answers.back().kind == SScriptCheckOutcome::EKind::Unavailable)
            left.clear();
        pending = std::move(left);
    }
    return outcomes;
}

SScriptCheckOutcome TimedOutScriptCheck(long long timeLimitMs) {
    SScriptCheckOutcome outcome;
    outcome.kind = SScriptCheckOutcome::EKind::Stopped;
    outcome.detail = "no answer within " + std::to_string(timeLimitMs) + " ms";
    outcome.timedOut = true;
    return outcome;
}

void SetScriptCheckProgram(const std::string& path) {
    SScriptCheckState& state = CheckState();
    const std::lock_guard lock(state.mutex);
    state.program = path;
}

std::string GetScriptCheckProgram() {
    SScriptCheckState& state = CheckState();
    {
        const std::lock_guard lock(state.mutex);
        if (!state.program.empty())
            return state.program;
    }
    return DefaultScriptCheckProgram();
}

unsigned long long GetScriptCheckRunCount() {
    return CheckState().runs.load();
}

void BeginScriptCheckSession() noexcept {
    SScriptCheckState& state = CheckState();
    const std::lock_guard lock(state.mutex);
    ++state.sessions;
}

void EndScriptCheckSession() noexcept {
    SScriptCheckState& state = CheckState();
    std::unique_ptr<Platform::CKeptProgram> ended;
    {
        const std::lock_guard lock(state.mutex);
        if (--state.sessions == 0)
            ended = std::move(state.keptChecker);
    }
}

void ClearScriptCheckCache() {
    SScriptCheckState& state = CheckState();
    const std::lock_guard lock(state.mutex);
    state.kept.clear();
}

} // namespace Tovik::AngelScriptEngine
