/*
 * Wraps an existing window in a widget that joins the process-wide list on construction and leaves
 * it on either way out: deletion from outside, or deletion by its own message handler after
 * WM_NCDESTROY.
 */
#include "gui/widgets/WidgetAdapter.h"

#include "core/LockedObjectList.h"
#include "win/Messages.h"
#include "win/Window.h"

namespace Tovik::GUI {

namespace Win = Platform::Win;

CWidgetAdapter::CWidgetAdapter(Win::HWND window)
    : m_ownInvoker(window) {
    Attach(window);
    System::CLockedObjectList::GetInstance().AddObject(this);
}

CWidgetAdapter::~CWidgetAdapter() {
    // Normally already detached; the wrapped window must never be destroyed by its adapter.
    if (GetHandle() != nullptr) {
        m_ownInvoker.SetParent(nullptr);
        CWidgetBase::Detach();
    }
    System::CLockedObjectList::GetInstance().RemoveObject(this);
}

void CWidgetAdapter::Detach() {
    CWidgetBase::Detach();
    m_ownInvoker.SetParent(nullptr);
    m_ownInvoker.CancelAll();
}

void CWidgetAdapter::HandleNativeEvent(INativeEvent& event) {
    ++m_nesting;
    CWidgetBase::HandleNativeEvent(event);
    if (event.GetMessage() == Win::WM_NCDESTROY)
        m_windowGone = true;
    // Messages nest when a handler sends another one to the same window. A WM_NCDESTROY met at
    // depth 2 only sets the flag and returns at depth 1; the outer call then reaches 0 and
    // deletes.
    if (--m_nesting == 0 && m_windowGone) {
        System::CLockedObjectList::GetInstance().RemoveObject(this);
        delete this;
    }
}

IWidget* GetWidgetOrAdapter(Win::HWND window) {
    if (window == nullptr || !Win::IsWindow(window))
        return nullptr;
    if (CWidgetBase* widget = GetWidgetBaseOfWindow(window))
        return widget;
    return new CWidgetAdapter(window);
}

} // namespace Tovik::GUI
