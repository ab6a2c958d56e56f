#pragma once

#include "core/Holder.h"
#include "datamodel/controls/ParamTextViewer.h"
#include "datamodel/controls/StringViewer.h"
#include "gui/controls/TextEditBox.h"

namespace Tovik::DataModel::GUIWidgets {

// A native edit box on a string object: every change of its text is written to the string at
// once. It owns its string control (built before the box registers with it, destroyed after the
// box), which borrows the string: the string must outlive the connection. Without a string the
// box shows "" and what is typed goes nowhere. The window's thread only.
class CGUISysStringEditBox : public Core::THolder<Controls::CStringControl>,
                             public GUI::Widgets::CTextEditBoxBase {
public:
    explicit CGUISysStringEditBox(ICaptureString* string = nullptr);

    Controls::CStringControl& GetStringControl() { return m_held; }

    // Escape, which the native control ignores, goes on to the parent as other keys do.
    void ProcessNativeEvent(GUI::INativeEvent& event) override;
};

// A native edit box on a parameter as text: the parameter's text is shown, and what the user
// typed is written when Enter is pressed or the box loses the focus; the parameter turns it into
// its value (a text it cannot read changes nothing and the box shows the parameter's text
// again). Owns its param text control as the string box owns its string control.
class CGUISysParamTextEditBox : public Core::THolder<Controls::CParamTextControl>,
                                public GUI::Widgets::CTextEditBoxBase {
public:
    explicit CGUISysParamTextEditBox(ICaptureParam* param = nullptr);

    Controls::CParamTextControl& GetParamTextControl() { return m_held; }

    // As the string box's.
    void ProcessNativeEvent(GUI::INativeEvent& event) override;
};

} // namespace Tovik::DataModel::GUIWidgets
