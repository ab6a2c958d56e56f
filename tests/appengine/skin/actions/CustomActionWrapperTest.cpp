// The model action over a custom action: its executing state for the synchronous and the
// background kind, and its disconnection.

#include "appengine/skin/actions/CustomActionWrapper.h"

#include "TestActions.h"

#include <gtest/gtest.h>

#include <string>

namespace Tovik::Testing {
namespace {

// Records "start"/"end" for each executing-changed notification of the wrapper.
struct CExecutingLog {
    explicit CExecutingLog(AppEngine::CCustomActionWrapper& wrapper)
        : wrapper(wrapper)
        , listener(this, &CExecutingLog::OnChanged) {
        wrapper.GetExecutingChangedEvent().AppendListener(&listener);
    }
    ~CExecutingLog() {
        Core::ICommand* own = &listener;
        wrapper.GetExecutingChangedEvent().DetachListener(own, false);
    }
    void OnChanged() { text += wrapper.IsExecuting() ? "start;" : "end;"; }

    AppEngine::CCustomActionWrapper& wrapper;
    Core::TCommand<CExecutingLog> listener;
    std::string text;
};

TEST(CustomActionWrapperTest, SynchronousActionExecutesOnlyInsideExecute) {
    auto* action = new CTestAction(false, "", "");
    AppEngine::CCustomActionWrapper wrapper(action);
    CExecutingLog log(wrapper);
    bool executingInside = false;
    action->onExecute = [&] {
        executingInside = wrapper.IsExecuting();
    };
    wrapper.Execute();
    wrapper.Execute();
    EXPECT_TRUE(executingInside);
    EXPECT_FALSE(wrapper.IsExecuting());
    EXPECT_EQ(action->executions, 2);
    EXPECT_EQ(log.text, "start;end;start;end;");

    wrapper.SetEnabled(false);
    wrapper.Execute();
    EXPECT_EQ(action->executions, 2);
}

TEST(CustomActionWrapperTest, BackgroundActionRunsUntilItsCompletion) {
    auto* action = new CTestAction(true, "", "");
    AppEngine::CCustomActionWrapper wrapper(action);
    CExecutingLog log(wrapper);

    wrapper.Execute();
    EXPECT_TRUE(wrapper.IsExecuting());
    EXPECT_EQ(log.text, "start;");
    action->Complete();
    EXPECT_FALSE(wrapper.IsExecuting());
    EXPECT_EQ(log.text, "start;end;");

    // A stray completion neither goes below idle nor notifies.
    action->Complete();
    EXPECT_FALSE(wrapper.IsExecuting());
    EXPECT_EQ(log.text, "start;end;");

    // Completed from inside Execute (no background work started): idle when Execute returns.
    action->completeAtOnce = true;
    wrapper.Execute();
    EXPECT_FALSE(wrapper.IsExecuting());
    EXPECT_EQ(log.text, "start;end;start;end;");
}

TEST(CustomActionWrapperTest, SupersededExecutionKeepsRunningUntilTheNewerCompletes) {
    auto* action = new CTestAction(true, "", "");
    AppEngine::CCustomActionWrapper wrapper(action);
    CExecutingLog log(wrapper);
    wrapper.Execute();
    // The second request supersedes the first, whose completion arrives inside Execute.
    action->onExecute = [&] {
        action->Complete();
    };
    wrapper.Execute();
    EXPECT_TRUE(wrapper.IsExecuting());
    EXPECT_EQ(log.text, "start;");
    action->onExecute = nullptr;
    action->Complete();
    EXPECT_FALSE(wrapper.IsExecuting());
    EXPECT_EQ(log.text, "start;end;");
}

TEST(CustomActionWrapperTest, DisconnectUnlinksAndIgnoresLateCompletions) {
    int deleted = 0;
    auto* action = new CTestAction(true, "", "", &deleted);
    {
        AppEngine::CCustomActionWrapper wrapper(action);
        CExecutingLog log(wrapper);
        wrapper.Execute();
        wrapper.Disconnect();
        EXPECT_EQ(action->unlinks, 1);
        // Nothing is left to settle the pending share: the wrapper is idle again.
        EXPECT_FALSE(wrapper.IsExecuting());
        EXPECT_EQ(log.text, "start;end;");
        action->Complete();
        EXPECT_EQ(log.text, "start;end;");
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(CustomActionWrapperTest, DeletingWithoutDisconnectDetachesFirst) {
    int deleted = 0;
    auto* action = new CTestAction(true, "", "", &deleted);
    auto* wrapper = new AppEngine::CCustomActionWrapper(action);
    wrapper->Execute();
    delete wrapper;
    EXPECT_EQ(deleted, 1);

    // Without an action nothing runs and nothing breaks.
    AppEngine::CCustomActionWrapper empty(nullptr);
    empty.Execute();
    empty.Disconnect();
    EXPECT_FALSE(empty.IsExecuting());
}

} // namespace
} // namespace Tovik::Testing
