#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Where OpenGL contexts come from: a provider offers pixel formats, makes contexts, makes one
// current on a window's drawable and finishes its rendering for presenting. The WGL-shaped calls
// (gl/Wgl.h) go through the provider chosen process-wide with SetContextProvider.
//
// Threads: a context is current on one thread at a time, as in OpenGL; the WGL-shaped layer
// serialises everything else. Not for the audio thread.
namespace Tovik::Platform::Gl {

// A pixel format as the providers describe and match them. Every format offered draws to
// windows, supports OpenGL, is double-buffered RGBA and counts as the driver's own (full
// acceleration).
struct SGlPixelFormat {
    int colourBits = 24; // red, green and blue, without alpha
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 0;
    int samples = 0; // 0: not multisampled
};

enum class EGlFormatMatch {
    // The nearest format without multisampling (a classic pixel format request).
    Closest,
    // A format with at least the bits and samples wanted, fewest samples first (an extended
    // request); with 0 samples wanted, formats without them come first.
    AtLeast,
};

// The offered format (from 1) that best matches, 0 when none does; ties go to the lower index.
int MatchPixelFormat(const std::vector<SGlPixelFormat>& offered, const SGlPixelFormat& wanted,
                     EGlFormatMatch match) noexcept;

// A window's pixels for OpenGL. The WGL-shaped layer sets the size of the window's client area
// before a context is made current on it; the provider renders into the image it allocates at
// that size (none at a zero size). The image holds top-down rows of 0xAARRGGBB pixels.
class CGlDrawable {
public:
    void SetSize(int width, int height) noexcept;
    int Width() const noexcept { return m_width; }
    int Height() const noexcept { return m_height; }
    // (Re)allocates the image at the size set; frees it and answers null at a zero size.
    std::uint32_t* AllocateImage();
    const std::uint32_t* Image() const noexcept {
        return m_image.empty() ? nullptr : m_image.data();
    }
    int ImageWidth() const noexcept { return m_imageWidth; }
    int ImageHeight() const noexcept { return m_imageHeight; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_image;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
};

// A provider's context; only the provider that made it looks inside.
class IGlContext {
public:
    virtual ~IGlContext() = default;
};

class IGlContextProvider {
public:
    virtual ~IGlContextProvider() = default;
    // How many formats the provider offers (they are numbered from 1).
    virtual int GetFormatCount() = 0;
    // MatchPixelFormat over the offered formats, or 0.
    virtual int ChooseFormat(const SGlPixelFormat& wanted, EGlFormatMatch match) = 0;
    // A context for an offered format; null on failure.
    virtual std::unique_ptr<IGlContext> CreateContext(int format) = 0;
    // Makes the context current on the calling thread, rendering into the drawable at its size.
    virtual bool MakeCurrent(IGlContext& context, CGlDrawable& drawable) = 0;
    // Finishes the current context's rendering and makes none current on the calling thread.
    virtual void ReleaseCurrent() = 0;
    // Finishes the rendering of the context current on the drawable, so that its image is whole.
    virtual bool Present(CGlDrawable& drawable) = 0;
    // Deletes a context that is current nowhere.
    virtual void DeleteContext(std::unique_ptr<IGlContext> context) = 0;
};

// Chooses the provider for contexts made from now on (null: the OSMesa provider, the default).
// Contexts stay with the provider that made it: it must outlive them.
void SetContextProvider(IGlContextProvider* provider) noexcept;
IGlContextProvider& GetContextProvider() noexcept;

} // namespace Tovik::Platform::Gl
