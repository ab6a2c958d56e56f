// WINDOW and TIML_WINDOW: further top-level windows of a skin. Each builds a generic window,
// the controller that opens, places and follows it for the skin model, and one content element
// filling it (WIDGET for WINDOW, a sub-skin for TIML_WINDOW).

#include "appengine/skinui/windows/WindowElements.h"
#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skin/reader/SkinParser.h"
#include "appengine/skinui/handler/AttributeRules.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "appengine/skinui/windows/SkinWindowBudget.h"
#include "appengine/skinui/windows/WindowController.h"
#include "core/log/MessageLog.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/info/ParamValueToText.h"
#include "gui/windows/FrameWindow.h"

#include <string>

namespace Tovik::AppEngine {

namespace {

using Attributes = Containers::IConstNamedAttributes;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::CStringInfo;

// "<id>.focus" ... "<id>.v_position" in their order; a failed focus ends at once, the later
// ones wait for every earlier success (the two positions only for the title's).
bool PublishWindow(CPropertyPublisher& publisher, GUI::IWindow& window,
                   CWindowController& controller) {
    if (const char* name = publisher.GetExposedName("focus")) {
        CParamInfo info(0, 0, 1, 0, name);
        bool published = publisher.ApplyInfoAttributes(info, "focus");
        published = publisher.AddParam(name, NewCaptureValueWrapper<bool>(
                                                 static_cast<GUI::IObject*>(&window), info,
                                                 &GUI::IObject::HasFocus, &GUI::IObject::SetFocus,
                                                 &window.GetFocusChangedEvent())) &&
                    published;
        if (!published)
            return false;
    }
    bool result = true;
    if (const char* name = publisher.GetExposedName("opacity")) {
        CParamInfo info(2, 0, 1, window.GetOpacity(), name);
        result = publisher.ApplyInfoAttributes(info, "opacity");
        // Through the controller, which refuses NaN before the window sees it.
        result = publisher.AddParam(name, NewCaptureValueWrapper<float>(
                                              &controller, info, &CWindowController::GetOpacity,
                                              &CWindowController::SetOpacity,
                                              &window.GetOpacityChangedEvent())) &&
                 result;
    }
    if (!result)
        return false;
    if (const char* name = publisher.GetExposedName("visible")) {
        CParamInfo info(0, 0, 1, window.IsVisible() ? 1 : 0, name);
        result = publisher.ApplyInfoAttributes(info, "visible");
        result = publisher.AddParam(name, NewCaptureValueWrapper<bool>(
                                              &controller, info, &CWindowController::IsVisible,
                                              &CWindowController::SetVisible,
                                              &controller.GetVisibleChangedEvent())) &&
                 result;
        if (!result)
            return false;
    }
    if (const char* name = publisher.GetExposedName("modal")) {
        CParamInfo info(0, 0, 1, controller.IsModal() ? 1 : 0, name);
        result = publisher.ApplyInfoAttributes(info, "modal");
        result = publisher.AddParam(name, NewCaptureValueWrapper<bool>(
                                              &controller, info, &CWindowController::IsModal,
                                              &CWindowController::SetModal)) &&
                 result;
        if (!result)
            return false;
    }
    if (const char* name = publisher.GetExposedName("title")) {
        CStringInfo info(name, nullptr, window.GetTitle());
        result = publisher.ApplyInfoAttributes(info, "title");
        result =
            publisher.AddString(name, NewCaptureValueWrapper(&window, info, &GUI::IWindow::GetTitle,
                                                             &GUI::IWindow::SetTitle)) &&
            result;
        if (!result)
            return false;
    }
    struct SPosition {
        const char* suffix;
        const char* label;
        double (CWindowController::*get)() const;
        void (CWindowController::*set)(double);
        Core::CEventProvider& changed;
    } positions[] = {
        {"h_position", "H Position", &CWindowController::GetHPosition,
         &CWindowController::SetHPosition, controller.GetHPositionChangedEvent()},
        {"v_position", "V Position", &CWindowController::GetVPosition,
         &CWindowController::SetVPosition, controller.GetVPositionChangedEvent()},
    };
    for (const SPosition& position : positions) {
        const char* name = publisher.GetExposedName(position.suffix);
        if (!name)
            continue;
        CParamInfo info(1, 0, 2147483647.0, (controller.*position.get)(), position.label);
        info.SetValueToText(new DataModel::Objects::CParamValueToText("%.0f", false, "{value}"),
                            true);
        bool published = publisher.ApplyParamInfoAttributes(info, position.suffix);
        published = publisher.AddParam(
                        name, NewCaptureValueWrapper<double>(&controller, info, position.get,
                                                             position.set, &position.changed)) &&
                    published;
        result = published && result;
    }
    return result;
}

bool BeginWindow(CSkinUIElementsHandler& handler, const Attributes& attributes,
                 const char* contentTag) {
    if (!handler.GetHost().GetWindowBudget()->HasRoomForWindow()) {
        // The content's scope, which the window's end closes.
        handler.OpenScope();
        if (Core::IMessageLog* log = handler.GetMessageLog())
            log->LogMessage(1,
                            (std::string(handler.GetParser().GetMessagePrefix()) + ": more than " +
                             std::to_string(CSkinWindowBudget::kMaxWindows) +
                             " windows in one skin, refused")
                                .c_str(),
                            0);
        // Skipped with its content, as a refused REPEAT is: the rest of the skin loads. Its
        // content is recorded, never built, and dropped at its end.
        CSkinParser& parser = handler.GetParser();
        if (parser.IsRecordingContent())
            return false;
        parser.BeginContentRecording(nullptr);
        return true;
    }
    handler.PushElementStyle(attributes, true);
    auto* window = new GUI::CGenericWindow();
    window->SetHideOnClose(true);
    handler.ApplyWindowStyleFlags(*window, attributes);

    // Publication failures are reported by the model loader and never fail the window.
    handler.ApplyWindowAttributes(*window, attributes);
    handler.InsertLayoutCell(nullptr, attributes);
    if (!window->IsCreated()) {
        handler.AddOpenWindowCommand(window);
        handler.GetHost().AddWindow(window);
    }
    handler.PushContainer({window, nullptr, nullptr, nullptr}, {});

    Containers::CNamedAttributes content;
    MakeWindowContentAttributes(attributes, content);
    // The content is an element of its own: its scope is closed by the window's end.
    handler.OpenScope();
    const CSkinUIElementsHandler::ElementBegin begin =
        CSkinUIElementsHandler::FindElementBegin(contentTag);
    if (!begin) {
        if (Core::IMessageLog* log = handler.GetMessageLog())
            log->LogMessage(
                1, (std::string("no ") + contentTag + " element to fill the window").c_str(), 0);
        return false;
    }
    return begin(handler, content);
}

bool EndWindow(CSkinUIElementsHandler& handler) {
    CSkinParser& parser = handler.GetParser();
    if (parser.IsRecordingContent()) {
        // Only a refused window ends while a recording runs: any other window's end would have
        // been recorded, not handled.
        void* owner = nullptr;
        delete parser.EndContentRecording(owner);
    }
    // The content's scope; the common end then closes the window's (its open list with it).
    handler.EndElement();
    return true;
}

class CWindowRegistration {
public:
    CWindowRegistration() {
        CSkinUIElementsHandler::RegisterElement(
            "WINDOW",
            [](CSkinUIElementsHandler& handler, const Attributes& attributes) {
                return BeginWindow(handler, attributes, "WIDGET");
            },
            EndWindow);
        CSkinUIElementsHandler::RegisterElement(
            "TIML_WINDOW",
            [](CSkinUIElementsHandler& handler, const Attributes& attributes) {
                return BeginWindow(handler, attributes, "TIML_WIDGET");
            },
            EndWindow);
    }
};
const CWindowRegistration g_windowElementsRegistration;

} // namespace

void MakeWindowContentAttributes(const Attributes& attributes,
                                 Containers::CNamedAttributes& content) {
    content.CopyAttributes(attributes);
    if (const char* id = attributes.GetAttribute("id"); id && *id)
        content.SetAttribute("id", (std::string(id) + ".content").c_str());
    for (const char* name : {"display", "visible", "opacity", "h_position", "v_position"})
        content.RemoveAttribute(name);
    content.SetAttribute("mouse_sensitive", "true");
}

bool CSkinUIElementsHandler::ApplyWindowStyleFlags(GUI::CGenericWindow& window,
                                                   const Attributes& attributes) {
    using GUI::CWindow;
    struct SFlag {
        unsigned bit;
        const char* name;
        bool onByDefault;
    } flags[] = {
        {CWindow::kFlagClose, "enable_close", true},
        {CWindow::kFlagMinimize, "enable_minimize", true},
        {CWindow::kFlagMaximize, "enable_maximize", true},
        {CWindow::kFlagSystemMenu, "enable_sys_menu", true},
        {CWindow::kFlagTitleBar, "enable_titlebar", true},
        {CWindow::kFlagBorderless, "borderless", false},
        {CWindow::kFlagFloating, "floating", false},
        {CWindow::kFlagResize, "enable_resize", false},
    };
    window.m_flags = 0;
    for (const SFlag& flag : flags) {
        const bool set = flag.onByDefault ? !attributes.IsAttributeFalse(flag.name)
                                          : attributes.IsAttributeTrue(flag.name);
        if (set)
            window.m_flags |= flag.bit;
    }
    return true;
}

bool CSkinUIElementsHandler::ApplyWindowAttributes(GUI::IWindow& window,
                                                   const Attributes& attributes) {
    auto* controller = new CWindowController(&window);
    m_modelLoader.GetTargetModel().AddDisconnectableObject(controller, true);
    // A window is refused while the skin runs, long after the build's log went (a collection
    // item's is the build's own): the refusal goes where the skin's scripts report, the log of
    // the skin the item stands in when the item has none.
    Core::IMessageLog* runLog = m_host->GetModel().GetObjects().GetMessageLog();
    if (!runLog && m_parent)
        runLog = m_parent->GetModel().GetObjects().GetMessageLog();
    controller->SetBudget(m_host->GetWindowBudget(), runLog,
                          "Line " + std::to_string(m_parser->GetCurrentLine()) + ": " +
                              m_parser->GetMessagePrefix(),
                          m_host);

    if (attributes.GetAttribute("visible"))
        controller->SetVisible(!attributes.IsAttributeFalse("visible"));
    if (attributes.GetAttribute("modal")) {
        const bool modal = attributes.IsAttributeTrue("modal");
        // A modal window never opens by itself: the skin shows it through "<id>.visible".
        if (modal)
            controller->SetVisible(false);
        controller->SetModal(modal);
    }
    bool result = m_modelLoader.ExposeEnabled(window, attributes, nullptr);
    if (double opacity = 1.0; ReadOpacity(attributes, opacity))
        window.SetOpacity(static_cast<float>(opacity));
    window.SetTitle(attributes.GetAttribute("title"));

    // A prototype build's window goes with its model: its check stays in the list of the
    // prototype's own skin, which goes with it, never in the enclosing skin's, which would ask it
    // after it went.
    ISkinWidgetOpenList* list =
        m_modelLoader.IsPreCompileOnly() ? &m_host->GetWidgetOpenList() : GetCurrentOpenList();
    if (list) {
        list->AddCheck(new Core::TReturnCommand<CWindowController, bool>(controller,
                                                                         &CWindowController::Open));
    }
    controller->SetHPosition(
        attributes.GetDoubleAttribute("h_position", CWindowController::kUnsetPosition));
    controller->SetVPosition(
        attributes.GetDoubleAttribute("v_position", CWindowController::kUnsetPosition));
    controller->SetResetPositionOnClose(attributes.IsAttributeTrue("reset_position_on_close"));
    if (!m_modelLoader.IsPreCompileOnly())
        PushOpenList(controller);

    CPropertyPublisher publisher(m_modelLoader, attributes);
    if (!publisher.GetId())
        return result;
    return PublishWindow(publisher, window, *controller) && result;
}

} // namespace Tovik::AppEngine
