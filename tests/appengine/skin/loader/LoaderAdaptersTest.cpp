/*
 * Checks the loader's adapters for ownership and for live access to what they wrap. One test
 * counts deletions while commands and a model take objects over. The other publishes a switch as a
 * parameter and writes through it.
 */
#include "appengine/skin/loader/LoaderAdapters.h"

#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/ValueWrapperFactories.h"
#include "core/Enable.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/info/ParamInfo.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;

TEST(LoaderAdapters, ArgumentsAndHandedOverObjectsAreDeletedByTheirOwner) {
    struct CCounted {
        explicit CCounted(int& deleted)
            : deleted(deleted) {}
        virtual ~CCounted() { ++deleted; }
        int& deleted;
    };
    struct CTarget {
        void Take(CCounted* counted) { taken = counted; }
        CCounted* taken = nullptr;
    };
    int deleted = 0;
    CTarget target;
    auto* kept = new CCounted(deleted);
    // The borrowing command must come first: it leaves kept alive for the second, whose deletion
    // of it brings deleted to 1. The other order would hand over a dead pointer.
    for (const int owned : {0, 1}) {
        std::unique_ptr<Core::ICommand> command(
            CreateArgCommandWrapper(&target, &CTarget::Take, kept, owned));
        command->Execute();
        EXPECT_EQ(target.taken, kept);
    }
    EXPECT_EQ(deleted, 1);

    CLoaderFixture f;
    AddOwnedObject(f.model, new CCounted(deleted));
    // A null object is accepted, and Clear then deletes just the one real object, giving 2.
    AddOwnedObject<CCounted>(f.model, nullptr);
    f.model.Clear();
    EXPECT_EQ(deleted, 2);
}

TEST(LoaderAdapters, PublishedSwitchesCarryTheGivenDescription) {
    Core::CEnable enable;
    const DataModel::Objects::CParamInfo info(0, 0, 1, 1, "Bypass");
    std::unique_ptr<DataModel::ICaptureParam> param(CreateEnabledParam(enable, info));
    EXPECT_STREQ(param->GetInfo().GetName(), "Bypass");
    EXPECT_EQ(param->GetInfo().GetMax(), 1.0);
    EXPECT_EQ(param->GetValue(), 1.0);
    // The parameter writes through to the switch, so enable must outlive it.
    param->SetValue(0.0);
    EXPECT_FALSE(enable.IsEnabled());
}
