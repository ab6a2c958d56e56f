#pragma once

#include "core/runtime/Iterator.h"
#include "win/Types.h"

namespace Tovik::GUI {

class IWidget;

// Walks the child windows of a widget's window, top of the z-order first, and yields their
// widgets: in mode 0 only the framework's widgets (windows without one are skipped), in any other
// mode every child window, a foreign one wrapped in a widget adapter (GetWidgetOrAdapter).
//
// Unpositioned after construction (IsEnd answers true): First or Last positions it; Last and
// Previous walk upwards. The parent widget must outlive the iterator, whose creator deletes it.
// The window thread only.
class CWidgetIterator : public Containers::IIterator<IWidget>,
                        public Containers::IConstIterator<IWidget> {
public:
    CWidgetIterator(IWidget& parent, int mode);

    bool IsEnd() const override { return m_current == nullptr; }
    void GoToEnd() override { m_current = nullptr; }
    void First() override;
    void Next() override;
    IWidget* GetCurrent() override { return m_current; }
    const IWidget* GetCurrent() const override { return m_current; }

    // The bottom child first; Previous goes on upwards.
    void Last();
    void Previous();

private:
    // The element at the window, searching on in the direction when the window has none.
    IWidget* ElementAt(Platform::Win::HWND window, unsigned direction) const;

    IWidget* m_parent;
    IWidget* m_current = nullptr;
    int m_mode;
};

} // namespace Tovik::GUI
