// Font records: creation and resolution through fontconfig, GetObject of their LOGFONT, the
// stock fonts, private font files and the cairo face of a record.
#include "win/impl/Font.h"

#include "system/FileSystem.h"
#include "win/Errors.h"
#include "win/GdiCairo.h"
#include "win/impl/Text.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace Tovik::Platform::Win {

// The Windows x64 layout.
static_assert(sizeof(TEXTMETRICW) == 60);
static_assert(offsetof(TEXTMETRICW, tmFirstChar) == 44);
static_assert(offsetof(TEXTMETRICW, tmItalic) == 52);

using namespace Impl;

namespace Impl {

namespace {

// fontconfig's configuration is read once and then changed only by the private font files; every
// call into fontconfig made here holds this mutex (taken after the desktop mutex when both are
// held, never before it).
std::mutex& FontConfigMutex() {
    static std::mutex mutex;
    return mutex;
}

// One entry per successful addition. fontconfig cannot take back one file: a removal only marks
// the application fonts stale, and the next call into fontconfig clears them and adds back the
// rest once, so that a skin letting go of many files costs one pass, not one per file. Guarded by
// the fontconfig mutex.
struct SPrivateFiles {
    std::vector<std::string> paths;
    bool stale = false;
};

SPrivateFiles& PrivateFilesLocked() {
    static auto* files = new SPrivateFiles();
    return *files;
}

FcConfig* ConfigLocked() {
    static const bool initialised = FcInit() == FcTrue;
    (void)initialised; // without a configuration file fontconfig still answers with its defaults
    FcConfig* config = FcConfigGetCurrent();
    SPrivateFiles& files = PrivateFilesLocked();
    if (files.stale) {
        files.stale = false;
        FcConfigAppFontClear(config);
        for (const std::string& file : files.paths)
            FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()));
    }
    return config;
}

// The font options of an image surface: what text drawn on a store or a DIB section uses, so
// that measuring and drawing agree with cairo measuring the same face there.
cairo_font_options_t* ImageSurfaceFontOptions() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(surface, options);
    cairo_surface_destroy(surface);
    return options;
}

cairo_antialias_t AntialiasOf(BYTE quality) noexcept {
    switch (quality) {
    case NONANTIALIASED_QUALITY:
        return CAIRO_ANTIALIAS_NONE;
    case ANTIALIASED_QUALITY:
        return CAIRO_ANTIALIAS_GRAY;
    case CLEARTYPE_QUALITY:
        return CAIRO_ANTIALIAS_SUBPIXEL;
    default:
        return CAIRO_ANTIALIAS_DEFAULT;
    }
}

// The em size for lfHeight: negative is the em, positive the cell (ascent + descent, in the
// face's design proportions), 0 a 12-pixel em. Kept within sizes cairo scales sanely.
double EmFor(cairo_font_face_t* face, LONG height) {
    constexpr double kSmallest = 1.0;
    constexpr double kLargest = 10000.0;
    if (height == 0)
        return 12.0;
    if (height < 0)
        return std::clamp(-static_cast<double>(height), kSmallest, kLargest);
    cairo_matrix_t unit;
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&unit);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &unit, &identity, options);
    cairo_font_options_destroy(options);
    cairo_font_extents_t extents{};
    cairo_scaled_font_extents(scaled, &extents);
    cairo_scaled_font_destroy(scaled);
    const double cell = extents.ascent + extents.descent;
    const double em = cell > 0 ? height / cell : static_cast<double>(height);
    return std::clamp(em, kSmallest, kLargest);
}

// A new cairo face for the best match of the family, weight and slant; null when fontconfig has
// no font at all. The matched pattern names its file, so the face never resolves again: adding
// or removing private fonts later cannot change it.
cairo_font_face_t* ResolveFace(const std::string& family, LONG weight, bool italic) {
    std::lock_guard lock(FontConfigMutex());
    FcConfig* config = ConfigLocked();
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    const int openType = weight == FW_DONTCARE ? FW_NORMAL : std::clamp<int>(weight, 1, 1000);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(openType));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return nullptr;
    FcChar8* file = nullptr;
    cairo_font_face_t* face = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    if (face && cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        face = nullptr;
    }
    return face;
}

template <typename To, typename From>
void CopyNumbers(To& to, const From& from) noexcept {
    to.lfHeight = from.lfHeight;
    to.lfWidth = from.lfWidth;
    to.lfEscapement = from.lfEscapement;
    to.lfOrientation = from.lfOrientation;
    to.lfWeight = from.lfWeight;
    to.lfItalic = from.lfItalic;
    to.lfUnderline = from.lfUnderline;
    to.lfStrikeOut = from.lfStrikeOut;
    to.lfCharSet = from.lfCharSet;
    to.lfOutPrecision = from.lfOutPrecision;
    to.lfClipPrecision = from.lfClipPrecision;
    to.lfQuality = from.lfQuality;
    to.lfPitchAndFamily = from.lfPitchAndFamily;
}

// The face name in a 32-unit field, up to its terminator or the field's end.
template <typename Char>
std::basic_string_view<Char> FaceField(const Char (&field)[LF_FACESIZE]) noexcept {
    return {field, static_cast<std::size_t>(std::find(field, field + LF_FACESIZE, Char{}) - field)};
}

HFONT AddFontLocked(std::shared_ptr<CFont> font) {
    return reinterpret_cast<HFONT>(Desktop().handles.Add(EHandleKind::Font, std::move(font)));
}

// A record for the two filled LOGFONT forms, resolved; null when nothing could be resolved.
std::shared_ptr<CFont> MakeFont(const LOGFONTW& wide, const LOGFONTA& narrow) {
    cairo_font_face_t* face =
        ResolveFace(Utf16ToUtf8(FaceField(wide.lfFaceName)), wide.lfWeight, wide.lfItalic != 0);
    if (!face)
        return nullptr;
    auto font = std::make_shared<CFont>();
    font->wide = wide;
    font->narrow = narrow;
    font->face = std::make_shared<CFontFace>(face, EmFor(face, wide.lfHeight), wide);
    return font;
}

std::shared_ptr<CFont> MakeFontFromWide(const LOGFONTW& given) {
    LOGFONTW wide{};
    LOGFONTA narrow{};
    CopyNumbers(wide, given);
    CopyNumbers(narrow, given);
    // Both names are cut before a character that would not fit whole with the terminator.
    CopyToBuffer(FaceField(given.lfFaceName), wide.lfFaceName, LF_FACESIZE);
    CopyToBuffer(Utf16ToUtf8(FaceField(wide.lfFaceName)), narrow.lfFaceName, LF_FACESIZE);
    return MakeFont(wide, narrow);
}

std::shared_ptr<CFont> MakeFontFromNarrow(const LOGFONTA& given) {
    LOGFONTW wide{};
    LOGFONTA narrow{};
    CopyNumbers(wide, given);
    CopyNumbers(narrow, given);
    CopyToBuffer(FaceField(given.lfFaceName), narrow.lfFaceName, LF_FACESIZE);
    CopyToBuffer(Utf8ToUtf16(FaceField(narrow.lfFaceName)), wide.lfFaceName, LF_FACESIZE);
    return MakeFont(wide, narrow);
}

// A resolved record into the handle table; null when nothing could be resolved.
HFONT AddFont(std::shared_ptr<CFont> record) {
    if (!record) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    return AddFontLocked(std::move(record));
}

HFONT RefuseNullFont() noexcept {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

template <typename LogFont>
int CopyObject(const LogFont& font, int size, void* buffer) noexcept {
    if (!buffer)
        return static_cast<int>(sizeof(LogFont));
    if (size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t count = std::min(static_cast<std::size_t>(size), sizeof(LogFont));
    std::memcpy(buffer, &font, count);
    return static_cast<int>(count);
}

int ApplicationFaceCountLocked(FcConfig* config) {
    const FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
    return set ? set->nfont : 0;
}

// The largest font file added: the largest real fonts (whole scripts of ideographs) take a few
// tens of megabytes.
constexpr std::size_t kMaxFontFileBytes = std::size_t{64} << 20;

bool ValidResourceCall(const char* path, DWORD flags, const void* reserved) noexcept {
    if (!path || !*path || reserved || (flags & ~(FR_PRIVATE | FR_NOT_ENUM))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

} // namespace

CFontFace::CFontFace(cairo_font_face_t* face, double em, const LOGFONTW& font)
    : m_face(face)
    , m_em(em)
    , m_underline(font.lfUnderline != 0)
    , m_strikeOut(font.lfStrikeOut != 0)
    , m_antialias(AntialiasOf(font.lfQuality)) {
    cairo_matrix_t size;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&size, em, em);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = ImageSurfaceFontOptions();
    m_scaled = cairo_scaled_font_create(face, &size, &identity, options);
    cairo_font_options_destroy(options);
    cairo_font_extents_t extents{};
    cairo_scaled_font_extents(m_scaled, &extents);
    TEXTMETRICW& tm = m_metrics;
    tm.tmAscent = std::lround(extents.ascent);
    tm.tmDescent = std::lround(extents.descent);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = tm.tmHeight - std::lround(em);
    tm.tmExternalLeading = std::max<LONG>(0, std::lround(extents.height) - tm.tmHeight);
    tm.tmAveCharWidth = std::lround(Advance("x"));
    tm.tmMaxCharWidth = std::lround(extents.max_x_advance);
    tm.tmWeight = font.lfWeight == FW_DONTCARE ? FW_NORMAL : font.lfWeight;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = u' ';
    tm.tmLastChar = u'\xFFFC';
    tm.tmDefaultChar = u'\xFFFD';
    tm.tmBreakChar = u' ';
    tm.tmItalic = font.lfItalic ? 1 : 0;
    tm.tmUnderlined = font.lfUnderline ? 1 : 0;
    tm.tmStruckOut = font.lfStrikeOut ? 1 : 0;
    tm.tmPitchAndFamily = font.lfPitchAndFamily;
    tm.tmCharSet = font.lfCharSet;
}

CFontFace::~CFontFace() {
    cairo_scaled_font_destroy(m_scaled);
    cairo_font_face_destroy(m_face);
}

double CFontFace::Advance(const std::string& utf8) const {
    if (utf8.empty())
        return 0.0;
    cairo_text_extents_t extents{};
    cairo_scaled_font_text_extents(m_scaled, utf8.c_str(), &extents);
    return extents.x_advance;
}

CFont* FindFontLocked(HGDIOBJ object) noexcept {
    return static_cast<CFont*>(
        Desktop().handles.Find(reinterpret_cast<std::uintptr_t>(object), EHandleKind::Font));
}

HFONT StockFontLocked(int index) {
    static HFONT system = nullptr;
    static HFONT gui = nullptr;
    if (index != SYSTEM_FONT && index != DEFAULT_GUI_FONT)
        return nullptr;
    HFONT& slot = index == SYSTEM_FONT ? system : gui;
    if (!slot) {
        LOGFONTW font{};
        font.lfHeight = index == SYSTEM_FONT ? -13 : -11;
        font.lfWeight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
        std::u16string_view face = u"DejaVu Sans";
        std::copy(face.begin(), face.end(), font.lfFaceName);
        std::shared_ptr<CFont> record = MakeFontFromWide(font);
        if (!record)
            return nullptr;
        record->stock = true;
        slot = AddFontLocked(std::move(record));
    }
    return slot;
}

int GetFontObjectLocked(const CFont& font, int size, void* buffer, bool wide) {
    return wide ? CopyObject(font.wide, size, buffer) : CopyObject(font.narrow, size, buffer);
}

std::shared_ptr<const CFontFace> FaceOfLocked(HFONT selected) {
    const CFont* font = selected ? FindFontLocked(selected) : nullptr;
    if (!font)
        font = FindFontLocked(StockFontLocked(SYSTEM_FONT));
    return font ? font->face : nullptr;
}

} // namespace Impl

HFONT CreateFontIndirectW(const LOGFONTW* font) noexcept {
    return font ? AddFont(MakeFontFromWide(*font)) : RefuseNullFont();
}

HFONT CreateFontIndirectA(const LOGFONTA* font) noexcept {
    return font ? AddFont(MakeFontFromNarrow(*font)) : RefuseNullFont();
}

int AddFontResourceExA(const char* path, DWORD flags, void* reserved) noexcept {
    if (!ValidResourceCall(path, flags, reserved))
        return 0;
    // Only a regular file of a font's size reaches fontconfig, checked on a handle that never
    // blocks: fontconfig would scan a folder whole and wait on a pipe for ever.
    if (Platform::CheckRegularFile(path, kMaxFontFileBytes) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    std::lock_guard lock(FontConfigMutex());
    FcConfig* config = ConfigLocked();
    const int before = ApplicationFaceCountLocked(config);
    if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path))) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    const int added = ApplicationFaceCountLocked(config) - before;
    if (added <= 0) { // not a font, or refused by the configuration
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    PrivateFilesLocked().paths.emplace_back(path);
    return added;
}

BOOL RemoveFontResourceExA(const char* path, DWORD flags, void* reserved) noexcept {
    if (!ValidResourceCall(path, flags, reserved))
        return FALSE;
    std::lock_guard lock(FontConfigMutex());
    SPrivateFiles& files = PrivateFilesLocked();
    const auto found = std::find(files.paths.begin(), files.paths.end(), path);
    if (found == files.paths.end()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    files.paths.erase(found);
    files.stale = true;
    return TRUE;
}

cairo_font_face_t* CreateCairoFontFace(HFONT font) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    const CFont* record = FindFontLocked(font);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return cairo_font_face_reference(record->face->Face());
}

} // namespace Tovik::Platform::Win
