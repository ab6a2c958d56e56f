/*
 * Builds text widgets, string edit controls and tooltips from skin attributes, and loads the font
 * files a skin brings along. The visible texts go through FinishTextWidget, which configures the
 * drawer and inserts the widget, while the native edit box is set up by the handler. Text comes
 * either from a string object named by string_id or from a fixed attribute value. Font files are
 * counted through AcquireSkinFontFile and recorded at the host, so that each use taken can be
 * given back later.
 */
#include "appengine/skinui/elements/ParamElementSupport.h"
#include "appengine/skinui/elements/SkinFontFiles.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "core/log/MessageLog.h"
#include "datamodel/capture/CaptureText.h"
#include "datamodel/controls/StringViewer.h"
#include "datamodel/guiwidgets/GUIStringViewers.h"
#include "datamodel/guiwidgets/GUISysEditBoxes.h"
#include "graphics/widgets/TextLightWidget.h"

#include <memory>
#include <string>

// The elements that show or edit text and that load fonts: TEXT, TEXT_FIELD, TEXT_EDIT_BOX,
// TOOLTIP and LOAD_FONT.

namespace Tovik::AppEngine {

using namespace DataModel::GUIWidgets;

namespace {

using Attributes = ElementAttributes;

// The text drawer's attributes, then its size attributes and the insertion; the layout cell
// takes a side from the widget where the element gives it.
bool FinishTextWidget(CSkinUIElementsHandler& handler, GUI::ILightWidget* widget,
                      Graphics::CTextDrawer& drawer, const Attributes& attributes,
                      bool mouseSensitive) {
    // Kept aside and combined at the end, so that the widget is sized and inserted even when a
    // drawer attribute was refused.
    const bool drawn = handler.ApplyTextDrawerAttributes(drawer, attributes);
    bool width = false;
    bool height = false;
    handler.ApplyTextSizeAttributes(drawer, attributes, width, height);
    return handler.InsertWidget(widget, attributes, mouseSensitive, false, width, height, true) &&
           drawn;
}

bool StartText(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    const char* stringId = attributes.GetAttribute("string_id");
    // An empty string_id counts as none: the text is then fixed and taken from "value", and no
    // string object is connected.
    if (!stringId || !*stringId) {
        auto* text = new GUI::LightWidgets::CTextLightWidget(true, false);
        text->GetText().SetValue(attributes.GetAttribute("value"));
        return FinishTextWidget(handler, text, text->GetDrawer(), attributes, false);
    }
    auto* viewer = new CGUIStringViewer(nullptr, true, false);
    handler.ConnectStringViewer("string_id", viewer->GetViewer(), attributes, nullptr);
    return FinishTextWidget(handler, viewer, viewer->GetDrawer(), attributes, false);
}

bool StartTextField(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* field = new CGUIStringEditableViewer(nullptr, true, false);
    handler.ConnectStringControl("string_id", field->GetControl(), attributes, nullptr);
    // The mouse flag is true here, unlike for TEXT, because the field can be edited and must
    // receive clicks.
    const bool result = FinishTextWidget(handler, field, field->GetDrawer(), attributes, true);
    handler.GetHost().AddCaptureSource(&field->GetControl());
    return result;
}

bool StartTextEditBox(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* box = new CGUISysStringEditBox();
    handler.ConnectStringControl("string_id", box->GetStringControl(), attributes, nullptr);
    const bool result = handler.ApplySystemTextBoxAttributes(*box, attributes);
    // The string control, not the edit box around it, is what the host is given as capture source.
    handler.GetHost().AddCaptureSource(&box->GetStringControl());
    return result;
}

bool StartTooltip(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    // Held through the common interface, so that the connected viewer and the fixed text take the
    // same way into AttachTooltipText.
    Core::TIConstValue<const char*>* text = nullptr;
    if (attributes.GetAttribute("string_id")) {
        auto* viewer = new DataModel::Controls::CStringViewer();
        handler.ConnectStringViewer("string_id", *viewer, attributes, nullptr);
        text = viewer;
    } else {
        auto* fixed = new DataModel::CCaptureText();
        fixed->SetValue(attributes.GetAttribute("text"));
        text = fixed;
    }
    AttachTooltipText(handler, attributes, text);
    return true;
}

void LogError(CSkinUIElementsHandler& handler, const std::string& text) {
    // The message log is optional; without one the message is dropped and the caller's return
    // value alone reports the failure.
    if (Core::IMessageLog* log = handler.GetMessageLog())
        log->LogMessage(0, text.c_str(), 0);
}

// Every LOAD_FONT counts one use of its file, loaded or not, and the skin gives its uses back
// when it unloads: a file that another skin still uses stays in the font system.
bool StartLoadFont(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    // The parser returns an array the caller must free, which the array form of unique_ptr does on
    // each return path.
    std::unique_ptr<char[]> path(
        handler.GetParser().GetPathAttributeWithSuffix(attributes, "file", "", nullptr));
    if (!path) {
        LogError(handler, "Cannot load font. \"file\" attribute missing.");
        return false;
    }
    // Tested before the file is acquired, so a refused file has no use to give back. With 64 files
    // recorded, the next LOAD_FONT is the first to be refused.
    if (handler.GetHost().GetFontFileCount() >= kMaxSkinFontFiles) {
        LogError(handler, std::string("LOAD_FONT: more than ") + std::to_string(kMaxSkinFontFiles) +
                              " font files in one skin, " + path.get() + " refused");
        return false;
    }
    const bool loaded = AcquireSkinFontFile(path.get());
    // Recorded without looking at the result, because AcquireSkinFontFile has counted a use even
    // when loading failed. Skipping the entry for a failed file would leave that use without its
    // release.
    handler.GetHost().AddFontFile(path.get());
    // The attribute ignore_missing only turns the failure into success without a message; the use
    // stays counted and recorded.
    if (!loaded && !attributes.IsAttributeTrue("ignore_missing")) {
        LogError(handler, std::string("Could not load font ") + path.get());
        return false;
    }
    return true;
}

struct CTextElementsRegistration {
    CTextElementsRegistration() {
        CSkinUIElementsHandler::RegisterElement("TEXT", StartText);
        CSkinUIElementsHandler::RegisterElement("TEXT_FIELD", StartTextField);
        CSkinUIElementsHandler::RegisterElement("TEXT_EDIT_BOX", StartTextEditBox);
        CSkinUIElementsHandler::RegisterElement("TOOLTIP", StartTooltip);
        CSkinUIElementsHandler::RegisterElement("LOAD_FONT", StartLoadFont);
    }
};
// Exists for its constructor, which registers the elements during static initialisation.
const CTextElementsRegistration g_textElementsRegistration;

} // namespace

} // namespace Tovik::AppEngine
