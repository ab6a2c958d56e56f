#pragma once

#include "core/ObjectAdapter.h"
#include "gui/widgets/WidgetBase.h"

namespace Tovik::GUI {

// A widget for a window that the framework did not create (a host's window, the parent of a
// widget whose host is asked for, a foreign child met while walking children). It subclasses the
// window and reports its size, focus, mouse and key messages as framework events while every
// message still reaches the window's own procedure.
//
// Lifetime: adapters are made on demand (GetWidgetOrAdapter; callers never delete them) and join
// the process-wide adapter list. When the window is destroyed the adapter detaches on
// WM_NCDESTROY and deletes itself once the outermost message of the window has returned, so no
// handler runs on a deleted adapter. When the library unloads first, the list detaches it
// (giving the window its previous procedure back) and deletes it. An adapter never destroys the
// window it wraps.
//
// Commands from other threads travel through the adapter's own invoker, whose hidden window is
// owned by the adapted window, never through the foreign window itself. Made, used and deleted
// on the adapted window's thread.
class CWidgetAdapter : public CWidgetBase, public virtual IObjectAdapter {
public:
    explicit CWidgetAdapter(Platform::Win::HWND window);
    ~CWidgetAdapter() override;

    // IObjectAdapter: lets go of the window; the own invoker's window goes and its pending jobs
    // are dropped unrun.
    void Detach() override;

    void HandleNativeEvent(INativeEvent& event) override;
    System::IThreadInvoker& GetThreadInvoker() override { return m_ownInvoker; }
    void SetWidgetFlag(bool) override {}
    void SetDoubleBuffered(int) override {}

private:
    CWin32ThreadInvoker m_ownInvoker;
    bool m_windowGone = false;
    int m_nesting = 0;
};

// The widget of a window: the framework's widget registered for it, else a new adapter; null
// for a null handle or one that is no window.
IWidget* GetWidgetOrAdapter(Platform::Win::HWND window);

} // namespace Tovik::GUI
