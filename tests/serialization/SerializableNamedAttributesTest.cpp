/*
 * Checks how a set of named attributes is stored together with its name and read back, using an
 * in-memory record as the stream. The first test writes a named set and reads it into one that
 * already holds data; the second reads a record that has a name but no value, once as a complete
 * stream and once as an incremental one.
 */
#include "serialization/SerializableNamedAttributes.h"

#include "TestStreams.h"
#include "core/text/NamedAttributes.h"
#include "serialization/MemDataObject.h"

#include <gtest/gtest.h>

using namespace Tovik::Serialization;
using namespace Tovik::Serialization::Testing;
using Tovik::Containers::CNamedAttributes;
using CNamedSet = TSerializableNamedPointer<CSerializableNamedAttributes>;

TEST(SerializableNamedAttributes, ANamedSetIsStoredAsNameAndValue) {
    CNamedAttributes attributes;
    attributes.SetAttribute("base_type", "KNOB");
    attributes.SetAttribute("size", "3");
    CSerializableNamedAttributes value(&attributes);
    CMemDataObject stored;
    ASSERT_TRUE(CNamedSet("MY_KNOB", &value).Serialize(stored));
    EXPECT_EQ(ReadText(stored, "name"), "MY_KNOB");

    CNamedAttributes read;
    read.SetAttribute("stale", "1");
    CSerializableNamedAttributes readValue(&read);
    // The reader starts with a null name and takes "MY_KNOB" from the record.
    CNamedSet reader(nullptr, &readValue);
    ASSERT_TRUE(reader.DeSerialize(stored));
    EXPECT_STREQ(reader.GetName(), "MY_KNOB");
    EXPECT_EQ(read.GetCount(), 2); // the stored pairs replace the set's
    EXPECT_STREQ(read.GetAttribute("size"), "3");

    // Without a value nothing is written or read as one.
    CMemDataObject empty;
    EXPECT_FALSE(CNamedSet("x", nullptr).Serialize(empty));
    EXPECT_FALSE(CNamedSet(nullptr, nullptr).DeSerialize(stored));
}

TEST(SerializableNamedAttributes, AMissingValueFailsOnlyOnACompleteStream) {
    CMemDataObject stored;
    stored.WriteString("name", "only");
    CNamedAttributes attributes;
    CSerializableNamedAttributes value(&attributes);
    CNamedSet complete(nullptr, &value);
    EXPECT_FALSE(complete.DeSerialize(stored));
    // The name is taken over even though the call fails, so a failed read can leave its target
    // partly changed.
    EXPECT_STREQ(complete.GetName(), "only");
    CNamedSet incremental(nullptr, &value);
    EXPECT_TRUE(incremental.DeSerialize(CIncrementalView(stored)));
}
