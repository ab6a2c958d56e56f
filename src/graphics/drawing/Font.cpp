/*
 * Ties an editable description to a native font that is made only when asked for. A listener on
 * the description's change event sets a stale flag, and the next GetSystemFont replaces the
 * handle. CSharedFont borrows its handle from the font manager and gives it back there, while
 * CFont creates and deletes its own. The default font is a CSharedFont whose description is read
 * from the system message font through a temporary CFont.
 */
#include "graphics/drawing/Font.h"

#include "core/text/DpiFunctions.h"
#include "graphics/drawing/FontManager.h"
#include "win/Dpi.h"
#include "win/Fonts.h"
#include "win/Gdi.h"

namespace Tovik::Graphics {

namespace Win = Platform::Win;

// ---- CSharedFont

CSharedFont::CSharedFont(CFontManager& manager)
    : m_manager(&manager)
    , m_descriptionChanged(this, &CSharedFont::OnDescriptionChanged) {
    m_description.GetChangeEvent().AddListener(&m_descriptionChanged);
}

CSharedFont::CSharedFont(CFontManager& manager, const IFontDescription& description)
    : m_description(description)
    , m_manager(&manager)
    , m_descriptionChanged(this, &CSharedFont::OnDescriptionChanged) {
    m_description.GetChangeEvent().AddListener(&m_descriptionChanged);
}

// The handle is not copied: the copy starts stale and takes a share of its own at its first
// GetSystemFont, so that acquires and releases stay paired.
CSharedFont::CSharedFont(const CSharedFont& other)
    : IFont()
    , m_description(other.GetDescription())
    , m_manager(other.m_manager)
    , m_descriptionChanged(this, &CSharedFont::OnDescriptionChanged) {
    m_description.GetChangeEvent().AddListener(&m_descriptionChanged);
}

CSharedFont::~CSharedFont() {
    ReleaseHeldFont();
    m_description.GetChangeEvent().RemoveListener(&m_descriptionChanged);
}

void CSharedFont::Assign(const IFont& other) {
    // The description notifies only when a value differs, so assigning an equal description keeps
    // the held font.
    m_description.Assign(other.GetDescription());
}

void CSharedFont::Assign(const IFontDescription& description) {
    m_description.Assign(description);
}

CSharedFont& CSharedFont::operator=(const CSharedFont& other) {
    if (this != &other)
        Assign(static_cast<const IFont&>(other));
    return *this;
}

void CSharedFont::ReleaseHeldFont() const {
    // The flag is tested and not the handle, because a font the system could not make is a null
    // handle that still counts as a share to give back.
    if (!m_holding)
        return;
    m_manager->ReleaseFont(m_acquiredWith);
    m_holding = false;
    m_systemFont = nullptr;
}

Win::HFONT CSharedFont::GetSystemFont() const {
    if (!m_stale)
        return m_systemFont;
    ReleaseHeldFont();
    m_systemFont = m_manager->AcquireFont(m_description);
    // Remembered now, because m_description may be edited before the share is released.
    m_acquiredWith.Assign(m_description);
    m_holding = true;
    m_stale = false;
    return m_systemFont;
}

Win::HFONT CSharedFont::GetSystemFont() {
    return static_cast<const CSharedFont*>(this)->GetSystemFont();
}

double CSharedFont::GetHeight(Win::HDC hdc) const {
    return GetFontHeight(GetSystemFont(), hdc);
}

IFont* CSharedFont::Clone() const {
    return new CSharedFont(*this);
}

// ---- CFont

CFont::CFont(const CFont& other)
    : IFont()
    , m_descriptionChanged(this, &CFont::OnDescriptionChanged)
    , m_description(other.m_description) {
    // Only the description was copied. The handle starts null and stale, so the copy makes its own
    // native font and the two destructors never delete the same one.
    m_description.GetChangeEvent().AddListener(&m_descriptionChanged);
}

CFont::CFont(const IFontDescription& description)
    : m_descriptionChanged(this, &CFont::OnDescriptionChanged)
    , m_description(description) {
    m_description.GetChangeEvent().AddListener(&m_descriptionChanged);
}

CFont::CFont(Win::HFONT font)
    : m_descriptionChanged(this, &CFont::OnDescriptionChanged) {
    AttachSystemFont(font);
    m_description.GetChangeEvent().AddListener(&m_descriptionChanged);
}

CFont::~CFont() {
    if (m_systemFont != nullptr)
        Win::DeleteObject(m_systemFont);
    m_description.GetChangeEvent().RemoveListener(&m_descriptionChanged);
}

CFont& CFont::operator=(const CFont& other) {
    if (this != &other)
        Assign(static_cast<const IFont&>(other));
    return *this;
}

void CFont::Assign(const IFont& other) {
    m_description.Assign(other.GetDescription());
}

void CFont::AttachSystemFont(Win::HFONT font) {
    // Attaching the handle already held must not delete it.
    if (m_systemFont != nullptr && m_systemFont != font)
        Win::DeleteObject(m_systemFont);
    m_systemFont = font;
    if (font != nullptr)
        FillFontDescription(font, m_description);
    else
        m_description.Assign(CFontDescription());
    // Cleared last: filling the description can fire the change event, which sets the flag. Left
    // stale, the next GetSystemFont would delete the attached font and create another.
    m_stale = false;
}

Win::HFONT CFont::DetachSystemFont() {
    Win::HFONT font = GetSystemFont();
    m_systemFont = nullptr;
    // The font is not stale, so GetSystemFont answers null from here until the description changes
    // or another font is attached.
    m_stale = false;
    return font;
}

Win::HFONT CFont::GetSystemFont() const {
    if (m_stale) {
        // A handle obtained before the change is dead after this call, so callers must not keep
        // one across an edit of the description.
        if (m_systemFont != nullptr)
            Win::DeleteObject(m_systemFont);
        m_systemFont = CreateNativeFont(m_description);
        m_stale = false;
    }
    return m_systemFont;
}

Win::HFONT CFont::GetSystemFont() {
    return static_cast<const CFont*>(this)->GetSystemFont();
}

double CFont::GetHeight(Win::HDC hdc) const {
    return GetFontHeight(GetSystemFont(), hdc);
}

IFont* CFont::Clone() const {
    return new CFont(*this);
}

// ---- the default font

namespace {

// The system message font, read as a DPI-unaware thread sees it; owned by the caller.
Win::HFONT CreateMessageFont() {
    const System::CDpiFunctions* dpi = System::GetDpiFunctions();
    System::CDpiFunctions::AwarenessContext previous = nullptr;
    // Without the function the metrics are read under the thread's present awareness.
    const bool swap = dpi != nullptr && dpi->SetThreadDpiAwarenessContext != nullptr;
    if (swap)
        previous = dpi->SetThreadDpiAwarenessContext(
            reinterpret_cast<System::CDpiFunctions::AwarenessContext>(-1));
    Win::NONCLIENTMETRICSW metrics{};
    metrics.cbSize = 504;
    Win::HFONT font = nullptr;
    if (Win::SystemParametersInfoW(Win::SPI_GETNONCLIENTMETRICS, 504, &metrics, 0))
        font = Win::CreateFontIndirectW(&metrics.lfMessageFont);
    // A null previous context means the switch did not take place, so there is nothing to restore.
    if (swap && previous != nullptr)
        dpi->SetThreadDpiAwarenessContext(previous);
    return font;
}

// Kept until process exit and never destroyed: fonts released during static destruction would
// otherwise reach a window system already torn down.
CSharedFont& DefaultFont() {
    static CSharedFont* font = [] {
        // The temporary owns the message font and deletes it when the lambda ends; only the
        // description lives on. A null handle gives the description's default values.
        CFont message(CreateMessageFont());
        auto* shared = new CSharedFont(CFontManager::GetInstance(), message.GetDescription());
        // Acquired inside the once-only initialisation, so that later readers find the font not
        // stale and GetSystemFont writes none of its mutable members.
        shared->GetSystemFont();
        return shared;
    }();
    return *font;
}

} // namespace

IFont& GetDefaultFont() {
    return DefaultFont();
}

const IFontDescription& GetDefaultFontDescription() {
    return DefaultFont().GetDescription();
}

} // namespace Tovik::Graphics
