#include "appengine/skinui/windows/SkinWindowBudget.h"

namespace Tovik::AppEngine {

bool CSkinWindowBudget::Show(const void* window, double pixels) {
    if (!(pixels >= 0.0) || GetShownPixels(window) + pixels > kMaxShownPixels) {
        m_shown.erase(window);
        return false;
    }
    m_shown[window] = pixels;
    return true;
}

void CSkinWindowBudget::Hide(const void* window) {
    m_shown.erase(window);
}

double CSkinWindowBudget::GetShownPixels(const void* window) const {
    double total = 0.0;
    for (const auto& [shown, pixels] : m_shown)
        if (shown != window)
            total += pixels;
    return total;
}

} // namespace Tovik::AppEngine
