// The driver's monitors, and the DPI-change messages a per-monitor-aware window receives when its
// monitor's DPI changes or it moves to a monitor of another DPI.
#include "win/Dpi.h"
#include "win/Driver.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"
#include "win/impl/Dpi.h"
#include "win/impl/DriverState.h"
#include "win/impl/Tree.h"

#include <algorithm>

namespace Tovik::Platform::Win {

using namespace Impl;

namespace {

// Changes a monitor's DPI or moves a window to another monitor, then tells the top-level windows
// concerned. Both paths read a window's old DPI under the desktop lock, make the change, and call
// SendDpiChange once the lock is released. That function reads the new DPI itself and stays silent
// when nothing changed for the window, so callers may pass it any top-level window. Replacing the
// whole monitor list sends no DPI messages from here.
struct SDpiChange {
    HWND hwnd;
    UINT oldDpi;
};

// Sends the messages in Windows' order; the window system's lock is not held.
void SendDpiChange(HWND hwnd, UINT oldDpi) {
    UINT newDpi;
    std::intptr_t context;
    RECT rect;
    std::vector<HWND> descendants;
    {
        // Everything the sends need is copied under this lock. Window procedures may move or
        // destroy windows while the messages go out, so no record pointer is kept past this block.
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindWindowLocked(hwnd);
        if (!window)
            return;
        newDpi = WindowDpiLocked(*window);
        context = window->dpiContext;
        rect = window->rect;
        for (CWindowRecord* each : DescendantsLocked(*window, true)) {
            // Only descendants with context -4 get the messages before and after the parent's; the
            // window itself is left out.
            if (each != window && each->dpiContext == -4)
                descendants.push_back(each->handle);
        }
    }
    // Equal DPIs also weed out windows on other monitors, since SetMonitorDpi lists every
    // top-level window.
    if (newDpi == oldDpi || AwarenessOf(context) != DPI_AWARENESS_PER_MONITOR_AWARE)
        return;
    const bool v2 = context == -4;
    // Scales the whole window size linearly: a width of 800 going from 96 to 144 DPI becomes 800 *
    // 144 / 96 = 1200.
    SIZE size{
        ScaleRounded(rect.right - rect.left, static_cast<int>(newDpi), static_cast<int>(oldDpi)),
        ScaleRounded(rect.bottom - rect.top, static_cast<int>(newDpi), static_cast<int>(oldDpi))};
    if (v2) {
        SIZE asked = size;
        // The window sees the linear size and may overwrite it, but its version counts only if it
        // answers nonzero.
        if (Send(hwnd, WM_GETDPISCALEDSIZE, newDpi, reinterpret_cast<LPARAM>(&asked)))
            size = asked;
        for (HWND child : descendants)
            Send(child, WM_DPICHANGED_BEFOREPARENT);
    }
    // The top-left corner stays and only the size changes. The rectangle is a suggestion: this
    // function doesn't apply it.
    RECT suggested{rect.left, rect.top, rect.left + size.cx, rect.top + size.cy};
    Send(hwnd, WM_DPICHANGED, MakeWParam(static_cast<WORD>(newDpi), static_cast<WORD>(newDpi)),
         reinterpret_cast<LPARAM>(&suggested));
    if (v2) {
        for (HWND child : descendants)
            Send(child, WM_DPICHANGED_AFTERPARENT);
    }
}

} // namespace

std::vector<HMONITOR> CTestDriver::SetMonitors(const std::vector<SMonitorSetup>& monitors) {
    std::vector<SMonitor> list;
    for (const SMonitorSetup& each : monitors)
        list.push_back({nullptr, each.rect, each.dpi, each.primary});
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    return SetMonitorsLocked(list);
}

void CTestDriver::SetMonitorDpi(HMONITOR monitor, UINT dpi) {
    std::vector<SDpiChange> changes;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        SMonitor* found = FindMonitorLocked(monitor);
        if (!found) {
            m_state->Report("SetMonitorDpi: not a monitor of the window system");
            return;
        }
        // The old DPIs must be gathered before the monitor's value is overwritten, or old and new
        // would match and no message would go out.
        for (auto& top : desktop.desktopRoot.children)
            changes.push_back({top->handle, WindowDpiLocked(*top)});
        // Keeps the DPI between 24 and 960, so a request for 10 becomes 24 and the scaling never
        // divides by zero.
        found->dpi = std::clamp<UINT>(dpi, 24, 960);
    }
    for (const SDpiChange& change : changes)
        SendDpiChange(change.hwnd, change.oldDpi);
}

void CTestDriver::MoveWindowToMonitor(HWND hwnd, HMONITOR monitor) {
    HWND top = nullptr;
    UINT oldDpi = 0;
    POINT position{};
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindWindowLocked(hwnd);
        const SMonitor* target = FindMonitorLocked(monitor);
        if (!window || !target) {
            m_state->Report("MoveWindowToMonitor: not a window or not a monitor");
            return;
        }
        // A child handle moves the whole top-level window it belongs to.
        CWindowRecord* topLevel = TopLevelOf(*window);
        const SMonitor& from = MonitorOfWindowLocked(*topLevel);
        const RECT& rect = topLevel->rect;
        // Keeps the window's offset from its monitor's corner but pulls it in to fit. With offset
        // 1500, size 800 and room 1920, the result is 1120. A window larger than the room gets 0,
        // because the max keeps the upper bound from falling below the lower one.
        const auto place = [](int offset, int size, int room) {
            return std::clamp(offset, 0, std::max(room - size, 0));
        };
        position = {target->rect.left + place(rect.left - from.rect.left, rect.right - rect.left,
                                              target->rect.right - target->rect.left),
                    target->rect.top + place(rect.top - from.rect.top, rect.bottom - rect.top,
                                             target->rect.bottom - target->rect.top)};
        top = topLevel->handle;
        oldDpi = WindowDpiLocked(*topLevel);
    }
    {
        // The position is in physical pixels, so the move must run in that space; otherwise it
        // would be read in the calling thread's own. The scope ends before the DPI messages are
        // sent.
        CPhysicalCoordinatesScope physical;
        SetWindowPos(top, nullptr, position.x, position.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SendDpiChange(top, oldDpi);
}

} // namespace Tovik::Platform::Win
