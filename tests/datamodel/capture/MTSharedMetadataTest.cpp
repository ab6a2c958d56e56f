#include "datamodel/capture/MTSharedMetadata.h"

#include "core/runtime/DynamicPropertyValueLoader.h"
#include "core/runtime/ObjectsFactory.h"
#include "core/text/ConstValueIterator.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "datamodel/capture/MetadataItems.h"
#include "datamodel/info/ObjectInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Tovik::DataModel::Objects {
namespace {

template <class I>
I* Create(Runtime::INamedObjectsFactory& set, const char* name) {
    return static_cast<I*>(set.CreateObject(name, Runtime::TTypeInfoTraits<I>::GUID));
}

std::vector<std::string> Names(Runtime::INamedObjectsFactory& factory) {
    std::vector<std::string> names;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> it(factory.CreateNamesIterator());
    if (it)
        for (it->First(); !it->IsEnd(); it->Next())
            names.push_back(it->GetValue());
    return names;
}

TEST(MTSharedMetadata, TheReadOnlyLockedItemIsOnAndCannotBeChanged) {
    CMTSharedMetadata set;
    set.AddLockedParam();
    auto* locked = Create<IConstCaptureParam>(set, "locked");
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->GetValue(), 1.0);
    EXPECT_STREQ(locked->GetInfo().GetName(), "Locked");
    EXPECT_STREQ(locked->GetInfo().GetComment(), "Item is Locked when loading presets");
    EXPECT_EQ(locked->GetInfo().GetType(), 0);
    EXPECT_TRUE(set.DestroyObject(locked, Runtime::TTypeInfoTraits<IConstCaptureParam>::GUID));
    EXPECT_EQ(Create<ICaptureParam>(set, "locked"), nullptr);
    EXPECT_EQ(Create<IConstCaptureString>(set, "locked"), nullptr);
    EXPECT_EQ(Create<IConstCaptureParam>(set, "persistent"), nullptr);
}

TEST(MTSharedMetadata, AClonedSetHoldsItsOwnCurrentValues) {
    CMTSharedMetadata set;
    set.AddLockedParam(false);
    auto* locked = Create<ICaptureParam>(set, "locked");
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->GetValue(), 0.0);
    EXPECT_STREQ(locked->GetInfo().GetComment(), "If true, item is Locked when loading presets");
    locked->SetValue(1.0);

    std::unique_ptr<Runtime::IClonableNamedObjectsFactory> clone(set.Clone());
    auto* copy = Create<ICaptureParam>(*clone, "locked");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetValue(), 1.0);
    copy->SetValue(0.0);
    EXPECT_EQ(locked->GetValue(), 1.0);
}

TEST(MTSharedMetadata, TheFrameworksItemsCarryTheirDescriptions) {
    CMTSharedMetadata set;
    set.AddMaxSlopeParam(1000.0);
    set.AddPersistenceContext("Preset;Undo");
    set.AddLockContext("Preset");
    auto* slope = Create<IConstCaptureParam>(set, "max_slope");
    ASSERT_NE(slope, nullptr);
    EXPECT_EQ(slope->GetValue(), 1000.0);
    EXPECT_EQ(slope->GetInfo().GetMin(), 0.0);
    EXPECT_EQ(slope->GetInfo().GetMax(), 1000.0);
    Core::CCharString text;
    EXPECT_TRUE(ReadMetadataText(&set, "persistence_context", text));
    EXPECT_EQ(text, "Preset;Undo");
    EXPECT_EQ(Create<ICaptureString>(set, "persistence_context"), nullptr);
    auto* lockContext = Create<ICaptureString>(set, "lock_context");
    ASSERT_NE(lockContext, nullptr);
    EXPECT_STREQ(lockContext->GetInfo().GetName(), "Lock Context");
}

TEST(MTSharedMetadata, ATakenNameKeepsTheFirstEntryAndAddsNothing) {
    CMTSharedMetadata set;
    EXPECT_NE(set.AddConstParam("x", CParamInfo(2, 0, 10, 3)), nullptr);
    EXPECT_EQ(set.AddParam("x", CParamInfo(2, 0, 10, 7)), nullptr);
    EXPECT_EQ(Create<IConstCaptureParam>(set, "x")->GetValue(), 3.0);
    EXPECT_EQ(Create<ICaptureParam>(set, "x"), nullptr);
}

// Lists one name and makes a number under it.
class COneName : public Runtime::IClonableNamedObjectsFactory {
public:
    void* CreateObject(const char* name, const char* guid) override {
        if (Core::StringUtils::AreEqual(name, "locked") &&
            Core::StringUtils::AreEqual(guid, Runtime::TTypeInfoTraits<IConstCaptureParam>::GUID))
            return static_cast<IConstCaptureParam*>(new CMTCaptureParam(CParamInfo(2, 0, 9, 9)));
        return nullptr;
    }
    bool DestroyObject(void* object, const char* guid) override {
        if (!Core::StringUtils::AreEqual(guid, Runtime::TTypeInfoTraits<IConstCaptureParam>::GUID))
            return false;
        delete static_cast<IConstCaptureParam*>(object);
        return true;
    }
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() override {
        return m_names.CreateNamesIterator();
    }
    IClonableNamedObjectsFactory* Clone() const override { return new COneName; }

    COneName() { m_names.AddObject("extra", new Runtime::CDynamicObject, true); }

private:
    Runtime::CDynamicObjectsDictionary m_names;
};

TEST(MTSharedMetadata, ExtraFactoriesAnswerFirstAndListAfterTheEntries) {
    CMTSharedMetadata set;
    set.AddLockedParam();
    set.AddLockContext("Preset");
    EXPECT_EQ(Names(set).size(), 2u);

    set.AddFactory(COneName());
    const std::vector<std::string> names = Names(set);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names.back(), "extra");
    double value = 0.0;
    EXPECT_TRUE(ReadMetadataNumber(&set, "locked", value));
    EXPECT_EQ(value, 9.0);
    std::unique_ptr<Runtime::IClonableNamedObjectsFactory> clone(set.Clone());
    EXPECT_TRUE(ReadMetadataNumber(clone.get(), "locked", value));
    EXPECT_EQ(value, 9.0);
}

TEST(MTSharedMetadata, ADescriptionKeepsAWorkingCopyOfTheSet) {
    CMTSharedMetadata metadata;
    metadata.AddLockedParam();
    CObjectInfo info("Bypass");
    info.SetObjectsFactory(&metadata);
    double locked = 0.0;
    EXPECT_TRUE(ReadMetadataNumber(info.GetObjectsFactory(), "locked", locked));
    EXPECT_EQ(locked, 1.0);
}

} // namespace
} // namespace Tovik::DataModel::Objects
