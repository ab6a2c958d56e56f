/*
 * Runs a plug-in instance block by block without a real host. The host class builds the instance
 * around a filter, makes one live parameter per parameter info, and connects the two. A test then
 * calls Init, queues MIDI, sets parameter values and calls RunBlock, which passes events, bypass
 * state and parameter variations through the instance. Audio goes through the fixed inputs and
 * outputs buffers, and outgoing MIDI collects in sent. The filter numbers its own parameters from
 * 0, while the host's list has the master bypass at 0.
 */
#pragma once

#include "audio/dsp/ParamsValues.h"
#include "audio/dsp/filter/TestFilter.h"
#include "audio/dsp/midi/BufferMIDITarget.h"
#include "audio/dsp/streams/TestChannels.h"
#include "audio/plugin/AudioPluginInternals.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "datamodel/capture/MTSharedMetadata.h"

#include <memory>
#include <vector>

namespace Tovik::Testing {

// A filter with three parameters ("Gain", "Slow" with a "max_slope" of 1000 per second, "Fall"
// with its own "min_slope") and one output parameter that follows the gain.
class CRunFilter : public CTestFilter {
public:
    // minSlope ends up only in the third parameter's "min_slope", so a test can vary the limit for
    // falling values while the rising limit stays at 1000.
    explicit CRunFilter(double minSlope = -250.0)
        : CTestFilter(2, 2, 3) {
        DataModel::Objects::CMTSharedMetadata slow;
        slow.AddMaxSlopeParam(1000.0);
        InputParamsInfo()[1].SetObjectsFactory(&slow);
        DataModel::Objects::CMTSharedMetadata fall;
        fall.AddMaxSlopeParam(1000.0);
        fall.AddConstParam("min_slope",
                           DataModel::Objects::CParamInfo(2, -1e6, 1e6, minSlope, "min_slope"));
        InputParamsInfo()[2].SetObjectsFactory(&fall);
        OutputParamsInfo().SetSize(1, false);
        OutputParamsInfo()[0] = DataModel::Objects::CParamInfo(2, 0, 10, 0, "Level");
    }
    const Containers::IConstValueVector<double>& GetOutputParamsValues() const override {
        return outputs;
    }
    // One value, matching the single entry in OutputParamsInfo; the two sizes have to change
    // together.
    Audio::DSP::CParamsValues outputs{1};

protected:
    // The gain is copied only on an update, so between updates the output shows the gain of the
    // last one.
    void OnUpdateOutputParams() override { outputs.SetValue(0, gain); }
};

// The host's parameter objects: one live parameter per plug-in parameter, master bypass first.
class CHostParams : public Audio::Plugin::ICaptureParams {
public:
    // Keeps the order of infos, so index i here is parameter i of the instance. Each object is
    // allocated separately, so its address stays the same when the vector grows.
    explicit CHostParams(
        const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& infos) {
        for (int i = 0; i < infos.GetCount(); ++i)
            m_params.push_back(std::make_unique<DataModel::Objects::CMTCaptureParam>(
                DataModel::Objects::CParamInfo(*infos.GetItem(i))));
    }
    int GetCount() const override { return static_cast<int>(m_params.size()); }
    const DataModel::ICaptureParam* GetItem(int index) const override {
        return m_params[index].get();
    }
    DataModel::ICaptureParam* GetItem(int index) override { return m_params[index].get(); }
    DataModel::Objects::CMTCaptureParam& operator[](int index) { return *m_params[index]; }

private:
    std::vector<std::unique_ptr<DataModel::Objects::CMTCaptureParam>> m_params;
};

// Drives one instance as the host adapter does, block by block, in the fixed order of the
// block sequence; everything a block needs is allocated here, up front.
class CPluginTestHost {
public:
    // Both the channel buffers and the limit given to Init, so RunBlock must not be asked for more
    // than 512 samples.
    static constexpr int kMaxBlock = 512;

    // The instance is connected once, with the outputs-changed command when one is given.
    explicit CPluginTestHost(Audio::Plugin::AudioPluginOptions options = {},
                             CRunFilter* filter = new CRunFilter(),
                             Core::ICommand* outputsChanged = nullptr)
        : CPluginTestHost(options, static_cast<Audio::DSP::IFilter*>(filter), outputsChanged) {
        // The cast above selects the IFilter overload; without it the constructor would delegate
        // to itself. The typed pointer is therefore stored afterwards, and this-> is needed
        // because the argument hides the member.
        this->filter = filter;
    }
    // Any filter (a product's); filter then stays null.
    CPluginTestHost(Audio::Plugin::AudioPluginOptions options, Audio::DSP::IFilter* anyFilter,
                    Core::ICommand* outputsChanged = nullptr)
        : CPluginTestHost(options, anyFilter, nullptr, nullptr, outputsChanged) {}
    // An instance that owns its editor, as a product's does, over the static settings given
    // (borrowed; they outlive the instance).
    CPluginTestHost(Audio::Plugin::AudioPluginOptions options, CRunFilter* filter,
                    Audio::Plugin::IPluginGUI* editor, Audio::Plugin::IStaticSettings* statics)
        : CPluginTestHost(options, static_cast<Audio::DSP::IFilter*>(filter), editor, statics,
                          nullptr) {
        this->filter = filter;
    }
    CPluginTestHost(Audio::Plugin::AudioPluginOptions options, Audio::DSP::IFilter* anyFilter,
                    Audio::Plugin::IPluginGUI* editor, Audio::Plugin::IStaticSettings* statics,
                    Core::ICommand* outputsChanged) {
        Audio::Plugin::AudioPluginDescription description;
        description.filter = anyFilter;
        description.editor = editor;
        description.options = options;
        internals =
            std::make_unique<Audio::Plugin::CAudioPluginInternalsBase>(description, "AAX", statics);
        // The instance has to exist first, since it supplies the parameter infos, and Connect
        // needs the finished parameters.
        params = std::make_unique<CHostParams>(internals->GetParamsInfo());
        internals->Connect(params.get(), nullptr, nullptr, outputsChanged);
        events.SetGrowWhenFull(false);
        sent.SetGrowWhenFull(false);
    }
    // Runs while params and the MIDI buffers still exist. Members are destroyed in reverse order,
    // so params goes before internals, which was connected to it.
    ~CPluginTestHost() { internals->Shutdown(); }

    void Init(double sampleRate = 48000.0) {
        Audio::DSP::CAudioInitSettings settings;
        settings.maxBlockSize = kMaxBlock;
        settings.subBlockCount = 2;
        internals->Init(sampleRate, settings);
    }

    // One block; incoming events are queued with Queue first. Answers the block's variations.
    const Audio::DSP::CFilterPropertiesVariations* RunBlock(int samples) {
        auto& plugin = *internals;
        // Nothing has been consumed yet, so queued events remain for the next call. A null result
        // can also mean that the block ran but GetBlockParams gave no variations.
        if (!plugin.BeginBlock())
            return nullptr; // another thread holds the processing lock: the block is skipped
        plugin.TakeOwnMIDIEvents(events, samples);
        events.LimitTo(samples);
        Audio::Plugin::MIDICCRecord lastCC;
        bool anyCC = false;
        // The handler stands left of the || so that it runs for each event; with anyCC first,
        // events after the first controller message would be skipped.
        for (int i = 0; i < events.GetEvents().GetCount(); ++i)
            anyCC = plugin.HandleMIDIEvent(*events.GetEvents().GetItem(i), lastCC) || anyCC;
        // Set once per block, with the record left after the last event, however many controller
        // messages arrived.
        if (anyCC)
            plugin.GetMIDIController().GetLastMessage().Set(lastCC, true);
        plugin.UpdateMIDIHolds(samples);
        // Exactly 0.5 counts as not bypassed. Set before Process, so a change applies to this same
        // block.
        plugin.GetBypassManager().SetBypass(params->GetItem(0)->GetValue() > 0.5);
        // Taken after the MIDI handling, so that parameter changes made by this block's events can
        // be included.
        Audio::DSP::CFilterPropertiesVariations* variations = plugin.GetBlockParams(samples);
        Audio::DSP::CAudioProcessData data;
        data.inputs = &inputs;
        data.outputs = &outputs;
        data.samplesCount = samples;
        data.variations = variations;
        data.midiIn = &events.GetEvents();
        // The filter writes straight into sent, ahead of the messages SendMIDI adds. RunBlock does
        // not empty sent, so it gathers events over several blocks.
        data.midiOut = &sent;
        plugin.GetBypassManager().Process(data);
        // The limit is lifted before the shift so that later events move too: one queued at 600
        // stands at 88 after a 512-sample block.
        events.LimitTo(-1);
        events.Advance(samples);
        plugin.PostProcess(samples);
        if (variations) {
            // Read before the commit. Index 1 is "Slow" and index 2 is "Fall"; an empty list gives
            // 0.0, while a null variations leaves both fields as they were.
            lastVariation =
                variations->GetVariations(Audio::DSP::kKindParams).GetCount() > 0
                    ? variations->GetVariations(Audio::DSP::kKindParams).GetItem(0)->GetValue(1)
                    : 0.0;
            lastFall =
                variations->GetVariations(Audio::DSP::kKindParams).GetCount() > 0
                    ? variations->GetVariations(Audio::DSP::kKindParams).GetItem(0)->GetValue(2)
                    : 0.0;
            plugin.CommitBlockParams();
        }
        plugin.UpdateDSPStateAfterBlock();
        SendMIDI(plugin);
        // Closes what BeginBlock opened, so no early return may be added between the two.
        plugin.EndBlock(samples);
        return variations;
    }

    // Builds three-byte messages only, for example 0xB0, 7, 100 for controller 7 on channel 1. The
    // default time places the event at the start of the next block.
    void Queue(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, double time = 0.0) {
        Audio::MIDI::CMIDIEvent event;
        event.SetSize(3);
        event.GetBytes()[0] = status;
        event.GetBytes()[1] = data1;
        event.GetBytes()[2] = data2;
        event.SetTime(time);
        events.SendEvent(event);
    }

    std::unique_ptr<Audio::Plugin::CAudioPluginInternalsBase> internals;
    std::unique_ptr<CHostParams> params;
    CRunFilter* filter = nullptr;
    CChannels inputs{2, kMaxBlock};
    CChannels outputs{2, kMaxBlock};
    Audio::MIDI::CBufferMIDITarget events{256};
    Audio::MIDI::CBufferMIDITarget sent{256};
    double lastVariation = 0.0;
    double lastFall = 0.0;
    int outputRefreshes = 0;

private:
    void SendMIDI(Audio::Plugin::CAudioPluginInternalsBase& plugin) {
        Audio::MIDI::CMIDIEvent event;
        auto& controller = plugin.GetMIDIController();
        if (controller.IsMIDIOutForInputParamsEnabled()) {
            // One parameter may need several messages: call counts up until the instance answers
            // false, and event is reused for each.
            for (int p = 0; p < params->GetCount(); ++p)
                for (int call = 0; plugin.SendInputParamMIDI(p, event, call); ++call)
                    sent.SendEvent(event);
        }
        if (plugin.GetMIDI().IsProgramOutputActive()) {
            for (int kind = 0; kind < 3; ++kind)
                for (int call = 0; plugin.SendProgramMIDI(kind, event, call); ++call)
                    sent.SendEvent(event);
        }
        Audio::DSP::IOutputDataSync& sync = plugin.GetOutputDataSync();
        if (sync.IsSyncDue()) {
            sync.ResetCounter();
            ++outputRefreshes;
            // Refreshed before the loop so that the messages carry current output values, not
            // those of the previous sync.
            plugin.GetFilter()->UpdateOutputParams();
            for (int o = 0; o < plugin.GetOutputParamsInfo().GetCount(); ++o)
                if (plugin.SendOutputParamMIDI(o, event))
                    sent.SendEvent(event);
            plugin.PublishOutputs(false);
        }
        // Tested apart from the sync, so a pending update is published even in a block where no
        // sync is due.
        if (plugin.IsOutputsUpdatePending())
            plugin.PublishOutputs(false);
    }
};

} // namespace Tovik::Testing
