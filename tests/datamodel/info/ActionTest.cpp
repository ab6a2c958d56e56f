/*
 * Checks how an action runs its command target and notifies around the run, and how its
 * description owns an icon. CTarget keeps a static count of live instances, which the ActionTest
 * fixture compares with zero after the test body, so ownership mistakes show up there. The
 * execution tests attach a counter to the executing event and then run the action with targets
 * that nest, throw or delete it. ActionInfoTest swaps the icon deleter for a recorder, so
 * deletions become a list that can be compared.
 */
#include "datamodel/info/Action.h"

#include "datamodel/info/InfoTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

using Tovik::DataModel::Objects::ActionIconDeleter;
using Tovik::DataModel::Objects::CAction;
using Tovik::DataModel::Objects::CActionInfo;
using Tovik::DataModel::Objects::SetActionIconDeleter;
using Tovik::Graphics::I2DGraphics;
using Tovik::Testing::CNotificationCounter;

// A target that runs a test's function and counts its live instances.
class CTarget : public Tovik::Core::ICommand {
public:
    // Without a function, m_run stays empty and Execute only counts the run.
    explicit CTarget(std::function<void()> run = {})
        : m_run(std::move(run)) {
        ++s_live;
    }
    ~CTarget() override { --s_live; }
    void Execute() override {
        // Counted before m_run, so that a run that throws is counted too. Nothing may follow m_run
        // that reads a member, because the run may delete this target along with its action.
        ++runs;
        if (m_run)
            m_run();
    }

    int runs = 0;
    static inline int s_live = 0;

private:
    std::function<void()> m_run;
};

class ActionTest : public ::testing::Test {
protected:
    // Runs after the locals of the test body are gone. A leaked target leaves the count above
    // zero, and a second delete would take it below.
    void TearDown() override { EXPECT_EQ(CTarget::s_live, 0); }
};

TEST_F(ActionTest, RunsItsTargetOnlyWhileEnabled) {
    CTarget target;
    // Passing false lends the target. It is declared before the action, so it outlives it.
    CAction action(&target, false);
    CNotificationCounter executing(action.GetExecutingChangedEvent());
    CNotificationCounter enabled(action.GetEnabledChangedEvent());
    EXPECT_TRUE(action.IsEnabled());

    // The action is already enabled, so this changes nothing and must not notify.
    action.SetEnabled(true);
    EXPECT_EQ(enabled.count, 0);
    action.SetEnabled(false);
    EXPECT_EQ(enabled.count, 1);
    action.Execute();
    EXPECT_EQ(target.runs, 0);
    EXPECT_EQ(executing.count, 0);

    action.SetEnabled(true);
    EXPECT_EQ(enabled.count, 2);
    action.Execute();
    EXPECT_EQ(target.runs, 1);
    // One notification for the start and one for the end of the single run.
    EXPECT_EQ(executing.count, 2);
    EXPECT_FALSE(action.IsExecuting());
}

TEST_F(ActionTest, NestedExecutionsNotifyOnlyTheOutermostStartAndEnd) {
    // The target's function needs the action, but the action needs the target first, so the
    // function reads this pointer, which is filled in before the first Execute.
    CAction* self = nullptr;
    std::vector<bool> seen;
    int depth = 0;
    CTarget target([&] {
        seen.push_back(self->IsExecuting());
        // Depth becomes 1 and 2 in the first two runs, which execute again. The third makes it 3
        // and stops, giving three runs in all.
        if (++depth < 3)
            self->Execute();
    });
    CAction action(&target, false);
    self = &action;
    CNotificationCounter executing(action.GetExecutingChangedEvent());
    action.Execute();
    EXPECT_EQ(target.runs, 3);
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true}));
    // Three executions but two notifications: the inner ones find the action already executing.
    EXPECT_EQ(executing.count, 2);
    EXPECT_FALSE(action.IsExecuting());
}

TEST_F(ActionTest, AThrowingTargetLeavesTheActionIdleWithItsEndNotified) {
    // Thrown at the outermost level, or by a nested execution that the outer target catches.
    for (const bool nested : {false, true}) {
        CAction* self = nullptr;
        bool inner = false;
        CTarget target([&] {
            // In the nested case the first run sets inner and executes again. That second run
            // skips this branch and throws, and the first run catches it and returns normally.
            if (nested && !inner) {
                inner = true;
                EXPECT_THROW(self->Execute(), std::runtime_error);
                // The inner failure must not end the outer execution, which is still under way
                // here.
                EXPECT_TRUE(self->IsExecuting());
                return;
            }
            throw std::runtime_error("target failed");
        });
        CAction action(&target, false);
        self = &action;
        CNotificationCounter executing(action.GetExecutingChangedEvent());
        if (nested)
            action.Execute();
        else
            EXPECT_THROW(action.Execute(), std::runtime_error);
        EXPECT_FALSE(action.IsExecuting()) << nested;
        // The end is notified even when the run is left by an exception, so both cases count a
        // start and an end.
        EXPECT_EQ(executing.count, 2) << nested;
    }
}

// The target's run may delete the action (its owner going inside a modal loop the target runs),
// from the outermost execution or a nested one: the executions return without touching the
// action (AddressSanitizer), and the owned target goes with it.
TEST_F(ActionTest, ATargetMayDeleteItsAction) {
    for (const bool nested : {false, true}) {
        CAction* action = nullptr;
        bool inner = false;
        auto* target = new CTarget([&] {
            if (nested && !inner) {
                inner = true;
                action->Execute();
                return;
            }
            // The function returns without reading a capture after this, in the outer run as well,
            // since the captures live in the target that is deleted here.
            delete action;
        });
        // Passing true hands the target over, so deleting the action deletes it too.
        action = new CAction(target, true);
        action->Execute();
        EXPECT_EQ(CTarget::s_live, 0) << nested;
    }
}

TEST_F(ActionTest, AThrowingStartListenerLeavesTheActionIdle) {
    CTarget target;
    CAction action(&target, false);
    bool throwing = true;
    struct CThrower : Tovik::Core::ICommand {
        bool* throwing;
        void Execute() override {
            if (*throwing)
                throw std::runtime_error("listener failed");
        }
    } thrower;
    thrower.throwing = &throwing;
    action.GetExecutingChangedEvent().AddListener(&thrower);
    EXPECT_THROW(action.Execute(), std::runtime_error);
    EXPECT_FALSE(action.IsExecuting());
    // The start is notified before the target runs, so a listener that throws there keeps the
    // target from running.
    EXPECT_EQ(target.runs, 0);
    // The second execution shows that the failed one left no state behind that would block a run.
    throwing = false;
    action.Execute();
    EXPECT_EQ(target.runs, 1);
    // The thrower was declared after the action and is destroyed first, so it has to leave the
    // event before that.
    action.GetExecutingChangedEvent().RemoveListener(&thrower);
}

TEST_F(ActionTest, DeletesAnOwnedTargetOnceAndLeavesABorrowedOne) {
    {
        CAction action(new CTarget, true);
        EXPECT_EQ(CTarget::s_live, 1);
        action.Disconnect();
        EXPECT_EQ(CTarget::s_live, 0);
        // The target is already gone, so a second Disconnect has nothing to delete.
        action.Disconnect();
        action.Execute(); // no target: nothing runs, nothing notifies
        EXPECT_FALSE(action.IsExecuting());
    }
    { CAction owner(new CTarget, true); }
    EXPECT_EQ(CTarget::s_live, 0);

    CTarget borrowed;
    {
        CAction action(&borrowed, false);
        action.Disconnect();
    }
    { CAction action(&borrowed, false); }
    // The one live target is the borrowed one itself, which survived both Disconnect and the
    // action's destructor.
    EXPECT_EQ(CTarget::s_live, 1);
}

TEST_F(ActionTest, SetTargetReplacesAndDeletesTheOwnedPrevious) {
    CAction action;
    CNotificationCounter executing(action.GetExecutingChangedEvent());
    action.Execute();
    EXPECT_EQ(executing.count, 0);

    auto* first = new CTarget;
    action.SetTarget(first, true);
    // Deleting the previous target without comparing pointers would leave the action holding a
    // dead one.
    action.SetTarget(first, true); // the same target again is kept
    EXPECT_EQ(CTarget::s_live, 1);
    action.Execute();
    EXPECT_EQ(first->runs, 1);

    CTarget second;
    action.SetTarget(&second, false);
    // The owned first target was deleted when it was replaced, which leaves only the borrowed one
    // alive.
    EXPECT_EQ(CTarget::s_live, 1);
    action.Execute();
    EXPECT_EQ(second.runs, 1);
}

// Stand-in pictures: the action description only holds and hands them to the deleter.
class ActionInfoTest : public ::testing::Test {
protected:
    // Keeps the deleter that was in place, so that TearDown can put it back for other tests.
    void SetUp() override { m_previous = SetActionIconDeleter(&Record); }
    void TearDown() override { SetActionIconDeleter(m_previous); }

    // Gives a distinct address per index. There is no graphics object behind it, so the pointer
    // may be compared but not dereferenced.
    static const I2DGraphics* Icon(int index) {
        return reinterpret_cast<const I2DGraphics*>(&s_pictures[index]);
    }
    static void Record(const I2DGraphics* icon) { s_deleted.push_back(icon); }

    static inline int s_pictures[3] = {};
    static inline std::vector<const I2DGraphics*> s_deleted;

private:
    ActionIconDeleter m_previous = nullptr;
};

TEST_F(ActionInfoTest, DeletesOwnedIconsOnceWithoutNotifying) {
    // The list is static and outlives a test, so each test that uses it starts by emptying it.
    s_deleted.clear();
    {
        CActionInfo info("Undo", "Undo the last change", Icon(0), true);
        EXPECT_STREQ(info.GetName(), "Undo");
        EXPECT_EQ(info.GetIcon(), Icon(0));
        CNotificationCounter changed(info.GetInfoChangedEvent());

        info.SetIcon(Icon(0), false); // the same picture, now borrowed: kept
        EXPECT_TRUE(s_deleted.empty());
        // Picture 0 became borrowed in the call before, so replacing it deletes nothing. Picture 1
        // is owned and is deleted when picture 2 replaces it.
        info.SetIcon(Icon(1), true);
        EXPECT_TRUE(s_deleted.empty());
        info.SetIcon(Icon(2), true);
        EXPECT_EQ(s_deleted, (std::vector<const I2DGraphics*>{Icon(1)}));
        EXPECT_EQ(info.GetIcon(), Icon(2));
        EXPECT_EQ(changed.count, 0);
    }
    // Picture 2 was still held and owned, so the destructor deletes it last.
    EXPECT_EQ(s_deleted, (std::vector<const I2DGraphics*>{Icon(1), Icon(2)}));
}

TEST_F(ActionInfoTest, AnActionsDescriptionStartsUnnamedAndNamesIt) {
    s_deleted.clear();
    CAction action;
    EXPECT_STREQ(action.GetInfo().GetName(), "");
    EXPECT_EQ(action.GetInfo().GetIcon(), nullptr);
    CNotificationCounter changed(action.GetInfo().GetInfoChangedEvent());
    action.GetActionInfo().SetName("Next Preset");
    // The name was set through GetActionInfo and is read through GetInfo, so both reach the same
    // description.
    EXPECT_STREQ(action.GetInfo().GetName(), "Next Preset");
    EXPECT_EQ(changed.count, 1);
}

} // namespace
