#include "datamodel/wrappers/ConstAsyncActionWrapper.h"

#include "core/Command.h"
#include "core/EventProvider.h"
#include "core/threads/ThreadInvoker.h"
#include "core/threads/ThreadTestSupport.h"
#include "datamodel/capture/Capture.h"
#include "serialization/history/HistoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Tovik::Core::CEventProvider;
using Tovik::Core::ICommand;
using Tovik::Core::IEventProvider;
using Tovik::Core::TCommand;
using Tovik::DataModel::Objects::TConstAsyncActionWrapper;

// A window thread's queue that the test drives by hand: the thread that made it is the invoker's
// thread, any thread may post, and posts can be refused as a closed window refuses them.
// Commands still queued when it goes are dropped: owned ones are deleted unrun.
class CWindowQueueInvoker : public Tovik::Test::CQueueInvoker {
public:
    bool IsInvokerThread() const override { return std::this_thread::get_id() == m_thread; }

private:
    const std::thread::id m_thread = std::this_thread::get_id();
};

// A gesture counter as the skin's user interface keeps one: nested begins count, the end of the
// outermost notifies. The log records the end notifications among the targets' runs.
class CCountingCapture : public Tovik::Core::ICapture {
public:
    explicit CCountingCapture(std::vector<std::string>& log)
        : m_log(log) {
        m_end.AddListener(&m_logEnd);
    }
    ~CCountingCapture() override { m_end.RemoveListener(&m_logEnd); }

    IEventProvider& GetBeginCaptureEvent() const override { return m_begin; }
    IEventProvider& GetEndCaptureEvent() const override { return m_end; }
    bool IsCapturing() const override { return levels > 0; }
    void BeginCapture() override {
        ++begins;
        if (++levels == 1)
            m_begin.Notify();
    }
    void EndCapture() override {
        if (levels > 0 && --levels == 0)
            m_end.Notify();
    }

    int levels = 0;
    int begins = 0;

private:
    void LogEnd() { m_log.push_back("gesture end"); }

    std::vector<std::string>& m_log;
    mutable CEventProvider m_begin;
    mutable CEventProvider m_end;
    TCommand<CCountingCapture> m_logEnd{this, &CCountingCapture::LogEnd};
};

// The object whose member function the action publishes.
class CAsyncTarget {
public:
    void Run() {
        ++runs;
        if (log)
            log->push_back("run");
        if (during)
            during();
    }

    std::atomic<int> runs{0};
    std::vector<std::string>* log = nullptr;
    std::function<void()> during;
};

using CAsyncAction = TConstAsyncActionWrapper<CAsyncTarget>;

// Records, at each executing-changed notification, the executing state and whether it came on
// the invoker's thread.
class CExecutingThreadRecorder {
public:
    CExecutingThreadRecorder(Tovik::DataModel::Objects::IConstAction& action,
                             const Tovik::System::IThreadInvoker& invoker)
        : m_action(action)
        , m_invoker(invoker) {
        m_action.GetExecutingChangedEvent().AddListener(&m_listener);
    }
    ~CExecutingThreadRecorder() { m_action.GetExecutingChangedEvent().RemoveListener(&m_listener); }

    std::vector<bool> seen;
    int offThread = 0;

private:
    void OnChanged() {
        seen.push_back(m_action.IsExecuting());
        if (!m_invoker.IsInvokerThread())
            ++offThread;
    }

    Tovik::DataModel::Objects::IConstAction& m_action;
    const Tovik::System::IThreadInvoker& m_invoker;
    TCommand<CExecutingThreadRecorder> m_listener{this, &CExecutingThreadRecorder::OnChanged};
};

struct AsyncActionWrapper : ::testing::Test {
    std::vector<std::string> log;
    CWindowQueueInvoker invoker;
    CCountingCapture capture{log};
    CAsyncTarget target;

    std::unique_ptr<CAsyncAction> MakeAction() {
        target.log = &log;
        return std::make_unique<CAsyncAction>(&invoker, &target, &CAsyncTarget::Run, nullptr,
                                              nullptr, &capture);
    }
};

TEST_F(AsyncActionWrapper, PendingRunsKeepTheActionExecutingUntilTheLastHasRun) {
    auto action = MakeAction();
    CExecutingThreadRecorder recorder(*action, invoker);

    for (int i = 0; i < 3; ++i)
        action->Execute();
    EXPECT_EQ(target.runs, 0);
    EXPECT_TRUE(action->IsExecuting());
    EXPECT_EQ(recorder.seen, std::vector<bool>{true});

    EXPECT_EQ(invoker.RunAll(), 3);
    EXPECT_EQ(target.runs, 3);
    EXPECT_FALSE(action->IsExecuting());
    EXPECT_EQ(recorder.seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(recorder.offThread, 0);
    // Outside a gesture no execution took a capture level.
    EXPECT_EQ(capture.begins, 0);
}

TEST_F(AsyncActionWrapper, AGestureInProgressEndsOnlyAfterTheRunsItStarted) {
    auto action = MakeAction();
    capture.BeginCapture(); // the user's gesture
    action->Execute();
    action->Execute();
    capture.EndCapture(); // the gesture's own end
    EXPECT_TRUE(capture.IsCapturing());

    invoker.RunAll();
    EXPECT_EQ(log, (std::vector<std::string>{"run", "run", "gesture end"}));
    EXPECT_FALSE(capture.IsCapturing());
}

TEST_F(AsyncActionWrapper, ExecutionsFromAnotherThreadTakeNoLevelAndAreAnnouncedOnTheWindowThread) {
    target.during = [] {
    };
    auto action = std::make_unique<CAsyncAction>(&invoker, &target, &CAsyncTarget::Run, nullptr,
                                                 nullptr, &capture);
    CExecutingThreadRecorder recorder(*action, invoker);
    capture.BeginCapture(); // a gesture on the window thread does not reach other threads' runs

    constexpr int kExecutions = 200;
    std::atomic<bool> done{false};
    std::thread other([&] {
        for (int i = 0; i < kExecutions; ++i)
            action->Execute();
        done = true;
    });
    // The window thread serves its queue meanwhile.
    while (!done.load() || invoker.RunAll() > 0)
        invoker.RunAll();
    other.join();

    EXPECT_EQ(target.runs, kExecutions);
    EXPECT_FALSE(action->IsExecuting());
    EXPECT_EQ(capture.begins, 1);
    ASSERT_GE(recorder.seen.size(), 2u);
    EXPECT_TRUE(recorder.seen.front());
    EXPECT_FALSE(recorder.seen.back());
    EXPECT_EQ(recorder.offThread, 0);
    capture.EndCapture();
}

TEST_F(AsyncActionWrapper, ARefusedPostLeavesTheActionIdleAndTheGestureFreeToEnd) {
    for (bool fromOtherThread : {false, true}) {
        SCOPED_TRACE(fromOtherThread ? "from another thread" : "on the window thread");
        log.clear();
        auto action = MakeAction();
        CExecutingThreadRecorder recorder(*action, invoker);
        invoker.SetRefusing(true);
        capture.BeginCapture();
        if (fromOtherThread)
            std::thread([&] { action->Execute(); }).join();
        else
            action->Execute();
        EXPECT_FALSE(action->IsExecuting());
        capture.EndCapture();
        EXPECT_FALSE(capture.IsCapturing());
        EXPECT_EQ(log, std::vector<std::string>{"gesture end"});

        invoker.SetRefusing(false);
        EXPECT_EQ(invoker.RunAll(), 0);
        EXPECT_EQ(target.runs, 0);
        // On the window thread the listeners heard both ends; another thread's refused
        // announcement reached no one.
        EXPECT_EQ(recorder.seen,
                  fromOtherThread ? std::vector<bool>{} : (std::vector<bool>{true, false}));
        EXPECT_EQ(recorder.offThread, 0);
    }
}

TEST_F(AsyncActionWrapper, NoRunReachesAWrapperThatIsGone) {
    struct SCase {
        const char* name;
        bool deleteFromItsOwnRun;
    };
    for (SCase c : {SCase{"deleted while its runs wait", false},
                    SCase{"deleted by the first of its runs", true}}) {
        SCOPED_TRACE(c.name);
        log.clear();
        target.runs = 0;
        auto action = MakeAction();
        if (c.deleteFromItsOwnRun)
            target.during = [&] {
                action.reset();
            };
        capture.BeginCapture();
        action->Execute();
        action->Execute();
        capture.EndCapture();
        if (!c.deleteFromItsOwnRun)
            action.reset();
        invoker.RunAll();
        // Under the address sanitizer a run reaching the freed wrapper fails here.
        EXPECT_EQ(target.runs, c.deleteFromItsOwnRun ? 1 : 0);
        EXPECT_FALSE(capture.IsCapturing());
        EXPECT_EQ(log.back(), "gesture end");
        target.during = nullptr;
    }
}

TEST_F(AsyncActionWrapper, RunsTheInvokerDropsUnrunEndTheirExecution) {
    auto window = std::make_unique<CWindowQueueInvoker>();
    CAsyncAction action(window.get(), &target, &CAsyncTarget::Run, nullptr, nullptr, &capture);
    CExecutingThreadRecorder recorder(action, *window);
    capture.BeginCapture();
    action.Execute();
    capture.EndCapture();

    window.reset(); // the window went with the run still queued
    EXPECT_EQ(target.runs, 0);
    EXPECT_FALSE(action.IsExecuting());
    EXPECT_EQ(recorder.seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(capture.IsCapturing());
}

// A history whose undo state the test switches, notifying its event as the real one does.
class CTestHistory : public Tovik::Serialization::IHistoryManager {
public:
    bool CanRedo() const override { return false; }
    bool CanUndo() const override { return canUndo; }
    void Redo() override {}
    void Undo() override { ++undos; }
    void RecordState() override {}
    void UpdateCurrentState() override {}
    void ClearHistory() override {}
    bool IsRestoringState() const override { return false; }
    IEventProvider& GetCanRedoChangedEvent() override { return canRedoChanged; }
    IEventProvider& GetCanUndoChangedEvent() override { return canUndoChanged; }

    void SetCanUndo(bool value) {
        canUndo = value;
        canUndoChanged.Notify();
    }

    bool canUndo = false;
    int undos = 0;
    CEventProvider canUndoChanged;
    CEventProvider canRedoChanged;
};

TEST_F(AsyncActionWrapper, TheEnabledStateFollowsTheOwnersQueryAndEvent) {
    using Tovik::Serialization::IHistoryManager;
    CTestHistory history;
    int enabledChanges = 0;
    struct SCounter {
        int* count;
        void OnChanged() { ++*count; }
    } counter{&enabledChanges};
    TCommand<SCounter> countChange(&counter, &SCounter::OnChanged);
    {
        TConstAsyncActionWrapper<IHistoryManager> undo(&invoker, &history, &IHistoryManager::Undo,
                                                       &IHistoryManager::CanUndo,
                                                       &IHistoryManager::GetCanUndoChangedEvent);
        undo.GetEnabledChangedEvent().AddListener(&countChange);
        EXPECT_FALSE(undo.IsEnabled());
        history.SetCanUndo(true);
        EXPECT_EQ(enabledChanges, 1);
        EXPECT_TRUE(undo.IsEnabled());

        undo.Execute();
        invoker.RunAll();
        EXPECT_EQ(history.undos, 1);
        undo.GetEnabledChangedEvent().RemoveListener(&countChange);
    }
    // The wrapper left the history's event with its destruction (under the address sanitizer
    // a relay left behind fails here).
    history.SetCanUndo(false);

    // Without a query the owner sets the flag; the same value notifies nothing.
    auto revert = MakeAction();
    revert->GetEnabledChangedEvent().AddListener(&countChange);
    revert->SetEnabledValue(true, true);
    EXPECT_EQ(enabledChanges, 1);
    revert->SetEnabledValue(false, false);
    EXPECT_FALSE(revert->IsEnabled());
    EXPECT_EQ(enabledChanges, 1);
    revert->SetEnabledValue(true, true);
    EXPECT_TRUE(revert->IsEnabled());
    EXPECT_EQ(enabledChanges, 2);
    revert->GetEnabledChangedEvent().RemoveListener(&countChange);
}

} // namespace
