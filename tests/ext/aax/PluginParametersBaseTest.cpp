/*
 * Tests the chunk, notification and custom-data calls of the parameters base through a small
 * subclass that counts restored states. The fixture wires a number state, an algorithm over a test
 * processor and an editor double into that subclass, and GoogleTest builds it anew for each test,
 * so counts start at zero. Chunk tests save through the host's own calls, then compare or restore
 * the result. The remaining tests pass byte buffers and sizes directly and watch the algorithm's
 * flag or the returned size.
 */
#include "ext/aax/PluginParametersBase.h"

#include "ext/aax/NumberState.h"
#include "ext/aax/PluginAlgo.h"
#include "ext/aax/TestProcessor.h"
#include "support/PluginEditorDouble.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using TovikExt::AAXPlugin::CAAXPluginAlgo;
using TovikExt::AAXPlugin::CAAXPluginParametersBase;

// Passed to the base constructor, this id then selects the private chunk in the chunk calls.
constexpr AAX_CTypeID kOrvl = AAX_FourCC("orvl");
constexpr AAX_CTypeID kParameterChunk = AAX_CEffectParameters::kParameterChunkID;

class CParameters final : public CAAXPluginParametersBase {
public:
    CParameters(Tovik::Serialization::ISerializable& state, CAAXPluginAlgo& algo,
                Tovik::Audio::Plugin::IPluginGUI* editor)
        : CAAXPluginParametersBase(kOrvl, state, true, algo, editor) {}
    // Rises once per successful restore of the private chunk; a refused chunk or the base's own
    // chunk leaves it alone.
    int restored = 0;

protected:
    void OnStateRestored() override { ++restored; }
};

class PluginParametersBaseTest : public ::testing::Test {
protected:
    // Asks for the size first because the buffer must be allocated before GetChunk fills it.
    AAX_CChunkBuffer Save(AAX_CTypeID id) {
        std::uint32_t size = 0;
        EXPECT_EQ(parameters.GetChunkSize(id, &size), AAX_SUCCESS);
        AAX_CChunkBuffer buffer(size);
        buffer.Record()->id = id;
        EXPECT_EQ(parameters.GetChunk(id, buffer.Record()), AAX_SUCCESS);
        return buffer;
    }

    Tovik::Testing::CNumberState state;
    Tovik::Testing::CTestProcessor processor;
    CAAXPluginAlgo algo{processor};
    Tovik::Testing::CPluginEditorDouble editor;
    // Declared last: it is built from the state, algorithm and editor above, and is destroyed
    // before them.
    CParameters parameters{state, algo, &editor};
};

TEST_F(PluginParametersBaseTest, ThePrivateChunkComesAfterTheBasesChunks) {
    std::int32_t count = 0;
    ASSERT_EQ(parameters.GetNumberOfChunks(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 2);
    AAX_CTypeID id = 0;
    EXPECT_EQ(parameters.GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
    EXPECT_EQ(id, kParameterChunk);
    EXPECT_EQ(parameters.GetChunkIDFromIndex(1, &id), AAX_SUCCESS);
    EXPECT_EQ(id, kOrvl);
    // With two chunks the valid indexes are 0 and 1, so the count itself is already out of range.
    EXPECT_EQ(parameters.GetChunkIDFromIndex(2, &id), AAX_ERROR_INVALID_ID);
    EXPECT_EQ(parameters.GetNumberOfChunks(nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST_F(PluginParametersBaseTest, ThePrivateChunkRestoresAndComparesTheState) {
    const AAX_CChunkBuffer saved = Save(kOrvl);
    EXPECT_STREQ(saved.Record()->name, "Orvalis Audio Plugin State");
    // The chunk was saved while the value was 0.25, so changing it to 0.5 makes the comparison
    // fail until SetChunk brings 0.25 back.
    state.value = 0.5;
    // Starts as the opposite of the expected answer, so the call has to write it.
    bool equal = true;
    EXPECT_EQ(parameters.CompareActiveChunk(saved.Record(), saved.DataCapacity(), &equal),
              AAX_SUCCESS);
    EXPECT_FALSE(equal);

    EXPECT_EQ(parameters.SetChunk(kOrvl, saved.Record(), saved.DataCapacity()), AAX_SUCCESS);
    EXPECT_EQ(state.value, 0.25);
    EXPECT_EQ(parameters.restored, 1);
    EXPECT_EQ(parameters.CompareActiveChunk(saved.Record(), saved.DataCapacity(), &equal),
              AAX_SUCCESS);
    EXPECT_TRUE(equal);
}

TEST_F(PluginParametersBaseTest, AStateThatDoesNotReadIsAnErrorTheHostCanReport) {
    AAX_CChunkBuffer broken(61 + 7);
    broken.Record()->id = kOrvl;
    AAX_SetChunkName(broken.Record(), "Orvalis Audio Plugin State");
    broken.Record()->size = 61 + 7;
    // Eight bytes are the seven characters of the unfinished tag and the terminating zero.
    std::memcpy(AAX_ChunkData(broken.Record()), "<Preset", 8);
    EXPECT_EQ(parameters.SetChunk(kOrvl, broken.Record(), broken.DataCapacity()),
              AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(parameters.restored, 0);
}

TEST_F(PluginParametersBaseTest, TheBasesChunkStaysTheBases) {
    const AAX_CChunkBuffer saved = Save(kParameterChunk);
    EXPECT_EQ(parameters.SetChunk(kParameterChunk, saved.Record(), saved.DataCapacity()),
              AAX_SUCCESS);
    EXPECT_EQ(parameters.restored, 0);
    // The state is not even read when the chunk belongs to the base.
    EXPECT_EQ(state.reads, 0);
}

TEST_F(PluginParametersBaseTest, TheTransportNotificationIsReadOnlyWhenItHoldsItsByte) {
    unsigned char data[10] = {};
    data[9] = 1;
    EXPECT_EQ(parameters.NotificationReceived(AAX_FourCC("AXts"), data, 10), AAX_SUCCESS);
    EXPECT_TRUE(algo.GetTransportFlag());
    // Cleared before the short and null calls, so the flag would drop if either were read; the
    // last call, with all ten bytes, does clear it.
    data[9] = 0;
    // Nine bytes do not reach byte 9: the flag stays.
    EXPECT_EQ(parameters.NotificationReceived(AAX_FourCC("AXts"), data, 9), AAX_SUCCESS);
    EXPECT_TRUE(algo.GetTransportFlag());
    EXPECT_EQ(parameters.NotificationReceived(AAX_FourCC("AXts"), nullptr, 10), AAX_SUCCESS);
    EXPECT_TRUE(algo.GetTransportFlag());
    EXPECT_EQ(parameters.NotificationReceived(AAX_FourCC("AXts"), data, 10), AAX_SUCCESS);
    EXPECT_FALSE(algo.GetTransportFlag());
}

TEST_F(PluginParametersBaseTest, TheEditorChannelNeedsEightBytes) {
    Tovik::Audio::Plugin::IPluginGUI* out = nullptr;
    std::uint32_t outSize = 99;
    EXPECT_EQ(parameters.GetCustomData(AAX_FourCC("igui"), 8, &out, &outSize), AAX_SUCCESS);
    EXPECT_EQ(out, static_cast<Tovik::Audio::Plugin::IPluginGUI*>(&editor));
    EXPECT_EQ(outSize, 8u);
    EXPECT_EQ(parameters.GetCustomData(AAX_FourCC("igui"), 4, &out, &outSize),
              AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(outSize, 0u);
    // Set back to a nonzero value so that the zero below must come from the unknown id's call,
    // which succeeds with no data.
    outSize = 99;
    EXPECT_EQ(parameters.GetCustomData(AAX_FourCC("abcd"), 8, &out, &outSize), AAX_SUCCESS);
    EXPECT_EQ(outSize, 0u);
}

} // namespace
