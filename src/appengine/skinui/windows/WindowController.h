#pragma once

#include "appengine/skinui/widget/SkinWidgetOpenList.h"
#include "appengine/skinui/windows/SkinWindowBudget.h"
#include "core/Command.h"
#include "core/Disconnect.h"
#include "core/EventProvider.h"

#include <memory>
#include <string>

namespace Tovik::Core {
class IMessageLog;
} // namespace Tovik::Core

namespace Tovik::GUI {
class IWindow;
} // namespace Tovik::GUI

namespace Tovik::AppEngine {

class CSkinWindowBudget;
class ISkinUI;

// A top-level window that a skin declares, seen from the skin model: opens it when the skin
// opens and it is to be visible, shows and hides it (disabling its owner while it is visible
// and modal), places it, and follows the user's moves and closes. Its own open list holds the
// window's creation and then its content's open commands; it runs when the window is shown.
//
// Positions are stored as doubles; kUnsetPosition (2^53) means "not set" and the window opens
// centred on that axis. Applied positions are rounded and clamped to
// -GUI::kMaxWindowCoordinate..GUI::kMaxWindowCoordinate. Requests made before the skin opens are
// only stored.
//
// Ownership: the window is borrowed; the skin model owns the controller and disconnects it
// from the window before deleting it. Threads: the window's GUI thread; never the audio thread.
class CWindowController : public CWidgetOpenList, public Core::IDisconnect {
public:
    static constexpr double kUnsetPosition = 9007199254740992.0;

    explicit CWindowController(GUI::IWindow* window);
    ~CWindowController() override;
    CWindowController(const CWindowController&) = delete;
    CWindowController& operator=(const CWindowController&) = delete;

    // The open command of the enclosing open list: true without a window, else whether the
    // system window exists after applying the recorded visibility.
    bool Open();
    void SetVisible(bool show);
    bool IsVisible() const;
    void SetModal(bool modal);
    bool IsModal() const { return m_modal; }
    // NaN is taken as unset.
    void SetHPosition(double position);
    void SetVPosition(double position);
    double GetHPosition() const { return m_hPosition; }
    double GetVPosition() const { return m_vPosition; }
    bool ApplyPositionIfShown();
    void ApplyPosition();
    // The window's opacity; NaN is refused, other values limited to 0..1.
    float GetOpacity() const;
    void SetOpacity(float opacity);
    void SetResetPositionOnClose(bool reset) { m_resetPositionOnClose = reset; }
    bool GetResetPositionOnClose() const { return m_resetPositionOnClose; }
    GUI::IWindow* GetWindow() const { return m_window; }
    // Counts the window in its skin's budget for the controller's life; a show that would pass
    // the pixels the skin's windows may cover is refused with a warning to the log (borrowed, it
    // outlives the controller) that starts with the element's place ("Line 12: WINDOW 'w'"), and
    // the same text goes to the skin, which tells the user (null skin: the log only).
    void SetBudget(std::shared_ptr<CSkinWindowBudget> budget, Core::IMessageLog* log,
                   std::string place, ISkinUI* skin = nullptr);

    Core::CEventProvider& GetHPositionChangedEvent() { return m_hPositionChanged; }
    Core::CEventProvider& GetVPositionChangedEvent() { return m_vPositionChanged; }
    Core::CEventProvider& GetVisibleChangedEvent() { return m_visibleChanged; }

    void Disconnect() override;

private:
    bool HasSystemWindow() const;
    void SetPosition(double& stored, Core::CEventProvider& changed, double position);
    void ResetPositions();
    void OnDestroyed();
    void OnVisibleChanged();
    void OnMoved();
    // Whether the budget lets the window show at its size (else the refusal is logged).
    bool AdmitShow();

    bool m_resetPositionOnClose = false;
    Core::CEventProvider m_hPositionChanged;
    Core::CEventProvider m_vPositionChanged;
    Core::CEventProvider m_visibleChanged;
    bool m_modal = false;
    GUI::IWindow* m_window;
    Core::TCommand<CWindowController> m_onDestroyed;
    Core::TCommand<CWindowController> m_onVisibleChanged;
    Core::TCommand<CWindowController> m_onMoved;
    bool m_activated = false;
    double m_hPosition = kUnsetPosition;
    double m_vPosition = kUnsetPosition;
    bool m_shown = false;
    bool m_notifyVisibility = true;
    std::shared_ptr<CSkinWindowBudget> m_budget;
    CSkinWindowBudget::STicket m_windowTicket;
    Core::IMessageLog* m_log = nullptr;
    ISkinUI* m_skin = nullptr;
    std::string m_place;
};

// The stored position as a window coordinate: rounded half away from zero, values beyond the
// integers clamped to them first. NaN and 2^53 or more count as unset (false).
bool ToWindowCoordinate(double position, int& coordinate);

} // namespace Tovik::AppEngine
