/*
 * Opens, places, shows and hides one skin window and keeps its share of the skin's window budget.
 * Open activates the controller; from then on a show creates the system window hidden, has its
 * content checked, places it and asks the budget before it becomes visible. The window's events
 * lead back here, so moves and closes made from outside update the stored positions and the
 * budget. Destruction of the system window returns the controller to its state before Open.
 */
#include "appengine/skinui/windows/WindowController.h"

#include "appengine/skinui/widget/SkinUI.h"
#include "appengine/skinui/windows/SkinWindowBudget.h"
#include "core/log/MessageLog.h"
#include "gui/WidgetInterfaces.h"
#include "gui/windows/WindowGeometry.h"
#include "gui/windows/WindowPlacement.h"

#include <cmath>
#include <string>
#include <utility>

namespace Tovik::AppEngine {

// Returns false and leaves coordinate untouched for an unset position, which is NaN or anything
// from kUnsetPosition up.
bool ToWindowCoordinate(double position, int& coordinate) {
    if (std::isnan(position) || position >= CWindowController::kUnsetPosition)
        return false;
    // Clamped to the range the framework gives the window system (a larger value would be no
    // place on any screen, and beyond the integers the rounding below would be undefined).
    constexpr double kMin = -GUI::kMaxWindowCoordinate;
    constexpr double kMax = GUI::kMaxWindowCoordinate;
    const double clamped = position < kMin ? kMin : (position > kMax ? kMax : position);
    // Halves round away from zero: 10.5 becomes 11, 10.4 becomes 10 and -10.5 becomes -11.
    coordinate = static_cast<int>(std::trunc(clamped >= 0.0 ? clamped + 0.5 : clamped - 0.5));
    return true;
}

CWindowController::CWindowController(GUI::IWindow* window)
    : m_window(window)
    , m_onDestroyed(this, &CWindowController::OnDestroyed)
    , m_onVisibleChanged(this, &CWindowController::OnVisibleChanged)
    , m_onMoved(this, &CWindowController::OnMoved) {
    SetEnabled(false);
    if (m_window) {
        m_window->GetDestroyedEvent().AddListener(&m_onDestroyed);
        m_window->GetVisibleChangedEvent().AddListener(&m_onVisibleChanged);
        m_window->GetMovedEvent().AddListener(&m_onMoved);
    }
}

CWindowController::~CWindowController() {
    // Gives up the shown pixels and the listeners; the declared window's ticket is returned
    // separately below, because Disconnect can also be called on its own.
    Disconnect();
    if (m_budget)
        m_budget->RemoveWindow(m_windowTicket);
}

void CWindowController::SetBudget(std::shared_ptr<CSkinWindowBudget> budget, Core::IMessageLog* log,
                                  std::string place, ISkinUI* skin) {
    // The old budget is left before AddWindow overwrites the ticket, which is the only record of
    // the count held there.
    if (m_budget) {
        m_budget->Hide(this);
        m_budget->RemoveWindow(m_windowTicket);
    }
    m_budget = std::move(budget);
    m_log = log;
    m_skin = skin;
    m_place = std::move(place);
    if (m_budget)
        m_windowTicket = m_budget->AddWindow(skin);
}

bool CWindowController::AdmitShow() {
    if (!m_budget || !m_window)
        return true;
    const Core::C2DSize size = m_window->GetSize();
    // The cast makes the multiplication run in floating point, so a huge window cannot overflow an
    // integer product.
    const double pixels = static_cast<double>(size.width) * size.height;
    if (m_budget->Show(this, pixels))
        return true;
    // The figure leaves out this window's own area. If the others cover 12000000 pixels, 4588800
    // are left, and a 3840x2160 window with its 8294400 is refused.
    const std::string text =
        m_place + ": " + std::to_string(size.width) + "x" + std::to_string(size.height) +
        " pixels would pass the " +
        std::to_string(static_cast<long long>(CSkinWindowBudget::kMaxShownPixels -
                                              m_budget->GetShownPixels(this))) +
        " pixels of windows left to the skin, not shown";
    if (m_log)
        m_log->LogMessage(1, text.c_str(), 0);
    // The log keeps it; the user is told as of the load's warnings.
    if (m_skin)
        m_skin->ReportRunWarning(text.c_str());
    return false;
}

void CWindowController::Disconnect() {
    // Done before the window test, so the pixels are given back even when there is no window; a
    // repeated call does no harm.
    if (m_budget)
        m_budget->Hide(this);
    if (!m_window)
        return;
    m_window->GetDestroyedEvent().RemoveListener(&m_onDestroyed);
    m_window->GetVisibleChangedEvent().RemoveListener(&m_onVisibleChanged);
    m_window->GetMovedEvent().RemoveListener(&m_onMoved);
    m_window = nullptr;
}

bool CWindowController::HasSystemWindow() const {
    return m_window && m_window->GetHandle() != nullptr;
}

bool CWindowController::Open() {
    // Has to be set before SetVisible, which creates and places the window only for an activated
    // controller.
    m_activated = true;
    if (!m_window)
        return true;
    SetVisible(m_window->IsVisible());
    return HasSystemWindow();
}

// The order matters: create hidden, check the content, place, ask the budget, set the owner's
// state, and only then change the visibility.
void CWindowController::SetVisible(bool show) {
    if (!m_window)
        return;
    if (show && m_activated) {
        if (!HasSystemWindow()) {
            // Created hidden: shown only once its content is open and it is placed.
            m_notifyVisibility = false;
            m_window->SetVisible(false);
            m_notifyVisibility = true;
        }
        // CheckNext answers false while the list is disabled, so enabling comes first.
        SetEnabled(true);
        CheckNext();
        if (HasSystemWindow()) {
            Execute();
            // From here on OnMoved records positions, so the place the window gets below is taken
            // over as its stored position.
            m_shown = true;
            ApplyPosition();
            const Core::C2DPoint position = m_window->GetPosition();
            const Core::C2DSize size = m_window->GetSize();
            m_window->SetPosition(
                GUI::ConstrainToScreen({position.x, position.y, size.width, size.height}));
        }
    }
    // Asked after the content check, so the size measured is the one the window has by then. A
    // refused show continues as a hide: the owner is not disabled, and the positions are reset if
    // that is set.
    if (show && !AdmitShow())
        show = false;
    else if (!show && m_budget)
        m_budget->Hide(this);
    // On a hide the owner is enabled again before the window disappears; a disabled owner could
    // not take the activation, and the system would give it to some other window.
    if (HasSystemWindow())
        m_window->SetOwnerDisabled(show && m_modal);
    m_window->SetVisible(show);
    if (!show && m_resetPositionOnClose)
        ResetPositions();
}

bool CWindowController::IsVisible() const {
    return m_window && m_window->IsVisible();
}

void CWindowController::SetModal(bool modal) {
    if (modal == m_modal)
        return;
    m_modal = modal;
    if (HasSystemWindow())
        m_window->SetOwnerDisabled(m_window->IsVisible() && m_modal);
}

void CWindowController::SetHPosition(double position) {
    SetPosition(m_hPosition, m_hPositionChanged, position);
}

void CWindowController::SetVPosition(double position) {
    SetPosition(m_vPosition, m_vPositionChanged, position);
}

void CWindowController::SetPosition(double& stored, Core::CEventProvider& changed,
                                    double position) {
    // NaN differs from everything, itself included, so storing it would make every later call look
    // like a change.
    if (std::isnan(position))
        position = kUnsetPosition;
    if (position == stored)
        return;
    stored = position;
    if (!ApplyPositionIfShown())
        changed.Notify();
}

bool CWindowController::ApplyPositionIfShown() {
    if (!m_window || !m_activated || !m_window->IsCreated() || !m_window->IsVisible())
        return false;
    ApplyPosition();
    return true;
}

void CWindowController::ApplyPosition() {
    if (!m_window)
        return;
    int x = 0;
    int y = 0;
    // Both requests are read into locals before centring, because the move can come back through
    // OnMoved and overwrite the stored positions.
    const bool hSet = ToWindowCoordinate(m_hPosition, x);
    const bool vSet = ToWindowCoordinate(m_vPosition, y);
    // Centring supplies the axis that is not set: with a horizontal request of 100 and a centred
    // place of (400, 300), the window ends at (100, 300).
    if (!hSet || !vSet)
        GUI::CenterWindow(*m_window);
    Core::C2DPoint position = m_window->GetPosition();
    if (hSet)
        position.x = x;
    if (vSet)
        position.y = y;
    m_window->SetPosition(position);
}

float CWindowController::GetOpacity() const {
    return m_window ? m_window->GetOpacity() : 1.0f;
}

void CWindowController::SetOpacity(float opacity) {
    // NaN would pass through the clamp below, since both of its comparisons are false for it.
    if (!m_window || std::isnan(opacity))
        return;
    m_window->SetOpacity(opacity < 0.0f ? 0.0f : (opacity > 1.0f ? 1.0f : opacity));
}

void CWindowController::ResetPositions() {
    if (m_hPosition != kUnsetPosition) {
        // Stored before the notice, so a listener that reads the position back finds it unset.
        m_hPosition = kUnsetPosition;
        m_hPositionChanged.Notify();
    }
    if (m_vPosition != kUnsetPosition) {
        m_vPosition = kUnsetPosition;
        m_vPositionChanged.Notify();
    }
}

void CWindowController::OnDestroyed() {
    if (m_budget)
        m_budget->Hide(this);
    Reset();
    SetEnabled(false);
    // The window object stays attached, but a later show does not create and place it again until
    // Open is called.
    m_activated = false;
    m_shown = false;
}

void CWindowController::OnVisibleChanged() {
    // Comes before the notification test, so the pixels are freed even for a hide that is not
    // announced.
    if (m_budget && m_window && !m_window->IsVisible())
        m_budget->Hide(this);
    // Hiding the window to create it hidden is no close: its requested place stays.
    if (!m_notifyVisibility)
        return;
    if (m_window && !m_window->IsVisible() && m_resetPositionOnClose)
        ResetPositions();
    m_visibleChanged.Notify();
}

void CWindowController::OnMoved() {
    // Moves before the first placing are ignored; otherwise the place given at creation would
    // replace the requested one.
    if (!m_window || !m_shown)
        return;
    const Core::C2DPoint position = m_window->GetPosition();
    // The axes are compared separately, so a purely horizontal move does not notify the vertical
    // listeners.
    if (position.x != m_hPosition) {
        m_hPosition = position.x;
        m_hPositionChanged.Notify();
    }
    if (position.y != m_vPosition) {
        m_vPosition = position.y;
        m_vPositionChanged.Notify();
    }
}

} // namespace Tovik::AppEngine
