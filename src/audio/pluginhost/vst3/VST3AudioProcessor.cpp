/*
 * Hosts one VST3 plug-in as a processor of the host's audio graph. Construction takes references
 * on the plug-in's interfaces, probes which bus layouts it accepts and starts two timers; Init
 * applies one layout and activates the plug-in; Process then gathers changed parameters and MIDI,
 * runs the plug-in chunk by chunk and copies back what it could not write in place.
 * m_processingLock keeps Init, Process, Detach and the idle flush apart, and the value it carries
 * says whether audio is running. While it is not, the idle timer delivers parameter changes in
 * calls without samples. Detach must come before the plug-in itself goes.
 */
#include "audio/pluginhost/vst3/VST3AudioProcessor.h"

#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/io/IOConfigurationQueries.h"
#include "audio/dsp/midi/MIDIEvent.h"
#include "audio/dsp/streams/AudioStreamOperations.h"
#include "core/ScopedLock.h"
#include "vst/vst3/String128.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace Tovik::Audio::VST3Host {

namespace Vst = Steinberg::Vst;
using PluginHost::EHostedCall;
using Steinberg::kResultOk;

namespace {

// The arrangements the probe proposes per bus group: those of 1 to 8 channels.
constexpr Vst::SpeakerArrangement kVst3ProbeArrangements[8] = {0x80000, 0x3,  0x7,   0x107,
                                                               0x37,    0x3F, 0x13F, 0xFF};

// A null name counts as an empty one, so a bus without a name equals one named "".
bool Vst3SameName(const char* a, const char* b) {
    return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

// Compares position by position: the same busses in another order are different layouts, because
// the first channel of each bus is compared too.
bool Vst3SameBusses(const Containers::IConstVector<DSP::IBusInfo>& a,
                    const Containers::IConstVector<DSP::IBusInfo>& b) {
    if (a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); ++i) {
        const DSP::IBusInfo& x = *a.GetItem(i);
        const DSP::IBusInfo& y = *b.GetItem(i);
        if (x.GetFirstChannel() != y.GetFirstChannel() ||
            x.GetChannelsCount() != y.GetChannelsCount() || !Vst3SameName(x.GetName(), y.GetName()))
            return false;
    }
    return true;
}

// The channel totals are compared first, as the cheap test; the busses are walked only when both
// totals agree.
bool Vst3SameConfiguration(const DSP::IIOConfiguration& a, const DSP::IIOConfiguration& b) {
    return a.GetInputs().GetCount() == b.GetInputs().GetCount() &&
           a.GetOutputs().GetCount() == b.GetOutputs().GetCount() &&
           Vst3SameBusses(a.GetInputBusses(), b.GetInputBusses()) &&
           Vst3SameBusses(a.GetOutputBusses(), b.GetOutputBusses());
}

// A missing component or a negative answer counts as no busses, so callers can use the result as a
// vector size and loop bound without another check.
int Vst3BusCount(Vst::IComponent* component, Vst::MediaType type, Vst::BusDirection direction) {
    return component != nullptr ? std::max(component->getBusCount(type, direction), 0) : 0;
}

// Copies length samples of a host stream from offset into target (silence past its end).
void Vst3CopyFromStream(const DSP::IAudioStream& stream, int offset, int length, float* target) {
    // reach is how many samples the stream can really give. A step of 0 repeats one sample, so its
    // length does not matter. Otherwise a stream of 100 samples read from offset 64 for 64 samples
    // gives clamp(36, 0, 64) = 36, and the remaining 28 become silence. An offset past the end
    // gives 0 rather than a negative count.
    const float* source = stream.GetReadBuffer();
    const int step = stream.GetStep();
    const int reach = source == nullptr ? 0
                      : step == 0       ? length
                                        : std::clamp(stream.GetLength() - offset, 0, length);
    for (int s = 0; s < reach; ++s)
        target[s] = source[static_cast<long long>(offset + s) * step];
    std::fill(target + reach, target + length, 0.0f);
}

} // namespace

// ---- construction and shutdown ----

CVST3AudioProcessor::CVST3AudioProcessor(Vst::IAudioProcessor* processor,
                                         Vst::IComponent* component,
                                         Vst::IEditController* controller, int checkedParams)
    : m_params(controller, checkedParams)
    , m_processInfo(0, 0)
    , m_processor(processor)
    , m_controller(controller)
    , m_component(component)
    , m_inputEvents(new Vst::EventList(kMaxEvents))
    , m_outputEvents(new Vst::EventList(kMaxEvents))
    , m_inputChanges(new Vst::ParameterChanges(m_params.GetParameterCount()))
    , m_outputChanges(new Vst::ParameterChanges(m_params.GetParameterCount()))
    , m_midiInput(m_inputEvents) {
    // -1 means that the MIDI channel has no program change parameter. FindSpecialParameters fills
    // only slots that still hold -1, so this has to run before it.
    m_programChangeParams.fill(-1);
    m_invoker.AttachToCurrentThread();
    m_params.SetUpdateNotifier(this);
    // The references taken here and below are given back by ReleaseInterfaces. The MIDI mapping
    // gets no addRef because queryInterface already returns it with a reference of its own.
    if (m_processor != nullptr)
        m_processor->addRef();
    if (m_component != nullptr)
        m_component->addRef();
    if (m_controller != nullptr) {
        m_controller->addRef();
        void* mapping = nullptr;
        if (m_controller->queryInterface(Vst::IMidiMapping::iid, &mapping) == kResultOk)
            m_midiMapping = static_cast<Vst::IMidiMapping*>(mapping);
    }
    // A plug-in with too many busses is not probed. m_records then stays empty, which Init,
    // Process and DeliverPendingChanges each test before they call the plug-in, so such a plug-in
    // gives silence.
    if (m_processor != nullptr && m_component != nullptr && HasAcceptableBusCounts(m_component))
        ProbeConfigurations();
    FindSpecialParameters();

    // The current values count as already sent, so the first block carries only what changed since
    // construction instead of the whole parameter list.
    m_lastSent.resize(static_cast<std::size_t>(m_params.GetParameterCount()));
    for (int i = 0; i < m_params.GetParameterCount(); ++i)
        m_lastSent[static_cast<std::size_t>(i)] = m_params.GetNormalizedValue(i);
    // The state is read once before listening starts, so m_bypassed agrees with the plug-in from
    // the beginning. The flag records that there is a listener for Detach to remove.
    if (m_bypassParam >= 0) {
        OnBypassParameterChanged();
        m_params.GetParam(m_bypassParam).GetValueChangedEvent().AddListener(&m_bypassListener);
        m_listeningToBypass = true;
    }
    // The timers start last, as their commands work on the members set up above.
    System::CMessageLoopThread* loop = m_loopThread.Acquire();
    loop->AddTimer(kIdleFlushPeriodMs, &m_idleFlushCommand);
    loop->AddTimer(kUpdatePeriodMs, &m_updateCheckCommand);
    m_timersRunning = true;
}

// Detach stops the timers and lets the plug-in go first; the event and change lists that process
// calls point to are released only when nothing can use them any more.
CVST3AudioProcessor::~CVST3AudioProcessor() {
    Detach();
    m_inputEvents->release();
    m_outputEvents->release();
    m_inputChanges->release();
    m_outputChanges->release();
}

// Can run more than once: the timer and listener flags and the nulled interface pointers make a
// second call find nothing to undo, as happens when the owner detaches before destruction.
void CVST3AudioProcessor::Detach() {
    if (m_timersRunning) {
        m_loopThread.Get()->RemoveTimer(&m_idleFlushCommand, false);
        m_loopThread.Get()->RemoveTimer(&m_updateCheckCommand, false);
        m_timersRunning = false;
    }
    // Posted updates are dropped together with the mark that one is queued; a mark left at 1 would
    // keep RunUpdateCheck from ever posting again.
    m_invoker.CancelAll();
    m_updateQueued.exchange(0);
    // The listener goes while m_bypassParam is still a valid index and m_params still has its
    // controller; both are given up further down.
    if (m_listeningToBypass) {
        m_params.GetParam(m_bypassParam).GetValueChangedEvent().RemoveListener(&m_bypassListener);
        m_listeningToBypass = false;
    }
    // The audio thread may be inside a block: it finishes before the plug-in goes.
    System::CScopedLock lock(m_processingLock);
    // The parameters let go of the controller before its reference is released. Afterwards
    // m_initialized is false, so a late Process call gives silence and a late idle flush returns
    // at once.
    m_params.Detach();
    ReleaseInterfaces();
    m_bypassParam = -1;
    m_initialized = false;
}

// The parameters share the guard, so calls made through them and calls made here are judged by the
// same one.
void CVST3AudioProcessor::SetGuard(PluginHost::CHostedPluginGuard* guard) noexcept {
    m_guard = guard;
    m_params.SetGuard(guard);
}

// Each release runs under the guard, since it may execute the plug-in's own destruction code. The
// mapping was obtained from the controller and is released before it. The pointers are cleared
// afterwards, which is what the other methods test.
void CVST3AudioProcessor::ReleaseInterfaces() {
    for (Steinberg::FUnknown* held : std::initializer_list<Steinberg::FUnknown*>{
             m_processor, m_component, m_midiMapping, m_controller})
        if (held != nullptr)
            PluginHost::ReleaseHosted(m_guard, EHostedCall::kRelease, [held] { held->release(); });
    m_processor = nullptr;
    m_component = nullptr;
    m_midiMapping = nullptr;
    m_controller = nullptr;
}

// Checks the audio and event busses of both directions; a single count above kMaxBusses refuses
// the plug-in for probing.
bool CVST3AudioProcessor::HasAcceptableBusCounts(Vst::IComponent* component) {
    for (const Vst::MediaType type : {Vst::kAudio, Vst::kEvent})
        for (const Vst::BusDirection direction : {Vst::kInput, Vst::kOutput})
            if (Vst3BusCount(component, type, direction) > kMaxBusses)
                return false;
    return true;
}

// Gives a speaker set with one bit per channel, for example 0x3 for 2 channels and 0x3F for 6.
// That property must hold for new entries, because ApplyConfiguration and SetUpBusses count bits
// to get the channels back.
Vst::SpeakerArrangement CVST3AudioProcessor::ArrangementForChannels(int channels) noexcept {
    static constexpr Vst::SpeakerArrangement kTable[] = {
        0,    0x80000, 0x3,     0x7,     0x107,   0x37,    0x3F,   0x13F,
        0xFF, 0x2D037, 0x2D03F, 0x2D83F, 0x2F83F, 0x2FE37, 0x2FE3F};
    if (channels <= 0)
        return 0;
    if (channels < static_cast<int>(std::size(kTable)))
        return kTable[channels];
    if (channels == 24)
        return 0x7307FFFF;
    // Without a table entry the lowest bits are set: 16 channels give 0xFFFF. From 64 on the mask
    // is written out, since shifting a 64-bit value by 64 or more is undefined.
    return channels >= 64 ? ~Vst::SpeakerArrangement{0}
                          : (Vst::SpeakerArrangement{1} << channels) - 1;
}

// ---- probing ----

DSP::CIOConfiguration CVST3AudioProcessor::BuildConfiguration(int inputBusses,
                                                              int outputBusses) const {
    // Describes the first busses of each direction with the channels the plug-in reports at this
    // moment, so the result depends on the arrangement set last. Busses lie one after another: a
    // stereo bus and a mono bus start at channels 0 and 2 and make a total of 3.
    DSP::CIOConfiguration config;
    for (const Vst::BusDirection direction : {Vst::kInput, Vst::kOutput}) {
        const int count = direction == Vst::kInput ? inputBusses : outputBusses;
        DSP::CIOConfiguration::CBusInfos& busses =
            direction == Vst::kInput ? config.GetInputBusses() : config.GetOutputBusses();
        busses.SetSize(count, true);
        int total = 0;
        for (int i = 0; i < count; ++i) {
            // A bus the plug-in will not describe stays in the list with no channels and no name,
            // so the busses after it keep their index.
            Vst::BusInfo info{};
            int channels = 0;
            std::string name;
            if (m_component->getBusInfo(Vst::kAudio, direction, i, info) == kResultOk) {
                // The count comes from the plug-in and is bounded before it is summed; a negative
                // one would move the following busses backwards.
                channels = std::clamp(info.channelCount, 0, DSP::kMaxIOChannels);
                name = Vst::String128ToUtf8(info.name);
            }
            busses[i] = DSP::CBusInfo(channels, name.c_str(), total);
            total += channels;
        }
        if (direction == Vst::kInput)
            config.SetInputsCount(total);
        else
            config.SetOutputsCount(total);
    }
    return config;
}

void CVST3AudioProcessor::AddConfigurations(
    std::vector<DSP::CIOConfiguration>& found, std::vector<CConfigurationRecord>& records,
    const std::vector<Vst::SpeakerArrangement>& arrangements, int inputsInUse,
    int outputsInUse) const {
    // Each accepted proposal also yields the layouts with fewer busses: with 2 inputs and 1 output
    // in use, the pairs (1, 1) and (2, 1). A direction without busses runs once with 0 instead of
    // being skipped, or an instrument without inputs would yield nothing.
    for (int a = inputsInUse == 0 ? 0 : 1; a <= inputsInUse; ++a) {
        for (int b = outputsInUse == 0 ? 0 : 1; b <= outputsInUse; ++b) {
            DSP::CIOConfiguration config = BuildConfiguration(a, b);
            if (config.GetInputs().GetCount() > kMaxConfigurationChannels ||
                config.GetOutputs().GetCount() > kMaxConfigurationChannels)
                continue;
            // Different arrangements often lead to the same visible layout. Only the first is
            // kept, so the list does not show duplicates to the host.
            const bool known =
                std::any_of(found.begin(), found.end(), [&](const DSP::CIOConfiguration& other) {
                    return Vst3SameConfiguration(other, config);
                });
            if (known)
                continue;
            // found and records grow together: entry i of one describes entry i of the other. Init
            // relies on this when it uses a configuration index to pick a record.
            found.push_back(config);
            CConfigurationRecord record(arrangements.size());
            // A bus used in the proposal but beyond a is inactive yet keeps its arrangement.
            // ApplyConfiguration can then propose exactly the combination that the plug-in
            // accepted and switch the bus off separately.
            for (int k = 0; k < m_audioInputBusses; ++k)
                record[static_cast<std::size_t>(k)] = {
                    k < a, k < inputsInUse ? arrangements[static_cast<std::size_t>(k)] : 0};
            for (int k = 0; k < m_audioOutputBusses; ++k) {
                const auto slot = static_cast<std::size_t>(m_audioInputBusses + k);
                record[slot] = {k < b, k < outputsInUse ? arrangements[slot] : 0};
            }
            records.push_back(std::move(record));
        }
    }
}

void CVST3AudioProcessor::ProbeConfigurations() {
    // Within the bound the plug-in was checked against, whatever it answers now.
    const auto checked = [this](Vst::MediaType type, Vst::BusDirection direction) {
        return std::min(Vst3BusCount(m_component, type, direction), kMaxBusses);
    };
    // The later loops and process calls use these stored counts instead of asking again, as the
    // buffer lists below are sized by them.
    m_audioInputBusses = checked(Vst::kAudio, Vst::kInput);
    m_audioOutputBusses = checked(Vst::kAudio, Vst::kOutput);
    m_eventInputBusses = checked(Vst::kEvent, Vst::kInput);
    m_eventOutputBusses = checked(Vst::kEvent, Vst::kOutput);
    const int ins = m_audioInputBusses;
    const int outs = m_audioOutputBusses;
    // One entry per bus. The second pair serves calls without samples: same channel counts, but
    // channel pointers that are null.
    m_inputBuffers.assign(static_cast<std::size_t>(ins), {});
    m_outputBuffers.assign(static_cast<std::size_t>(outs), {});
    m_inputBuffersWithoutAudio.assign(static_cast<std::size_t>(ins), {});
    m_outputBuffersWithoutAudio.assign(static_cast<std::size_t>(outs), {});

    // The default layout: the arrangement each bus has now, active as the plug-in says.
    CConfigurationRecord defaults(static_cast<std::size_t>(ins + outs));
    // The highest bus active by default in each direction, indexed by the direction's value. The
    // layout needs that index plus one busses: with busses 0 and 2 active it describes 3, and -1
    // gives 0.
    int lastActive[2] = {-1, -1};
    for (const Vst::BusDirection direction : {Vst::kInput, Vst::kOutput}) {
        const int count = direction == Vst::kInput ? ins : outs;
        for (int i = 0; i < count; ++i) {
            SBusSetting& bus =
                defaults[static_cast<std::size_t>(direction == Vst::kInput ? i : ins + i)];
            Vst::BusInfo info{};
            if (m_component->getBusInfo(Vst::kAudio, direction, i, info) != kResultOk) {
                bus = {false, 0};
                continue;
            }
            Vst::SpeakerArrangement arrangement = 0;
            // When the plug-in does not tell its arrangement, the usual one for the reported
            // channel count stands in.
            if (m_processor->getBusArrangement(direction, i, arrangement) != kResultOk)
                arrangement = ArrangementForChannels(info.channelCount);
            bus = {(info.flags & Vst::BusInfo::kDefaultActive) != 0, arrangement};
            if (bus.active)
                lastActive[direction] = i;
        }
    }
    // Built before anything is proposed, while the plug-in still has its own arrangement. It
    // therefore lands at index 0, which ApplyConfiguration falls back to when no better match is
    // found.
    std::vector<DSP::CIOConfiguration> found{
        BuildConfiguration(lastActive[0] + 1, lastActive[1] + 1)};
    std::vector<CConfigurationRecord> records{defaults};

    // The bus groups: main and auxiliary inputs, main and auxiliary outputs; each proposes one of
    // eight arrangements, all combinations in turn.
    std::vector<int> groupOf(static_cast<std::size_t>(ins + outs));
    // The first bus of a direction is a group and the remaining ones share a second. With 3 inputs
    // and 1 output there are 3 groups, and the busses map to 0, 1, 1 and 2. There are 4 groups at
    // most, so at most 4096 combinations.
    int groups = 0;
    for (const int count : {ins, outs})
        groups += std::min(count, 2);
    {
        int g = 0;
        for (int i = 0; i < ins; ++i)
            groupOf[static_cast<std::size_t>(i)] = i == 0 ? g : g + 1;
        g += ins >= 2 ? 2 : ins;
        for (int i = 0; i < outs; ++i)
            groupOf[static_cast<std::size_t>(ins + i)] = i == 0 ? g : g + 1;
    }
    long long combinations = 1;
    for (int g = 0; g < groups; ++g)
        combinations *= 8;
    std::vector<Vst::SpeakerArrangement> arrangements(static_cast<std::size_t>(ins + outs));
    int calls = 0;
    // k is read as a number in base 8 with one digit per group. For k = 10 the digits are 2 for
    // group 0 and 1 for group 1, so those propose table entries 2 (0x7) and 1 (0x3). The call
    // limit stands in all three loop conditions, so a plug-in with many busses cannot hold up
    // construction for long.
    for (long long k = 0; k < combinations && calls < kMaxProbeCalls; ++k) {
        for (int a = ins == 0 ? 0 : 1; a <= ins && calls < kMaxProbeCalls; ++a) {
            for (int b = outs == 0 ? 0 : 1; b <= outs && calls < kMaxProbeCalls; ++b) {
                for (int i = 0; i < ins + outs; ++i) {
                    // Inputs are numbered first and outputs follow, as in the records. A bus
                    // beyond the number tried in this round is proposed with an empty arrangement.
                    const bool inUse = i < ins ? i < a : i - ins < b;
                    long long digit = k;
                    for (int g = 0; g < groupOf[static_cast<std::size_t>(i)]; ++g)
                        digit /= 8;
                    arrangements[static_cast<std::size_t>(i)] =
                        inUse ? kVst3ProbeArrangements[digit % 8] : 0;
                }
                ++calls;
                // An accepted proposal is recorded at once: BuildConfiguration reads the channel
                // counts from the plug-in, and the next proposal may change them.
                if (m_processor->setBusArrangements(arrangements.data(), ins,
                                                    arrangements.data() + ins, outs) == kResultOk)
                    AddConfigurations(found, records, arrangements, a, b);
            }
        }
    }

    // The list offered to the host keeps the order of found, so its indices also fit m_records.
    DSP::CProcessInfo::CIOConfigurations& list = m_processInfo.GetIOConfigurations();
    list.SetSize(static_cast<int>(found.size()), true);
    for (std::size_t i = 0; i < found.size(); ++i)
        list[static_cast<int>(i)] = found[i];
    m_records = std::move(records);

    // The main configuration: the widest busses of each direction and the most channels.
    int widestIn = 0;
    int widestOut = 0;
    int maxIn = 0;
    int maxOut = 0;
    // The two directions are judged apart, so the main busses may come from different
    // configurations. More channels win, then more busses for the same channels; on a full tie the
    // earlier one stays, which favours the default layout at index 0.
    for (std::size_t i = 0; i < found.size(); ++i) {
        const DSP::CIOConfiguration& config = found[i];
        const DSP::CIOConfiguration& in = found[static_cast<std::size_t>(widestIn)];
        const DSP::CIOConfiguration& out = found[static_cast<std::size_t>(widestOut)];
        const int inputs = config.GetInputs().GetCount();
        const int outputs = config.GetOutputs().GetCount();
        if (inputs > in.GetInputs().GetCount() ||
            (inputs == in.GetInputs().GetCount() &&
             config.GetInputBusses().GetCount() > in.GetInputBusses().GetCount()))
            widestIn = static_cast<int>(i);
        if (outputs > out.GetOutputs().GetCount() ||
            (outputs == out.GetOutputs().GetCount() &&
             config.GetOutputBusses().GetCount() > out.GetOutputBusses().GetCount()))
            widestOut = static_cast<int>(i);
        maxIn = std::max(maxIn, inputs);
        maxOut = std::max(maxOut, outputs);
    }
    m_processInfo.AssignInputBusses(found[static_cast<std::size_t>(widestIn)].GetInputBusses());
    m_processInfo.AssignOutputBusses(found[static_cast<std::size_t>(widestOut)].GetOutputBusses());
    m_processInfo.SetInputsCount(maxIn);
    m_processInfo.SetOutputsCount(maxOut);
}

void CVST3AudioProcessor::FindSpecialParameters() {
    if (m_controller == nullptr)
        return;
    // The unit that each of the 16 channels of the first event bus plays, as far as the plug-in
    // knows one. Without IUnitInfo no channel has a unit, and no program change parameter is
    // assigned.
    std::array<Vst::UnitID, 16> units{};
    std::array<bool, 16> hasUnit{};
    void* unitInfo = nullptr;
    if (m_controller->queryInterface(Vst::IUnitInfo::iid, &unitInfo) == kResultOk &&
        unitInfo != nullptr) {
        auto* info = static_cast<Vst::IUnitInfo*>(unitInfo);
        for (int c = 0; c < 16; ++c)
            hasUnit[static_cast<std::size_t>(c)] =
                info->getUnitByBus(Vst::kEvent, Vst::kInput, 0, c,
                                   units[static_cast<std::size_t>(c)]) == kResultOk;
        info->release();
    }
    for (int i = 0; i < m_params.GetParameterCount(); ++i) {
        Vst::ParameterInfo info{};
        if (m_controller->getParameterInfo(i, info) != kResultOk)
            continue;
        if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
            m_bypassParam = i;
        if ((info.flags & Vst::ParameterInfo::kIsProgramChange) == 0)
            continue;
        // Each program change parameter takes the first free channel that has its unit. If
        // channels 0 and 1 share a unit, the first such parameter goes to channel 0 and the second
        // to channel 1.
        for (int c = 0; c < 16; ++c) {
            const auto slot = static_cast<std::size_t>(c);
            if (m_programChangeParams[slot] == -1 && hasUnit[slot] && units[slot] == info.unitId) {
                m_programChangeParams[slot] = i;
                break;
            }
        }
    }
}

// ---- the interface ----

const DSP::IIOConfiguration* CVST3AudioProcessor::GetCurrentIOConfiguration() const {
    // Init leaves -1 when the host asked for no valid index; the process info itself, holding the
    // widest busses, then answers.
    if (m_currentConfiguration >= 0 &&
        m_currentConfiguration < m_processInfo.GetIOConfigurations().GetCount())
        return m_processInfo.GetIOConfigurations().GetItem(m_currentConfiguration);
    return &m_processInfo;
}

int CVST3AudioProcessor::GetTailSize() const {
    return m_processor != nullptr ? PluginHost::CallHosted(m_guard, EHostedCall::kQuery, 0,
                                                           [this] {
                                                               return static_cast<Steinberg::int32>(
                                                                   m_processor->getTailSamples());
                                                           })
                                  : 0;
}

int CVST3AudioProcessor::GetLatency() const {
    return m_processor != nullptr
               ? PluginHost::CallHosted(
                     m_guard, EHostedCall::kQuery, 0,
                     [this] {
                         // The limit is applied while the number is still unsigned, so a huge
                         // latency does not turn negative in the conversion, and the bypass delay
                         // can hold the result.
                         return static_cast<int>(std::min<Steinberg::uint32>(
                             m_processor->getLatencySamples(), DSP::CChannelDelayLines::kMaxDelay));
                     })
               : 0;
}

void CVST3AudioProcessor::Init(double sampleRate, const DSP::CAudioInitSettings& settings) {
    // Set before waiting for the lock, so that an idle tick in the meantime does not count towards
    // stopping.
    m_activity = true;
    System::CScopedLock lock(m_processingLock);
    // Tells the idle flush that blocks are expected and will carry the parameter changes.
    m_processingLock.SetValue(true);
    m_processMode = settings.offline ? Vst::kOffline : Vst::kRealtime;
    m_sampleRate = sampleRate;
    // The order is the one VST3 asks for: processing off, inactive, then setup and bus layout,
    // then active and processing on. The streams are sized after ApplyConfiguration because the
    // channel counts are known only then.
    const auto prepare = [&] {
        Suspend();
        m_component->setActive(false);
        m_maxBlockSize = settings.maxBlockSize < 1 ? 0 : settings.maxBlockSize;
        // A limit below 1 means that the host gave none; the default chunk size is used then.
        // Process splits longer blocks, so the plug-in is not handed more samples than it was set
        // up for.
        m_chunkSize = m_maxBlockSize != 0 ? m_maxBlockSize : kDefaultBlockSize;
        Vst::ProcessSetup setup{m_processMode, Vst::kSample32, m_chunkSize, sampleRate};
        m_processor->setupProcessing(setup);
        ApplyConfiguration(settings);
        // One scratch stream per channel index, shared by input k and output k. A plug-in bound to
        // both therefore works in place on it.
        const int streams = std::max(m_inputChannels, m_outputChannels);
        m_internalStreams.resize(static_cast<std::size_t>(streams));
        for (DSP::CDynamicAudioStream& stream : m_internalStreams)
            stream.SetSize(m_chunkSize, false);
        m_component->setActive(true);
        Resume();
        // The plug-in's latency now is the most the delay follows until the next Init: a
        // change within it needs no new ring on the audio thread.
        m_preparedLatency = GetLatency();
        m_bypassDelay.Init(m_preparedLatency, streams);
        m_bypassDelay.SetDelay(m_preparedLatency);
    };
    if (m_processor != nullptr && m_component != nullptr && !m_records.empty())
        PluginHost::RunHosted(m_guard, EHostedCall::kSetup, prepare);
    m_initialized = true;
    m_activity = true;
}

void CVST3AudioProcessor::ApplyConfiguration(const DSP::CAudioInitSettings& settings) {
    const int count = static_cast<int>(m_records.size());
    int index = settings.ioConfigurationIndex;
    if (index >= 0 && index < count) {
        m_currentConfiguration = index;
    } else {
        // The record of the best match is used below, but the index is not published as chosen:
        // GetCurrentIOConfiguration goes on answering with the general process info.
        m_currentConfiguration = -1;
        index = DSP::FindBestIOConfiguration(m_processInfo, settings.inputChannels,
                                             settings.outputChannels, m_audioInputBusses,
                                             m_audioOutputBusses);
        if (index < 0 || index >= count)
            index = 0;
    }
    // Works on a copy, because SetUpBusses may switch busses off for this host's channel count.
    // Changing the record itself would carry that over to the next Init.
    CConfigurationRecord working = m_records[static_cast<std::size_t>(index)];
    std::vector<Vst::SpeakerArrangement> arrangements(working.size());
    for (std::size_t i = 0; i < working.size(); ++i)
        arrangements[i] = working[i].arrangement;
    // The plug-in may settle on something else than was proposed, so each bus is asked afterwards
    // and the answer sizes the pointer arrays: 0x3 gives 2 channels, 0x3F gives 6. A bus that does
    // not answer keeps the proposed arrangement.
    m_processor->setBusArrangements(arrangements.data(), m_audioInputBusses,
                                    arrangements.data() + m_audioInputBusses, m_audioOutputBusses);
    int channels[2] = {0, 0};
    for (int i = 0; i < m_audioInputBusses + m_audioOutputBusses; ++i) {
        const bool input = i < m_audioInputBusses;
        Vst::SpeakerArrangement arrangement = 0;
        if (m_processor->getBusArrangement(input ? Vst::kInput : Vst::kOutput,
                                           input ? i : i - m_audioInputBusses,
                                           arrangement) == kResultOk)
            working[static_cast<std::size_t>(i)].arrangement = arrangement;
        channels[input ? 0 : 1] += std::popcount(working[static_cast<std::size_t>(i)].arrangement);
    }
    // New pointer arrays replace those of the previous Init (never touched by Process then).
    m_inputPointers.assign(static_cast<std::size_t>(channels[0]), nullptr);
    m_outputPointers.assign(static_cast<std::size_t>(channels[1]), nullptr);
    // Both directions point into this one array for calls without samples, so it has the size of
    // the larger direction.
    m_nullPointers.assign(static_cast<std::size_t>(std::max(channels[0], channels[1])), nullptr);
    m_inputChannels = SetUpBusses(Vst::kInput, working, settings.inputChannels);
    m_outputChannels = SetUpBusses(Vst::kOutput, working, settings.outputChannels);
}

int CVST3AudioProcessor::SetUpBusses(Vst::BusDirection direction, CConfigurationRecord& record,
                                     int requested) {
    const bool input = direction == Vst::kInput;
    const int busses = input ? m_audioInputBusses : m_audioOutputBusses;
    auto& buffers = input ? m_inputBuffers : m_outputBuffers;
    auto& silent = input ? m_inputBuffersWithoutAudio : m_outputBuffersWithoutAudio;
    std::vector<float*>& pointers = input ? m_inputPointers : m_outputPointers;
    int total = 0;
    for (int bus = 0; bus < busses; ++bus) {
        SBusSetting& setting =
            record[static_cast<std::size_t>(input ? bus : m_audioInputBusses + bus)];
        // Busses that start at or past the channels the host asked for are switched off. With two
        // stereo busses and 2 requested, the first starts at 0 and stays, the second starts at 2
        // and goes. With 3 requested both stay, as a bus is not split. A negative request sets no
        // limit.
        if (requested >= 0 && total >= requested)
            setting.active = false;
        m_component->activateBus(Vst::kAudio, direction, bus, setting.active ? 1 : 0);
        const int channels = std::popcount(setting.arrangement);
        auto& buffer = buffers[static_cast<std::size_t>(bus)];
        buffer.numChannels = channels;
        // Points into the storage of m_inputPointers or m_outputPointers. BindChunk changes the
        // elements only; resizing those vectors without running this again would leave the bus
        // buffers dangling.
        buffer.channelBuffers32 = pointers.data() + total;
        auto& empty = silent[static_cast<std::size_t>(bus)];
        empty.numChannels = channels;
        empty.channelBuffers32 = m_nullPointers.data() + total;
        // Inactive busses take up their channels as well, so the position of a channel does not
        // depend on which busses are active. The returned total includes them.
        total += channels;
    }
    return total;
}

void CVST3AudioProcessor::Resume() {
    // m_processing remembers the last state given to the plug-in, so setProcessing is sent only on
    // a change, here and in Suspend.
    if (m_processing || m_processor == nullptr)
        return;
    m_processing = true;
    PluginHost::RunHosted(m_guard, EHostedCall::kSetup, [this] { m_processor->setProcessing(1); });
}

void CVST3AudioProcessor::Suspend() {
    if (!m_processing || m_processor == nullptr)
        return;
    m_processing = false;
    PluginHost::RunHosted(m_guard, EHostedCall::kSetup, [this] { m_processor->setProcessing(0); });
}

void CVST3AudioProcessor::SetBypass(bool bypass) {
    // Setting the parameter fires its change event; the guard makes OnBypassParameterChanged
    // ignore it, or one switch could be handled twice. A plug-in without a bypass parameter is
    // bypassed by the flag alone, in ProcessLocked.
    m_bypassGuard = true;
    const bool was = m_bypassed.exchange(bypass);
    if (m_bypassParam >= 0 && m_controller != nullptr) {
        CVST3HostParamAdapter& param = m_params.GetParam(m_bypassParam);
        param.SetValue(bypass ? param.GetInfo().GetMax() : param.GetInfo().GetMin());
    }
    m_bypassGuard = false;
    // Listeners hear of real changes only, and after the guard is lifted, so a listener that
    // changes the parameter again is not ignored.
    if (was != bypass)
        m_bypassChanged.Notify();
}

void CVST3AudioProcessor::OnBypassParameterChanged() {
    if (m_bypassGuard.load() || m_bypassParam < 0 || m_controller == nullptr)
        return;
    // Just above the middle counts as bypassed, 0.5 itself does not. A call the guard refuses
    // yields 0.0 and so means not bypassed.
    const bool bypass =
        PluginHost::CallHosted(m_guard, EHostedCall::kParameterGet, 0.0, [this] {
            return m_controller->getParamNormalized(m_params.GetParamId(m_bypassParam));
        }) > 0.5;
    if (m_bypassed.exchange(bypass) != bypass)
        m_bypassChanged.Notify();
}

void CVST3AudioProcessor::SetParamValue(int index, double value) {
    if (index >= 0 && index < m_params.GetCount())
        m_params.GetParam(index).SetValue(value);
}

// ---- processing ----

bool CVST3AudioProcessor::GatherChangedValues() {
    // Leaves in m_inputChanges one queue for each parameter whose value differs from the last one
    // sent. Callers hold m_processingLock, which protects both the list and m_lastSent.
    m_inputChanges->clearQueue();
    const int count = std::min(m_params.GetParameterCount(), static_cast<int>(m_lastSent.size()));
    for (int i = 0; i < count; ++i) {
        const double value = m_params.GetNormalizedValue(i);
        double& sent = m_lastSent[static_cast<std::size_t>(i)];
        // A value that is no number is not passed on. A NaN in m_lastSent is different: it equals
        // nothing, so the parameter is sent again. TakeStateValues uses this to force a resend.
        if (std::isnan(value) || value == sent)
            continue;
        sent = value;
        Steinberg::int32 queueIndex = 0;
        Steinberg::int32 pointIndex = 0;
        // Each parameter once after the clear: no look-up for an existing queue.
        if (Vst::IParamValueQueue* queue =
                m_inputChanges->appendParameterData(m_params.GetParamId(i), queueIndex))
            queue->addPoint(0, value, pointIndex);
    }
    return m_inputChanges->getParameterCount() > 0;
}

// Fills in what the calls have in common. The sample count stays 0 and the input changes unset
// until the caller decides on them.
Vst::ProcessData CVST3AudioProcessor::MakeProcessData(bool withAudio) {
    Vst::ProcessData data;
    data.processMode = m_processMode;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = 0;
    data.numInputs = m_audioInputBusses;
    data.numOutputs = m_audioOutputBusses;
    data.inputs = withAudio ? m_inputBuffers.data() : m_inputBuffersWithoutAudio.data();
    data.outputs = withAudio ? m_outputBuffers.data() : m_outputBuffersWithoutAudio.data();
    data.outputParameterChanges = m_outputChanges;
    data.inputEvents = m_inputEvents;
    data.outputEvents = m_outputEvents;
    data.processContext = &m_context;
    return data;
}

void CVST3AudioProcessor::ProcessWithoutAudio() {
    // A call with 0 samples makes the plug-in take parameter changes without producing sound. It
    // gets a context of its own, so the position kept in m_context for the running block is
    // untouched, and no output lists, as nobody would read them here. The queue is emptied
    // afterwards so that the changes are not sent twice.
    Vst::ProcessContext context{};
    TovikExt::VST3Plugin::VST3Utils::FillProcessContext(context, m_sampleRate, nullptr);
    Vst::ProcessData data = MakeProcessData(false);
    data.inputParameterChanges = m_inputChanges;
    data.outputParameterChanges = nullptr;
    data.outputEvents = nullptr;
    data.processContext = &context;
    m_processor->process(data);
    m_inputChanges->clearQueue();
}

void CVST3AudioProcessor::SilenceOutputs(const DSP::CAudioProcessData& data) {
    if (data.outputs != nullptr)
        for (int i = 0; i < data.outputs->GetCount(); ++i)
            DSP::SilenceAudioStream(*data.outputs->GetItem(i), data.samplesCount);
}

void CVST3AudioProcessor::PassThrough(const DSP::CAudioProcessData& data, int latency) {
    // The ring holds only the latency found by Init. If that was 512 and the plug-in now reports
    // 1024, the delay stays at 512 instead of reading past what was prepared.
    m_bypassDelay.SetDelay(std::clamp(latency, 0, m_preparedLatency.load()));
    m_bypassDelay.Process(data);
}

void CVST3AudioProcessor::Process(const DSP::CAudioProcessData& data) {
    System::CMTEventProvider::CNeverWaitScope neverWait;
    m_activity = true;
    if (!m_processingLock.TryLock()) {
        // The idle flush is talking to the plug-in after a long pause, or Detach is letting it
        // go: this block passes by with the latency Init found, without asking the plug-in,
        // and the parameter changes wait for the next one.
        PassThrough(data, m_preparedLatency.load());
        return;
    }
    // The first block after a pause marks audio as running again, which stops the idle flush from
    // sending changes itself.
    m_processingLock.SetValue(true);
    // The lock is let go on every path: a plug-in that throws inside the block is failed, and
    // the block is silent.
    if (m_processor == nullptr || !m_initialized.load() || m_records.empty() ||
        !PluginHost::RunHosted(m_guard, EHostedCall::kProcess, [&] { ProcessLocked(data); }))
        SilenceOutputs(data);
    m_processingLock.Unlock();
    // Marked again at the end: an idle tick during a long block has cleared the mark set at its
    // start, and the time spent in the block must not count as silence.
    m_activity = true;
}

void CVST3AudioProcessor::ProcessLocked(const DSP::CAudioProcessData& data) {
    const bool changes = GatherChangedValues();
    // Bypass is done here only for a plug-in without a bypass parameter; one that has it is
    // processed as usual and bypasses itself.
    if (m_bypassed.load() && m_bypassParam < 0) {
        PassThrough(data, GetLatency());
        // Incoming MIDI goes on past the bypassed plug-in, so instruments behind it keep playing.
        // Parameter changes still reach the plug-in, so it is up to date when bypass ends.
        if (data.midiOut != nullptr && data.midiIn != nullptr && data.midiIn->GetCount() > 0)
            data.midiOut->SendEvents(*data.midiIn);
        if (changes)
            ProcessWithoutAudio();
    } else {
        // The dry input is fed to the delay while the plug-in is heard too, so that switching to
        // bypass finds the last samples there and does not begin with a gap of one latency.
        if (m_bypassParam < 0) {
            m_bypassDelay.SetDelay(std::clamp(GetLatency(), 0, m_preparedLatency.load()));
            m_bypassDelay.Write(data);
        }
        if (data.samplesCount > 0)
            ProcessChunks(data);
        else if (changes)
            ProcessWithoutAudio();
    }
}

void CVST3AudioProcessor::BindChunk(const DSP::CAudioProcessData& data, int offset, int length) {
    const int hostInputs = data.inputs != nullptr ? data.inputs->GetCount() : 0;
    for (int k = 0; k < m_inputChannels; ++k) {
        float*& pointer = m_inputPointers[static_cast<std::size_t>(k)];
        // A host with a single input feeds it to all the plug-in's input channels; with any other
        // number the channels without a stream of their own get silence.
        const DSP::IAudioStream* stream = k < hostInputs    ? data.inputs->GetItem(k)
                                          : hostInputs == 1 ? data.inputs->GetItem(0)
                                                            : nullptr;
        // The host's buffer is handed over directly only if it is this channel's own, contiguous
        // and long enough for the chunk. A mono input spread over several channels is copied for
        // the later ones, so the plug-in does not see one buffer under several channels.
        if (stream != nullptr && k < hostInputs && stream->GetStep() == 1 &&
            stream->GetReadBuffer() != nullptr && stream->GetLength() >= offset + length) {
            pointer = const_cast<float*>(stream->GetReadBuffer()) + offset;
            continue;
        }
        pointer = m_internalStreams[static_cast<std::size_t>(k)].GetWriteBuffer();
        if (stream != nullptr)
            Vst3CopyFromStream(*stream, offset, length, pointer);
        else
            std::fill(pointer, pointer + length, 0.0f);
    }
    const int hostOutputs = data.outputs != nullptr ? data.outputs->GetCount() : 0;
    for (int k = 0; k < m_outputChannels; ++k) {
        float*& pointer = m_outputPointers[static_cast<std::size_t>(k)];
        if (k < hostOutputs) {
            DSP::IAudioStream& stream = *data.outputs->GetItem(k);
            // The plug-in writes straight into the host's stream when that is contiguous and long
            // enough. Otherwise, and for channels the host does not have, it writes into the
            // scratch stream, from which CopyChunkOutputs takes what the host can use.
            if (stream.GetStep() == 1 && stream.GetLength() >= offset + length)
                if (float* samples = stream.GetWriteBuffer()) {
                    pointer = samples + offset;
                    continue;
                }
        }
        pointer = m_internalStreams[static_cast<std::size_t>(k)].GetWriteBuffer();
    }
}

void CVST3AudioProcessor::CopyChunkOutputs(const DSP::CAudioProcessData& data, int offset,
                                           int length) {
    const int hostOutputs = data.outputs != nullptr ? data.outputs->GetCount() : 0;
    for (int k = 0; k < std::min(m_outputChannels, hostOutputs); ++k) {
        const float* source = m_outputPointers[static_cast<std::size_t>(k)];
        // The pointer tells which way BindChunk went: only a channel bound to its own scratch
        // stream still has to be copied.
        if (source != m_internalStreams[static_cast<std::size_t>(k)].GetReadBuffer())
            continue; // written in place
        DSP::IAudioStream& stream = *data.outputs->GetItem(k);
        const int step = stream.GetStep();
        // A host stream shorter than the chunk takes only what fits; the rest is dropped.
        const int reach = std::min(length, stream.GetLength() - offset);
        float* target = stream.GetWriteBuffer();
        if (step < 1 || reach < 1 || target == nullptr)
            continue;
        for (int s = 0; s < reach; ++s)
            target[static_cast<long long>(offset + s) * step] = source[s];
    }
}

void CVST3AudioProcessor::TakeOutputValues() {
    for (Steinberg::int32 q = 0; q < m_outputChanges->getParameterCount(); ++q) {
        Vst::IParamValueQueue* queue = m_outputChanges->getParameterData(q);
        if (queue == nullptr || queue->getPointCount() < 1)
            continue;
        const int index = m_params.FindIndex(queue->getParameterId());
        Steinberg::int32 offset = 0;
        Vst::ParamValue value = 0.0;
        // Only the last point of a queue counts, as the host keeps one value per parameter: with
        // points at samples 0, 32 and 63 the one at 63 is taken. Parameters with an unknown
        // identifier are passed over.
        if (index < 0 || queue->getPoint(queue->getPointCount() - 1, offset, value) != kResultOk)
            continue;
        m_params.SetValueFromPlugin(index, value);
        // The plug-in knows it already: not sent back to it.
        if (index < static_cast<int>(m_lastSent.size()))
            m_lastSent[static_cast<std::size_t>(index)] = value;
    }
    m_outputChanges->clearQueue();
}

void CVST3AudioProcessor::ProcessChunks(const DSP::CAudioProcessData& data) {
    namespace Utils = TovikExt::VST3Plugin::VST3Utils;
    const int n = data.samplesCount;
    // Filled once for the block and moved on by each chunk's length below, so that later chunks
    // see their own position in time.
    Utils::FillProcessContext(m_context, m_sampleRate, data.transport);
    Vst::ProcessData call = MakeProcessData(true);

    const Utils::SVST3MIDIInput midi{
        m_controller,  m_midiMapping,  m_eventInputBusses, m_programChangeParams.data(),
        m_inputEvents, m_inputChanges, &m_midiInput};
    const int midiCount =
        data.midiIn != nullptr ? std::min(data.midiIn->GetCount(), kMaxEvents) : 0;
    int nextEvent = 0;
    // The changes gathered for this block travel with its first chunk, at offset 0.
    bool passChanges = m_inputChanges->getParameterCount() > 0;
    // A block of 1000 samples with a chunk size of 512 runs as 512 and then 488.
    for (int offset = 0; offset < n;) {
        const int length = std::min(m_chunkSize, n - offset);
        for (; nextEvent < midiCount; ++nextEvent) {
            const MIDI::IConstMIDIEvent& source = *data.midiIn->GetItem(nextEvent);
            // An event before the chunk (out of order, or before the block) goes at its start
            // rather than being lost.
            const double time = std::max(source.GetTime() - offset, 0.0);
            // The event belongs to a later chunk and nextEvent stays on it. An event at 600 with
            // chunks of 512 stops here in the first round and is sent at 600 - 512 = 88 in the
            // second.
            if (time >= length)
                break;
            MIDI::CMIDIEvent event(source);
            event.SetTime(time);
            // MIDI can also become parameter changes. The call stands first in the expression, as
            // a passChanges that is already true would otherwise skip it and lose the event.
            passChanges = Utils::ProcessMIDIInput(midi, event) || passChanges;
        }
        BindChunk(data, offset, length);
        call.numSamples = length;
        call.inputParameterChanges = passChanges ? m_inputChanges : nullptr;
        m_processor->process(call);
        // Emptied after each call, or the next chunk would receive the same events and changes
        // again.
        m_inputEvents->clear();
        m_inputChanges->clearQueue();
        passChanges = false;
        if (data.midiOut != nullptr) {
            for (Steinberg::int32 e = 0; e < m_outputEvents->getEventCount(); ++e) {
                Vst::Event event{};
                if (m_outputEvents->getEvent(e, event) != kResultOk)
                    continue;
                // The plug-in counts from the start of the chunk, the host from the start of the
                // block.
                event.sampleOffset += offset;
                Utils::SendOutputEvent(event, *data.midiOut);
            }
        }
        m_outputEvents->clear();
        // Only now: an output event may point into a gathered message (a plug-in's echo).
        m_midiInput.EndBlock();
        TakeOutputValues();
        CopyChunkOutputs(data, offset, length);
        Utils::AdvanceProcessContext(m_context, length);
        offset += length;
    }
    // Host outputs past the plug-in's: a mono plug-in feeds all of them, else silence.
    const int hostOutputs = data.outputs != nullptr ? data.outputs->GetCount() : 0;
    // With a mono plug-in and a stereo host, channel 0 is copied to channel 1. With a stereo
    // plug-in and 4 host outputs, channels 2 and 3 are silenced so that they do not keep old
    // samples.
    for (int k = m_outputChannels; k < hostOutputs; ++k) {
        if (m_outputChannels == 1)
            DSP::CopyAudioStream(*data.outputs->GetItem(0), *data.outputs->GetItem(k), n);
        else
            DSP::SilenceAudioStream(*data.outputs->GetItem(k), n);
    }
}

// ---- the timers ----

void CVST3AudioProcessor::RunIdleFlush() {
    System::CScopedLock idle(m_idleLock);
    if (!m_initialized.load())
        return;
    // Reads and clears the mark in one step, so a block that arrives right afterwards is seen by
    // the next tick.
    if (m_activity.exchange(false)) {
        m_idleTicks = 0;
    } else if (m_processingLock.GetValue()) {
        // After kIdleTicksToStop ticks without a block, audio counts as stopped. If the lock is
        // busy the count stands and the next tick tries again.
        if (++m_idleTicks >= kIdleTicksToStop && m_processingLock.TryLock()) {
            m_idleTicks = 0;
            m_processingLock.SetValue(false);
            m_processingLock.Unlock();
        }
    } else {
        m_idleTicks = 0;
    }
    // While audio runs, Process delivers the changes. A busy lock is not waited for; the changes
    // stay pending until the next tick.
    if (m_processingLock.GetValue() || !m_processingLock.TryLock())
        return;
    // Asked again under the lock, because a block may have come in between the test above and
    // taking the lock and set the value to true.
    if (!m_processingLock.GetValue() && m_processor != nullptr)
        SendChangesWithoutAudio();
    m_processingLock.Unlock();
}

void CVST3AudioProcessor::DeliverPendingChanges() {
    // Waits for the lock, unlike the idle flush, so that the changes have been handed over when
    // this returns.
    System::CScopedLock lock(m_processingLock);
    if (m_processor == nullptr || m_component == nullptr || m_records.empty())
        return;
    if (m_initialized.load()) {
        SendChangesWithoutAudio();
        return;
    }
    // A plug-in takes no process call before it is set up and active: it is, for this one call
    // with the busses it has, and let down again, so that Init finds it as it was.
    PluginHost::RunHosted(m_guard, EHostedCall::kProcess, [this] {
        // With nothing to send the plug-in is not activated at all. Otherwise the steps below are
        // undone in reverse order after the one call.
        if (!GatherChangedValues())
            return;
        Vst::ProcessSetup setup{m_processMode, Vst::kSample32, m_chunkSize, m_sampleRate};
        m_processor->setupProcessing(setup);
        m_component->setActive(true);
        m_processor->setProcessing(true);
        ProcessWithoutAudio();
        m_processor->setProcessing(false);
        m_component->setActive(false);
    });
}

void CVST3AudioProcessor::TakeStateValues(bool componentLacksThem) {
    System::CScopedLock lock(m_processingLock);
    m_params.ReadValuesFromController();
    const int count = std::min(m_params.GetParameterCount(), static_cast<int>(m_lastSent.size()));
    for (int i = 0; i < count; ++i) {
        // A program change sent along would load that program over the values just restored.
        const bool program = std::find(m_programChangeParams.begin(), m_programChangeParams.end(),
                                       i) != m_programChangeParams.end();
        // NaN marks a value as still to be sent: the next gathering finds it different from any
        // value and sends it. Otherwise the value just read counts as known to the plug-in, and
        // nothing is sent back.
        m_lastSent[static_cast<std::size_t>(i)] = componentLacksThem && !program
                                                      ? std::numeric_limits<double>::quiet_NaN()
                                                      : m_params.GetNormalizedValue(i);
    }
}

// The caller must hold m_processingLock. Gathering and sending share one guarded call, so a
// failure in either is handled by the guard and does not leave the timer.
void CVST3AudioProcessor::SendChangesWithoutAudio() {
    PluginHost::RunHosted(m_guard, EHostedCall::kProcess, [this] {
        if (GatherChangedValues())
            ProcessWithoutAudio();
    });
}

void CVST3AudioProcessor::RunUpdateCheck() {
    // At most one update is queued at a time. A notice that comes while one waits needs no second,
    // as RunUpdate flushes whatever is pending when it runs. If posting fails, the mark is taken
    // back so that a later notice can try again.
    if (m_updatePending.exchange(0) == 1 && m_updateQueued.exchange(1) == 0)
        if (!m_invoker.InvokeAsync(&m_updateCommand, false))
            m_updateQueued.exchange(0);
}

void CVST3AudioProcessor::BindUpdateThread() {
    if (m_invoker.IsInvokerThread())
        return;
    // What the old thread still held runs here now; an update posted to a thread that ended
    // never ran, so the values pending are asked for again.
    m_invoker.AttachToCurrentThread();
    m_updateQueued.exchange(0);
    // Makes the next update check post a flush to the new thread, even if no further value
    // changes.
    m_updatePending.exchange(1);
}

void CVST3AudioProcessor::RunUpdate() {
    // Cleared before the flush: a value that arrives while it runs can then queue another update
    // instead of being left waiting.
    m_updateQueued.exchange(0);
    m_params.FlushPendingValues();
}

} // namespace Tovik::Audio::VST3Host
