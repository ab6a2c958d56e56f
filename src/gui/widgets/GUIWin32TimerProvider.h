#pragma once

#include "core/threads/TimerProvider.h"
#include "win/Types.h"

#include <unordered_map>

namespace Tovik::Core {
class ICommand;
}

namespace Tovik::GUI {

// GUI timers over the system timers of an owner's window. Each command is recorded with its
// period; its system timer id is the command's address. Recorded timers are started whenever the
// owner's window is created, so they survive the destruction and re-creation of the window and
// always run on the window's thread. Adding a command that is already recorded restarts its
// system timer with the new period but keeps the recorded one (the period the next window
// starts it with).
//
// Commands are never owned unless RemoveTimer is asked to delete one. The window's thread only.
class CGUIWin32TimerProviderBase : public virtual System::ITimerProvider {
public:
    CGUIWin32TimerProviderBase();

    void AddTimer(int periodMs, Core::ICommand* command) override;
    void RemoveTimer(Core::ICommand* command, bool deleteCommand) override;

    // On the owner's window creation: starts every recorded timer.
    void StartAll();
    // On a timer message: runs the command whose address is the id when it is recorded; ids that
    // are not recorded are ignored. True when a command ran.
    bool Execute(Platform::Win::WPARAM id);
    // The recorded period, or -1 when the command is not recorded.
    int GetPeriod(const Core::ICommand* command) const;

protected:
    virtual Platform::Win::HWND GetWindow() const = 0;

private:
    std::unordered_map<Core::ICommand*, int> m_periods;
};

// The timers of an owner that tells its window through I::GetHandle (a widget or a window).
template <class I>
class TGUIWin32TimerProvider : public CGUIWin32TimerProviderBase {
public:
    explicit TGUIWin32TimerProvider(const I& owner)
        : m_owner(&owner) {}

protected:
    Platform::Win::HWND GetWindow() const override { return m_owner->GetHandle(); }

private:
    const I* m_owner;
};

} // namespace Tovik::GUI
