#pragma once

#include "core/Command.h"
#include "datamodel/controls/ParamControl.h"
#include "datamodel/guiwidgets/GUIInvisibleWidget.h"
#include "datamodel/guiwidgets/ScratchPadControls.h"

namespace Tovik::DataModel::GUIWidgets {

// The widget of a skin's XYZ_PARAM_CLICK_PAD: a zone that draws nothing where a press moves x and
// y to the pressed point (left edge 0, right edge 1, bottom 0, top 1) and drags on from there,
// the wheel moves z, and the keys and reset clicks work as on the scratch pad. The x and y drag
// and key ranges are the zone's width and height, taken again whenever it is resized. Owns its
// param controls and input controls; borrows the parameters (which must outlive the controls'
// connections; any may be none, bound later or switched off) and the timer provider of its window
// (may be none). GUI thread of its window only, never audio.
class CGUIInvisibleParamPad : public CGUIInvisibleWidget {
public:
    CGUIInvisibleParamPad(ICaptureParam* xParam = nullptr, ICaptureParam* yParam = nullptr,
                          ICaptureParam* zParam = nullptr,
                          System::ITimerProvider* timerProvider = nullptr);
    ~CGUIInvisibleParamPad() override;

    GUI::CKeyboardTarget& GetKeyboardTargetChain() override { return m_keyboardControl; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_mouseControl; }

    // The fine-edit dialog (of z) of the mouse and the keyboard control together.
    void SetFineEditDialogEnabled(bool enabled);
    // The x ranges become the zone's width, the y ranges its height.
    void UpdatePixelRanges();

    Controls::CParamControl& GetXParamControl() { return m_x; }
    Controls::CParamControl& GetYParamControl() { return m_y; }
    Controls::CParamControl& GetZParamControl() { return m_z; }
    CParamPadMouseTarget& GetMouseControl() { return m_mouseControl; }
    CScratchPadKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
    Controls::CParamControl m_x;
    Controls::CParamControl m_y;
    Controls::CParamControl m_z;
    CParamPadMouseTarget m_mouseControl;
    CScratchPadKeyboardControl m_keyboardControl;
    Core::TCommand<CGUIInvisibleParamPad> m_sizeCommand;
};

} // namespace Tovik::DataModel::GUIWidgets
