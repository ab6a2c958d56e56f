/*
 * Uses a call counter to check that a command hears an event exactly as long as its helper exists,
 * while staying usable after the helper goes.
 */
#include "datamodel/capture/CallbackHelper.h"

#include "core/EventProvider.h"

#include <gtest/gtest.h>

#include <memory>

namespace Tovik::CoreUtilities {
namespace {

class CCounter {
public:
    void Count() { ++count; }
    int count = 0;
};

TEST(CallbackHelper, ConnectsTheCommandForItsLifetimeOnly) {
    Core::CEventProvider event;
    CCounter counter;
    Core::TCommand<CCounter> command(&counter, &CCounter::Count);
    Core::TCommand<CCounter> first(&counter, &CCounter::Count);
    // This listener stays through both notifications, so a count rising by one proves the event
    // still fires.
    event.AddListener(&first);

    auto helper = std::make_unique<CCallbackHelper>(event, command);
    event.Notify();
    EXPECT_EQ(counter.count, 2);

    helper.reset();
    event.Notify();
    EXPECT_EQ(counter.count, 3); // only the other listener; the command itself still exists
    command.Execute();
    EXPECT_EQ(counter.count, 4);
    event.RemoveListener(&first);
}

} // namespace
} // namespace Tovik::CoreUtilities
