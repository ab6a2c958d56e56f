// The sequence action: the listed actions run in order, missing ones are reported and skipped,
// and a sequence that reaches itself again does not recurse.

#include "appengine/actions/SequenceAction.h"

#include "ActionTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace Tovik::Testing {
namespace {

using AppEngine::ModelActions::CSequenceActionFactory;

// Appends its letter to a shared trace each time it runs.
class CTraceCommand : public Core::ICommand {
public:
    CTraceCommand(std::string& trace, char letter)
        : m_trace(trace)
        , m_letter(letter) {}
    void Execute() override { m_trace += m_letter; }

private:
    std::string& m_trace;
    char m_letter;
};

struct CSequenceFixture : ::testing::Test {
    CSequenceFixture() {
        model.AddAction("a", &a);
        model.AddAction("b", &b);
        model.AddString("text", "not an action");
    }

    std::string trace;
    CTraceCommand a{trace, 'a'};
    CTraceCommand b{trace, 'b'};
    CTestAppModel model;
    CSequenceActionFactory factory;
};

TEST_F(CSequenceFixture, RunsEveryFoundActionInListOrderAndReportsTheOthers) {
    // A repeated id runs twice; a trailing ';' adds an empty id, which is not found.
    auto sequence = CreateAndLink(
        factory, MakeAttributes({{"id", "seq"}, {"action_ids", "a;b;zz;a;text;"}}), model);
    ASSERT_TRUE(sequence.action);
    EXPECT_FALSE(sequence.linked);
    EXPECT_EQ(model.LogText(), "zz: Unknown identifier (object does not exist).\n"
                               "text: Unknown action identifier (wrong object type).\n"
                               ": Unknown identifier (object does not exist).\n");
    sequence.action->Execute();
    EXPECT_EQ(trace, "aba");

    auto clean = CreateAndLink(factory, MakeAttributes({{"action_ids", "b;a"}}), model);
    EXPECT_TRUE(clean.linked);
    clean.action->Execute();
    EXPECT_EQ(trace, "ababa");

    // Unlinked, the sequence forgets its actions.
    sequence.action->Unlink();
    sequence.action->Execute();
    EXPECT_EQ(trace, "ababa");
    EXPECT_EQ(sequence.action->GetCompletionEvent(), nullptr);
}

TEST_F(CSequenceFixture, AnEmptyListMakesNoAction) {
    factory.SetMessageLog(&model.log);
    for (const char* ids : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
        auto attributes = ids ? MakeAttributes({{"action_ids", ids}}) : MakeAttributes({});
        EXPECT_EQ(factory.CreateAction(attributes), nullptr);
    }
    EXPECT_EQ(model.log.GetMessages().size(), 2u);
    EXPECT_STREQ(model.log.GetMessages()[0].text, "cannot create action: action_ids attribute "
                                                  "should be a valid list of actions identifiers");
    EXPECT_EQ(model.log.GetMessages()[0].type, 0);
}

TEST_F(CSequenceFixture, ASequenceThatReachesItselfSkipsTheNestedStart) {
    // "one" lists itself; "two" and "three" list each other.
    auto one =
        CreateAndLink(factory, MakeAttributes({{"id", "one"}, {"action_ids", "a;one;b"}}), model);
    auto two =
        CreateAndLink(factory, MakeAttributes({{"id", "two"}, {"action_ids", "a;three"}}), model);
    auto three =
        CreateAndLink(factory, MakeAttributes({{"id", "three"}, {"action_ids", "b;two;b"}}), model);
    // Published after the first links, as a later link pass would find them.
    model.AddAction("one", one.action.get());
    model.AddAction("two", two.action.get());
    model.AddAction("three", three.action.get());
    model.log.Clear();
    ASSERT_TRUE(one.action->Link(model) && two.action->Link(model) && three.action->Link(model));
    EXPECT_TRUE(model.LogText().empty());

    one.action->SetMessageLog(&model.log);
    one.action->Link(model);
    EXPECT_NE(model.LogText().find("one: a sequence cannot run itself"), std::string::npos);

    one.action->Execute();
    EXPECT_EQ(trace, "ab");
    trace.clear();
    two.action->Execute();
    EXPECT_EQ(trace, "abb");
    // Once finished, each runs again.
    trace.clear();
    three.action->Execute();
    EXPECT_EQ(trace, "bab");
}

} // namespace
} // namespace Tovik::Testing
