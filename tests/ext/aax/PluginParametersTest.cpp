#include "ext/aax/PluginParameters.h"

#include "ext/aax/AdapterComponent.h"

#include "aax/CallLog.h"
#include "aax/HostInstance.h"
#include "aax/RecordingController.h"
#include "aax/RecordingDescription.h"
#include "aax/RecordingTransport.h"
#include "audio/dsp/ParamsValues.h"
#include "audio/dsp/filter/TestFilter.h"
#include "audio/plugin/AudioPluginDescription.h"
#include "audio/plugin/AudioPluginInternals.h"
#include "audio/plugin/MIDIController.h"
#include "core/files/TempFolder.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/MTSharedMetadata.h"
#include "datamodel/info/StringInfo.h"
#include "ext/aax/ContextFields.h"
#include "ext/aax/PluginDefinition.h"
#include "support/AllocationCounter.h"
#include "support/PluginEditorDouble.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Tovik::Platform::AAXHost::CCallLog;
using Tovik::Platform::AAXHost::CHostInstance;
using Tovik::Platform::AAXHost::CRecordingComponentDescriptor;
using Tovik::Platform::AAXHost::CRecordingController;
using Tovik::Platform::AAXHost::CRecordingMIDINode;
using Tovik::Platform::AAXHost::CRecordingPropertyMap;
using Tovik::Platform::AAXHost::CRecordingTransport;
using TovikExt::AAXPlugin::CAAXPluginAlgo;
using TovikExt::AAXPlugin::CAAXPluginParameters;
using TovikExt::AAXPlugin::GetCreateEffectParametersProc;
using TovikExt::AAXPlugin::GetProcessProc;
using TovikExt::AAXPlugin::kAlgorithmField;
using TovikExt::AAXPlugin::kMIDIInField;
using TovikExt::AAXPlugin::kMIDIOutField;
using TovikExt::AAXPlugin::SAAXPluginDefinition;

// The manufacturer code, which is the id of the state chunk too.
constexpr AAX_CTypeID kManufacturer = AAX_FourCC("orvl");
constexpr int kFrames = 1024;

// Two inputs to two outputs, output = gain * input + offset, parameters "Gain" (0 to 10,
// default 1) and "P1", and one output parameter "Level" that follows the gain.
class CLevelFilter final : public Tovik::Testing::CTestFilter {
public:
    CLevelFilter()
        : CTestFilter(2, 2, 2) {
        OutputParamsInfo().SetSize(1, false);
        OutputParamsInfo()[0] = Tovik::DataModel::Objects::CParamInfo(2, 0, 10, 0, "Level");
        // "Gain" may be renamed while the instance runs.
        Tovik::DataModel::Objects::CMTSharedMetadata metadata;
        metadata.AddString("display_name",
                           Tovik::DataModel::Objects::CStringInfo("display_name", nullptr, "Gain"));
        InputParamsInfo()[0].SetObjectsFactory(&metadata);
    }
    const Tovik::Containers::IConstValueVector<double>& GetOutputParamsValues() const override {
        return m_outputs;
    }

protected:
    void OnUpdateOutputParams() override { m_outputs.SetValue(0, gain); }
    // The block's end values from its first frame, changed or not.
    void OnBeforeProcessBlock(
        Tovik::Containers::IVector<Tovik::Audio::DSP::IAudioStream>*,
        Tovik::Containers::IVector<Tovik::Audio::DSP::IAudioStream>*, int,
        const Tovik::Audio::DSP::IConstFilterPropertiesVariations* variations) override {
        if (variations && variations->GetEndProperties())
            OnParamsChanged(variations->GetEndProperties()->GetParamValues());
    }

private:
    Tovik::Audio::DSP::CParamsValues m_outputs{1};
};

Tovik::Audio::DSP::IFilter* CreateLevelFilter() {
    return new CLevelFilter();
}
const Tovik::Audio::DSP::IConstFilterProductInfo& ProductInfo() {
    static const CLevelFilter filter;
    return filter.GetProductInfo();
}
const char* Bundle() {
    return "com.example";
}
std::uint32_t Manufacturer() {
    return kManufacturer;
}
std::uint32_t Product() {
    return AAX_FourCC("Levl");
}
void Options(Tovik::Audio::Plugin::AudioPluginOptions& options) {
    options.defaultPresetMode = 0;
}

constexpr SAAXPluginDefinition kDefinition{
    .createFilter = &CreateLevelFilter,
    .getProductInfo = &ProductInfo,
    .getBundleIdentifier = &Bundle,
    .getManufacturerCode = &Manufacturer,
    .getProductCode = &Product,
    .getPluginOptions = &Options,
};
// The same product, asking the host to run its main-thread work on the host's own thread.
void HostThreadOptions(Tovik::Audio::Plugin::AudioPluginOptions& options) {
    Options(options);
    options.editorOption6 = true;
}
constexpr SAAXPluginDefinition kHostThreadDefinition{
    .createFilter = &CreateLevelFilter,
    .getProductInfo = &ProductInfo,
    .getBundleIdentifier = &Bundle,
    .getManufacturerCode = &Manufacturer,
    .getProductCode = &Product,
    .getPluginOptions = &HostThreadOptions,
};

// The same product with an editor that keeps the parameters of the table its instance connects it
// to, as the skin's editor does: gestures begun through it are the main thread's.
class CTableKeepingEditor final : public Tovik::Testing::CPluginEditorDouble {
public:
    void
    SetGUIConnections(const Tovik::Audio::Plugin::IPluginGUIConnections* connections) override {
        inputParams = connections ? connections->GetTable().inputParams : nullptr;
    }
    Tovik::Audio::Plugin::ICaptureParams* inputParams = nullptr;
};
CTableKeepingEditor* g_tableKeepingEditor = nullptr;
Tovik::Audio::Plugin::IPluginGUI* CreateTableKeepingEditor() {
    g_tableKeepingEditor = new CTableKeepingEditor();
    return g_tableKeepingEditor;
}
constexpr SAAXPluginDefinition kEditorDefinition = [] {
    SAAXPluginDefinition definition = kDefinition;
    definition.createGUI = &CreateTableKeepingEditor;
    return definition;
}();

// A stereo host of one instance: the recording controller, a component with the adapter's
// fields, buffers of kFrames samples.
class PluginParametersTest : public ::testing::Test {
protected:
    PluginParametersTest() {
        log.SetEnabled(false);
        Tovik::Testing::DeclareAdapterFields(component);
        controller.SetSampleRate(48000.0);
        controller.SetTransport(&transport);
        for (int c = 0; c < 2; ++c) {
            in[c].assign(kFrames, 0.25f);
            out[c].assign(kFrames, 0.0f);
            inputs[c] = in[c].data();
            outputs[c] = out[c].data();
        }
    }
    ~PluginParametersTest() override {
        instance.reset();
        if (parameters)
            parameters->Uninitialize();
    }

    void Start(const SAAXPluginDefinition& definition = kDefinition) {
        parameters = std::make_unique<CAAXPluginParameters>(definition);
        ASSERT_EQ(parameters->Initialize(&controller), AAX_SUCCESS);
        instance = std::make_unique<CHostInstance>(component, controller);
        instance->SetMIDINode(kMIDIInField, &midiIn);
        instance->SetMIDINode(kMIDIOutField, &midiOut);
    }
    void Run(int frames) {
        instance->SetAudio(inputs, outputs, frames);
        ASSERT_TRUE(instance->Process());
    }
    // The host grants what the plug-in asked for.
    void Idle() {
        for (const auto& request : controller.Automation().TakeSetValueRequests())
            parameters->SetParameterNormalizedValue(request.identifier.c_str(),
                                                    request.normalizedValue);
    }
    std::vector<std::string> Identifiers() const {
        std::vector<std::string> identifiers;
        std::int32_t count = 0;
        parameters->GetNumberOfParameters(&count);
        for (std::int32_t i = 0; i < count; ++i) {
            AAX_CString identifier;
            parameters->GetParameterIDFromIndex(i, &identifier);
            identifiers.push_back(identifier);
        }
        return identifiers;
    }
    double Normalized(const char* identifier) const {
        double value = -1.0;
        parameters->GetParameterNormalizedValue(identifier, &value);
        return value;
    }
    AAX_CChunkBuffer Save(AAX_CTypeID id) {
        std::uint32_t size = 0;
        EXPECT_EQ(parameters->GetChunkSize(id, &size), AAX_SUCCESS);
        AAX_CChunkBuffer chunk(size);
        chunk.Record()->id = id;
        EXPECT_EQ(parameters->GetChunk(id, chunk.Record()), AAX_SUCCESS);
        return chunk;
    }
    // Controller 20 on any channel drives "Gain" over its whole range.
    void AssignGainToController20() {
        Tovik::Audio::Plugin::IMIDICCSetting& gain =
            *parameters->GetInternals().GetMIDIController().GetInputCCSettings().GetItem(1);
        gain.SetType(0);
        gain.SetChannel(0);
        gain.SetNumber(20);
        gain.SetMin(0.0);
        gain.SetMax(10.0);
        gain.SetMIDIEnabled(true);
    }
    // The input of the next render call: controller 20 on channel 1 at the value.
    void InputController20(int value) {
        AAX_CMidiPacket packet{};
        packet.length = 3;
        packet.data[0] = 0xB0;
        packet.data[1] = 20;
        packet.data[2] = static_cast<unsigned char>(value);
        midiIn.SetInput({packet});
    }
    // The controller's value in a render call; the controller holds the parameter half a second
    // past it (with a block's margin), and the gesture ends inside a later render call.
    void ControlChangeOutlastingTheHold(int value) {
        InputController20(value);
        Run(kFrames);
        midiIn.SetInput({});
        for (int block = 0; block < 48000 / 2 / kFrames + 2; ++block)
            Run(kFrames);
    }
    int NotificationsOf(AAX_CTypeID type) const {
        int count = 0;
        for (const auto& notification : controller.Notifications())
            count += notification.type == type ? 1 : 0;
        return count;
    }

    CCallLog log;
    std::vector<std::unique_ptr<CRecordingPropertyMap>> maps;
    CRecordingComponentDescriptor component{log, maps};
    CRecordingController controller{log};
    CRecordingTransport transport{log};
    CRecordingMIDINode midiIn{log};
    CRecordingMIDINode midiOut{log};
    std::unique_ptr<CAAXPluginParameters> parameters;
    std::unique_ptr<CHostInstance> instance;
    std::vector<float> in[2];
    std::vector<float> out[2];
    const float* inputs[2] = {};
    float* outputs[2] = {};
};

TEST_F(PluginParametersTest, TheLibraryOffersTheCreationAndProcessProcedures) {
    EXPECT_EQ(GetCreateEffectParametersProc(), &CAAXPluginParameters::Create);
    EXPECT_EQ(GetProcessProc(), &CAAXPluginAlgo::ProcessProc);
}

TEST_F(PluginParametersTest, HostParametersAreTheBypassTheFiltersAndItsOutputs) {
    Start();
    EXPECT_EQ(Identifiers(),
              (std::vector<std::string>{"MasterBypassID", "Gain", "P", "OUT:Level"}));
    AAX_CString name;
    ASSERT_EQ(parameters->GetParameterName("MasterBypassID", &name), AAX_SUCCESS);
    EXPECT_EQ(name, "Bypass");
    ASSERT_EQ(parameters->GetParameterName("OUT:Level", &name), AAX_SUCCESS);
    EXPECT_EQ(name, "OUT:Level");
    // Values reached the host parameters without a message: gain 1 of 0 .. 10.
    EXPECT_DOUBLE_EQ(Normalized("Gain"), 0.1);
    EXPECT_TRUE(controller.Automation().TakeSetValueRequests().empty());
    // The algorithm's address waits in field 1 for the process procedure.
    ASSERT_EQ(controller.PacketSize(kAlgorithmField), sizeof(void*));
    const CAAXPluginAlgo* address = nullptr;
    std::memcpy(&address, controller.PacketData(kAlgorithmField), sizeof address);
    EXPECT_EQ(address, &parameters->GetAlgo());
    EXPECT_EQ(parameters->GetAlgo().GetInputChannels(), 2);
}

TEST_F(PluginParametersTest, OutputsStayOutOfTheParameterChunk) {
    Start();
    const AAX_CChunkBuffer chunk = Save(AAX_CEffectParameters::kParameterChunkID);
    const std::string data(AAX_ChunkData(chunk.Record()),
                           static_cast<std::size_t>(chunk.Record()->size));
    EXPECT_NE(data.find("Gain"), std::string::npos);
    EXPECT_EQ(data.find("OUT:"), std::string::npos);
}

TEST_F(PluginParametersTest, BlocksRunTheFilterWithTheHostsValues) {
    Start();
    ASSERT_EQ(parameters->SetParameterNormalizedValue("Gain", 0.2), AAX_SUCCESS);
    Run(256);
    // Gain 2 from the first frame, no glide.
    EXPECT_FLOAT_EQ(out[0][0], 0.5f);
    EXPECT_FLOAT_EQ(out[1][255], 0.5f);
    // Master bypass: after the crossfade the input passes unchanged.
    ASSERT_EQ(parameters->SetParameterNormalizedValue("MasterBypassID", 1.0), AAX_SUCCESS);
    for (int i = 0; i < 4; ++i)
        Run(kFrames);
    EXPECT_FLOAT_EQ(out[0][kFrames - 1], 0.25f);
}

TEST_F(PluginParametersTest, OutputValuesReachTheHostWhenTheRefreshIsDue) {
    Start();
    ASSERT_EQ(parameters->SetParameterNormalizedValue("Gain", 0.5), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(Normalized("OUT:Level"), 0.0);
    // 50 refreshes per second: one is due within 960 frames.
    Run(kFrames);
    Run(kFrames);
    EXPECT_DOUBLE_EQ(Normalized("OUT:Level"), 0.5);
    EXPECT_TRUE(controller.Automation().TakeSetValueRequests().empty());
}

// A control change that drives "Gain" inside the render call: the call neither allocates nor
// calls the host's automation (the host's parameter is the main thread's); the host's next
// main-thread turn posts the value.
TEST_F(PluginParametersTest, AControlChangeReachesTheHostAtItsMainThreadTurn) {
    Start();
    Run(kFrames);
    AssignGainToController20();
    InputController20(127);
    instance->SetAudio(inputs, outputs, kFrames);
    {
        Tovik::Testing::CAllocationCounter counter;
        ASSERT_TRUE(instance->Process());
        EXPECT_EQ(counter.GetCount(), 0u);
    }
    midiIn.SetInput({});
    EXPECT_TRUE(controller.Automation().TakeSetValueRequests().empty());

    EXPECT_EQ(parameters->TimerWakeup(), AAX_SUCCESS);
    const auto requests = controller.Automation().TakeSetValueRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].identifier, "Gain");
    EXPECT_NEAR(requests[0].normalizedValue, 1.0, 1e-9);
    // Posted once.
    EXPECT_EQ(parameters->TimerWakeup(), AAX_SUCCESS);
    EXPECT_TRUE(controller.Automation().TakeSetValueRequests().empty());
}

// A knob held in the editor (a gesture begun on the main thread, which touched the host's
// parameter) while a control change drives the same parameter: the render call that ends the
// controller's hold ends the gesture, but the host's release waits for the main thread's turn,
// comes once, after the value, and the editor's own end of the gesture releases nothing more.
TEST_F(PluginParametersTest, AGestureTheMainThreadBeganIsReleasedOnceAtItsTurn) {
    Start(kEditorDefinition);
    ASSERT_NE(g_tableKeepingEditor, nullptr);
    ASSERT_NE(g_tableKeepingEditor->inputParams, nullptr);
    Run(kFrames);
    AssignGainToController20();
    Tovik::DataModel::ICaptureParam& gain = *g_tableKeepingEditor->inputParams->GetItem(1);
    const auto gainCalls = [this] {
        std::vector<std::string> calls;
        for (const std::string& entry : log.Entries())
            if (entry.find("(Gain") != std::string::npos)
                calls.push_back(entry);
        return calls;
    };
    const auto controlChangeOutlastingTheHold = [this](int value) {
        ControlChangeOutlastingTheHold(value);
    };
    log.SetEnabled(true);
    gain.BeginCapture();
    EXPECT_EQ(gainCalls(), std::vector<std::string>{"PostTouchRequest(Gain)"});

    // The render call that ends the gesture calls nothing of the host's.
    controlChangeOutlastingTheHold(127);
    EXPECT_FALSE(gain.IsCapturing());
    EXPECT_EQ(gainCalls(), std::vector<std::string>{"PostTouchRequest(Gain)"});

    EXPECT_EQ(parameters->TimerWakeup(), AAX_SUCCESS);
    // The value, bracketed by its own request, then the release of the editor's touch.
    EXPECT_EQ(gainCalls(),
              (std::vector<std::string>{"PostTouchRequest(Gain)", "PostTouchRequest(Gain)",
                                        "PostSetValueRequest(Gain, 1)", "PostReleaseRequest(Gain)",
                                        "PostReleaseRequest(Gain)"}));
    // The editor ends its drag afterwards; later turns post nothing more.
    gain.EndCapture();
    EXPECT_EQ(parameters->TimerWakeup(), AAX_SUCCESS);
    EXPECT_EQ(log.Count("PostReleaseRequest"), 2u);
    EXPECT_EQ(log.Count("PostTouchRequest"), 2u);
    EXPECT_NEAR(Normalized("Gain"), 0.1, 1e-9); // the host has not granted the request yet
    Idle();
    EXPECT_NEAR(Normalized("Gain"), 1.0, 1e-9);

    // Held again, and the controller's hold ends once more; the editor takes the knob again
    // before the main thread's turn: that drag continues the host's touch, which its own end
    // releases, once.
    log.Clear();
    gain.BeginCapture();
    controlChangeOutlastingTheHold(0);
    ASSERT_FALSE(gain.IsCapturing());
    gain.BeginCapture();
    EXPECT_EQ(parameters->TimerWakeup(), AAX_SUCCESS);
    gain.EndCapture();
    EXPECT_EQ(parameters->TimerWakeup(), AAX_SUCCESS);
    EXPECT_EQ(gainCalls(),
              (std::vector<std::string>{"PostTouchRequest(Gain)", "PostTouchRequest(Gain)",
                                        "PostSetValueRequest(Gain, 0)", "PostReleaseRequest(Gain)",
                                        "PostReleaseRequest(Gain)"}));
}

// The render call that ends the editor's gesture comes while the main thread is still posting
// that gesture's touch (here from inside the host's touch request): the touch already belongs to
// the gesture, so the render call leaves its release for the main thread's turn, and every touch
// the host hears of has its release.
TEST_F(PluginParametersTest, AGestureEndedWhileItsTouchIsPostedIsReleasedOnce) {
    Start(kEditorDefinition);
    ASSERT_NE(g_tableKeepingEditor, nullptr);
    Run(kFrames);
    AssignGainToController20();
    Tovik::DataModel::ICaptureParam& gain = *g_tableKeepingEditor->inputParams->GetItem(1);
    bool ended = false;
    log.SetObserver([&](const std::string& call) {
        if (call == "PostTouchRequest(Gain)" && !ended) {
            ended = true;
            ControlChangeOutlastingTheHold(127);
        }
    });
    log.SetEnabled(true);
    gain.BeginCapture();
    log.SetObserver(nullptr);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(gain.IsCapturing());
    EXPECT_EQ(parameters->TimerWakeup(), AAX_SUCCESS);
    // The editor's next drag touches and releases on its own.
    gain.BeginCapture();
    gain.EndCapture();
    EXPECT_EQ(parameters->TimerWakeup(), AAX_SUCCESS);
    EXPECT_EQ(log.Count("PostTouchRequest"), log.Count("PostReleaseRequest"));
    EXPECT_EQ(log.Count("PostTouchRequest"), 3u); // the drags' two and the value's own
}

TEST_F(PluginParametersTest, BlocksAllocateNothingWhateverTheMIDITraffic) {
    Start();
    Run(kFrames); // the first block after initialisation may settle buffers
    for (const int packets : {0, 100, 4096}) {
        std::vector<AAX_CMidiPacket> input(static_cast<std::size_t>(packets));
        for (int i = 0; i < packets; ++i) {
            input[static_cast<std::size_t>(i)].timestamp = static_cast<std::uint32_t>(i % 512);
            input[static_cast<std::size_t>(i)].length = 3;
            input[static_cast<std::size_t>(i)].data[0] = 0x90;
            input[static_cast<std::size_t>(i)].data[1] = 60;
            input[static_cast<std::size_t>(i)].data[2] = 100;
        }
        midiIn.SetInput(std::move(input));
        instance->SetAudio(inputs, outputs, 512);
        Tovik::Testing::CAllocationCounter counter;
        instance->Process();
        instance->Process();
        EXPECT_EQ(counter.GetCount(), 0u) << packets << " packets";
    }
}

TEST_F(PluginParametersTest, StateChunkRestoresTheValuesIntoANewInstance) {
    Start();
    ASSERT_EQ(parameters->SetParameterNormalizedValue("Gain", 0.3), AAX_SUCCESS);
    const AAX_CChunkBuffer chunk = Save(kManufacturer);
    EXPECT_STREQ(chunk.Record()->name, "Orvalis Audio Plugin State");

    instance.reset();
    parameters->Uninitialize();
    parameters.reset();
    Start();
    ASSERT_EQ(parameters->SetChunk(kManufacturer, chunk.Record(), chunk.DataCapacity()),
              AAX_SUCCESS);
    EXPECT_NEAR(Normalized("Gain"), 0.3, 1e-12); // without waiting for the host
    Idle();
    EXPECT_NEAR(Normalized("Gain"), 0.3, 1e-12);
    bool equal = false;
    EXPECT_EQ(parameters->CompareActiveChunk(chunk.Record(), chunk.DataCapacity(), &equal),
              AAX_SUCCESS);
    EXPECT_TRUE(equal);
}

TEST_F(PluginParametersTest, EveryStateChangeOfTheInternalsCountsForTheHost) {
    Start();
    std::int32_t before = 0;
    parameters->GetNumberOfChanges(&before);
    auto* notify =
        dynamic_cast<Tovik::Core::INotify*>(&parameters->GetInternals().GetStateChangedEvent());
    ASSERT_NE(notify, nullptr);
    notify->Notify();
    notify->Notify();
    std::int32_t after = 0;
    parameters->GetNumberOfChanges(&after);
    EXPECT_EQ(after, before + 2);
}

// The user's default preset is what a new instance starts from.
TEST_F(PluginParametersTest, ANewInstanceStartsFromTheUsersDefaultPreset) {
    const Tovik::Tests::CTempHome home;
    Start();
    const double initial = Normalized("Gain");
    ASSERT_EQ(parameters->SetParameterNormalizedValue("Gain", 0.3), AAX_SUCCESS);
    ASSERT_TRUE(parameters->GetInternals().SaveUserDefaultPreset());
    instance.reset();
    parameters->Uninitialize();
    parameters.reset();

    Start();
    EXPECT_NEAR(Normalized("Gain"), 0.3, 1e-12);
    parameters->GetInternals().DeleteUserDefaultPreset();
    instance.reset();
    parameters->Uninitialize();
    parameters.reset();
    Start();
    EXPECT_NEAR(Normalized("Gain"), initial, 1e-12);
}

TEST_F(PluginParametersTest, AChunkThatDoesNotReadIsRefusedAndChangesNothing) {
    Start();
    const std::string text = "<Preset><broken";
    AAX_CChunkBuffer chunk(static_cast<std::uint32_t>(text.size() + 61));
    chunk.Record()->id = kManufacturer;
    AAX_SetChunkName(chunk.Record(), "Orvalis Audio Plugin State");
    chunk.Record()->size = static_cast<std::int32_t>(text.size()) + 61;
    std::memcpy(AAX_ChunkData(chunk.Record()), text.c_str(), text.size() + 1);
    EXPECT_EQ(parameters->SetChunk(kManufacturer, chunk.Record(), chunk.DataCapacity()),
              AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_DOUBLE_EQ(Normalized("Gain"), 0.1);
}

// With the host-thread option, the first restore of the private chunk (readable or not) binds the
// internals' main-thread invoker to the restoring thread; another chunk's restore does not, nor
// does any restore without the option.
TEST_F(PluginParametersTest, TheFirstStateRestoreMovesTheMainThreadWorkToTheHostsThread) {
    const AAX_CChunkBuffer broken(8);
    for (const bool hostThread : {true, false}) {
        SCOPED_TRACE(hostThread);
        CAAXPluginParameters restored(hostThread ? kHostThreadDefinition : kDefinition);
        ASSERT_EQ(restored.Initialize(&controller), AAX_SUCCESS);
        Tovik::System::IThreadInvoker* invoker = restored.GetInternals().GetMainThreadInvoker();
        ASSERT_NE(invoker, nullptr);
        restored.SetChunk(AAX_FourCC("othr"), broken.Record(), broken.DataCapacity());
        EXPECT_FALSE(invoker->IsInvokerThread());
        restored.SetChunk(kManufacturer, broken.Record(), broken.DataCapacity());
        EXPECT_EQ(invoker->IsInvokerThread(), hostThread);
        restored.Uninitialize();
    }
}

TEST_F(PluginParametersTest, NamesArePushedOnlyAfterTheInternalsFlagAChange) {
    Start();
    EXPECT_FALSE(parameters->PushParameterNames());
    EXPECT_EQ(NotificationsOf(CAAXPluginParameters::kParameterNamesNotification), 0);
    parameters->GetInternals().SetDisplayNamesChanged();
    EXPECT_TRUE(parameters->PushParameterNames());
    EXPECT_FALSE(parameters->PushParameterNames());
    EXPECT_EQ(NotificationsOf(CAAXPluginParameters::kParameterNamesNotification), 1);
    AAX_CString name;
    parameters->GetParameterName("MasterBypassID", &name);
    EXPECT_EQ(name, "Bypass");
}

// The names push stops before Uninitialize clears the controller: a change flagged afterwards
// stays unconsumed past several periods (ThreadSanitizer also watches the controller pointer).
TEST_F(PluginParametersTest, UninitializeStopsTheNamesPush) {
    Start();
    instance.reset();
    parameters->Uninitialize();
    parameters->GetInternals().SetDisplayNamesChanged();
    std::this_thread::sleep_for(
        std::chrono::milliseconds(3 * CAAXPluginParameters::kNamesPushPeriodMs));
    EXPECT_TRUE(parameters->GetInternals().TestAndClearDisplayNamesChanged());
    parameters.reset();
}

// A parameter's display name changed in its metadata reaches the host through the periodic
// push, and only that parameter's name: the bypass before it and "P" after it keep theirs.
TEST_F(PluginParametersTest, ADisplayNameChangeRenamesItsHostParameter) {
    Start();
    const auto* metadata = parameters->GetInternals()
                               .GetFilter()
                               ->GetInputParamsInfo()
                               .GetItem(0)
                               ->GetObjectsFactory();
    ASSERT_NE(metadata, nullptr);
    auto* factory = const_cast<Tovik::Runtime::INamedObjectsFactory*>(
        static_cast<const Tovik::Runtime::INamedObjectsFactory*>(metadata));
    const char* guid = Tovik::Runtime::TTypeInfoTraits<Tovik::DataModel::ICaptureString>::GUID;
    auto* displayName =
        static_cast<Tovik::DataModel::ICaptureString*>(factory->CreateObject("display_name", guid));
    ASSERT_NE(displayName, nullptr);
    displayName->SetValue("Loudness");
    factory->DestroyObject(displayName, guid);

    AAX_CString name;
    for (int wait = 0; wait < 100 && name != "Loudness"; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        parameters->GetParameterName("Gain", &name);
    }
    // The push has stopped once Uninitialize returns: what it did can be read.
    instance.reset();
    parameters->Uninitialize();
    EXPECT_EQ(name, "Loudness");
    EXPECT_EQ(NotificationsOf(CAAXPluginParameters::kParameterNamesNotification), 1);
    parameters->GetParameterName("MasterBypassID", &name);
    EXPECT_EQ(name, "Bypass");
    parameters->GetParameterName("P", &name);
    EXPECT_EQ(name, "P");
    parameters.reset();
}

TEST_F(PluginParametersTest, CurvesTheFilterDoesNotHaveAreTheBasesAnswer) {
    Start();
    const float x[2] = {0.0f, 1.0f};
    float y[2] = {};
    EXPECT_EQ(parameters->GetCurveData(CAAXPluginParameters::kEQCurve, x, 2, y),
              AAX_ERROR_UNIMPLEMENTED);
}

} // namespace
