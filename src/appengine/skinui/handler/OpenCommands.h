#pragma once

#include "core/Command.h"

namespace Tovik::GUI {
class IChildCreate;
class ILightWidget;
class IWidget;
class IWindow;
} // namespace Tovik::GUI

namespace Tovik::AppEngine {

// The open commands queued while a skin is built: run when the skin is opened, each creates the
// system object of one native widget or window inside (or owned by) its container, which must
// have its own system object by then; false (tried again at the next run) when it has none.
// Ownership: the widget, window and containers are borrowed. Threads: the skin's GUI thread.

// A native widget inside a light widget's host, a native widget or a window, placed in front of
// the native widget created before it in the same container (else sent to the back).
template <class TContainer>
class TOpenWidgetCommand : public Core::TIReturnCommand<bool> {
public:
    TOpenWidgetCommand(GUI::IWidget& widget, TContainer& container, GUI::IWidget* previous)
        : m_widget(widget)
        , m_container(container)
        , m_previous(previous) {}
    bool Execute() override;

private:
    GUI::IWidget& m_widget;
    TContainer& m_container;
    GUI::IWidget* m_previous;
};

// A window owned by the system object of its container, or another object that only learns its
// owner (a popup menu).
template <class TContainer>
class TOpenWindowCommand : public Core::TIReturnCommand<bool> {
public:
    TOpenWindowCommand(GUI::IChildCreate& object, TContainer& container)
        : m_object(object)
        , m_container(container) {}
    bool Execute() override;

private:
    GUI::IChildCreate& m_object;
    TContainer& m_container;
};

extern template class TOpenWidgetCommand<GUI::ILightWidget>;
extern template class TOpenWidgetCommand<GUI::IWidget>;
extern template class TOpenWidgetCommand<GUI::IWindow>;
extern template class TOpenWindowCommand<GUI::ILightWidget>;
extern template class TOpenWindowCommand<GUI::IWidget>;
extern template class TOpenWindowCommand<GUI::IWindow>;

} // namespace Tovik::AppEngine
