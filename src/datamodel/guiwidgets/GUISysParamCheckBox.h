#pragma once

#include "core/Command.h"
#include "datamodel/controls/ParamControl.h"
#include "gui/controls/Button.h"

namespace Tovik::DataModel::GUIWidgets {

// The widget of a skin's SYSTEM_PARAM_CHECKBOX: a native check box ticked while the parameter's
// position is above one half; a click writes position 1 or 0 in one gesture, so reversal and the
// other settings of the control's configuration apply as for knobs. Owns its control; borrows
// the parameter, which must outlive the connection. The window's thread only, never audio.
class CGUISysParamCheckBox : public GUI::Widgets::CCheckBoxBase {
public:
    explicit CGUISysParamCheckBox(ICaptureParam* param = nullptr);
    ~CGUISysParamCheckBox() override;

    // The base's creation, then the tick of the current position.
    bool CreateSystemObject(GUI::IWidget& parent) override;
    // Ticks or unticks the box by the position, then redraws it.
    void InvalidateAll() override;
    GUI::IButtonEventsHandler& GetButtonEventsHandler() override { return m_eventsHandler; }

    Controls::CParamControl& GetParamControl() { return m_control; }

    class CGUISysParamCheckBoxEventsHandler : public GUI::IButtonEventsHandler {
    public:
        explicit CGUISysParamCheckBoxEventsHandler(CGUISysParamCheckBox& box)
            : m_box(box) {}
        // After the box toggled its own tick.
        void OnClicked() override;

    private:
        CGUISysParamCheckBox& m_box;
    };

private:
    Controls::CParamControl m_control;
    Core::TCommand<CGUISysParamCheckBox> m_updateCommand;
    CGUISysParamCheckBoxEventsHandler m_eventsHandler;
};

} // namespace Tovik::DataModel::GUIWidgets
