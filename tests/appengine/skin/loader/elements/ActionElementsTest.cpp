// ACTION and ACTION_TRIGGER through the model loader: custom actions linked in both passes,
// script actions, and triggers with scripts, conditions and asynchronous runs.

#include "appengine/skin/actions/AppModelConnect.h"
#include "appengine/skin/actions/CustomActionWrapper.h"
#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "core/EventProvider.h"
#include "datamodel/capture/Collection.h"
#include "datamodel/info/Action.h"
#include "support/FakeScriptEngine.h"

#include "appengine/skin/actions/TestActions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;
using Tovik::Testing::CFakeScriptEngineFactory;
using Tovik::Testing::CTestAction;
using Tovik::Testing::CTestActionFactory;

namespace {

// A loader with the test action type "Test", an optional recording script engine and two
// events the triggers listen to.
struct CActionFixture : CLoaderFixture {
    // Declared ahead of the model factory, which is given its address; members are destroyed in
    // reverse order, so the engines outlive it.
    CFakeScriptEngineFactory engines;
    // The fixture never deletes this itself. It hands the pointer to the model factory in the
    // constructor and keeps a copy to inspect the actions made.
    CTestActionFactory* actions = new CTestActionFactory;
    // The test factory gets the address of this counter, so it must live until the last action is
    // deleted.
    int actionsDeleted = 0;
    Core::CEventProvider ev;
    Core::CEventProvider ev2;
    std::unique_ptr<CSkinModelFactory> factory;

    explicit CActionFixture(bool withEngine = true) {
        model.AddEvent("ev", &ev, nullptr, false);
        model.AddEvent("ev2", &ev2, nullptr, false);
        factory = std::make_unique<CSkinModelFactory>(&log, &reader, &model, nullptr);
        // Without this call the loader has no script engine at all, which the "no script engine"
        // cases depend on.
        if (withEngine)
            factory->SetScriptEngineFactory(&engines);
        actions->actionsDeleted = &actionsDeleted;
        factory->AddCustomActionFactory("Test", actions, true);
    }
    // The model belongs to the base class and so outlives the members declared here. It is emptied
    // now, while the events, the engines and the counter that its objects may still refer to
    // exist.
    ~CActionFixture() {
        model.Unlink();
        model.Clear();
    }

    // Wraps the body in a MODEL element and returns the result of the parse. With preParse true an
    // object is built only if something requires it; with false every object is published, so a
    // test needs no REQUIRED_OBJECTS.
    bool Load(const std::string& body, bool preParse = true) {
        return factory->ParseModel(documents.Write("m.xml", "<MODEL>" + body + "</MODEL>").c_str(),
                                   preParse);
    }
    // The action built in the build pass (the last one the factory made).
    CTestAction* Built() const {
        // Null when no action was made. After a pre-parsed load the earlier entry belongs to an
        // action already deleted, so only the last one may be dereferenced.
        return actions->created.empty() ? nullptr : actions->created.back();
    }
    // The fatal assertion leaves only this helper, not the test that called it; the checks that
    // follow in the test still run.
    void Run(const char* id) {
        auto* action = Find<DataModel::Objects::IConstAction>(model, id);
        ASSERT_NE(action, nullptr) << id;
        action->Execute();
    }
};

// "s" is a string among parameters, there to be found by name but refused for its type.
const char* kParams = "<PARAM id='a'/><PARAM id='b'/><PARAM id='c'/><STRING id='s'/>";

} // namespace

TEST(ActionElement, CustomActionRequiresItsObjectsAndFindsThemWhenLinked) {
    CActionFixture f;
    ASSERT_TRUE(f.Load(std::string(kParams) +
                       "<REQUIRED_OBJECTS object_ids='act'/>"
                       "<ACTION type='Test' id='act' a_id='a' b_id='b' name='Go'/>"));
    // Made twice: a throw-away one for the pre-parse pass, then the model's.
    ASSERT_EQ(f.actions->created.size(), 2u);
    // Only the throw-away action is gone at this point; the other one is alive and held through
    // the model.
    EXPECT_EQ(f.actionsDeleted, 1);
    CTestAction* action = f.Built();
    EXPECT_NE(Find<DataModel::ICaptureParam>(f.model, "a"), nullptr);
    EXPECT_NE(Find<DataModel::ICaptureParam>(f.model, "b"), nullptr);
    // No attribute names "c", so the pre-parsed build leaves it out, while a_id and b_id alone are
    // enough to have "a" and "b" built.
    EXPECT_EQ(Find<DataModel::ICaptureParam>(f.model, "c"), nullptr);
    EXPECT_EQ(action->found[0], Find<DataModel::ICaptureParam>(f.model, "a"));
    EXPECT_EQ(action->found[1], Find<DataModel::ICaptureParam>(f.model, "b"));
    auto* published = Find<DataModel::Objects::IConstAction>(f.model, "act");
    ASSERT_NE(published, nullptr);
    EXPECT_STREQ(published->GetInfo().GetName(), "Go");
    f.Run("act");
    EXPECT_EQ(action->executions, 1);
    EXPECT_TRUE(f.Messages(0).empty());

    // Unlinking the model unlinks the action; running it afterwards touches nothing.
    f.model.Unlink();
    // The pointers must be dropped here, since the parameters they refer to may be deleted once
    // the model is unlinked.
    EXPECT_EQ(action->found[0], nullptr);
    action->Execute();
    EXPECT_EQ(action->executions, 2);
}

// The same load as above but without REQUIRED_OBJECTS: the action is still made in both passes,
// then discarded instead of published.
TEST(ActionElement, ActionNobodyRequiresPublishesAndLinksNothing) {
    CActionFixture f;
    ASSERT_TRUE(f.Load(std::string(kParams) + "<ACTION type='Test' id='idle' a_id='a'/>"));
    EXPECT_EQ(Find<DataModel::Objects::IConstAction>(f.model, "idle"), nullptr);
    // Both actions, and the wrapper of the second, are gone; the second was never linked.
    ASSERT_EQ(f.actions->created.size(), 2u);
    // The count is taken while the fixture is alive, so both deletions happened during the load
    // and not in the cleanup.
    EXPECT_EQ(f.actionsDeleted, 2);
}

TEST(ActionElement, LinkReportsWrongObjectsToTheLoaderLogOnly) {
    CActionFixture f;
    // Loaded without the pre-parse so that "s" is published whatever refers to it, and the lookup
    // fails on its type and not on its absence.
    EXPECT_FALSE(
        f.Load(std::string(kParams) + "<ACTION type='Test' id='act' a_id='s' b_id='z'/>", false));
    std::vector<std::string> errors = f.Messages(0);
    // Only the first two messages matter here. Had there been fewer, resize would pad with empty
    // strings and the comparison would fail cleanly.
    errors.resize(2);
    EXPECT_EQ(errors,
              (std::vector<std::string>{"s: Unknown parameter identifier (wrong object type).",
                                        "z: Unknown identifier (object does not exist)."}));
    // The log was the action's only while it linked.
    EXPECT_EQ(f.Built()->SetMessageLog(nullptr), nullptr);

    // A connection's typed lookup carries its caller's kind word.
    CLinkAppModel connection(*f.factory);
    // "a" exists but is a parameter, so asking for a collection gives null. The word passed last
    // takes the place of "parameter" in the message seen above.
    EXPECT_EQ(connection.GetTypedObject<DataModel::ICollection>("a", &f.log, "collection"),
              nullptr);
    EXPECT_EQ(f.Messages(0).back(), "a: Unknown collection identifier (wrong object type).");
}

TEST(ActionElement, RefusedActionsReportWhy) {
    struct Case {
        const char* element;
        bool withEngine;
        // The first messages expected, in order; later ones are ignored.
        std::vector<std::string> messages;
    };
    // Type names are case sensitive: "Script" reaches the script action, "script" is unknown. A
    // missing type is reported as an empty name before the colon.
    const Case cases[] = {
        {"<ACTION type='Test' a_id='a'/>",
         true,
         {"Cannot create action of type Test: id field is empty."}},
        {"<ACTION type='script' id='x'/>", true, {"script: unkown action type"}},
        {"<ACTION id='x'/>", true, {": unkown action type"}},
        {"<ACTION type='Test' id='x' fail='1'/>", true, {"cannot create action: fail"}},
        {"<ACTION type='Script' script='go()'/>",
         true,
         {"cannot create script action, id field is empty"}},
        {"<ACTION type='Script' id='x' script='go()'/>",
         false,
         {"no script engine available, cannot use script actions."}},
    };
    // Each case gets its own fixture, so messages and deletion counts never add up across cases.
    for (const Case& c : cases) {
        CActionFixture f(c.withEngine);
        EXPECT_FALSE(f.Load(c.element, false)) << c.element;
        std::vector<std::string> errors = f.Messages(0);
        // The min only shortens the list. If fewer messages came than expected, the sizes differ
        // and the comparison fails.
        errors.resize(std::min(errors.size(), c.messages.size()));
        EXPECT_EQ(errors, c.messages) << c.element;
        // Every action made was deleted with its wrapper.
        EXPECT_EQ(f.actionsDeleted, static_cast<int>(f.actions->created.size())) << c.element;
    }
}

TEST(ActionElement, ScriptActionCompilesOnlyWhenRequired) {
    CActionFixture f;
    int runs = 0;
    f.engines.script->commands["go()"] = [&] {
        ++runs;
    };
    // Both script actions are declared, but only "run" is required. "no()" has no command
    // registered with the fake engine.
    ASSERT_TRUE(f.Load("<REQUIRED_OBJECTS object_ids='run'/>"
                       "<ACTION type='Script' id='run' script='go()'/>"
                       "<ACTION type='Script' id='unused' script='no()'/>"));
    EXPECT_EQ(Find<DataModel::Objects::IConstAction>(f.model, "unused"), nullptr);
    f.Run("run");
    EXPECT_EQ(runs, 1);
    int compiled = 0;
    // rfind with position 0 tests for a prefix, and the bool it yields adds 0 or 1 to the total.
    for (const std::string& call : f.engines.script->calls)
        compiled += call.rfind("CreateScriptCommand", 0) == 0;
    // One compilation in all: neither the pre-parse pass, nor the unused action, nor the run adds
    // another.
    EXPECT_EQ(compiled, 1);
}

TEST(ActionTriggerElement, RunsItsScriptOrItsActionWhenEventsFire) {
    struct Case {
        const char* attributes;
        bool withEngine;
        int scriptRuns;
        int actionRuns;
    };
    // A script takes precedence over action_id, and a non-empty event_ids over event_id. In the
    // fifth case "ev;ev" listens twice, so one notification gives two runs, while "ev2" is left
    // out. A condition of 0.0 blocks the run.
    const Case cases[] = {
        {"action_id='act' event_id='ev'", true, 0, 1},
        {"action_id='act' script='go()' event_id='ev'", true, 1, 0},
        // Without an engine the missing engine is reported and the action runs instead.
        {"action_id='act' script='go()' event_id='ev'", false, 0, 1},
        {"action_id='act' event_id='ev' event_ids=''", true, 0, 1},
        {"action_id='act' event_id='ev2' event_ids='ev;ev'", true, 0, 2},
        {"action_id='act' event_id='ev' condition_formula='0.0'", true, 0, 0},
        {"action_id='act' event_id='ev' condition_formula='1.0'", true, 0, 1},
    };
    for (const Case& c : cases) {
        CActionFixture f(c.withEngine);
        int scriptRuns = 0;
        // Registered in every case, but out of reach when the fixture was built without an engine.
        f.engines.script->commands["go()"] = [&] {
            ++scriptRuns;
        };
        // The load succeeds even without an engine. A trigger that has an action to fall back on
        // only reports it, unlike a script ACTION, which fails the load.
        ASSERT_TRUE(f.Load(std::string(kParams) +
                           "<REQUIRED_OBJECTS object_ids='act'/><ACTION type='Test' id='act'/>"
                           "<ACTION_TRIGGER " +
                           c.attributes + "/>"))
            << c.attributes;
        // Only "ev" fires, so a trigger that listened to "ev2" would show up as zero runs.
        f.ev.Notify();
        EXPECT_EQ(scriptRuns, c.scriptRuns) << c.attributes;
        EXPECT_EQ(f.Built()->executions, c.actionRuns) << c.attributes;
        EXPECT_EQ(f.Messages(0).empty(), c.withEngine) << c.attributes;
    }
}

TEST(ActionTriggerElement, AsynchronousTriggerRunsOnTheModelThread) {
    CActionFixture f;
    ASSERT_TRUE(f.Load("<REQUIRED_OBJECTS object_ids='act'/><ACTION type='Test' id='act'/>"
                       "<ACTION_TRIGGER action_id='act' event_id='ev' async='true'/>"));
    f.ev.Notify();
    // The notification has only queued the run; nothing executes until the queue is emptied.
    EXPECT_EQ(f.Built()->executions, 0);
    f.invoker.RunQueue();
    EXPECT_EQ(f.Built()->executions, 1);
}

TEST(ActionTriggerElement, FaultsAreReported) {
    struct Case {
        const char* attributes;
        bool loads;
        std::vector<std::string> messages;
        // Runs expected after one notification, even where the load failed: the parts that were
        // built stay usable.
        int actionRuns;
    };
    // "ev;;ev" splits into three names, two of them valid, hence two runs. A trigger with an
    // unreadable condition is reported and still runs its action, hence one.
    const Case cases[] = {
        {"event_id='ev'",
         false,
         {"Cannot create action trigger: empty 'action_id' and 'script' attributes."},
         0},
        {"action_id='act'", false, {"Cannot create action trigger: 'event_id' field is empty."}, 0},
        // The trigger of the empty name fails to link and listens to nothing; the others run.
        {"action_id='act' event_ids='ev;;ev'",
         false,
         {": Unknown identifier (object does not exist)."},
         2},
        {"action_id='act' event_id='ev' condition_formula='(('",
         false,
         {"Cannot create action trigger, invalid condition formula."},
         1},
    };
    for (const Case& c : cases) {
        CActionFixture f;
        EXPECT_EQ(f.Load(std::string("<REQUIRED_OBJECTS object_ids='act'/>"
                                     "<ACTION type='Test' id='act'/><ACTION_TRIGGER ") +
                             c.attributes + "/>",
                         false),
                  c.loads)
            << c.attributes;
        std::vector<std::string> errors = f.Messages(0);
        bool found = false;
        // The message is searched for at any position, because a failed load may log others around
        // it.
        for (const std::string& message : errors)
            found = found || message == c.messages.front();
        EXPECT_TRUE(found) << c.attributes;
        f.ev.Notify();
        EXPECT_EQ(f.Built()->executions, c.actionRuns) << c.attributes;
    }
}

// Works on the action classes directly, without a loader or a model.
TEST(ActionFrame, ClonedFactoryHasNoLogAndBaseActionKeepsOne) {
    CTextLog log;
    CTestActionFactory factory;
    factory.SetMessageLog(&log);
    std::unique_ptr<ICustomActionFactory> clone(factory.Clone());
    Containers::CNamedAttributes failing;
    failing.SetAttribute("fail", "1");
    // The clone refuses the attributes just as its source does, but has no log to write to, so the
    // list stays empty.
    EXPECT_EQ(clone->CreateAction(failing), nullptr);
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(factory.CreateAction(failing), nullptr);
    EXPECT_EQ(log.messages.size(), 1u);

    CTestAction action(false, "", "");
    // SetMessageLog returns the log it replaces: null at first, then the one set here.
    EXPECT_EQ(action.SetMessageLog(&log), nullptr);
    EXPECT_EQ(action.SetMessageLog(nullptr), &log);
    EXPECT_EQ(action.GetCompletionEvent(), nullptr);
}

TEST(ActionTriggerElement, ConditionFollowsTheObjectsItReads) {
    CActionFixture f;
    // Pre-parsed: "flag" exists only because the condition reads it.
    ASSERT_TRUE(f.Load("<PARAM id='flag' max='1'/><REQUIRED_OBJECTS object_ids='act'/>"
                       "<ACTION type='Test' id='act'/>"
                       "<ACTION_TRIGGER action_id='act' event_id='ev' condition_formula='flag'/>"));
    auto* flag = Find<DataModel::ICaptureParam>(f.model, "flag");
    ASSERT_NE(flag, nullptr);
    f.ev.Notify();
    // The flag still holds 0, so the condition is false and the action is skipped.
    EXPECT_EQ(f.Built()->executions, 0);
    // Nothing is reloaded or linked again; the second notification evaluates the condition with
    // the new value.
    flag->SetValue(1);
    f.ev.Notify();
    EXPECT_EQ(f.Built()->executions, 1);
}

TEST(ActionElement, ACustomActionIsUnlinkedWhenAnObjectItFoundLeavesTheModel) {
    CActionFixture f;
    ASSERT_TRUE(f.Load(std::string(kParams) + "<REQUIRED_OBJECTS object_ids='act'/>"
                                              "<ACTION type='Test' id='act' a_id='a' b_id='b'/>"));
    CTestAction* action = f.Built();
    ASSERT_NE(action->found[0], nullptr);
    // "c" is not among the objects the action found, so this removal must leave its links alone.
    f.model.RemoveObject("c");
    EXPECT_EQ(action->unlinks, 0);
    // Losing one object unlinks the whole action: "b" is still in the model, yet its pointer is
    // cleared as well, in a single unlink.
    f.model.RemoveObject("a");
    EXPECT_EQ(action->unlinks, 1);
    EXPECT_EQ(action->found[0], nullptr);
    EXPECT_EQ(action->found[1], nullptr);
}
