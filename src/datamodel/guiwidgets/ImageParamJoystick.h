#pragma once

#include "core/Command.h"
#include "core/EventProvider.h"
#include "datamodel/controls/ParamControl.h"
#include "datamodel/guiwidgets/PushableImageWidgetGraphics.h"
#include "datamodel/guiwidgets/ScratchPadControls.h"
#include "datamodel/guiwidgets/WidgetStates.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// The picture of an image joystick: only the thumb, one image per visual state, whose box is
// centred on the point of the current x and y positions within the area shrunk by the margins
// (x grows to the right, y upward). The thumb box is the thumb size, or the normal image's size
// in a dimension whose thumb size is -1; a box larger than the image carries the image at its
// bottom-right corner and is what the mouse hits.
//
// Borrows the state value and the x and y viewers, which its widget builds before it and
// destroys after it; owns the thumb images. GUI thread only.
class CImageJoystickGraphics : public Graphics::C2DGraphicsBase {
public:
    CImageJoystickGraphics(const Core::TIConstValue<PushableWidget::EStateValue>& state,
                           Controls::IParamViewer& x, Controls::IParamViewer& y);
    ~CImageJoystickGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override { return true; }
    void SetScale(double scale) override;

    // Takes the thumb image (and its mask) of a state: 0 disabled, 1 normal, 2 focused, 3 mouse
    // over, 4 pushed.
    void SetImage(int index, Graphics::ISharedImageResource* image,
                  Graphics::I2DDrawer* mask = nullptr);
    void SetHorizontalMargin(int margin);
    void SetVerticalMargin(int margin);
    int GetHorizontalMargin() const { return m_horizontalMargin; }
    int GetVerticalMargin() const { return m_verticalMargin; }
    Core::IEventProvider& GetMarginsChangedEvent() { return m_marginsChanged; }
    // -1 in a dimension: the normal image's. Applied at the next move or drawing.
    void SetThumbSize(int width, int height) { m_thumbSize = {width, height}; }
    Core::C2DSize GetThumbSize() const { return m_thumbSize; }

    // The top-left corner of the thumb box for the current positions.
    Core::C2DPoint GetThumbPosition() const;
    Core::C2DSize GetThumbBoxSize() const;

private:
    Core::C2DSize GetNormalImageSize() const;
    void OnThumbMoved();
    void OnStateChanged() { Invalidate(); }

    Core::C2DPoint m_lastThumbPosition;
    CPushableImageWidgetGraphics m_thumb;
    Controls::IParamViewer& m_x;
    Controls::IParamViewer& m_y;
    int m_horizontalMargin = 0;
    int m_verticalMargin = 0;
    Core::TCommand<CImageJoystickGraphics> m_thumbMoveCommand;
    Core::TCommand<CImageJoystickGraphics> m_stateCommand;
    const Core::TIConstValue<PushableWidget::EStateValue>& m_state;
    Core::CEventProvider m_marginsChanged;
    Core::C2DSize m_thumbSize;
};

// The widget of a skin's XYZ_IMAGE_PARAM_JOYSTICK: a thumb image dragged over the widget's area
// moves x and y (one to one with the pointer: the drag's pixel ranges are the area inside the
// margins), the wheel moves z; keys, resets and the fine-edit dialog of z as on the scratch pad.
// The thumb stays where it is left.
//
// Owns its param controls, state, graphics and input controls; borrows the parameters (any may
// be null; an axis without one is left alone) and the timer provider of its window (may be
// none). GUI thread of its window only, never audio.
class CGUIImageParamJoystick : public GUI::CLightWidget {
public:
    CGUIImageParamJoystick(ICaptureParam* xParam = nullptr, ICaptureParam* yParam = nullptr,
                           ICaptureParam* zParam = nullptr,
                           System::ITimerProvider* timerProvider = nullptr);
    ~CGUIImageParamJoystick() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_graphics; }
    GUI::CKeyboardTarget& GetKeyboardTargetChain() override { return m_keyboardControl; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_mouseControl; }

    void SetFineEditDialogEnabled(bool enabled);

    Controls::CParamControl& GetXParamControl() { return m_x; }
    Controls::CParamControl& GetYParamControl() { return m_y; }
    Controls::CParamControl& GetZParamControl() { return m_z; }
    CPushableWidgetState& GetWidgetState() { return m_state; }
    CImageJoystickGraphics& GetJoystickGraphics() { return m_graphics; }
    CScratchPadMouseControl& GetMouseControl() { return m_mouseControl; }
    CScratchPadKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
    void UpdatePixelRanges();

    Controls::CParamControl m_x;
    Controls::CParamControl m_y;
    Controls::CParamControl m_z;
    CPushableWidgetState m_state;
    CImageJoystickGraphics m_graphics;
    CScratchPadMouseControl m_mouseControl;
    CScratchPadKeyboardControl m_keyboardControl;
    Core::TCommand<CGUIImageParamJoystick> m_pixelRangeCommand;
};

} // namespace Tovik::DataModel::GUIWidgets
