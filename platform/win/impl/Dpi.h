#pragma once

// The window system's monitors and the coordinate conversions of DPI awareness. Functions named
// ...Locked need the desktop mutex held; the others take no lock.

#include "win/impl/Internal.h"

namespace Tovik::Platform::Win::Impl {

struct SMonitor {
    HMONITOR handle = nullptr;
    RECT rect{}; // physical
    UINT dpi = 96;
    bool primary = false;
};

// The calling thread's effective awareness context (-1 unaware ... -5), and its awareness
// (0 unaware, 1 system, 2 per-monitor).
std::intptr_t CurrentDpiContext() noexcept;
int AwarenessOf(std::intptr_t context) noexcept;

// Runs a scope of the calling thread in a context's space, restoring its own context (set or not)
// afterwards: a window's context gives the window's own space, what its messages carry.
class CCoordinatesScope {
public:
    explicit CCoordinatesScope(std::intptr_t context) noexcept;
    ~CCoordinatesScope();
    CCoordinatesScope(const CCoordinatesScope&) = delete;
    CCoordinatesScope& operator=(const CCoordinatesScope&) = delete;

private:
    std::intptr_t m_saved;
};

// Per-monitor-v2 space: physical pixels.
class CPhysicalCoordinatesScope : public CCoordinatesScope {
public:
    CPhysicalCoordinatesScope() noexcept
        : CCoordinatesScope(-4) {}
};

// Back to one 1920 x 1080 monitor at 96 DPI, the process default unaware (unset), and the calling
// thread's own context cleared.
void ResetDpiStateLocked();
// Replaces the monitors (the first marked primary, else the first, is primary; its DPI becomes the
// system DPI). Returns their handles in order.
std::vector<HMONITOR> SetMonitorsLocked(const std::vector<SMonitor>& monitors);
SMonitor* FindMonitorLocked(HMONITOR monitor) noexcept;
const std::vector<SMonitor>& MonitorsLocked() noexcept;
UINT SystemDpiLocked() noexcept;

// The monitor a physical rectangle overlaps most (the nearest when none), never null.
const SMonitor& MonitorOfRectLocked(const RECT& rect) noexcept;
const SMonitor& MonitorOfWindowLocked(const CWindowRecord& window) noexcept;
// The DPI a window's own awareness gives it where it stands.
UINT WindowDpiLocked(const CWindowRecord& window) noexcept;

// Conversions between physical pixels and the calling thread's space, on a monitor.
UINT CallerDpiLocked(const SMonitor& monitor) noexcept;
POINT PhysicalToCallerLocked(POINT point, const SMonitor& monitor) noexcept;
POINT CallerToPhysicalLocked(POINT point, const SMonitor& monitor) noexcept;
int PhysicalToCallerLength(int length, const SMonitor& monitor, UINT callerDpi) noexcept;
int CallerToPhysicalLength(int length, const SMonitor& monitor, UINT callerDpi) noexcept;
// A monitor's rectangle in the caller's space: its corner stays, its size scales.
RECT CallerRectLocked(const SMonitor& monitor) noexcept;
// The monitor whose rectangle, in the caller's space, holds a caller point (the nearest when none).
const SMonitor& MonitorOfCallerPointLocked(POINT point) noexcept;

// A position and size a caller passed for window (its parent already linked) in physical pixels:
// a top-level position as a screen point (on the monitor it falls on when move is set), a child
// position and every size as lengths on the window's monitor.
void PlacementToPhysicalLocked(const CWindowRecord& window, bool move, int& x, int& y, int& width,
                               int& height) noexcept;
// A window's screen rectangle or client size, from physical pixels to the caller's space.
RECT ScreenRectToCallerLocked(const CWindowRecord& window, RECT rect) noexcept;
POINT ScreenPointToCallerLocked(const CWindowRecord& window, POINT point) noexcept;
SIZE SizeToCallerLocked(const CWindowRecord& window, int width, int height) noexcept;

// A client rectangle in its parent's client coordinates (screen for top-level windows), from
// physical pixels to the window's own space (its awareness at creation): what its messages carry.
RECT ClientRectToWindowSpaceLocked(const CWindowRecord& window, const RECT& client) noexcept;

// Points that messages carry, from physical pixels to the receiving window's own space: a point
// in its client area, and a screen point (scaled about the corner of the monitor it is on).
POINT ClientPointToWindowSpaceLocked(const CWindowRecord& window, POINT client) noexcept;
POINT ScreenPointToWindowSpaceLocked(const CWindowRecord& window, POINT screen) noexcept;
// A physical screen point in the calling thread's space (scaled about its monitor's corner), and
// back.
POINT ScreenPointToCallerLocked(POINT screen) noexcept;
POINT CallerScreenPointToPhysicalLocked(POINT point) noexcept;

// value * numerator / denominator, rounded half away from zero.
int ScaleRounded(int value, int numerator, int denominator) noexcept;

} // namespace Tovik::Platform::Win::Impl
