/*
 * Turns an element with a registered custom widget factory into a placed and linked widget. The
 * pre-parse pass links a short-lived widget through a recording connection, so only the names it
 * asks for remain. The build pass makes the lasting widget, sizes and inserts it, and queues a
 * command on the loader, whose Execute later links it to the model's objects.
 */
#include "appengine/skinui/custom/CustomWidgetElements.h"

#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/custom/CustomWidgetWrapper.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/widget/BorrowingObject.h"
#include "core/text/NamedAttributes.h"
#include "gui/WidgetInterfaces.h"

#include <algorithm>
#include <memory>
#include <string>

namespace Tovik::AppEngine {

namespace {

constexpr const char* kCurrentWidget = "tovikUI.current_widget";

} // namespace

bool CCustomWidgetFactoryEntry::OnCustomWidgetPreParse(
    const Containers::IConstNamedAttributes& attributes) const {
    std::unique_ptr<ICustomWidget> made(m_factory ? m_factory->CreateWidget(attributes) : nullptr);
    if (!made)
        return false;
    // The wrapper takes the widget over and deletes it at the end of the scope, so this plain
    // pointer stays valid for all the calls below.
    ICustomWidget* widget = made.get();
    CCustomWidgetWrapper wrapper(made.release());
    CPreProGuiConnect connect(m_handler.GetModelLoader(), wrapper);
    // The recording connection answers null for every object, so the widget gets no log to
    // complain to and Link's answer is ignored.
    Core::IMessageLog* previous = widget->SetMessageLog(nullptr);
    widget->Link(connect);
    widget->Unlink();
    widget->SetMessageLog(previous);
    return true;
}

bool CCustomWidgetFactoryEntry::OnCustomWidgetBuild(
    const Containers::IConstNamedAttributes& attributes) const {
    ICustomWidget* widget = m_factory ? m_factory->CreateWidget(attributes) : nullptr;
    if (!widget)
        return false;
    auto* wrapper = new CCustomWidgetWrapper(widget);
    CSkinModelFactory& loader = m_handler.GetModelLoader();
    loader.AddLinkCommand(new CCustomWidgetConnect(loader, *wrapper));

    const int width = ReadSkinSize(attributes, "width");
    const int height = ReadSkinSize(attributes, "height");
    ICustomWidgetDrawer* drawer = widget->GetDrawer();
    const int preferredWidth = drawer ? drawer->GetWidth() : 0;
    const int preferredHeight = drawer ? drawer->GetHeight() : 0;
    // The attribute wins over the drawer's preference, and -1 on both sides ends as 0: no width
    // with a preferred 120 gives 120, with a preferred -1 gives 0.
    const int effectiveWidth = std::max(width != -1 ? width : preferredWidth, 0);
    const int effectiveHeight = std::max(height != -1 ? height : preferredHeight, 0);

    Containers::CNamedAttributes copy;
    attributes.ExtractPrefixedAttributes(copy, nullptr);
    // A preferred size is passed on as if the element had declared it; -1 is left out, and a
    // declared attribute keeps its own text.
    if (!attributes.GetAttribute("width") && preferredWidth != -1)
        copy.SetAttribute("width", std::to_string(preferredWidth).c_str());
    if (!attributes.GetAttribute("height") && preferredHeight != -1)
        copy.SetAttribute("height", std::to_string(preferredHeight).c_str());

    wrapper->GetGraphics().SetSize(Core::C2DSize(effectiveWidth, effectiveHeight));
    const bool inserted =
        m_handler.InsertWidget(wrapper, copy, widget->GetMouseHandler() != nullptr,
                               preferredWidth == -1 || preferredHeight == -1, false, false, true);
    loader.GetTargetModel().AddDisconnectableObject(wrapper, false);
    return inserted;
}

bool CCustomWidgetConnect::Execute() {
    ICustomWidget* widget = m_wrapper.GetCustomWidget();
    if (!widget)
        return false;
    // A widget lets go of everything it was given once one of its objects goes; the host's name
    // goes right after the link and is no such object.
    CLinkGuiConnect connect(
        m_model, m_wrapper, [widget] { widget->Unlink(); }, kCurrentWidget);
    ISkinModel& model = m_model.GetTargetModel();
    bool named = false;
    if (GUI::IWidget* host = m_wrapper.GetHostWidget()) {
        // Clears an entry left under this name before adding the host; named then records whether
        // this call's entry went in, so the removal below runs only for that.
        model.RemoveObject(kCurrentWidget);
        named = model.GetObjects().AddObject(kCurrentWidget, NewBorrowingObject<GUI::IWidget>(host),
                                             true);
    }
    Core::IMessageLog* previous = widget->SetMessageLog(m_model.GetMessageLog());
    const bool linked = widget->Link(connect);
    widget->SetMessageLog(previous);
    if (named)
        model.RemoveObject(kCurrentWidget);
    return linked;
}

} // namespace Tovik::AppEngine
