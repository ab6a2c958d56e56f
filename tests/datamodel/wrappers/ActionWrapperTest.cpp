#include "datamodel/wrappers/ActionWrapper.h"

#include "datamodel/info/InfoTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Tovik::Core::CEventProvider;
using Tovik::Core::IEventProvider;
using Tovik::Core::TCommand;
using Tovik::DataModel::Objects::IAction;
using Tovik::DataModel::Objects::TActionWrapper;
using Tovik::Testing::CNotificationCounter;

// A target with a member function to run and its own enabled state, which notifies its event on
// every change.
class CTarget {
public:
    void Run() {
        ++runs;
        if (during)
            during();
    }
    // A member function with a result, which the action ignores.
    int RunCounted() { return ++runs; }

    bool IsOn() const { return on; }
    void SetOn(bool value) {
        ++setterCalls;
        if (value == on)
            return;
        on = value;
        enabledChanged.Notify();
    }
    IEventProvider& GetOnChangedEvent() { return enabledChanged; }

    int runs = 0;
    int setterCalls = 0;
    bool on = true;
    CEventProvider enabledChanged;
    std::function<void()> during;
};

using CWrapper = TActionWrapper<CTarget>;

// Records IsExecuting at each executing-changed notification while it is alive.
class CExecutingRecorder {
public:
    explicit CExecutingRecorder(CWrapper& action)
        : m_action(action) {
        m_action.GetExecutingChangedEvent().AddListener(&m_listener);
    }
    ~CExecutingRecorder() { m_action.GetExecutingChangedEvent().RemoveListener(&m_listener); }

    std::vector<bool> seen;

private:
    void OnChanged() { seen.push_back(m_action.IsExecuting()); }

    CWrapper& m_action;
    TCommand<CExecutingRecorder> m_listener{this, &CExecutingRecorder::OnChanged};
};

TEST(ActionWrapper, EnabledStateFollowsTheGivenFunctions) {
    struct SRow {
        const char* name;
        bool query;
        bool eventGetter;
        bool setter;
        bool isEnabledAfterwards; // IsEnabled after SetEnabled(false)
        bool targetOnAfterwards;
    };
    // The target's own state stays on unless the setter reaches it.
    const SRow rows[] = {
        {"own flag only", false, false, false, false, true},
        {"query only", true, false, false, true, true},
        {"setter only", false, false, true, false, false},
        {"event only", false, true, false, false, true},
        {"query and setter", true, false, true, false, false},
        {"setter and event", false, true, true, false, false},
        {"all three", true, true, true, false, false},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        CTarget target;
        CWrapper action(&target, &CTarget::Run, row.query ? &CTarget::IsOn : nullptr,
                        row.eventGetter ? &CTarget::GetOnChangedEvent : nullptr,
                        row.setter ? &CTarget::SetOn : nullptr);
        CNotificationCounter changes(action.GetEnabledChangedEvent());
        EXPECT_TRUE(action.IsEnabled());

        action.SetEnabled(false);
        // One notification either way: the wrapper's own, or the target's passed on.
        EXPECT_EQ(changes.count, 1);
        EXPECT_EQ(target.setterCalls, row.setter ? 1 : 0);
        EXPECT_EQ(target.on, row.targetOnAfterwards);
        EXPECT_EQ(action.IsEnabled(), row.isEnabledAfterwards);

        // The value the wrapper last knew changes nothing.
        action.SetEnabled(action.IsEnabled());
        EXPECT_EQ(changes.count, 1);
        EXPECT_EQ(target.setterCalls, row.setter ? 1 : 0);

        // A change on the target's side reaches the wrapper's listeners through its event.
        target.on = !target.on;
        target.enabledChanged.Notify();
        EXPECT_EQ(changes.count, row.eventGetter ? 2 : 1);
    }
}

TEST(ActionWrapper, ExecuteRunsTheFunctionBetweenTwoNotificationsEvenWhenDisabled) {
    CTarget target;
    CWrapper action(&target, &CTarget::Run);
    CExecutingRecorder recorder(action);

    bool executingInside = false;
    target.during = [&] {
        executingInside = action.IsExecuting();
    };
    action.SetEnabled(false);
    action.Execute();
    EXPECT_EQ(target.runs, 1);
    EXPECT_TRUE(executingInside);
    EXPECT_FALSE(action.IsExecuting());
    EXPECT_EQ(recorder.seen, (std::vector<bool>{true, false}));

    // A member function with a result runs the same way.
    TActionWrapper<CTarget> counted(&target, &CTarget::RunCounted);
    counted.Execute();
    EXPECT_EQ(target.runs, 2);
}

TEST(ActionWrapper, NestedExecutionsAreAnnouncedOnceAtTheOutermostStartAndEnd) {
    struct SCase {
        const char* name;
        bool fromFunction; // the member function executes the action again
        bool fromListener; // a listener of the executing-changed event does
    };
    for (SCase c :
         {SCase{"from the function", true, false}, SCase{"from its own listener", false, true}}) {
        SCOPED_TRACE(c.name);
        CTarget target;
        CWrapper action(&target, &CTarget::Run);
        int depth = 0;
        target.during = [&] {
            if (c.fromFunction && depth++ < 2)
                action.Execute();
        };
        struct SReentrant {
            CWrapper* action;
            bool enabled;
            void OnChanged() {
                if (enabled)
                    action->Execute();
            }
        } reentrant{&action, c.fromListener};
        TCommand<SReentrant> reentrantListener(&reentrant, &SReentrant::OnChanged);
        action.GetExecutingChangedEvent().AddListener(&reentrantListener);
        CExecutingRecorder recorder(action);

        action.Execute();
        EXPECT_EQ(recorder.seen, (std::vector<bool>{true, false}));
        EXPECT_EQ(target.runs, 3);
        EXPECT_FALSE(action.IsExecuting());
        action.GetExecutingChangedEvent().RemoveListener(&reentrantListener);
    }
}

TEST(ActionWrapper, AFreedWrapperIsNoLongerAListenerOfTheTarget) {
    CTarget target;
    { CWrapper action(&target, &CTarget::Run, nullptr, &CTarget::GetOnChangedEvent); }
    // Under the address sanitizer a forwarding listener left behind would be a use after free.
    target.SetOn(false);
    target.SetOn(true);
    EXPECT_EQ(target.setterCalls, 2);
}

// The function deletes the wrapper (a box inside it let the host delete the wrapper's owner):
// the execution ends without touching it, on return and on a throw alike (AddressSanitizer).
TEST(ActionWrapper, AWrapperDeletedByItsFunctionIsNotTouchedAfterwards) {
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throws" : "returns");
        CTarget target;
        auto action = std::make_unique<CWrapper>(&target, &CTarget::Run);
        target.during = [&] {
            action.reset();
            if (throws)
                throw 1;
        };
        if (throws) {
            EXPECT_THROW(action->Execute(), int);
        } else {
            action->Execute();
        }
        EXPECT_EQ(action, nullptr);
        EXPECT_EQ(target.runs, 1);
    }
}

} // namespace
