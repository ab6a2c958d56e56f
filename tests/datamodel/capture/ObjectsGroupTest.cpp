#include "datamodel/capture/ObjectsGroup.h"

#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/capture/DataModelPersistencyPolicy.h"
#include "datamodel/capture/DynamicModelObjectFactory.h"
#include "datamodel/capture/ObjectsDictionaryPersistence.h"
#include "datamodel/capture/ObjectsGroupContentSerializer.h"
#include "datamodel/capture/TestValues.h"
#include "datamodel/capture/persistence/ModelState.h"
#include "datamodel/capture/persistence/NestedStateScope.h"
#include "serialization/DataStreamAttribute.h"
#include "serialization/MemDataObject.h"
#include "support/IncrementalView.h"

#include "core/runtime/Iterator.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/text/ConstValueIterator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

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

// A parameter that counts the gestures begun on it (nested ones too).
struct CGestureCountingParam : CCaptureParam {
    void BeginCapture() override {
        ++begins;
        CCaptureParam::BeginCapture();
    }
    int begins = 0;
};

// Levels of two groups that share the group below, over a parameter: 2^levels paths lead from
// the top to the parameter.
struct SGroupDiamond {
    explicit SGroupDiamond(int levels)
        : p(CDynamicModelObjectFactory().CreateParamObject(&param, false)) {
        param.m_info.SetMax(10.0);
        groups.resize(1 + 3 * levels);
        for (CObjectsGroup& group : groups)
            exposures.emplace_back(
                CDynamicModelObjectFactory().CreateObjectsGroupObject(&group, false));
        groups[0].AddObject("p", p.get());
        for (int level = 0; level < levels; ++level) {
            const std::size_t below = 3 * level;
            for (std::size_t side : {below + 1, below + 2}) {
                groups[side].AddObject("below", exposures[below].get());
                groups[below + 3].AddObject(side == below + 1 ? "left" : "right",
                                            exposures[side].get());
            }
        }
    }
    ~SGroupDiamond() {
        for (CObjectsGroup& group : groups)
            group.Disconnect();
    }
    CObjectsGroup& Top() { return groups.back(); }

    CGestureCountingParam param;
    std::unique_ptr<IDynamicObject> p;
    std::deque<CObjectsGroup> groups; // the bottom one first, then two sides and their join
    std::vector<std::unique_ptr<IDynamicObject>> exposures;
};

TEST(ObjectsGroup, AChangeAndAGestureReachEachGroupOnceHoweverManyPathsLeadThere) {
    SGroupDiamond diamond(16);
    CListener changed(diamond.Top().GetValueChangedEvent());

    diamond.param.SetValue(1.0);
    EXPECT_EQ(changed.GetCount(), 1);
    diamond.Top().BeginCapture();
    EXPECT_EQ(diamond.param.begins, 1);
    EXPECT_TRUE(diamond.param.IsCapturing());
    diamond.Top().EndCapture();
    EXPECT_FALSE(diamond.param.IsCapturing());
    // A pass ends with the change that began it: the next change is announced again.
    diamond.param.SetValue(2.0);
    EXPECT_EQ(changed.GetCount(), 2);
}

// A listener that changes another member while a change is being announced: the groups that
// already announced the first change announce the second too, so their listeners are never left
// with a stale value.
TEST(ObjectsGroup, AChangeMadeWhileAChangeIsAnnouncedIsAnnouncedOnItsOwn) {
    CParam p, q;
    CObjectsGroup inner, outer;
    const std::unique_ptr<IDynamicObject> innerExposure(
        CDynamicModelObjectFactory().CreateObjectsGroupObject(&inner, false));
    inner.AddObject("p", p.object.get());
    outer.AddObject("inner", innerExposure.get());
    outer.AddObject("q", q.object.get());
    std::vector<double> seen;
    CListener watcher(outer.GetValueChangedEvent(), [&] { seen.push_back(q.param.GetValue()); });
    CListener follower(outer.GetValueChangedEvent(), [&] { q.param.SetValue(9.0); });

    p.param.SetValue(1.0);
    EXPECT_EQ(seen, (std::vector<double>{5.0, 9.0}));
    outer.Disconnect();
    inner.Disconnect();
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

// Groups each holding the one before, the first holding a parameter.
struct SGroupChain {
    explicit SGroupChain(int length)
        : groups(length) {
        for (CObjectsGroup& group : groups)
            exposures.emplace_back(
                CDynamicModelObjectFactory().CreateObjectsGroupObject(&group, false));
        groups.front().AddObject("p", p.object.get());
        for (int k = 1; k < length; ++k)
            groups[k].AddObject("below", exposures[k - 1].get());
    }
    ~SGroupChain() {
        for (CObjectsGroup& group : groups)
            group.Disconnect();
    }
    IDynamicObject& Top() { return *exposures.back(); }

    CParam p;
    std::deque<CObjectsGroup> groups;
    std::vector<std::unique_ptr<IDynamicObject>> exposures;
};

// Gestures driven down a chain of groups and relayed up from its bottom go one group after
// another. With a nested call per level, the sanitizers' frames overflow an 8 MB stack from
// about 5,000 groups; twice that keeps the test quick under them.
TEST(ObjectsGroup, GesturesGoDownAndUpALongChainWithoutNestingCalls) {
    SGroupChain chain(10000);
    CObjectsGroup& top = chain.groups.back();
    CListener began(top.GetBeginCaptureEvent()), ended(top.GetEndCaptureEvent());

    top.BeginCapture();
    EXPECT_TRUE(chain.p.param.IsCapturing());
    EXPECT_TRUE(top.IsCapturing());
    top.EndCapture();
    EXPECT_FALSE(chain.p.param.IsCapturing());
    EXPECT_FALSE(top.IsCapturing());

    chain.p.param.BeginCapture();
    EXPECT_TRUE(top.IsCapturing());
    // A capturing part of the chain that leaves ends the gesture above it.
    chain.groups[1].RemoveObject("below");
    EXPECT_FALSE(top.IsCapturing());
    chain.p.param.EndCapture();
    EXPECT_EQ(began.GetCount(), 2);
    EXPECT_EQ(ended.GetCount(), 2);
}

// The deepest nesting of groups in a state.
int GroupDepth(const AppEngine::CModelState& state) {
    int depth = 0;
    for (const auto& entry : state.GetGroups())
        depth = std::max(depth, 1 + GroupDepth(entry.GetValue()));
    return depth;
}

// A chain as deep as a stored state holds goes whole through the group's content and through a
// captured state; a longer one (thousands of groups) is cut there, and neither its changes nor
// its store exhaust the stack.
TEST_F(ObjectsGroupContent, ChainsDeeperThanAStateHoldsAreCutWhereTheStateEnds) {
    for (const int length : {kMaxGroupNesting, kMaxGroupNesting + 1, 10000}) {
        SCOPED_TRACE(length);
        const bool whole = length <= kMaxGroupNesting;
        SGroupChain chain(length);
        chain.p.param.SetValue(1.0);
        CListener changed(chain.groups.back().GetValueChangedEvent());
        Serialization::CMemDataObject document;
        Serialization::CWriteDataStreamAttribute out(&document, "group");
        Runtime::QueryInterface<IValueSerialize>(chain.Top())->SerializeValue(out);
        chain.p.param.SetValue(7.0);
        EXPECT_EQ(changed.GetCount(), 1);
        Serialization::CReadDataStreamAttribute in(&document, "group");
        Runtime::QueryInterface<IValueDeSerialize>(chain.Top())->DeSerializeValue(in);
        EXPECT_EQ(chain.p.param.GetValue(), whole ? 1.0 : 7.0);
        // A complete read without the entry resets only what lies within the bound.
        Serialization::CMemDataObject empty;
        Serialization::CReadDataStreamAttribute missing(&empty, "group");
        Runtime::QueryInterface<IValueDeSerialize>(chain.Top())->DeSerializeValue(missing);
        EXPECT_EQ(chain.p.param.GetValue(), whole ? 5.0 : 7.0);

        Runtime::CDynamicObjectsDictionary objects;
        objects.AddObject("top", &chain.Top(), false);
        AppEngine::CModelState state;
        state.Capture(objects, nullptr, false);
        EXPECT_EQ(GroupDepth(state), std::min(length, kMaxGroupNesting));
    }
}

// A state captured to lie inside another's (a sub-skin's in its parent's) gives its groups the room
// left: nested scopes add up, and none leaves no room for groups at all.
TEST_F(ObjectsGroupContent, AStateCapturedInsideAnotherKeepsItsGroupsWithinTheRoomLeft) {
    SGroupChain chain(kMaxGroupNesting);
    Runtime::CDynamicObjectsDictionary objects;
    objects.AddObject("top", &chain.Top(), false);
    const auto depthWithin = [&](std::vector<int> scopes) {
        std::deque<AppEngine::CNestedStateScope> open;
        for (const int levels : scopes)
            open.emplace_back(levels);
        AppEngine::CModelState state;
        state.Capture(objects, nullptr, false);
        return GroupDepth(state);
    };
    EXPECT_EQ(depthWithin({}), kMaxGroupNesting);
    EXPECT_EQ(depthWithin({2}), kMaxGroupNesting - 2);
    EXPECT_EQ(depthWithin({2, 2, 2, 2, 2, 2, 2}), kMaxGroupNesting - 14);
    EXPECT_EQ(depthWithin({20, 20}), 0);
    EXPECT_EQ(AppEngine::CNestedStateScope::GetTaken(), 0);
}

// Reads the double at the end of a path of nested entries of a document.
class CPathProbe : public Serialization::IDeSerialize {
public:
    CPathProbe(std::vector<const char*> path, double& value)
        : m_path(std::move(path))
        , m_value(value) {}
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        if (m_path.size() == 1)
            return stream.ReadDouble(m_path[0], m_value);
        CPathProbe inner({m_path.begin() + 1, m_path.end()}, m_value);
        return stream.ReadObject(m_path[0], inner);
    }

private:
    std::vector<const char*> m_path;
    double& m_value;
};

bool Probe(const Serialization::CMemDataObject& document, std::vector<const char*> path,
           double& value) {
    CPathProbe probe({path.begin() + 1, path.end()}, value);
    return document.ReadObject(path[0], probe);
}

// Writes nested entries: doubles and objects of the same kind.
struct SEntries : Serialization::ISerialize {
    std::vector<std::pair<const char*, double>> values;
    std::vector<std::pair<const char*, const SEntries*>> objects;
    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        for (const auto& [name, value] : values)
            stream.WriteDouble(name, value);
        for (const auto& [name, object] : objects)
            stream.WriteObject(name, *object);
        return true;
    }
};

// Two groups of one group hold the same group: its content is stored once, at the first place,
// and read from there; a store that holds it at both places (as older ones do) still reads.
TEST_F(ObjectsGroupContent, AGroupThatTwoGroupsHoldIsStoredOnce) {
    CParam p;
    CObjectsGroup outer, left, right, shared;
    CDynamicModelObjectFactory factory;
    const std::unique_ptr<IDynamicObject> outerExposure(
        factory.CreateObjectsGroupObject(&outer, false));
    const std::unique_ptr<IDynamicObject> leftExposure(
        factory.CreateObjectsGroupObject(&left, false));
    const std::unique_ptr<IDynamicObject> rightExposure(
        factory.CreateObjectsGroupObject(&right, false));
    const std::unique_ptr<IDynamicObject> sharedExposure(
        factory.CreateObjectsGroupObject(&shared, false));
    shared.AddObject("p", p.object.get());
    left.AddObject("shared", sharedExposure.get());
    right.AddObject("shared", sharedExposure.get());
    outer.AddObject("left", leftExposure.get());
    outer.AddObject("right", rightExposure.get());
    auto* writer = Runtime::QueryInterface<IValueSerialize>(*outerExposure);
    auto* reader = Runtime::QueryInterface<IValueDeSerialize>(*outerExposure);

    p.param.SetValue(1.0);
    Serialization::CMemDataObject document;
    Serialization::CWriteDataStreamAttribute out(&document, "group");
    ASSERT_TRUE(writer->SerializeValue(out));
    // At the place the walk meets first, whichever order the dictionary keeps.
    const auto places = [](const Serialization::CMemDataObject& stored) {
        int found = 0;
        for (const char* holder : {"left", "right"}) {
            double value = 0.0;
            if (Probe(stored, {"group", holder, "shared", "p"}, value) && value == 1.0)
                ++found;
        }
        return found;
    };
    EXPECT_EQ(places(document), 1);
    p.param.SetValue(7.0);
    Serialization::CReadDataStreamAttribute in(&document, "group");
    EXPECT_TRUE(reader->DeSerializeValue(in));
    EXPECT_EQ(p.param.GetValue(), 1.0); // the empty second place resets nothing

    // Written again, the walk starts afresh.
    Serialization::CMemDataObject again;
    Serialization::CWriteDataStreamAttribute outAgain(&again, "group");
    ASSERT_TRUE(writer->SerializeValue(outAgain));
    EXPECT_EQ(places(again), 1);

    SEntries content;
    content.values = {{"p", 3.0}};
    SEntries holder;
    holder.objects = {{"shared", &content}};
    SEntries group;
    group.objects = {{"left", &holder}, {"right", &holder}};
    SEntries root;
    root.objects = {{"group", &group}};
    Serialization::CMemDataObject old;
    ASSERT_TRUE(root.Serialize(old));
    Serialization::CReadDataStreamAttribute inOld(&old, "group");
    EXPECT_TRUE(reader->DeSerializeValue(inOld));
    EXPECT_EQ(p.param.GetValue(), 3.0);
    outer.Disconnect();
    left.Disconnect();
    right.Disconnect();
    shared.Disconnect();
}

} // namespace
} // namespace Tovik::DataModel
