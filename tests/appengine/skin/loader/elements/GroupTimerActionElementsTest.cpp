/*
 * Each test writes a small skin document, loads it through CSkinModelFactory into a model, then
 * looks the built objects up by id and checks their state and the logged errors. The group tests
 * flatten a group into sorted "member=model id" strings, so aliases and nesting can be compared as
 * plain text. The timer tests use their own fixture, whose timers are ticked by hand and count
 * registrations, so no real time passes. The action tests inspect the command behind the action
 * without executing it. A failed load is not the end of a test, because the valid elements of the
 * same document are still built and checked.
 */
#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/EventConnectors.h"
#include "core/files/Shell.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "datamodel/capture/TestValues.h"
#include "datamodel/info/Action.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;

namespace {

// The member names of a group, in name order, each with the id of the model object it is.
std::vector<std::string> Members(ISkinModel& model, const char* group) {
    std::vector<std::string> out;
    auto* found = Find<DataModel::IConstObjectsGroup>(model, group);
    // A marker entry keeps a missing group apart from an existing but empty one, which gives an
    // empty vector and is an expected result in the cycle test.
    if (!found)
        return {"(no group)"};
    const Runtime::IConstDynamicObjectsDictionary& members = found->GetObjects();
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        members.CreateNamesIterator());
    for (names->First(); !names->IsEnd(); names->Next()) {
        std::string entry = names->GetValue();
        Runtime::IDynamicObject* object = members.GetObject(names->GetValue());
        // The id is found backwards, by comparing object pointers over the names of the whole
        // model. A member stored under no model name keeps its bare name, and one stored under two
        // names gets two "=" parts.
        std::unique_ptr<Containers::IConstValueIterator<const char*>> ids(
            model.GetObjects().CreateNamesIterator());
        for (ids->First(); !ids->IsEnd(); ids->Next())
            if (model.GetObjects().GetObject(ids->GetValue()) == object)
                entry += std::string("=") + ids->GetValue();
        out.push_back(entry);
    }
    // Sorting makes the result independent of the dictionary's own order. With the alias "x" for
    // a, the entry "x=a" comes after "c=c" although a is listed first.
    std::sort(out.begin(), out.end());
    return out;
}

// The cycle test writes 5 to a, which is why a has a stated maximum of 10.
const char* kTimerParams = "<PARAM id='a' max='10'/><PARAM id='b'/><PARAM id='c'/>";

} // namespace

TEST(GroupElement, EntriesJoinUnderTheirAliasesByPosition) {
    struct Case {
        const char* aliases;
        bool loads;
        std::vector<std::string> members;
        int emptyAliasErrors;
    };
    // Aliases pair with ids by position. "x" renames only a, and b and c keep their ids. In "x;;z"
    // the empty middle field belongs to b: it logs one error and fails the load, yet b joins under
    // its own id and c still becomes z. An empty attribute means no aliases, not one empty alias.
    const Case cases[] = {
        {"x", true, {"b=b", "c=c", "x=a"}, 0},
        {"x;;z", false, {"b=b", "x=a", "z=c"}, 1},
        {"", true, {"a=a", "b=b", "c=c"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aliases);
        CLoaderFixture f;
        // The factory is given pointers into the fixture, so the fixture has to be declared first
        // and outlive it.
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        EXPECT_EQ(Load(f, factory,
                       std::string(kTimerParams) +
                           "<GROUP id='g' name='All' object_ids='a;b;c' object_aliases='" +
                           c.aliases + "'/>"),
                  c.loads);
        EXPECT_EQ(Members(f.model, "g"), c.members);
        EXPECT_STREQ(Find<DataModel::IConstObjectsGroup>(f.model, "g")->GetInfo().GetName(), "All");
        const auto errors = f.Messages(0);
        // Counting one message leaves room for the other errors that a failed load adds to the
        // log.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), "Cannot create group with empty alias."),
                  c.emptyAliasErrors);
    }
}

TEST(GroupElement, PatternsFollowLaterAdditionsAndNeverHoldTheGroup) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // The ids are chosen so that two groups match their own pattern: dsp.all falls under dsp.* and
    // everything under *. Both would contain themselves if the pattern were applied blindly.
    ASSERT_TRUE(Load(f, factory,
                     "<PARAM id='dsp.input0'/><PARAM id='other'/>"
                     "<GROUP id='dsp.all' object_ids='dsp.*'/><GROUP id='everything' "
                     "object_ids='*'/><GROUP id='renamed' object_ids='dsp.*' "
                     "object_aliases='out.*'/>"));
    // Every name under a pattern joins, the published sub-objects of dsp.input0 too.
    const auto has = [&](const char* group, const char* member) {
        // The group is read again on every call, so the same lambda can show the state before and
        // after a later addition.
        const std::vector<std::string> members = Members(f.model, group);
        return std::find(members.begin(), members.end(), member) != members.end();
    };
    EXPECT_TRUE(has("dsp.all", "dsp.input0=dsp.input0"));
    EXPECT_FALSE(has("dsp.all", "other=other"));
    EXPECT_FALSE(has("dsp.all", "dsp.all=dsp.all"));
    // The text matched by the star is carried into the alias pattern: dsp.input0 matches dsp.*
    // with "input0" and so becomes out.input0. The original name is then absent from the group.
    EXPECT_TRUE(has("renamed", "out.input0=dsp.input0"));
    EXPECT_FALSE(has("renamed", "dsp.input0=dsp.input0"));
    EXPECT_TRUE(has("everything", "dsp.all=dsp.all"));
    EXPECT_TRUE(has("everything", "other=other"));
    EXPECT_FALSE(has("everything", "everything=everything"));

    // An object published after the link step joins too.
    EXPECT_FALSE(has("dsp.all", "dsp.late=dsp.late"));
    ASSERT_TRUE(
        f.model.AddParam("dsp.late", new DataModel::Objects::CCaptureParam(), nullptr, true));
    EXPECT_TRUE(has("dsp.all", "dsp.late=dsp.late"));
    EXPECT_TRUE(has("renamed", "out.late=dsp.late"));
}

TEST(GroupElement, GroupsNeverHoldThemselvesThroughSingleIds) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // Only g naming itself and the GROUP without an id are errors. The chain g2, k, h, g is
    // nesting without a cycle, and it has to load without a message.
    EXPECT_FALSE(Load(f, factory,
                      std::string(kTimerParams) +
                          "<GROUP id='g' object_ids='a;g'/><GROUP id='h' object_ids='g;b'/>"
                          "<GROUP id='k' object_ids='h'/><GROUP id='g2' object_ids='k;c'/>"
                          "<GROUP/>"));
    // The refused id is dropped alone, and the rest of the list is still taken.
    EXPECT_EQ(Members(f.model, "g"), (std::vector<std::string>{"a=a"}));
    EXPECT_EQ(Members(f.model, "h"), (std::vector<std::string>{"b=b", "g=g"}));
    EXPECT_EQ(f.Messages(0), (std::vector<std::string>{"Cannot add group 'g' to itself.",
                                                       "Cannot create group, id field is empty.",
                                                       "Fatal error: model parsing failed"}));

    // A cycle through other groups: the link that would close it is refused.
    CLoaderFixture cycle;
    CSkinModelFactory cycleFactory(&cycle.log, &cycle.reader, &cycle.model, nullptr);
    // g names k, which is declared further down, so the ids can be resolved only once the later
    // elements exist. The order in which the groups are linked decides which link is the closing
    // one.
    EXPECT_FALSE(Load(cycle, cycleFactory,
                      std::string(kTimerParams) +
                          "<GROUP id='g' object_ids='a;k'/><GROUP id='h' object_ids='g'/>"
                          "<GROUP id='k' object_ids='h'/>"));
    // g takes k while k is empty and h takes g; k taking h would close the cycle.
    EXPECT_EQ(Members(cycle.model, "g"), (std::vector<std::string>{"a=a", "k=k"}));
    EXPECT_EQ(Members(cycle.model, "k"), std::vector<std::string>());
    EXPECT_EQ(cycle.Messages(0).front(), "Cannot add group 'h' to group 'k' that it contains.");
    // A change of a member reaches the groups around it once.
    int heard = 0;
    // The listener sits two levels above the parameter, since h holds g and g holds a. The single
    // write to a has to travel through both groups and arrive as one event.
    Tovik::Testing::CListener listener(
        Find<DataModel::IConstObjectsGroup>(cycle.model, "h")->GetValueChangedEvent(),
        [&] { ++heard; });
    Find<DataModel::ICaptureParam>(cycle.model, "a")->SetValue(5);
    EXPECT_EQ(heard, 1);
}

namespace {

// Timers driven by hand that count their registrations.
class CCountingTimers : public Tovik::Testing::CManualTimers {
public:
    // The call is passed on to the base class after counting, so that Tick and GetPeriod keep
    // working on the registered command.
    void AddTimer(int periodMs, Core::ICommand* command) override {
        ++registrations;
        CManualTimers::AddTimer(periodMs, command);
    }
    int registrations = 0;
};

// The model is built from the addresses of the log, timers and invoker, so these are declared
// before it. Members are destroyed in reverse order, which means the model goes before the
// services it points to.
struct CTimerFixture {
    CTextLog log;
    CCountingTimers timers;
    Tovik::Testing::CQueueInvoker invoker;
    CSkinModel model{&timers, &invoker, nullptr, &log};
    CWatchingReader reader{&log};
    CDocuments documents;

    std::vector<std::string> Messages(int type) const { return MessagesOfType(log, type); }

    // The factory lives only for this call, so whatever the tests observe afterwards has to work
    // from the model alone.
    bool Load(const std::string& body, bool preParse) {
        CSkinModelFactory factory(&log, &reader, &model, nullptr);
        return factory.ParseModel(documents.Write("m.xml", "<MODEL>" + body + "</MODEL>").c_str(),
                                  preParse);
    }
};

} // namespace

TEST(TimerElement, TicksAtItsPeriodWhileEnabledEvenWhenNobodyRequiresIt) {
    CTimerFixture f;
    // The load uses the pre-parse pass, in which objects that nothing requires can be left out.
    // Nothing here refers to t, and it still has to be built and registered. The disabled u adds
    // no registration.
    ASSERT_TRUE(f.Load("<PARAM id='p' persistent='true'/><TIMER id='t' refresh_time_ms='40'/>"
                       "<TIMER id='u' refresh_time_ms='40' enabled='false'/>",
                       true));
    // One registration, with the period.
    EXPECT_EQ(f.timers.registrations, 1);
    EXPECT_EQ(f.timers.GetPeriod(), 40);
    auto* elapsed = Find<Core::IEventProvider>(f.model, "t.elapsed");
    ASSERT_NE(elapsed, nullptr);
    int ticks = 0;
    Tovik::Testing::CListener listener(*elapsed, [&] { ++ticks; });
    f.timers.Tick();
    f.timers.Tick();
    EXPECT_EQ(ticks, 2);
    // A disabled timer still publishes its event, so others can connect to it before it is
    // switched on.
    EXPECT_NE(Find<Core::IEventProvider>(f.model, "u.elapsed"), nullptr);
}

TEST(TimerElement, EnabledParameterStartsAndStopsTheTicks) {
    CTimerFixture f;
    // The load fails because of the TIMER without an id, but its neighbours are built. Of those,
    // only t registers: idle has no period and zero has a period of 0.
    ASSERT_TRUE(f.Load("<TIMER id='t' refresh_time_ms='40'/><TIMER id='idle'/><TIMER/>"
                       "<TIMER id='zero' refresh_time_ms='0'/>",
                       false) == false);
    EXPECT_EQ(f.Messages(0).front(), "Cannot create timer, id field is empty.");
    auto* enabled = Find<DataModel::ICaptureParam>(f.model, "t.enabled");
    ASSERT_NE(enabled, nullptr);
    // Without a period nothing is registered.
    EXPECT_EQ(f.timers.registrations, 1);
    int ticks = 0;
    Tovik::Testing::CListener listener(*Find<Core::IEventProvider>(f.model, "t.elapsed"),
                                       [&] { ++ticks; });
    // Writing 0 has to silence the event even though the hand-driven timers are ticked. Writing 1
    // afterwards resumes the ticks with the period of 40 from the document.
    enabled->SetValue(0);
    f.timers.Tick();
    EXPECT_EQ(ticks, 0);
    enabled->SetValue(1);
    f.timers.Tick();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(f.timers.GetPeriod(), 40);
}

TEST(FunctionInvokeAction, OpensALiteralOrAStringObject) {
    struct Case {
        const char* url;
        bool loads;
        const char* opened; // null: nothing connected
    };
    // Text in single quotes is a literal, and anything else is the id of a string object. An empty
    // literal is accepted but opens nothing, while a lone quote and an unknown id fail the load.
    const Case cases[] = {
        {"'https://example.org/a b'", true, "https://example.org/a b"},
        {"site", true, "https://example.net"},
        {"''", true, nullptr},
        {"'", false, nullptr},
        {"gone", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        // The attribute is delimited by double quotes because the values under test contain single
        // quotes themselves.
        EXPECT_EQ(Load(f, factory,
                       std::string("<STRING id='site' default='https://example.net'/>"
                                   "<FUNCTION_INVOKE_ACTION id='open' function='OpenUrl' "
                                   "arg_url=\"") +
                           c.url + "\"/>"),
                  c.loads);
        // The action has to exist in every case, also when its argument could not be resolved and
        // the load failed.
        auto* action = dynamic_cast<DataModel::Objects::CAction*>(
            Find<DataModel::Objects::IConstAction>(f.model, "open"));
        ASSERT_NE(action, nullptr);
        auto* command = dynamic_cast<COpenUrlFunctionWrapperCommand*>(action->GetTarget());
        ASSERT_NE(command, nullptr);
        if (!c.opened) {
            // Nothing to open: no string, or an empty text.
            const DataModel::IConstCaptureString* source = command->GetUrlSource();
            EXPECT_TRUE(!source ||
                        System::BuildShellOpenCommand(source->GetValue(), nullptr).empty());
            continue;
        }
        ASSERT_NE(command->GetUrlSource(), nullptr);
        // The test builds the open command itself from the command's source string, so nothing is
        // launched. The address has to be one single argument, and "a b" with its space must not
        // be split in two.
        const std::vector<std::string> program =
            System::BuildShellOpenCommand(command->GetUrlSource()->GetValue(), nullptr);
        ASSERT_EQ(program.size(), 2u);
        EXPECT_EQ(program[1], c.opened);
    }
}

TEST(FunctionInvokeAction, RefusesUnknownFunctionsAndMissingFields) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // Function names are case-sensitive, so 'openurl' is refused. No object x exists either, but
    // the expected list has no message about it, because these elements are rejected before their
    // argument is looked up.
    EXPECT_FALSE(Load(f, factory,
                      "<FUNCTION_INVOKE_ACTION id='a' function='openurl' arg_url='x'/>"
                      "<FUNCTION_INVOKE_ACTION id='b' arg_url='x'/>"
                      "<FUNCTION_INVOKE_ACTION id='c' function='OpenUrl'/>"
                      "<FUNCTION_INVOKE_ACTION function='OpenUrl' arg_url='x'/>"));
    EXPECT_EQ(f.Messages(0),
              (std::vector<std::string>{"openurl: unkown function",
                                        "Cannot create action, 'function' field is empty.",
                                        "Cannot create action, 'arg_url' field is empty.",
                                        "Cannot create action, id field is empty.",
                                        "Fatal error: model parsing failed"}));
    // An element refused for its fields leaves no object behind, unlike an action whose argument
    // merely fails to resolve.
    for (const char* id : {"a", "b", "c"})
        EXPECT_EQ(f.model.GetObjects().GetObject(id), nullptr) << id;
}
