#pragma once

#include "gui/widgets/NativeWidgetEventsHandler.h"
#include "gui/windows/NativeTargets.h"
#include "gui/windows/WindowBase.h"

namespace Tovik::GUI {

// The creatable top-level window on which frame, generic and null windows and dialogs are built.
// Its lifecycle notifications go to an events target and its keys to a keyboard target (by
// default both pass everything on to the window's previous procedure; derived classes route them
// elsewhere by overriding GetEventsHandler and GetKeyboardTarget). Tab moves the focus between
// the child windows that are tab stops; keys the window does not take, and that give no
// character it takes, are posted to the owner window.
//
// Derived classes create the native window in CreateSystemWindow with one of the three window
// classes below (frame, dialog, generic); creation refuses a null window as owner and takes a
// message-only owner as none. The window may be created, destroyed and created again. Window
// thread only (SetVisible and SetEnabled: see CWindowBase).
class CWindow : public CWindowBase, public virtual ICreatableWindow {
public:
    // Window flags of the generic window class.
    static constexpr unsigned kFlagClose = 0x01;
    static constexpr unsigned kFlagMinimize = 0x02;
    static constexpr unsigned kFlagMaximize = 0x04;
    static constexpr unsigned kFlagBorderless = 0x08;
    static constexpr unsigned kFlagSystemMenu = 0x10;
    static constexpr unsigned kFlagTitleBar = 0x20;
    static constexpr unsigned kFlagFloating = 0x40;
    static constexpr unsigned kFlagResize = 0x80;

    CWindow();
    ~CWindow() override;

    // Creation inside a widget: in its host widget's top-level window; false without host.
    virtual bool CreateInWidgetImpl(IWidget& parent);
    virtual bool CreateInWindowImpl(IWindow& parent);
    virtual bool CreateSystemObjectImpl(IWidget& parent);
    // Registers the class's window class and creates the native window.
    virtual bool CreateSystemWindow(Platform::Win::HWND owner) = 0;
    virtual IWidgetEventsTarget& GetEventsHandler() { return m_eventsHandler; }
    virtual IKeyboardTarget& GetKeyboardTarget() { return m_keyboard; }

    void ProcessNativeEvent(INativeEvent& event) override;

    // IChildCreate, ICreatableWindow
    bool CreateInWindow(IWindow& parent) override { return CreateInWindowImpl(parent); }
    bool CreateSystemObject(IWidget& parent) override { return CreateSystemObjectImpl(parent); }
    bool CreateInWidget(IWidget& parent) override { return CreateInWidgetImpl(parent); }
    bool Create(Platform::Win::HWND owner) override { return CreateSystemWindow(owner); }

protected:
    // The three window classes. Frame and dialog windows are overlapped windows that clip their
    // children, plus the caller's style bits (dialog) or extended style (frame); the generic
    // window's look follows its flags.
    bool CreateFrameWindow(Platform::Win::HWND owner, Platform::Win::DWORD exStyle);
    bool CreateDialogWindow(Platform::Win::HWND owner, Platform::Win::DWORD styleBits);
    bool CreateGenericWindow(Platform::Win::HWND owner, unsigned flags);

private:
    struct SWindowClass;
    bool CreateWithClass(Platform::Win::HWND owner, const SWindowClass& windowClass);
    void HandleKeyDownOrChar(INativeEvent& event);
    void HandleKeyUp(INativeEvent& event);
    void MoveFocusByTab();
    Platform::Win::LRESULT OnClassCreate(Platform::Win::HWND window, Platform::Win::WPARAM wParam,
                                         Platform::Win::LPARAM lParam);
    static Platform::Win::LRESULT ClassWindowProc(Platform::Win::HWND window,
                                                  Platform::Win::UINT message,
                                                  Platform::Win::WPARAM wParam,
                                                  Platform::Win::LPARAM lParam);

    CNativeWidgetEventsHandler m_eventsHandler;
    CNativeKeyboardTarget m_keyboard;
};

} // namespace Tovik::GUI
