#pragma once

#include "core/Connect.h"
#include "core/Disconnect.h"
#include "core/Enable.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/info/Forward.h"

namespace Tovik::DataModel::Controls {

// The model side of a button that runs an action: whether the action can run now, its enabled
// and description changes relayed to the widget, and the button's own press gesture (the
// capture state, independent of the action). The widget executes the action itself through
// GetAction.
//
// Ownership: borrows the action, which must outlive the connection (disconnect first).
// Disconnecting notifies nothing, although IsEnabled then reports false: a widget that drops its
// action is going away. Threads: no lock; the action must notify on the control's thread.
class CActionControl : public Core::CCapture,
                       public virtual Core::ICapture,
                       public virtual Core::IConstCapture,
                       public virtual Core::TIConnect<Objects::IConstAction>,
                       public virtual Core::IConstEnable,
                       public virtual Core::IDisconnect {
public:
    explicit CActionControl(Objects::IConstAction* action = nullptr);
    ~CActionControl() override;

    CActionControl(const CActionControl&) = delete;
    CActionControl& operator=(const CActionControl&) = delete;

    void Connect(Objects::IConstAction* action) override;
    void Disconnect() override { Connect(nullptr); }

    // The action's state; false without an action.
    bool IsEnabled() const override;
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChanged; }
    // Fires when the action's description (name, icon) changes, and on every connection.
    Core::IEventProvider& GetActionInfoChangedEvent() { return m_infoChanged; }
    Objects::IConstAction* GetAction() const { return m_action; }

private:
    void NotifyEnabledChanged() { m_enabledChanged.Notify(); }
    void NotifyInfoChanged() { m_infoChanged.Notify(); }

    Core::TCommand<CActionControl> m_enabledListener;
    Core::TCommand<CActionControl> m_infoListener;
    Objects::IConstAction* m_action = nullptr;
    Core::CEventProvider m_connectionEvent;
    mutable Core::CEventProvider m_enabledChanged;
    Core::CEventProvider m_infoChanged;
};

} // namespace Tovik::DataModel::Controls
