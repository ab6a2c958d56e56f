#include "datamodel/guiwidgets/GUISysEditBoxes.h"

#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Window.h"

namespace Tovik::DataModel::GUIWidgets {

namespace {

namespace Win = Platform::Win;

// The native edit control swallows Escape; the framework's widgets post the keys they do not
// take to their parent, so that a window that closes on Escape sees it.
bool PostEscapeToParent(GUI::CWidget& box, GUI::INativeEvent& event) {
    if (event.GetMessage() != Win::WM_KEYDOWN ||
        event.GetWParam() != static_cast<Win::WPARAM>(Win::VK_ESCAPE))
        return false;
    Win::HWND parent = Win::GetParent(box.GetHandle());
    if (parent == nullptr)
        return false;
    Win::PostMessageW(parent, event.GetMessage(), event.GetWParam(), event.GetLParam());
    event.SetResult(0);
    return true;
}

Controls::CStringControl& ConnectedTo(Controls::CStringControl& control, ICaptureString* string) {
    control.Connect(string);
    return control;
}

Controls::CParamTextControl& ConnectedTo(Controls::CParamTextControl& control,
                                         ICaptureParam* param) {
    control.Connect(param);
    return control;
}

} // namespace

// The holder's control is built before the base, so the base can register with it.
CGUISysStringEditBox::CGUISysStringEditBox(ICaptureString* string)
    : CTextEditBoxBase(ConnectedTo(m_held, string)) {
    SetChangeOnType(true);
}

CGUISysParamTextEditBox::CGUISysParamTextEditBox(ICaptureParam* param)
    : CTextEditBoxBase(static_cast<Controls::IParamTextControl&>(ConnectedTo(m_held, param))) {
    SetChangeOnType(false);
}

void CGUISysStringEditBox::ProcessNativeEvent(GUI::INativeEvent& event) {
    if (!PostEscapeToParent(*this, event))
        CTextEditBoxBase::ProcessNativeEvent(event);
}

void CGUISysParamTextEditBox::ProcessNativeEvent(GUI::INativeEvent& event) {
    if (!PostEscapeToParent(*this, event))
        CTextEditBoxBase::ProcessNativeEvent(event);
}

} // namespace Tovik::DataModel::GUIWidgets
