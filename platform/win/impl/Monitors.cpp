// The monitors, the conversions between physical pixels and a caller's DPI space, and the
// monitor lookups.
#include "win/impl/Dpi.h"

#include "win/Dpi.h"
#include "win/Errors.h"
#include "win/impl/Tree.h"

#include <algorithm>
#include <climits>

namespace Tovik::Platform::Win {

namespace Impl {

namespace {

// Shared by everything below and guarded by the desktop mutex, which the public entry points take
// before they call the functions ending in Locked. An empty list means that no monitors have been
// set yet; MonitorsLocked then installs the default one.
struct SMonitorState {
    std::vector<SMonitor> monitors;
    UINT systemDpi = 96;
};

SMonitorState& State() noexcept {
    // Allocated once and never freed, so the state stays usable while other static objects are
    // being destroyed.
    static SMonitorState* const state = new SMonitorState;
    return *state;
}

// The null handle is a placeholder: SetMonitorsLocked gives the stored copy a real one.
const SMonitor kDefaultMonitor{nullptr, {0, 0, 1920, 1080}, 96, true};

long long Overlap(const RECT& a, const RECT& b) noexcept {
    const long long width = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Both sides must be positive; otherwise two negative extents would multiply to a positive
    // area for rectangles that are apart in both directions.
    return width > 0 && height > 0 ? width * height : 0;
}

// Squared distance from a point to a rectangle (0 inside).
long long DistanceSquared(POINT point, const RECT& rect) noexcept {
    // The right and bottom edges are exclusive, hence the + 1: for a rectangle spanning 0..1920, x
    // = 1919 is inside and x = 1920 is at distance 1.
    const long long dx = point.x < rect.left     ? rect.left - point.x
                         : point.x >= rect.right ? point.x - rect.right + 1
                                                 : 0;
    const long long dy = point.y < rect.top       ? rect.top - point.y
                         : point.y >= rect.bottom ? point.y - rect.bottom + 1
                                                  : 0;
    return dx * dx + dy * dy;
}

// Tests against the rectangles as the caller sees them. These can overlap when the caller's DPI is
// above a monitor's, and the first match in list order wins; they can also leave gaps when it is
// below, and then the result is null.
const SMonitor* MonitorOfCallerPointOrNullLocked(POINT point) noexcept {
    for (const SMonitor& monitor : MonitorsLocked()) {
        if (RectContains(CallerRectLocked(monitor), point))
            return &monitor;
    }
    return nullptr;
}

const SMonitor& PrimaryLocked() noexcept {
    const auto& monitors = MonitorsLocked();
    auto primary = std::find_if(monitors.begin(), monitors.end(),
                                [](const SMonitor& each) { return each.primary; });
    return primary != monitors.end() ? *primary : monitors.front();
}

// A monitor that was actually hit wins whatever the flags say. The flags only choose the fallback,
// and a value other than the two tested gives null.
HMONITOR ByFlagsLocked(const SMonitor* found, const SMonitor& nearest, DWORD flags) noexcept {
    if (found)
        return found->handle;
    if (flags == MONITOR_DEFAULTTOPRIMARY)
        return PrimaryLocked().handle;
    if (flags == MONITOR_DEFAULTTONEAREST)
        return nearest.handle;
    return nullptr;
}

} // namespace

// The top left corner stays at its physical position and only the size scales. A 3840 x 2160
// monitor with 192 DPI at x = 1920 spans 1920..3840 for a caller at 96 DPI.
RECT CallerRectLocked(const SMonitor& monitor) noexcept {
    const UINT dpi = CallerDpiLocked(monitor);
    const RECT& rect = monitor.rect;
    return {rect.left, rect.top,
            rect.left + PhysicalToCallerLength(rect.right - rect.left, monitor, dpi),
            rect.top + PhysicalToCallerLength(rect.bottom - rect.top, monitor, dpi)};
}

// Rounds to nearest, with halves away from zero, so that negative and positive values mirror each
// other: 1 * 144 / 96 = 1.5 gives 2, and -1 gives -2. The product is 64-bit to avoid overflow, and
// the denominator must be positive.
int ScaleRounded(int value, int numerator, int denominator) noexcept {
    const long long product = static_cast<long long>(value) * numerator;
    const long long magnitude = product < 0 ? -product : product;
    const long long rounded = (2 * magnitude + denominator) / (2LL * denominator);
    return static_cast<int>(product < 0 ? -rounded : rounded);
}

// Replaces the whole list and returns the new handles in list order. Old handles are removed, so
// FindMonitorLocked no longer accepts them, and references into the former list become invalid.
// The argument must not be the stored list itself, which is cleared before the argument is copied.
std::vector<HMONITOR> SetMonitorsLocked(const std::vector<SMonitor>& monitors) {
    SMonitorState& state = State();
    for (const SMonitor& old : state.monitors)
        Desktop().handles.Remove(reinterpret_cast<std::uintptr_t>(old.handle));
    state.monitors.clear();
    std::vector<HMONITOR> handles;
    const bool anyPrimary = std::any_of(monitors.begin(), monitors.end(),
                                        [](const SMonitor& each) { return each.primary; });
    bool primaryTaken = false;
    for (const SMonitor& each : monitors) {
        SMonitor monitor = each;
        // Leaves exactly one primary: the first one marked, or the first monitor if none is. With
        // marks of no, yes, yes, only the second stays primary.
        monitor.primary = anyPrimary ? each.primary && !primaryTaken : handles.empty();
        primaryTaken = primaryTaken || monitor.primary;
        // Also keeps the DPI above zero, which the conversions need because they divide by it.
        monitor.dpi = std::clamp<UINT>(monitor.dpi, 24, 960);
        // The handle table keeps a token only: the list itself is the record.
        monitor.handle = reinterpret_cast<HMONITOR>(
            Desktop().handles.Add(EHandleKind::Monitor, std::make_shared<int>(0)));
        handles.push_back(monitor.handle);
        state.monitors.push_back(monitor);
    }
    // An empty argument installs the default monitor instead. The nested call passes one entry, so
    // it can't recurse again.
    if (state.monitors.empty())
        return SetMonitorsLocked({kDefaultMonitor});
    // The system DPI is that of the primary monitor, taken after clamping and refreshed on each
    // change of the list.
    state.systemDpi = PrimaryLocked().dpi;
    return handles;
}

const std::vector<SMonitor>& MonitorsLocked() noexcept {
    SMonitorState& state = State();
    if (state.monitors.empty())
        SetMonitorsLocked({kDefaultMonitor});
    return state.monitors;
}

SMonitor* FindMonitorLocked(HMONITOR monitor) noexcept {
    // Called for its side effect: it installs the default monitor if the list is still empty.
    MonitorsLocked();
    if (!Desktop().handles.Find(reinterpret_cast<std::uintptr_t>(monitor), EHandleKind::Monitor))
        return nullptr;
    // The handle table only proves that the handle is live and of the right kind; the record comes
    // from the list. The returned pointer lasts until the list is next replaced.
    for (SMonitor& each : State().monitors) {
        if (each.handle == monitor)
            return &each;
    }
    return nullptr;
}

UINT SystemDpiLocked() noexcept {
    // Must come before systemDpi is read, since installing the default list sets it.
    MonitorsLocked();
    return State().systemDpi;
}

// Works in physical pixels. The monitor with the largest overlap wins, and the earlier one on a
// tie. A rectangle at 1800..2200 over monitors at 0..1920 and 1920..3840 overlaps them by 120 and
// 280 columns, so with equal heights the second is chosen.
const SMonitor& MonitorOfRectLocked(const RECT& rect) noexcept {
    const auto& monitors = MonitorsLocked();
    const SMonitor* best = nullptr;
    long long bestOverlap = 0;
    for (const SMonitor& each : monitors) {
        const long long overlap = Overlap(rect, each.rect);
        if (overlap > bestOverlap) {
            best = &each;
            bestOverlap = overlap;
        }
    }
    if (best)
        return *best;
    // Reached when nothing overlaps, which includes empty rectangles; the monitor nearest to the
    // centre is taken. The list is never empty, so best gets set.
    const POINT centre{rect.left + (rect.right - rect.left) / 2,
                       rect.top + (rect.bottom - rect.top) / 2};
    long long bestDistance = LLONG_MAX;
    for (const SMonitor& each : monitors) {
        const long long distance = DistanceSquared(centre, each.rect);
        if (distance < bestDistance) {
            best = &each;
            bestDistance = distance;
        }
    }
    return *best;
}

const SMonitor& MonitorOfWindowLocked(const CWindowRecord& window) noexcept {
    // A child window is judged by its top-level ancestor's rectangle, so a whole window tree
    // shares one monitor. The cast only satisfies TopLevelOf's parameter; nothing is modified
    // here.
    const CWindowRecord* top = TopLevelOf(const_cast<CWindowRecord&>(window));
    if (!top->handle || top->parent != &Desktop().desktopRoot)
        return PrimaryLocked(); // message-only windows
    return MonitorOfRectLocked(top->rect);
}

// Goes by the window's own awareness, while CallerDpiLocked goes by the context current at the
// call. The two can differ when code with one awareness handles a window of another.
UINT WindowDpiLocked(const CWindowRecord& window) noexcept {
    switch (AwarenessOf(window.dpiContext)) {
    case DPI_AWARENESS_PER_MONITOR_AWARE:
        return MonitorOfWindowLocked(window).dpi;
    case DPI_AWARENESS_SYSTEM_AWARE:
        return SystemDpiLocked();
    default:
        return USER_DEFAULT_SCREEN_DPI;
    }
}

UINT CallerDpiLocked(const SMonitor& monitor) noexcept {
    switch (AwarenessOf(CurrentDpiContext())) {
    case DPI_AWARENESS_PER_MONITOR_AWARE:
        // The monitor's own DPI makes the length conversions return their input, so per-monitor
        // aware callers work in physical pixels.
        return monitor.dpi;
    case DPI_AWARENESS_SYSTEM_AWARE:
        return SystemDpiLocked();
    default:
        return USER_DEFAULT_SCREEN_DPI;
    }
}

// Multiplies by callerDpi / monitor.dpi: 1920 pixels on a monitor with 144 DPI are 1280 for a
// caller at 96. CallerToPhysicalLength is the reverse, but rounding means that a round trip need
// not be exact.
int PhysicalToCallerLength(int length, const SMonitor& monitor, UINT callerDpi) noexcept {
    return callerDpi == monitor.dpi
               ? length
               : ScaleRounded(length, static_cast<int>(callerDpi), static_cast<int>(monitor.dpi));
}

int CallerToPhysicalLength(int length, const SMonitor& monitor, UINT callerDpi) noexcept {
    return callerDpi == monitor.dpi
               ? length
               : ScaleRounded(length, static_cast<int>(monitor.dpi), static_cast<int>(callerDpi));
}

// Scales about the monitor's corner, which is the same point in both spaces. With the corner at x
// = 1920, 192 DPI and a caller at 96, x = 2920 becomes 1920 + 500 = 2420.
POINT PhysicalToCallerLocked(POINT point, const SMonitor& monitor) noexcept {
    const UINT dpi = CallerDpiLocked(monitor);
    return {monitor.rect.left + PhysicalToCallerLength(point.x - monitor.rect.left, monitor, dpi),
            monitor.rect.top + PhysicalToCallerLength(point.y - monitor.rect.top, monitor, dpi)};
}

POINT CallerToPhysicalLocked(POINT point, const SMonitor& monitor) noexcept {
    const UINT dpi = CallerDpiLocked(monitor);
    return {monitor.rect.left + CallerToPhysicalLength(point.x - monitor.rect.left, monitor, dpi),
            monitor.rect.top + CallerToPhysicalLength(point.y - monitor.rect.top, monitor, dpi)};
}

const SMonitor& MonitorOfCallerPointLocked(POINT point) noexcept {
    if (const SMonitor* found = MonitorOfCallerPointOrNullLocked(point))
        return *found;
    // The point lies in no monitor as the caller sees them, perhaps in a gap left by scaling, so
    // the nearest rectangle in the caller's space is used.
    const SMonitor* best = nullptr;
    long long bestDistance = LLONG_MAX;
    for (const SMonitor& each : MonitorsLocked()) {
        const long long distance = DistanceSquared(point, CallerRectLocked(each));
        if (distance < bestDistance) {
            best = &each;
            bestDistance = distance;
        }
    }
    return *best;
}

// Converts a placement in place from the caller's space. A top-level window that moves is measured
// on the monitor at its new position, otherwise on the one it is on now; children always use their
// window's monitor.
void PlacementToPhysicalLocked(const CWindowRecord& window, bool move, int& x, int& y, int& width,
                               int& height) noexcept {
    const bool topLevel = window.IsTopLevel();
    const SMonitor& monitor =
        topLevel && move ? MonitorOfCallerPointLocked({x, y}) : MonitorOfWindowLocked(window);
    const UINT dpi = CallerDpiLocked(monitor);
    if (dpi == monitor.dpi)
        return;
    // Corners convert, not sizes, so that the rectangle a caller sets is the one it reads back.
    if (topLevel) {
        const POINT topLeft = CallerToPhysicalLocked({x, y}, monitor);
        // For a caller at 96 on a monitor with 144 DPI, x = 1 and width = 1 give corners 2 and 3,
        // so a width of 1. They read back as 1 and 2. Scaling the width alone would give 2, with a
        // right edge of 4 that reads back as 3.
        const POINT bottomRight = CallerToPhysicalLocked({x + width, y + height}, monitor);
        x = topLeft.x;
        y = topLeft.y;
        width = bottomRight.x - topLeft.x;
        height = bottomRight.y - topLeft.y;
    } else {
        // Child positions are relative to the parent, so no monitor corner is involved. The far
        // edges have to be computed before x and y are overwritten.
        const int right = CallerToPhysicalLength(x + width, monitor, dpi);
        const int bottom = CallerToPhysicalLength(y + height, monitor, dpi);
        x = CallerToPhysicalLength(x, monitor, dpi);
        y = CallerToPhysicalLength(y, monitor, dpi);
        width = right - x;
        height = bottom - y;
    }
}

POINT ScreenPointToCallerLocked(const CWindowRecord& window, POINT point) noexcept {
    // Uses the window's monitor even if the point lies on another one, so the result stays
    // consistent with the window's own converted rectangle. The overload without a window uses the
    // monitor under the point.
    return PhysicalToCallerLocked(point, MonitorOfWindowLocked(window));
}

RECT ScreenRectToCallerLocked(const CWindowRecord& window, RECT rect) noexcept {
    const SMonitor& monitor = MonitorOfWindowLocked(window);
    // Converts corners, to match the way PlacementToPhysicalLocked stores top-level windows.
    const POINT topLeft = PhysicalToCallerLocked({rect.left, rect.top}, monitor);
    const POINT bottomRight = PhysicalToCallerLocked({rect.right, rect.bottom}, monitor);
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

SIZE SizeToCallerLocked(const CWindowRecord& window, int width, int height) noexcept {
    const SMonitor& monitor = MonitorOfWindowLocked(window);
    const UINT dpi = CallerDpiLocked(monitor);
    // Scales the sizes themselves, so the result doesn't depend on position and may differ by a
    // pixel from ScreenRectToCallerLocked. From 144 to 96 DPI, edges 1 and 2 both become 1, a
    // width of 0, while a length of 1 stays 1.
    return {PhysicalToCallerLength(width, monitor, dpi),
            PhysicalToCallerLength(height, monitor, dpi)};
}

RECT ClientRectToWindowSpaceLocked(const CWindowRecord& window, const RECT& client) noexcept {
    const SMonitor& monitor = MonitorOfWindowLocked(window);
    const UINT dpi = WindowDpiLocked(window);
    // Per-monitor aware windows end here, since their DPI is that of their monitor.
    if (dpi == monitor.dpi)
        return client;
    // Top-level positions scale about the monitor's corner, child positions about the parent's
    // client origin.
    const POINT about =
        window.IsTopLevel() ? POINT{monitor.rect.left, monitor.rect.top} : POINT{0, 0};
    const auto x = [&](int value) {
        return about.x + PhysicalToCallerLength(value - about.x, monitor, dpi);
    };
    const auto y = [&](int value) {
        return about.y + PhysicalToCallerLength(value - about.y, monitor, dpi);
    };
    // The size scales as GetClientRect scales it.
    return {x(client.left), y(client.top),
            x(client.left) + PhysicalToCallerLength(client.right - client.left, monitor, dpi),
            y(client.top) + PhysicalToCallerLength(client.bottom - client.top, monitor, dpi)};
}

// The point is relative to the client origin, so it scales about zero without the monitor's
// corner.
POINT ClientPointToWindowSpaceLocked(const CWindowRecord& window, POINT client) noexcept {
    const SMonitor& monitor = MonitorOfWindowLocked(window);
    const UINT dpi = WindowDpiLocked(window);
    return {PhysicalToCallerLength(client.x, monitor, dpi),
            PhysicalToCallerLength(client.y, monitor, dpi)};
}

namespace {

// Same scaling as PhysicalToCallerLocked, but with an explicit DPI in place of the caller's.
POINT ScreenPointAtDpiLocked(POINT screen, const SMonitor& monitor, UINT dpi) noexcept {
    return {monitor.rect.left + PhysicalToCallerLength(screen.x - monitor.rect.left, monitor, dpi),
            monitor.rect.top + PhysicalToCallerLength(screen.y - monitor.rect.top, monitor, dpi)};
}

const SMonitor& MonitorOfPointLocked(POINT screen) noexcept {
    // A rectangle of one pixel, because an empty one would have no overlap with the monitor it
    // lies on.
    return MonitorOfRectLocked(RECT{screen.x, screen.y, screen.x + 1, screen.y + 1});
}

} // namespace

POINT ScreenPointToWindowSpaceLocked(const CWindowRecord& window, POINT screen) noexcept {
    const SMonitor& monitor = MonitorOfPointLocked(screen);
    // The monitor is the one under the point, which may not be the window's. WindowDpiLocked would
    // give the DPI of the window's monitor, so a per-monitor aware window on a 96 DPI screen would
    // see points on a 192 DPI screen halved; using the DPI under the point leaves them physical.
    const bool perMonitor = AwarenessOf(window.dpiContext) == DPI_AWARENESS_PER_MONITOR_AWARE;
    return ScreenPointAtDpiLocked(screen, monitor,
                                  perMonitor ? monitor.dpi : WindowDpiLocked(window));
}

POINT ScreenPointToCallerLocked(POINT screen) noexcept {
    return PhysicalToCallerLocked(screen, MonitorOfPointLocked(screen));
}

POINT CallerScreenPointToPhysicalLocked(POINT point) noexcept {
    // The monitor has to be found in the caller's space, since the physical position isn't known
    // yet.
    return CallerToPhysicalLocked(point, MonitorOfCallerPointLocked(point));
}

} // namespace Impl

using namespace Impl;

HMONITOR MonitorFromPoint(POINT point, DWORD flags) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    // Both lookups run whatever the flags are; the nearest monitor is only used if nothing was hit
    // and the flags ask for it.
    return ByFlagsLocked(MonitorOfCallerPointOrNullLocked(point), MonitorOfCallerPointLocked(point),
                         flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    // An unknown window gives null even when the flags ask for a default.
    if (!window)
        return nullptr;
    const CWindowRecord* top = TopLevelOf(*window);
    if (top->parent != &desktop.desktopRoot)
        return ByFlagsLocked(nullptr, PrimaryLocked(), flags);
    const SMonitor& nearest = MonitorOfRectLocked(top->rect);
    // MonitorOfRectLocked returns a monitor even when none is touched, so the overlap is checked
    // again to tell a real hit from a mere nearest one.
    const bool overlaps = Overlap(top->rect, nearest.rect) > 0;
    return ByFlagsLocked(overlaps ? &nearest : nullptr, nearest, flags);
}

HRESULT GetDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE type, UINT* dpiX, UINT* dpiY) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    const SMonitor* found = FindMonitorLocked(monitor);
    // Only the effective DPI is supported, and both outputs are required. The error is reported
    // both as the result and through SetLastError.
    if (!found || type != MDT_EFFECTIVE_DPI || !dpiX || !dpiY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_INVALIDARG;
    }
    *dpiX = *dpiY = CallerDpiLocked(*found);
    return S_OK;
}

} // namespace Tovik::Platform::Win
