#pragma once

#include "core/Command.h"
#include "gui/WidgetInterfaces.h"

#include <vector>

namespace Tovik::GUI {

// The push-button interface of a native button.
class IButton : public virtual IWidget {
public:
    virtual void SetDefault(bool isDefault) = 0;
    virtual void Click() = 0;
};

class CDefaultButtonManager;

// Makes its button the manager's default button; listens to the button's focus changes.
class CButtonFocusCommand : public Core::ICommand {
public:
    CButtonFocusCommand(CDefaultButtonManager& manager, IButton& button)
        : m_manager(&manager)
        , m_button(&button) {}
    void Execute() override;

private:
    CDefaultButtonManager* m_manager;
    IButton* m_button;
};

// Keeps one push button of a window as its default button, the one the Enter key presses.
// Every registered button becomes the default button whenever it gains or loses the focus.
// Buttons are not owned: Clear before they go (the window does, before its widgets). The
// manager's window thread only.
class CDefaultButtonManager {
public:
    CDefaultButtonManager() = default;
    virtual ~CDefaultButtonManager();

    CDefaultButtonManager(const CDefaultButtonManager&) = delete;
    CDefaultButtonManager& operator=(const CDefaultButtonManager&) = delete;

    // Registers the button: its focus changes make it the default button.
    void AddButton(IButton* button);
    // A button is registered unless it is, the previous default loses its default look and the
    // new one takes it. Null forgets the default button without touching the previous one.
    void SetDefaultButton(IButton* button);
    IButton* GetDefaultButton() const { return m_defaultButton; }
    // Removes and deletes every focus listener; the default button pointer stays.
    void Clear();

private:
    struct SRegistration {
        IButton* button;
        CButtonFocusCommand* command;
    };

    bool IsRegistered(const IButton* button) const;

    IButton* m_defaultButton = nullptr;
    std::vector<SRegistration> m_registrations;
};

} // namespace Tovik::GUI
