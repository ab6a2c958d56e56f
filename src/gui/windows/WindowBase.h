#pragma once

#include "gui/widgets/GUIWin32TimerProvider.h"
#include "gui/windows/ThreadInvokers.h"
#include "gui/windows/WindowRoot.h"

namespace Tovik::GUI {

// A top-level window bound to its live native window. It subclasses the window once it is
// created (after the window's own widget, found or adapted, has subclassed it first), turns its
// messages into state and framework events, runs the window's GUI timers and invoker jobs, runs
// modal message loops, keeps the owner disabled while asked, hides instead of closing when asked,
// closes on Escape, presses the default button on Enter, sizes the content widget to the client
// area and keeps the logical client size across DPI changes. Commands of the process-wide
// accelerator table reach it before anything else.
//
// Creating the native window is left to derived classes. A window that is destroyed returns to
// the stored state (values, timers, content widget) and may be created again. The destructor
// re-enables a disabled owner and destroys the native window; an owned content widget goes with
// the window object.
//
// Window thread only, except SetVisible and SetEnabled: any thread may call them; the stored
// flag and its notification change at once, the system call is posted to the window's thread.
class CWindowBase : public CWindowRoot, public virtual IWindowProc {
public:
    CWindowBase();
    ~CWindowBase() override;

    // Takes the window on its WM_CREATE: the window's widget becomes the content widget unless
    // one is set, the window is subclassed and the invoker targets it.
    void Attach(Platform::Win::HWND window);
    // Lets go of the window: the previous procedure is back, pending invoker jobs are dropped.
    void Detach();

    // The window's own processing; the default passes the message on to the previous procedure
    // and keeps the logical client size when the DPI changes.
    virtual void ProcessNativeEvent(INativeEvent& event);
    // One message: pre-processing, processing, then the framework events.
    virtual void HandleNativeEvent(INativeEvent& event);

    // IObject, IEnable
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;

    // ISystemObject
    System::ITimerProvider& GetTimerProvider() override { return m_timers; }
    System::IThreadInvoker& GetThreadInvoker() override { return m_invoker; }

    // IWindow
    void SetContentWidget(IWidget* widget, bool owned) override;
    void SetOwnerHandle(Platform::Win::HWND owner) override;
    void SetOwnerDisabled(bool disabled) override;
    void RunModal(bool disableOwner) override;
    void EndModal() override { m_modalRunning = false; }

    // IWindowProc
    void CallDefaultWindowProc(INativeEvent& event) override;

    // The procedure of every framework window after its creation.
    static Platform::Win::LRESULT WindowProc(Platform::Win::HWND window,
                                             Platform::Win::UINT message,
                                             Platform::Win::WPARAM wParam,
                                             Platform::Win::LPARAM lParam);

protected:
    bool IsModalLoopRunning() const { return m_modalRunning; }
    // Takes the window's outer size as the stored size, unless a DPI change is on its way.
    void StoreSize();

private:
    bool PreProcess(INativeEvent& event, Core::CEventProvider*& notifyFirst);
    void PostProcess(INativeEvent& event, Core::CEventProvider* notifyFirst);
    void StopFollowingContent();
    // Forgets the content widget, without deleting it, when it is the window's own widget.
    void ReleaseOwnWidget();
    // Stores a flag and notifies its change at once; the window follows on its own thread.
    void ChangeFlag(bool& stored, bool value, bool visibility, Core::CEventProvider& changed);
    void KeepClientSizeForDpi(Platform::Win::LPARAM suggested);
    bool GetDpiScaledSize(unsigned dpi, Platform::Win::LPARAM size);
    Core::C2DSize GetLogicalClientOfStoredSize() const;
    Core::C2DSize GetFrameAtDpi(unsigned dpi) const;

    Platform::Win::WNDPROC m_savedProc = nullptr;
    TGUIWin32TimerProvider<IWindow> m_timers;
    CWin32WindowThreadInvoker m_invoker;
    bool m_followingContent = false;
    bool m_modalRunning = false;
    bool m_ownerDisabled = false;
    int m_dpiDepth = 0;
    unsigned m_sizeDpi = 96; // the DPI the stored size was taken at
};

// The framework window of a native window; null for any other.
CWindowBase* GetWindowBaseOfWindow(Platform::Win::HWND window);

} // namespace Tovik::GUI
