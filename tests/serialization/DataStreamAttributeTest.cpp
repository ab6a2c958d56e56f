/*
 * Checks attributes that bind one named entry of a stream to the holder interface, so that code
 * which knows holders but no entry names can read and write it. Values go through a CMemDataObject
 * and are read back from the same stream. A name makes an entry of its own, while an empty or null
 * name hands an object the stream itself.
 */
#include "serialization/DataStreamAttribute.h"

#include "TestStreams.h"
#include "serialization/MemDataObject.h"

#include <gtest/gtest.h>

using namespace Tovik::Serialization;
using namespace Tovik::Serialization::Testing;

namespace {

// A value serializer that stores one double in whatever holder it is given.
class CGain : public virtual IValueSerializable {
public:
    bool SerializeValue(IWriteDataHolder& holder) override { return holder.WriteDouble(gain); }
    bool DeSerializeValue(const IReadDataHolder& holder) override {
        // A failed read still counts as success in an incremental holder, where an absent entry
        // means that nothing changed.
        return holder.ReadDouble(gain) || holder.IsIncremental();
    }
    double gain = 0;
};

} // namespace

TEST(DataStreamAttribute, BindsOneNamedEntryAsAHolder) {
    CMemDataObject stream;
    CGain gain;
    gain.gain = 0.5;
    CWriteDataStreamAttribute writer(&stream, "gain");
    EXPECT_TRUE(gain.SerializeValue(writer));
    double stored = 0;
    EXPECT_TRUE(stream.ReadDouble("gain", stored));
    EXPECT_EQ(stored, 0.5);

    CGain read;
    EXPECT_TRUE(read.DeSerializeValue(CReadDataStreamAttribute(&stream, "gain")));
    EXPECT_EQ(read.gain, 0.5);
    EXPECT_FALSE(read.DeSerializeValue(CReadDataStreamAttribute(&stream, "missing")));
    // The same absent name that just failed must now pass, because the view reports itself as
    // incremental.
    CIncrementalView incremental(stream);
    EXPECT_TRUE(read.DeSerializeValue(CReadDataStreamAttribute(&incremental, "missing")));
}

TEST(DataStreamAttribute, EmptyNameLetsObjectsUseTheStreamItself) {
    CMemDataObject stream;
    CWriteDataStreamAttribute writer(&stream, "");
    EXPECT_TRUE(
        writer.WriteObject(MakeWriter([](IWriteDataStream& s) { return s.WriteInt("x", 1); })));
    // No child entry was made: x lies directly in the stream.
    EXPECT_EQ(ReadIntOr(stream, "x", 0), 1);

    int x = 0;
    auto reader = MakeReader([&](const IReadDataStream& s) { return s.ReadInt("x", x); });
    EXPECT_TRUE(CReadDataStreamAttribute(&stream, nullptr).ReadObject(reader));
    EXPECT_EQ(x, 1);

    CWriteDataStreamAttribute named(&stream, "child");
    EXPECT_TRUE(
        named.WriteObject(MakeWriter([](IWriteDataStream& s) { return s.WriteInt("x", 2); })));
    EXPECT_TRUE(CReadDataStreamAttribute(&stream, "child").ReadObject(reader));
    EXPECT_EQ(x, 2);
}
