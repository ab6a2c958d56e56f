// The stored state of a sub-skin: its stored form, tolerant reading, and damaged stored values.

#include "appengine/skinui/subskin/SubSkinPersistentData.h"

#include "core/runtime/ObjectsFactory.h"
#include "serialization/MemDataObject.h"
#include "support/IncrementalView.h"
#include "support/MutatedRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Tovik::Testing {
namespace {

using AppEngine::CSubSkinPersistentData;
using Serialization::CMemDataObject;

// Returns the marker "<absent>" when the stream has no such entry, so a test can tell a missing
// entry from one stored as an empty string.
std::string ReadString(const Serialization::IReadDataStream& stream, const char* name) {
    char* text = nullptr;
    if (!stream.ReadString(name, text))
        return "<absent>";
    std::string value = text ? text : "";
    // The stream hands over an array that the caller must free, so the text is copied into the
    // string first. A null text is read as "" and deleting it does nothing.
    delete[] text;
    return value;
}

// Kind 2 has no stored name: Serialize returns false and leaves out "srcType", yet "src" is still
// written, so the record can be read back.
TEST(SubSkinPersistentData, StoresTheKindTheSourceAndTheState) {
    const struct {
        int kind;
        const char* stored;
        bool written;
    } cases[] = {{0, "file", true}, {1, "string", true}, {2, "<absent>", false}};
    for (const auto& c : cases) {
        CSubSkinPersistentData value;
        value.SetSource("skins/inner.xml", c.kind);
        CMemDataObject stored;
        EXPECT_EQ(value.Serialize(stored), c.written) << c.kind;
        EXPECT_EQ(ReadString(stored, "srcType"), c.stored);
        EXPECT_EQ(ReadString(stored, "src"), "skins/inner.xml");

        CSubSkinPersistentData read;
        EXPECT_TRUE(read.DeSerialize(stored));
        EXPECT_EQ(read.GetSource(), "skins/inner.xml");
        // Kind 2 comes back as 0: with no "srcType" in the record, the fresh object keeps the kind
        // it started with.
        EXPECT_EQ(read.GetSourceKind(), c.kind == 1 ? 1 : 0);
    }
}

TEST(SubSkinPersistentData, UnknownKindsAndMissingEntries) {
    CSubSkinPersistentData value;
    // Starts from kind 1, not the 0 of a fresh object, so the check below can tell a kept kind
    // from one that was reset.
    value.SetSource("<SKIN/>", 1);
    CMemDataObject unknownKind;
    unknownKind.WriteString("srcType", "url");
    unknownKind.WriteString("src", "other.xml");
    CSubSkinPersistentData empty;
    unknownKind.WriteObject("state", empty.GetState());
    // An unknown kind keeps the current one and still reads the rest.
    EXPECT_TRUE(value.DeSerialize(unknownKind));
    EXPECT_EQ(value.GetSourceKind(), 1);
    EXPECT_EQ(value.GetSource(), "other.xml");

    // A state that does not read costs the sub-skin its own state only: the record still reads,
    // so the state around it (its parent's, its siblings') keeps what it read. A record without
    // a source is none.
    CMemDataObject noState;
    noState.WriteString("src", "x.xml");
    EXPECT_TRUE(value.DeSerialize(noState));
    EXPECT_EQ(value.GetSource(), "x.xml");
    EXPECT_TRUE(value.DeSerialize(CIncrementalView(noState)));
    CMemDataObject noSource;
    noSource.WriteObject("state", empty.GetState());
    EXPECT_FALSE(value.DeSerialize(noSource));
}

// IsEqual is false even for the object itself, so code that compares before assigning still treats
// storing the same value again as a change.
TEST(SubSkinPersistentData, EveryAssignmentIsAChangeAndTheRegistryMakesIt) {
    CSubSkinPersistentData value;
    // Clone returns an object that the caller owns.
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> copy(value.Clone());
    EXPECT_FALSE(value.IsEqual(*copy));
    EXPECT_FALSE(value.IsEqual(value));
    EXPECT_EQ(value.GetConstInterface(CSubSkinPersistentData::ClassGUID), &value);
    EXPECT_EQ(value.GetConstInterface(nullptr), nullptr);
    EXPECT_EQ(value.GetConstInterface("{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}"), nullptr);
}

TEST(SubSkinPersistentData, MutatedStoredValuesReadCleanly) {
    CSubSkinPersistentData original;
    original.SetSource("/tmp/enclosing.xml", 0);
    ForEachMutatedRecord(original, "SubSkin", 3, CFuzzBudget(),
                         [](const Serialization::IReadDataStream& record, const std::string& text) {
                             // A new object for each record, so no kind is carried over from the
                             // one before.
                             CSubSkinPersistentData value;
                             // The result is ignored because a damaged record may be refused or
                             // read. Either way the kind must stay 0 or 1.
                             value.DeSerialize(record);
                             EXPECT_TRUE(value.GetSourceKind() == 0 || value.GetSourceKind() == 1)
                                 << text;
                         });
}

} // namespace
} // namespace Tovik::Testing
