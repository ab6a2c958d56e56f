/*
 * Puts each widget under the innermost open container and then pushes it as the next container, so
 * elements nested in it attach to it. A light widget either joins the current light parent
 * directly or is wrapped in an adapter and handled as a native widget. Both native routes meet in
 * one placement routine, which makes the layout cell, queues the open command and pushes the
 * container. The open commands take their parent from the current container, so they must be
 * queued before the push.
 */
#include "appengine/skinui/handler/OpenCommands.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "appengine/skinui/widget/SkinWidgetOpenList.h"
#include "datamodel/capture/persistence/ModelState.h"
#include "gui/WidgetInterfaces.h"
#include "gui/layout/WidgetLayoutCell.h"
#include "gui/lightwidgets/LightWidget.h"
#include "gui/lightwidgets/LightWidgetAdapter.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"

#include <cstring>

// Inserting the widgets the elements create into the element tree, and queuing the commands
// that create their system objects when the skin opens.

namespace Tovik::AppEngine {

namespace {

// The match is exact and case-sensitive: "true" and "1" pass, while "True", "yes" and a null
// pointer count as false.
bool IsTrue(const char* text) {
    return text && (std::strcmp(text, "true") == 0 || std::strcmp(text, "1") == 0);
}

} // namespace

// False does not mean nothing happened: for a non-null widget the container is pushed even when
// attributes or the cell failed, so the caller's container stack has grown either way.
bool CSkinUIElementsHandler::InsertWidget(GUI::ILightWidget* widget, const Attributes& attributes,
                                          bool mouseSensitive, bool autoSize, bool widthFromWidget,
                                          bool heightFromWidget, bool takeOver) {
    if (!widget)
        return false;
    GUI::ILightWidget* parent = GetCurrentLightParent();
    // The adapter route is taken when any one condition holds; for example, system_widget="1"
    // forces it even in light mode with a light parent present.
    if (!parent || !m_initialState.lightMode || IsTrue(attributes.GetAttribute("system_widget"))) {
        // A root of its own (a window's content): its buffers count in the skin's one total.
        if (auto* root = dynamic_cast<GUI::CLightWidget*>(widget); root && !widget->GetParent())
            root->ShareCachedPixelsTotal(m_host->GetCachedPixelsTotal());
        auto* adapter = new GUI::CLightWidgetAdapter(widget, takeOver);
        m_host->AddWidget(adapter);
        // The result is kept and tested last, so a failed attribute cannot short-circuit the
        // insertion and its container push.
        const bool applied = ApplyNativeWidgetAttributes(*adapter, attributes, true);
        return InsertNativeWidget(adapter, widget, attributes, autoSize, widthFromWidget,
                                  heightFromWidget, true, true) &&
               applied;
    }
    const bool applied = ApplyLightWidgetAttributes(*widget, attributes, mouseSensitive);
    const bool celled =
        CreateLightWidgetCell(widget, attributes, autoSize, widthFromWidget, heightFromWidget);
    const CContainerRecord last = GetCurrentLastCreated();
    // The last created widget is a usable sibling only while it is still a child of this parent;
    // otherwise null is passed.
    GUI::ILightWidget* above =
        last.lightParent && last.lightParent->GetParent() == parent ? last.lightParent : nullptr;
    parent->InsertChild(widget, true, above);
    if (takeOver)
        m_host->AddLightWidget(widget);
    // Only the light sibling is reset, as nothing has been created inside the new widget yet. The
    // native widget stays the same, so its last native child remains valid as the predecessor for
    // the next one.
    CContainerRecord lastCreated = last;
    lastCreated.lightParent = nullptr;
    PushContainer({GetCurrentWindow(), GetCurrentNativeWidget(), widget, GetCurrentTooltip()},
                  lastCreated);
    return applied && celled;
}

// Returns true only if a cell was made, but without one the widget is still queued and pushed.
bool CSkinUIElementsHandler::PlaceNativeWidget(GUI::IWidget* widget, GUI::ILightWidget* lightParent,
                                               const Attributes& attributes, bool autoSize,
                                               bool widthFromWidget, bool heightFromWidget,
                                               bool createNow, bool cellFlag, bool toHost) {
    if (!widget)
        return false;
    GUI::CWidgetLayoutCell* cell =
        CreateWidgetCell(widget, attributes, autoSize, widthFromWidget, heightFromWidget);
    if (cell) {
        cell->SetLoaderContext(GetCurrentLightParent());
        cell->SetMoveWidget(cellFlag);
        // The layout places the widget among the light parent's children, in its coordinates.
        if (cellFlag)
            cell->SetPlacementParent(GetCurrentLightParent());
    }
    // A widget that already has a handle is neither queued nor added to the host, even when toHost
    // is set.
    if (createNow && !widget->GetHandle()) {
        AddOpenWidgetCommand(widget);
        if (toHost)
            m_host->AddWidget(widget);
    }
    CContainerRecord lastCreated = GetCurrentLastCreated();
    // Both siblings belong to the outer level. If the native one were kept, the first child's open
    // command would name a widget outside its parent as its predecessor.
    lastCreated.nativeWidget = nullptr;
    lastCreated.lightParent = nullptr;
    PushContainer({GetCurrentWindow(), widget, lightParent, nullptr}, lastCreated);
    return cell != nullptr;
}

bool CSkinUIElementsHandler::InsertNativeWidget(GUI::IWidget* widget,
                                                GUI::ILightWidget* lightParent,
                                                const Attributes& attributes, bool autoSize,
                                                bool widthFromWidget, bool heightFromWidget,
                                                bool createNow, bool cellFlag) {
    // Passes false for toHost because InsertWidget has already added its adapter to the host; true
    // would add it a second time.
    return PlaceNativeWidget(widget, lightParent, attributes, autoSize, widthFromWidget,
                             heightFromWidget, createNow, cellFlag, false);
}

bool CSkinUIElementsHandler::InsertSystemWidget(GUI::IWidget* widget, const Attributes& attributes,
                                                bool autoSize, bool widthFromWidget,
                                                bool heightFromWidget, bool createNow,
                                                bool cellFlag) {
    // The null light parent means that native children of this widget get the widget itself as
    // parent in their open commands.
    return PlaceNativeWidget(widget, nullptr, attributes, autoSize, widthFromWidget,
                             heightFromWidget, createNow, cellFlag, true);
}

void CSkinUIElementsHandler::AddOpenWidgetCommand(GUI::IWidget* widget) {
    ISkinWidgetOpenList* list = GetCurrentOpenList();
    if (!widget || m_modelLoader.IsPreCompileOnly() || !list)
        return;
    GUI::IWidget* previous = GetCurrentLastCreated().nativeWidget;
    // The nearest kind of parent wins: light, then native, then window. With none of them, no
    // command is queued.
    if (GUI::ILightWidget* light = GetCurrentLightParent())
        list->AddCheck(new TOpenWidgetCommand<GUI::ILightWidget>(*widget, *light, previous));
    else if (GUI::IWidget* native = GetCurrentNativeWidget())
        list->AddCheck(new TOpenWidgetCommand<GUI::IWidget>(*widget, *native, previous));
    else if (GUI::IWindow* window = GetCurrentWindow())
        list->AddCheck(new TOpenWidgetCommand<GUI::IWindow>(*widget, *window, previous));
}

void CSkinUIElementsHandler::AddOpenWindowCommand(GUI::IWindow* window) {
    // A window that cannot be created would keep the open list from ever completing.
    AddOpenChildCommand(dynamic_cast<GUI::IChildCreate*>(window));
}

// Picks the parent in the same order as AddOpenWidgetCommand, but passes no predecessor.
void CSkinUIElementsHandler::AddOpenChildCommand(GUI::IChildCreate* object) {
    ISkinWidgetOpenList* list = GetCurrentOpenList();
    if (!object || m_modelLoader.IsPreCompileOnly() || !list)
        return;
    if (GUI::ILightWidget* light = GetCurrentLightParent())
        list->AddCheck(new TOpenWindowCommand<GUI::ILightWidget>(*object, *light));
    else if (GUI::IWidget* native = GetCurrentNativeWidget())
        list->AddCheck(new TOpenWindowCommand<GUI::IWidget>(*object, *native));
    else if (GUI::IWindow* owner = GetCurrentWindow())
        list->AddCheck(new TOpenWindowCommand<GUI::IWindow>(*object, *owner));
}

} // namespace Tovik::AppEngine
