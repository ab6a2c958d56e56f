// Pixel format matching, drawables and the process-wide provider.
#include "gl/GlContextProvider.h"

#include "gl/OsMesaContextProvider.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>

namespace Tovik::Platform::Gl {

// Scans the list once and keeps the lowest score. The answer is an index plus 1, which leaves 0
// free to mean that no format qualified, as with an empty list.
int MatchPixelFormat(const std::vector<SGlPixelFormat>& offered, const SGlPixelFormat& wanted,
                     EGlFormatMatch match) noexcept {
    int best = 0;
    long long bestScore = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < offered.size(); ++i) {
        const SGlPixelFormat& format = offered[i];
        long long score = 0;
        if (match == EGlFormatMatch::Closest) {
            // Multisampled formats are skipped outright, so a list made up only of them gives 0
            // for a Closest request.
            if (format.samples != 0)
                continue;
            // Too many bits cost as much as too few: wanting depth 24 and stencil 0, an offer of
            // depth 16 and stencil 8 scores 8 + 8 = 16.
            score = std::llabs(format.colourBits - wanted.colourBits) +
                    std::llabs(format.alphaBits - wanted.alphaBits) +
                    std::llabs(format.depthBits - wanted.depthBits) +
                    std::llabs(format.stencilBits - wanted.stencilBits);
        } else {
            // One shortfall rules a format out, so the differences below are never negative. The
            // weight on samples outranks spare bits: 2 samples with 40 spare bits score 2000040
            // and beat 4 samples with none at 4000000.
            if (format.colourBits < wanted.colourBits || format.alphaBits < wanted.alphaBits ||
                format.depthBits < wanted.depthBits || format.stencilBits < wanted.stencilBits ||
                format.samples < wanted.samples)
                continue;
            // Fewest samples first, then the fewest bits beyond those wanted.
            score = static_cast<long long>(format.samples) * 1'000'000 +
                    (format.colourBits - wanted.colourBits) +
                    (format.alphaBits - wanted.alphaBits) + (format.depthBits - wanted.depthBits) +
                    (format.stencilBits - wanted.stencilBits);
        }
        // The strict comparison keeps the earlier format on equal scores.
        if (score < bestScore) {
            bestScore = score;
            best = static_cast<int>(i) + 1;
        }
    }
    return best;
}

// Negative sizes count as zero. The image keeps its old size and pixels until AllocateImage is
// called, so the two sizes can differ in between.
void CGlDrawable::SetSize(int width, int height) noexcept {
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
}

std::uint32_t* CGlDrawable::AllocateImage() {
    if (m_width == 0 || m_height == 0) {
        // Swapping with an empty vector gives the memory back, whereas clear() would keep the
        // capacity.
        std::vector<std::uint32_t>().swap(m_image);
        m_imageWidth = m_imageHeight = 0;
        return nullptr;
    }
    // An unchanged size keeps the pixels and the pointer; a change zeroes the image and may move
    // it, so earlier pointers must not be kept. Both sides are compared because 64x32 and 32x64
    // have the same pixel count but different rows.
    if (m_width != m_imageWidth || m_height != m_imageHeight) {
        // Widening before multiplying keeps the pixel count from overflowing int.
        m_image.assign(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0);
        m_imageWidth = m_width;
        m_imageHeight = m_height;
    }
    return m_image.data();
}

namespace {

// Constant-initialised: a provider chosen at library load never depends on static order.
std::atomic<IGlContextProvider*> g_provider{nullptr};

// The provider is made on the first call that needs it, so a process that sets its own beforehand
// need not create this one; the language makes the initialisation of a local static thread-safe.
IGlContextProvider& DefaultProvider() noexcept {
    // Never destroyed: contexts may outlive static destruction.
    static auto* const provider = new COsMesaContextProvider();
    return *provider;
}

} // namespace

// Stores a plain pointer without taking ownership, and null brings the default back.
void SetContextProvider(IGlContextProvider* provider) noexcept {
    g_provider.store(provider);
}

// Reads the pointer once, so a concurrent change cannot slip in between the null test and the use.
IGlContextProvider& GetContextProvider() noexcept {
    IGlContextProvider* provider = g_provider.load();
    return provider ? *provider : DefaultProvider();
}

} // namespace Tovik::Platform::Gl
