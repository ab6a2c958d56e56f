// A model's own objects removed from it (an animator, a selector, a recorder): each is
// disconnected and leaves the model's lists, its sub-objects leave the dictionary, and its name
// can be published again. AddressSanitizer checks that driving what is left, unlinking and
// clearing the model reach nothing that went.

#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "core/text/ConstValueIterator.h"
#include "datamodel/capture/CaptureParam.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;

namespace {

std::vector<std::string> NamesUnder(ISkinModel& model, const std::string& name) {
    std::vector<std::string> found;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        model.GetObjects().CreateNamesIterator());
    for (names->First(); !names->IsEnd(); names->Next()) {
        const std::string entry = names->GetValue();
        if (entry == name || entry.rfind(name + ".", 0) == 0)
            found.push_back(entry);
    }
    return found;
}

} // namespace

TEST(RemovedOwnObjects, GoWithTheirSubObjectsAndStopDrivingTheirTargets) {
    struct Case {
        const char* body;
        const char* removed;
        // Drives the removed object, held from before its removal, and checks it reaches
        // nothing any more.
        std::function<void(CLoaderFixture&, DataModel::ICaptureParam*)> after;
    };
    const auto param = [](CLoaderFixture& f, const char* name) {
        return Find<DataModel::ICaptureParam>(f.model, name);
    };
    const Case cases[] = {
        {"<PARAM id='p' max='1'/>"
         "<PARAM_ANIMATOR id='anim' param_id='p' enabled='0' refresh_time_ms='5'/>",
         "anim",
         [&](CLoaderFixture& f, DataModel::ICaptureParam* removed) {
             removed->SetValue(1.0);
             EXPECT_EQ(param(f, "p")->GetValue(), 0.0);
         }},
        {"<PARAM id='a' max='10' default='1'/><PARAM id='b' max='10' default='2'/>"
         "<PARAM_SELECTOR id='sel' param_ids='a;b' selected_index.max='1'/>",
         "sel",
         [&](CLoaderFixture& f, DataModel::ICaptureParam* removed) {
             removed->SetValue(7.0);
             EXPECT_EQ(param(f, "a")->GetValue(), 1.0);
             EXPECT_EQ(param(f, "b")->GetValue(), 2.0);
         }},
        {"<PARAM id='p' max='1'/>"
         "<CURVE_FROM_PARAM_OVER_TIME id='rec' param_id='p' duration_ms='100'/>",
         "rec",
         [&](CLoaderFixture& f, DataModel::ICaptureParam*) {
             param(f, "p")->SetValue(0.5);
             f.timers.Tick();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        ASSERT_TRUE(Load(f, factory, c.body));
        // The selector's index selects a target, so that it has one to let go of.
        if (auto* index = param(f, "sel.selected_index"))
            index->SetValue(0);
        ASSERT_GT(NamesUnder(f.model, c.removed).size(), 1u);
        // The object stays the model's (until it is cleared) after its entry went.
        auto* object = param(f, c.removed);

        EXPECT_TRUE(f.model.RemoveObject(c.removed));
        EXPECT_EQ(NamesUnder(f.model, c.removed), std::vector<std::string>{});
        c.after(f, object);

        // The name and its sub-objects can be published again.
        EXPECT_TRUE(
            f.model.AddParam(c.removed, new DataModel::Objects::CCaptureParam(), nullptr, true));
        EXPECT_GT(NamesUnder(f.model, c.removed).size(), 1u);
        f.model.SetEnabled(false);
        f.model.SetEnabled(true);
        f.model.Unlink();
        f.model.Clear();
    }
}
