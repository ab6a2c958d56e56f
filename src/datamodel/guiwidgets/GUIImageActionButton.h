#pragma once

#include "core/Command.h"
#include "datamodel/controls/ActionControl.h"
#include "datamodel/guiwidgets/ActionButtonUserControl.h"
#include "datamodel/guiwidgets/PushableImageWidgetGraphics.h"
#include "datamodel/guiwidgets/WidgetStates.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// The widget of a skin's IMAGE_ACTION_BUTTON: a click runs an action of the model, a right click
// an optional second one; it shows the image of its visual state and is enabled while either of
// its actions is (disabled without one). Owns its controls, state, graphics and user control;
// borrows the actions, which must outlive the controls' connections. GUI thread of its window
// only, never audio.
class CGUIImageActionButton : public GUI::CLightWidget {
public:
    explicit CGUIImageActionButton(Objects::IConstAction* action = nullptr,
                                   Objects::IConstAction* rightClickAction = nullptr);
    ~CGUIImageActionButton() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_graphics; }
    GUI::CKeyboardTarget& GetKeyboardTargetChain() override { return m_userControl; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_userControl; }

    Controls::CActionControl& GetActionControl() { return m_actionControl; }
    Controls::CActionControl& GetRightClickActionControl() { return m_rightClickActionControl; }
    CPushableWidgetState& GetWidgetState() { return m_state; }
    CPushableImageWidgetGraphics& GetImageGraphics() { return m_graphics; }
    CActionButtonUserControl& GetUserControl() { return m_userControl; }

private:
    void FollowActionEnabled() { SetEnabled(m_userControl.HasEnabledAction()); }

    Controls::CActionControl m_actionControl;
    Controls::CActionControl m_rightClickActionControl;
    CPushableWidgetState m_state;
    CPushableImageWidgetGraphics m_graphics;
    CActionButtonUserControl m_userControl;
    Core::TCommand<CGUIImageActionButton> m_enabledCommand;
};

} // namespace Tovik::DataModel::GUIWidgets
