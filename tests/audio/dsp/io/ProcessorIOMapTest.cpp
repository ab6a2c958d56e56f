/*
 * Checks the map between plugin channels and host channels. Each direction has a count, -1 for
 * automatic, and one host channel per plugin channel, -1 for unmapped; the reverse maps and stream
 * lists have to follow these. Setters ignore values out of range, while reading a record fails on
 * them. A failed complete read leaves a default map, and a failed incremental read leaves the map
 * as it was. MakeMap supplies the filled map that most tests start from.
 */
#include "audio/dsp/io/ProcessorIOMap.h"

#include "serialization/MemDataObject.h"
#include "support/IncrementalView.h"
#include "support/MutatedRecords.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using Tovik::Audio::DSP::CProcessorIOMap;

namespace {

// Many expected numbers rest on this map: inputs 0 and 1 go to host channels 0 and 5, outputs 0, 1
// and 2 to 2, 1 and -1. Entries not set here keep the identity that comes with setting a count on
// an automatic map.
CProcessorIOMap MakeMap() {
    CProcessorIOMap map;
    map.SetInputsCount(2);
    map.SetInputChannel(1, 5);
    map.SetOutputsCount(3);
    // Output 2 is still on host channel 2 at this point, from the identity. The next line unmaps
    // it and leaves that channel to output 0.
    map.SetOutputChannel(0, 2);
    map.SetOutputChannel(2, -1);
    map.SetMuteUnusedChannels(true);
    return map;
}

// Holds for a map after any read, failed or not. The record is printed with a failure so that the
// input behind it can be seen. A failed assertion leaves this helper but does not stop the caller.
void ExpectInRange(CProcessorIOMap& map, const std::string& record) {
    // The lower end is -1 for counts and channels alike, as automatic and unmapped are valid.
    auto inRange = [](int value, int top) {
        return value >= -1 && value <= top;
    };
    // The counts come first because they bound the loops below. A count may equal kMaxChannels,
    // but a channel is an index and stops one lower.
    ASSERT_TRUE(inRange(map.GetInputsCount(), CProcessorIOMap::kMaxChannels)) << record;
    ASSERT_TRUE(inRange(map.GetOutputsCount(), CProcessorIOMap::kMaxChannels)) << record;
    for (int index = 0; index < map.GetInputsCount(); ++index)
        ASSERT_TRUE(inRange(map.GetInputChannel(index), CProcessorIOMap::kMaxChannels - 1))
            << record;
    for (int index = 0; index < map.GetOutputsCount(); ++index)
        ASSERT_TRUE(inRange(map.GetOutputChannel(index), CProcessorIOMap::kMaxChannels - 1))
            << record;
    // An automatic count of -1 goes with an empty stream list, hence the limit at 0.
    ASSERT_EQ(map.GetInputStreams().GetCount(), std::max(map.GetInputsCount(), 0)) << record;
    ASSERT_EQ(map.GetOutputStreams().GetCount(), std::max(map.GetOutputsCount(), 0)) << record;
}

} // namespace

TEST(ProcessorIOMapTest, CountsAndChannelsKeepTheReverseMapsInStep) {
    CProcessorIOMap map;
    EXPECT_FALSE(map.HasChannelsCount());
    // An automatic map has no entries, so a lookup gives -1.
    EXPECT_EQ(map.GetInputChannel(0), -1);

    // From automatic the map starts as the identity.
    map.SetInputsCount(3);
    EXPECT_TRUE(map.HasChannelsCount());
    EXPECT_EQ(map.GetInputChannel(2), 2);
    EXPECT_EQ(map.GetPluginInput(2), 2);
    EXPECT_EQ(map.GetInputStreams().GetCount(), 3);
    // There is a slot for each input, but it stays null as no stream has been set.
    EXPECT_EQ(map.GetInputStreams().GetItem(2), nullptr);

    // Moving input 0 to host channel 7 grows the reverse map and frees host channel 0.
    map.SetInputChannel(0, 7);
    EXPECT_EQ(map.GetPluginInput(7), 0);
    EXPECT_EQ(map.GetPluginInput(0), -1);
    // Growing from a set count adds unmapped inputs; shrinking drops them from the reverse map.
    map.SetInputsCount(5);
    EXPECT_EQ(map.GetInputChannel(4), -1);
    map.SetInputsCount(1);
    EXPECT_EQ(map.GetPluginInput(2), -1);
    // The reverse map goes by host channel, so it still has to reach channel 7 although only one
    // input is left.
    EXPECT_EQ(map.GetPluginInput(7), 0);

    // Out of range is ignored: an index beyond the map, a host channel outside -1..255, a count
    // outside -1..256.
    map.SetInputChannel(3, 1);
    map.SetInputChannel(0, CProcessorIOMap::kMaxChannels);
    map.SetInputChannel(0, -2);
    map.SetInputsCount(CProcessorIOMap::kMaxChannels + 1);
    EXPECT_EQ(map.GetInputsCount(), 1);
    // Still 7, so the refused values were neither stored nor cut down to the nearest valid one.
    EXPECT_EQ(map.GetInputChannel(0), 7);

    // A negative output count other than automatic holds no channel; the empty streams follow.
    map.SetOutputsCount(2);
    EXPECT_EQ(map.GetEmptyStream(1).GetLength(), 0);
    map.SetOutputsCount(0);
    EXPECT_EQ(map.GetOutputStreams().GetCount(), 0);
    EXPECT_EQ(map.GetOutputChannel(0), -1);
}

TEST(ProcessorIOMapTest, CopiesCompareEqualAndRebuildTheirWorkingData) {
    const CProcessorIOMap original = MakeMap();
    CProcessorIOMap copy(original);
    EXPECT_TRUE(copy == original);
    // The reverse maps and streams are looked up on the copy itself: host channel 5 leads back to
    // input 1, and host channel 2 to output 0.
    EXPECT_EQ(copy.GetPluginInput(5), 1);
    EXPECT_EQ(copy.GetPluginOutput(2), 0);
    EXPECT_EQ(copy.GetOutputStreams().GetCount(), 3);

    struct SChange {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture anything.
        void (*change)(CProcessorIOMap&);
    };
    // Each entry changes one property, so a comparison that left that property out would fail
    // under its name.
    const SChange changes[] = {
        {"input count",
         [](CProcessorIOMap& m) {
             m.SetInputsCount(3);
         }},
        {"output count",
         [](CProcessorIOMap& m) {
             m.SetOutputsCount(-1);
         }},
        {"input map",
         [](CProcessorIOMap& m) {
             m.SetInputChannel(0, 1);
         }},
        {"output map",
         [](CProcessorIOMap& m) {
             m.SetOutputChannel(1, 9);
         }},
        {"mute flag",
         [](CProcessorIOMap& m) {
             m.SetMuteUnusedChannels(false);
         }},
    };
    for (const SChange& change : changes) {
        // A fresh copy for each entry keeps the changes from adding up.
        CProcessorIOMap changed = original;
        change.change(changed);
        EXPECT_FALSE(changed == original) << change.what;
    }
}

TEST(ProcessorIOMapTest, StoredFormRoundTripsAndSkipsAutomaticMaps) {
    const CProcessorIOMap original = MakeMap();
    Tovik::Serialization::CMemDataObject stored;
    EXPECT_TRUE(original.Serialize(stored));
    // Starts as a default map, so whatever makes it equal to the original came from the record.
    CProcessorIOMap read;
    EXPECT_TRUE(read.DeSerialize(stored));
    EXPECT_TRUE(read == original);
    EXPECT_EQ(read.GetPluginInput(5), 1);

    int entry = 0;
    // Reads one number inside a nested object, to check the stored keys and not just the round
    // trip. It writes through a reference, so the target variable must outlive it.
    class CReadInt : public Tovik::Serialization::IDeSerialize {
    public:
        CReadInt(const char* name, int& value)
            : m_name(name)
            , m_value(value) {}
        bool DeSerialize(const Tovik::Serialization::IReadDataStream& stream) override {
            return stream.ReadInt(m_name, m_value);
        }

    private:
        const char* m_name;
        int& m_value;
    };
    CReadInt reader("in1", entry);
    EXPECT_TRUE(stored.ReadObject("inputsMap", reader));
    // Input 1 of the map is on host channel 5, kept under "in1".
    EXPECT_EQ(entry, 5);

    Tovik::Serialization::CMemDataObject automatic;
    CProcessorIOMap().Serialize(automatic);
    EXPECT_FALSE(automatic.HasValue("inputsMap"));
    EXPECT_FALSE(automatic.HasValue("outputsMap"));
    // A default map over a set one reads back as default.
    CProcessorIOMap overwritten = MakeMap();
    EXPECT_TRUE(overwritten.DeSerialize(automatic));
    EXPECT_TRUE(overwritten == CProcessorIOMap());

    // Incremental: only what is stored changes; missing "outputsCount" fails a complete read.
    Tovik::Serialization::CMemDataObject partial;
    partial.WriteBool("muteUnusedChannels", true);
    CProcessorIOMap incremental = MakeMap();
    // Turned off so that the stored true has a visible effect. Equality with MakeMap then shows
    // that the flag was read and that the counts and channels missing from the record stayed.
    incremental.SetMuteUnusedChannels(false);
    EXPECT_TRUE(incremental.DeSerialize(Tovik::Testing::CIncrementalView(partial)));
    EXPECT_TRUE(incremental == MakeMap());
    CProcessorIOMap complete;
    EXPECT_FALSE(complete.DeSerialize(partial));
}

TEST(ProcessorIOMapTest, OutOfRangeRecordsFailAndLeaveADefaultMap) {
    struct SCase {
        const char* what;
        const char* key;
        int value;
    };
    // The values lie just outside a limit or far beyond it. An entry key must exist in the map
    // from MakeMap, which has in0 to in1 and out0 to out2; otherwise the bad value would not be
    // written and the read would succeed.
    const SCase cases[] = {
        {"input count below -1", "inputsCount", -2},
        {"output count above the limit", "outputsCount", CProcessorIOMap::kMaxChannels + 1},
        {"huge output count", "outputsCount", 1 << 30},
        {"input entry at the limit", "in1", CProcessorIOMap::kMaxChannels},
        {"output entry below -1", "out0", -5},
        {"huge input entry", "in0", 1 << 30},
    };
    for (const SCase& test : cases) {
        // The map with the one bad value written in place.
        class CPatched : public Tovik::Serialization::ISerialize {
        public:
            CPatched(const CProcessorIOMap& map, const SCase& patch)
                : m_map(map)
                , m_patch(patch) {}
            bool Serialize(Tovik::Serialization::IWriteDataStream& stream) const override {
                stream.WriteInt("inputsCount", m_map.GetInputsCount());
                stream.WriteInt("outputsCount", m_map.GetOutputsCount());
                const std::string key = m_patch.key;
                // The bad count is a second write under the same key, so it relies on the later
                // value replacing the earlier one.
                if (key == "inputsCount" || key == "outputsCount")
                    stream.WriteInt(m_patch.key, m_patch.value);
                // Both maps are written with their true counts even when the stored total is
                // patched, so a record has one wrong value and no other damage.
                WriteMap(stream, "inputsMap", "in", m_map.GetInputsCount(), true);
                WriteMap(stream, "outputsMap", "out", m_map.GetOutputsCount(), false);
                return true;
            }

        private:
            void WriteMap(Tovik::Serialization::IWriteDataStream& stream, const char* name,
                          const char* prefix, int count, bool inputs) const {
                // WriteObject takes a serializable object, so each nested map needs one. A struct
                // local to a member function shares its access and can reach the private members
                // through self.
                struct SMap : Tovik::Serialization::ISerialize {
                    const CPatched* self;
                    std::string prefix;
                    int count;
                    bool inputs;
                    bool Serialize(Tovik::Serialization::IWriteDataStream& s) const override {
                        s.WriteInt((prefix + "Count").c_str(), count);
                        for (int i = 0; i < count; ++i) {
                            const std::string key = prefix + std::to_string(i);
                            // One struct serves both directions, and the flag picks the getter.
                            const int channel = inputs ? self->m_map.GetInputChannel(i)
                                                       : self->m_map.GetOutputChannel(i);
                            // The whole key is compared, so a patch of "in1" writes in0 as the
                            // usual 0 and replaces just the entry after it. A patched count
                            // matches no entry key, and all channels keep their values.
                            s.WriteInt(key.c_str(),
                                       key == self->m_patch.key ? self->m_patch.value : channel);
                        }
                        return true;
                    }
                };
                SMap map;
                map.self = this;
                map.prefix = prefix;
                map.count = count;
                map.inputs = inputs;
                stream.WriteObject(name, map);
            }

            // Held by reference: the map passed in below is a temporary that ends with its
            // statement, so Serialize has to be called within that same statement.
            const CProcessorIOMap& m_map;
            const SCase& m_patch;
        };
        Tovik::Serialization::CMemDataObject stored;
        CPatched(MakeMap(), test).Serialize(stored);
        // Starts filled, so finding a default map afterwards proves that the failed read reset it.
        CProcessorIOMap read = MakeMap();
        EXPECT_FALSE(read.DeSerialize(stored)) << test.what;
        EXPECT_TRUE(read == CProcessorIOMap()) << test.what;
        // An incremental read of the same record changes nothing.
        CProcessorIOMap kept = MakeMap();
        EXPECT_FALSE(kept.DeSerialize(Tovik::Testing::CIncrementalView(stored))) << test.what;
        EXPECT_TRUE(kept == MakeMap()) << test.what;
    }
}

TEST(ProcessorIOMapTest, MutatedRecordsReadWithinRange) {
    Tovik::Testing::ForEachMutatedRecord(
        MakeMap(), "m", 3, Tovik::Testing::CFuzzBudget(600, std::chrono::milliseconds(1000)),
        [](const Tovik::Serialization::IReadDataStream& record, const std::string& text) {
            CProcessorIOMap read;
            // The result is left unchecked because a mutated record may still be valid. Either way
            // the map must end up within its ranges.
            read.DeSerialize(record);
            ExpectInRange(read, text);
            // Copying builds the working data anew from the values just read, so the copy gets the
            // same checks.
            CProcessorIOMap copy(read);
            ExpectInRange(copy, text);
        });
}
