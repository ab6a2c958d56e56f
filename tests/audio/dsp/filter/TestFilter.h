/*
 * Scales input samples by a gain, adds a constant offset and notes how the base class drives the
 * filter. Parameter values reach OnParamsChanged, which keeps the first one as the gain, and
 * ProcessBlock applies that gain to the blocks that come after. Callbacks such as SkipSamples,
 * OnInit and ProcessBlock log themselves through Record, so the trace gives their order while the
 * counters and last-value fields give details. A test sets the public switches first, runs blocks
 * built with MakeBlock, and then reads those public fields.
 */
#pragma once

#include "audio/dsp/FilterProductInfo.h"
#include "audio/dsp/filter/BaseCoreDSPFilter.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/dsp/streams/AudioStreamOperations.h"

#include <algorithm>
#include <array>

namespace Tovik::Testing {

// A block record over the given streams (either may be null), everything else left unset.
inline Audio::DSP::CAudioProcessData
MakeBlock(Audio::DSP::IAudioStreams* inputs, Audio::DSP::IAudioStreams* outputs, int samplesCount) {
    Audio::DSP::CAudioProcessData data;
    data.inputs = inputs;
    data.outputs = outputs;
    data.samplesCount = samplesCount;
    return data;
}

// A small filter that drives the frame in tests: output j = gain * input min(j, last) + offset,
// where gain is input parameter 0 ("Gain", default 1) and offset a constant that makes the
// filter's output visible on silent input. It records what the base asks of it in counters and
// a fixed trace, so that tests stay free of allocations on the audio path.
class CTestFilter : public Audio::DSP::CBaseCoreDSPFilter {
public:
    // Numbering starts at 1, so a recorded call can be told from the zeros that fill the unused
    // part of the trace.
    enum ECall : int {
        kCallParams = 1,
        kCallSkip,
        kCallClear,
        kCallInit,
        kCallBlock,
        kCallBefore,
    };

    CTestFilter(int inputs = 2, int outputs = 2, int params = 1)
        : m_processInfo(inputs, outputs) {
        InputParamsInfo().SetSize(params, false);
        // With three parameters the fourth argument becomes 1.0, 0.5 and 1.0: the first is fixed
        // at 1.0 and index i after it gets 0.5 * i. Parameters after the first share the name "P",
        // so they can only be told apart by index.
        for (int i = 0; i < params; ++i) {
            InputParamsInfo()[i] = DataModel::Objects::CParamInfo(2, 0, 10, i == 0 ? 1.0 : 0.5 * i,
                                                                  i == 0 ? "Gain" : "P");
        }
    }
    // Copies the recorded results along with the settings, so a clone starts with its source's
    // gain, counters and trace, not with fresh ones.
    CTestFilter(const CTestFilter& other) = default;

    IFilter* Clone() const override { return new CTestFilter(*this); }
    const Audio::DSP::IConstFilterProductInfo& GetProductInfo() const override {
        // Built once on the first call and shared by the instances, so the returned reference
        // stays valid after a filter is destroyed.
        static const Audio::DSP::CFilterProductInfo info("Maker", "Test Filter", "1.0");
        return info;
    }
    const Audio::DSP::IProcessInfo* GetProcessInfo() const override {
        // Clearing hasProcessInfo makes the filter report no process info, although the object
        // stays available through ProcessInfo().
        return hasProcessInfo ? &m_processInfo : nullptr;
    }
    Audio::DSP::CProcessInfo& ProcessInfo() { return m_processInfo; }

    bool WantsDirectProcessing(const Audio::DSP::CAudioProcessData&) const override {
        return wantsDirect;
    }
    bool KeepsTailOnBypass() const override { return keepsTail; }
    bool IsMIDIThruOnBypass() const override { return midiThru; }
    void SetBypass(bool bypassed) override {
        // The base applies the state before the call is counted. The count goes up on every call,
        // even when the value does not change.
        CBaseCoreDSPFilter::SetBypass(bypassed);
        ++bypassCalls;
    }

    using CBaseCoreDSPFilter::InputParamsInfo;
    using CBaseCoreDSPFilter::InputPropertiesInfo;
    using CBaseCoreDSPFilter::InputStringsInfo;
    using CBaseCoreDSPFilter::OutputCurvesInfo;
    using CBaseCoreDSPFilter::SetLatency;
    using CBaseCoreDSPFilter::SetTailSize;

    // Settings.
    bool hasProcessInfo = true;
    bool wantsDirect = false;
    bool keepsTail = false;
    bool midiThru = false;
    bool alwaysNeeds = false;
    bool acceptsMIDI = false;
    float offset = 0.0f;

    // What happened.
    double gain = 1.0;
    int paramsCalls = 0;
    double lastParams[4] = {};
    // The value -1 means that SkipSamples has not been called yet, which keeps a skip of 0 samples
    // recognisable.
    int lastSkip = -1;
    int blockCalls = 0;
    int initCalls = 0;
    bool lastChanged = false;
    int bypassCalls = 0;
    // The last block as ProcessBlock saw it; its pointers may be gone after the call.
    Audio::DSP::CAudioProcessData lastBlock;
    // Here -1 stands for no block yet or a block without an input list, while 0 means a list that
    // was present but empty. The MIDI count below follows the same rule.
    int lastInputsCount = -1;
    int lastMidiInCount = -1;
    std::array<int, 64> trace{};
    int traceCount = 0;

    // Only the count is reset. Old entries stay in the array, so read the trace below traceCount
    // only; the other counters keep running.
    void ClearTrace() { traceCount = 0; }

protected:
    void OnParamsChanged(const Containers::IConstValueVector<double>& values) override {
        Record(kCallParams);
        ++paramsCalls;
        // Stops at the four slots of lastParams. With fewer values, the remaining slots keep what
        // an earlier call put there.
        for (int i = 0; i < std::min(values.GetCount(), 4); ++i) {
            lastParams[i] = values.GetValue(i);
        }
        // An empty vector leaves the gain as it was, so a filter built with no parameters goes on
        // using 1.0.
        if (values.GetCount() > 0) {
            gain = values.GetValue(0);
        }
    }
    void SkipSamples(int samplesCount) override {
        Record(kCallSkip);
        lastSkip = samplesCount;
    }
    void OnInit(const Audio::DSP::CAudioInitSettings&, bool changed) override {
        Record(kCallInit);
        ++initCalls;
        lastChanged = changed;
    }
    void ClearState() override { Record(kCallClear); }
    bool AlwaysNeedsProcessing() const override { return alwaysNeeds; }
    bool AcceptsMIDIEvents() const override { return acceptsMIDI; }
    void OnBeforeProcessBlock(Containers::IVector<Audio::DSP::IAudioStream>*,
                              Containers::IVector<Audio::DSP::IAudioStream>*, int,
                              const Audio::DSP::IConstFilterPropertiesVariations*) override {
        Record(kCallBefore);
    }
    // Sample by sample over the channels, so that processing in place is safe.
    void ProcessBlock(const Audio::DSP::CAudioProcessData& data) override {
        Record(kCallBlock);
        ++blockCalls;
        // Recorded before the check for outputs, so a block without outputs still counts and can
        // be inspected.
        lastBlock = data;
        const int inputs = data.inputs != nullptr ? data.inputs->GetCount() : 0;
        lastInputsCount = data.inputs != nullptr ? inputs : -1;
        lastMidiInCount = data.midiIn != nullptr ? data.midiIn->GetCount() : -1;
        if (data.outputs == nullptr) {
            return;
        }
        for (int j = 0; j < data.outputs->GetCount(); ++j) {
            Audio::DSP::IAudioStream& out = *data.outputs->GetItem(j);
            // Outputs beyond the last input reuse that input: with one input and two outputs, j =
            // 1 gives min(1, 0) = 0, so both read channel 0. Without inputs the samples read as 0
            // and only the offset is written.
            const Audio::DSP::IAudioStream* in =
                inputs > 0 ? data.inputs->GetItem(std::min(j, inputs - 1)) : nullptr;
            const float* x = in != nullptr ? in->GetReadBuffer() : nullptr;
            const int xStep = in != nullptr ? in->GetStep() : 0;
            float* y = out.GetWriteBuffer();
            // A block longer than the output stream is cut to the stream's length, so nothing is
            // written past its end.
            const int n = std::min(data.samplesCount, out.GetLength());
            for (int i = 0; i < n; ++i) {
                // The index is widened before it is multiplied by the step, so the product cannot
                // overflow an int.
                const float input = x != nullptr ? x[static_cast<long long>(i) * xStep] : 0.0f;
                y[static_cast<long long>(i) * out.GetStep()] =
                    static_cast<float>(gain * input) + offset;
            }
        }
    }

private:
    void Record(int call) {
        // Once 64 calls are stored, later ones are dropped without notice and traceCount stays at
        // 64, so clear the trace before the part of a long run that matters.
        if (traceCount < static_cast<int>(trace.size())) {
            trace[traceCount++] = call;
        }
    }

    Audio::DSP::CProcessInfo m_processInfo;
};

} // namespace Tovik::Testing
