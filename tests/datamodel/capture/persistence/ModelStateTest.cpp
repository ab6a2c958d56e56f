/*
 * Checks that a model's state can be captured, written to a document, read back and restored. The
 * fixture builds a small live model, and a typical test captures it, changes the live values and
 * restores, then compares the live objects with the captured numbers. Other tests cover metadata
 * that excludes or locks values, the order in which counts are restored, shared and cyclic groups,
 * and property inits. The document tests build input by hand to show how complete and incremental
 * reads treat missing, older or unreadable content.
 */
#include "datamodel/capture/persistence/ModelState.h"

#include "core/text/NamedAttributes.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "datamodel/capture/MTSharedMetadata.h"
#include "datamodel/capture/TestPropertyValues.h"
#include "datamodel/capture/persistence/ModelObjects.h"
#include "math/functions/ConstantFunction.h"
#include "serialization/ContainerSerializer.h"
#include "serialization/MemDataObject.h"
#include "support/IncrementalView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tovik::AppEngine {
namespace {

using Testing::CLiveMetadata;
using Testing::CModelParam;
using Testing::CModelString;
using Testing::CTestCollection;
using Testing::CTestGroup;
using Testing::Expose;

// Reduces entries of any kind to their names, in list order, so one comparison checks content,
// count and sorting together.
template <class List>
std::vector<std::string> NamesOf(const List& list) {
    std::vector<std::string> names;
    for (const auto& entry : list)
        names.push_back(entry.GetName());
    return names;
}
using Names = std::vector<std::string>;

// A collection seen as a model object.
struct SModelCollection {
    // Registers pointers to its own members, so it must not be moved. Tests can add further
    // interfaces to object, as the non-persistent test does.
    SModelCollection() {
        Expose<DataModel::ICollection>(object, &collection);
        Expose<DataModel::IConstObjectInfo>(object, &info);
    }
    CTestCollection collection;
    DataModel::CObjectInfo info;
    Runtime::CDynamicObject object;
};

// A model: parameters "gain" (with metadata) and "mode", a string "name", a collection "items"
// and a group "group" holding the parameter "inner".
class ModelStateCapture : public testing::Test {
protected:
    // Only gain gets the metadata, which makes mode the plain counterpart in the tests. inner is
    // reachable through the group alone, so its value shows whether capture and restore descend
    // into groups. The dictionary borrows everything and is declared after the parts, so it is
    // destroyed before them.
    ModelStateCapture() {
        gain.value.m_info.AttachObjectsFactory(&metadata, false);
        metadata.AddNumber("persistent", 1.0);
        metadata.AddNumber("locked", 0.0);
        Expose<DataModel::IObjectsGroup>(groupObject, &group);
        Expose<DataModel::IConstObjectInfo>(groupObject, &group.info);
        group.AddObject("inner", &inner.object);
        objects.AddObject("gain", &gain.object, false);
        objects.AddObject("mode", &mode.object, false);
        objects.AddObject("name", &name.object, false);
        objects.AddObject("items", &items.object, false);
        objects.AddObject("group", &groupObject, false);
    }
    void SetAll(double value, const char* text, int count) {
        for (CModelParam* param : {&gain, &mode, &inner})
            param->value.SetValue(value);
        name.value.SetValue(text);
        // Written straight to the field: going through SetCount would apply the cap, raise sets
        // and run onSet before the restore under test.
        items.collection.count = count;
    }
    void ExpectAll(double value, const char* text, int count) {
        for (CModelParam* param : {&gain, &mode, &inner})
            EXPECT_EQ(param->value.GetValue(), value);
        EXPECT_STREQ(name.value.GetValue(), text);
        EXPECT_EQ(items.collection.count, count);
    }

    CLiveMetadata metadata;
    CModelParam gain{1.0};
    CModelParam mode{0.0};
    CModelParam inner{0.0};
    CModelString name;
    SModelCollection items;
    CTestGroup group;
    Runtime::CDynamicObject groupObject;
    Runtime::CDynamicObjectsDictionary objects;
    Containers::CNamedAttributes preset;
};

TEST_F(ModelStateCapture, CapturesStoresAndRestoresTheModel) {
    SetAll(3.0, "three", 4);
    // Captured without attributes, a locked value is stored like the others; the lock test below
    // passes a preset and gets a different result.
    metadata.NumberItem("locked").value.SetValue(1.0);
    CModelState captured;
    captured.Capture(objects, nullptr, false);
    EXPECT_EQ(NamesOf(captured.GetParams()), (Names{"gain", "mode"}));
    EXPECT_EQ(NamesOf(captured.GetStrings()), Names{"name"});
    // Counts and metadata are stored under the object's name with the suffix .count or .meta.
    EXPECT_EQ(NamesOf(captured.GetCollectionCounts()), Names{"items.count"});
    EXPECT_EQ(NamesOf(captured.GetGroups()), Names{"group"});
    ASSERT_EQ(NamesOf(captured.GetMeta()), Names{"gain.meta"});
    // The set lists "persistent" first, but the state keeps its entries sorted by name.
    EXPECT_EQ(NamesOf(captured.GetMeta().front().GetValue().GetParams()),
              (Names{"locked", "persistent"}));

    Serialization::CMemDataObject document;
    // The restore uses a second state filled only from the document, so a value that is captured
    // but not written would be noticed.
    ASSERT_TRUE(captured.Serialize(document));
    CModelState read;
    ASSERT_TRUE(read.DeSerialize(document));

    SetAll(7.0, "seven", 1);
    metadata.NumberItem("locked").value.SetValue(0.0);
    read.Restore(objects);
    ExpectAll(3.0, "three", 4);
    EXPECT_EQ(metadata.Number("locked"), 1.0);
    // Each object requested from the metadata set, during capture and restore alike, has been
    // given back.
    EXPECT_EQ(metadata.created, metadata.destroyed);
}

TEST_F(ModelStateCapture, NonPersistentObjectsKeepTheirCollectionCount) {
    CLiveMetadata off;
    // A "persistent" value of 0 takes the object out of the parameters, and the test shows that a
    // collection's count is stored regardless.
    off.AddNumber("persistent", 0.0);
    items.info.AttachObjectsFactory(&off, false);
    // The collection's object now offers a parameter interface as well, so it could appear in both
    // lists. Only the count may remain.
    Expose<DataModel::IConstCaptureParam>(items.object, &mode.value);
    mode.value.m_info.AttachObjectsFactory(&off, false);
    items.collection.count = 2;

    CModelState state;
    state.Capture(objects, nullptr, false);
    EXPECT_EQ(NamesOf(state.GetParams()), Names{"gain"});
    EXPECT_EQ(NamesOf(state.GetCollectionCounts()), Names{"items.count"});
}

TEST_F(ModelStateCapture, CompleteStatesResetWhatTheyDoNotMention) {
    // mode is absent during both captures, so neither state knows it. The third argument of
    // Capture makes the second state incremental.
    objects.RemoveObject("mode");
    CModelState complete;
    complete.Capture(objects, nullptr, false);
    CModelState partial;
    partial.Capture(objects, nullptr, true);
    objects.AddObject("mode", &mode.object, false);

    // The incremental state leaves the unknown mode at 5, while the complete one puts it back to
    // its default of 0.
    mode.value.SetValue(5.0);
    partial.Restore(objects);
    EXPECT_EQ(mode.value.GetValue(), 5.0);
    complete.Restore(objects);
    EXPECT_EQ(mode.value.GetValue(), 0.0);
}

TEST_F(ModelStateCapture, CountsAreRestoredBeforeEverythingElse) {
    SetAll(3.0, "three", 4);
    CModelState state;
    state.Capture(objects, nullptr, false);
    SetAll(7.0, "seven", 1);
    std::vector<double> seen;
    // Samples the model at the moment the count is set. Both parameters still read 7, the value
    // from before the restore, so the counts have come first. The nested inner is sampled too,
    // which covers groups.
    items.collection.onSet = [&] {
        seen = {gain.value.GetValue(), inner.value.GetValue()};
    };
    state.Restore(objects);
    EXPECT_EQ(seen, (std::vector<double>{7.0, 7.0}));
    ExpectAll(3.0, "three", 4);
}

TEST_F(ModelStateCapture, LockedValuesStayInTheirLockContext) {
    // The lock is captured together with a preset context. The "locked" item then stays out of the
    // stored metadata and only "persistent" remains.
    metadata.NumberItem("locked").value.SetValue(1.0);
    preset.SetAttribute("ApplicativeContext", "Preset");
    SetAll(3.0, "three", 4);
    CModelState state;
    state.Capture(objects, &preset, false);
    EXPECT_EQ(NamesOf(state.GetMeta().front().GetValue().GetParams()), Names{"persistent"});

    SetAll(7.0, "seven", 4);
    state.Restore(objects);
    // gain carries the lock and keeps its live 7, while mode has no metadata and goes back to the
    // stored 3.
    EXPECT_EQ(gain.value.GetValue(), 7.0);
    EXPECT_EQ(mode.value.GetValue(), 3.0);
}

// The framework's own metadata set: its items are captured and restored through proxies made
// for each request and given back to it.
TEST(ModelStateSharedMetadata, CapturesAndRestoresTheSetsItems) {
    DataModel::Objects::CMTSharedMetadata set;
    DataModel::Objects::CMTCaptureParam* level =
        set.AddParam("level", DataModel::Objects::CParamInfo(2, 0.0, 10.0, 2.0));
    ASSERT_NE(level, nullptr);
    CModelParam gain{1.0};
    // The set is borrowed, hence declared before gain so that it outlives the description it is
    // attached to.
    gain.value.m_info.AttachObjectsFactory(&set, false);
    Runtime::CDynamicObjectsDictionary objects;
    objects.AddObject("gain", &gain.object, false);

    level->SetValue(6.0);
    CModelState state;
    state.Capture(objects, nullptr, false);
    ASSERT_EQ(NamesOf(state.GetMeta()), Names{"gain.meta"});
    EXPECT_EQ(NamesOf(state.GetMeta().front().GetValue().GetParams()), Names{"level"});

    // Moves the item away from the stored 6, so that the final check can only pass if Restore
    // wrote through to the set's own parameter.
    level->SetValue(1.0);
    state.Restore(objects);
    EXPECT_EQ(level->GetValue(), 6.0);
}

// A collection that never reaches the stored count does not keep the restore going: it ends,
// the collection keeps what it accepted and the rest of the model is restored.
TEST_F(ModelStateCapture, ACollectionThatRefusesItsCountEndsTheScan) {
    SModelCollection later;
    objects.AddObject("later", &later.object, false);
    later.collection.count = 3;
    SetAll(3.0, "three", 5);
    CModelState state;
    state.Capture(objects, nullptr, false);
    SetAll(7.0, "seven", 1);
    later.collection.count = 0;
    // The stored count is 5, but SetCount can reach no more than 2. Repeating until the counts
    // match would not end, so the test also bounds the number of calls.
    items.collection.cap = 2;
    state.Restore(objects);
    EXPECT_EQ(items.collection.count, 2);
    EXPECT_LT(items.collection.sets, 10);
    // The entry after the refusing one still gets its count: the scan goes on instead of giving
    // up.
    EXPECT_EQ(later.collection.count, 3);
    ExpectAll(3.0, "three", 2);
}

// Setting one count may change another: the scan starts over from the first entry.
TEST_F(ModelStateCapture, CountsThatChangeEachOtherAllEndAtTheirStoredValue) {
    SModelCollection later;
    objects.AddObject("later", &later.object, false);
    items.collection.count = 2;
    later.collection.count = 3;
    CModelState state;
    state.Capture(objects, nullptr, false);
    items.collection.count = 0;
    later.collection.count = 0;
    // Setting "later" to 3 throws "items" back to 0. The scan then returns to "items" and sets it
    // to 2 again; "later" already holds 3 and must not be set once more, or the callback would
    // clear "items" again.
    later.collection.onSet = [&] {
        items.collection.count = 0;
    };
    state.Restore(objects);
    EXPECT_EQ(items.collection.count, 2);
    EXPECT_EQ(later.collection.count, 3);
}

TEST_F(ModelStateCapture, AGroupWithMetadataGetsBothEntries) {
    CLiveMetadata groupMetadata;
    groupMetadata.AddNumber("persistent", 1.0);
    // The group now has two things to store: its own metadata under "group.meta" and its members
    // under "group". Neither entry may replace the other.
    group.info.AttachObjectsFactory(&groupMetadata, false);
    CModelState state;
    state.Capture(objects, nullptr, false);
    EXPECT_EQ(NamesOf(state.GetMeta()), (Names{"gain.meta", "group.meta"}));
    EXPECT_EQ(NamesOf(state.GetGroups()), Names{"group"});
    EXPECT_EQ(NamesOf(state.GetGroups().front().GetValue().GetParams()), Names{"inner"});
}

// A group seen as a model object.
struct SModelGroup {
    SModelGroup() {
        Expose<DataModel::IObjectsGroup>(object, &group);
        Expose<DataModel::IConstObjectInfo>(object, &group.info);
    }
    CTestGroup group;
    Runtime::CDynamicObject object;
};

// The entries named "inner" in the state and its nested group states.
int InnerEntries(const CModelState& state) {
    int count = 0;
    for (const auto& param : state.GetParams())
        count += std::string(param.GetName()) == "inner";
    for (const auto& nested : state.GetGroups())
        count += InnerEntries(nested.GetValue());
    return count;
}

// "left" and "right" both hold "group" (which the model holds too), and "group" holds "left"
// back: the state holds the group's content once and ends at the cycle; a state that holds it at
// every place (as older ones do) restores as before.
TEST_F(ModelStateCapture, AGroupThatGroupsShareIsCapturedOnceAndACycleEnds) {
    // Builds the cycle group, left, group. The same inner can now be reached directly, through
    // left and through right.
    SModelGroup left, right;
    left.group.AddObject("shared", &groupObject);
    right.group.AddObject("shared", &groupObject);
    group.AddObject("back", &left.object);
    objects.AddObject("left", &left.object, false);
    objects.AddObject("right", &right.object, false);
    inner.value.SetValue(3.0);
    CModelState state;
    state.Capture(objects, nullptr, false);
    // Several paths lead to inner, yet a single entry is stored. The restore below shows that one
    // entry is enough to bring its 3 back.
    EXPECT_EQ(InnerEntries(state), 1);
    Serialization::CMemDataObject document;
    ASSERT_TRUE(state.Serialize(document));
    CModelState read;
    ASSERT_TRUE(read.DeSerialize(document));
    inner.value.SetValue(7.0);
    read.Restore(objects);
    EXPECT_EQ(inner.value.GetValue(), 3.0);

    // The older state: the same content under each holder, taken from a model of distinct groups.
    CModelParam olderInner[3];
    SModelGroup olderShared[3], olderLeft, olderRight;
    Runtime::CDynamicObjectsDictionary older;
    // Three separate groups with the same member name give a state with the content at each place,
    // which capturing the shared model itself would not produce.
    for (int i = 0; i < 3; ++i) {
        olderInner[i].value.SetValue(5.0);
        olderShared[i].group.AddObject("inner", &olderInner[i].object);
    }
    olderLeft.group.AddObject("shared", &olderShared[0].object);
    olderRight.group.AddObject("shared", &olderShared[1].object);
    older.AddObject("group", &olderShared[2].object, false);
    older.AddObject("left", &olderLeft.object, false);
    older.AddObject("right", &olderRight.object, false);
    CModelState olderState;
    olderState.Capture(older, nullptr, false);
    EXPECT_EQ(InnerEntries(olderState), 3);
    // Restoring into the shared model addresses the same inner from each place. All copies hold 5,
    // so the outcome does not depend on which one is applied last.
    olderState.Restore(objects);
    EXPECT_EQ(inner.value.GetValue(), 5.0);
    // left and right are local, while group and objects belong to the fixture and live longer. The
    // borrowed pointers have to be removed before the locals are destroyed.
    group.RemoveObject("back");
    objects.RemoveObject("left");
    objects.RemoveObject("right");
}

// Property values and their inits.
struct SInitLog {
    int executed = 0;
    int connected = 0;
};

// Counts calls in a log owned by the factory, so the numbers add up over all inits it made. The
// factory has to outlive them, because each keeps a reference.
class CCountingInit : public DataModel::Objects::ICustomPropertyInit {
public:
    explicit CCountingInit(SInitLog& log)
        : m_log(log) {}
    void Connect(const DataModel::Objects::IConstCustomPropertyInfo*) override {
        ++m_log.connected;
    }
    void Execute(DataModel::Objects::IDynamicPropertyValue*) override { ++m_log.executed; }

private:
    SInitLog& m_log;
};

class CCountingInitFactory : public DataModel::Objects::ICustomPropertyInitFactory {
public:
    DataModel::Objects::ICustomPropertyInit*
    CreateCustomPropertyInit(const DataModel::Objects::IDynamicPropertyValue&) override {
        return new CCountingInit(log);
    }
    SInitLog log;
};

// Follows one running total through the calls: capture leaves it at 0, reading makes it 1, the
// first restore 2. A second restore adds nothing until RenewPropertyInits clears the initialised
// state, after which the next restore makes it 3.
TEST(ModelStateProperties, InitsRunOnceUntilRenewed) {
    DataModel::Objects::CCaptureCustomProperty property;
    property.SetValue(Testing::CPairProperty(1, 2));
    Runtime::CDynamicObject object;
    Expose<DataModel::ICaptureCustomProperty>(object, &property);
    Expose<DataModel::IConstCaptureCustomProperty>(object, &property);
    Runtime::CDynamicObjectsDictionary objects;
    objects.AddObject("pair", &object, false);

    CCountingInitFactory factory;
    CModelState captured(&factory);
    captured.Capture(objects, nullptr, false);
    EXPECT_EQ(factory.log.executed, 0); // prepared, not run on the captured clone
    Serialization::CMemDataObject document;
    captured.Serialize(document);

    CModelState state(&factory);
    ASSERT_TRUE(state.DeSerialize(document));
    EXPECT_EQ(factory.log.executed, 1); // on the value that the read created
    state.Restore(objects);
    EXPECT_EQ(factory.log.executed, 2);
    state.Restore(objects);
    EXPECT_EQ(factory.log.executed, 2);
    state.RenewPropertyInits();
    EXPECT_FALSE(state.ArePropertiesInitialized());
    state.Restore(objects);
    EXPECT_EQ(factory.log.executed, 3);
    // The inits only count and leave the value alone, so the pair must still be the one captured
    // at the start.
    EXPECT_EQ(Testing::AsPair(property.GetValue())->b, 2);
}

// The document.
TEST(ModelStateEmptyDocument, WritesOnlyItsVersion) {
    // An empty state leaves its lists out of the document instead of writing them with a count of
    // zero, so a reader has to accept absent lists as empty.
    CModelState state;
    Serialization::CMemDataObject document;
    EXPECT_TRUE(state.Serialize(document));
    int version = 0;
    EXPECT_TRUE(document.ReadInt("version", version));
    EXPECT_EQ(version, 5);
    for (const char* list : {"params", "strings", "groups", "meta", "collectionCounts"})
        EXPECT_FALSE(document.HasValue(list)) << list;
    CModelState read;
    EXPECT_TRUE(read.DeSerialize(document));
    EXPECT_TRUE(read.GetParams().empty());
}

// A state holding one entry of each list that the tests can check.
class ModelStateDocument : public ModelStateCapture {
protected:
    // The base constructor has already built the model, so the capture sees it complete. state is
    // the starting point that tests copy, full its written form.
    ModelStateDocument() {
        state.Capture(objects, nullptr, false);
        state.Serialize(full);
    }
    CModelState state;
    Serialization::CMemDataObject full;
};

// A version 1 document without lists is read into a filled copy. The complete read empties
// parameters and strings, but keeps counts, groups and metadata, which that version could not
// express. The incremental read keeps the parameters too.
TEST_F(ModelStateDocument, OlderVersionsLeaveTheListsTheyCannotHold) {
    Serialization::CMemDataObject version1;
    version1.WriteInt("version", 1);
    CModelState read(state);
    EXPECT_TRUE(read.DeSerialize(version1));
    EXPECT_TRUE(read.GetParams().empty());
    EXPECT_TRUE(read.GetStrings().empty());
    EXPECT_EQ(read.GetCollectionCounts().size(), 1u);
    EXPECT_EQ(read.GetGroups().size(), 1u);
    EXPECT_EQ(read.GetMeta().size(), 1u);

    CModelState incremental(state);
    // The view presents the same document as incremental, so the two reads differ in mode and not
    // in content.
    EXPECT_TRUE(incremental.DeSerialize(Testing::CIncrementalView(version1)));
    EXPECT_EQ(incremental.GetParams().size(), 2u);
    EXPECT_TRUE(incremental.IsIncremental());
}

// Separates a list that is present but lacks its count from one that is absent. The first fails
// the read and keeps the two old parameters; the absent strings are still emptied, so a failed
// read can leave the state partly changed.
TEST_F(ModelStateDocument, MissingCountFailsACompleteReadAndKeepsTheList) {
    Serialization::CMemDataObject broken;
    broken.WriteInt("version", 5);
    Serialization::CMemDataObject noCount;
    broken.WriteObject("params", Serialization::CMemDataObjectWriter(&noCount));
    CModelState read(state);
    EXPECT_FALSE(read.DeSerialize(broken));
    EXPECT_EQ(read.GetParams().size(), 2u);
    EXPECT_TRUE(read.GetStrings().empty());
}

TEST_F(ModelStateDocument, ReadsAreSortedByName) {
    Serialization::CMemDataObject document;
    document.WriteInt("version", 5);
    // Written in the order b, a: the sorted result has to come from the read, not from the
    // document.
    std::list<CModelState::ParamEntry> params{{"b", 1.0}, {"a", 2.0}};
    document.WriteObject(
        "params",
        Serialization::TStdContainerSerializer<std::list<CModelState::ParamEntry>>(params, "p"));
    CModelState read;
    EXPECT_TRUE(read.DeSerialize(document));
    EXPECT_EQ(NamesOf(read.GetParams()), (Names{"a", "b"}));
}

TEST_F(ModelStateDocument, NestedStatesGetTheParentsFactory) {
    CCountingInitFactory factory;
    CModelState read(&factory);
    ASSERT_TRUE(read.DeSerialize(full));
    ASSERT_EQ(read.GetGroups().size(), 1u);
    // The document holds no factory, so nested states can only get it from the state that reads
    // them. Copying has to pass it on as well, or inits would be missing below the top level.
    EXPECT_EQ(read.GetGroups().front().GetValue().GetFactory(), &factory);
    EXPECT_EQ(read.GetMeta().front().GetValue().GetFactory(), &factory);
    CModelState copy(read);
    EXPECT_EQ(copy.GetGroups().front().GetValue().GetFactory(), &factory);
    EXPECT_EQ(NamesOf(copy.GetParams()), NamesOf(read.GetParams()));
}

// Writes under key a list of one element, name, whose typed pointer names a class that nothing
// can create.
void WriteUnknownClassEntry(Serialization::CMemDataObject& document, const char* key,
                            const char* prefix, const char* name) {
    Serialization::CMemDataObject value;
    // Marked as not null, so the reader has to try to create the class instead of accepting an
    // empty pointer.
    value.WriteBool("isNull", false);
    value.WriteString("type", "{0B5E1E7A-0000-4000-8000-00000000DEAD}");
    Serialization::CMemDataObject element;
    element.WriteString("name", name);
    element.WriteObject("value", Serialization::CMemDataObjectWriter(&value));
    Serialization::CMemDataObject list;
    // The keys follow the container layout: prefix "c" gives "cCount" for the size and "c0" for
    // the first element.
    list.WriteInt((std::string(prefix) + "Count").c_str(), 1);
    list.WriteObject((std::string(prefix) + "0").c_str(),
                     Serialization::CMemDataObjectWriter(&element));
    document.WriteObject(key, Serialization::CMemDataObjectWriter(&list));
}

// Starts from a state with working functions and reads a document whose entries have the same
// names but a class that cannot be created. The constants 2 and 3 make it easy to see whether the
// old function survived.
TEST(ModelStateFunctions, AnIncrementalReadKeepsCurvesAndSurfacesItCannotCreate) {
    std::list<CModelState::CurveEntry> curves{{"tone", new Math::CConstantFunction(2.0)}};
    std::list<CModelState::SurfaceEntry> surfaces{{"pad", new Math::CConstantBinaryFunction(3.0)}};
    Serialization::CMemDataObject stored;
    stored.WriteInt("version", 5);
    stored.WriteObject("curves", Serialization::TStdContainerSerializer(curves, "c"));
    stored.WriteObject("surfaces", Serialization::TStdContainerSerializer(surfaces, "s"));
    CModelState state;
    ASSERT_TRUE(state.DeSerialize(stored));

    Serialization::CMemDataObject unknown;
    unknown.WriteInt("version", 5);
    WriteUnknownClassEntry(unknown, "curves", "c", "tone");
    WriteUnknownClassEntry(unknown, "surfaces", "s", "pad");

    CModelState incremental(state);
    // An incremental read succeeds and keeps the existing function when the new one cannot be
    // created.
    EXPECT_TRUE(incremental.DeSerialize(Testing::CIncrementalView(unknown)));
    ASSERT_EQ(NamesOf(incremental.GetCurves()), Names{"tone"});
    ASSERT_NE(incremental.GetCurves().front().GetValue(), nullptr);
    EXPECT_EQ(incremental.GetCurves().front().GetValue()->Evaluate(0.0), 2.0);
    ASSERT_EQ(NamesOf(incremental.GetSurfaces()), Names{"pad"});
    ASSERT_NE(incremental.GetSurfaces().front().GetValue(), nullptr);
    EXPECT_EQ(incremental.GetSurfaces().front().GetValue()->Evaluate(0.0, 0.0), 3.0);

    CModelState complete(state);
    // A complete read reports failure. The entries keep their names but hold null functions, so
    // code that walks the lists after a failed read must check the pointer before calling
    // Evaluate.
    EXPECT_FALSE(complete.DeSerialize(unknown));
    ASSERT_EQ(NamesOf(complete.GetCurves()), Names{"tone"});
    EXPECT_EQ(complete.GetCurves().front().GetValue(), nullptr);
    ASSERT_EQ(NamesOf(complete.GetSurfaces()), Names{"pad"});
    EXPECT_EQ(complete.GetSurfaces().front().GetValue(), nullptr);
}

} // namespace
} // namespace Tovik::AppEngine
