#pragma once

#include <unordered_map>

namespace Tovik::AppEngine {

// The windows of one skin (its sub-skins' and collection items' included) and the screen they
// cover together. Each window is a top-level window of the window system, which keeps a buffer
// of its whole size while it is shown: a skin declares at most kMaxWindows of them, and the ones
// it shows at one time cover at most kMaxShownPixels.
//
// Shared by count between a skin, its sub-skins and its window controllers. GUI thread only.
class CSkinWindowBudget {
public:
    static constexpr int kMaxWindows = 32;
    // Two screens of 4K.
    static constexpr double kMaxShownPixels = 2 * 3840.0 * 2160.0;

    // Whether one more window may be declared.
    bool HasRoomForWindow() const { return m_windows < kMaxWindows; }
    // A declared window comes and goes (its controller's life).
    void AddWindow() { ++m_windows; }
    void RemoveWindow() { --m_windows; }
    int GetWindowCount() const { return m_windows; }

    // Counts the window as shown over the pixels (in place of what it counted before); false,
    // with nothing counted for it, when the shown windows would pass kMaxShownPixels.
    bool Show(const void* window, double pixels);
    void Hide(const void* window);
    // The pixels the shown windows other than this one cover.
    double GetShownPixels(const void* window = nullptr) const;

private:
    int m_windows = 0;
    std::unordered_map<const void*, double> m_shown;
};

} // namespace Tovik::AppEngine
