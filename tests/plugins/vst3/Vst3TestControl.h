#pragma once

// What the tests and the VST3-shaped test modules share: the modules' class identifiers and
// parameters, the control function every test module exports for the tests (the host code never
// calls it) and the record of the module calls that the hosting test executable exports.

#include "vst/vst3/Controller.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Tovik::Testing::Vst3 {

using Steinberg::int32;
using Steinberg::Vst::ParamID;

// The gain module: its component class and its separate edit controller class.
inline constexpr Steinberg::TUID kGainComponentClassId =
    TOVIK_VST3_UID(0x54764733, 0x00000001, 0x8000C0DE, 0x0000A001);
inline constexpr Steinberg::TUID kGainControllerClassId =
    TOVIK_VST3_UID(0x54764733, 0x00000002, 0x8000C0DE, 0x0000A002);
// The class with 1,000 parameters (for the figures): the gain component with a controller of
// 1,000 continuous automatable parameters, ids 0 to 999, plain values equal to normalized ones.
inline constexpr Steinberg::TUID kWideComponentClassId =
    TOVIK_VST3_UID(0x54764733, 0x00000003, 0x8000C0DE, 0x0000A003);
inline constexpr Steinberg::TUID kWideControllerClassId =
    TOVIK_VST3_UID(0x54764733, 0x00000004, 0x8000C0DE, 0x0000A004);
inline constexpr int32 kWideParamCount = 1000;
// A single-component class: its component is its own edit controller (no parameters, one stereo
// bus each way passed through, a state of its own).
inline constexpr Steinberg::TUID kSingleClassId =
    TOVIK_VST3_UID(0x54764733, 0x00000005, 0x8000C0DE, 0x0000A005);
inline constexpr char kSingleName[] = "Tovik VST3 Single";
// The gain module's classes (the gain-only module offers the first two alone).
inline constexpr int32 kGainModuleClassCount = 5;
inline constexpr int32 kGainOnlyModuleClassCount = 2;
// The gain controller's editor view: its size until it is told another.
inline constexpr int32 kGainViewWidth = 400;
inline constexpr int32 kGainViewHeight = 300;
inline constexpr char kGainName[] = "Tovik VST3 Gain";
inline constexpr char kWideName[] = "Tovik VST3 Wide";
inline constexpr char kGainControllerName[] = "Tovik VST3 Gain Controller";
inline constexpr char kGainSubCategories[] = "Fx|Dynamics";
inline constexpr char kTestVendor[] = "Tovik Test Plug-ins";

// The gain module's parameters, in the controller's order. Gain and Bypass are automatable, so
// the exposed count is that of the parameters up to Program; Meter, after the last automatable
// one, is not exposed.
enum EGainParam : ParamID {
    kGainParam = 100,    // dB, -60 .. +12, continuous
    kModeParam = 101,    // not automatable, 5 named values (step count 4)
    kBypassParam = 102,  // kIsBypass, step count 1
    kProgramParam = 103, // kIsProgramChange of the root unit, one value per program
    kMeterParam = 104,   // read-only dB, not automatable
};
inline constexpr int32 kGainParamCount = 5;
inline constexpr Steinberg::Vst::ProgramListID kGainProgramListId = 1;
inline constexpr const char* kGainProgramNames[] = {"Quiet", "Unity", "Loud"};
inline constexpr const char* kGainModeNames[] = {"Clean", "Warm", "Hot", "Fuzz", "Broken"};
inline constexpr double kGainMinDb = -60.0;
inline constexpr double kGainRangeDb = 72.0;

// The window functions the gain view makes its child window with. The modules link no framework
// library (a second copy would hold a second window system), so the test hands them the window
// system's own functions.
struct SVst3WindowFunctions {
    decltype(&Platform::Win::RegisterClassExA) registerClassExA = nullptr;
    decltype(&Platform::Win::UnregisterClassA) unregisterClassA = nullptr;
    decltype(&Platform::Win::CreateWindowExW) createWindowExW = nullptr;
    decltype(&Platform::Win::DestroyWindow) destroyWindow = nullptr;
    decltype(&Platform::Win::DefWindowProcW) defWindowProcW = nullptr;
    decltype(&Platform::Win::SetWindowPos) setWindowPos = nullptr;
};

inline SVst3WindowFunctions Vst3WindowSystemFunctions() {
    namespace Win = Platform::Win;
    return {&Win::RegisterClassExA, &Win::UnregisterClassA, &Win::CreateWindowExW,
            &Win::DestroyWindow,    &Win::DefWindowProcW,   &Win::SetWindowPos};
}

// Commands of the control function (command, value, ptr) -> answer.
enum EControl : int32 {
    // ptr: std::vector<std::string>* receiving the calls so far ("object.call arguments");
    // the log is emptied.
    kControlTakeLog = 1,
    // value 1: the controller reports every setParamNormalized to its component handler
    // (performEdit) from inside the call, as an editor that echoes host changes does; 0: not.
    kControlEditInsideSet = 2,
    kControlLiveObjects = 3, // answer: the module's components and controllers not yet deleted
    kControlSetLatency = 4,  // value: the samples getLatencySamples answers from now on
    kControlSetTail = 5,     // value: what getTailSamples answers from now on (as uint32)
    // value 1: nothing is logged (processing then neither allocates nor locks); 0: logging.
    kControlQuiet = 6,
    // value: width << 16 | height the gain view takes while it attaches (0: it keeps its size).
    kControlViewSizeOnAttach = 7,
    // value: width << 16 | height; the live gain view asks its frame for that size from the
    // calling thread. Answer: the frame's result (kInvalidArgument without a view or frame).
    kControlViewResize = 8,
    // value: the gain's new normalized value in thousandths; the live gain view edits the gain
    // as a user would (beginEdit, the controller's own value, performEdit, endEdit). Answer: 1
    // when the view had a handler.
    kControlViewEdit = 9,
    // value 1: the gain component's getState fails from now on; 0: it succeeds.
    kControlFailComponentState = 10,
    // ptr: int32[2] receiving how often the single-component class was initialised and
    // terminated; the counts are reset.
    kControlSingleCalls = 11,
    // The gain controller's program list from now on: value = program count | 0x100 when its
    // names cannot be read | 0x200 when the program-change parameter is described first (index
    // 0, the gain at index 3). 3: as built.
    kControlProgramList = 12,
    // Counts the gain classes report from now on, to stand for a module that lies (-1: the true
    // count): value = what getBusCount answers for audio busses in either direction.
    kControlBusCount = 13,
    // value = what the gain controller's getParameterCount answers (-1: the true count).
    kControlParamCount = 14,
    // value = what the factory's countClasses answers (INTPTR_MIN: the true count).
    kControlClassCount = 15,
    // ptr: const SVst3WindowFunctions*, copied (null forgets them); with them, the gain view
    // makes a child window of its parent while attached and sizes it with the view.
    kControlWindowFunctions = 16,
    // ptr: a call as the log writes it ("component.process", "controller.setParamNormalized
    // 103"): every call whose log line starts so throws from now on, in any class of the module
    // (also calls that are not logged: process, getTailSamples, getParamNormalized,
    // getParamStringByValue and the view's getSize). Null: none throws any more.
    kControlThrowOn = 17,
    kControlThrownCount = 18, // answer: how many calls threw since the last count
    // value: what the gain classes' getParameterCount answers from its second call on, and
    // getBusCount from its fifth (the calls a host checks them with); 0: the true counts.
    kControlRaiseCountsAfterCheck = 19,
    // value: what the gain controller's getState answers from now on, writing nothing, as a
    // controller that keeps no state of its own does (kNotImplemented, as the interface's base
    // controller answers, or kResultFalse); kResultOk (0): it writes its state.
    kControlControllerState = 20,
    // value: what the gain component's getState and setState answer from now on, reading and
    // writing nothing, as a component that keeps no state of its own does (kNotImplemented, the
    // interface's base component's answer); its controller's state then holds the gain and the
    // bypass too. kResultOk (0): as built.
    kControlComponentState = 21,
};

using ControlProc = std::intptr_t (*)(int32 command, std::intptr_t value, void* ptr);
inline constexpr char kControlProcName[] = "TovikVst3TestControl";

// How often the modules' "InitDll" and "ExitDll" ran. The hosting test executable defines and
// exports it under this name; the modules find it with dlsym(RTLD_DEFAULT, ...), so the counts
// outlive every module and the test holds no handle of its own on a module.
struct SModuleCalls {
    std::atomic<int> initDll{0};
    std::atomic<int> exitDll{0};
    // The module's own entry points that throw (EModuleEntry bits; kept here, since a module
    // that is not loaded keeps nothing), and how many times one threw.
    std::atomic<int> throwingEntries{0};
    std::atomic<int> entryThrown{0};
};

enum EModuleEntry : int {
    kEntryInit = 1,           // "InitDll"
    kEntryExit = 2,           // "ExitDll"
    kEntryFactory = 4,        // "GetPluginFactory"
    kEntryClassList = 8,      // the factory's countClasses and getClassInfo
    kEntryFactoryRelease = 16 // the factory's release
};
inline constexpr char kModuleCallsName[] = "TovikVst3TestModuleCalls";

} // namespace Tovik::Testing::Vst3
