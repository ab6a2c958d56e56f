/*
 * Shares native fonts through a locked table keyed by description, and translates between
 * descriptions and the Windows font records. AcquireFont finds or creates the entry and counts the
 * caller as a user; ReleaseFont drops one user and removes the entry with the last. The functions
 * for creating, reading and measuring a font use neither the table nor the lock, so a caller can
 * use them on fonts the manager does not know.
 */
#include "graphics/drawing/FontManager.h"

#include "core/CriticalSection.h"
#include "core/ScopedLock.h"
#include "core/text/WideCharConverter.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/FontDescription.h"
#include "win/Bitmaps.h"
#include "win/Fonts.h"
#include "win/Gdi.h"

#include <boost/unordered_map.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Tovik::Graphics {

namespace Win = Platform::Win;

namespace {

// Hashes the face name alone, by 64-bit FNV-1a. Descriptions that differ only in size or style
// collide and are told apart by SDescriptionEqual; equal descriptions have equal names and so
// equal hashes, as the table requires.
struct SFaceNameHash {
    std::size_t operator()(const CFontDescription& description) const {
        std::uint64_t hash = 14695981039346656037ull;
        for (const char* c = description.GetFaceName(); *c != '\0'; ++c) {
            hash ^= static_cast<unsigned char>(*c);
            hash *= 1099511628211ull;
        }
        return static_cast<std::size_t>(hash);
    }
};

struct SDescriptionEqual {
    bool operator()(const CFontDescription& a, const CFontDescription& b) const {
        return AreFontDescriptionsEqual(a, b);
    }
};

// Values other than 1 to 3 ask for the default quality. AntialiasingOf is the inverse, so 0 to 3
// survive the round trip, and a quality it does not know reads back as 0.
Win::BYTE QualityOf(int antialiasing) {
    switch (antialiasing) {
    case 1:
        return Win::ANTIALIASED_QUALITY;
    case 2:
        return Win::CLEARTYPE_QUALITY;
    case 3:
        return Win::NONANTIALIASED_QUALITY;
    default:
        return Win::DEFAULT_QUALITY;
    }
}

int AntialiasingOf(Win::BYTE quality) {
    switch (quality) {
    case Win::NONANTIALIASED_QUALITY:
        return 3;
    case Win::ANTIALIASED_QUALITY:
        return 1;
    case Win::CLEARTYPE_QUALITY:
        return 2;
    default:
        return 0;
    }
}

// The length of the longest prefix of at most limit bytes that ends on a character boundary.
std::size_t CutAtCharacterBoundary(const char* text, std::size_t limit) {
    std::size_t length = std::strlen(text);
    if (length <= limit)
        return length;
    length = limit;
    // Steps back while the first byte left out is a UTF-8 continuation byte. With limit 31 and a
    // two-byte character at bytes 30 and 31, byte 31 is a continuation, byte 30 is not, and the
    // length becomes 30.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

} // namespace

struct CFontManager::SImpl {
    mutable System::CCriticalSection lock;
    boost::unordered_map<CFontDescription, CSharedNativeObject*, SFaceNameHash, SDescriptionEqual>
        table;
};

CFontManager::CFontManager()
    : m_impl(new SImpl) {}

// The entries are freed; records still in use are left to their holders (or to process exit).
CFontManager::~CFontManager() {
    delete m_impl;
}

CFontManager& CFontManager::GetInstance() {
    // Never destroyed: fonts and widgets released during static destruction still find it.
    static CFontManager* instance = new CFontManager;
    return *instance;
}

Win::HFONT CFontManager::AcquireFont(const IFontDescription& description) {
    // Held through the creation too, so that two threads asking for the same new description
    // cannot both make a font.
    System::CScopedLock guard(m_impl->lock);
    CFontDescription key(description);
    auto found = m_impl->table.find(key);
    if (found != m_impl->table.end()) {
        found->second->Share();
        return static_cast<Win::HFONT>(found->second->GetHandle());
    }
    Win::HFONT font = CreateNativeFont(description);
    // No Share is called here: the first caller is the user the new record starts with.
    m_impl->table.emplace(key, CSharedNativeObject::Create(font));
    return font;
}

void CFontManager::ReleaseFont(const IFontDescription& description) {
    System::CScopedLock guard(m_impl->lock);
    auto found = m_impl->table.find(CFontDescription(description));
    if (found == m_impl->table.end())
        return;
    CSharedNativeObject* record = found->second;
    // The last user's entry leaves the table before the record is released, or the table would
    // keep a pointer to a freed record. The record pointer was taken out first, as erasing
    // invalidates the iterator. Count and release stay under one lock, so no AcquireFont can come
    // between them.
    if (record->GetShareCount() == 1)
        m_impl->table.erase(found);
    record->Release();
}

int CFontManager::GetShareCount(const IFontDescription& description) const {
    System::CScopedLock guard(m_impl->lock);
    auto found = m_impl->table.find(CFontDescription(description));
    return found == m_impl->table.end() ? 0 : found->second->GetShareCount();
}

Win::HFONT CreateNativeFont(const IFontDescription& description) {
    Win::LOGFONTA record{};
    const char* face = description.GetFaceName();
    // No terminator is copied; the zeroed record supplies it.
    std::memcpy(record.lfFaceName, face, CutAtCharacterBoundary(face, Win::LF_FACESIZE - 1));
    // Windows reads a negative height as character height and a positive one as cell height: size
    // 12 gives -12 in mode 1 and 12 in mode 0.
    record.lfHeight =
        description.GetSizeMode() == 1 ? -description.GetSize() : description.GetSize();
    record.lfWeight = description.GetWeight();
    record.lfItalic = description.IsItalic() ? 1 : 0;
    record.lfUnderline = description.IsUnderline() ? 1 : 0;
    record.lfStrikeOut = description.IsStrikeOut() ? 1 : 0;
    record.lfQuality = QualityOf(description.GetAntialiasing());
    return Win::CreateFontIndirectA(&record);
}

void FillFontDescription(Win::HFONT font, IFontDescription& description) {
    Win::LOGFONTW record{};
    // On failure, as with a null font, the description keeps its values.
    if (Win::GetObjectW(font, sizeof(record), &record) == 0)
        return;
    // One zeroed unit more than the record's field, so the name is terminated even if it fills the
    // field.
    char16_t face[Win::LF_FACESIZE + 1] = {};
    std::memcpy(face, record.lfFaceName, sizeof(record.lfFaceName));
    System::CWideCharConverter converter;
    const char* utf8 = converter.ToUTF8(face);
    // The setters notify separately, so a listener may be called up to seven times here and see a
    // half-filled description in between.
    description.SetFaceName(utf8 ? utf8 : "");
    // Reverses CreateNativeFont: -16 becomes size 16 in mode 1, and 20 becomes size 20 in mode 0.
    description.SetSize(std::abs(record.lfHeight), record.lfHeight <= 0 ? 1 : 0);
    description.SetAntialiasing(AntialiasingOf(record.lfQuality));
    description.SetWeight(record.lfWeight);
    description.SetItalic(record.lfItalic == 1);
    description.SetUnderline(record.lfUnderline == 1);
    description.SetStrikeOut(record.lfStrikeOut == 1);
}

double GetFontHeight(Win::HFONT font, Win::HDC reference) {
    if (font == nullptr)
        return 0.0;
    Win::LOGFONTW record{};
    if (Win::GetObjectW(font, sizeof(record), &record) == 0)
        return 0.0;
    // A height of zero or below already is the negated character height, so -12 answers 12 without
    // a device context.
    if (record.lfHeight <= 0)
        return -record.lfHeight;
    Win::HDC dc = Win::CreateCompatibleDC(reference);
    Win::HGDIOBJ previous = Win::SelectObject(dc, font);
    Win::TEXTMETRICW metrics{};
    Win::GetTextMetricsW(dc, &metrics);
    // The font is deselected before the DC is deleted, so that it is no longer in use when its
    // owner deletes it.
    Win::SelectObject(dc, previous);
    Win::DeleteDC(dc);
    // The cell height less the internal leading is the character height: 20 with a leading of 4
    // gives 16.
    return metrics.tmHeight - metrics.tmInternalLeading;
}

bool AddPrivateFontFile(const char* path) {
    return Win::AddFontResourceExA(path, Win::FR_PRIVATE, nullptr) != 0;
}

bool RemovePrivateFontFile(const char* path) {
    // Windows removes a font file only with the flags it was added with, so these must match
    // AddPrivateFontFile.
    return Win::RemoveFontResourceExA(path, Win::FR_PRIVATE, nullptr) != 0;
}

} // namespace Tovik::Graphics
