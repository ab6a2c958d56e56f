/*
 * Exercises the effect parameter base class through a small subclass, wired to a recording
 * controller whose log shows what was registered and posted. Values are set as a host would set
 * them, reach a context field as packets, and are saved to, compared with and restored from a
 * chunk. Much of the work is to pin down which chunks are accepted, since a refused one must leave
 * the values as they were. The fixture initializes its effect before a test body starts, so the
 * parameters are already registered by then.
 */
#include "aax/EffectParameters.h"

#include "TestDelegates.h"
#include "aax/EntryPoints.h"
#include "aax/Parameter.h"
#include "aax/RecordingController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using Tovik::Platform::AAXHost::CCallLog;
using Tovik::Platform::AAXHost::CRecordingController;
using Tovik::Testing::CLinearTaper;
using Tovik::Testing::CNumberDisplay;

// Three parameters: "Bypass" sends its value to field 0, "OUT:Level" stays out of the chunk.
class CTestEffect final : public AAX_CEffectParameters {
public:
    using AAX_CEffectParameters::ChangeCounter;
    // The cast gives null for a missing parameter or one of another type, so callers that use the
    // result directly must pass an identifier added in EffectInit.
    AAX_CParameter<double>* Parameter(const char* identifier) {
        return dynamic_cast<AAX_CParameter<double>*>(
            ParameterManager().GetParameterByID(identifier));
    }

protected:
    // Runs as part of Initialize. The order of the list fixes the indices that tests rely on:
    // Bypass 0, Gain 1, OUT:Level 2.
    AAX_Result EffectInit() override {
        for (const char* identifier : {"Bypass", "Gain", "OUT:Level"}) {
            // A linear taper from 0 to 1 makes real and normalized values the same number, so
            // SetValue(1.0) and a normalized 1.0 mean the same here.
            ParameterManager().AddParameter(new AAX_CParameter<double>(
                identifier, identifier, 0.0, CLinearTaper(0.0, 1.0), CNumberDisplay(), true));
        }
        FilterParameterIDOnSave("OUT:Level");
        // No other parameter is tied to a context field, so changing Gain must post nothing.
        return PacketDispatcher().RegisterPacket("Bypass", 0);
    }
};

// Members are built in the order declared and destroyed in reverse: the controller needs the log,
// and the effect goes while its controller still exists.
class EffectParametersTest : public ::testing::Test {
protected:
    EffectParametersTest() { EXPECT_EQ(effect.Initialize(&controller), AAX_SUCCESS); }

    // A host chunk of the effect's own parameter values.
    AAX_CChunkBuffer SaveChunk() {
        // The size is asked for first because the buffer is allocated from it and GetChunk then
        // fills the record in place. ASSERT macros need a function returning void, hence EXPECT
        // here and in the constructor.
        std::uint32_t size = 0;
        EXPECT_EQ(effect.GetChunkSize(AAX_CEffectParameters::kParameterChunkID, &size),
                  AAX_SUCCESS);
        AAX_CChunkBuffer chunk(size);
        EXPECT_EQ(effect.GetChunk(AAX_CEffectParameters::kParameterChunkID, chunk.Record()),
                  AAX_SUCCESS);
        return chunk;
    }

    CCallLog log;
    CRecordingController controller{log};
    CTestEffect effect;
};

TEST_F(EffectParametersTest, InitializeRegistersParametersWithTheHostsAutomation) {
    EXPECT_EQ(log.Count("RegisterParameter"), 3u);
    std::int32_t count = 0;
    ASSERT_EQ(effect.GetNumberOfParameters(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 3);
    AAX_CString identifier;
    ASSERT_EQ(effect.GetParameterIDFromIndex(2, &identifier), AAX_SUCCESS);
    EXPECT_EQ(identifier, "OUT:Level");
    // Three parameters end at index 2, so 3 is the first index refused.
    EXPECT_EQ(effect.GetParameterIDFromIndex(3, &identifier), AAX_ERROR_INVALID_ID);
    std::int32_t index = -1;
    EXPECT_EQ(effect.GetParameterIndex("Gain", &index), AAX_SUCCESS);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(effect.GetParameterIndex("Nope", &index), AAX_ERROR_INVALID_ID);

    EXPECT_EQ(effect.Uninitialize(), AAX_SUCCESS);
    EXPECT_EQ(log.Count("UnregisterParameter"), 3u);
}

TEST_F(EffectParametersTest, AHostValueReachesTheRegisteredContextField) {
    ASSERT_EQ(effect.SetParameterNormalizedValue("Bypass", 1.0), AAX_SUCCESS);
    // The value was set as a double but is posted as a float, hence 4 bytes.
    ASSERT_EQ(controller.PacketSize(0), 4u);
    float posted = 0.0f;
    std::memcpy(&posted, controller.PacketData(0), sizeof posted);
    EXPECT_EQ(posted, 1.0f);

    // Drops the Bypass packet from the log, so that the zero count below speaks for Gain alone.
    log.Clear();
    ASSERT_EQ(effect.SetParameterNormalizedValue("Gain", 0.5), AAX_SUCCESS);
    EXPECT_EQ(log.Count("PostPacket"), 0u);
    double value = 0.0;
    ASSERT_EQ(effect.GetParameterNormalizedValue("Gain", &value), AAX_SUCCESS);
    EXPECT_EQ(value, 0.5);
    EXPECT_EQ(effect.SetParameterNormalizedValue("Nope", 0.5), AAX_ERROR_INVALID_ID);
    EXPECT_EQ(effect.GetParameterNormalizedValue("Gain", nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST_F(EffectParametersTest, AValueSetInsideWithoutAutomationIsSentAtTheNextWakeup) {
    // Has to precede the Initialize of a second effect, because the fixture's own effect was
    // already connected with automation on offer.
    controller.OfferAutomation(false);
    CTestEffect quiet;
    ASSERT_EQ(quiet.Initialize(&controller), AAX_SUCCESS);
    log.Clear();
    // With no host to ask, the value is stored and marked at once, and the packet waits until
    // TimerWakeup dispatches what is marked.
    quiet.Parameter("Bypass")->SetValue(1.0);
    EXPECT_EQ(log.Count("PostPacket"), 0u);
    EXPECT_EQ(quiet.TimerWakeup(), AAX_SUCCESS);
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"PostPacket(0, 4)"});
    EXPECT_EQ(quiet.TimerWakeup(), AAX_SUCCESS);
    EXPECT_EQ(log.Count("PostPacket"), 1u); // the mark went with the first dispatch
}

TEST_F(EffectParametersTest, OwnChunkRoundTripsWithoutFilteredParameters) {
    effect.SetParameterNormalizedValue("Bypass", 1.0);
    effect.SetParameterNormalizedValue("Gain", 0.25);
    effect.SetParameterNormalizedValue("OUT:Level", 0.75);
    const AAX_CChunkBuffer chunk = SaveChunk();
    // The length is given because a string built from the pointer alone would stop at the first
    // zero byte.
    const std::string data(AAX_ChunkData(chunk.Record()),
                           static_cast<std::size_t>(chunk.Record()->size));
    EXPECT_NE(data.find("Gain"), std::string::npos);
    EXPECT_EQ(data.find("OUT:Level"), std::string::npos);

    bool equal = false;
    ASSERT_EQ(effect.CompareActiveChunk(chunk.Record(), chunk.DataCapacity(), &equal), AAX_SUCCESS);
    EXPECT_TRUE(equal);
    effect.SetParameterNormalizedValue("Gain", 0.5);
    effect.SetParameterNormalizedValue("OUT:Level", 0.0);
    ASSERT_EQ(effect.CompareActiveChunk(chunk.Record(), chunk.DataCapacity(), &equal), AAX_SUCCESS);
    EXPECT_FALSE(equal);

    ASSERT_EQ(effect.SetChunk(AAX_CEffectParameters::kParameterChunkID, chunk.Record(),
                              chunk.DataCapacity()),
              AAX_SUCCESS);
    double value = 0.0;
    effect.GetParameterNormalizedValue("Gain", &value);
    EXPECT_EQ(value, 0.25);
    // Still the 0.0 set after saving, not the 0.75 held when the chunk was made. The filtered
    // parameter is not restored, and the comparison below finds the chunk equal in spite of it.
    effect.GetParameterNormalizedValue("OUT:Level", &value);
    EXPECT_EQ(value, 0.0);
    ASSERT_EQ(effect.CompareActiveChunk(chunk.Record(), chunk.DataCapacity(), &equal), AAX_SUCCESS);
    EXPECT_TRUE(equal);
}

TEST_F(EffectParametersTest, ATruncatedChunkChangesNothing) {
    effect.SetParameterNormalizedValue("Gain", 0.25);
    // This record holds Bypass 0.0 and Gain 0.25. The effect then moves to 1.0 and 0.5, so
    // applying the record's Bypass before noticing the cut would show as a fall to 0.0.
    AAX_CChunkBuffer chunk = SaveChunk();
    effect.SetParameterNormalizedValue("Bypass", 1.0);
    effect.SetParameterNormalizedValue("Gain", 0.5);
    for (const int cut : {1, 8, 9, 12}) {
        // Saved again only to get a buffer; the earlier record replaces its contents and must not
        // be larger than it.
        AAX_CChunkBuffer shorter = SaveChunk();
        std::memcpy(shorter.Record(), chunk.Record(),
                    sizeof(AAX_SPlugInChunkHeader) +
                        static_cast<std::size_t>(chunk.Record()->size));
        // Only the claimed size shrinks. The held length passed to SetChunk stays full, so the
        // refusal has to come from the record itself.
        shorter.Record()->size -= cut;
        EXPECT_EQ(effect.SetChunk(AAX_CEffectParameters::kParameterChunkID, shorter.Record(),
                                  shorter.DataCapacity()),
                  AAX_ERROR_INVALID_ARGUMENT)
            << cut;
        double bypass = 0.0;
        effect.GetParameterNormalizedValue("Bypass", &bypass);
        EXPECT_EQ(bypass, 1.0) << cut;
    }
    // A negative size must not pass as a huge unsigned one: in 32 bits, -4 would read as
    // 4294967292.
    chunk.Record()->size = -4;
    EXPECT_EQ(effect.SetChunk(AAX_CEffectParameters::kParameterChunkID, chunk.Record(),
                              chunk.DataCapacity()),
              AAX_ERROR_INVALID_ARGUMENT);
}

// The chunk reads only the bytes the host says it holds, and takes a record only as it writes
// it: a byte it would not read differs, or the size claims more than is held, and the record is
// refused (and never compares equal) before any value changes.
TEST_F(EffectParametersTest, ARecordIsTakenOnlyWithinTheHeldBytesAndAsTheChunkWritesIt) {
    effect.SetParameterNormalizedValue("Gain", 0.25);
    const AAX_CChunkBuffer saved = SaveChunk();
    const std::uint32_t size = saved.DataCapacity();
    ASSERT_EQ(saved.Record()->size, static_cast<std::int32_t>(size));
    // The saved record in a record of `capacity` data bytes, changed by `change`.
    auto copy = [&](std::uint32_t capacity, auto change) {
        // May be larger than the saved record. The bytes beyond it are expected to start as zeros,
        // which the case with five extra bytes relies on.
        AAX_CChunkBuffer record(capacity);
        std::memcpy(record.Record(), saved.Record(),
                    sizeof(AAX_SPlugInChunkHeader) + std::min(size, capacity));
        // Applied last and to the copy, so the saved record stays intact for the other cases.
        change(*record.Record());
        return record;
    };
    auto same = [](AAX_SPlugInChunk&) {
    };
    // One flag, taken, gives the expected answer of both CompareActiveChunk and SetChunk, so the
    // two are held to the same idea of an acceptable record.
    struct SCase {
        const char* what;
        AAX_CChunkBuffer record;
        std::uint32_t held; // the length handed with the record
        bool taken;
    } cases[] = {
        {"as saved", copy(size, same), size, true},
        {"with zeros held past the size", copy(size + 5, same), size + 5, true},
        {"one byte less held than the size", copy(size, same), size - 1, false},
        {"nothing held", copy(size, same), 0, false},
        {"a byte past the size", copy(size + 1, [&](auto& r) { AAX_ChunkData(&r)[size] = 'x'; }),
         size + 1, false},
        {"another name", copy(size, [](auto& r) { r.name[0] = 'p'; }), size, false},
        {"a byte after the name", copy(size, [](auto& r) { r.name[30] = 'x'; }), size, false},
        {"no name", copy(size, [](auto& r) { std::memset(r.name, 0, sizeof r.name); }), size,
         false},
    };
    effect.SetParameterNormalizedValue("Gain", 0.5);
    for (const SCase& c : cases) {
        // Starts as the opposite of the expected answer, so a call that left it unwritten would
        // fail the check.
        bool equal = !c.taken;
        // The live value now matches the saved one, so a record that compares unequal does so
        // because of its form, not its values.
        effect.SetParameterNormalizedValue("Gain", 0.25);
        ASSERT_EQ(effect.CompareActiveChunk(c.record.Record(), c.held, &equal), AAX_SUCCESS);
        EXPECT_EQ(equal, c.taken) << c.what;
        // Moved off the saved value so that the outcome shows: 0.25 afterwards means the record
        // was taken, 0.5 that it was refused with Gain untouched.
        effect.SetParameterNormalizedValue("Gain", 0.5);
        EXPECT_EQ(
            effect.SetChunk(AAX_CEffectParameters::kParameterChunkID, c.record.Record(), c.held),
            c.taken ? AAX_SUCCESS : AAX_ERROR_INVALID_ARGUMENT)
            << c.what;
        double gain = 0.0;
        effect.GetParameterNormalizedValue("Gain", &gain);
        EXPECT_EQ(gain, c.taken ? 0.25 : 0.5) << c.what;
    }
}

TEST_F(EffectParametersTest, OtherChunksAreLeftToSubclasses) {
    std::int32_t count = 0;
    ASSERT_EQ(effect.GetNumberOfChunks(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 1);
    AAX_CTypeID id = 0;
    ASSERT_EQ(effect.GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
    EXPECT_EQ(id, AAX_CEffectParameters::kParameterChunkID);
    EXPECT_EQ(effect.GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_ID);

    AAX_CChunkBuffer other(8);
    // Not the base's own chunk identifier. The base calls such a chunk equal but refuses to give a
    // size for it.
    other.Record()->id = AAX_FourCC("orvl");
    bool equal = false;
    ASSERT_EQ(effect.CompareActiveChunk(other.Record(), 8, &equal), AAX_SUCCESS);
    EXPECT_TRUE(equal); // nothing of the base's own to tell apart
    EXPECT_EQ(effect.CompareActiveChunk(other.Record(), 8, nullptr), AAX_ERROR_NULL_OBJECT);
    std::uint32_t size = 0;
    EXPECT_EQ(effect.GetChunkSize(AAX_FourCC("orvl"), &size), AAX_ERROR_INVALID_ID);
    EXPECT_EQ(effect.GetCurveData(AAX_FourCC("AXeq"), nullptr, 0, nullptr),
              AAX_ERROR_UNIMPLEMENTED);
    // Starts at 7 so that the 0 below must have been written by the call. Success with size 0
    // reports that there is no data, even with a null buffer.
    std::uint32_t outSize = 7;
    EXPECT_EQ(effect.GetCustomData(AAX_FourCC("igui"), 8, nullptr, &outSize), AAX_SUCCESS);
    EXPECT_EQ(outSize, 0u);
}

TEST_F(EffectParametersTest, ChangesAreCountedAndLiveObjectsKeepTheLibraryLoaded) {
    effect.ChangeCounter().Increment();
    effect.ChangeCounter().Increment();
    std::int32_t changes = 0;
    ASSERT_EQ(effect.GetNumberOfChanges(&changes), AAX_SUCCESS);
    EXPECT_EQ(changes, 2);

    EXPECT_EQ(ACFCanUnloadNow(), AAX_kObjectsStillAlive);
    // The fixture's effect is still alive, so the end of a second one must not make the library
    // look unused.
    auto* another = new CTestEffect;
    delete another;
    EXPECT_EQ(ACFCanUnloadNow(), AAX_kObjectsStillAlive);
}

TEST(FourCCTest, FirstCharacterInTheHighestByte) {
    // The letters are 0x6F, 0x72, 0x76 and 0x6C, packed from the top byte down. Checking with
    // static_assert also shows that the function works in constant expressions.
    static_assert(AAX_FourCC("orvl") == 0x6F72766Cu);
    static_assert(AAX_FourCC("FnWh") == 0x466E5768u);
    EXPECT_EQ(AAX_FourCCText(AAX_FourCC("AXpm")), "AXpm");
}

} // namespace
