/*
 * Runs commands from window timers, with m_periods as the one record of command and period. Adding
 * and removing change the system timer only while the owner has a window but update the map either
 * way, so StartAll can replay the map on a new window. Execute turns a timer message's id back
 * into a map key.
 */
#include "gui/widgets/GUIWin32TimerProvider.h"

#include "core/Command.h"
#include "win/Messaging.h"

namespace Tovik::GUI {

namespace Win = Platform::Win;

namespace {

Win::UINT_PTR TimerId(const Core::ICommand* command) {
    return reinterpret_cast<Win::UINT_PTR>(command);
}

} // namespace

CGUIWin32TimerProviderBase::CGUIWin32TimerProviderBase() {
    m_periods.reserve(16);
    m_periods.max_load_factor(1.0f);
}

void CGUIWin32TimerProviderBase::AddTimer(int periodMs, Core::ICommand* command) {
    if (Win::HWND window = GetWindow())
        Win::SetTimer(window, TimerId(command), static_cast<Win::UINT>(periodMs), nullptr);
    // emplace leaves an existing entry alone: added with 100 and then 250, a command ticks at 250
    // until StartAll sets 100 again.
    m_periods.emplace(command, periodMs);
}

void CGUIWin32TimerProviderBase::RemoveTimer(Core::ICommand* command, bool deleteCommand) {
    if (Win::HWND window = GetWindow())
        Win::KillTimer(window, TimerId(command));
    m_periods.erase(command);
    if (deleteCommand)
        delete command;
}

void CGUIWin32TimerProviderBase::StartAll() {
    Win::HWND window = GetWindow();
    if (window == nullptr)
        return;
    for (const auto& [command, period] : m_periods)
        Win::SetTimer(window, TimerId(command), static_cast<Win::UINT>(period), nullptr);
}

bool CGUIWin32TimerProviderBase::Execute(Win::WPARAM id) {
    // The id serves only as a key here; nothing is dereferenced until the map has confirmed it.
    const auto found = m_periods.find(reinterpret_cast<Core::ICommand*>(id));
    if (found == m_periods.end())
        return false;
    if (found->first != nullptr)
        found->first->Execute();
    // The command may have removed itself while running, so found must not be used after the call.
    return true;
}

int CGUIWin32TimerProviderBase::GetPeriod(const Core::ICommand* command) const {
    const auto found = m_periods.find(const_cast<Core::ICommand*>(command));
    return found != m_periods.end() ? found->second : -1;
}

} // namespace Tovik::GUI
