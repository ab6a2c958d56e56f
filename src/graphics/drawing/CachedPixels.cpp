/*
 * Keeps a shared running total of pixels right as buffers come, change size and go, and tells how
 * much room is left.
 */
#include "graphics/drawing/CachedPixels.h"

#include "graphics/drawing/BufferLimits.h"

#include <algorithm>
#include <utility>

namespace Tovik::Graphics {

void CCachedPixels::Keep(std::shared_ptr<long long> total, long long pixels) {
    // The old share goes first: replacing 100 by 300 in a total of 500 gives 700.
    if (m_total)
        *m_total -= m_pixels;
    m_total = std::move(total);
    m_pixels = m_total ? pixels : 0;
    if (m_total)
        *m_total += m_pixels;
}

double CCachedPixels::GetRoom(const std::shared_ptr<long long>& total) const {
    if (!total)
        return kMaxCachedPixelsPerTree;
    const long long others = *total - (total == m_total ? m_pixels : 0);
    return std::max(0.0, kMaxCachedPixelsPerTree - static_cast<double>(others));
}

bool CCachedPixels::IsTotalPastBound() const {
    return m_total && static_cast<double>(*m_total) > kMaxCachedPixelsPerTree;
}

} // namespace Tovik::Graphics
