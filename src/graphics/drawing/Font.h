#pragma once

#include "core/Command.h"
#include "graphics/drawing/FontDescription.h"
#include "win/Types.h"

namespace Tovik::Graphics {

class CFontManager;

// A font: an editable description and the native font that realises it. Changing the
// description makes the font stale; the next GetSystemFont answers a native font for the new
// description. Fonts belong to the thread that uses them (the GUI thread); nothing locks.
class IFont {
public:
    virtual const IFontDescription& GetDescription() const = 0;
    virtual IFontDescription& GetDescription() = 0;
    // The character height of the current native font in that device context.
    virtual double GetHeight(Platform::Win::HDC hdc) const = 0;
    // A font of the same class with a copy of the description, owned by the caller.
    virtual IFont* Clone() const = 0;
    virtual Platform::Win::HFONT GetSystemFont() const = 0;
    virtual Platform::Win::HFONT GetSystemFont() = 0;
    virtual ~IFont() = default;
};

// The font widgets, drawers and skin elements hold: its native font is shared through the font
// manager by every font with an equal description, and never deleted by the font itself. The
// handle is given back under the description it was acquired with, even after the description
// changed.
class CSharedFont : public virtual IFont {
public:
    explicit CSharedFont(CFontManager& manager);
    CSharedFont(CFontManager& manager, const IFontDescription& description);
    CSharedFont(const CSharedFont& other);
    ~CSharedFont() override;

    // Each copies the description into this font's own, which then is stale when it changed.
    virtual void Assign(const IFont& other);
    virtual void Assign(const IFontDescription& description);
    CSharedFont& operator=(const CSharedFont& other);

    const IFontDescription& GetDescription() const override { return m_description; }
    IFontDescription& GetDescription() override { return m_description; }
    double GetHeight(Platform::Win::HDC hdc) const override;
    IFont* Clone() const override;
    Platform::Win::HFONT GetSystemFont() const override;
    Platform::Win::HFONT GetSystemFont() override;

    CFontManager& GetFontManager() const { return *m_manager; }

private:
    void OnDescriptionChanged() { m_stale = true; }
    void ReleaseHeldFont() const;

    CFontDescription m_description;
    CFontManager* m_manager;
    mutable Platform::Win::HFONT m_systemFont = nullptr;
    mutable bool m_holding = false;
    mutable bool m_stale = true;
    // The description the held font was acquired with: the manager's key to give it back under.
    mutable CFontDescription m_acquiredWith;
    Core::TCommand<CSharedFont> m_descriptionChanged;
};

// A font that owns its native font: the font manager makes its shared fonts through it, and it
// wraps an existing native font (the system message font) to read its description.
class CFont : public virtual IFont {
public:
    CFont(const CFont& other);
    explicit CFont(const IFontDescription& description);
    // Takes ownership of the native font; the description is read from it and the font is not
    // stale.
    explicit CFont(Platform::Win::HFONT font);
    ~CFont() override;

    CFont& operator=(const CFont& other);
    virtual void Assign(const IFont& other);
    // Deletes the held native font and holds the given one (null resets the description).
    virtual void AttachSystemFont(Platform::Win::HFONT font);
    // The native font for the current description, which the caller then owns.
    virtual Platform::Win::HFONT DetachSystemFont();

    const IFontDescription& GetDescription() const override { return m_description; }
    IFontDescription& GetDescription() override { return m_description; }
    double GetHeight(Platform::Win::HDC hdc) const override;
    IFont* Clone() const override;
    Platform::Win::HFONT GetSystemFont() const override;
    Platform::Win::HFONT GetSystemFont() override;

private:
    void OnDescriptionChanged() { m_stale = true; }

    mutable Platform::Win::HFONT m_systemFont = nullptr;
    mutable bool m_stale = true;
    Core::TCommand<CFont> m_descriptionChanged;
    CFontDescription m_description;
};

// The process-wide default font: a shared font with the system message font's description, made
// on first use (from any thread, once) and kept until process exit.
IFont& GetDefaultFont();
const IFontDescription& GetDefaultFontDescription();

} // namespace Tovik::Graphics
