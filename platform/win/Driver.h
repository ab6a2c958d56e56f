#pragma once

#include "win/ScriptedAgent.h"
#include "win/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tovik::Platform::Win {

namespace Impl {
class CDriverState;
}

// One message seen by the driver's trace.
struct STraceEntry {
    enum class EKind { Sent, Posted, Dispatched };
    EKind kind;
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result; // 0 for posted messages and for calls still running
    DWORD threadId;
};

// An ARGB32 image with premultiplied alpha (0xAARRGGBB per pixel), rows top-down, owning its
// pixels. Plain data: any thread may use one.
class CImage {
public:
    CImage() = default;
    CImage(int width, int height);
    int Width() const noexcept { return m_width; }
    int Height() const noexcept { return m_height; }
    // 0 outside the image.
    std::uint32_t GetPixel(int x, int y) const noexcept;
    void SetPixel(int x, int y, std::uint32_t argb) noexcept;
    std::uint32_t* Row(int y) noexcept {
        return m_pixels.data() + static_cast<std::size_t>(y) * m_width;
    }
    const std::uint32_t* Row(int y) const noexcept {
        return m_pixels.data() + static_cast<std::size_t>(y) * m_width;
    }
    // Writes a PNG file; false when it cannot.
    bool SavePng(const std::string& path) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_pixels;
};

// The largest difference of one channel between two images, and the number of pixels whose
// largest channel difference exceeds the tolerance. Images of different sizes differ everywhere.
struct SImageDifference {
    int largest = 0;
    long long pixelsOverTolerance = 0;
};
SImageDifference Compare(const CImage& a, const CImage& b, int tolerance = 0);

// One call that a drag-and-drop helper of CoCreateInstance recorded.
struct SDragHelperCall {
    enum class EKind {
        TargetEnter,
        TargetOver,
        TargetLeave,
        TargetDrop,
        TargetShow,
        SourceBitmap,
        SourceWindow,
        SourceFlags
    };
    EKind kind = EKind::TargetEnter;
    HWND hwnd = nullptr; // TargetEnter, SourceWindow
    POINT point{};       // TargetEnter, TargetOver, TargetDrop, SourceWindow
    DWORD value = 0;     // the effect, the flags of SetFlags, or Show's argument
    SHDRAGIMAGE image{}; // SourceBitmap
    // SourceBitmap: a 32-bit DIB section's pixels as it holds them (drag images are not
    // premultiplied, unlike other CImages); empty for any other bitmap.
    CImage pixels;
};

// Drives the window system for one test: time on a hand-driven clock, pumping, idle steps for
// code that blocks in a modal loop, a stall handler, a message trace, and a per-test reset.
//
// A test constructs one on the thread that will be its GUI thread; one may live at a time. The
// first driver of the process installs the hand-driven clock with Tovik::System::SetClock; it is
// never removed and only moves forward, so every test measures from Now(). Construction records
// the windows alive (those of process-wide objects stay out of the report) and clears stall marks
// and queued messages; destruction reports windows made since as failures, removes them without
// calling their procedures, and empties the thread queues. Menus are reported and destroyed the
// same way, and answers queued on the scripted agent that no request took are reported. Classes,
// atoms and the clock are never reset. Without a live driver the clock stands still, no idle step
// runs, and a blocking call with nothing to wait for stalls after the real-time bound, writes the
// dump to stderr and aborts.
//
// The reporter receives every failure (leaks, stalls); the default writes it to stderr and aborts
// the process. Methods other than OnIdle, OnRequest, SetStallHandler, SetIdleBound and the trace
// belong to the driver's thread.
class CTestDriver {
public:
    using FailureReporter = std::function<void(const std::string& failure)>;
    using StallHandler = std::function<void(const std::string& dump)>;

    explicit CTestDriver(FailureReporter reporter = {});
    ~CTestDriver();
    CTestDriver(const CTestDriver&) = delete;
    CTestDriver& operator=(const CTestDriver&) = delete;

    // Time, in milliseconds of the hand-driven clock.
    long long Now() const noexcept;
    void AdvanceTime(long long ms);
    // Delivers everything deliverable now on this thread, never blocking, translating key
    // messages as an application's loop does. A WM_QUIT it meets stays queued for the loop it
    // belongs to.
    void Pump();
    // Advances to each deadline of this thread's timers in turn, pumping at each, then to the end.
    void RunFor(long long ms);
    // When on, a thread that would block moves the clock to its next timer deadline.
    void SetAutoAdvance(bool on);

    // Modal code: steps run, in order, when the driver's thread would block. While a
    // DoDragDrop loop runs on the driver's thread, Pump does nothing, so the actions of a step
    // only inject and the loop receives their input (an Escape, a release) itself.
    void OnIdle(std::function<void()> step);
    // A step for one request to the user agent (a menu, a file, folder or colour dialog, a
    // message box) that the driver's thread opens from now on: the request numbered index (0:
    // the next one). It runs while that request is open, before the idle steps and before the
    // agent answers, as what the user does meanwhile in another window; earlier requests pass
    // it by.
    void OnRequest(int index, std::function<void()> step);
    // The popup menu shown on the calling thread while the steps of its request run (a request
    // step or an idle step inside it), as the agent would be asked it: what a step sees of a
    // menu that never reaches the agent when the step takes its owner away. None outside one.
    std::optional<SAgentRequest> OpenMenu() const;
    // Default: report a failure with the dump.
    void SetStallHandler(StallHandler handler);
    // Real time a blocking call waits for a post, or a cross-thread send for its reply, before
    // it stalls (default 10 s).
    void SetIdleBound(long long ms);

    // Input. Each action changes the "hardware" state (mouse position, GetAsyncKeyState) when
    // it is injected, queues its messages as input of the target window's thread, and pumps
    // this thread before it returns; composite actions are their steps, each injected and
    // pumped. Buttons are physical: with swapped buttons the left one sends right-button
    // messages. Keys go to the focus window of the foreground window's thread (no focus: the
    // active window, as system keys).
    enum class EButton { Left, Right, Middle };
    static constexpr unsigned kShift = 1;
    static constexpr unsigned kControl = 2;
    static constexpr unsigned kAlt = 4;

    // Client points are in the calling thread's space (as ClientToScreen takes them); a screen
    // point given to MoveToScreen is physical.
    void MoveTo(HWND hwnd, POINT clientPoint);
    void MoveToScreen(POINT screenPoint);
    void Press(EButton button = EButton::Left);
    void Release(EButton button = EButton::Left);
    void Click(HWND hwnd, POINT clientPoint, EButton button = EButton::Left);
    void DoubleClick(HWND hwnd, POINT clientPoint, EButton button = EButton::Left);
    // To the focus window, or to target when given; delta in 120ths of a notch.
    void Wheel(int delta, HWND target = nullptr);
    // A press at from, steps moves along the line, a release at to (client points of hwnd).
    // The later steps are also queued first among the idle steps, so a modal loop that one of
    // the moves starts (a drag and drop) receives them and the release that ends it.
    void Drag(HWND hwnd, POINT from, POINT to, int steps = 4, EButton button = EButton::Left);
    // A generic modifier (VK_SHIFT, VK_CONTROL, VK_MENU) presses its left key.
    void KeyDown(int vk, int repeatCount = 1);
    void KeyUp(int vk);
    // Presses the modifiers (kShift | kControl | kAlt) not yet down, the key, then lets go.
    void PressKey(int vk, unsigned modifiers = 0);
    // Keys where the US layout types the text, WM_CHAR units (surrogate pairs as two) otherwise.
    void TypeText(const char* utf8);
    // Presses or releases Shift, Control and Alt to match modifiers.
    void SetModifiers(unsigned modifiers);
    void SetSwapButtons(bool swapped);

    // Windows
    void Activate(HWND hwnd);
    // As the user closing it from its frame: WM_SYSCOMMAND with SC_CLOSE.
    void CloseByUser(HWND hwnd);
    void PostHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
    HWND FindWindow(const std::function<bool(HWND)>& predicate) const;
    HWND FindWindowByClass(const char* className) const;
    HWND FindWindowByTitle(const char* title) const;
    // Runs the window's pending paints (its descendants' too), then copies its client area (or
    // its whole outer rectangle) from its top-level window's store. Empty for a hidden window;
    // pixels outside the store are 0.
    CImage CaptureWindow(HWND hwnd, bool clientOnly = true) const;
    // The alpha set on a layered window, empty when none is set.
    std::optional<BYTE> GetLayeredAlpha(HWND hwnd) const;
    // The live GDI objects of a kind (OBJ_BRUSH, OBJ_PEN, OBJ_FONT, OBJ_BITMAP, OBJ_REGION, OBJ_DC
    // for window and screen DCs, OBJ_MEMDC for memory DCs; 0 for others), stock and cached ones
    // included: a test that opens and closes a scene compares the counts before and after.
    // Nothing resets them between tests.
    std::size_t GetGdiObjectCount(UINT kind) const;

    // Monitors and DPI. Each test starts with one 1920 x 1080 monitor at 96 DPI and the process
    // default awareness unset (unaware). SetMonitors replaces the monitors (the one marked primary,
    // else the first, is primary and gives the system DPI); set them before making windows.
    // MoveWindowToMonitor moves a window's top-level window onto a monitor (same offset from the
    // monitor's corner where it fits) and SetMonitorDpi changes a monitor's DPI; either sends the
    // DPI-change messages to the per-monitor-aware windows whose DPI changes, in Windows' order:
    // v2 windows get WM_GETDPISCALEDSIZE, their v2 descendants WM_DPICHANGED_BEFOREPARENT, the
    // top-level WM_DPICHANGED (the suggested rectangle keeps its corner), the descendants
    // WM_DPICHANGED_AFTERPARENT; v1 windows get WM_DPICHANGED only; others nothing.
    struct SMonitorSetup {
        RECT rect; // physical
        UINT dpi = 96;
        bool primary = false;
    };
    std::vector<HMONITOR> SetMonitors(const std::vector<SMonitorSetup>& monitors);
    void SetMonitorDpi(HMONITOR monitor, UINT dpi);
    void MoveWindowToMonitor(HWND hwnd, HMONITOR monitor);

    // Standard controls, as the user works them (each pumps before it returns). A drop-down list
    // opens with a click when closed, then the choice sends CBN_SELENDOK, CBN_CLOSEUP and
    // CBN_SELCHANGE; a dismissal sends CBN_SELENDCANCEL and CBN_CLOSEUP. A tab is clicked at the
    // middle of its rectangle. False when the control, item or tab is not there (or is disabled).
    bool ChooseComboItem(HWND combo, int index);
    bool ChooseComboItem(HWND combo, const char* text);
    bool DismissCombo(HWND combo);
    bool ClickTab(HWND tab, int index);
    bool ClickTab(HWND tab, const char* text);
    // Sends WM_HSCROLL (SB_HORZ) or WM_VSCROLL (SB_VERT) with request to hwnd, as its standard
    // scroll bar does; SB_THUMBTRACK first sets the bar's track position to trackPos.
    void ScrollBar(HWND hwnd, int bar, int request, int trackPos = 0);
    // Whether a tooltip shows, and the text it shows (empty when hidden).
    bool IsTooltipShown(HWND tooltip) const;
    std::string GetTooltipText(HWND tooltip) const;

    // COM: the drag-and-drop helper refuses IDragSourceHelper2, or cannot be created at all.
    // Both are off at the start of each test.
    void RefuseDragSourceHelper2(bool refuse);
    void FailDragDropHelper(bool fail);
    // The calls the drag-and-drop helpers recorded since the last take (or the driver's start).
    std::vector<SDragHelperCall> TakeDragHelperCalls();

    // The scripted user agent of this test (installed for its lifetime): queue answers to menus,
    // dialogs and message boxes, read the requests it was asked.
    CScriptedAgent& Agent() noexcept { return m_agent; }

    // Records sent, posted and dispatched messages of hwnd (null: every window), limited to
    // messages when that is not empty, until StopTrace.
    void Trace(HWND hwnd = nullptr, std::vector<UINT> messages = {});
    void StopTrace();
    std::vector<STraceEntry> TakeTrace();

private:
    void InjectButton(EButton button, bool down);

    std::shared_ptr<Impl::CDriverState> m_state;
    std::vector<HWND> m_baseline;
    std::vector<HMENU> m_baselineMenus;
    CScriptedAgent m_agent;
};

} // namespace Tovik::Platform::Win
