/*
 * Checks how a model object's value and the items that describe it are written to a data stream
 * and read back. Most tests follow one path: set live items and a value, write them into an
 * in-memory stream, change them, read the stream and compare. The items go into a ".meta" entry
 * beside the value, and the stream's "ApplicativeContext" attribute decides whether a lock holds.
 * Later tests cover whole dictionaries of objects, resetting to defaults, write access to the
 * "locked" item and the stream that refuses reads and writes.
 */
#include "datamodel/capture/persistence/ValueMetadata.h"

#include "core/Command.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/DataModelPersistencyPolicy.h"
#include "datamodel/capture/MTSharedMetadata.h"
#include "datamodel/capture/MetadataItems.h"
#include "datamodel/capture/MetadataTestSupport.h"
#include "datamodel/capture/ObjectsDictionaryPersistence.h"
#include "datamodel/capture/persistence/ModelObjects.h"
#include "serialization/EmptyDataObject.h"
#include "serialization/MemDataObject.h"
#include "support/IncrementalView.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace Tovik::Serialization {
namespace {

using Testing::CLiveMetadata;
using Testing::CModelParam;

// One policy serves both directions, so a round trip cannot fail because writer and reader decided
// differently.
const DataModel::IDataModelPersistencyPolicy* Policy() {
    return DataModel::CDataModelPersistencyPolicy::GetDefault();
}

// An item counts as set when its number is positive: 0.5 does, while 0, -1 and NaN do not. A cast
// to int would lose 0.5, and a plain comparison with zero would accept -1 and NaN. Without items,
// an object is persistent and not read-only.
TEST(ValueMetadata, QueriesReadTheirItem) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    struct SCase {
        Testing::CTestMetadata metadata;
        bool persistent;
        bool readOnly;
    } cases[] = {
        {{}, true, false},
        {{{"persistent", 1.0}, {"read_only", 1.0}}, true, true},
        {{{"persistent", -1.0}, {"read_only", 0.0}}, false, false},
        {{{"persistent", NaN}, {"read_only", NaN}}, false, false},
        {{{"persistent", 0.5}}, true, false},
    };
    for (const SCase& c : cases) {
        DataModel::CObjectInfo info("x", nullptr, &c.metadata);
        EXPECT_EQ(MetadataIsPersistent(info), c.persistent);
        EXPECT_EQ(MetadataIsReadOnly(info), c.readOnly);
    }
    EXPECT_TRUE(MetadataIsPersistent(DataModel::CObjectInfo("no metadata")));
}

// Runs a callback on the child stream of an entry.
template <class F>
class TChildReader : public virtual IDeSerialize {
public:
    // The callback is kept by value, but a lambda that captures by reference still needs its
    // variables alive while the stream is being read.
    explicit TChildReader(F read)
        : m_read(read) {}
    // The callback's result becomes the result of the child read, so returning false reports a
    // failed entry.
    bool DeSerialize(const IReadDataStream& stream) override { return m_read(stream); }

private:
    F m_read;
};

// The items stored in an object's ".meta" entry, by name; empty when there is no such entry.
std::vector<std::string> StoredItems(const IReadDataStream& stream, const char* entry) {
    // Names are found in the order of the probe list below, not in stream order, so an expected
    // list has to follow it: "locked" comes before "lock_context".
    std::vector<std::string> found;
    TChildReader reader([&](const IReadDataStream& meta) {
        double number = 0.0;
        char* text = nullptr;
        for (const char* name :
             {"persistent", "read_only", "locked", "persistence_priority", "lock_context"}) {
            // The item's type is not known here, so it is tried as a number first and as text
            // second.
            if (meta.ReadDouble(name, number)) {
                found.push_back(name);
            } else if (meta.ReadString(name, text)) {
                // ReadString hands over an array that the caller has to release; just the name is
                // of interest here.
                delete[] text;
                found.push_back(name);
            }
        }
        return true;
    });
    // The result is ignored on purpose: with no such entry the callback does not run and the list
    // stays empty.
    stream.ReadObject(entry, reader);
    return found;
}

using Items = std::vector<std::string>;

// An object "gain" (default 1) whose live metadata the tests change and inspect.
class ValueMetadataStreams : public testing::Test {
protected:
    ValueMetadataStreams() {
        // The items hang on the object's info, which is where the functions under test look for
        // them. Changing the fixture's metadata therefore changes what the next read or write of
        // "gain" sees.
        gain.value.m_info.AttachObjectsFactory(&metadata, false);
        // Streams built on these attributes tell the code under test what the data is for. A lock
        // holds in the preset context and not in the undo context.
        preset.SetAttribute("ApplicativeContext", "Preset");
        undo.SetAttribute("ApplicativeContext", "Undo");
    }
    bool Write(IWriteDataStream& stream) {
        return WriteObjectWithMetadata(stream, "gain", gain.object, Policy());
    }
    bool Read(const IReadDataStream& stream) {
        return ReadObjectWithMetadata(stream, "gain", gain.object, Policy());
    }
    // Asks the stream directly, without the object, so that it shows what was really stored.
    static bool HasValue(const CMemDataObject& stream) {
        double value = 0.0;
        return stream.ReadDouble("gain", value);
    }

    // Declared before the object that points to it, so it is destroyed after that object.
    CLiveMetadata metadata;
    CModelParam gain{1.0};
    Containers::CNamedAttributes preset;
    Containers::CNamedAttributes undo;
};

// A full round trip in the undo context, with two numbers and one text as items.
TEST_F(ValueMetadataStreams, WritesMetadataBeforeTheValueAndReadsItBack) {
    metadata.AddNumber("persistent", 1.0);
    metadata.AddNumber("read_only", 1.0);
    metadata.AddText("lock_context", "Init");
    gain.value.SetValue(4.0);
    CMemDataObject stream(&undo);
    EXPECT_TRUE(Write(stream));
    EXPECT_EQ(StoredItems(stream, "gain.meta"), (Items{"persistent", "read_only", "lock_context"}));
    EXPECT_TRUE(HasValue(stream));

    // The value and two of the items are moved away from what was written, so the checks after the
    // read can pass only with data from the stream.
    gain.value.SetValue(0.0);
    metadata.NumberItem("read_only").value.SetValue(0.0);
    metadata.AddText("lock_context", "Preset");
    EXPECT_TRUE(Read(stream));
    EXPECT_EQ(gain.value.GetValue(), 4.0);
    EXPECT_EQ(metadata.Number("read_only"), 1.0);
    EXPECT_EQ(metadata.Text("lock_context"), "Init");
    EXPECT_EQ(metadata.created, metadata.destroyed); // every item was given back
}

// Leaving out the value is a regular outcome, so the write still returns true. The items are
// stored all the same, which keeps the reason for the missing value in the stream.
TEST_F(ValueMetadataStreams, NonPersistentObjectsKeepTheirMetadataButNotTheirValue) {
    metadata.AddNumber("persistent", 0.0);
    CMemDataObject stream;
    EXPECT_TRUE(Write(stream));
    EXPECT_EQ(StoredItems(stream, "gain.meta"), Items{"persistent"});
    EXPECT_FALSE(HasValue(stream));
}

// No "lock_context" is given here, and the lock then applies to presets. It acts on reading alone:
// the write below still stores the value 4.
TEST_F(ValueMetadataStreams, LockedItemStaysOutOfPresetsAndLocksTheValue) {
    metadata.AddNumber("locked", 1.0);
    gain.value.SetValue(4.0);
    CMemDataObject written(&preset);
    EXPECT_TRUE(Write(written));
    EXPECT_TRUE(StoredItems(written, "gain.meta").empty()); // no ".meta" entry at all
    EXPECT_TRUE(HasValue(written));

    // Read as a preset: the lock holds the value and the item is neither read nor reset.
    gain.value.SetValue(2.0);
    CMemDataObject presetWithOtherLock(&preset);
    // This stream has a value but no ".meta" entry. On a complete read a missing entry normally
    // resets items, so "locked" has to be exempt in this context, or the lock would be lost by
    // loading a preset.
    presetWithOtherLock.WriteDouble("gain", 7.0);
    EXPECT_TRUE(Read(presetWithOtherLock));
    EXPECT_EQ(gain.value.GetValue(), 2.0);
    EXPECT_EQ(metadata.Number("locked"), 1.0);

    // An undo step is not locked: "locked" travels and the value is read.
    CMemDataObject step(&undo);
    // The step stores 2, the value that the lock preserved, and not the 7 from the preset. After
    // the change to 9, reading the step has to bring back 2.
    EXPECT_TRUE(Write(step));
    EXPECT_EQ(StoredItems(step, "gain.meta"), Items{"locked"});
    gain.value.SetValue(9.0);
    EXPECT_TRUE(Read(step));
    EXPECT_EQ(gain.value.GetValue(), 2.0);
}

// In an incremental stream a missing entry means "unchanged", in a complete one it means
// "default".
TEST_F(ValueMetadataStreams, MissingMetaEntryResetsItemsOnlyOnACompleteRead) {
    metadata.AddNumber("read_only", 1.0);
    CMemDataObject stream;
    stream.WriteDouble("gain", 3.0);

    // The incremental read goes first, because the complete read sets the item to 0 and would
    // leave nothing to tell the two apart.
    EXPECT_TRUE(Read(Testing::CIncrementalView(stream)));
    EXPECT_EQ(metadata.Number("read_only"), 1.0);
    EXPECT_TRUE(Read(stream));
    EXPECT_EQ(metadata.Number("read_only"), 0.0); // the item's default
    EXPECT_EQ(gain.value.GetValue(), 3.0);
}

// Every item's result counts, not only the first one's: a ".meta" entry that lacks a later
// item of a complete document is reported, while the object's own read still succeeds.
TEST_F(ValueMetadataStreams, AFailedLaterItemIsReported) {
    metadata.AddNumber("persistent", 1.0);
    metadata.AddNumber("read_only", 1.0);
    CMemDataObject complete;
    // The complete round trip shows that this set and policy work, so the failure further down
    // comes from the missing "read_only" item.
    EXPECT_TRUE(WriteMetadataItems(complete, "gain.meta", &metadata, Policy()));
    EXPECT_TRUE(ReadMetadataItems(complete, "gain.meta", &metadata, Policy()));

    CMemDataObject firstOnly;
    CMemDataObject meta;
    meta.WriteDouble("persistent", 1.0);
    firstOnly.WriteObject("gain.meta", CMemDataObjectWriter(&meta));
    EXPECT_FALSE(ReadMetadataItems(firstOnly, "gain.meta", &metadata, Policy()));
    // The same stream read on behalf of the object succeeds: an incomplete set of items must not
    // make the object itself unreadable.
    EXPECT_TRUE(ReadMetadata(firstOnly, "gain", &gain.value.m_info, Policy()));
}

// The framework's own metadata set: every item reaches the readers as a proxy made for them,
// which they give back (the leak checker sees one that is not), and values travel both ways.
TEST(ValueMetadataSharedSet, ItemsTravelThroughTheSetsProxies) {
    // Declared before the object that refers to it, so the set is destroyed last.
    DataModel::Objects::CMTSharedMetadata set;
    set.AddLockedParam(false);
    set.AddLockContext("Preset");
    CModelParam gain{1.0};
    gain.value.m_info.AttachObjectsFactory(&set, false);
    const auto write = [&](IWriteDataStream& stream) {
        return WriteObjectWithMetadata(stream, "gain", gain.object, Policy());
    };
    const auto read = [&](const IReadDataStream& stream) {
        return ReadObjectWithMetadata(stream, "gain", gain.object, Policy());
    };
    // The start value of -1 is neither lock state, so a read that claims success without
    // delivering a number would show up.
    const auto locked = [&] {
        double value = -1.0;
        EXPECT_TRUE(DataModel::ReadMetadataNumber(&set, "locked", value));
        return value;
    };
    // The handle is a temporary and is gone at the end of the statement, so no proxy is held
    // during the write that follows.
    GetLockedMetadata(&set)->SetValue(1.0);
    EXPECT_EQ(locked(), 1.0);
    gain.value.SetValue(4.0);

    Containers::CNamedAttributes undo;
    undo.SetAttribute("ApplicativeContext", "Undo");
    CMemDataObject step(&undo);
    EXPECT_TRUE(write(step));
    EXPECT_EQ(StoredItems(step, "gain.meta"), (Items{"locked", "lock_context"}));

    // Both are changed before the read. It restores the lock to 1 and also the value to 4, because
    // the lock context is "Preset" and this stream is an undo step.
    GetLockedMetadata(&set)->SetValue(0.0);
    gain.value.SetValue(9.0);
    EXPECT_TRUE(read(step));
    EXPECT_EQ(locked(), 1.0);
    EXPECT_EQ(gain.value.GetValue(), 4.0);

    // Locked in the preset context: a preset leaves the value as it is.
    Containers::CNamedAttributes preset;
    preset.SetAttribute("ApplicativeContext", "Preset");
    CMemDataObject other(&preset);
    other.WriteDouble("gain", 7.0);
    EXPECT_TRUE(read(other));
    EXPECT_EQ(gain.value.GetValue(), 4.0);
}

// Records the order in which parameters change.
class COrder : public Core::ICommand {
public:
    COrder(std::vector<std::string>& log, const char* name)
        : m_log(log)
        , m_name(name) {}
    void Execute() override { m_log.push_back(m_name); }

private:
    // Refers to the test's own list, which has to outlive the listener. Several listeners share
    // it, and that is what makes their order comparable.
    std::vector<std::string>& m_log;
    std::string m_name;
};

// The object "b" is added second and has a priority item, while the others have none. It must
// still be the first one to change on reading.
TEST(ValueMetadataDictionary, WritesAllAndReadsPriorityObjectsFirst) {
    CModelParam a(0.0), b(0.0), c(0.0);
    CLiveMetadata priority;
    priority.AddNumber("persistence_priority", 1.0);
    b.value.m_info.AttachObjectsFactory(&priority, false);
    Runtime::CDynamicObjectsDictionary objects;
    objects.AddObject("a", &a.object, false);
    objects.AddObject("b", &b.object, false);
    objects.AddObject("c", &c.object, false);

    CMemDataObject stream;
    for (CModelParam* param : {&a, &b, &c})
        param->value.SetValue(5.0);
    EXPECT_TRUE(WriteObjectsWithMetadata(stream, objects, Policy()));
    // Back to 0, so that reading 5 is a real change for each object and raises its event.
    for (CModelParam* param : {&a, &b, &c})
        param->value.SetValue(0.0);

    std::vector<std::string> order;
    COrder onA(order, "a"), onB(order, "b"), onC(order, "c");
    // Listeners are added after the values were reset, so the log holds changes made by the read
    // alone.
    a.value.GetValueChangedEvent().AddListener(&onA);
    b.value.GetValueChangedEvent().AddListener(&onB);
    c.value.GetValueChangedEvent().AddListener(&onC);
    EXPECT_TRUE(ReadObjectsWithMetadata(stream, objects, Policy()));
    // Stops the test here if nothing was logged, since front() on an empty vector is undefined.
    ASSERT_EQ(order.size(), 3u);
    // The order between "a" and "c" is deliberately left open.
    EXPECT_EQ(order.front(), "b");
    // The listeners live on the stack and are destroyed before the parameters, so they are taken
    // off the events first.
    a.value.GetValueChangedEvent().RemoveListener(&onA);
    b.value.GetValueChangedEvent().RemoveListener(&onB);
    c.value.GetValueChangedEvent().RemoveListener(&onC);

    // An object without a value serializer fails the whole write, the others are still written.
    Runtime::CDynamicObject bare;
    objects.AddObject("bare", &bare, false);
    CMemDataObject partial;
    EXPECT_FALSE(WriteObjectsWithMetadata(partial, objects, Policy()));
    double value = 0.0;
    EXPECT_TRUE(partial.ReadDouble("c", value));
}

TEST(ValueMetadataDictionary, GroupsSaveTheirMembersThroughIt) {
    // Has to run before the two DataModel calls below, which reach the dictionary code through
    // what is installed here.
    InstallObjectsDictionaryPersistence();
    CModelParam member(0.0);
    member.value.SetValue(4.0);
    Testing::CTestGroup group;
    group.AddObject("member", &member.object);
    CMemDataObject stream;
    EXPECT_TRUE(DataModel::WriteObjectsDictionary(stream, group.GetObjects(), Policy()));
    // Moved away from the written 4, so the final check needs the value from the stream.
    member.value.SetValue(1.0);
    EXPECT_TRUE(DataModel::ReadObjectsDictionary(stream, group.GetObjects(), Policy()));
    EXPECT_EQ(member.value.GetValue(), 4.0);
}

// The text is a member of the group, and the group is exposed on the parameter's object. One reset
// of that object has to reach the parameter (6 back to 2) and the member text.
TEST(ValueMetadataObjects, ResetsToDefaultsAndNamesTheKind) {
    CModelParam param(2.0);
    param.value.SetValue(6.0);
    Testing::CModelString text;
    text.value.m_info.SetDefault("initial");
    text.value.SetValue("changed");
    Testing::CTestGroup group;
    group.AddObject("text", &text.object);
    Testing::Expose<DataModel::IObjectsGroup>(param.object, &group);
    Testing::Expose<DataModel::IConstObjectsGroup>(param.object, &group);

    // Both a parameter and a group: the parameter's interface names it, and both are reset.
    EXPECT_STREQ(GetModelObjectTypeGUID(param.object),
                 Testing::GuidOf<DataModel::IConstCaptureParam>());
    EXPECT_TRUE(ResetToDefaults(param.object));
    EXPECT_EQ(param.value.GetValue(), 2.0);
    EXPECT_STREQ(text.value.GetValue(), "initial");

    Runtime::CDynamicObject groupOnly;
    Testing::Expose<DataModel::IObjectsGroup>(groupOnly, &group);
    Testing::Expose<DataModel::IConstObjectsGroup>(groupOnly, &group);
    // A plain group is named by its const interface, although the writable one is exposed as well.
    EXPECT_STREQ(GetModelObjectTypeGUID(groupOnly),
                 Testing::GuidOf<DataModel::IConstObjectsGroup>());
    Runtime::CDynamicObject nothing;
    EXPECT_EQ(GetModelObjectTypeGUID(nothing), nullptr);
    // False tells the caller that the object offered nothing to reset.
    EXPECT_FALSE(ResetToDefaults(nothing));
}

TEST(ValueMetadataObjects, LockedItemIsWritable) {
    CLiveMetadata metadata;
    // A missing item and missing metadata both give an empty handle, so callers test it before
    // use.
    EXPECT_FALSE(GetLockedMetadata(&metadata));
    EXPECT_FALSE(GetLockedMetadata(nullptr));
    metadata.AddNumber("locked", 0.0);
    {
        // The block ends the handle's life before the counters are compared; a handle still alive
        // would leave one item not yet given back.
        auto locked = GetLockedMetadata(&metadata);
        ASSERT_TRUE(locked);
        locked->SetValue(1.0);
    }
    EXPECT_EQ(metadata.Number("locked"), 1.0);
    EXPECT_EQ(metadata.created, metadata.destroyed);
}

// Refused reads leave the caller's variable as it was, here 5. The constructor's flag and
// attributes are still reported, so code that asks for the context gets an answer.
TEST(EmptyDataObject, RefusesEverythingAndKeepsItsMetadata) {
    Containers::CNamedAttributes attributes;
    CEmptyDataObject empty(true, &attributes);
    int number = 5;
    char* text = nullptr;
    EXPECT_FALSE(empty.ReadInt("x", number));
    EXPECT_FALSE(empty.ReadString("x", text));
    EXPECT_FALSE(empty.WriteInt("x", number));
    EXPECT_EQ(number, 5);
    EXPECT_TRUE(empty.IsIncremental());
    // The object is both a reading and a writing stream; the casts ask each side separately, and
    // both must return the pointer given to the constructor.
    EXPECT_EQ(static_cast<const IReadDataStream&>(empty).GetMetadata(), &attributes);
    EXPECT_EQ(static_cast<const IWriteDataStream&>(empty).GetMetadata(), &attributes);
}

} // namespace
} // namespace Tovik::Serialization
