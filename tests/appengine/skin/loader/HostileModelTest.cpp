#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/ResetCommand.h"
#include "core/text/ConstValueIterator.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "datamodel/capture/persistence/ModelState.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;

namespace {

bool HasMessage(const std::vector<std::string>& messages, const std::string& part) {
    for (const std::string& message : messages)
        if (message.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace

// Model documents whose objects would reach themselves: each cycle is refused with an error
// when the model is linked, and whatever was built walks, resets, stores its state and goes
// (under the sanitizers) in bounded time.
TEST(HostileModel, CyclesAreRefusedWhenLinked) {
    const std::string groupError = "' holds this group and is left out";
    struct Case {
        std::string body;
        std::string error; // a part of the expected error ("" for none)
    };
    const Case cases[] = {
        // Groups that would hold each other: two patterns, a pattern and a name below a group,
        // a single id linked before a pattern, a chain closed by a pattern.
        {"<PARAM id='p'/><GROUP id='g1' object_ids='*' persistent='true'/>"
         "<GROUP id='g2' object_ids='*' persistent='true'/>",
         "Group 'g2': 'g1" + groupError},
        {"<GROUP id='g' object_ids='h.*;h' persistent='true'/>"
         "<GROUP id='h' object_ids='g.*;g' persistent='true'/>",
         "Cannot add group 'g' to group 'h' that it contains."},
        {"<GROUP id='a' object_ids='b' persistent='true'/>"
         "<GROUP id='b' object_ids='*' persistent='true'/>",
         "Group 'b': 'a" + groupError},
        {"<GROUP id='a' object_ids='b'/><GROUP id='b' object_ids='c'/>"
         "<GROUP id='c' object_ids='a*'/>",
         "Group 'c': 'a" + groupError},
        // Selectors of themselves, directly and through another.
        {"<PARAM id='p'/><PARAM_SELECTOR id='s' param_ids='p;s'/>",
         "Cannot add 's' to selector 's': it is the selector or selects it."},
        {"<PARAM id='p'/><CONST_PARAM_SELECTOR id='s1' param_ids='s2;p'/>"
         "<CONST_PARAM_SELECTOR id='s2' param_ids='p;s1'/>",
         "Cannot add 's1' to selector 's2': it is the selector or selects it."},
        {"<STRING id='t'/><STRING_SELECTOR id='s1' string_ids='s2'/>"
         "<STRING_SELECTOR id='s2' string_ids='t;s1'/>",
         "Cannot add 's1' to selector 's2'"},
        // Formulas that read themselves, directly or through other formula objects.
        {"<FORMULA_PARAM id='f' formula='f+1'/>",
         "Cannot read 'f' in a formula: it reads the formula's own object."},
        {"<FORMULA_CURVE id='c' formula='c(x)+1'/>", "Cannot read 'c' in a formula"},
        {"<FORMULA_CURVE id='c1' formula='c2(x)'/><FORMULA_SURFACE id='s' formula='c1(x)*y'/>"
         "<FORMULA_CURVE id='c2' formula='s(x,x)'/>",
         "in a formula: it reads the formula's own object."},
        // Objects defined twice around groups and selectors: the model goes cleanly.
        {"<PARAM id='p'/><STRING id='t'/><GROUP id='g' object_ids='p;t' persistent='true'/>"
         "<PARAM id='p'/><STRING id='t'/><GROUP id='h' object_ids='*' persistent='true'/>"
         "<PARAM_SELECTOR id='s' param_ids='p'/><STRING_SELECTOR id='u' string_ids='t'/>"
         "<PARAM id='p'/><GROUP id='g' object_ids='p'/><STRING id='t'/>",
         "this object identifier already exists"},
        // A group refused because its id is taken gets no members: nothing would let it go of
        // them before they are deleted.
        {"<STRING id='t'/><PARAM id='p'/><PARAM id='g'/><GROUP id='g' object_ids='p;t;*'/>"
         "<PARAM_SELECTOR id='g' param_ids='p'/>",
         "'g' : this object identifier already exists"},
    };
    for (const Case& c : cases) {
        const auto start = Tovik::Testing::ThreadTime();
        {
            CLoaderFixture f;
            CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
            Load(f, factory, c.body);
            if (!c.error.empty()) {
                EXPECT_TRUE(HasMessage(f.Messages(0), c.error))
                    << c.body << "\n"
                    << ::testing::PrintToString(f.log.messages);
            }
            for (const char* id : {"g", "h", "g1", "g2", "a", "b", "c", "x"})
                if (Runtime::IDynamicObject* group = f.model.GetObjects().GetObject(id))
                    ResetObject(*group);
            CModelState state;
            EXPECT_TRUE(f.model.GetState(state, nullptr, false));
        }
        EXPECT_LT(Tovik::Testing::ThreadTime() - start, std::chrono::seconds(5)) << c.body;
    }
}

// A MODEL's refresh periods below 1 ms would spin the timers of the objects they reach: they
// are ignored, with a warning naming the attribute.
TEST(HostileModel, RefreshPeriodsBelowOneMillisecondAreIgnored) {
    for (const char* period : {"0", "-5", "nope"}) {
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        const std::string document = std::string("<MODEL refresh_time_ms='") + period +
                                     "' alive_refresh_time='" + period + "'/>";
        EXPECT_TRUE(factory.ParseModel(f.documents.Write("m.xml", document).c_str(), false));
        EXPECT_TRUE(HasMessage(f.Messages(1), std::string("refresh_time_ms: refresh period '") +
                                                  period + "' is not 1 ms or more, ignored"))
            << ::testing::PrintToString(f.log.messages);
    }
}

namespace {

// The longest chain of groups from the object down (the object counted when it is a group).
int ChainBelow(Runtime::IDynamicObject& object) {
    auto* group = Runtime::QueryInterface<DataModel::IConstObjectsGroup>(object);
    if (!group)
        return 0;
    int below = 0;
    const Runtime::IConstDynamicObjectsDictionary& members = group->GetObjects();
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        members.CreateNamesIterator());
    for (names->First(); !names->IsEnd(); names->Next())
        below = std::max(below, ChainBelow(*members.GetObject(names->GetValue())));
    return 1 + below;
}

} // namespace

// Collection items count their groups with the model's: a pattern of one item that takes another
// item's group (of another collection, built after it) makes a chain that the later links would
// pass the bound with, and they are left out.
TEST(HostileModel, GroupsOfCollectionItemsNestNoDeeperThanAStateKeeps) {
    constexpr int kBound = DataModel::kMaxGroupNesting;
    constexpr int kHalf = kBound / 2 + 1; // two chains of it pass the bound
    const auto chain = [](const std::string& bottom) {
        std::string made = "<GROUP id='$item_id$.g0' object_ids='" + bottom + "'/>";
        for (int k = 1; k < kHalf; ++k)
            made += "<GROUP id='$item_id$.g" + std::to_string(k) + "' object_ids='$item_id$.g" +
                    std::to_string(k - 1) + "'/>";
        return made;
    };
    const std::string body =
        "<PARAM id='p'/><COLLECTION id='A' count='2'>" + chain("B*.g" + std::to_string(kHalf - 1)) +
        "</COLLECTION><COLLECTION id='B' count='2'>" + chain("p") + "</COLLECTION>";
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    EXPECT_TRUE(Load(f, factory, body));
    int deepest = 0;
    for (const char* item : {"A[0]", "A[1]", "B[0]", "B[1]"})
        for (int k = 0; k < kHalf; ++k)
            if (Runtime::IDynamicObject* object = f.model.GetObjects().GetObject(
                    (std::string(item) + ".g" + std::to_string(k)).c_str()))
                deepest = std::max(deepest, ChainBelow(*object));
    EXPECT_GT(deepest, kHalf) << "the items' groups never met";
    EXPECT_LE(deepest, kBound);
}

// Groups nest no deeper than a stored state keeps, whatever order declares them and whether a
// name or a pattern links them: the link that would pass the bound is left out with one warning
// naming the group and the bound, the rest of the chain is kept, and the model loads.
TEST(HostileModel, GroupsNestNoDeeperThanAStateKeeps) {
    constexpr int kBound = DataModel::kMaxGroupNesting;
    const auto link = [](int k) {
        return "<GROUP id='g" + std::to_string(k) + "' object_ids='" +
               (k == 0 ? std::string("p") : "g" + std::to_string(k - 1)) + "'/>";
    };
    std::string topDown = "<PARAM id='p'/>";
    std::string bottomUp = "<PARAM id='p'/>";
    for (int k = 0; k < 3 * kBound; ++k) {
        topDown += link(3 * kBound - 1 - k);
        bottomUp += link(k);
    }
    std::string pattern = "<PARAM id='p'/>";
    for (int k = 0; k < kBound; ++k)
        pattern += link(k);
    pattern += "<GROUP id='w' object_ids='g*'/>";
    struct Case {
        const char* label;
        std::string body;
        std::string warned; // the group named in the warning
    };
    const Case cases[] = {
        {"declared from the top", topDown, "Group 'g" + std::to_string(2 * kBound)},
        {"declared from the bottom", bottomUp, "Group 'g" + std::to_string(kBound)},
        {"reached through a pattern", pattern, "Group 'w': groups nest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        EXPECT_TRUE(Load(f, factory, c.body));
        const std::string bound = "groups nest at most " + std::to_string(kBound) + " deep";
        int warnings = 0;
        for (const std::string& message : f.Messages(1))
            warnings += message.find(bound) != std::string::npos ? 1 : 0;
        EXPECT_EQ(warnings, 1) << ::testing::PrintToString(f.log.messages);
        EXPECT_TRUE(HasMessage(f.Messages(1), c.warned))
            << ::testing::PrintToString(f.log.messages);
        int deepest = 0;
        for (const char* id : {"g0", "w"})
            if (Runtime::IDynamicObject* object = f.model.GetObjects().GetObject(id))
                deepest = std::max(deepest, ChainBelow(*object));
        for (int k = 0; k < 3 * kBound; ++k)
            if (Runtime::IDynamicObject* object =
                    f.model.GetObjects().GetObject(("g" + std::to_string(k)).c_str()))
                deepest = std::max(deepest, ChainBelow(*object));
        EXPECT_EQ(deepest, kBound); // cut at the bound, not before
    }
}
