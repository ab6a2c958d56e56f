/*
 * Loads the selector elements, which pick one of several listed candidates by an index, and checks
 * the objects they leave in the model. A selector with id "s" is joined by "s.selected_index",
 * which chooses the candidate, and "s.is_target_valid", which tells whether the choice hits one.
 * Tests write the index and then read the selector or the validity to see the effect. The
 * remaining tests cover unresolved candidates, missing fields, the interface each kind is found
 * under, and selectors that nothing requires.
 */
#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "datamodel/capture/TestValues.h"
#include "datamodel/info/ParamInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;

namespace {

// The defaults 1, 2 and 3 differ, so the value read through a selector tells which parameter is
// selected.
const char* kThreeParams = "<PARAM id='a' max='10' default='1'/><PARAM id='b' max='10' "
                           "default='2'/><PARAM id='c' max='10' default='3'/>";

} // namespace

TEST(SelectorElements, IndexRangeFollowsTheCandidatesAndSelectsTheirValues) {
    for (const char* tag : {"PARAM_SELECTOR", "CONST_PARAM_SELECTOR"}) {
        SCOPED_TRACE(tag);
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        // The document's limits 7 and -5 are overridden, while its name is kept. The range follows
        // the candidate list: -1 for no selection up to 2 for the last of three.
        ASSERT_TRUE(Load(f, factory,
                         std::string(kThreeParams) + "<" + tag +
                             " id='s' param_ids='a;b;c' selected_index.max='7' "
                             "selected_index.min='-5' selected_index.name='Pick'/>"));
        auto* selected = Find<DataModel::IConstCaptureParam>(f.model, "s");
        auto* index = Find<DataModel::ICaptureParam>(f.model, "s.selected_index");
        // Both pointers are dereferenced below, so a failed lookup has to end the test here.
        ASSERT_NE(selected, nullptr);
        ASSERT_NE(index, nullptr);
        const auto& info = index->GetInfo();
        EXPECT_EQ(info.GetMin(), -1);
        EXPECT_EQ(info.GetMax(), 2);
        EXPECT_EQ(info.GetDefault(), 0);
        EXPECT_EQ(info.GetType(), 1);
        EXPECT_STREQ(info.GetName(), "Pick");
        // The default of the index describes it only: nothing is selected yet.
        EXPECT_EQ(index->GetValue(), -1);
        // The fraction is cut off, not rounded: 1.9 becomes index 1, which is "b" with the value
        // 2.
        index->SetValue(1.9);
        EXPECT_EQ(index->GetValue(), 1);
        EXPECT_EQ(selected->GetValue(), 2);
    }
}

TEST(SelectorElements, EmptyFieldFailsTheLinkOrIsSkippedWithWeakLinks) {
    struct Case {
        const char* element;
        bool loads;
    };
    // For CONST_PARAM_SELECTOR weak_link='true' tolerates an empty field as well as an id that
    // does not exist. PARAM_SELECTOR reports the empty field in spite of the attribute.
    const Case cases[] = {
        {"<CONST_PARAM_SELECTOR id='s' param_ids='a;;c'/>", false},
        {"<CONST_PARAM_SELECTOR id='s' param_ids='a;;c' weak_link='true'/>", true},
        {"<CONST_PARAM_SELECTOR id='s' param_ids='a;gone;c' weak_link='true'/>", true},
        {"<PARAM_SELECTOR id='s' param_ids='a;;c' weak_link='true'/>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        // A failed load still leaves the selector and its index in the model, so the checks below
        // apply to each row, whether it loads or not.
        EXPECT_EQ(Load(f, factory, std::string(kThreeParams) + c.element), c.loads);
        EXPECT_EQ(f.Messages(0).empty(), c.loads);
        auto* selected = Find<DataModel::IConstCaptureParam>(f.model, "s");
        auto* index = Find<DataModel::ICaptureParam>(f.model, "s.selected_index");
        ASSERT_NE(selected, nullptr);
        ASSERT_NE(index, nullptr);
        // The range counts the listed fields and not the attached targets: 'a;;c' has three
        // fields, so the maximum is 2 although only two parameters are attached.
        EXPECT_EQ(index->GetInfo().GetMax(), 2);
        // The missing candidate is not attached: the third id moves down to index 1.
        index->SetValue(1);
        EXPECT_EQ(selected->GetValue(), 3);
        // Index 2 is within the described range but has no target behind it, so the index keeps
        // the value and the selector reads as its default.
        index->SetValue(2);
        EXPECT_EQ(index->GetValue(), 2);
        EXPECT_EQ(selected->GetValue(), selected->GetInfo().GetDefault());
    }
}

TEST(SelectorElements, TargetValidityFollowsTheIndexParameter) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // As with the index, the document may name the validity parameter but not change its range:
    // max='5' ends up as 1.
    ASSERT_TRUE(Load(f, factory,
                     std::string(kThreeParams) +
                         "<CONST_PARAM_SELECTOR id='s' param_ids='a;b' "
                         "is_target_valid.name='Valid' is_target_valid.max='5'/>"));
    auto* index = Find<DataModel::ICaptureParam>(f.model, "s.selected_index");
    auto* valid = Find<DataModel::IConstCaptureParam>(f.model, "s.is_target_valid");
    ASSERT_NE(index, nullptr);
    ASSERT_NE(valid, nullptr);
    EXPECT_STREQ(valid->GetInfo().GetName(), "Valid");
    EXPECT_EQ(valid->GetInfo().GetMax(), 1);
    EXPECT_EQ(valid->GetInfo().GetType(), 0);
    int heard = 0;
    Tovik::Testing::CListener listener(valid->GetValueChangedEvent(), [&] { ++heard; });
    // The index starts at -1, so no target is valid before the first write.
    EXPECT_EQ(valid->GetValue(), 0);
    index->SetValue(1);
    EXPECT_EQ(valid->GetValue(), 1);
    EXPECT_EQ(heard, 1);
    // With two candidates the last index is 1, so 2 points one past the end and makes the target
    // invalid again.
    index->SetValue(2);
    EXPECT_EQ(valid->GetValue(), 0);
    EXPECT_EQ(heard, 2);
}

TEST(SelectorElements, EachKindJoinsTheModelAsItsInterface) {
    struct Case {
        const char* element;
        // Find is a template on the interface type, so each row brings its own lookup; the lambdas
        // capture nothing and therefore convert to this plain function pointer.
        bool (*found)(ISkinModel&);
    };
    const Case cases[] = {
        {"<PARAM_SELECTOR id='s' param_ids='a'/>",
         [](ISkinModel& m) {
             return Find<DataModel::ICaptureParam>(m, "s") != nullptr;
         }},
        {"<CONST_STRING_SELECTOR id='s' string_ids='t'/>",
         [](ISkinModel& m) {
             return Find<DataModel::IConstCaptureString>(m, "s") != nullptr;
         }},
        {"<STRING_SELECTOR id='s' string_ids='t'/>",
         [](ISkinModel& m) {
             return Find<DataModel::ICaptureString>(m, "s") != nullptr;
         }},
        {"<CONST_PROPERTY_SELECTOR id='s' object_ids='p'/>",
         [](ISkinModel& m) {
             return Find<DataModel::IConstCaptureCustomProperty>(m, "s") != nullptr;
         }},
        {"<PROPERTY_SELECTOR id='s' object_ids='p'/>",
         [](ISkinModel& m) {
             return Find<DataModel::ICaptureCustomProperty>(m, "s") != nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        // The document holds one parameter, one string and one property, so the candidate named in
        // each row can be resolved.
        EXPECT_TRUE(Load(f, factory,
                         std::string("<PARAM id='a'/><STRING id='t' default='x'/><PROPERTY "
                                     "id='p'/>") +
                             c.element));
        EXPECT_TRUE(c.found(f.model));
        EXPECT_EQ(f.Messages(0), std::vector<std::string>());
    }
}

TEST(SelectorElements, MissingFieldsAreReportedPerKind) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // Each element gives one message, in document order. An empty id counts as missing, and the id
    // is checked first: STRING_SELECTOR lacks both fields here but only its id is reported. The
    // const and the writable kind share their wording, and the closing message belongs to the load
    // as a whole.
    EXPECT_FALSE(Load(f, factory,
                      "<CONST_PARAM_SELECTOR param_ids='a'/><PARAM_SELECTOR id='p'/>"
                      "<STRING_SELECTOR id=''/><CONST_STRING_SELECTOR id='s' string_ids=''/>"
                      "<PROPERTY_SELECTOR/><CONST_PROPERTY_SELECTOR id='c'/>"));
    EXPECT_EQ(f.Messages(0),
              (std::vector<std::string>{"Cannot create param selector, id field is empty.",
                                        "Cannot create param selector, param_ids field is empty.",
                                        "Cannot create string selector, id field is empty.",
                                        "Cannot create string selector, string_ids field is empty.",
                                        "Cannot create property selector, id field is empty.",
                                        "Cannot create property selector, object_ids field is "
                                        "empty.",
                                        "Fatal error: model parsing failed"}));
    // A selector without candidates stays in the model.
    EXPECT_NE(Find<DataModel::ICaptureParam>(f.model, "p"), nullptr);
}

TEST(SelectorElements, UnrequiredSelectorCreatesNothing) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // Nothing refers to "s" and it is neither persistent nor exposed, so it is not built. Its
    // candidates are then not resolved, which is why the unknown id "missing" goes unreported.
    ASSERT_TRUE(Load(f, factory,
                     "<PARAM id='a' persistent='true'/>"
                     "<CONST_PARAM_SELECTOR id='s' param_ids='a;missing'/>",
                     true));
    EXPECT_EQ(f.model.GetObjects().GetObject("s"), nullptr);
    // The index parameter is left out together with its selector.
    EXPECT_EQ(f.model.GetObjects().GetObject("s.selected_index"), nullptr);
    EXPECT_EQ(f.Messages(0), std::vector<std::string>());
}
