// The first VST3-shaped test module, loaded by path as a user's module is: its factory, the
// interfaces each class answers, the controller's description of parameters, units and programs,
// component and controller meeting through connection points, messages and state, processing,
// and "InitDll" and "ExitDll" around every load.

#include "audio/pluginhost/ModuleLoading.h"
#include "platform/vst/Vst3GainModuleFixture.h"
#include "plugins/vst3/Vst3TestControl.h"
#include "vst/vst3/FUID.h"
#include "vst/vst3/HostApplication.h"
#include "vst/vst3/MemoryStream.h"
#include "vst/vst3/ParameterChanges.h"
#include "vst/vst3/String128.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The record the test modules count their "InitDll" and "ExitDll" calls in (exported by the
// link option --export-dynamic-symbol).
extern "C" __attribute__((visibility("default")))
Tovik::Testing::Vst3::SModuleCalls TovikVst3TestModuleCalls;
// The record is defined in the test program, not in the module, so the counts outlast the
// unmapping of the module and can be compared across loads.
Tovik::Testing::Vst3::SModuleCalls TovikVst3TestModuleCalls;

namespace {

namespace Vst = Steinberg::Vst;
namespace Vst3Test = Tovik::Testing::Vst3;
namespace Host = Tovik::Audio::PluginHost;

// The component handler a test gives the controller: it counts the edits reported to it.
class CVst3ModuleTestHandler : public Steinberg::FObjectWith<Vst::IComponentHandler> {
public:
    // The handler accepts the start and end of an edit without recording them. The tests look only
    // at the values in between.
    Steinberg::tresult beginEdit(Vst::ParamID) override { return Steinberg::kResultOk; }
    // Keeps the edits in the order they arrive, so a test can check both how many were reported
    // and which values they carried.
    Steinberg::tresult performEdit(Vst::ParamID id, Vst::ParamValue value) override {
        edits.emplace_back(id, value);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult endEdit(Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult restartComponent(Steinberg::int32) override { return Steinberg::kResultOk; }

    std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> edits;
};

// The fixture supplies the loaded module: its factory and control function, the helpers that
// create and query objects, and the calls that load and unload it. Each test therefore starts with
// the module loaded.
class Vst3TestModuleTest : public Vst3Test::CVst3GainModuleFixture {};

// Goes from the factory to its objects as a host does: class descriptions first, then a component,
// then the controller whose identifier the component gives.
TEST_F(Vst3TestModuleTest, FactoryListsItsClassesAndEachClassAnswersItsInterfaces) {
    ASSERT_EQ(m_factory->countClasses(), Vst3Test::kGainModuleClassCount);
    Steinberg::PClassInfo info{};
    ASSERT_EQ(m_factory->getClassInfo(0, &info), Steinberg::kResultOk);
    EXPECT_EQ(Steinberg::FUID(info.cid), Steinberg::FUID(Vst3Test::kGainComponentClassId));
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, Vst3Test::kGainName);
    ASSERT_EQ(m_factory->getClassInfo(1, &info), Steinberg::kResultOk);
    EXPECT_STREQ(info.category, "Component Controller Class");
    ASSERT_EQ(m_factory->getClassInfo(2, &info), Steinberg::kResultOk);
    EXPECT_EQ(Steinberg::FUID(info.cid), Steinberg::FUID(Vst3Test::kWideComponentClassId));
    ASSERT_EQ(m_factory->getClassInfo(4, &info), Steinberg::kResultOk);
    EXPECT_EQ(Steinberg::FUID(info.cid), Steinberg::FUID(Vst3Test::kSingleClassId));
    // Index 4 was the last class, so 5 is the first index past the end and has to be refused.
    EXPECT_NE(m_factory->getClassInfo(5, &info), Steinberg::kResultOk);

    auto* factory2 = static_cast<Steinberg::IPluginFactory2*>(nullptr);
    // The extended factory interface is reached by query and brings a reference of its own, given
    // back once the subcategories and vendor have been read.
    ASSERT_EQ(m_factory->queryInterface(Steinberg::IPluginFactory2::iid,
                                        reinterpret_cast<void**>(&factory2)),
              Steinberg::kResultOk);
    Steinberg::PClassInfo2 info2{};
    EXPECT_EQ(factory2->getClassInfo2(0, &info2), Steinberg::kResultOk);
    EXPECT_STREQ(info2.subCategories, Vst3Test::kGainSubCategories);
    EXPECT_STREQ(info2.vendor, Vst3Test::kTestVendor);
    factory2->release();

    auto* component = Create<Vst::IComponent>(Vst3Test::kGainComponentClassId);
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(Answers<Vst::IAudioProcessor>(component));
    EXPECT_TRUE(Answers<Vst::IConnectionPoint>(component));
    EXPECT_TRUE(Answers<Steinberg::FUnknown>(component));
    EXPECT_FALSE(Answers<Vst::IEditController>(component)); // a separate controller
    EXPECT_FALSE(Answers<Steinberg::IPlugView>(component));
    Steinberg::TUID controllerId{};
    // The controller's class comes from the component instead of a constant, and the same
    // identifier creates the controller below. This is the path by which a host pairs the two.
    ASSERT_EQ(component->getControllerClassId(controllerId), Steinberg::kResultOk);
    EXPECT_EQ(Steinberg::FUID(controllerId), Steinberg::FUID(Vst3Test::kGainControllerClassId));

    auto* controller = Create<Vst::IEditController>(controllerId);
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(Answers<Vst::IEditController2>(controller));
    EXPECT_TRUE(Answers<Vst::IUnitInfo>(controller));
    EXPECT_TRUE(Answers<Vst::IConnectionPoint>(controller));
    EXPECT_FALSE(Answers<Vst::IComponent>(controller));
    EXPECT_FALSE(Answers<Vst::IAudioProcessor>(controller));

    // A class the module does not have, or an interface the class lacks: refused with null.
    EXPECT_EQ(Create<Vst::IComponent>(Steinberg::FUID(1, 2, 3, 4).toTUID()), nullptr);
    // This class exists but lacks the interface asked for, so the factory may have built an object
    // before it finds out. The count of live objects below shows whether one was left behind.
    EXPECT_EQ(Create<Vst::IEditController>(Vst3Test::kGainComponentClassId), nullptr);
    // Only the component and the controller may be alive at this point. The count has to be taken
    // before they are released.
    EXPECT_EQ(m_control(Vst3Test::kControlLiveObjects, 0, nullptr), 2);
    controller->release();
    component->release();
}

TEST_F(Vst3TestModuleTest, ControllerDescribesItsParametersUnitsAndPrograms) {
    auto* controller = Create<Vst::IEditController>(Vst3Test::kGainControllerClassId);
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->getParameterCount(), Vst3Test::kGainParamCount);
    struct SExpected {
        Vst::ParamID id;
        const char* title;
        const char* units;
        Steinberg::int32 stepCount;
        bool automatable;
    };
    // Automatable parameters first and third: the exposed count ends with Program; Meter, after
    // the last automatable parameter, is left out.
    const SExpected expected[] = {{Vst3Test::kGainParam, "Gain", "dB", 0, true},
                                  {Vst3Test::kModeParam, "Mode", "", 4, false},
                                  {Vst3Test::kBypassParam, "Bypass", "", 1, true},
                                  {Vst3Test::kProgramParam, "Program", "", 2, true},
                                  {Vst3Test::kMeterParam, "Meter", "dB", 0, false}};
    // The table is in index order, and the last three flag checks rely on it: index 2 is the
    // bypass and index 3 the program change. Each flag is masked out on its own because a
    // parameter can carry several, as Bypass does.
    for (Steinberg::int32 i = 0; i < Vst3Test::kGainParamCount; ++i) {
        Vst::ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(i, info), Steinberg::kResultOk);
        EXPECT_EQ(info.id, expected[i].id);
        EXPECT_EQ(Vst::String128ToUtf8(info.title), expected[i].title);
        EXPECT_EQ(Vst::String128ToUtf8(info.units), expected[i].units);
        EXPECT_EQ(info.stepCount, expected[i].stepCount);
        EXPECT_EQ((info.flags & Vst::ParameterInfo::kCanAutomate) != 0, expected[i].automatable);
        EXPECT_EQ((info.flags & Vst::ParameterInfo::kIsBypass) != 0, i == 2);
        EXPECT_EQ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0, i == 3);
        EXPECT_EQ(info.unitId, Vst::kRootUnitId);
    }

    // The controller's own texts, both ways.
    struct SText {
        Vst::ParamID id;
        double normalized;
        const char* text;
    };
    // Stepped values spread evenly over 0 to 1. Mode has 4 steps, so 0.5 is 0.5 x 4 = 2, the third
    // value, "Hot". Program has 2 steps, so 1.0 is its last value, "Loud". For Gain, 54 / 72 =
    // 0.75 stands for -6 dB.
    const SText texts[] = {{Vst3Test::kGainParam, 54.0 / 72.0, "-6.0"},
                           {Vst3Test::kModeParam, 0.5, "Hot"},
                           {Vst3Test::kBypassParam, 1.0, "On"},
                           {Vst3Test::kProgramParam, 1.0, "Loud"}};
    for (const SText& t : texts) {
        Vst::String128 text{};
        ASSERT_EQ(controller->getParamStringByValue(t.id, t.normalized, text),
                  Steinberg::kResultOk);
        EXPECT_EQ(Vst::String128ToUtf8(text), t.text);
        Vst::ParamValue parsed = -1;
        // The text just produced is parsed back, so the two directions have to agree on the format
        // and not merely each accept something.
        ASSERT_EQ(controller->getParamValueByString(t.id, text, parsed), Steinberg::kResultOk);
        EXPECT_DOUBLE_EQ(parsed, t.normalized) << t.text;
    }
    Vst::String128 unparsable{};
    Vst::Utf8ToString128("loud-ish", unparsable);
    // The start value lies outside 0 to 1, so it shows that a text that cannot be parsed leaves
    // the result untouched.
    Vst::ParamValue parsed = -1;
    EXPECT_NE(controller->getParamValueByString(Vst3Test::kGainParam, unparsable, parsed),
              Steinberg::kResultOk);
    EXPECT_EQ(parsed, -1);
    // A stepped parameter converts to a whole step: 0.74 x 4 is 2.96, yet the plain value is 3.
    EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(Vst3Test::kModeParam, 0.74), 3.0);

    // The root unit's program list.
    Vst::IUnitInfo* units = nullptr;
    // The unit interface belongs to the controller object and holds a reference to it, so it has
    // to be released as well as the controller.
    ASSERT_EQ(controller->queryInterface(Vst::IUnitInfo::iid, reinterpret_cast<void**>(&units)),
              Steinberg::kResultOk);
    ASSERT_EQ(units->getUnitCount(), 1);
    Vst::UnitInfo unit{};
    ASSERT_EQ(units->getUnitInfo(0, unit), Steinberg::kResultOk);
    EXPECT_EQ(unit.id, Vst::kRootUnitId);
    ASSERT_EQ(units->getProgramListCount(), 1);
    Vst::ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), Steinberg::kResultOk);
    // The unit refers to its program list by identifier, so the two descriptions must agree for a
    // host to find the names.
    EXPECT_EQ(list.id, unit.programListId);
    // Three programs match the Program parameter's step count of 2, since n steps separate n + 1
    // values.
    ASSERT_EQ(list.programCount, 3);
    for (Steinberg::int32 p = 0; p < 3; ++p) {
        Vst::String128 name{};
        ASSERT_EQ(units->getProgramName(list.id, p, name), Steinberg::kResultOk);
        EXPECT_EQ(Vst::String128ToUtf8(name), Vst3Test::kGainProgramNames[p]);
    }
    Vst::String128 name{};
    // Programs are numbered 0 to 2, so 3 is refused.
    EXPECT_NE(units->getProgramName(list.id, 3, name), Steinberg::kResultOk);
    units->release();
    controller->release();
}

// Follows one pair of objects through a host's whole sequence: initialize, connect, exchange
// state, edit, process, then take everything apart in reverse. Later steps build on values set
// earlier, so their order matters.
TEST_F(Vst3TestModuleTest, ComponentAndControllerMeetThroughConnectionsStateAndEdits) {
    auto* host = new Vst::HostApplication;
    auto* component = Create<Vst::IComponent>(Vst3Test::kGainComponentClassId);
    auto* controller = Create<Vst::IEditController>(Vst3Test::kGainControllerClassId);
    ASSERT_TRUE(component != nullptr && controller != nullptr);
    ASSERT_EQ(component->initialize(static_cast<Vst::IHostApplication*>(host)),
              Steinberg::kResultOk);
    ASSERT_EQ(controller->initialize(static_cast<Vst::IHostApplication*>(host)),
              Steinberg::kResultOk);

    // Connected both ways, the component greets the controller with a message the host made.
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    // The results of both queries are not looked at here. The check for null pointers below covers
    // them.
    component->queryInterface(Vst::IConnectionPoint::iid,
                              reinterpret_cast<void**>(&componentPoint));
    controller->queryInterface(Vst::IConnectionPoint::iid,
                               reinterpret_cast<void**>(&controllerPoint));
    ASSERT_TRUE(componentPoint != nullptr && controllerPoint != nullptr);
    // Discards what creation and initialization may have logged, so that the entries counted next
    // come from connecting alone.
    TakeLog();
    // The controller's side is connected first, so it is ready when the component's connect sends
    // the greeting.
    EXPECT_EQ(controllerPoint->connect(componentPoint), Steinberg::kResultOk);
    EXPECT_EQ(componentPoint->connect(controllerPoint), Steinberg::kResultOk);
    const std::vector<std::string> connected = TakeLog();
    ASSERT_EQ(connected.size(), 3u);
    // The notification comes last of the three entries. It carries the gain the component starts
    // with, before any state has been set.
    EXPECT_EQ(connected[2], "controller.notify Hello gain 0.833333");

    // The component's state reaches the controller; the controller keeps a state of its own.
    Steinberg::MemoryStream componentState;
    // The state is put together by hand to pin its layout: 4 tag bytes, an 8-byte double for the
    // gain and a 4-byte integer for the bypass, 16 bytes in the machine's own byte order.
    std::vector<char> stored = {'T', 'v', 'G', '3'};
    const double gain = 0.25;
    const Steinberg::int32 bypass = 1;
    stored.insert(stored.end(), reinterpret_cast<const char*>(&gain),
                  reinterpret_cast<const char*>(&gain) + 8);
    stored.insert(stored.end(), reinterpret_cast<const char*>(&bypass),
                  reinterpret_cast<const char*>(&bypass) + 4);
    // This stream reads directly from the vector, which therefore must not be resized or destroyed
    // while the stream is in use.
    Steinberg::MemoryStream storedStream(stored.data(),
                                         static_cast<Steinberg::TSize>(stored.size()));
    ASSERT_EQ(component->setState(&storedStream), Steinberg::kResultOk);
    ASSERT_EQ(component->getState(&componentState), Steinberg::kResultOk);
    // Saving right after loading has to give back the same 16 bytes, so nothing is lost or added
    // on the way.
    EXPECT_EQ(std::vector<char>(componentState.getData(),
                                componentState.getData() + componentState.getSize()),
              stored);
    // Saving left the position at the end of the stream. Without the rewind the controller would
    // find nothing to read.
    ASSERT_EQ(componentState.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr),
              Steinberg::kResultOk);
    ASSERT_EQ(controller->setComponentState(&componentState), Steinberg::kResultOk);
    EXPECT_EQ(controller->getParamNormalized(Vst3Test::kGainParam), 0.25);
    EXPECT_EQ(controller->getParamNormalized(Vst3Test::kBypassParam), 1.0);
    // Six bytes hold the tag and only two bytes of the gain, so the component has to notice the
    // short read and refuse the state.
    Steinberg::MemoryStream truncated(stored.data(), 6);
    EXPECT_NE(component->setState(&truncated), Steinberg::kResultOk);

    // Mode is not part of the component's state, so it shows what the controller saves by itself.
    ASSERT_EQ(controller->setParamNormalized(Vst3Test::kModeParam, 0.75), Steinberg::kResultOk);
    Steinberg::MemoryStream controllerState;
    ASSERT_EQ(controller->getState(&controllerState), Steinberg::kResultOk);
    // Changing the value after saving makes the restore visible. Otherwise 0.75 would be there
    // whether or not setState did anything.
    ASSERT_EQ(controller->setParamNormalized(Vst3Test::kModeParam, 0.0), Steinberg::kResultOk);
    controllerState.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(controller->setState(&controllerState), Steinberg::kResultOk);
    EXPECT_EQ(controller->getParamNormalized(Vst3Test::kModeParam), 0.75);

    // Told to, the controller reports an edit from inside setParamNormalized.
    auto* handler = new CVst3ModuleTestHandler;
    ASSERT_EQ(controller->setComponentHandler(handler), Steinberg::kResultOk);
    // A value set by the host must not come back to it as an edit, so with the switch off the
    // handler stays empty.
    controller->setParamNormalized(Vst3Test::kGainParam, 0.5);
    EXPECT_TRUE(handler->edits.empty());
    m_control(Vst3Test::kControlEditInsideSet, 1, nullptr);
    controller->setParamNormalized(Vst3Test::kGainParam, 0.625);
    // The switch is turned off at once, so that later calls on the module behave as usual.
    m_control(Vst3Test::kControlEditInsideSet, 0, nullptr);
    ASSERT_EQ(handler->edits.size(), 1u);
    EXPECT_EQ(handler->edits[0], std::make_pair(Vst::ParamID{Vst3Test::kGainParam}, 0.625));

    // Processing: 1 to 8 channels on the main busses, a mono side chain; a gain change in the
    // block's parameter changes applies to it.
    Vst::IAudioProcessor* processor = nullptr;
    // The processor is another interface of the component object and adds a reference, which has
    // to be released before the component's count can reach 0.
    component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
    ASSERT_NE(processor, nullptr);
    Vst::SpeakerArrangement stereoSideChain[] = {Vst::SpeakerArr::kStereo,
                                                 Vst::SpeakerArr::kStereo};
    Vst::SpeakerArrangement stereoMono[] = {Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono};
    Vst::SpeakerArrangement stereoOut = Vst::SpeakerArr::kStereo;
    // The first input is the main bus and the second the side chain. Only the side chain differs
    // from the call below that succeeds, so the refusal is due to its being stereo.
    EXPECT_NE(processor->setBusArrangements(stereoSideChain, 2, &stereoOut, 1),
              Steinberg::kResultOk);
    EXPECT_EQ(processor->setBusArrangements(stereoMono, 2, &stereoOut, 1), Steinberg::kResultOk);
    // Real-time mode, 32-bit samples, at most 4 samples a block, at 48 kHz. The setup comes before
    // activation, and activation before processing starts.
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 4, 48000.0};
    EXPECT_EQ(processor->setupProcessing(setup), Steinberg::kResultOk);
    EXPECT_EQ(component->setActive(1), Steinberg::kResultOk);
    EXPECT_EQ(processor->setProcessing(1), Steinberg::kResultOk);

    // The channels have opposite signs, so swapped or merged channels would show in the output.
    float in[2][4] = {{1, 1, 1, 1}, {-1, -1, -1, -1}};
    float out[2][4] = {};
    float* inputs[] = {in[0], in[1]};
    float* outputs[] = {out[0], out[1]};
    Vst::AudioBusBuffers inBus;
    inBus.numChannels = 2;
    inBus.channelBuffers32 = inputs;
    Vst::AudioBusBuffers outBus;
    outBus.numChannels = 2;
    outBus.channelBuffers32 = outputs;
    // Room for two queues, just what the two parameters below need, so the returned queues are
    // used without a null check.
    auto* changes = new Vst::ParameterChanges(2);
    Steinberg::int32 index = 0;
    // Replaces the gain of 0.25 that the component got from its state. The index variable only
    // receives positions that this test does not need.
    changes->addParameterData(Vst3Test::kGainParam, index)->addPoint(0, 54.0 / 72.0, index);
    // The state loaded earlier switched the bypass on, so it has to be switched off here for the
    // gain to act on the block.
    changes->addParameterData(Vst3Test::kBypassParam, index)->addPoint(0, 0.0, index);
    Vst::ProcessData data;
    data.numSamples = 4;
    // Only the main input is passed although two inputs were arranged, so the processor has to
    // manage without the side chain.
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = changes;
    ASSERT_EQ(processor->process(data), Steinberg::kResultOk);
    const float sixDbDown = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
    // The factor is 10^(-6/20), about 0.501. Checking the last sample of one channel and the first
    // of the other shows that the change, placed at offset 0, holds for the whole block without a
    // ramp.
    EXPECT_FLOAT_EQ(out[0][3], sixDbDown);
    EXPECT_FLOAT_EQ(out[1][0], -sixDbDown);
    EXPECT_EQ(processor->getTailSamples(), 0u);
    // Gives back the reference from the query, so that the component's final release can return 0.
    processor->release();
    changes->release();

    // Both directions are undone while both objects are still alive, since each side was given a
    // pointer to the other.
    EXPECT_EQ(controllerPoint->disconnect(componentPoint), Steinberg::kResultOk);
    EXPECT_EQ(componentPoint->disconnect(controllerPoint), Steinberg::kResultOk);
    componentPoint->release();
    controllerPoint->release();
    // Both objects are terminated before their last release, so that they let go of what they were
    // given, the handler and the host, while they still exist.
    controller->terminate();
    component->terminate();
    EXPECT_EQ(controller->release(), 0u);
    EXPECT_EQ(component->release(), 0u);
    EXPECT_EQ(handler->release(), 0u); // the controller let go of it when terminated
    // The host goes last. A count of 0 shows that neither object nor the message sent on
    // connecting still holds it.
    EXPECT_EQ(host->release(), 0u);
}

TEST_F(Vst3TestModuleTest, InitAndExitRunOnceAroundEveryLoad) {
    // The record keeps counting over all loads in the process, so the test compares with the
    // values at its start rather than with fixed numbers.
    const int initBefore = TovikVst3TestModuleCalls.initDll;
    const int exitBefore = TovikVst3TestModuleCalls.exitDll;
    // A second holder takes the loaded module: no second "InitDll", no "ExitDll" on its release.
    bool firstLoad = true;
    // The fixture already holds the module, so loading the same path only adds a holder and must
    // report that this was not the first load.
    Host::ModuleHandle second = Host::LoadModule(TOVIK_TEST_VST3_GAIN, &firstLoad);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(firstLoad);
    EXPECT_EQ(Host::GetModuleLoadCount(second), 2u);
    // Drops the count from 2 to 1, which keeps the module mapped for the fixture. The counter
    // checked below would show an "ExitDll" run too early, here.
    EXPECT_TRUE(Host::FreeModule(second));

    // The last release runs "ExitDll" and unmaps the module: the next load is a first load again.
    Unload();
    EXPECT_EQ(TovikVst3TestModuleCalls.exitDll, exitBefore + 1);
    Load();
    // The starting count was taken before the second holder came, so a rise of exactly one shows
    // that only this reload ran "InitDll". Loading again also gives the fixture back the module it
    // had.
    EXPECT_EQ(TovikVst3TestModuleCalls.initDll, initBefore + 1);
}

} // namespace
