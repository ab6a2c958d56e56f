/*
 * Draws a thumb at the point given by two parameter positions and lets mouse and keyboard move it.
 * The graphics listen to both position events and to their own size event, and answer by
 * invalidating the thumb's old and new boxes; a change of state or margins invalidates the whole
 * picture. The widget passes the same param controls to the graphics and to both input controls,
 * so input reaches the picture through the parameters, not by a direct call. It also listens to
 * the graphics' size and margins to keep the drag ranges equal to the area the thumb travels.
 */
#include "datamodel/guiwidgets/ImageParamJoystick.h"

#include "graphics/drawing/DrawSurface.h"

#include <algorithm>

namespace Tovik::DataModel::GUIWidgets {

CImageJoystickGraphics::CImageJoystickGraphics(
    const Core::TIConstValue<PushableWidget::EStateValue>& state, Controls::IParamViewer& x,
    Controls::IParamViewer& y)
    : m_thumb(state)
    , m_x(x)
    , m_y(y)
    , m_thumbMoveCommand(this, &CImageJoystickGraphics::OnThumbMoved)
    , m_stateCommand(this, &CImageJoystickGraphics::OnStateChanged)
    , m_state(state) {
    m_x.GetPositionChangedEvent().AppendListener(&m_thumbMoveCommand);
    m_y.GetPositionChangedEvent().AppendListener(&m_thumbMoveCommand);
    GetSizeChangedEvent().AppendListener(&m_thumbMoveCommand);
    m_state.GetValueChangedEvent().AppendListener(&m_stateCommand);
    // Gives the first move a true old position, so the place the thumb leaves is repainted.
    m_lastThumbPosition = GetThumbPosition();
}

// The viewers and the state outlive this object, so a listener left behind would point to a
// destroyed command.
CImageJoystickGraphics::~CImageJoystickGraphics() {
    m_state.GetValueChangedEvent().RemoveListener(&m_stateCommand);
    GetSizeChangedEvent().RemoveListener(&m_thumbMoveCommand);
    m_y.GetPositionChangedEvent().RemoveListener(&m_thumbMoveCommand);
    m_x.GetPositionChangedEvent().RemoveListener(&m_thumbMoveCommand);
}

Core::C2DSize CImageJoystickGraphics::GetNormalImageSize() const {
    return m_thumb.GetDrawer().GetImageCatalog().GetImageSize(PushableWidget::kNormal);
}

// Each dimension is resolved separately: a thumb size of 40 by -1 with a normal image of 20 by 30
// gives a box of 40 by 30.
Core::C2DSize CImageJoystickGraphics::GetThumbBoxSize() const {
    const Core::C2DSize image = GetNormalImageSize();
    return {m_thumbSize.width == -1 ? image.width : m_thumbSize.width,
            m_thumbSize.height == -1 ? image.height : m_thumbSize.height};
}

// Adding 0.5 before truncating rounds to the nearest pixel. With width 120, margin 10, box width
// 20 and x = 0.25, cx is 25 (from 25.5) and the left edge is 25 + 10 - 10 = 25, which centres the
// thumb on pixel 35. The y position is inverted because pixel rows grow downwards.
Core::C2DPoint CImageJoystickGraphics::GetThumbPosition() const {
    const Core::C2DSize size = GetSize();
    const Core::C2DSize box = GetThumbBoxSize();
    const int cx =
        Core::TruncateToPixel(m_x.GetPosition() * (size.width - 2 * m_horizontalMargin) + 0.5);
    const int cy =
        Core::TruncateToPixel((1 - m_y.GetPosition()) * (size.height - 2 * m_verticalMargin) + 0.5);
    return {cx + m_horizontalMargin - box.width / 2, cy + m_verticalMargin - box.height / 2};
}

void CImageJoystickGraphics::OnThumbMoved() {
    const Core::C2DPoint position = GetThumbPosition();
    const Core::C2DSize box = GetThumbBoxSize();
    // The old box must be reported before the stored position is replaced, or the thumb's previous
    // picture would stay on screen.
    GetInvalidateEvent().Notify(Core::C2DRectangle(m_lastThumbPosition, box));
    GetInvalidateEvent().Notify(Core::C2DRectangle(position, box));
    m_lastThumbPosition = position;
}

void CImageJoystickGraphics::Draw(Graphics::IDrawSurface& surface) {
    surface.SaveState();
    Core::C2DPoint position = GetThumbPosition();
    const Core::C2DSize image = GetNormalImageSize();
    const Core::C2DSize box = GetThumbBoxSize();
    // The image sits in the box's bottom-right corner.
    position.x += box.width - image.width;
    // With a box 40 wide and an image 20 wide the image moves 20 pixels to the right. The clip
    // below has the normal image's size, so a larger image of another state cannot paint outside
    // the area.
    position.y += box.height - image.height;
    surface.ClipToRectangle(Core::C2DRectangle(position, image));
    if (!surface.IsClipEmpty()) {
        surface.GetTransform().Translate(position.x, position.y);
        m_thumb.Draw(surface);
    }
    surface.RestoreState();
}

bool CImageJoystickGraphics::HitTest(const Core::C2DPoint& point) {
    const Core::C2DPoint thumb = GetThumbPosition();
    const Core::C2DPoint r(point.x - thumb.x, point.y - thumb.y);
    // Only a thumb with its natural size in both dimensions uses the picture's own hit test.
    // Otherwise the whole box counts, including the part the image leaves empty.
    if (m_thumbSize.width == -1 && m_thumbSize.height == -1)
        return m_thumb.HitTest(r);
    const Core::C2DSize box = GetThumbBoxSize();
    return r.x >= 0 && r.x < box.width && r.y >= 0 && r.y < box.height;
}

bool CImageJoystickGraphics::SetOpacity(double opacity) {
    return m_thumb.SetOpacity(opacity);
}

void CImageJoystickGraphics::SetScale(double) {}

void CImageJoystickGraphics::SetImage(int index, Graphics::ISharedImageResource* image,
                                      Graphics::I2DDrawer* mask) {
    // The image is stored before the size is read, because it may be the normal image that sets
    // the size.
    m_thumb.SetImage(index, image, mask);
    // Every state's image is drawn within the normal image's size.
    m_thumb.GetDrawer().SetSize(GetNormalImageSize());
}

void CImageJoystickGraphics::SetHorizontalMargin(int margin) {
    if (margin == m_horizontalMargin)
        return;
    m_horizontalMargin = margin;
    // Listeners hear of the new margin before the repaint is requested; the widget uses this event
    // to refresh its drag ranges.
    m_marginsChanged.Notify();
    Invalidate();
}

void CImageJoystickGraphics::SetVerticalMargin(int margin) {
    if (margin == m_verticalMargin)
        return;
    m_verticalMargin = margin;
    m_marginsChanged.Notify();
    Invalidate();
}

// The input controls take the base class's targets as their next ones. The qualified calls matter:
// this class's overrides return the very controls being built, which would chain each to itself.
// The members are built in the order of their declaration, so the param controls and the state
// exist before the graphics and input controls that refer to them.
CGUIImageParamJoystick::CGUIImageParamJoystick(ICaptureParam* xParam, ICaptureParam* yParam,
                                               ICaptureParam* zParam,
                                               System::ITimerProvider* timerProvider)
    : m_x(xParam)
    , m_y(yParam)
    , m_z(zParam)
    , m_state(*this)
    , m_graphics(m_state, m_x, m_y)
    , m_mouseControl(&CLightWidget::GetMouseTargetChain(), *this, m_x, m_y, m_z, &m_state,
                     timerProvider)
    , m_keyboardControl(&CLightWidget::GetKeyboardTargetChain(), *this, m_x, m_y, m_z)
    , m_pixelRangeCommand(this, &CGUIImageParamJoystick::UpdatePixelRanges) {
    ConnectGraphics();
    m_graphics.GetSizeChangedEvent().AppendListener(&m_pixelRangeCommand);
    m_graphics.GetMarginsChangedEvent().AppendListener(&m_pixelRangeCommand);
    SetAutoFocus(true);
}

// Undone in the reverse order of the constructor, while the graphics and the command still exist.
CGUIImageParamJoystick::~CGUIImageParamJoystick() {
    m_graphics.GetMarginsChangedEvent().RemoveListener(&m_pixelRangeCommand);
    m_graphics.GetSizeChangedEvent().RemoveListener(&m_pixelRangeCommand);
    DisconnectGraphics();
}

void CGUIImageParamJoystick::SetFineEditDialogEnabled(bool enabled) {
    m_mouseControl.SetFineEditDialogEnabled(enabled);
    m_keyboardControl.SetFineEditDialogEnabled(enabled);
}

void CGUIImageParamJoystick::UpdatePixelRanges() {
    // The usable area's width and height: a drag across it covers the whole range. Margins
    // wider than the widget leave no area (as a slider's do), never a negative one that would
    // reverse drags.
    const Core::C2DSize size = m_graphics.GetSize();
    // A width of 200 with margins of 10 gives a range of 180; margins of 120 would give -40 and
    // are held at 0.
    const int width = std::max(size.width - 2 * m_graphics.GetHorizontalMargin(), 0);
    const int height = std::max(size.height - 2 * m_graphics.GetVerticalMargin(), 0);
    m_mouseControl.SetXPixelRange(width);
    m_mouseControl.SetYPixelRange(height);
    m_keyboardControl.SetXPixelRange(width);
    m_keyboardControl.SetYPixelRange(height);
}

} // namespace Tovik::DataModel::GUIWidgets
