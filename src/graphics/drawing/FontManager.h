#pragma once

#include "win/Types.h"

namespace Tovik::Graphics {

class IFontDescription;

// The process-wide cache of native fonts: one shared native font per distinct description,
// deleted when its last user releases it. Every AcquireFont is matched by one ReleaseFont with an
// equal description. Any thread: both operations run under the manager's lock. The manager lives
// from first use to process exit; at exit the fonts still in use are left to the system.
class CFontManager {
public:
    static CFontManager& GetInstance();

    virtual ~CFontManager();

    // The shared native font of the description, made on first request; a font the system cannot
    // make is a null handle, cached like any other.
    virtual Platform::Win::HFONT AcquireFont(const IFontDescription& description);
    // Drops one user of the description's font; a description not in the table changes nothing.
    virtual void ReleaseFont(const IFontDescription& description);

    // The users of the description's entry, 0 when there is none.
    int GetShareCount(const IFontDescription& description) const;

protected:
    CFontManager();

private:
    struct SImpl;
    SImpl* m_impl;
};

// A new native font for the description, owned by the caller. The face name is cut to at most 31
// bytes at a character boundary.
Platform::Win::HFONT CreateNativeFont(const IFontDescription& description);
// Sets the description from the native font's attributes.
void FillFontDescription(Platform::Win::HFONT font, IFontDescription& description);
// The character height in pixels (0 for a null font); a cell-height font is measured in a memory
// DC compatible with the reference (the screen when null).
double GetFontHeight(Platform::Win::HFONT font, Platform::Win::HDC reference);

// Registers a font file's faces for this process only; true when the system took some.
bool AddPrivateFontFile(const char* path);
bool RemovePrivateFontFile(const char* path);

} // namespace Tovik::Graphics
