#pragma once

#include "core/EventProvider.h"
#include "datamodel/capture/Capture.h"
#include "graphics/widgets/opengl/OpenGLWidgetBase.h"
#include "gui/input/ForwardingTargets.h"

namespace Tovik::GUI::OpenGL {

// The 3D view: an OpenGL widget (multisampled where offered) with an object-centred camera. The
// scene is translated, rotated by three Euler angles and scaled by three axis ratios before
// DrawScene draws it in a 45-degree perspective. The mouse turns the scene with a virtual
// trackball (left drag), pans it (left drag with Control, or with both buttons down), moves it
// nearer or farther (wheel; Shift for fine steps; between −10 and 0) and resets it to its
// defaults (right press); each gesture is wrapped in the capture. Every change of a translation
// or rotation notifies that axis' event; ResetView notifies all six.
//
// Angles are given and read in degrees and kept in radians. Window thread only; nothing is
// locked. Not for the audio thread.
class COpenGLWidget : public COpenGLWidgetBase {
public:
    COpenGLWidget();
    ~COpenGLWidget() override;

    void SetTranslationX(float x);
    void SetTranslationY(float y);
    void SetTranslationZ(float z);
    float GetTranslationX() const { return m_translation[0]; }
    float GetTranslationY() const { return m_translation[1]; }
    float GetTranslationZ() const { return m_translation[2]; }
    // Scale of the scene along each axis; no event.
    void SetXRatio(float ratio);
    void SetYRatio(float ratio);
    void SetZRatio(float ratio);
    float GetXRatio() const { return m_ratio[0]; }
    float GetYRatio() const { return m_ratio[1]; }
    float GetZRatio() const { return m_ratio[2]; }
    void SetRotationX(float degrees);
    void SetRotationY(float degrees);
    void SetRotationZ(float degrees);
    float GetRotationX() const;
    float GetRotationY() const;
    float GetRotationZ() const;
    // What ResetView restores; stored only.
    void SetDefaultTranslationX(float x) { m_defaultTranslation[0] = x; }
    void SetDefaultTranslationY(float y) { m_defaultTranslation[1] = y; }
    void SetDefaultTranslationZ(float z) { m_defaultTranslation[2] = z; }
    void SetDefaultRotationX(float degrees);
    void SetDefaultRotationY(float degrees);
    void SetDefaultRotationZ(float degrees);
    void ResetView();

    Core::IEventProvider& GetTranslationXChangedEvent() { return m_translationChanged[0]; }
    Core::IEventProvider& GetTranslationYChangedEvent() { return m_translationChanged[1]; }
    Core::IEventProvider& GetTranslationZChangedEvent() { return m_translationChanged[2]; }
    Core::IEventProvider& GetRotationXChangedEvent() { return m_rotationChanged[0]; }
    Core::IEventProvider& GetRotationYChangedEvent() { return m_rotationChanged[1]; }
    Core::IEventProvider& GetRotationZChangedEvent() { return m_rotationChanged[2]; }
    Core::ICapture& GetCapture() { return m_capture; }

    IMouseTarget& GetMouseTarget() override { return m_mouseTarget; }

protected:
    // Draws the scene in object coordinates, after the camera transform (default: a triangle and
    // a quad, a placeholder).
    virtual void DrawScene();

    void OnViewResized() override;
    void Render() override;

private:
    class CMouseTarget : public GUI::CMouseTarget {
    public:
        explicit CMouseTarget(COpenGLWidget& widget)
            : m_widget(widget) {}
        void OnLeftButtonDown(const IMouseEvent& event) override;
        void OnLeftButtonUp(const IMouseEvent& event) override;
        void OnRightButtonDown(const IMouseEvent& event) override;
        bool OnMouseDrag(const IMouseEvent& event) override;
        void OnMouseWheel(const IMouseWheelEvent& event) override;

    private:
        COpenGLWidget& m_widget;
        bool m_dragging = false;
        float m_lastX = 0.0f;
        float m_lastY = 0.0f;
    };

    void SetTranslation(int axis, float value);
    void SetRotation(int axis, float degrees);
    void SetRatio(int axis, float value);
    // The event's position in physical pixels of the window.
    void ToPhysical(const IMouseEvent& event, float& x, float& y) const;
    void Pan(float fromX, float fromY, float toX, float toY, const int viewport[4],
             const double projection[16]);
    void Turn(float fromX, float fromY, float toX, float toY, int width, int height,
              const int viewport[4], const double projection[16]);
    void MoveDepth(int notches, bool fine);
    void NotifyRotationEvents();

    float m_translation[3] = {0.0f, 0.0f, 0.0f};
    float m_defaultTranslation[3] = {0.0f, 0.0f, 0.0f};
    float m_ratio[3] = {1.0f, 1.0f, 1.0f};
    float m_rotation[3] = {0.0f, 0.0f, 0.0f};
    float m_defaultRotation[3] = {0.0f, 0.0f, 0.0f};
    CMouseTarget m_mouseTarget;
    Core::CEventProvider m_translationChanged[3];
    Core::CEventProvider m_rotationChanged[3];
    Core::CCapture m_capture;
};

} // namespace Tovik::GUI::OpenGL
