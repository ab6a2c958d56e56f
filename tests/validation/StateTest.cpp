// The state as a host saves and restores it: a restore brings every parameter back and the state
// reads the same bytes again; a truncated, an oversized or a garbage chunk is refused without a
// crash and leaves the state as it was.

#include "validation/ValidationHost.h"

#include "tovik-host/HostError.h"
#include "tovik-host/PluginState.h"
#include "tovik-host/StateFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Tovik;
using namespace Tovik::Validation;

void Randomise(CInstance& instance, std::mt19937& generator) {
    for (const std::string& identifier : instance.ParameterIDs())
        instance.Set(identifier, RandomNormalized(generator));
    instance.Session().Idle();
}

std::vector<char> StateBytes(CInstance& instance) {
    return Host::EncodeState(Host::SaveState(instance.Session()));
}

// A copy of the record whose data keeps `keep` bytes of the original and then `extra` bytes
// from the generator (never zero, so that they cannot end a text or an entry), with the header's
// size moved by as much as the data.
AAX_CChunkBuffer Reshaped(const AAX_CChunkBuffer& original, std::uint32_t keep, std::uint32_t extra,
                          std::mt19937& generator) {
    AAX_CChunkBuffer chunk(keep + extra);
    std::memcpy(chunk.Record(), original.Record(), sizeof(AAX_SPlugInChunkHeader));
    std::memcpy(AAX_ChunkData(chunk.Record()), AAX_ChunkData(original.Record()), keep);
    for (std::uint32_t i = 0; i < extra; ++i)
        AAX_ChunkData(chunk.Record())[keep + i] = static_cast<char>(1 + generator() % 255);
    const auto delta = static_cast<std::int64_t>(keep + extra) - original.DataCapacity();
    chunk.Record()->size = static_cast<std::int32_t>(original.Record()->size + delta);
    return chunk;
}

// A copy of the record whose header claims `more` data bytes than the record holds.
AAX_CChunkBuffer Claiming(const AAX_CChunkBuffer& original, std::int32_t more) {
    AAX_CChunkBuffer chunk = original;
    chunk.Record()->size += more;
    return chunk;
}

TEST(ValidationState, RestoreBringsEveryParameterBackAndTheStateReadsTheSameBytes) {
    SCOPED_TRACE("seed " + std::to_string(Seed()));
    const Host::CPluginLibrary library(PluginPath());
    std::mt19937 generator = Generator(4000);
    for (const int channels : ChannelLayouts(library)) {
        CInstance instance(library, 44100.0, channels);
        Randomise(instance, generator);
        const std::vector<double> saved = instance.Values();
        const Host::CChunkList chunks = Host::SaveState(instance.Session());
        const std::vector<char> bytes = Host::EncodeState(chunks);

        Randomise(instance, generator);
        Host::RestoreState(instance.Session(), chunks, "the saved state");
        const std::vector<double> restored = instance.Values();
        for (std::size_t i = 0; i < saved.size(); ++i)
            EXPECT_EQ(restored[i], saved[i]) << "parameter " << instance.ParameterIDs()[i];
        EXPECT_EQ(StateBytes(instance), bytes) << "a second read gives other bytes";
    }
}

// The last chunk refused after the others were taken: the restore fails and the state before
// comes back, never half of each.
TEST(ValidationState, ARestoreRefusedAtItsLastChunkLeavesTheStateAsItWas) {
    SCOPED_TRACE("seed " + std::to_string(Seed()));
    const Host::CPluginLibrary library(PluginPath());
    std::mt19937 generator = Generator(4050);
    CInstance instance(library, 48000.0, ChannelLayouts(library).back());
    Randomise(instance, generator);
    Host::CChunkList chunks = Host::SaveState(instance.Session());
    ASSERT_GE(chunks.size(), 2u);
    chunks.back() = Claiming(chunks.back(), 1);
    Randomise(instance, generator);
    const std::vector<double> values = instance.Values();
    const std::vector<char> bytes = StateBytes(instance);
    try {
        Host::RestoreState(instance.Session(), chunks, "the state");
        ADD_FAILURE() << "taken";
    } catch (const Host::CHostError& error) {
        EXPECT_EQ(error.Status(), Host::EExitStatus::kState);
    }
    EXPECT_EQ(instance.Values(), values) << "the parameters changed";
    EXPECT_EQ(StateBytes(instance), bytes) << "the state changed";
}

TEST(ValidationState, TruncatedOversizedAndGarbageChunksAreRefusedAndChangeNothing) {
    SCOPED_TRACE("seed " + std::to_string(Seed()));
    const Host::CPluginLibrary library(PluginPath());
    std::mt19937 generator = Generator(4100);
    CInstance instance(library, 48000.0, ChannelLayouts(library).back());
    Randomise(instance, generator);
    const std::vector<double> values = instance.Values();
    const std::vector<char> bytes = StateBytes(instance);
    int refused = 0;
    for (const AAX_CChunkBuffer& chunk : Host::SaveState(instance.Session())) {
        const std::uint32_t size = chunk.DataCapacity();
        const AAX_CTypeID id = chunk.Record()->id;
        // The layer's chunk of parameter values has no count: cut where an entry ends, it is a
        // well-formed chunk of fewer values, so only a cut inside an entry must be refused.
        const bool countless = id == AAX_CEffectParameters::kParameterChunkID;
        const struct {
            const char* name;
            AAX_CChunkBuffer record;
            bool mustRefuse;
        } cases[] = {
            {"without its last byte", Reshaped(chunk, size > 0 ? size - 1 : 0, 0, generator), true},
            {"without its second half", Reshaped(chunk, size / 2, 0, generator), !countless},
            {"without its data", Reshaped(chunk, 0, 0, generator), !countless},
            {"with 64 bytes more", Reshaped(chunk, size, 64, generator), true},
            {"of random bytes", Reshaped(chunk, 0, size, generator), true},
            {"claiming a byte more than it holds", Claiming(chunk, 1), true},
            {"claiming a MiB more than it holds", Claiming(chunk, 1 << 20), true},
        };
        for (const auto& test : cases) {
            SCOPED_TRACE("chunk '" + AAX_FourCCText(id) + "' " + test.name);
            const AAX_Result result = instance.Parameters().SetChunk(id, test.record.Record(),
                                                                     test.record.DataCapacity());
            if (test.mustRefuse) {
                EXPECT_NE(result, AAX_SUCCESS) << "taken";
            }
            instance.Session().Idle();
            EXPECT_EQ(instance.Values(), values) << "the parameters changed";
            EXPECT_EQ(StateBytes(instance), bytes) << "the state changed";
            ++refused;
        }
    }
    std::printf("validation: state: %d broken chunks offered\n", refused);
}

} // namespace
