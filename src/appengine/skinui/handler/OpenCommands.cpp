#include "appengine/skinui/handler/OpenCommands.h"

#include "gui/WidgetInterfaces.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"

namespace Tovik::AppEngine {

namespace {

// The native widget a light widget is drawn in (its tree's host), or null.
GUI::IWidget* HostOf(GUI::ILightWidget& container) {
    return container.GetHostWidget();
}

// A widget goes inside the container's system object, a window is owned by it.
bool CreateIn(GUI::IChildCreate& object, GUI::IWidget& container) {
    return container.GetHandle() && object.CreateSystemObject(container);
}

bool CreateIn(GUI::IChildCreate& object, GUI::ILightWidget& container) {
    GUI::IWidget* host = HostOf(container);
    return host && CreateIn(object, *host);
}

bool CreateIn(GUI::IChildCreate& object, GUI::IWindow& container) {
    if (!container.GetHandle())
        return false;
    return object.CreateInWindow(container);
}

} // namespace

template <class TContainer>
bool TOpenWidgetCommand<TContainer>::Execute() {
    auto* creatable = dynamic_cast<GUI::IChildCreate*>(&m_widget);
    if (!creatable || !CreateIn(*creatable, m_container))
        return false;
    if (m_previous && m_previous->GetHandle())
        m_widget.PlaceInFrontOf(*m_previous);
    else
        m_widget.SendToBack();
    return true;
}

template <class TContainer>
bool TOpenWindowCommand<TContainer>::Execute() {
    return CreateIn(m_object, m_container);
}

template class TOpenWidgetCommand<GUI::ILightWidget>;
template class TOpenWidgetCommand<GUI::IWidget>;
template class TOpenWidgetCommand<GUI::IWindow>;
template class TOpenWindowCommand<GUI::ILightWidget>;
template class TOpenWindowCommand<GUI::IWidget>;
template class TOpenWindowCommand<GUI::IWindow>;

} // namespace Tovik::AppEngine
