#pragma once

// What the validation suite shares: which plug-in it runs, the seed of its random choices, the
// conditions it sweeps, the test signals, the checks on the output, and one running instance as a
// strict host drives it. Everything here runs on the test's thread unless a test says otherwise.

#include "tovik-host/HostSession.h"
#include "tovik-host/HostTransport.h"
#include "tovik-host/PluginLibrary.h"

#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace Tovik::Validation {

// The plug-in library under test: $TOVIK_VALIDATE_PLUGIN, else the one the build names
// (TOVIK_VALIDATE_PLUGIN, the test gain plug-in).
std::string PluginPath();
// The seed of every random choice: $TOVIK_VALIDATE_SEED, else a fixed one. The first call prints
// it with the plug-in's path, so that a failure can be repeated.
std::uint32_t Seed();
// A generator for one use, seeded from the suite's seed and the use's own number, so that what one
// test draws does not depend on what ran before it.
std::mt19937 Generator(std::uint64_t use);
// True under $TOVIK_VALIDATE_SWEEP=full: longer signals; the default sweep keeps them short.
bool FullSweep();

inline constexpr double kSampleRates[] = {8000, 22050, 44100, 48000, 96000, 192000, 384000};
// The last is the largest block the host sends.
inline constexpr int kBlockSizes[] = {1, 7, 32, 64, 511, 512, Host::kMaxBlockFrames};
// Sub-blocks of odd sizes, taken in turn.
inline constexpr int kOddBlocks[] = {1, 3, 7, 13, 31, 97, 211, 509, 1021, 5, 1023};

// Audio, one buffer per channel.
struct SSignal {
    SSignal(int channels, int frames)
        : samples(static_cast<std::size_t>(channels), std::vector<float>(frames)) {}

    int Channels() const { return static_cast<int>(samples.size()); }
    int Frames() const { return samples.empty() ? 0 : static_cast<int>(samples[0].size()); }

    std::vector<std::vector<float>> samples;
};

enum class ESignal { kNoise, kSilence, kSquare, kHostile };
inline constexpr ESignal kSignals[] = {ESignal::kNoise, ESignal::kSilence, ESignal::kSquare,
                                       ESignal::kHostile};
const char* SignalName(ESignal signal);

// noise: white noise at full scale, then silence for the tails to decay into;
// silence: zeros; square: full-scale square waves (110 Hz left, 1 kHz right);
// hostile: noise strewn with NaN, infinities, the largest floats and denormals, runs of
// denormals, then silence.
SSignal MakeSignal(ESignal signal, int channels, int frames, double sampleRate, std::uint64_t use);

// "" when every sample is a finite number that is not denormal; else what and where the first
// other one is.
std::string FindBadSample(const SSignal& output);
// The same for the first frames of each channel only.
std::string FindBadSample(const SSignal& output, int frames);
// "" when both hold the same bits; else where they first differ.
std::string FindDifference(const SSignal& expected, const SSignal& actual);

// The channel layouts the effect runs (1 and/or 2 channels); throws std::runtime_error when it
// runs neither.
std::vector<int> ChannelLayouts(const Host::CPluginLibrary& library);

// Called at each block boundary that automation may use (the instance's main thread).
using TAutomation = std::function<void(std::int64_t frame)>;

// One instance of the effect at a sample rate and channel layout, as a strict host drives it: a
// playing transport moved to each block's first frame, the main thread's turn (Idle) after every
// block, and every block after the first counted for heap allocations and blocking locks on the
// audio thread.
class CInstance {
public:
    CInstance(const Host::CPluginLibrary& library, double sampleRate, int channels);

    Host::CHostSession& Session() { return m_session; }
    AAX_IEffectParameters& Parameters() { return m_session.Parameters(); }
    const std::vector<std::string>& ParameterIDs() const { return m_parameterIDs; }
    double SampleRate() const { return m_sampleRate; }
    int Channels() const { return m_channels; }

    // Runs frames [first, first + frames) of input into the same frames of output as one block.
    void ProcessBlock(const SSignal& input, SSignal& output, int first, int frames);
    // Runs all of input in blocks of the pattern's sizes, taken in turn. With automation, blocks
    // also end at every multiple of the interval, where automation is called before the block.
    SSignal Run(const SSignal& input, std::span<const int> pattern,
                const TAutomation& automation = {}, int interval = 0);

    // The normalized value of every parameter, in order.
    std::vector<double> Values();
    // Sets one parameter through the host interface, as automation or a control surface does.
    void Set(const std::string& identifier, double normalizedValue);

    std::int64_t Blocks() const { return m_blocks; }
    std::size_t AudioAllocations() const { return m_allocations; }
    std::size_t AudioLocks() const { return m_locks; }

private:
    double m_sampleRate;
    int m_channels;
    Host::CHostTransport m_transport;
    Host::CHostSession m_session;
    std::vector<std::string> m_parameterIDs;
    std::int64_t m_position = 0;
    std::int64_t m_blocks = 0;
    std::size_t m_allocations = 0;
    std::size_t m_locks = 0;
};

// A normalized value for random automation: anywhere in [0, 1], or one of its ends.
double RandomNormalized(std::mt19937& generator);

} // namespace Tovik::Validation
