/*
 * Holds a camera as translation, Euler angles and scale ratios, turns mouse gestures into changes
 * of it and draws the scene through it with fixed-function OpenGL. Setters and gestures only store
 * values, invalidate the widget and, for translation and rotation, notify listeners; drawing waits
 * for the next paint, when the base class calls Render with the context current. OnViewResized
 * leaves the viewport and projection in the context, and a drag reads them back to map mouse
 * positions into eye space. Gestures run outside the paint and size handlers, so they bracket
 * their GL calls with MakeCurrent and ReleaseCurrent.
 */
#include "graphics/widgets/opengl/OpenGLWidget.h"

#include "gl/GlHeaders.h"
#include "graphics/widgets/opengl/CameraMath.h"
#include "gui/windows/DpiConversion.h"
#include "win/Window.h"

#include <algorithm>
#include <cmath>

namespace Tovik::GUI::OpenGL {

namespace Win = Platform::Win;

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr int kShift = 1, kControl = 3;
constexpr int kLeftButton = 0, kRightButton = 1;

float ToRadians(float degrees) {
    return static_cast<float>(degrees * kRadiansPerDegree);
}

// The client size of the window in physical pixels; (0, 0) without one.
void GetViewSize(Win::HWND window, int& width, int& height) {
    Win::RECT client{};
    if (window == nullptr || !Win::GetClientRect(window, &client)) {
        width = height = 0;
        return;
    }
    width = client.right - client.left;
    height = client.bottom - client.top;
}

float RoundHalfAway(double value) {
    return static_cast<float>(std::round(value));
}

} // namespace

// Passing true asks the base class to look for a multisampled pixel format. The mouse target only
// keeps the reference here, so it may be built before the members declared after it, such as the
// capture.
COpenGLWidget::COpenGLWidget()
    : COpenGLWidgetBase(true)
    , m_mouseTarget(*this) {}

COpenGLWidget::~COpenGLWidget() = default;

// The value is stored before the event fires, so a listener that reads it back gets the new one.
// An equal value returns early, which also stops a listener that sets the same value again from
// looping.
void COpenGLWidget::SetTranslation(int axis, float value) {
    if (m_translation[axis] == value)
        return;
    m_translation[axis] = value;
    InvalidateAll();
    m_translationChanged[axis].Notify();
}

void COpenGLWidget::SetRotation(int axis, float degrees) {
    const float radians = ToRadians(degrees);
    // The comparison is made in radians, the stored unit: 90 degrees becomes about 1.5708 and is
    // compared with that.
    if (m_rotation[axis] == radians)
        return;
    m_rotation[axis] = radians;
    InvalidateAll();
    m_rotationChanged[axis].Notify();
}

void COpenGLWidget::SetRatio(int axis, float value) {
    if (m_ratio[axis] == value)
        return;
    m_ratio[axis] = value;
    InvalidateAll();
}

void COpenGLWidget::SetTranslationX(float x) {
    SetTranslation(0, x);
}
void COpenGLWidget::SetTranslationY(float y) {
    SetTranslation(1, y);
}
void COpenGLWidget::SetTranslationZ(float z) {
    SetTranslation(2, z);
}
void COpenGLWidget::SetXRatio(float ratio) {
    SetRatio(0, ratio);
}
void COpenGLWidget::SetYRatio(float ratio) {
    SetRatio(1, ratio);
}
void COpenGLWidget::SetZRatio(float ratio) {
    SetRatio(2, ratio);
}
void COpenGLWidget::SetRotationX(float degrees) {
    SetRotation(0, degrees);
}
void COpenGLWidget::SetRotationY(float degrees) {
    SetRotation(1, degrees);
}
void COpenGLWidget::SetRotationZ(float degrees) {
    SetRotation(2, degrees);
}
float COpenGLWidget::GetRotationX() const {
    return static_cast<float>(m_rotation[0] * kDegreesPerRadian);
}
float COpenGLWidget::GetRotationY() const {
    return static_cast<float>(m_rotation[1] * kDegreesPerRadian);
}
float COpenGLWidget::GetRotationZ() const {
    return static_cast<float>(m_rotation[2] * kDegreesPerRadian);
}
void COpenGLWidget::SetDefaultRotationX(float degrees) {
    m_defaultRotation[0] = ToRadians(degrees);
}
void COpenGLWidget::SetDefaultRotationY(float degrees) {
    m_defaultRotation[1] = ToRadians(degrees);
}
void COpenGLWidget::SetDefaultRotationZ(float degrees) {
    m_defaultRotation[2] = ToRadians(degrees);
}

void COpenGLWidget::ResetView() {
    // Both arrays are restored before the first event, so no listener sees a half-reset camera.
    // The events fire even for axes that did not change, and the scale ratios are left as they
    // are.
    std::copy(m_defaultRotation, m_defaultRotation + 3, m_rotation);
    std::copy(m_defaultTranslation, m_defaultTranslation + 3, m_translation);
    InvalidateAll();
    for (Core::CEventProvider& event : m_translationChanged)
        event.Notify();
    NotifyRotationEvents();
}

void COpenGLWidget::NotifyRotationEvents() {
    for (Core::CEventProvider& event : m_rotationChanged)
        event.Notify();
}

// Needs the context current, as the base class arranges on a size change. Nothing else in this
// class sets the depth, blend and smoothing state, so a re-created context gets it from here. At
// 800 by 600 the aspect is 1.333; the clip planes keep eye-space z from -0.1 to -100 visible.
void COpenGLWidget::OnViewResized() {
    int width = 0, height = 0;
    GetViewSize(m_handle, width, height);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A view without height keeps a finite projection.
    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    gluPerspective(45.0, aspect, 0.1, 100.0);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    // Depth is cleared to the farthest value, and less-or-equal lets a later primitive at the same
    // depth draw over an earlier one.
    glDepthFunc(GL_LEQUAL);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_POLYGON_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_MULTISAMPLE);
}

void COpenGLWidget::Render() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // GL applies the last matrix call to a vertex first: the scene is scaled along its own axes,
    // then rotated about its origin, then moved. Another order would make the rotation swing the
    // scene around the eye or shear it under unequal ratios.
    glTranslatef(m_translation[0], m_translation[1], m_translation[2]);
    float rotation[16];
    ComputeRotationMatrix(m_rotation[0], m_rotation[1], m_rotation[2], rotation);
    glMultMatrixf(rotation);
    glScalef(m_ratio[0], m_ratio[1], m_ratio[2]);
    DrawScene();
    glPopMatrix();
}

// Runs between the push and pop in Render with the camera already applied, so an override must
// leave the matrix stack balanced.
void COpenGLWidget::DrawScene() {
    glBegin(GL_TRIANGLES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(-0.5f, 0.1f, 0.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(-0.1f, 0.1f, 0.0f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex3f(-0.3f, 0.5f, 0.0f);
    glEnd();
    glBegin(GL_QUADS);
    glColor3f(0.5f, 0.5f, 1.0f);
    glVertex3f(0.1f, 0.1f, 0.0f);
    glVertex3f(0.5f, 0.1f, 0.0f);
    glVertex3f(0.5f, 0.5f, 0.0f);
    glVertex3f(0.1f, 0.5f, 0.0f);
    glEnd();
}

// Mouse positions are scaled to match the viewport and client size, which are in physical pixels.
// At a scale of 1.5 a position of 101 gives 151.5, rounded to 152.
void COpenGLWidget::ToPhysical(const IMouseEvent& event, float& x, float& y) const {
    const double scale = m_handle != nullptr ? GetWindowScaleFactor(m_handle) : 1.0;
    const Core::C2DPoint position = event.GetPosition();
    x = RoundHalfAway(position.x * scale);
    y = RoundHalfAway(position.y * scale);
}

void COpenGLWidget::Pan(float fromX, float fromY, float toX, float toY, const int viewport[4],
                        const double projection[16]) {
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double planeZ = m_translation[2];
    // Unprojecting a pixel at depths 0 and 1 gives the two ends of its view ray, which is then cut
    // with the plane at the scene's depth. The identity model-view keeps the result in eye space,
    // the space of the translation. For a view 600 pixels high and z at -2, the plane shows 4 *
    // tan(22.5°) = 1.657 units, so 60 pixels move the scene by about 0.166.
    auto project = [&](float x, float y, double result[3]) {
        double nearPoint[3] = {}, farPoint[3] = {};
        gluUnProject(x, y, 0.0, identity, projection, viewport, &nearPoint[0], &nearPoint[1],
                     &nearPoint[2]);
        gluUnProject(x, y, 1.0, identity, projection, viewport, &farPoint[0], &farPoint[1],
                     &farPoint[2]);
        IntersectDepthPlane(nearPoint, farPoint, planeZ, result);
    };
    double from[3], to[3];
    project(fromX, fromY, from);
    project(toX, toY, to);
    SetTranslationX(static_cast<float>(m_translation[0] + (to[0] - from[0])));
    // Mouse y grows downward but is unprojected as if it grew upward, so the difference has the
    // opposite sign and is subtracted.
    SetTranslationY(static_cast<float>(m_translation[1] - (to[1] - from[1])));
}

void COpenGLWidget::Turn(float fromX, float fromY, float toX, float toY, int width, int height,
                         const int viewport[4], const double projection[16]) {
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double wx = 0.0, wy = 0.0, wz = 0.0;
    // The trackball is centred on the scene's origin as seen on screen. GL counts window y from
    // the bottom and the mouse from the top, hence the flip below: in a view 600 high, 450 becomes
    // 150.
    gluProject(m_translation[0], m_translation[1], m_translation[2], identity, projection, viewport,
               &wx, &wy, &wz);
    const float cx = static_cast<float>(wx);
    const float cy = static_cast<float>(height - wy);
    const SVector3 a = ComputeTrackballVector(fromX, fromY, cx, cy, width, height);
    const SVector3 b = ComputeTrackballVector(toX, toY, cx, cy, width, height);
    float angle = 0.0f;
    SVector3 axis;
    // ReleaseCurrent also follows a failed MakeCurrent, which may already have taken a device
    // context.
    if (!ComputeTrackballTurn(a, b, angle, axis) || !MakeCurrent()) {
        ReleaseCurrent();
        return;
    }
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    float rotation[16];
    ComputeRotationMatrix(m_rotation[0], m_rotation[1], m_rotation[2], rotation);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The GL matrix stack serves as a calculator here. The new turn is multiplied in front of the
    // present rotation, so it acts about the axes of the view and not those of the already turned
    // scene. The product must be read before the pop discards it.
    glRotatef(angle, axis.x / length, axis.y / length, axis.z / length);
    glMultMatrixf(rotation);
    float turned[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, turned);
    glPopMatrix();
    ReleaseCurrent();
    // The three angles are written together, not through SetRotation, so that listeners see one
    // consistent orientation.
    ComputeEulerAngles(turned, m_rotation[0], m_rotation[1], m_rotation[2]);
    InvalidateAll();
    NotifyRotationEvents();
}

void COpenGLWidget::MoveDepth(int notches, bool fine) {
    m_capture.BeginCapture();
    const float step = fine ? 0.03f : 0.3f;
    // One coarse notch takes z from -2 to -2.3, a fine one to -2.03. Only the wheel is clamped;
    // SetTranslationZ takes other values. At a limit the value stays equal and no event fires.
    const float z = std::clamp(m_translation[2] - static_cast<float>(notches) * step, -10.0f, 0.0f);
    SetTranslationZ(z);
    m_capture.EndCapture();
}

void COpenGLWidget::CMouseTarget::OnLeftButtonDown(const IMouseEvent& event) {
    // The capture stays open until the button is released, so the whole drag is one gesture.
    m_widget.m_capture.BeginCapture();
    m_widget.ToPhysical(event, m_lastX, m_lastY);
    m_dragging = true;
}

void COpenGLWidget::CMouseTarget::OnLeftButtonUp(const IMouseEvent&) {
    m_dragging = false;
    m_widget.m_capture.EndCapture();
}

void COpenGLWidget::CMouseTarget::OnRightButtonDown(const IMouseEvent&) {
    m_widget.m_capture.BeginCapture();
    m_widget.ResetView();
    m_widget.m_capture.EndCapture();
}

bool COpenGLWidget::CMouseTarget::OnMouseDrag(const IMouseEvent& event) {
    if (!m_dragging)
        return true;
    float x = 0.0f, y = 0.0f;
    m_widget.ToPhysical(event, x, y);
    int width = 0, height = 0;
    GetViewSize(m_widget.GetHandle(), width, height);
    // GetViewSize gives 0 by 0 without a window, so this check also keeps the GL queries from
    // running then.
    if (width > 1 && height > 1) {
        int viewport[4] = {};
        double projection[16] = {};
        m_widget.MakeCurrent();
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        // Released before the gesture is applied, because Turn makes the context current itself.
        m_widget.ReleaseCurrent();
        const bool pan = event.IsModifierKeyDown(kControl) ||
                         (event.IsButtonDown(kLeftButton) && event.IsButtonDown(kRightButton));
        if (pan)
            m_widget.Pan(m_lastX, m_lastY, x, y, viewport, projection);
        else
            m_widget.Turn(m_lastX, m_lastY, x, y, width, height, viewport, projection);
    }
    // The last position advances with every drag event, even a skipped one. Each step is therefore
    // relative to the previous event, and switching between panning and turning in mid-drag causes
    // no jump.
    m_lastX = x;
    m_lastY = y;
    return true;
}

void COpenGLWidget::CMouseTarget::OnMouseWheel(const IMouseWheelEvent& event) {
    m_widget.MoveDepth(event.GetWheelDelta(), event.IsModifierKeyDown(kShift));
}

} // namespace Tovik::GUI::OpenGL
