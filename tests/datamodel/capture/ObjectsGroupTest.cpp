#include "datamodel/capture/ObjectsGroup.h"

#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/capture/DataModelPersistencyPolicy.h"
#include "datamodel/capture/DynamicModelObjectFactory.h"
#include "datamodel/capture/ObjectsDictionaryPersistence.h"
#include "datamodel/capture/ObjectsGroupContentSerializer.h"
#include "datamodel/capture/TestValues.h"
#include "serialization/DataStreamAttribute.h"
#include "serialization/MemDataObject.h"
#include "support/IncrementalView.h"

#include "core/runtime/Iterator.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/text/ConstValueIterator.h"

#include <gtest/gtest.h>

#include <memory>

namespace Tovik::DataModel {
namespace {

using Objects::CCaptureParam;
using Objects::CCaptureString;
using Runtime::IDynamicObject;
using Serialization::IValueDeSerialize;
using Serialization::IValueSerialize;
using Testing::CListener;

// A parameter with the range 0 to 10 and the default 5, exposed writable or read-only.
struct CParam {
    explicit CParam(bool writable = true) {
        param.m_info.SetMax(10.0);
        param.m_info.SetDefault(5.0);
        param.SetValue(5.0);
        CDynamicModelObjectFactory factory;
        object.reset(writable ? factory.CreateParamObject(&param, false)
                              : factory.CreateConstParamObject(&param, false));
    }
    CCaptureParam param;
    std::unique_ptr<IDynamicObject> object;
};

TEST(ObjectsGroup, GestureStateFollowsTheFirstBeginAndTheLastEnd) {
    CParam a, b;
    CObjectsGroup group;
    ASSERT_TRUE(group.AddObject("a", a.object.get()));
    ASSERT_TRUE(group.AddObject("b", b.object.get()));
    CListener began(group.GetBeginCaptureEvent()), ended(group.GetEndCaptureEvent());

    a.param.BeginCapture();
    EXPECT_EQ(began.GetCount(), 1);
    EXPECT_TRUE(group.IsCapturing());
    b.param.BeginCapture();
    a.param.EndCapture();
    EXPECT_EQ(began.GetCount(), 1);
    EXPECT_EQ(ended.GetCount(), 0);
    EXPECT_TRUE(group.IsCapturing());
    b.param.EndCapture();
    EXPECT_EQ(ended.GetCount(), 1);
    EXPECT_FALSE(group.IsCapturing());
}

TEST(ObjectsGroup, ACapturingMemberCountsWhenItJoinsAndWhenItLeaves) {
    CParam a;
    a.param.BeginCapture();
    CObjectsGroup group;
    CListener began(group.GetBeginCaptureEvent()), ended(group.GetEndCaptureEvent());

    ASSERT_TRUE(group.AddObject("a", a.object.get()));
    EXPECT_EQ(began.GetCount(), 1);
    EXPECT_TRUE(group.IsCapturing());
    group.RemoveObject("a");
    EXPECT_EQ(ended.GetCount(), 1);
    EXPECT_FALSE(group.IsCapturing());
    // Gone members no longer reach the group.
    a.param.EndCapture();
    EXPECT_EQ(ended.GetCount(), 1);
}

TEST(ObjectsGroup, DrivesTheGestureOfTheMembersThatCanBeDriven) {
    CParam a, b, readOnly(false);
    CObjectsGroup group;
    group.AddObject("a", a.object.get());
    group.AddObject("b", b.object.get());
    group.AddObject("r", readOnly.object.get());
    CListener began(group.GetBeginCaptureEvent()), ended(group.GetEndCaptureEvent());

    group.BeginCapture();
    EXPECT_TRUE(a.param.IsCapturing());
    EXPECT_TRUE(b.param.IsCapturing());
    EXPECT_FALSE(readOnly.param.IsCapturing());
    EXPECT_EQ(began.GetCount(), 1);
    group.EndCapture();
    EXPECT_FALSE(a.param.IsCapturing());
    EXPECT_FALSE(b.param.IsCapturing());
    EXPECT_EQ(ended.GetCount(), 1);
}

TEST(ObjectsGroup, MemberChangesReachTheGroupUntilItDisconnects) {
    CParam a, b;
    CObjectsGroup group;
    group.AddObject("a", a.object.get());
    group.AddObject("b", b.object.get());
    EXPECT_FALSE(group.AddObject("a", b.object.get())); // the name is taken
    CListener changed(group.GetValueChangedEvent());

    a.param.SetValue(1.0);
    b.param.SetValue(2.0);
    a.param.SetValue(1.0); // no change
    EXPECT_EQ(changed.GetCount(), 2);

    group.Disconnect();
    EXPECT_EQ(group.GetObjects().GetObject("a"), nullptr);
    a.param.SetValue(3.0);
    EXPECT_EQ(changed.GetCount(), 2);
}

TEST(ObjectsGroup, DestroyingTheGroupDetachesItFromCapturingMembers) {
    CParam a;
    {
        CObjectsGroup group;
        group.AddObject("a", a.object.get());
        a.param.BeginCapture();
    }
    // Under the address sanitizer a listener left behind would be a use after free.
    a.param.SetValue(1.0);
    a.param.EndCapture();
    EXPECT_FALSE(a.param.IsCapturing());
}

// The document layer's dictionary writer and reader, reduced to values: each member that has a
// value serializer is written under its name, and read back through its deserializer.
class ObjectsGroupContent : public ::testing::Test {
protected:
    void SetUp() override { SetObjectsDictionaryPersistence(&Write, &Read); }
    void TearDown() override { SetObjectsDictionaryPersistence(nullptr, nullptr); }

    static bool Write(Serialization::IWriteDataStream& stream,
                      const Runtime::IConstDynamicObjectsDictionary& objects,
                      const IDataModelPersistencyPolicy* policy) {
        s_policy = policy;
        return ForEach(objects, [&](IDynamicObject& object, const char* name) {
            auto* value = Runtime::QueryInterface<IValueSerialize>(object);
            Serialization::CWriteDataStreamAttribute holder(&stream, name);
            return value && value->SerializeValue(holder);
        });
    }
    static bool Read(const Serialization::IReadDataStream& stream,
                     Runtime::IConstDynamicObjectsDictionary& objects,
                     const IDataModelPersistencyPolicy* policy) {
        s_policy = policy;
        return ForEach(objects, [&](IDynamicObject& object, const char* name) {
            auto* value = Runtime::QueryInterface<IValueDeSerialize>(object);
            Serialization::CReadDataStreamAttribute holder(&stream, name);
            return value && value->DeSerializeValue(holder);
        });
    }
    template <class F>
    static bool ForEach(const Runtime::IConstDynamicObjectsDictionary& objects, F f) {
        std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
            objects.CreateNamesIterator());
        bool ok = true;
        for (names->First(); !names->IsEnd(); names->Next())
            ok = f(*objects.GetObject(names->GetValue()), names->GetValue()) && ok;
        return ok;
    }

    static inline const IDataModelPersistencyPolicy* s_policy = nullptr;
};

// A policy that is only compared by address.
class CNoPolicy : public IDataModelPersistencyPolicy {
    bool ShouldSaveMetadata(const Containers::IConstNamedAttributes*,
                            const Runtime::INamedObjectsFactory*, const char*) const override {
        return true;
    }
    bool ShouldLoadMetadata(const Containers::IConstNamedAttributes*,
                            const Runtime::INamedObjectsFactory*, const char*) const override {
        return true;
    }
    bool ShouldSaveObject(const Containers::IConstNamedAttributes*,
                          const IConstObjectInfo*) const override {
        return true;
    }
    bool ShouldLoadObject(const Containers::IConstNamedAttributes*,
                          const IConstObjectInfo*) const override {
        return true;
    }
};

TEST_F(ObjectsGroupContent, RoundTripsTheMembersWithTheFactorysPolicy) {
    CParam a, b;
    CObjectsGroup group;
    group.AddObject("a", a.object.get());
    group.AddObject("b", b.object.get());
    CNoPolicy policy;
    std::unique_ptr<IDynamicObject> exposure(
        CDynamicModelObjectFactory(&policy).CreateObjectsGroupObject(&group, false));

    a.param.SetValue(1.0);
    b.param.SetValue(2.0);
    Serialization::CMemDataObject document;
    Serialization::CWriteDataStreamAttribute out(&document, "group");
    ASSERT_TRUE(Runtime::QueryInterface<IValueSerialize>(*exposure)->SerializeValue(out));
    EXPECT_EQ(s_policy, &policy);

    a.param.SetValue(7.0);
    b.param.SetValue(8.0);
    Serialization::CReadDataStreamAttribute in(&document, "group");
    EXPECT_TRUE(Runtime::QueryInterface<IValueDeSerialize>(*exposure)->DeSerializeValue(in));
    EXPECT_EQ(a.param.GetValue(), 1.0);
    EXPECT_EQ(b.param.GetValue(), 2.0);
}

TEST_F(ObjectsGroupContent, AMissingEntryResetsMembersOnlyOnACompleteRead) {
    CParam a, readOnly(false);
    CObjectsGroup group;
    group.AddObject("a", a.object.get());
    group.AddObject("r", readOnly.object.get());
    std::unique_ptr<IDynamicObject> exposure(
        CDynamicModelObjectFactory().CreateObjectsGroupObject(&group, false));
    auto* reader = Runtime::QueryInterface<IValueDeSerialize>(*exposure);
    a.param.SetValue(1.0);
    readOnly.param.SetValue(1.0);

    Serialization::CMemDataObject empty;
    const Testing::CIncrementalView incremental(empty);
    Serialization::CReadDataStreamAttribute update(&incremental, "group");
    EXPECT_FALSE(reader->DeSerializeValue(update));
    EXPECT_EQ(a.param.GetValue(), 1.0);

    Serialization::CReadDataStreamAttribute complete(&empty, "group");
    EXPECT_FALSE(reader->DeSerializeValue(complete));
    EXPECT_EQ(a.param.GetValue(), 5.0);
    EXPECT_EQ(readOnly.param.GetValue(), 1.0); // documents never read into read-only objects
}

TEST_F(ObjectsGroupContent, NothingIsWrittenWithoutADictionaryWriter) {
    SetObjectsDictionaryPersistence(nullptr, nullptr);
    CObjectsGroup group;
    CObjectsGroupContentSerializer content(&group, nullptr);
    Serialization::CMemDataObject document;
    EXPECT_FALSE(content.Serialize(document));
}

// Two groups that hold each other (and one that holds itself): gestures and the content's round
// trip reach every member once and end.
TEST_F(ObjectsGroupContent, GroupsThatHoldThemselvesAreWalkedOnce) {
    CParam a, b;
    CObjectsGroup first, second;
    CDynamicModelObjectFactory factory;
    std::unique_ptr<IDynamicObject> firstExposure(factory.CreateObjectsGroupObject(&first, false));
    std::unique_ptr<IDynamicObject> secondExposure(
        factory.CreateObjectsGroupObject(&second, false));
    first.AddObject("a", a.object.get());
    first.AddObject("self", firstExposure.get());
    first.AddObject("second", secondExposure.get());
    second.AddObject("b", b.object.get());
    second.AddObject("first", firstExposure.get());

    first.BeginCapture();
    EXPECT_TRUE(a.param.IsCapturing());
    EXPECT_TRUE(b.param.IsCapturing());
    first.EndCapture();
    EXPECT_FALSE(a.param.IsCapturing());
    EXPECT_FALSE(b.param.IsCapturing());

    a.param.SetValue(1.0);
    b.param.SetValue(2.0);
    Serialization::CMemDataObject document;
    Serialization::CWriteDataStreamAttribute out(&document, "group");
    ASSERT_TRUE(Runtime::QueryInterface<IValueSerialize>(*firstExposure)->SerializeValue(out));
    a.param.SetValue(7.0);
    b.param.SetValue(8.0);
    Serialization::CReadDataStreamAttribute in(&document, "group");
    EXPECT_TRUE(Runtime::QueryInterface<IValueDeSerialize>(*firstExposure)->DeSerializeValue(in));
    EXPECT_EQ(a.param.GetValue(), 1.0);
    EXPECT_EQ(b.param.GetValue(), 2.0);
    first.Disconnect();
    second.Disconnect();
}

} // namespace
} // namespace Tovik::DataModel
