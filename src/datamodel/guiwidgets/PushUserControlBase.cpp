/*
 * Tells which keys push a button and keeps the memory of a press whose mouse has left the widget.
 */
#include "datamodel/guiwidgets/PushUserControlBase.h"

#include "gui/WidgetInterfaces.h"
#include "gui/input/Keys.h"

namespace Tovik::DataModel::GUIWidgets {

bool IsButtonKey(int key) {
    // Needs the key codes from arrow up to page down to be contiguous.
    return key == GUI::Keys::kEnter || (key >= GUI::Keys::kArrowUp && key <= GUI::Keys::kPageDown);
}

CPushUserControlBase::CPushUserControlBase(GUI::IMouseTarget* nextMouse,
                                           GUI::IKeyboardTarget* nextKeyboard,
                                           GUI::IWidgetBase& widget, CPushableWidgetState& state)
    : CMouseTarget(nextMouse)
    , CKeyboardTarget(nextKeyboard)
    , m_widget(widget)
    , m_state(state) {}

void CPushUserControlBase::RememberPressOnLeave(bool pressed) {
    // Overwritten at each call, so leaving without a press or capture clears an older memory.
    m_pressedWhenLeft = pressed && m_widget.HasMouseCapture();
}

} // namespace Tovik::DataModel::GUIWidgets
