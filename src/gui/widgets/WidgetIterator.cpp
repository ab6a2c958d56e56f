/*
 * Steps through a parent's child windows by following the live z-order links, with the current
 * widget as its only position. A step asks Windows for the neighbour of the current widget's
 * window and hands it to ElementAt, which finds the widget for it. Changes of the z-order between
 * two steps therefore affect the rest of the walk.
 */
#include "gui/widgets/WidgetIterator.h"

#include "gui/WidgetInterfaces.h"
#include "gui/widgets/WidgetAdapter.h"
#include "gui/widgets/WidgetBase.h"
#include "win/Styles.h"
#include "win/Window.h"

namespace Tovik::GUI {

namespace Win = Platform::Win;

CWidgetIterator::CWidgetIterator(IWidget& parent, int mode)
    : m_parent(&parent)
    , m_mode(mode) {}

void CWidgetIterator::First() {
    m_current = ElementAt(Win::GetWindow(m_parent->GetHandle(), Win::GW_CHILD), Win::GW_HWNDNEXT);
}

void CWidgetIterator::Next() {
    if (m_current != nullptr)
        m_current =
            ElementAt(Win::GetWindow(m_current->GetHandle(), Win::GW_HWNDNEXT), Win::GW_HWNDNEXT);
}

// GW_HWNDLAST needs a sibling to start from, which First supplies. When First finds nothing, the
// iterator stays at its end.
void CWidgetIterator::Last() {
    First();
    if (m_current != nullptr)
        m_current =
            ElementAt(Win::GetWindow(m_current->GetHandle(), Win::GW_HWNDLAST), Win::GW_HWNDPREV);
}

void CWidgetIterator::Previous() {
    if (m_current != nullptr)
        m_current =
            ElementAt(Win::GetWindow(m_current->GetHandle(), Win::GW_HWNDPREV), Win::GW_HWNDPREV);
}

// The direction matters only in the framework-only mode, where the search must go on the way the
// caller is walking.
IWidget* CWidgetIterator::ElementAt(Win::HWND window, unsigned direction) const {
    if (m_mode != kFrameworkWidgetsOnly)
        return GetWidgetOrAdapter(window);
    for (; window != nullptr && Win::IsWindow(window); window = Win::GetWindow(window, direction)) {
        if (CWidgetBase* widget = GetWidgetBaseOfWindow(window))
            return widget;
    }
    return nullptr;
}

} // namespace Tovik::GUI
