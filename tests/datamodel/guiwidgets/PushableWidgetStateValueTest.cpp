/*
 * Records what a state value reports through its change event. The constructor's state counts as
 * already set, so of the four calls two notify: normal to pushed and pushed to disabled. The
 * listener reads the value inside the callback, so the new state must be stored before the event
 * is raised.
 */
#include "datamodel/guiwidgets/PushableWidgetStateValue.h"

#include "datamodel/capture/TestValues.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Tovik::DataModel::GUIWidgets::CPushableWidgetStateValue;
using Tovik::Testing::CListener;
namespace PushableWidget = Tovik::DataModel::GUIWidgets::PushableWidget;

TEST(PushableWidgetStateValueTest, HoldsItsInitialStateSoThatSettingItAgainNotifiesNothing) {
    CPushableWidgetStateValue state(PushableWidget::kNormal);
    std::vector<PushableWidget::EStateValue> seen;
    CListener listener(state.GetValueChangedEvent(), [&] { seen.push_back(state.GetValue()); });
    EXPECT_EQ(state.GetValue(), PushableWidget::kNormal);

    state.SetValue(PushableWidget::kNormal);
    state.SetValue(PushableWidget::kPushed);
    state.SetValue(PushableWidget::kPushed);
    state.SetValue(PushableWidget::kDisabled);
    EXPECT_EQ(seen, (std::vector{PushableWidget::kPushed, PushableWidget::kDisabled}));
}

} // namespace
