/*
 * Gives the wah's tests their shared inputs: a set of parameter values, a host transport with
 * fields a test can change, and repeatable noise. Settings start at the defaults, are changed by
 * chained calls of Set, and reach the DSP through Block.
 */
#pragma once

#include "audio/dsp/ParamsValues.h"
#include "audio/dsp/TransportInfo.h"
#include "products/wah/WahParams.h"

#include <cstdint>
#include <random>
#include <vector>

namespace Tovik::Testing {

// The wah's 22 parameter values, starting at their defaults.
struct SWahSettings {
    // Held in the user's units (dB, %, Hz, ms) and indexed by parameter number. The DSP converts
    // them when it reads a block.
    double values[Audio::DSP::Filters::kWahParamCount];

    SWahSettings() {
        for (int i = 0; i < Audio::DSP::Filters::kWahParamCount; ++i) {
            values[i] = Audio::DSP::Filters::kWahParamRanges[i].defaultValue;
        }
    }
    // Neither the index nor the value is checked, so a test can pass NaN or values out of range.
    // The reference returned for chaining ends with a temporary, so keep such a chain as a copy.
    SWahSettings& Set(int param, double value) {
        values[param] = value;
        return *this;
    }
    Audio::DSP::CParamsValues Block() const {
        return Audio::DSP::CParamsValues(Audio::DSP::Filters::kWahParamCount, values);
    }
};

// A host transport whose position the test moves.
class CTestTransport : public Audio::DSP::ITransportInfo {
public:
    double tempo = 120.0;
    int numerator = 4;
    int denominator = 4;
    bool playing = true;
    // The one position a test can move. The positions in samples and seconds below stay at 0.
    double quarterNotes = 0.0;

    double GetTempo() const override { return tempo; }
    int GetTimeSigNumerator() const override { return numerator; }
    int GetTimeSigDenominator() const override { return denominator; }
    bool IsPlaying() const override { return playing; }
    bool IsCycleActive() const override { return false; }
    bool IsRecording() const override { return false; }
    std::int64_t GetPositionInSamples() const override { return 0; }
    double GetPositionInSeconds() const override { return 0.0; }
    double GetPositionInQuarterNotes() const override { return quarterNotes; }
    double GetBarStartInQuarterNotes() const override { return 0.0; }
    double GetCycleStartInQuarterNotes() const override { return 0.0; }
    double GetCycleEndInQuarterNotes() const override { return 0.0; }
    int GetSMPTEFrameRate() const override { return 0; }
    double GetSMPTEOffset() const override { return 0.0; }
};

// Noise in -amplitude..amplitude with a fixed seed, as floats widened to double.
inline std::vector<double> MakeNoise(int frames, double amplitude, unsigned seed) {
    // The generator restarts with each call, so the same arguments give the same noise within a
    // build. The distribution's exact values may differ between standard libraries, so tests
    // should not rely on particular samples.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> distribution(-1.0f, 1.0f);
    std::vector<double> samples(static_cast<std::size_t>(frames));
    for (double& s : samples) {
        // Rounded to float after scaling, so each sample is a value a float buffer could hold.
        s = static_cast<float>(amplitude * distribution(generator));
    }
    return samples;
}

} // namespace Tovik::Testing
