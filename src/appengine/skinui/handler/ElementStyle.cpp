/*
 * Keeps the inherited text style of nested skin elements as three parallel stacks: font with size
 * mode, text colour and escapement. Entering an element works out its scaling first, copies the
 * enclosing font style, rescales it, lets the font attributes change it and pushes one entry on
 * each stack; leaving it pops one from each. Sizes pass through a common bounding function before
 * they reach a font description. The font for tooltips is found separately, on first request, and
 * then kept.
 */
#include "appengine/skinui/handler/SkinUIElementsHandler.h"

#include "appengine/skinui/handler/FontSizes.h"

#include "core/log/MessageLog.h"
#include "core/text/StringUtils.h"
#include "graphics/drawing/FontManager.h"
#include "gui/controls/Tooltip.h"
#include "gui/windows/FrameWindow.h"
#include "gui/windows/WindowState.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// The style levels of the elements: the font with its size mode, the text colour and the
// escapement that nested elements inherit, and the font attributes that change them.

namespace Tovik::AppEngine {

namespace {

// The leading decimal integer of the text (an optional sign, then digits), saturated to a
// range that no font size reaches; false when the text does not start with one.
bool ReadLeadingInteger(const char* text, long long& value) {
    if (!text)
        return false;
    // This scan only checks the form; strtoll then reads from the start of the text and skips the
    // blanks itself. "12px" gives 12, while "px12" and a lone "-" give false and leave value
    // untouched.
    const char* digits = text;
    while (*digits == ' ' || *digits == '\t')
        ++digits;
    if (*digits == '+' || *digits == '-')
        ++digits;
    if (*digits < '0' || *digits > '9')
        return false;
    value = std::strtoll(text, nullptr, 10); // saturates at the long long range
    constexpr long long kLimit = 1000000000LL;
    if (value > kLimit)
        value = kLimit;
    if (value < -kLimit)
        value = -kLimit;
    return true;
}

void ScaleFontSize(Graphics::IFontDescription& description, double scale) {
    description.SetSize(BoundedFontSize(description.GetSize() * scale), description.GetSizeMode());
}

} // namespace

int BoundedFontSize(double size) {
    // The negated test sends NaN to 0 along with zero and negative sizes.
    if (!(size > 0.0))
        return 0;
    // Tested before the cast, because converting infinity or a double beyond the int range is
    // undefined. Smaller sizes round to the nearest integer: 13.75 gives 14.
    if (size >= kMaxFontSize)
        return kMaxFontSize;
    return static_cast<int>(size + 0.5);
}

CSkinUIElementsHandler::CStyleRecord::CStyleRecord()
    : font(Graphics::CFontManager::GetInstance(), Graphics::GetDefaultFontDescription()) {
    font.GetDescription().SetWeight(400);
    font.GetDescription().SetUnderline(false);
}

CSkinUIElementsHandler::Color CSkinUIElementsHandler::GetSystemTextColor() {
    const auto rgb = GUI::GetSystemColor(0);
    // The first component goes into the lowest byte: 0x11, 0x22, 0x33 become 0x332211.
    return static_cast<Color>(rgb[0]) | (static_cast<Color>(rgb[1]) << 8) |
           (static_cast<Color>(rgb[2]) << 16);
}

void CSkinUIElementsHandler::LogWarning(const char* text) const {
    if (m_log)
        m_log->LogMessage(1, text, 0);
}

const CSkinUIElementsHandler::CStyleRecord& CSkinUIElementsHandler::GetCurrentStyle() const {
    // With nothing pushed, the handler's initial state supplies the style. The reference may point
    // into m_styles, so it must not be kept across a push or pop; PushElementStyle takes a copy.
    return m_styles.empty() ? m_initialState.style : m_styles.back();
}

// The result speaks only of the scaling attributes. The level is pushed even when it is false, so
// it has to be popped in both cases.
bool CSkinUIElementsHandler::PushElementStyle(const Attributes& attributes, bool rootDefaults) {
    m_scale = 1.0;
    const bool result = ReadElementScaling(attributes, m_scale);
    DefineScaleVariable();

    CStyleRecord style = GetCurrentStyle();
    Graphics::IFontDescription& description = style.font.GetDescription();
    if (rootDefaults) {
        // The effective scale already holds the element's own scaling: applying it a second
        // time would scale the root's text twice.
        const int mode = description.GetSizeMode();
        // Assign replaces the whole font, so the size mode is saved before and put back after. The
        // lines below go on using description, which relies on Assign leaving that object in
        // place.
        style.font.Assign(Graphics::GetDefaultFontDescription());
        description.SetSize(description.GetSize(), mode);
        ScaleFontSize(description, GetScale());
    } else if (m_scale != 1.0) {
        // The inherited size already contains the outer scales, so only the element's own factor
        // is applied: an inherited 18 with a scaling of 2 gives 36.
        ScaleFontSize(description, m_scale);
    }
    ApplyFontAttributes(style, attributes);
    m_styles.push_back(style);

    const Color color = rootDefaults ? GetSystemTextColor() : GetCurrentColor();
    m_textColors.push_back(
        ToColorRef(attributes.GetColorAttribute("text_color", ToDrawColor(color))));

    double escapement = GetCurrentEscapement();
    if (const char* text = attributes.GetAttribute("font_escapement"); text && *text) {
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        // The whole text must be a finite number. "45" is taken, while "45deg" or "inf" keeps the
        // inherited escapement.
        if (end && *end == '\0' && std::isfinite(value))
            escapement = value;
    }
    m_escapements.push_back(escapement);
    // The current scope, if there is one, counts the levels pushed within it.
    if (CScope* scope = CurrentScope())
        ++scope->styles;
    return result;
}

void CSkinUIElementsHandler::PopStyleLevel() {
    // The stacks grow together in PushElementStyle and must shrink together here; a pop without a
    // matching push does nothing.
    if (!m_styles.empty())
        m_styles.pop_back();
    if (!m_escapements.empty())
        m_escapements.pop_back();
    if (!m_textColors.empty())
        m_textColors.pop_back();
}

void CSkinUIElementsHandler::ApplyFontAttributes(CStyleRecord& record,
                                                 const Attributes& attributes) {
    Graphics::IFontDescription& description = record.font.GetDescription();
    if (const char* face = attributes.GetAttribute("font_face"); face && *face)
        description.SetFaceName(face);

    const char* modeText = attributes.GetAttribute("font_size_mode");
    const int mode = Core::StringUtils::AreEqual(modeText, "character") ? 1
                     : Core::StringUtils::AreEqual(modeText, "cell")    ? 0
                                                                        : record.sizeMode;
    long long n = 0;
    const char* sizeText = attributes.GetAttribute("font_size");
    // font_height is consulted when font_size is missing or does not start with a number. If
    // neither is usable, sizeText becomes null and the inherited size stays.
    if (!ReadLeadingInteger(sizeText, n)) {
        sizeText = attributes.GetAttribute("font_height");
        if (!ReadLeadingInteger(sizeText, n))
            sizeText = nullptr;
    }
    if (sizeText) {
        const bool relative = std::strpbrk(sizeText, "+-") != nullptr;
        const bool percentage = std::strchr(sizeText, '%') != nullptr;
        // At a scale of 1.5 an absolute "12" gives 18, and "+2" adds 3 to the inherited size.
        const double scaled = static_cast<double>(n) * GetScale();
        if (relative || percentage) {
            const double current = description.GetSize();
            double size = 0.0;
            if (relative) {
                // Rounded half away from zero before the inherited size is added.
                const double step = std::isfinite(scaled) ? std::round(scaled) : scaled;
                size = step + current;
                if (size < 1.0)
                    size = 0.0;
            } else {
                // The scale is left out, as the inherited size already includes it. The fraction
                // is cut off: "150%" of 11 is 16.5 and gives 16.
                size = std::trunc(current * static_cast<double>(n) / 100.0);
            }
            // Only sizes derived from the inherited one can mix modes, so an absolute size changes
            // the mode without a warning.
            if (mode != record.sizeMode) {
                std::string message = m_parser->GetMessagePrefix();
                message += " font_size=";
                message += sizeText;
                message += ": mixing font size modes may result in unexpected font size";
                LogWarning(message.c_str());
            }
            description.SetSize(BoundedFontSize(size), mode);
        } else {
            description.SetSize(BoundedFontSize(scaled), mode);
        }
    }
    record.sizeMode = mode;

    // From here on, a missing or unknown value leaves the inherited setting as it is.
    const char* weight = attributes.GetAttribute("font_weight");
    if (Core::StringUtils::AreEqual(weight, "bold"))
        description.SetWeight(700);
    else if (Core::StringUtils::AreEqual(weight, "normal"))
        description.SetWeight(400);
    const char* decoration = attributes.GetAttribute("text_decoration");
    if (Core::StringUtils::AreEqual(decoration, "underline"))
        description.SetUnderline(true);
    else if (Core::StringUtils::AreEqual(decoration, "none"))
        description.SetUnderline(false);
    const char* style = attributes.GetAttribute("font_style");
    if (Core::StringUtils::AreEqual(style, "italic"))
        description.SetItalic(true);
    else if (Core::StringUtils::AreEqual(style, "normal"))
        description.SetItalic(false);
    const char* quality = attributes.GetAttribute("font_quality");
    if (Core::StringUtils::AreEqual(quality, "cleartype"))
        description.SetAntialiasing(2);
    else if (Core::StringUtils::AreEqual(quality, "anti_alias"))
        description.SetAntialiasing(1);
    else if (Core::StringUtils::AreEqual(quality, "no_anti_alias"))
        description.SetAntialiasing(3);
    else if (Core::StringUtils::AreEqual(quality, "default"))
        description.SetAntialiasing(0);
}

const Graphics::IFont& CSkinUIElementsHandler::GetDefaultTooltipFont() {
    if (!m_tooltipFont) {
        // The system decides the font of a tooltip control only once one exists: ask a
        // temporary one.
        GUI::CFrameWindow window;
        GUI::Widgets::CTooltip tooltip(GUI::Widgets::CTooltipBase::kStandard);
        const Graphics::IFont* systemFont = nullptr;
        if (window.Create(nullptr) && tooltip.CreateInWindow(window))
            systemFont = tooltip.GetFont();
        // The description is read while the tooltip still exists, since the font was obtained from
        // it. If the window or the tooltip could not be created, a default description is used,
        // and that result is kept too.
        if (systemFont)
            m_tooltipFont = std::make_unique<Graphics::CSharedFont>(
                Graphics::CFontManager::GetInstance(), systemFont->GetDescription());
        else
            m_tooltipFont = std::make_unique<Graphics::CFont>(Graphics::CFontDescription());
        // The tooltip goes before the window it was created in.
        tooltip.DestroySystemObject();
        window.DestroySystemObject();
    }
    return *m_tooltipFont;
}

} // namespace Tovik::AppEngine
