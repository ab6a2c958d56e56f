#pragma once

#include "scripting/check/ScriptCheckRequest.h"
#include "system/Process.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tovik::AngelScriptEngine {

// What became of one unit of a check.
struct SScriptCheckOutcome {
    enum class EKind {
        Compiled,    // the program compiled it: the wrapper compiles it too
        Failed,      // the program's compiler refused it: the wrapper's reports why
        Stopped,     // it stopped the program (signal, time-out, no answer): never compiled here
        Unavailable, // no program to ask (missing, or it cannot start): never compiled here
    };
    EKind kind = EKind::Unavailable;
    // Why, for the last two: the program's last line of standard error (its assertion), or what
    // kept the program from starting.
    std::string detail;
    bool timedOut = false;
    // Timed out after the program worked (on the processor) for the whole limit it was given, not
    // after a wait for a program that a busy machine kept from working.
    bool workedOut = false;
    // Stopped by a signal that the program does not raise itself (a kill from outside): no text
    // of it stopped the program, so the answer is never kept, and the unit is asked again once.
    bool killedFromOutside = false;

    bool MayCompile() const { return kind == EKind::Compiled || kind == EKind::Failed; }
};

// The hashes under which answers are kept: of the configuration text, and of a module's
// sections with the files they read and where their includes led.
std::uint64_t HashScriptCheckConfig(const std::string& config);
std::uint64_t HashScriptCheckSections(const SScriptCheckRequest& module);

// Answers each unit, in order, compiled against the configuration and the module's sections
// (module's units are not used): from the process's cache where the same unit was checked against
// the same configuration and sections, else through one run of the check program for the units
// not cached (and a run more for those after a unit that stopped it); a session's kept program
// answers it without a new start. A fragment compiles in the
// module as the build units before it left it. The limits hold for the whole answer, however many
// runs it takes: the program's work (its processor time) and the wait for it. The units the runs
// leave unanswered by then are answered as stopped by a time-out. Thread-safe.
std::vector<SScriptCheckOutcome> CheckScriptUnits(const std::string& config,
                                                  std::uint64_t configHash,
                                                  const SScriptCheckRequest& module,
                                                  std::uint64_t sectionsHash,
                                                  const std::vector<SScriptCheckUnit>& units,
                                                  const Platform::SProgramTimeLimits& limits);
// The work (processor time of the program) a check may take at most: a text that keeps the
// compiler working longer stops it, and that answer is kept.
inline constexpr long long kScriptCheckTimeLimitMs = 5000;
// How long a check outside a timed run waits at most for a program that neither works nor
// answers. On a busy machine the program waits for a processor: the wait is several times its
// work, so that a sound text is not refused for the machine's load.
inline constexpr long long kScriptCheckWaitLimitMs = 4 * kScriptCheckTimeLimitMs;
// The answer to a unit that got no answer within the time limit.
SScriptCheckOutcome TimedOutScriptCheck(long long timeLimitMs);

// The program that checks texts: by default "tovik-script-check" in the folder of the module
// that holds the library's code. A path puts another in its place (tests name a missing one); an
// empty one restores the default. Thread-safe.
void SetScriptCheckProgram(const std::string& path);
std::string GetScriptCheckProgram();
// How many times the program was started in this process (tests and benchmarks count runs).
unsigned long long GetScriptCheckRunCount();

// While a session is open (on any thread; they nest), the program that answered a check is kept
// running and asked again by the next check, so that the texts of one skin load cost one start of
// it rather than one each: the skin load's scope opens one. A program that a text stopped (crash,
// time-out) is never asked again: the texts after that one go to a new program. The kept program
// ends when the last session does.
void BeginScriptCheckSession() noexcept;
void EndScriptCheckSession() noexcept;
// Forgets every kept answer (a benchmark's cold runs).
void ClearScriptCheckCache();

} // namespace Tovik::AngelScriptEngine
