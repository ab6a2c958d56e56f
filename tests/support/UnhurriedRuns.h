#pragma once

#include <string>

namespace Tovik::Testing {

// The run deadline of a script in a test whose subject is not the deadline (a refusal, a heap
// bound, a teardown): no loaded or instrumented machine reaches it, so that such a test never
// fails for its machine's speed, while a hang still ends at the test program's own time-out.
// A test of a deadline gives its runs a short one and checks that they stopped, not how fast.
inline constexpr long long kUnhurriedRunMs = 10 * 60 * 1000;

// The room a hang guard gives a run past its deadline, where the run ends what it started (a
// command's processes, its threads): a loaded machine that takes seconds to start or end a
// process stays well within it, while a run that waited for a command holding it for
// kUnhurriedRunMs instead of ending it overruns it.
inline constexpr long long kHangGuardRoomMs = kUnhurriedRunMs / 2;

// <text> with every "$HOLD" written as the seconds of kUnhurriedRunMs: what a command sleeps where
// a run must end it (at the run's deadline, the program's limit or a teardown), so that a run that
// waited for it instead overruns its hang guard.
inline std::string WithHeldCommands(std::string text) {
    const std::string seconds = std::to_string(kUnhurriedRunMs / 1000);
    for (auto at = text.find("$HOLD"); at != std::string::npos; at = text.find("$HOLD", at))
        text.replace(at, 5, seconds);
    return text;
}

} // namespace Tovik::Testing
