#pragma once

#include "core/Command.h"
#include "core/EventProvider.h"
#include "core/Update.h"
#include "datamodel/capture/Value.h"
#include "datamodel/guiwidgets/PushableWidgetStateValue.h"

namespace Tovik::GUI {
class ILightWidget;
}

namespace Tovik::DataModel::GUIWidgets {

namespace InactiveWidget {

// The two looks of a widget that only shows a value (a meter); the numbers are those of the
// pushable states, so both index the same image catalogs.
enum EStateValue : int {
    kDisabled = 0,
    kNormal = 1,
};

} // namespace InactiveWidget

// The visual state of a pushable widget (knob, slider, button, pad), computed from the widget's
// own state (enabled, mouse over, focus) and the pushed flag that its mouse controls set: disabled
// wins, then pushed, then hover, then focus. A member of its widget, which it follows without
// owning; built after the widget's light-widget base. The widget's thread only, no lock.
class CPushableWidgetState : public CPushableWidgetStateValue, public virtual Core::IUpdate {
public:
    explicit CPushableWidgetState(GUI::ILightWidget& widget);
    ~CPushableWidgetState() override;
    CPushableWidgetState(const CPushableWidgetState&) = delete;
    CPushableWidgetState& operator=(const CPushableWidgetState&) = delete;

    bool Update() override;

    // Stores the flag and recomputes the state, then tells the pushed-changed event; nothing
    // when the flag is unchanged.
    void SetPushed(bool pushed);
    bool GetPushed() const { return m_pushed; }
    Core::IEventProvider& GetPushedChangedEvent() { return m_pushedChangedEvent; }

private:
    void RunUpdate() { Update(); }

    Core::TCommand<CPushableWidgetState> m_updateCommand;
    GUI::ILightWidget& m_widget;
    bool m_pushed = false;
    Core::CEventProvider m_pushedChangedEvent;
};

// The visual state of a widget that shows a value without taking input: normal while the widget
// is enabled, else disabled. Same ownership and thread as the pushable state.
class CInactiveWidgetState
    : public Core::TValue<InactiveWidget::EStateValue, Core::CEventProvider,
                          Core::DefaultEqualFunctor<InactiveWidget::EStateValue>>,
      public virtual Core::IUpdate {
public:
    explicit CInactiveWidgetState(GUI::ILightWidget& widget);
    ~CInactiveWidgetState() override;
    CInactiveWidgetState(const CInactiveWidgetState&) = delete;
    CInactiveWidgetState& operator=(const CInactiveWidgetState&) = delete;

    bool Update() override;

private:
    void RunUpdate() { Update(); }

    Core::TCommand<CInactiveWidgetState> m_updateCommand;
    GUI::ILightWidget& m_widget;
};

} // namespace Tovik::DataModel::GUIWidgets
