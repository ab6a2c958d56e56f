/*
 * Tracks a window's default button by attaching one focus command to each button it registers. A
 * focus change executes the command, which calls SetDefaultButton, and that moves the default look
 * from the old button to the new.
 */
#include "gui/DefaultButtonManager.h"

#include <algorithm>

namespace Tovik::GUI {

void CButtonFocusCommand::Execute() {
    m_manager->SetDefaultButton(m_button);
}

CDefaultButtonManager::~CDefaultButtonManager() {
    Clear();
}

void CDefaultButtonManager::AddButton(IButton* button) {
    if (!button)
        return;
    auto* command = new CButtonFocusCommand(*this, *button);
    button->GetFocusChangedEvent().AppendListener(command);
    m_registrations.push_back({button, command});
}

void CDefaultButtonManager::SetDefaultButton(IButton* button) {
    if (button) {
        // Checked here because AddButton does not look for duplicates and would attach a second
        // listener.
        if (!IsRegistered(button))
            AddButton(button);
        if (m_defaultButton)
            m_defaultButton->SetDefault(false);
        button->SetDefault(true);
    }
    m_defaultButton = button;
}

void CDefaultButtonManager::Clear() {
    std::vector<SRegistration> registrations;
    // The list is emptied before the first listener is detached, so the manager holds no pointer
    // to a command being deleted.
    registrations.swap(m_registrations);
    for (SRegistration& registration : registrations) {
        Core::ICommand* command = registration.command;
        registration.button->GetFocusChangedEvent().DetachListener(command, true);
    }
}

bool CDefaultButtonManager::IsRegistered(const IButton* button) const {
    return std::any_of(m_registrations.begin(), m_registrations.end(),
                       [button](const SRegistration& r) { return r.button == button; });
}

} // namespace Tovik::GUI
