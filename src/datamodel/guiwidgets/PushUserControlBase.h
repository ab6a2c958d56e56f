#pragma once

#include "core/Enable.h"
#include "gui/input/ForwardingTargets.h"

namespace Tovik::GUI {
class IWidgetBase;
}

namespace Tovik::DataModel::GUIWidgets {

class CPushableWidgetState;

// Enter, the arrows and the page keys: the keys that push buttons and switches.
bool IsButtonKey(int key);

// What the mouse and keyboard controls of buttons and switches share: the switch of their
// keyboard handling ("default_keys_enabled"), the widget and pushable state they serve, and the
// memory of a press that the mouse took away from the widget with the button still held, so
// that coming back pushes again. Every event goes on to the next targets.
// Borrows the widget and the state, which outlive it. GUI thread of its window only.
class CPushUserControlBase : public GUI::CMouseTarget, public GUI::CKeyboardTarget {
public:
    CPushUserControlBase(const CPushUserControlBase&) = delete;
    CPushUserControlBase& operator=(const CPushUserControlBase&) = delete;

    Core::CEnable& GetDefaultKeys() { return m_defaultKeys; }

protected:
    CPushUserControlBase(GUI::IMouseTarget* nextMouse, GUI::IKeyboardTarget* nextKeyboard,
                         GUI::IWidgetBase& widget, CPushableWidgetState& state);

    bool AreKeysEnabled() const { return m_defaultKeys.IsEnabled(); }
    // On the mouse leaving: whether the press is to come back with the mouse (the widget still
    // holds the mouse capture, so the button is held).
    void RememberPressOnLeave(bool pressed);

    Core::CEnable m_defaultKeys{true};
    GUI::IWidgetBase& m_widget;
    bool m_pressedWhenLeft = false;
    CPushableWidgetState& m_state;
};

} // namespace Tovik::DataModel::GUIWidgets
