/*
 * Counts declared windows per skin and sums the pixels of the shown ones. Generation numbers in
 * the tickets keep a late RemoveWindow from being subtracted twice.
 */
#include "appengine/skinui/windows/SkinWindowBudget.h"

namespace Tovik::AppEngine {

CSkinWindowBudget::STicket CSkinWindowBudget::AddWindow(const void* skin) {
    SSkinWindows& windows = m_skins[skin];
    ++windows.count;
    ++m_windows;
    return {skin, m_generation, windows.generation};
}

void CSkinWindowBudget::RemoveWindow(const STicket& ticket) {
    if (ticket.budgetGeneration != m_generation)
        return;
    const auto found = m_skins.find(ticket.skin);
    if (found == m_skins.end() || found->second.generation != ticket.skinGeneration ||
        found->second.count == 0)
        return;
    --found->second.count;
    --m_windows;
}

void CSkinWindowBudget::ReleaseWindows(const void* skin) {
    if (skin == nullptr) {
        ++m_generation;
        m_windows = 0;
        // The per-skin generations restart at 0 here, so old tickets are told apart by the budget
        // generation alone.
        m_skins.clear();
        m_shown.clear();
        return;
    }
    const auto found = m_skins.find(skin);
    if (found == m_skins.end())
        return;
    m_windows -= found->second.count;
    found->second.count = 0;
    // Tickets handed out before no longer match, even if a new skin gets the same address.
    ++found->second.generation;
}

bool CSkinWindowBudget::Show(const void* window, double pixels) {
    // The negated comparison also refuses NaN. The limit is 16588800 pixels: eight windows of
    // 1920x1080 reach it exactly and are admitted, a ninth is refused.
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
