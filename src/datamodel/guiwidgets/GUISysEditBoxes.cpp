#include "datamodel/guiwidgets/GUISysEditBoxes.h"

namespace Tovik::DataModel::GUIWidgets {

namespace {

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

} // namespace Tovik::DataModel::GUIWidgets
