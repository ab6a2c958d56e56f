/*
 * Carries the text attributes of a skin element, together with the handler's current font, colour
 * and angle, into text drawers, system edit boxes and tooltips. For a drawer,
 * ApplyTextDrawerAttributes has to come before ApplyTextSizeAttributes, because the latter
 * measures the text with the font, scale and format already set and then edits that format.
 * Setters run first and publishing follows, so a refused property still leaves a configured object
 * and shows up only in the returned bool. ToColorRef and ToDrawColor convert between the packed
 * and the drawing form of a colour.
 */
#include "appengine/skinui/handler/SkinUIElementsHandler.h"

#include "appengine/skinui/handler/AttributeRules.h"
#include "appengine/skinui/publish/ExposeColorAndFont.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "core/text/Color.h"
#include "core/text/StringUtils.h"
#include "graphics/drawing/FontManager.h"
#include "graphics/drawing/TextDrawer.h"
#include "gui/WidgetInterfaces.h"
#include "gui/controls/TextEditBox.h"
#include "gui/controls/Tooltip.h"

#include <cmath>
#include <cstring>

// The attributes of the elements that draw or edit text: the drawer's font, colours, transform,
// fitting, alignment and size, the system edit boxes and the tooltips.

namespace Tovik::AppEngine {

// Takes the scale factor of the first container that is already created, asking the current
// window, then the native widget, then the skin's holder. The host's screen factor is the last
// resort. This factor is separate from GetScale(), which multiplies the lengths of the skin.
double CSkinUIElementsHandler::GetContainerScaleFactor() const {
    if (GUI::IWindow* window = GetCurrentWindow(); window && window->IsCreated())
        return window->GetScaleFactor();
    if (GUI::IWidget* widget = m_initialState.containers.nativeWidget;
        widget && widget->IsCreated())
        return widget->GetScaleFactor();
    if (m_skinWidgetHolder && m_skinWidgetHolder->IsCreated())
        return m_skinWidgetHolder->GetScaleFactor();
    return m_host->GetScreenScaleFactor();
}

bool CSkinUIElementsHandler::ApplyTextDrawerAttributes(Graphics::CTextDrawer& drawer,
                                                       const Attributes& attributes,
                                                       bool publishFont) {
    // Automatic sizing stays off here; ApplyTextSizeAttributes turns it on for the dimensions that
    // have no text.
    drawer.SetAutoSize(false);
    drawer.SetScale(GetContainerScaleFactor());
    drawer.SetFont(GetCurrentStyle().font);
    drawer.SetTextColor(ToDrawColor(GetCurrentColor()));
    if (const char* background = attributes.GetAttribute("background_color");
        background && *background) {
        drawer.SetBackgroundColor(
            attributes.GetColorAttribute("background_color", Core::CColor(0, 0, 0)));
        drawer.SetTransparentBackground(false);
    } else {
        // Set explicitly, so a drawer without a background colour does not keep an earlier opaque
        // state.
        drawer.SetTransparentBackground(true);
    }

    // A missing or unknown text leaves the drawer's transform as it was; "fit_text" below behaves
    // the same way.
    const char* transform = attributes.GetAttribute("text_transform");
    if (Core::StringUtils::AreEqual(transform, "lowercase"))
        drawer.SetTextTransform(1);
    else if (Core::StringUtils::AreEqual(transform, "uppercase"))
        drawer.SetTextTransform(2);
    const char* fit = attributes.GetAttribute("fit_text");
    if (Core::StringUtils::AreEqual(fit, "truncate"))
        drawer.SetFitTextMode(1);
    else if (Core::StringUtils::AreEqual(fit, "ellipsis"))
        drawer.SetFitTextMode(2);
    else if (Core::StringUtils::AreEqual(fit, "abbreviate"))
        drawer.SetFitTextMode(3);

    Graphics::CTextFormat format;
    // Single line is the default, and this assignment starts the flags afresh. With "multiline"
    // and "word_break" both true the flags end up as kWordBreak alone.
    format.flags = attributes.IsAttributeTrue("multiline") ? 0 : Graphics::CTextFormat::kSingleLine;
    if (attributes.IsAttributeTrue("word_break"))
        format.flags |= Graphics::CTextFormat::kWordBreak;
    format.horizontalAlign = ReadHAlign(attributes, "text_h_align");
    format.verticalAlign = ReadVAlign(attributes, "text_v_align");
    format.angle = GetCurrentEscapement();
    // Replaces the whole format, so later changes must read it back first, as
    // ApplyTextSizeAttributes does.
    drawer.SetTextFormat(format);

    const char* id = attributes.GetAttribute("id");
    // With publishFont false the short circuit skips ExposeFont and counts as success.
    bool result = !publishFont || m_modelLoader.ExposeFont(GetScale(), id, attributes, &drawer);
    if (id && *id) {
        CPropertyPublisher publisher(m_modelLoader, attributes);
        // The call stands left of "&&" so that the colour is still published after an earlier
        // refusal; result only gathers the failures.
        if (const char* name = publisher.GetExposedName("text_color"))
            result = m_modelLoader.ExposeColor(name, attributes, &drawer,
                                               &Graphics::CTextDrawer::GetTextColor,
                                               &Graphics::CTextDrawer::SetTextColor, nullptr) &&
                     result;
        if (const char* name = publisher.GetExposedName("background_color"))
            result = m_modelLoader.ExposeColor(
                         name, attributes, &drawer, &Graphics::CTextDrawer::GetBackgroundColor,
                         &Graphics::CTextDrawer::SetBackgroundColor, nullptr) &&
                     result;
    }
    return result;
}

// Sizes the drawer from "width" and "height", measuring whatever is not given. The two flags tell
// the caller which dimensions came from a usable number.
bool CSkinUIElementsHandler::ApplyTextSizeAttributes(Graphics::CTextDrawer& drawer,
                                                     const Attributes& attributes, bool& widthGiven,
                                                     bool& heightGiven) {
    const int width = ReadSkinSize(attributes, "width");
    const int height = ReadSkinSize(attributes, "height");
    const char* widthText = attributes.GetAttribute("width");
    const char* heightText = attributes.GetAttribute("height");
    // Presence is judged by the text and the value by the number, since -1 from ReadSkinSize means
    // no usable size.
    const bool noWidth = !widthText || !*widthText;
    const bool noHeight = !heightText || !*heightText;
    if (noWidth) {
        // Without a width the text never wraps.
        Graphics::CTextFormat format = drawer.GetTextFormat();
        format.flags &= static_cast<std::uint8_t>(~Graphics::CTextFormat::kWordBreak);
        drawer.SetTextFormat(format);
    }
    drawer.SetAutoSize(noWidth, noHeight);
    widthGiven = width != -1;
    heightGiven = height != -1;
    const double scale = GetScale();
    // Measuring against the scaled width gives the height of the text as it will wrap. A width of
    // 100 at scale 1.5 measures at 150, and 0 is passed when no width is given. Given dimensions
    // then replace the measured ones, so this call must come first.
    Core::C2DSize size = drawer.ComputeTextBoxSize(width != -1 ? ScaleSkinLength(width, scale) : 0);
    if (height != -1)
        size.height = ScaleSkinLength(height, scale);
    if (width != -1)
        size.width = ScaleSkinLength(width, scale);
    drawer.SetSize(size);
    return true;
}

// Configures, sizes and inserts a system edit box, then publishes its font. Every step runs even
// if an earlier one fails, because each result is kept in its own bool and combined only at the
// end.
bool CSkinUIElementsHandler::ApplySystemTextBoxAttributes(GUI::Widgets::CTextEditBoxBase& box,
                                                          const Attributes& attributes) {
    box.SetTextColor(GetCurrentColor());
    // Only a text containing '#' is taken as a colour here; any other text leaves the box's own
    // background.
    if (attributes.GetAttribute("background_color") &&
        std::strchr(attributes.GetAttribute("background_color"), '#')) {
        const Color background =
            ToColorRef(attributes.GetColorAttribute("background_color", Core::CColor()));
        box.SetBackgroundColor(background);
        box.SetTextBackgroundColor(background);
    }
    // Comes after "background_color", which also sets the text background, so that the more
    // specific attribute wins.
    if (attributes.GetAttribute("background_edit_color") &&
        std::strchr(attributes.GetAttribute("background_edit_color"), '#'))
        box.SetTextBackgroundColor(
            ToColorRef(attributes.GetColorAttribute("background_edit_color", Core::CColor())));
    // Edges are on unless switched off, whereas change on type is off unless switched on.
    box.SetShowEdges(!attributes.IsAttributeFalse("show_edges"));
    box.SetFont(GetCurrentStyle().font);
    box.SetChangeOnType(attributes.IsAttributeTrue("change_on_type"));
    const bool applied = ApplyNativeWidgetAttributes(box, attributes, true);
    ApplySystemWidgetSize(box, attributes);
    const bool inserted = InsertSystemWidget(&box, attributes, false, true, true, true, true);
    const bool published =
        m_modelLoader.ExposeFont(GetScale(), attributes.GetAttribute("id"), attributes, &box);
    return applied && inserted && published;
}

// Starts from the default tooltip font and not from the current style's font, so an enclosing
// style does not leak into tooltips. Only the size mode is inherited, and it has to be in the
// record before ApplyFontAttributes runs.
void CSkinUIElementsHandler::ApplyTooltipAttributes(GUI::Widgets::CTooltipBase& tooltip,
                                                    const Attributes& attributes) {
    tooltip.SetShowOnClick(attributes.IsAttributeTrue("show_on_click"));
    CStyleRecord record;
    record.font.Assign(GetDefaultTooltipFont().GetDescription());
    record.sizeMode = GetCurrentStyle().sizeMode;
    ApplyFontAttributes(record, attributes);
    tooltip.SetFont(record.font);
}

// Packs red into the lowest byte, then green, then blue: (255, 128, 0) becomes 255 + 128 * 256 =
// 33023, or 0x0080FF. Each channel is widened before its shift.
CSkinUIElementsHandler::Color ToColorRef(const Core::CColor& color) {
    return static_cast<CSkinUIElementsHandler::Color>(color.r) |
           (static_cast<CSkinUIElementsHandler::Color>(color.g) << 8) |
           (static_cast<CSkinUIElementsHandler::Color>(color.b) << 16);
}

// The reverse of ToColorRef: each cast keeps the low eight bits, so 0x0080FF gives back (255, 128,
// 0) and bits above the 24th are dropped.
Core::CColor ToDrawColor(CSkinUIElementsHandler::Color color) {
    return Core::CColor(static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 8),
                        static_cast<std::uint8_t>(color >> 16));
}

} // namespace Tovik::AppEngine
