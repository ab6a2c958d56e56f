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

    // A declared window's count, given back by its controller's end unless its skin gave its
    // windows back before (the controller kept for a run still on the stack).
    struct STicket {
        const void* skin = nullptr;
        unsigned budgetGeneration = 0;
        unsigned skinGeneration = 0;
    };

    // Whether one more window may be declared.
    bool HasRoomForWindow() const { return m_windows < kMaxWindows; }
    // A declared window comes and goes (its controller's life), counted for the skin that
    // declared it.
    STicket AddWindow(const void* skin);
    void RemoveWindow(const STicket& ticket);
    // An unloaded skin's windows, whatever still holds their controllers: no longer counted, so
    // that the skin loaded next is counted alone. Null: those of every skin sharing the budget
    // (the outermost skin's unload, whose sub-skins go with it).
    void ReleaseWindows(const void* skin);
    int GetWindowCount() const { return m_windows; }

    // Counts the window as shown over the pixels (in place of what it counted before); false,
    // with nothing counted for it, when the shown windows would pass kMaxShownPixels.
    bool Show(const void* window, double pixels);
    void Hide(const void* window);
    // The pixels the shown windows other than this one cover.
    double GetShownPixels(const void* window = nullptr) const;

private:
    struct SSkinWindows {
        unsigned generation = 0;
        int count = 0;
    };

    int m_windows = 0;
    unsigned m_generation = 0;
    std::unordered_map<const void*, SSkinWindows> m_skins;
    std::unordered_map<const void*, double> m_shown;
};

} // namespace Tovik::AppEngine
