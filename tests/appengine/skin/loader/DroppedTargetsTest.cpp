// Holders of a model (links, recorders, computed values, formulas, selectors, triggers, groups,
// actions) whose link command resolved an end among the objects of another model published into
// it, as the items of a collection are: the other model's entries leave the dictionary, its
// objects are deleted, and each holder must have let go. AddressSanitizer checks that nothing
// reads the deleted objects while the holders are driven and when the model goes.

#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/model/EventConnectors.h"
#include "appengine/skin/model/ModelImport.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "datamodel/info/Action.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;

namespace {

// The parent model of CLoaderFixture and an item model whose objects are published into it.
struct CItemFixture : CLoaderFixture {
    CWatchingReader itemReader{&log};
    std::unique_ptr<CSkinModel> item =
        std::make_unique<CSkinModel>(&timers, &invoker, nullptr, &log);

    bool LoadItem(const std::string& body) {
        CSkinModelFactory factory(&log, &itemReader, item.get(), &model);
        return factory.ParseModel(
            documents.Write("item.xml", "<MODEL>" + body + "</MODEL>").c_str(), false);
    }
    // What a collection does to an item that goes: its entries leave the parent, then its
    // objects are deleted.
    void DropItem() {
        RemoveModelObjects(model, *item);
        item.reset();
    }
    DataModel::ICaptureParam& Param(const char* name) {
        auto* param = Find<DataModel::ICaptureParam>(model, name);
        EXPECT_NE(param, nullptr) << name;
        static DataModel::ICaptureParam* none = nullptr;
        return param ? *param : *none;
    }
    double Value(const char* name) {
        auto* param = Find<DataModel::IConstCaptureParam>(model, name);
        EXPECT_NE(param, nullptr) << name;
        return param ? param->GetValue() : -1.0;
    }
};

const char* const kItem = "<PARAM id='ip' max='1'/><STRING id='is' default='x'/>"
                          "<CURVE id='ic' y_max='7' y_default='3'/>";
const char* const kParent = "<PARAM id='a' max='1'/><PARAM id='b' max='1'/>"
                            "<CURVE id='c0' y_max='5' y_default='2'/><STRING id='s0'/>";

} // namespace

TEST(DroppedTargets, EveryHolderLetsGoOfTheObjectsOfAnItemThatGoes) {
    struct Case {
        const char* holder;
        // Run while the item is there: shows the holder reached the item's objects.
        std::function<void(CItemFixture&)> before;
        // Drives the holder once the item is gone, and checks what it does then.
        std::function<void(CItemFixture&)> after;
    };
    const auto nothing = [](CItemFixture&) {
    };
    const Case cases[] = {
        {"<PARAM_LINK from='ip' to='a'/>",
         [](CItemFixture& f) {
             f.Param("ip").SetValue(0.25);
             EXPECT_EQ(f.Value("a"), 0.25);
         },
         [](CItemFixture& f) {
             f.Param("a").SetValue(0.5);
         }},
        {"<PARAM_LINK from='a' to='ip'/>", nothing,
         [](CItemFixture& f) {
             f.Param("a").SetValue(0.5);
         }},
        {"<PARAM_MULTI_LINK from='ip;b' to='a'/>", nothing,
         [](CItemFixture& f) {
             f.Param("b").SetValue(0.75);
             EXPECT_EQ(f.Value("a"), 0.75);
         }},
        {"<PARAM_MULTI_LINK from='a' to='ip;b'/>", nothing,
         [](CItemFixture& f) {
             f.Param("a").SetValue(0.5);
             EXPECT_EQ(f.Value("b"), 0.5);
         }},
        {"<PARAM_CONNECTION id1='a' id2='ip'/>", nothing,
         [](CItemFixture& f) {
             f.Param("a").SetValue(0.5);
         }},
        {"<PARAM_ANIMATED_LINK from='a' to='ip' duration_ms='100'/>", nothing,
         [](CItemFixture& f) {
             f.Param("a").SetValue(0.5);
             f.timers.Tick();
         }},
        {"<PARAM_ANIMATOR id='anim' param_id='ip' duration_ms='100'/>", nothing,
         [](CItemFixture& f) {
             f.Param("anim").SetValue(0.5);
             f.timers.Tick();
         }},
        {"<CURVE_FROM_PARAM_OVER_TIME id='rec' param_id='ip'/>", nothing,
         [](CItemFixture& f) {
             f.timers.Tick();
         }},
        {"<CURVE_VALUE_PARAM id='v' curve_id='ic' x_param_id='a'/>",
         [](CItemFixture& f) { EXPECT_EQ(f.Value("v"), 3.0); },
         [](CItemFixture& f) {
             f.Param("a").SetValue(0.5);
             f.Value("v");
         }},
        {"<CURVE_VALUE_PARAM id='v' curve_id='c0' x_param_id='ip'/>", nothing,
         [](CItemFixture& f) {
             EXPECT_EQ(f.Value("v"), 2.0);
         }},
        {"<FORMULA_PARAM id='f' formula='ip+b' max='2'/>",
         [](CItemFixture& f) { f.Param("ip").SetValue(0.5); },
         [](CItemFixture& f) {
             // The dropped source's last value stays in the formula.
             f.Param("b").SetValue(0.25);
             EXPECT_EQ(f.Value("f"), 0.75);
         }},
        {"<PARAM_SELECTOR id='sel' param_ids='ip;b'/>",
         [](CItemFixture& f) {
             f.Param("sel.selected_index").SetValue(0);
             f.Param("ip").SetValue(0.5);
             EXPECT_EQ(f.Value("sel"), 0.5);
         },
         [](CItemFixture& f) {
             // A null target now: neutral reads, ignored writes, the index kept.
             EXPECT_EQ(f.Value("sel"), 0.0);
             f.Param("sel").SetValue(0.5);
             EXPECT_EQ(f.Value("sel.selected_index"), 0.0);
             f.Param("sel.selected_index").SetValue(1);
             f.Param("b").SetValue(0.25);
             EXPECT_EQ(f.Value("sel"), 0.25);
         }},
        {"<ACTION_TRIGGER event_id='ip.value_changed' action_id='b.ResetValue'/>", nothing,
         nothing},
        {"<ACTION_TRIGGER event_id='a.value_changed' action_id='ip.ResetValue'/>", nothing,
         [](CItemFixture& f) {
             f.Param("a").SetValue(0.5);
         }},
        {"<ACTION_TRIGGER event_id='a.value_changed' action_id='b.ResetValue' "
         "condition_formula='ip'/>",
         [](CItemFixture& f) { f.Param("ip").SetValue(1); },
         [](CItemFixture& f) {
             f.Param("b").SetValue(0.5);
             f.Param("a").SetValue(0.5);
             EXPECT_EQ(f.Value("b"), 0.0);
         }},
        {"<GROUP id='g' object_ids='ip;b'/>",
         [](CItemFixture& f) {
             EXPECT_NE(Find<DataModel::IObjectsGroup>(f.model, "g")->GetObjects().GetObject("ip"),
                       nullptr);
         },
         [](CItemFixture& f) {
             auto* group = Find<DataModel::IObjectsGroup>(f.model, "g");
             EXPECT_EQ(group->GetObjects().GetObject("ip"), nullptr);
             EXPECT_NE(group->GetObjects().GetObject("b"), nullptr);
             group->BeginCapture();
             group->EndCapture();
         }},
        // A pattern entry follows the dictionary on its own.
        {"<GROUP id='g' object_ids='i*'/>", nothing,
         [](CItemFixture& f) {
             auto* group = Find<DataModel::IObjectsGroup>(f.model, "g");
             EXPECT_EQ(group->GetObjects().GetObject("ip"), nullptr);
             group->BeginCapture();
             group->EndCapture();
         }},
        {"<STRING_LINK from='is' to='s0'/><STRING_LINK from='s0' to='is'/>", nothing,
         [](CItemFixture& f) {
             Find<DataModel::ICaptureString>(f.model, "s0")->SetValue("y");
         }},
        {"<FUNCTION_INVOKE_ACTION id='open' function='OpenUrl' arg_url='is'/>",
         [](CItemFixture& f) {
             auto* action = dynamic_cast<DataModel::Objects::CAction*>(
                 Find<DataModel::Objects::IConstAction>(f.model, "open"));
             EXPECT_NE(
                 dynamic_cast<COpenUrlFunctionWrapperCommand&>(*action->GetTarget()).GetUrlSource(),
                 nullptr);
         },
         [](CItemFixture& f) {
             auto* action = dynamic_cast<DataModel::Objects::CAction*>(
                 Find<DataModel::Objects::IConstAction>(f.model, "open"));
             EXPECT_EQ(
                 dynamic_cast<COpenUrlFunctionWrapperCommand&>(*action->GetTarget()).GetUrlSource(),
                 nullptr);
         }},
        {"<SURFACE_FROM_CURVE_OVER_TIME id='rec' curve_id='ic'/>", nothing,
         [](CItemFixture& f) {
             f.timers.Tick();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        CItemFixture f;
        ASSERT_TRUE(f.LoadItem(kItem));
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        ASSERT_TRUE(Load(f, factory, std::string(kParent) + c.holder)) << f.log.messages.back();
        c.before(f);
        f.DropItem();
        EXPECT_EQ(f.model.GetObjects().GetObject("ip"), nullptr);
        c.after(f);
        // The parent goes last: every holder disconnects from what it still holds.
    }
}
