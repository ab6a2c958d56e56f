/*
 * Builds the graphics of two layout elements, wraps each in a light widget and gives it to the
 * handler to insert. A canvas first needs a script engine and a script text; its script is turned
 * into a command, the canvas is set up from the current style, and only after insertion are its
 * repaint action, font and text colour published. Publishing a canvas needs an id. Failures after
 * the early checks are gathered in the result while the remaining steps still run.
 */
#include "appengine/skin/model/ScriptEngine.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/elements/ParamElementSupport.h"
#include "appengine/skinui/elements/ScriptCanvasGraphics.h"
#include "appengine/skinui/elements/WidgetContent.h"
#include "appengine/skinui/publish/ExposeColorAndFont.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "core/log/MessageLog.h"
#include "datamodel/info/Action.h"
#include "graphics/drawing/ColorDrawer.h"
#include "graphics/widgets/GraphicsLightWidget.h"

#include <cctype>
#include <string>

// WIDGET (a plain area of the layout: transparent and mouse sensitive, or filled with a colour)
// and CANVAS (an area drawn by a render script of the skin). Both close with the common end,
// which pops exactly what their begin pushed, also when a canvas could not be built.

namespace Tovik::AppEngine {

namespace {

using Attributes = ElementAttributes;
using GUI::LightWidgets::CGraphicsLightWidget;

// The cast matters because std::isalnum is undefined for negative values, which a plain char can
// hold for bytes above 127.
bool IsNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Without a message log the text is dropped.
void LogError(CSkinUIElementsHandler& handler, const char* text) {
    if (Core::IMessageLog* log = handler.GetMessageLog())
        log->LogMessage(0, text, 0);
}

bool StartWidget(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    // CreateWidgetContent only ever turns the result to false, so it has to start as true.
    handler.PushElementStyle(attributes, false);
    bool result = true;
    Graphics::I2DGraphics* content = CreateWidgetContent(handler, attributes, result);
    auto* widget = new CGraphicsLightWidget(content, true);
    result = handler.ApplyGraphicsSize(*content, attributes) && result;
    return handler.InsertWidget(widget, attributes, true, false, false, false, true) && result;
}

bool StartCanvas(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    // The style is pushed ahead of the early returns below, since the common end pops it for a
    // canvas that was not built too.
    handler.PushElementStyle(attributes, false);
    CSkinModelFactory& loader = handler.GetModelLoader();
    IAppScriptEngine* engine = loader.GetScriptEngine();
    // A missing engine is logged but still counts as success, unlike a missing script, which fails
    // the element.
    if (!engine) {
        LogError(handler, "No script engine available, cannot use script canvas.");
        return true;
    }
    const char* script = attributes.GetAttribute("render_script");
    if (!script || !*script) {
        LogError(handler, "render_script attribute is empty");
        return false;
    }
    // The required objects and the graphics API are made known before the script command is
    // created from code that may use them.
    loader.AddRequiredObjects(attributes.GetAttribute("requires"));
    engine->RegisterAPI("Tv::Graphics");
    const char* id = attributes.GetAttribute("id");
    // An empty id is treated as a missing one, so the tests below need to look only for null.
    if (id && !*id)
        id = nullptr;
    CPropertyPublisher publisher(loader, attributes);
    Core::ICommand* command = nullptr;
    // When only precompiling, no command is created and the canvas gets null, but it is still
    // inserted and published like any other.
    if (!loader.IsPreCompileOnly()) {
        // With the id "scope", a script text "this.Width" becomes "scope.Width"; without an id the
        // script is used unchanged.
        const std::string code = id ? ReplaceScriptThis(script, id) : std::string(script);
        CSkinParser& parser = handler.GetParser();
        command = engine->CreateScriptCommand(code.c_str(), id, parser.GetCurrentFile(),
                                              parser.GetCurrentLine() - 1);
        if (command)
            HandOverObject(publisher.GetModel(), command);
    }
    auto* canvas =
        new CScriptCanvasGraphics(command, attributes.IsAttributeTrue("mouse_sensitive"));
    canvas->SetScriptHandlesOpacity(attributes.IsAttributeTrue("script_handles_opacity"));
    canvas->SetDrawScale(handler.GetScale());
    canvas->SetFont(handler.GetCurrentStyle().font);
    // The colour is unpacked from its lowest byte upwards: 0x332211 gives the components 0x11,
    // 0x22 and 0x33, and higher bits are dropped.
    const CSkinUIElementsHandler::Color color = handler.GetCurrentColor();
    canvas->SetTextColor(Core::CColor(static_cast<std::uint8_t>(color),
                                      static_cast<std::uint8_t>(color >> 8),
                                      static_cast<std::uint8_t>(color >> 16)));
    // Transparency is on unless the attribute turns it off, while the two flags above have to be
    // turned on.
    canvas->SetTransparent(!attributes.IsAttributeFalse("transparent"));
    // The model deletes the render script it owns: it disconnects the canvas first, so that a
    // canvas that outlives its model never runs a deleted script.
    loader.GetTargetModel().AddDisconnectableObject(canvas, false);
    auto* widget = new CGraphicsLightWidget(canvas, true);
    bool result = handler.ApplyGraphicsSize(*canvas, attributes);
    // Insertion comes first in the expression so that a failed size does not skip it.
    result = handler.InsertWidget(widget, attributes, false, false, false, false, true) && result;
    if (!id)
        return result;
    // The action repaints through the widget rather than the canvas, so it is created only once
    // the widget exists.
    if (const char* exposed = publisher.GetExposedName("Invalidate")) {
        auto* action = new DataModel::Objects::CAction(
            new Core::TCommand<GUI::CLightWidget>(widget, &GUI::CLightWidget::InvalidateAll), true);
        action->GetActionInfo().SetName("Invalidate");
        // A refused registration leaves the canvas as it is: the skin just cannot repaint it.
        publisher.GetModel().AddAction(exposed, action, &loader.GetRequiredObjects(), true);
    }
    result = loader.ExposeFont(handler.GetScale(), id, attributes, canvas) && result;
    if (const char* exposed = publisher.GetExposedName("text_color")) {
        const std::string name = exposed;
        result = loader.ExposeColor<CScriptCanvasGraphics>(
                     name.c_str(), attributes, canvas, &CScriptCanvasGraphics::GetTextColor,
                     &CScriptCanvasGraphics::SetTextColor, nullptr) &&
                 result;
    }
    return result;
}

// The constructor registers both functions while static objects are initialised. They are local to
// this file, so the handler reaches them only through these registrations.
struct CWidgetElementsRegistration {
    CWidgetElementsRegistration() {
        CSkinUIElementsHandler::RegisterElement("WIDGET", StartWidget);
        CSkinUIElementsHandler::RegisterElement("CANVAS", StartCanvas);
    }
};
const CWidgetElementsRegistration g_widgetElementsRegistration;

} // namespace

Graphics::I2DGraphics* CreateWidgetContent(CSkinUIElementsHandler& handler,
                                           const Attributes& attributes, bool& result) {
    const char* background = attributes.GetAttribute("background_color");
    // An empty colour counts as none and gives the transparent, mouse sensitive area.
    if (!background || !*background)
        return new Graphics::C2DEmptyGraphics(true, true);
    auto* drawer = new Graphics::CColorDrawer(
        attributes.GetColorAttribute("background_color", Core::CColor(0, 0, 0)), true);
    CPropertyPublisher publisher(handler.GetModelLoader(), attributes);
    // The result is only combined with the outcome here and never set to true, so a failure the
    // caller already noted is kept.
    if (const char* exposed = publisher.GetExposedName("background_color")) {
        const std::string name = exposed;
        result = handler.GetModelLoader().ExposeColor<Graphics::CColoredGraphicsBase>(
                     name.c_str(), attributes, drawer, &Graphics::CColoredGraphicsBase::GetColor,
                     &Graphics::CColoredGraphicsBase::SetColor, nullptr) &&
                 result;
    }
    return drawer;
}

// Replaces "this" only where it is a whole word: with the id "box", "this.x + thisValue + a_this"
// becomes "box.x + thisValue + a_this". The id must not be null, as it is appended as a C string.
std::string ReplaceScriptThis(const std::string& script, const char* id) {
    static constexpr char kWord[] = "this";
    constexpr std::size_t kLength = sizeof(kWord) - 1;
    std::string out;
    out.reserve(script.size());
    std::size_t i = 0;
    while (i < script.size()) {
        // Near the end compare sees fewer than four characters and reports a difference. The size
        // test precedes the access to the character after the word.
        const bool starts = script.compare(i, kLength, kWord) == 0 &&
                            (i == 0 || !IsNameCharacter(script[i - 1])) &&
                            (i + kLength == script.size() || !IsNameCharacter(script[i + kLength]));
        if (starts) {
            // The scan goes on behind the word in the source text, so the inserted id is not
            // searched again.
            out += id;
            i += kLength;
        } else {
            out += script[i++];
        }
    }
    return out;
}

} // namespace Tovik::AppEngine
