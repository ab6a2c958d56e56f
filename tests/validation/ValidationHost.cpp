/*
 * Turns one seed into repeatable test signals and parameter values, drives a plug-in instance
 * block by block, and checks the audio that comes out. Generator mixes the seed with the caller's
 * use number, and MakeSignal draws its samples from that. CInstance::Run cuts a signal into blocks
 * for ProcessBlock, which moves the transport, processes, and adds up allocations and locks from
 * the second block on. The position carries over from one Run to the next, while FindBadSample and
 * FindDifference keep no state.
 */
#include "validation/ValidationHost.h"

#include "support/AllocationCounter.h"
#include "support/LockCounter.h"
#include "tovik-host/ParameterSettings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace Tovik::Validation {

namespace {

constexpr std::uint32_t kDefaultSeed = 20240611;

// A variable that is set but empty counts as unset, so callers fall back to their defaults.
const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Expects a sample already found bad: whatever is neither NaN nor infinite is labelled denormal
// without a further test.
std::string Describe(float sample) {
    if (std::isnan(sample))
        return "NaN";
    if (std::isinf(sample))
        return sample > 0 ? "+infinity" : "-infinity";
    char text[48];
    std::snprintf(text, sizeof text, "denormal %g", static_cast<double>(sample));
    return text;
}

std::string Where(int channel, int frame) {
    return "channel " + std::to_string(channel) + ", frame " + std::to_string(frame);
}

} // namespace

std::string PluginPath() {
    const char* path = Environment("TOVIK_VALIDATE_PLUGIN");
    return path ? path : TOVIK_VALIDATE_PLUGIN;
}

std::uint32_t Seed() {
    // The static initializer runs once even when several threads ask first, so the seed is printed
    // once and stays the same for the whole process.
    static const std::uint32_t seed = [] {
        const char* text = Environment("TOVIK_VALIDATE_SEED");
        // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal; text that is no number
        // gives seed 0, not the default.
        const auto value =
            text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 0)) : kDefaultSeed;
        std::printf("validation: plug-in %s, seed %u (TOVIK_VALIDATE_SEED=%u repeats it)\n",
                    PluginPath().c_str(), value, value);
        return value;
    }();
    return seed;
}

std::mt19937 Generator(std::uint64_t use) {
    // The seed sequence works on 32-bit words, so the use number goes in as its low and high
    // halves; use 5001 gives {seed, 5001, 0}.
    std::seed_seq sequence{Seed(), static_cast<std::uint32_t>(use),
                           static_cast<std::uint32_t>(use >> 32)};
    return std::mt19937(sequence);
}

bool FullSweep() {
    const char* sweep = Environment("TOVIK_VALIDATE_SWEEP");
    return sweep && std::string(sweep) == "full";
}

const char* SignalName(ESignal signal) {
    switch (signal) {
    case ESignal::kNoise:
        return "noise";
    case ESignal::kSilence:
        return "silence";
    case ESignal::kSquare:
        return "square";
    case ESignal::kHostile:
        return "NaN/infinity/denormal";
    }
    return "?";
}

SSignal MakeSignal(ESignal signal, int channels, int frames, double sampleRate, std::uint64_t use) {
    SSignal result(channels, frames);
    std::mt19937 generator = Generator(use);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    // Rounds down: of 5 frames, 0 and 1 sound and 2 to 4 are silent. The square wave ignores it
    // and runs to the end.
    const int sounding = frames / 2; // then silence, for the tails
    constexpr std::array<float, 7> kHostile = {
        std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::max(),
        -std::numeric_limits<float>::max(),
        std::numeric_limits<float>::denorm_min(),
        -1e-40f,
    };
    // Channels are filled one after another from the same generator, so they get different noise,
    // and the first channel is the same in mono and stereo.
    for (int c = 0; c < channels; ++c) {
        std::vector<float>& samples = result.samples[static_cast<std::size_t>(c)];
        const double frequency = c == 0 ? 110.0 : 1000.0;
        for (int i = 0; i < frames; ++i) {
            float& sample = samples[static_cast<std::size_t>(i)];
            switch (signal) {
            case ESignal::kNoise:
                sample = i < sounding ? noise(generator) : 0.0f;
                break;
            case ESignal::kSilence:
                sample = 0.0f;
                break;
            case ESignal::kSquare:
                // The fraction of the current period picks the sign. At 48000 Hz, 1000 Hz has a
                // period of 48 frames: 0 to 23 are 1, 24 to 47 are -1.
                sample = std::fmod(i * frequency / sampleRate, 1.0) < 0.5 ? 1.0f : -1.0f;
                break;
            case ESignal::kHostile:
                // The order decides overlaps: special values fall on frames 5, 42, 79 and so on,
                // even inside the denormal runs at 200 to 255 of each 256 frames. Frame 227 is 6 *
                // 37 + 5, so it gets a special value.
                if (i >= sounding)
                    sample = 0.0f;
                else if (i % 37 == 5)
                    sample = kHostile[generator() % kHostile.size()];
                else if (i % 256 >= 200)
                    sample = std::numeric_limits<float>::denorm_min() * (1 + i % 5);
                else
                    sample = 0.5f * noise(generator);
                break;
            }
        }
    }
    return result;
}

std::string FindBadSample(const SSignal& output) {
    return FindBadSample(output, output.Frames());
}

std::string FindBadSample(const SSignal& output, int frames) {
    // A count beyond the signal is cut to its length, and a negative one checks nothing.
    const auto count = static_cast<std::size_t>(std::clamp(frames, 0, output.Frames()));
    for (int c = 0; c < output.Channels(); ++c) {
        const float* samples = output.samples[static_cast<std::size_t>(c)].data();
        for (std::size_t i = 0; i < count; ++i) {
            const int kind = std::fpclassify(samples[i]);
            if (kind != FP_NORMAL && kind != FP_ZERO)
                return Describe(samples[i]) + " at " + Where(c, static_cast<int>(i));
        }
    }
    return "";
}

// Compares bits, not values: NaNs with equal bits match, while 0.0 and -0.0 differ.
std::string FindDifference(const SSignal& expected, const SSignal& actual) {
    if (expected.Channels() != actual.Channels() || expected.Frames() != actual.Frames())
        return "the lengths differ";
    const auto frames = static_cast<std::size_t>(expected.Frames());
    for (int c = 0; c < expected.Channels(); ++c) {
        const auto& a = expected.samples[static_cast<std::size_t>(c)];
        const auto& b = actual.samples[static_cast<std::size_t>(c)];
        // Equal channels, the usual case, are compared whole; a difference is then looked for.
        if (std::memcmp(a.data(), b.data(), frames * sizeof(float)) == 0)
            continue;
        for (std::size_t k = 0; k < frames; ++k) {
            if (std::memcmp(&a[k], &b[k], sizeof(float)) != 0)
                return Where(c, static_cast<int>(k)) + ": " + std::to_string(a[k]) + " against " +
                       std::to_string(b[k]);
        }
    }
    return "";
}

// Mono goes before stereo and the list is never returned empty, so callers may take back() as the
// widest layout.
std::vector<int> ChannelLayouts(const Host::CPluginLibrary& library) {
    std::vector<int> layouts;
    const auto& effect = *library.Effect().descriptor;
    if (Host::FindComponent(effect, Host::kMonoStem))
        layouts.push_back(1);
    if (Host::FindComponent(effect, Host::kStereoStem))
        layouts.push_back(2);
    if (layouts.empty())
        throw std::runtime_error("the effect has no mono or stereo component that processes audio");
    return layouts;
}

// The session is given a pointer to the transport, so m_transport must stay declared before
// m_session: it is then built first and destroyed last.
CInstance::CInstance(const Host::CPluginLibrary& library, double sampleRate, int channels)
    : m_sampleRate(sampleRate)
    , m_channels(channels)
    , m_transport(sampleRate, 120.0, 4, 4)
    , m_session(*library.Effect().descriptor, sampleRate, channels, &m_transport.Transport()) {
    for (const Host::SParameterInfo& parameter : Host::ListParameters(m_session.Parameters()))
        m_parameterIDs.push_back(parameter.identifier);
}

// The pointer arrays hold two channels, so m_channels must not exceed 2, and both signals must
// reach first + frames; neither is checked here.
void CInstance::ProcessBlock(const SSignal& input, SSignal& output, int first, int frames) {
    std::array<const float*, 2> inputs{};
    std::array<float*, 2> outputs{};
    for (int c = 0; c < m_channels; ++c) {
        inputs[static_cast<std::size_t>(c)] =
            input.samples[static_cast<std::size_t>(c)].data() + first;
        outputs[static_cast<std::size_t>(c)] =
            output.samples[static_cast<std::size_t>(c)].data() + first;
    }
    m_transport.MoveToFrame(m_position);
    if (m_blocks == 0) {
        // The first block may set up what the plug-in keeps for the audio thread.
        m_session.Process(inputs.data(), outputs.data(), frames);
    } else {
        // The counters live only around Process, which keeps the transport move and the
        // bookkeeping out of the totals.
        Testing::CAllocationCounter allocations;
        Testing::CLockCounter locks;
        m_session.Process(inputs.data(), outputs.data(), frames);
        m_allocations += allocations.GetCount();
        m_locks += locks.GetCount();
    }
    m_position += frames;
    ++m_blocks;
}

// The pattern must not be empty and its sizes must be positive, because the loop advances by them.
SSignal CInstance::Run(const SSignal& input, std::span<const int> pattern,
                       const TAutomation& automation, int interval) {
    SSignal output(input.Channels(), input.Frames());
    std::size_t next = 0;
    int done = 0;
    while (done < input.Frames()) {
        // The last block shrinks to what is left: 600 frames with a pattern of 512 run as 512 and
        // 88.
        const int frames = std::min(pattern[next++ % pattern.size()], input.Frames() - done);
        const int hostBlockEnd = done + frames;
        // A host block is cut where automation changes a value, so that the change lands on
        // the same frame however the audio is blocked.
        while (done < hostBlockEnd) {
            int end = hostBlockEnd;
            if (automation && interval > 0) {
                if (done % interval == 0)
                    automation(m_position);
                // Stops at the next multiple of the interval. With interval 100 and blocks of 64,
                // the second host block, 64 to 128, runs as 64 to 100, then automation, then 100
                // to 128.
                end = std::min(end, (done / interval + 1) * interval);
            }
            ProcessBlock(input, output, done, end - done);
            done = end;
            m_session.Idle();
        }
    }
    return output;
}

std::vector<double> CInstance::Values() {
    std::vector<double> values;
    for (const std::string& identifier : m_parameterIDs) {
        // The result code is not looked at; a value left unwritten stays NaN, which equals
        // nothing, so comparing two such lists fails.
        double value = std::numeric_limits<double>::quiet_NaN();
        m_session.Parameters().GetParameterNormalizedValue(identifier.c_str(), &value);
        values.push_back(value);
    }
    return values;
}

// Takes no lock itself: with several threads at work, the caller holds the session's main-thread
// lock around it.
void CInstance::Set(const std::string& identifier, double normalizedValue) {
    m_session.Parameters().SetParameterNormalizedValue(identifier.c_str(), normalizedValue);
}

double RandomNormalized(std::mt19937& generator) {
    // Each end comes up about once in eight draws. The distribution below excludes 1.0, so case 1
    // is what supplies the upper end.
    switch (generator() % 8) {
    case 0:
        return 0.0;
    case 1:
        return 1.0;
    default:
        return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
    }
}

} // namespace Tovik::Validation
