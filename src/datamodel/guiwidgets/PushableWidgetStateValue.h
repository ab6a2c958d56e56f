#pragma once

#include "core/EventProvider.h"
#include "datamodel/capture/Value.h"

namespace Tovik::DataModel::GUIWidgets {

namespace PushableWidget {

// The visual states of a pushable widget (knob, slider, button, pad). A state is directly the
// index of the widget's image for it, so the numbers are shared with the widgets' image catalogs
// and the skin loader.
enum EStateValue : int {
    kDisabled = 0,
    kNormal = 1,
    kFocused = 2,
    kHover = 3,
    kPushed = 4,
};

} // namespace PushableWidget

// The observable state value of a pushable widget; the widget's graphics listen to it and pick
// their image by it. It holds a state from construction on, so setting that same state first
// notifies nothing. Owned by its widget and used on the widget's thread only (not synchronised);
// it never allocates.
class CPushableWidgetStateValue
    : public Core::TValue<PushableWidget::EStateValue, Core::CEventProvider,
                          Core::DefaultEqualFunctor<PushableWidget::EStateValue>> {
public:
    explicit CPushableWidgetStateValue(PushableWidget::EStateValue initial) {
        // Nobody listens yet: this only stores the state and marks it as held.
        TValue::SetValue(initial);
    }
};

} // namespace Tovik::DataModel::GUIWidgets
