#pragma once

// VST3-shaped modules that misbehave where a host's first contact with a module runs: the gain
// module built once per kind (TOVIK_VST3_HOSTILE names it) into a folder of its own, and loaded
// only by the plug-in scanner program or refused by the adapter's Create, never run by a test
// process where it would crash or hang.

#include <csignal>
#include <unistd.h>

namespace Tovik::Testing::Vst3 {

enum class EVst3Hostile {
    None = 0,
    CrashFactory = 1,     // "GetPluginFactory" crashes
    HangInit = 2,         // "InitDll" never returns
    FalseInit = 3,        // "InitDll" answers false
    NoFactory = 4,        // no "GetPluginFactory"
    NullFactory = 5,      // "GetPluginFactory" answers null
    NoProcessor = 6,      // the component has no IAudioProcessor
    FailInitialize = 7,   // the component's initialize fails
    BadClassCount = 8,    // countClasses answers a negative count
    BadBusCount = 9,      // audio busses beyond any count the host takes
    BadParamCount = 10,   // parameters beyond any count the host takes
    CrashState = 11,      // the component's getState crashes
    HangArrangement = 12, // setBusArrangements never returns
    ThrowFactory = 13     // "GetPluginFactory" throws
};

#ifdef TOVIK_VST3_HOSTILE
inline constexpr EVst3Hostile kVst3Hostile = static_cast<EVst3Hostile>(TOVIK_VST3_HOSTILE);
#else
inline constexpr EVst3Hostile kVst3Hostile = EVst3Hostile::None;
#endif

[[noreturn]] inline void Vst3HostileHang() {
    for (;;)
        sleep(1);
}

[[noreturn]] inline void Vst3HostileCrash() {
    std::raise(SIGSEGV);
    std::abort();
}

} // namespace Tovik::Testing::Vst3
