/*
 * Forms the common body of the test effects: an AEffect whose function pointers lead to static
 * procedures, which find the C++ object through the effect's object field. A dispatcher call is
 * logged, may throw on request, and then goes to the virtual Dispatch; processReplacing likewise
 * ends in the virtual Process. Tests steer all this through TovikVst2TestControl, which keeps
 * library-wide settings in globals under their own locks and passes other commands to the effect's
 * Control. Settings for the next effect wait in the globals until HandOut takes them, and some
 * wait further until effOpen. An effect lives from its creation until effClose deletes it.
 */
#include "plugins/vst2/TestEffect.h"

#include "win/Messages.h"
#include "win/Styles.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace Tovik::Testing::Vst2 {
namespace {

namespace Win = Platform::Win;

// The window functions the tests handed over, and how many editors use the window class.
std::mutex g_windowMutex;
// Table and flag change together under the mutex. While g_hasWindow is false the table is a
// default one and OpenEditor refuses before it calls anything in it.
SWindowFunctions g_window;
bool g_hasWindow = false;
int g_editorCount = 0;
// kControlNextCount: the field and its value for the next effect handed out (-1: none).
std::mutex g_nextCountMutex;
// -1 needs no test of its own where it is used, because SetCount ignores a field outside 0 to 3.
int g_nextCountField = -1;
VstInt32 g_nextCountValue = 0;
// kControlNextNullFunction: the function the next effect handed out lacks (-1: none).
int g_nextNullFunction = -1;
// kControlNextIdentity: the texts for the next effect handed out (empty: its own).
std::string g_nextIdentity[3];
// kControlNextAtOpen and kControlNextThrow.
bool g_nextAtOpen = false;
// -1 is none, 0 makes ThrowIfAsked throw, 1 makes the effect throw at effOpen, and 2 makes it
// throw at effGetVendorString. Whoever acts on the value sets it back to -1, so it serves once.
int g_nextThrow = -1;
std::atomic<int> g_thrown{0}; // kControlThrowOn's throws since kControlThrownCount

// kControlCallBackAfterClose: the opcode the late call makes (0: none armed), the closed effect
// it makes it with (freed by then, as plug-ins on the usual base class free theirs), and the
// thread waiting to make it.
std::mutex g_lateMutex;
std::condition_variable g_lateRelease;
VstInt32 g_lateOpcode = 0;
bool g_lateReleased = false;
AEffect* g_lateEffect = nullptr;
VstIntPtr g_lateAnswer = -1;
std::thread g_lateThread;

// Leaves the late caller behind the effect that closes now, when one is armed.
void LeaveLateCaller(AEffect* effect, audioMasterCallback host) {
    const std::lock_guard lock(g_lateMutex);
    // One late caller at a time: until ReleaseLateCaller joins the thread it stays joinable, and
    // assigning a new thread over a joinable one would end the process.
    if (g_lateOpcode == 0 || g_lateThread.joinable())
        return;
    g_lateEffect = effect;
    g_lateReleased = false;
    g_lateAnswer = -1;
    // The exchange runs here, under the lock, so the closing effect uses up the armed opcode and
    // the next close leaves no caller. The new thread cannot pass its own lock until this function
    // returns.
    g_lateThread = std::thread([host, opcode = std::exchange(g_lateOpcode, 0)] {
        std::unique_lock lock(g_lateMutex);
        g_lateRelease.wait(lock, [] { return g_lateReleased; });
        // The host is called without the lock, so whatever it does in the call cannot block on
        // g_lateMutex.
        lock.unlock();
        const VstIntPtr answer = host(g_lateEffect, opcode, 0, 0, nullptr, 0.0f);
        lock.lock();
        g_lateAnswer = answer;
    });
}

// Lets the waiting thread make its call, waits for it to finish, and gives the host's answer; -1
// when no caller waits. The join also makes the thread slot free for another late caller.
VstIntPtr ReleaseLateCaller() {
    {
        // This lock must end before the join: the thread needs the mutex to wake from its wait and
        // again to store the answer, so holding it would deadlock.
        const std::lock_guard lock(g_lateMutex);
        if (!g_lateThread.joinable())
            return -1;
        g_lateReleased = true;
    }
    g_lateRelease.notify_all();
    g_lateThread.join();
    const std::lock_guard lock(g_lateMutex);
    return g_lateAnswer;
}

// Sets a count: 0 numInputs, 1 numOutputs, 2 numParams, 3 numPrograms (others: nothing).
void SetCount(AEffect& effect, int field, VstInt32 value) {
    VstInt32* counts[] = {&effect.numInputs, &effect.numOutputs, &effect.numParams,
                          &effect.numPrograms};
    if (field >= 0 && field < 4)
        *counts[field] = value;
}
constexpr char kEditorClass[] = "TovikVst2TestEditor";
constexpr char16_t kEditorClassW[] = u"TovikVst2TestEditor";
// Texts are handed out whole (names the tests set may be long or not valid UTF-8, for the host to
// repair), up to what the host's buffers hold: 96 bytes for program names, 256 for parameters.
constexpr std::size_t kProgramNameSize = 96;
constexpr std::size_t kParameterTextSize = 256;
// Enough room that the calls of many blocks are logged without allocating on the audio thread.
constexpr std::size_t kLogReserve = 4096;

// Gives a copy, so that callers use the functions with the lock released. It must not be called
// with g_windowMutex held, since the mutex is not recursive.
SWindowFunctions WindowFunctions() {
    std::lock_guard lock(g_windowMutex);
    return g_window;
}

// Paints the editor in one colour and logs the paint with the effect that owns the window; other
// messages get the default handling.
Win::LRESULT EditorProc(Win::HWND hwnd, Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam) {
    const SWindowFunctions window = WindowFunctions();
    if (message == Win::WM_PAINT) {
        Win::PAINTSTRUCT paint{};
        if (Win::HDC dc = window.beginPaint(hwnd, &paint)) {
            Win::HBRUSH brush = window.createSolidBrush(kEditorColour);
            window.fillRect(dc, &paint.rcPaint, brush);
            // A brush is made for each paint, so it has to be deleted here or every repaint would
            // leak a GDI object.
            window.deleteObject(brush);
        }
        window.endPaint(hwnd, &paint);
        auto* effect =
            reinterpret_cast<AEffect*>(window.getWindowLongPtrW(hwnd, Win::GWLP_USERDATA));
        // The user data is still zero until OpenEditor sets it after creation; Of then gives null
        // and the paint goes unlogged.
        if (CTestEffect* owner = CTestEffect::Of(effect))
            owner->LogEditorPaint();
        return 0;
    }
    return window.defWindowProcW(hwnd, message, wParam, lParam);
}

// Holds the log while a call is entered or taken: a spin of its own, so that the audio thread's
// entries neither block in the system nor show up as lock calls of the host.
class CSpinGuard {
public:
    explicit CSpinGuard(std::atomic_flag& flag) noexcept
        : m_flag(flag) {
        // The acquire here pairs with the release in the destructor, so the next holder sees the
        // log as the last one left it.
        while (m_flag.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~CSpinGuard() { m_flag.clear(std::memory_order_release); }
    CSpinGuard(const CSpinGuard&) = delete;
    CSpinGuard& operator=(const CSpinGuard&) = delete;

private:
    std::atomic_flag& m_flag;
};

} // namespace

// Copies the text and ends it with a zero only if there is room. With size 32, a text of 31 bytes
// gets its zero at index 31, while one of 32 bytes or more fills the buffer and has none.
void FillText(const std::string& text, void* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0)
        return;
    const std::size_t count = std::min(text.size(), size);
    std::memcpy(buffer, text.data(), count);
    if (count < size)
        static_cast<char*>(buffer)[count] = '\0';
}

// Unlike FillText this always ends the text, cutting it to size - 1 bytes: with size 64, at most
// 63 bytes and the zero.
void CopyText(const std::string& text, void* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0)
        return;
    const std::size_t count = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    static_cast<char*>(buffer)[count] = '\0';
}

CTestEffect::CTestEffect(audioMasterCallback host, VstInt32 uniqueID, VstInt32 inputs,
                         VstInt32 outputs, VstInt32 flags)
    : m_host(host) {
    m_effect.dispatcher = &DispatcherProc;
    m_effect.setParameter = &SetParameterProc;
    m_effect.getParameter = &GetParameterProc;
    m_effect.processReplacing = &ProcessReplacingProc;
    m_effect.numInputs = inputs;
    m_effect.numOutputs = outputs;
    m_effect.flags = flags;
    m_effect.uniqueID = uniqueID;
    m_effect.version = 1000;
    // Of reads this back, and the static procedures depend on it to reach the object from the bare
    // AEffect pointer the host passes.
    m_effect.object = this;
    m_log.reserve(kLogReserve);
}

CTestEffect::~CTestEffect() {
    // The flood thread uses this object and its AEffect, so it is stopped and joined before any
    // member goes. Destroying a thread that is still joinable would end the process.
    FloodGestures(0, 0);
    CloseEditor();
}

// Null for a null effect and for one whose object field is null; callers test for it instead of
// testing the effect.
CTestEffect* CTestEffect::Of(AEffect* effect) noexcept {
    return effect != nullptr ? static_cast<CTestEffect*>(effect->object) : nullptr;
}

// Replaces names and programs together. Each program is cut or padded with 0 to one value per
// name, so a program given {0.5} for two names holds {0.5, 0}; Parameter indexes the values on
// that basis. Labels and displays start empty, and an empty display means the value is shown as a
// number.
void CTestEffect::SetParameters(std::vector<std::string> names, std::vector<SProgram> programs) {
    m_parameterNames = std::move(names);
    m_programs = std::move(programs);
    m_parameterLabels.assign(m_parameterNames.size(), std::string());
    m_parameterDisplays.assign(m_parameterNames.size(), std::string());
    for (SProgram& program : m_programs)
        program.values.resize(m_parameterNames.size(), 0.0f);
    m_effect.numParams = static_cast<VstInt32>(m_parameterNames.size());
    m_effect.numPrograms = static_cast<VstInt32>(m_programs.size());
}

// Values belong to the current program, so changing the program changes all parameters at once.
// Without programs, or with an index outside numParams, the answer is 0.
float CTestEffect::Parameter(int index) const {
    if (m_programs.empty() || index < 0 || index >= m_effect.numParams)
        return 0.0f;
    return m_programs[static_cast<std::size_t>(m_program)].values[static_cast<std::size_t>(index)];
}

// Calls the host on behalf of this effect, or gives 0 when the effect was made without a callback.
// The cast is there because the callback takes a non-const effect while const methods may call it
// too.
VstIntPtr CTestEffect::Host(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                            float opt) const {
    return m_host != nullptr
               ? m_host(const_cast<AEffect*>(&m_effect), opcode, index, value, ptr, opt)
               : 0;
}

// Quiet mode drops the entry before the spin flag is touched. The entry is built by the caller, so
// the flag is held only for the push.
void CTestEffect::Log(SCall call) {
    if (m_quiet.load())
        return;
    CSpinGuard guard(m_logFlag);
    m_log.push_back(std::move(call));
}

void CTestEffect::LogEditorPaint() {
    SCall call;
    call.opcode = kCallEditorPaint;
    Log(std::move(call));
}

// The default handling of dispatcher calls. Derived effects override it, take the opcodes they
// treat differently and pass the rest here; unknown opcodes give 0.
VstIntPtr CTestEffect::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt) {
    const bool validParameter = index >= 0 && index < m_effect.numParams;
    switch (opcode) {
    case effSetProgram:
        // A program number outside the range leaves the current program as it was, and the caller
        // gets the same 0 either way.
        if (value >= 0 && value < m_effect.numPrograms)
            m_program = static_cast<int>(value);
        return 0;
    case effGetProgram:
        return m_program;
    case effSetProgramName:
        if (ptr != nullptr && !m_programs.empty())
            m_programs[static_cast<std::size_t>(m_program)].name = static_cast<const char*>(ptr);
        return 0;
    case effGetProgramName:
        CopyText(m_programs.empty() ? std::string()
                                    : m_programs[static_cast<std::size_t>(m_program)].name,
                 ptr, kProgramNameSize);
        return 0;
    case effGetProgramNameIndexed:
        if (index < 0 || index >= m_effect.numPrograms)
            return 0;
        CopyText(m_programs[static_cast<std::size_t>(index)].name, ptr, kProgramNameSize);
        return 1;
    case effGetParamName:
        // An invalid index leaves the host's buffer untouched here, whereas the label case below
        // writes an empty text.
        if (validParameter)
            FillText(m_parameterNames[static_cast<std::size_t>(index)], ptr, kParameterTextSize);
        return 0;
    case effGetParamLabel:
        FillText(validParameter ? m_parameterLabels[static_cast<std::size_t>(index)] : "", ptr,
                 kParameterTextSize);
        return 0;
    case effGetParamDisplay: {
        // A display text set by a test wins over the value. Without one the value is printed with
        // three decimals, so 0.5 gives "0.500", and an invalid index gives "0.000".
        if (validParameter && !m_parameterDisplays[static_cast<std::size_t>(index)].empty()) {
            FillText(m_parameterDisplays[static_cast<std::size_t>(index)], ptr, kParameterTextSize);
            return 0;
        }
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(Parameter(index)));
        CopyText(text, ptr, kParameterTextSize);
        return 0;
    }
    case effString2Parameter:
        if (!validParameter || ptr == nullptr)
            return 0;
        // Refusing also empties the host's text, so the buffer no longer holds what was passed in.
        if (m_refuseTexts) {
            static_cast<char*>(ptr)[0] = '\0';
            return 0;
        }
        // Goes through the same procedure as a host's setParameter, so the change gets a log entry
        // of its own after the dispatcher's, and a throw set for setParameter strikes here too. A
        // text that is no number reads as 0.
        SetParameterProc(&m_effect, index, std::strtof(static_cast<const char*>(ptr), nullptr));
        return 1;
    case effGetEffectName:
        FillText(m_name, ptr, 32);
        return 1;
    case effGetVendorString:
        FillText(m_vendor, ptr, 64);
        return 1;
    case effGetProductString:
        FillText(m_product, ptr, 64);
        return 1;
    case effGetPlugCategory:
        return m_category;
    case effVendorSpecific: {
        // The index names the opcode being extended, and an answer of 0 means the extension is
        // off. For a display, opt 0.5 becomes "V5.0"; the other way, the text "5" becomes "0.5".
        if (m_extensionAnswer == 0 || ptr == nullptr)
            return 0;
        // The result is built apart because ptr is both the input text and the output buffer.
        char text[64];
        if (index == effGetParamDisplay)
            std::snprintf(text, sizeof text, "V%.1f", static_cast<double>(opt) * 10.0);
        else if (index == effString2Parameter)
            std::snprintf(text, sizeof text, "%g",
                          std::strtod(static_cast<const char*>(ptr), nullptr) / 10.0);
        else
            return 0;
        CopyText(text, ptr, kParameterTextSize);
        return m_extensionAnswer;
    }
    case effCanDo: {
        if (ptr == nullptr)
            return 0;
        std::lock_guard lock(m_mutex);
        auto found = m_canDo.find(static_cast<const char*>(ptr));
        // A text that was never entered through kControlCanDo gives 0; the derived constructors
        // enter theirs with that same command.
        return found != m_canDo.end() ? found->second : 0;
    }
    case effGetTailSize: {
        std::lock_guard lock(m_mutex);
        return m_tailAnswer;
    }
    case effGetInputProperties:
    case effGetOutputProperties: {
        const VstInt32 pins =
            opcode == effGetInputProperties ? m_effect.numInputs : m_effect.numOutputs;
        // Pins are counted from 0 but labelled from 1, so index 0 becomes "In 1" or "Out 1".
        if (ptr == nullptr || index < 0 || index >= pins)
            return 0;
        auto* pin = static_cast<VstPinProperties*>(ptr);
        char label[32];
        std::snprintf(label, sizeof label, "%s %d", opcode == effGetInputProperties ? "In" : "Out",
                      index + 1);
        CopyText(label, pin->label, sizeof pin->label);
        return 1;
    }
    case effSetSpeakerArrangement:
        return 1;
    case effProcessEvents:
        if (ptr != nullptr)
            ReceiveEvents(*static_cast<const VstEvents*>(ptr));
        return 1;
    case effEditGetRect:
        // The host receives a pointer to the member, not a copy, so later changes by
        // kControlEditorRect or kControlResizeEditor show through it for as long as the effect
        // lives.
        if ((m_effect.flags & effFlagsHasEditor) == 0 || ptr == nullptr)
            return 0;
        *static_cast<ERect**>(ptr) = &m_editorRect;
        return 1;
    case effEditOpen:
        return (m_effect.flags & effFlagsHasEditor) != 0 ? OpenEditor(ptr) : 0;
    case effEditClose:
        CloseEditor();
        return 0;
    default:
        return 0;
    }
}

// Opens the editor as a child of the given window and gives 1, or 0 if there is no function table,
// no parent, or the class or window cannot be made. An editor already open is closed first, so an
// effect has at most one.
VstIntPtr CTestEffect::OpenEditor(void* parent) {
    CloseEditor();
    SWindowFunctions window;
    {
        std::lock_guard lock(g_windowMutex);
        if (!g_hasWindow || parent == nullptr)
            return 0;
        window = g_window;
        // Effects share one window class, registered by the first editor. If that fails nothing
        // has been counted yet, so there is nothing to undo.
        if (g_editorCount == 0) {
            Win::WNDCLASSEXA windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = &EditorProc;
            windowClass.lpszClassName = kEditorClass;
            if (window.registerClassExA(&windowClass) == 0)
                return 0;
        }
        // From here on this effect holds a share of the class, and a failure has to go through
        // CloseEditor to give it back.
        ++g_editorCount;
        m_holdsEditorClass = true;
    }
    // Outside the lock: creation sends messages to the editor's procedure, which reads the table.
    Win::HWND hwnd = window.createWindowExW(
        0, kEditorClassW, u"", Win::WS_CHILD | Win::WS_VISIBLE, 0, 0,
        m_editorRect.right - m_editorRect.left, m_editorRect.bottom - m_editorRect.top,
        static_cast<Win::HWND>(parent), nullptr, nullptr, nullptr);
    if (hwnd == nullptr) {
        CloseEditor();
        return 0;
    }
    // Set only once the window exists, so messages sent during creation find no effect in the
    // procedure.
    window.setWindowLongPtrW(hwnd, Win::GWLP_USERDATA, reinterpret_cast<Win::LONG_PTR>(&m_effect));
    std::lock_guard lock(m_mutex);
    m_editorWindow = hwnd;
    return 1;
}

// Harmless without an open editor, which lets effEditClose, OpenEditor and the destructor all call
// it freely.
void CTestEffect::CloseEditor() {
    void* hwnd = nullptr;
    {
        std::lock_guard lock(m_mutex);
        hwnd = std::exchange(m_editorWindow, nullptr);
    }
    // The flag, not the window handle, decides whether there is a share to give back: after a
    // failed creation there is a share but no window, and a second close must not count down
    // again.
    if (!m_holdsEditorClass)
        return;
    m_holdsEditorClass = false;
    const SWindowFunctions window = WindowFunctions();
    // Destroying the window sends messages to EditorProc, which locks g_windowMutex, so this
    // happens before the lock below. It also has to precede unregistering, which Windows refuses
    // while a window of the class exists.
    if (hwnd != nullptr)
        window.destroyWindow(static_cast<Win::HWND>(hwnd));
    std::lock_guard lock(g_windowMutex);
    // The class goes with the last editor: its procedure lives in this library.
    if (--g_editorCount == 0)
        window.unregisterClassA(kEditorClass, nullptr);
}

// Sends events to the host from the calling thread or from a short-lived one. The join means the
// call is over on return in both cases, so the events need to last only that long.
VstIntPtr CTestEffect::SendEvents(const VstEvents* events, bool fromThread) {
    auto send = [&] {
        return Host(audioMasterProcessEvents, 0, 0, const_cast<VstEvents*>(events), 0.0f);
    };
    if (!fromThread)
        return send();
    VstIntPtr result = 0;
    std::thread sender([&] { result = send(); });
    sender.join();
    return result;
}

// Value 1 starts the flood when none runs, and 0 stops and joins it. A start gives 1; otherwise
// the answer is the number of gestures so far, which also makes other values a plain query.
VstIntPtr CTestEffect::FloodGestures(VstInt32 parameter, VstIntPtr value) {
    if (value == 1 && !m_flood.joinable()) {
        // Must be set before the thread starts, or its loop could see false and end at once.
        m_flooding.store(true);
        m_flood = std::thread([this, parameter] {
            for (long i = 0; m_flooding.load(); ++i) {
                Host(audioMasterBeginEdit, parameter, 0, nullptr, 0.0f);
                // Only the host is told of these values, 0.25 and 0.75 in turn; the effect's own
                // parameter stays as it is.
                Host(audioMasterAutomate, parameter, 0, nullptr, i % 2 == 0 ? 0.25f : 0.75f);
                Host(audioMasterEndEdit, parameter, 0, nullptr, 0.0f);
                // Counted after the end of the edit, so the number covers complete gestures only.
                // A restart goes on from the earlier count.
                m_floodGestures.fetch_add(1);
            }
        });
        return 1;
    }
    if (value == 0 && m_flood.joinable()) {
        m_flooding.store(false);
        m_flood.join();
    }
    return m_floodGestures.load();
}

// Carries out a command on this one effect. Mostly 1 means done and 0 means refused or unknown;
// commands that query or call the host give that answer instead.
VstIntPtr CTestEffect::Control(VstInt32 command, VstInt32 index, VstIntPtr value, void* ptr) {
    switch (command) {
    case kControlFloodGestures:
        return FloodGestures(index, value);
    case kControlSetCount:
        SetCount(m_effect, index, static_cast<VstInt32>(value));
        return 1;
    case kControlClearFunction:
        ClearFunction(index, value != 0);
        return 1;
    case kControlClearInCall:
        // Only arms the change: DispatcherProc clears the function once, after it has handled the
        // next call with this opcode.
        m_clearInOpcode = index;
        m_clearInFunction = static_cast<int>(value);
        return 1;
    case kControlLatency:
        m_effect.initialDelay = static_cast<VstInt32>(value);
        return 1;
    case kControlTailAnswer: {
        std::lock_guard lock(m_mutex);
        m_tailAnswer = value;
        return 1;
    }
    case kControlCanDo: {
        if (ptr == nullptr)
            return 0;
        std::lock_guard lock(m_mutex);
        m_canDo[static_cast<const char*>(ptr)] = value;
        return 1;
    }
    case kControlEditorRect:
        if (ptr == nullptr)
            return 0;
        m_editorRect = *static_cast<const ERect*>(ptr);
        return 1;
    case kControlParameterName:
        if (ptr == nullptr || index < 0 || index >= m_effect.numParams)
            return 0;
        m_parameterNames[static_cast<std::size_t>(index)] = static_cast<const char*>(ptr);
        return 1;
    case kControlParameterLabel:
    case kControlParameterDisplay:
        if (ptr == nullptr || index < 0 || index >= m_effect.numParams)
            return 0;
        (command == kControlParameterLabel ? m_parameterLabels
                                           : m_parameterDisplays)[static_cast<std::size_t>(index)] =
            static_cast<const char*>(ptr);
        return 1;
    case kControlExtensionAnswer:
        m_extensionAnswer = value;
        return 1;
    case kControlPins:
        m_effect.numInputs = index;
        m_effect.numOutputs = static_cast<VstInt32>(value);
        return 1;
    case kControlAutomateInProcess:
        // A negative index turns this off, as ProcessReplacingProc automates only from 0 up.
        m_automateInProcess = index;
        return 1;
    case kControlSendMidiInProcess:
        // Only the pointer is kept, and each process call sends it again, so the events must stay
        // alive until another pointer or null replaces it.
        m_midiInProcess = static_cast<const VstEvents*>(ptr);
        return 1;
    case kControlRefuseTexts:
        m_refuseTexts = value != 0;
        return 1;
    case kControlQuiet:
        m_quiet = value != 0;
        return 1;
    case kControlSendMidi:
    case kControlSendMidiFromThread:
        return SendEvents(static_cast<const VstEvents*>(ptr),
                          command == kControlSendMidiFromThread);
    case kControlResizeEditor: {
        // The host is asked first, but the rectangle and the window change whatever it answers.
        // Index is the width and value the height: 400 and 300 give a bottom of 300 and a right of
        // 400.
        const VstIntPtr answer = Host(audioMasterSizeWindow, index, value, nullptr, 0.0f);
        m_editorRect =
            ERect{0, 0, static_cast<std::int16_t>(value), static_cast<std::int16_t>(index)};
        void* hwnd = nullptr;
        {
            // The handle is copied out so that the window call, which can send messages, runs
            // without m_mutex held.
            std::lock_guard lock(m_mutex);
            hwnd = m_editorWindow;
        }
        if (hwnd != nullptr)
            WindowFunctions().setWindowPos(static_cast<Win::HWND>(hwnd), nullptr, 0, 0, index,
                                           static_cast<int>(value),
                                           Win::SWP_NOMOVE | Win::SWP_NOZORDER);
        return answer;
    }
    case kControlTakeLog: {
        if (ptr == nullptr)
            return 0;
        std::vector<SCall> fresh;
        // Reserved before the guard is taken, so the audio thread does not spin while this
        // allocates, and the new log has its room from the start.
        fresh.reserve(kLogReserve);
        CSpinGuard guard(m_logFlag);
        *static_cast<std::vector<SCall>*>(ptr) = std::exchange(m_log, std::move(fresh));
        return 1;
    }
    case kControlRefuseChunk:
        m_refusedChunkSize = value;
        return 1;
    case kControlThrowOn:
        if (index < kFirstCall || index > kLastOpcode)
            return 0;
        // Slots are counted from kFirstCall, so a call number is shifted by it; the range check
        // above keeps the slot inside the array. The setting lasts until a test clears it.
        m_throwOn[static_cast<std::size_t>(index - kFirstCall)] = value != 0;
        return 1;

    case kControlEditorWindow: {
        std::lock_guard lock(m_mutex);
        return reinterpret_cast<VstIntPtr>(m_editorWindow);
    }
    default:
        return 0;
    }
}

// Only asks, without throwing, which effClose needs because it has to delete the object before it
// throws.
bool CTestEffect::ThrowsOn(VstInt32 call) const noexcept {
    return call >= kFirstCall && call <= kLastOpcode &&
           m_throwOn[static_cast<std::size_t>(call - kFirstCall)].load();
}

// Counts the throw before making it, so a test can compare kControlThrownCount with the failures
// the host noticed.
void CTestEffect::ThrowIfSet(VstInt32 call) {
    if (!ThrowsOn(call))
        return;
    ++g_thrown;
    throw std::runtime_error("the test effect throws in call " + std::to_string(call));
}

// The entry for host calls. Logging comes before any throw, so a call that throws still shows up
// in the log.
VstIntPtr CTestEffect::DispatcherProc(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                      VstIntPtr value, void* ptr, float opt) {
    CTestEffect* self = Of(effect);
    if (self == nullptr)
        return 0;
    if (!self->m_quiet.load())
        self->LogDispatch(opcode, index, value, ptr, opt);
    if (opcode == effClose) {
        // Read now, because the setting is stored in the object that is about to be deleted.
        const bool throws = self->ThrowsOn(effClose);
        LeaveLateCaller(effect, self->m_host);
        // The entry point created the object with new and the host ends its life here. Nothing
        // below may use self or effect, which is why only the local flag and a global counter
        // follow.
        delete self;
        if (throws) {
            ++g_thrown;
            throw std::runtime_error("the test effect throws as it closes");
        }
        return 1;
    }
    self->ThrowIfSet(opcode);
    if (opcode == self->m_clearInOpcode && self->m_clearInFunction >= 0) {
        // The call is answered in full first, so the host finds the function present when it calls
        // and gone when it returns. The exchange makes this happen once.
        const VstIntPtr answer = self->Dispatch(opcode, index, value, ptr, opt);
        self->ClearFunction(std::exchange(self->m_clearInFunction, -1), true);
        return answer;
    }
    if (opcode == effOpen)
        self->ApplyAtOpen();
    return self->Dispatch(opcode, index, value, ptr, opt);
}

// Copies whatever the pointers lead to, since the host's memory need not outlast the call while
// the log is read later.
void CTestEffect::LogDispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt) {
    SCall call;
    call.opcode = opcode;
    call.index = index;
    call.value = value;
    call.opt = opt;
    // Only these opcodes bring a text in through ptr; for others it may be an output buffer or a
    // structure that must not be read as a string.
    if (ptr != nullptr &&
        (opcode == effSetProgramName || opcode == effCanDo || opcode == effString2Parameter))
        call.text = static_cast<const char*>(ptr);
    if (opcode == effSetChunk && ptr != nullptr && value > 0)
        call.text.assign(static_cast<const char*>(ptr), static_cast<std::size_t>(value));
    if (opcode == effSetSpeakerArrangement) {
        // The input arrangement travels in value and the output one in ptr. Each adds its type and
        // channel count, so a call with both logs four numbers, inputs first.
        const auto* in = reinterpret_cast<const VstSpeakerArrangement*>(value);
        const auto* out = static_cast<const VstSpeakerArrangement*>(ptr);
        for (const VstSpeakerArrangement* arrangement : {in, out})
            if (arrangement != nullptr)
                call.arrangement.insert(call.arrangement.end(),
                                        {arrangement->type, arrangement->numChannels});
    }
    if (opcode == effProcessEvents && ptr != nullptr) {
        const auto* events = static_cast<const VstEvents*>(ptr);
        for (VstInt32 i = 0; i < events->numEvents; ++i) {
            const VstEvent* event = EventSlots(*events)[i];
            if (event == nullptr)
                continue;
            SEvent entry{event->type, event->deltaFrames, {}};
            if (event->type == kVstMidiType) {
                const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
                // A MIDI event is logged with all four bytes of its data field, whatever the
                // length of the message.
                entry.bytes.assign(midi->midiData, midi->midiData + 4);
            } else if (event->type == kVstSysExType) {
                const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*>(event);
                // A system exclusive event without data is still logged, with no bytes.
                if (sysex->sysexDump != nullptr && sysex->dumpBytes > 0)
                    entry.bytes.assign(sysex->sysexDump, sysex->sysexDump + sysex->dumpBytes);
            }
            call.events.push_back(std::move(entry));
        }
    }
    Log(std::move(call));
}

void CTestEffect::SetParameterProc(AEffect* effect, VstInt32 index, float value) {
    CTestEffect* self = Of(effect);
    if (self == nullptr)
        return;
    // The throw comes before the logging here, unlike in DispatcherProc, so a setParameter that
    // throws leaves no entry.
    self->ThrowIfSet(kCallSetParameter);
    SCall call;
    call.opcode = kCallSetParameter;
    call.index = index;
    call.opt = value;
    self->Log(std::move(call));
    // The call is logged even if the index is out of range; only the store is skipped. It changes
    // the current program alone.
    if (index >= 0 && index < effect->numParams && !self->m_programs.empty())
        self->m_programs[static_cast<std::size_t>(self->m_program)]
            .values[static_cast<std::size_t>(index)] = value;
}

// Reads are not logged, but a throw can be set for them as for other calls.
float CTestEffect::GetParameterProc(AEffect* effect, VstInt32 index) {
    CTestEffect* self = Of(effect);
    if (self != nullptr)
        self->ThrowIfSet(kCallGetParameter);
    return self != nullptr ? self->Parameter(index) : 0.0f;
}

// Asks the host for process level and time, logs the block, sends any automation and MIDI a test
// has set, and only then produces the audio. In the entry, value holds the frames and index the
// process level.
void CTestEffect::ProcessReplacingProc(AEffect* effect, float** inputs, float** outputs,
                                       VstInt32 frames) {
    CTestEffect* self = Of(effect);
    if (self == nullptr)
        return;
    self->ThrowIfSet(kCallProcessReplacing);
    SCall call;
    call.opcode = kCallProcessReplacing;
    call.value = frames;
    call.index =
        static_cast<VstInt32>(self->Host(audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f));
    // The host may answer null, which leaves hasTime unset. Otherwise the structure is copied,
    // because it belongs to the host.
    if (const auto* time = reinterpret_cast<const VstTimeInfo*>(
            self->Host(audioMasterGetTime, 0, 0, nullptr, 0.0f))) {
        call.hasTime = true;
        call.time = *time;
    }
    self->Log(std::move(call));
    if (const VstInt32 automated = self->m_automateInProcess.load(); automated >= 0) {
        self->Host(audioMasterBeginEdit, automated, 0, nullptr, 0.0f);
        // Reports the value the parameter already has, so the gesture reaches the host without
        // changing the sound.
        self->Host(audioMasterAutomate, automated, 0, nullptr, self->Parameter(automated));
        self->Host(audioMasterEndEdit, automated, 0, nullptr, 0.0f);
    }
    if (const VstEvents* events = self->m_midiInProcess.load())
        self->Host(audioMasterProcessEvents, 0, 0, const_cast<VstEvents*>(events), 0.0f);
    self->Process(inputs, outputs, frames);
}

// Meant for an entry point to call before it creates its effect, so the throw leaves no object
// behind. The request is cleared first, and the next load succeeds.
void CTestEffect::ThrowIfAsked() {
    std::lock_guard lock(g_nextCountMutex);
    if (g_nextThrow == 0) {
        g_nextThrow = -1;
        throw std::runtime_error("the test entry point throws");
    }
}

// Takes away or restores one function pointer: 0 processReplacing, 1 getParameter, 2 setParameter.
// Other numbers, -1 among them, do nothing, so callers pass "none" straight through.
void CTestEffect::ClearFunction(int function, bool clear) {
    if (function == 0)
        m_effect.processReplacing = clear ? nullptr : &ProcessReplacingProc;
    else if (function == 1)
        m_effect.getParameter = clear ? nullptr : &GetParameterProc;
    else if (function == 2)
        m_effect.setParameter = clear ? nullptr : &SetParameterProc;
}

// Applies what HandOut put aside. Each setting is reset as it is taken, so a second effOpen
// changes nothing, and the count and function are in place even when the throw follows.
void CTestEffect::ApplyAtOpen() {
    SetCount(m_effect, std::exchange(m_openCountField, -1), m_openCountValue);
    ClearFunction(std::exchange(m_openNullFunction, -1), true);
    if (std::exchange(m_throwAtOpen, false))
        throw std::runtime_error("the test effect throws as it opens");
}

// Gives the waiting settings to this effect and clears them, so they touch one effect only. The
// returned pointer is to a member of the object, which then lives until the host sends effClose.
AEffect* CTestEffect::HandOut() noexcept {
    std::lock_guard lock(g_nextCountMutex);
    if (std::exchange(g_nextAtOpen, false)) {
        // Kept in the effect for now: the host sees the ordinary counts and functions when the
        // entry point returns, and the changed ones only after effOpen.
        m_openCountField = g_nextCountField;
        m_openCountValue = g_nextCountValue;
        m_openNullFunction = g_nextNullFunction;
    } else {
        SetCount(m_effect, g_nextCountField, g_nextCountValue);
        ClearFunction(g_nextNullFunction, true);
    }
    m_throwAtOpen = g_nextThrow == 1;
    if (g_nextThrow == 2)
        m_throwOn[static_cast<std::size_t>(effGetVendorString - kFirstCall)] = true;
    // A 0 is left alone, as it belongs to ThrowIfAsked.
    if (g_nextThrow == 1 || g_nextThrow == 2)
        g_nextThrow = -1;
    g_nextCountField = -1;
    g_nextNullFunction = -1;
    std::string* identity[] = {&m_name, &m_vendor, &m_product};
    // The order matches the indices of kControlNextIdentity: 0 name, 1 vendor, 2 product. An empty
    // text keeps what the constructor set.
    for (std::size_t i = 0; i < 3; ++i)
        if (!g_nextIdentity[i].empty())
            *identity[i] = std::exchange(g_nextIdentity[i], std::string());
    return &m_effect;
}

} // namespace Tovik::Testing::Vst2

// Library-wide commands are handled first and do not look at the effect, so they work with null
// before any effect exists. The rest go to the effect's Control and give 0 without one.
TOVIK_VST2_EXPORT VstIntPtr TovikVst2TestControl(AEffect* effect, VstInt32 command, VstInt32 index,
                                                 VstIntPtr value, void* ptr) {
    using namespace Tovik::Testing::Vst2;
    if (command == kControlWindowFunctions) {
        std::lock_guard lock(g_windowMutex);
        g_hasWindow = ptr != nullptr;
        // The table is copied, so the caller's may go afterwards; null withdraws the functions and
        // later editors refuse to open.
        g_window = g_hasWindow ? *static_cast<const SWindowFunctions*>(ptr) : SWindowFunctions{};
        return 1;
    }
    if (command == kControlNextCount) {
        std::lock_guard lock(g_nextCountMutex);
        g_nextCountField = index;
        g_nextCountValue = static_cast<VstInt32>(value);
        return 1;
    }
    if (command == kControlNextNullFunction) {
        std::lock_guard lock(g_nextCountMutex);
        g_nextNullFunction = index;
        return 1;
    }
    if (command == kControlNextAtOpen || command == kControlNextThrow) {
        std::lock_guard lock(g_nextCountMutex);
        if (command == kControlNextAtOpen)
            g_nextAtOpen = value != 0;
        else
            g_nextThrow = index;
        return 1;
    }
    if (command == kControlThrownCount)
        return g_thrown.exchange(0);
    if (command == kControlCallBackAfterClose) {
        const std::lock_guard lock(g_lateMutex);
        // Only arms the call: the thread is made when the next effect closes, and 0 disarms it.
        g_lateOpcode = static_cast<VstInt32>(value);
        return 1;
    }
    if (command == kControlReleaseLateCall)
        return ReleaseLateCaller();
    if (command == kControlNextIdentity) {
        if (index < 0 || index > 2 || ptr == nullptr)
            return 0;
        std::lock_guard lock(g_nextCountMutex);
        g_nextIdentity[index] = static_cast<const char*>(ptr);
        return 1;
    }
    CTestEffect* self = CTestEffect::Of(effect);
    return self != nullptr ? self->Control(command, index, value, ptr) : 0;
}
