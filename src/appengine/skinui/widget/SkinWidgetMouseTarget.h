#pragma once

#include "core/Command.h"
#include "core/Ownership.h"
#include "gui/input/ForwardingTargets.h"

namespace Tovik::AppEngine {

// The first link of a skin's mouse chain: a right click, or a left click with Control held, runs
// the skin's right-click action (else the fallback action; with neither, nothing happens); other
// left clicks stop here; everything else goes on to the next target.
//
// Ownership: each action is held with its owned flag; an owned action is deleted when it is
// replaced by another one or with the target. The next target is borrowed. Threads: the window's.
class CSkinWidgetMouseTarget : public GUI::CMouseTarget {
public:
    explicit CSkinWidgetMouseTarget(GUI::IMouseTarget* next = nullptr)
        : GUI::CMouseTarget(next) {}

    void OnLeftClick(const GUI::IMouseEvent& event) override;
    void OnRightClick(const GUI::IMouseEvent& event) override;

    void SetRightClickAction(Core::ICommand* action, bool owned) { m_action.Set(action, owned); }
    void SetFallbackRightClickAction(Core::ICommand* action, bool owned) {
        m_fallback.Set(action, owned);
    }
    // The right-click action, else the fallback action (null when neither is set).
    Core::ICommand* GetRightClickAction() const;

private:
    Core::TOwnership<Core::ICommand> m_action{nullptr, false};
    Core::TOwnership<Core::ICommand> m_fallback{nullptr, false};
};

} // namespace Tovik::AppEngine
