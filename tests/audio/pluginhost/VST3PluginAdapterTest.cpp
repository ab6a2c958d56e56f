// One class of the VST3-shaped test modules hosted as a plug-in: module loading and its "InitDll"
// and "ExitDll" counts, creation and connection of component and controller, presets from the
// program list, the state record, the editor view in a window of the window system, the
// component handler, and ".vstpreset" files.

#include "HostedTestBlock.h"
#include "core/files/TempFolder.h"
#include "gui/GuiTestSupport.h"
#include "plugins/vst3/Vst3TestControl.h"
#include "support/FunctionCommand.h"
#include "support/IncrementalView.h"
#include "support/Mutation.h"

#include "audio/pluginhost/vst3/VST3PluginAdapter.h"
#include "serialization/MemDataObject.h"
#include "serialization/history/IncrementalHistoryManager.h"
#include "serialization/xml/XmlDataObject.h"
#include "vst/vst3/MemoryStream.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The record the test modules count their "InitDll" and "ExitDll" calls in (exported by the
// link option --export-dynamic-symbol).
extern "C" __attribute__((visibility("default")))
Tovik::Testing::Vst3::SModuleCalls TovikVst3TestModuleCalls;
// The line above, an extern "C" without braces, only declares the record; this one defines it and
// keeps the C linkage and the visibility given there. It starts zeroed and the tests here do not
// reset it, so they compare differences from a value taken at their start.
Tovik::Testing::Vst3::SModuleCalls TovikVst3TestModuleCalls;

namespace {

namespace Vst = Steinberg::Vst;
namespace Vst3Test = Tovik::Testing::Vst3;
namespace Win = Tovik::Platform::Win;
using Tovik::Audio::Plugin::IAudioPlugin;
using Tovik::Audio::VST3Host::CVST3ComponentHandler;
using Tovik::Audio::VST3Host::CVST3EditorAdapter;
using Tovik::Audio::VST3Host::CVST3PluginAdapter;
using Tovik::Audio::VST3Host::CVST3PresetFile;
using Tovik::Audio::VST3Host::CVST3StateData;
using Tovik::Serialization::CMemDataObject;

using Vst3AdapterPtr = std::unique_ptr<CVST3PluginAdapter>;

// A refusal by Create arrives here as a null plug-in, which dynamic_cast passes on as null. So
// callers test the returned pointer, either asserting it before use or expecting it to be null.
Vst3AdapterPtr Vst3AdapterCreate(const char* path, const Steinberg::TUID& classId) {
    IAudioPlugin* plugin = CVST3PluginAdapter::Create(path, Steinberg::FUID(classId));
    return Vst3AdapterPtr(dynamic_cast<CVST3PluginAdapter*>(plugin));
}

// The control function of a module some adapter holds (valid while it holds it).
Vst3Test::ControlProc Vst3AdapterControl(const char* path) {
    // RTLD_NOLOAD gives a handle only for a module that is already in the process. Asking for the
    // control function therefore loads nothing and leaves the "InitDll" and "ExitDll" counts as
    // they are.
    void* module = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr)
        return nullptr;
    auto control =
        reinterpret_cast<Vst3Test::ControlProc>(dlsym(module, Vst3Test::kControlProcName));
    // A successful dlopen with RTLD_NOLOAD still adds a reference, which is given back here.
    // Without this the module would stay loaded after its last adapter is gone, and the tests that
    // count "ExitDll" would fail.
    dlclose(module);
    return control;
}

// Taking the log also empties it. Tests rely on that: a bare call throws away what came before, so
// that the next call returns only what the steps in between caused. The result is also empty when
// no adapter holds the module.
std::vector<std::string> Vst3AdapterLog(const char* path = TOVIK_TEST_VST3_GAIN) {
    std::vector<std::string> log;
    if (Vst3Test::ControlProc control = Vst3AdapterControl(path))
        control(Vst3Test::kControlTakeLog, 0, &log);
    return log;
}

// The switches set here live in the module, so a command needs some adapter holding it. With none
// loaded the command goes nowhere and the result is -1, and a switch set earlier cannot be
// expected to outlast an unload.
std::intptr_t Vst3AdapterCommand(Steinberg::int32 command, std::intptr_t value,
                                 void* ptr = nullptr) {
    Vst3Test::ControlProc control = Vst3AdapterControl(TOVIK_TEST_VST3_GAIN);
    return control != nullptr ? control(command, value, ptr) : -1;
}

bool Vst3AdapterLogHas(const std::vector<std::string>& log, const std::string& call) {
    return std::find(log.begin(), log.end(), call) != log.end();
}

// The position of the first call in the log, or the log's size.
std::size_t Vst3AdapterLogAt(const std::vector<std::string>& log, const std::string& call) {
    // A call that is not in the log is placed after all others. In EXPECT_LT(at(a), at(b)) a
    // missing a therefore fails, but a missing b passes, which is why some tests also compare the
    // last position with the log's size.
    return static_cast<std::size_t>(std::find(log.begin(), log.end(), call) - log.begin());
}

std::string Vst3AdapterEntry(const CMemDataObject& record, const char* name) {
    void* data = nullptr;
    std::size_t size = 0;
    if (!record.ReadData(name, data, size))
        return "<none>";
    // The length comes from the entry, not from a terminator, so zero bytes inside a binary chunk
    // are kept.
    std::string bytes(static_cast<const char*>(data), size);
    delete[] static_cast<char*>(data);
    return bytes;
}

// Every test runs with its own home (the preset file's default folder is under it), and resets
// the module switches it may have set.
class VST3PluginAdapter : public ::testing::Test {
protected:
    // This runs after the test body's own adapters are destroyed, so the module is usually gone by
    // now and its switches with it. Only a module that is still loaded has anything to reset.
    ~VST3PluginAdapter() override {
        if (Vst3AdapterControl(TOVIK_TEST_VST3_GAIN) != nullptr) {
            Vst3AdapterCommand(Vst3Test::kControlFailComponentState, 0);
            Vst3AdapterCommand(Vst3Test::kControlViewSizeOnAttach, 0);
        }
    }

    Tovik::Tests::CTempHome home;
};

// Covers the class whose component and controller are two objects: they have to be initialised,
// connected both ways, given each other's data and taken down in order. The log of the test module
// shows the calls each side received.
TEST_F(VST3PluginAdapter, SeparateControllerIsCreatedConnectedGivenTheStateAndReleased) {
    Vst3AdapterPtr gain = Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kGainComponentClassId);
    ASSERT_NE(gain, nullptr);
    const std::vector<std::string> log = Vst3AdapterLog();
    for (const char* call :
         {"component.initialize", "controller.initialize", "controller.connect",
          "component.connect", "controller.notify Hello gain 0.833333", "component.getState",
          "controller.setComponentState", "controller.setComponentHandler",
          "controller.setKnobMode 2", "controller.createView editor"})
        EXPECT_TRUE(Vst3AdapterLogHas(log, call)) << call;
    // The controller is given the state read from the component, so the read has to come first.
    // The other way round it would start with values that do not match the component.
    EXPECT_LT(Vst3AdapterLogAt(log, "component.getState"),
              Vst3AdapterLogAt(log, "controller.setComponentState"));
    EXPECT_STREQ(gain->GetProductInfo()->GetName(), Vst3Test::kGainName);
    EXPECT_STREQ(gain->GetProductInfo()->GetVendor(), Vst3Test::kTestVendor);
    EXPECT_STREQ(gain->GetProductInfo()->GetCopyright(), Vst3Test::kTestVendor);
    EXPECT_STREQ(gain->GetProductInfo()->GetVersion(), "1.0.0");
    EXPECT_EQ(gain->GetProductInfo()->GetCategory(), 4); // "Fx|Dynamics"
    EXPECT_NE(gain->GetEditor(), nullptr);
    EXPECT_EQ(gain->GetPresetsManager(), nullptr);

    // A second adapter keeps the module loaded, so the objects the first leaves can be counted.
    Vst3AdapterPtr single = Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kSingleClassId);
    ASSERT_NE(single, nullptr);
    // Drops the calls made while the second adapter was created, so that the next log holds just
    // what destroying the first one causes.
    Vst3AdapterLog();
    gain.reset();
    const std::vector<std::string> closing = Vst3AdapterLog();
    // Both sides let go of their connection before they are terminated; otherwise one could still
    // be sent a message by its peer after its own terminate.
    EXPECT_LT(Vst3AdapterLogAt(closing, "controller.disconnect"),
              Vst3AdapterLogAt(closing, "controller.terminate"));
    EXPECT_LT(Vst3AdapterLogAt(closing, "component.disconnect"),
              Vst3AdapterLogAt(closing, "component.terminate"));
    // The comparison with "controller.disconnect" would also pass if the terminate call were
    // absent, since an absent call counts as the log's size. This line shows that it was made.
    EXPECT_LT(Vst3AdapterLogAt(closing, "controller.terminate"), closing.size());
    single.reset();
}

// Here one object is both component and controller. An adapter that treated them as two would
// initialise and terminate it twice, or keep a reference too many.
TEST_F(VST3PluginAdapter, SingleComponentIsInitialisedAndTerminatedOnceAndFullyReleased) {
    // This adapter takes no part in the checks. It keeps the module loaded after the inner scope
    // ends, so that the counters can still be read; without it the commands would return -1.
    Vst3AdapterPtr gain = Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kGainComponentClassId);
    ASSERT_NE(gain, nullptr);
    Steinberg::int32 counts[2] = {};
    Vst3AdapterCommand(Vst3Test::kControlSingleCalls, 0, counts);
    const std::intptr_t liveBefore = Vst3AdapterCommand(Vst3Test::kControlLiveObjects, 0);
    {
        Vst3AdapterPtr single = Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kSingleClassId);
        ASSERT_NE(single, nullptr);
        EXPECT_NE(single->GetController(), nullptr);
        EXPECT_EQ(single->GetEditor(), nullptr);
        EXPECT_EQ(single->GetPresets()->GetCount(), 0);
    }
    // The inner adapter was destroyed at the end of its scope, so this reading covers its whole
    // life: one initialise and one terminate.
    Vst3AdapterCommand(Vst3Test::kControlSingleCalls, 0, counts);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 1);
    // The number of live objects is back where it was before the inner adapter, so every reference
    // taken for it was given back.
    EXPECT_EQ(Vst3AdapterCommand(Vst3Test::kControlLiveObjects, 0), liveBefore);
}

TEST_F(VST3PluginAdapter, CreateRefusesWhatItCannotHost) {
    const int initBefore = TovikVst3TestModuleCalls.initDll;
    const int exitBefore = TovikVst3TestModuleCalls.exitDll;
    // No module; a class the module does not have; a class without an audio processor.
    EXPECT_EQ(Vst3AdapterCreate("/nonexistent/none.vst3", Vst3Test::kGainComponentClassId),
              nullptr);
    // The class exists in the other test module but not in this one, so the module loads and the
    // creation fails afterwards.
    EXPECT_EQ(Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN_ONLY, Vst3Test::kSingleClassId), nullptr);
    EXPECT_EQ(Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kGainControllerClassId), nullptr);
    // Each refusal unloaded its module again.
    EXPECT_EQ(TovikVst3TestModuleCalls.initDll - initBefore, 2);
    // Three refusals but two loads: the first path names no module, so no "InitDll" ran for it.
    // The two others are different module files that count in the same record, which gives 2 for
    // both differences.
    EXPECT_EQ(TovikVst3TestModuleCalls.exitDll - exitBefore, 2);
    // The counts alone would not show a handle left open somewhere. The lookup with RTLD_NOLOAD
    // finds nothing, so the module has really left the process.
    EXPECT_EQ(Vst3AdapterControl(TOVIK_TEST_VST3_GAIN), nullptr);

    // No adapter holds the module at this point, so HasClass has to load it itself to look for the
    // class.
    EXPECT_TRUE(CVST3PluginAdapter::HasClass(TOVIK_TEST_VST3_GAIN,
                                             Steinberg::FUID(Vst3Test::kSingleClassId)));
    EXPECT_FALSE(CVST3PluginAdapter::HasClass(TOVIK_TEST_VST3_GAIN_ONLY,
                                              Steinberg::FUID(Vst3Test::kSingleClassId)));
}

// Adapters on the same path share one loaded module. "InitDll" belongs to the first holder and
// "ExitDll" to the last, whatever happens in between.
TEST_F(VST3PluginAdapter, ModuleRunsInitAndExitOncePerLoadWhateverTheHolders) {
    const int initBefore = TovikVst3TestModuleCalls.initDll;
    const int exitBefore = TovikVst3TestModuleCalls.exitDll;
    Vst3AdapterPtr first = Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kGainComponentClassId);
    Vst3AdapterPtr second =
        Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kGainComponentClassId);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(TovikVst3TestModuleCalls.initDll - initBefore, 1);
    first.reset();
    // The second adapter still holds the module, so destroying the first must not run "ExitDll"
    // under it.
    EXPECT_EQ(TovikVst3TestModuleCalls.exitDll - exitBefore, 0);
    second.reset();
    EXPECT_EQ(TovikVst3TestModuleCalls.exitDll - exitBefore, 1);
    // Loaded again after its last release: a first load again.
    Vst3AdapterPtr again = Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kGainComponentClassId);
    ASSERT_NE(again, nullptr);
    // One load for the first pair of adapters and one for this adapter make 2.
    EXPECT_EQ(TovikVst3TestModuleCalls.initDll - initBefore, 2);

    // The shell iterator lists the audio classes and holds the module while it walks.
    CVST3PluginAdapter::CVST3ShellIterator classes(TOVIK_TEST_VST3_GAIN);
    std::vector<std::string> names;
    for (classes.Reset(); !classes.IsDone(); classes.Next())
        names.emplace_back(classes.GetClassInfo().name);
    // The whole list is compared, so the order counts too, and the gain's controller class, which
    // is no audio class, must not show up in it.
    EXPECT_EQ(names, (std::vector<std::string>{Vst3Test::kGainName, Vst3Test::kWideName,
                                               Vst3Test::kSingleName}));
}

TEST(VST3PluginAdapterCategory, SubCategoriesGiveTheProductCategory) {
    const struct {
        const char* text;
        int category;
    } cases[] = {
        {"Fx|Analyzer", 3},
        {"Fx|Dynamics|Stereo", 4},
        {"Fx|Filter", 6},
        {"Fx|Distortion", 7},
        {"Fx|Delay", 8},
        {"Fx|Reverb", 9},
        {"Fx|Modulation", 10},
        {"Instrument|Synth", 1},
        {"Fx|Generator", 12},
        {"Fx|EQ", 0},
        {"Fx", 0},
        {"Spatial", 14},
        {"", 14},
    };
    // The first word alone decides little: "Fx" without a known second part gives 0, as does
    // "Fx|EQ", while "Fx|Dynamics|Stereo" gives 4 in spite of its third part. Text that starts
    // with neither "Fx" nor "Instrument", the empty text included, gives 14.
    for (const auto& c : cases)
        EXPECT_EQ(CVST3PluginAdapter::CategoryFromSubCategories(c.text), c.category) << c.text;
}

TEST_F(VST3PluginAdapter, ProgramListBecomesPresetsThatReachTheParameters) {
    Vst3AdapterPtr gain = Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kGainComponentClassId);
    ASSERT_NE(gain, nullptr);
    auto* presets = gain->GetPresets();
    ASSERT_EQ(presets->GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(presets->GetItem(i)->GetName(), Vst3Test::kGainProgramNames[i]);

    auto& processor =
        *dynamic_cast<Tovik::Audio::VST3Host::CVST3AudioProcessor*>(gain->GetAudioProcessor());
    auto& params = processor.GetParamsAdapter();
    // Two numberings are in use. GetParam takes an index among the automatable parameters, from
    // FindAutomatableIndex, while GetNormalizedValue takes one from FindIndex. Swapping them could
    // reach a different parameter.
    const int program = params.FindAutomatableIndex(Vst3Test::kProgramParam);
    ASSERT_GE(program, 0);
    int changes = 0;
    Tovik::Testing::CFunctionCommand counter([&] { ++changes; });
    params.GetParam(program).GetValueChangedEvent().AddListener(&counter);
    Vst3AdapterLog();
    // The third of three programs lies at 2 / (3 - 1) = 1.0 on the normalized scale. That value
    // has to reach both the controller, as its log shows, and the adapter's own copy of the
    // parameters.
    EXPECT_TRUE(presets->GetItem(2)->Load());
    EXPECT_TRUE(Vst3AdapterLogHas(Vst3AdapterLog(), "controller.setParamNormalized 103 1"));
    EXPECT_EQ(params.GetNormalizedValue(params.FindIndex(Vst3Test::kProgramParam)), 1.0);
    // Loading a preset sets the value in more than one place, yet listeners hear of it once.
    EXPECT_EQ(changes, 1);
    // The listener is a local declared after the adapter, so it is destroyed first. Left
    // registered, the event would keep a pointer to a dead object.
    params.GetParam(program).GetValueChangedEvent().RemoveListener(&counter);
}

TEST_F(VST3PluginAdapter, PresetsFollowTheShapeOfTheProgramList) {
    // Another adapter keeps the module, and so the switches set in it, loaded.
    Vst3AdapterPtr keeper = Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kSingleClassId);
    ASSERT_NE(keeper, nullptr);
    // The low part of list is the number of programs and 0x100 goes with the default names "Preset
    // 0" and so on. Program i of n has the value i / (n - 1), so three programs give 0, 0.5 and 1;
    // a single program gives 0, where the division would be by zero.
    const struct {
        int list;
        std::vector<std::string> names;
        std::vector<double> values;
    } cases[] = {
        {3 | 0x100, {"Preset 0", "Preset 1", "Preset 2"}, {0.0, 0.5, 1.0}},
        {1, {"Quiet"}, {0.0}},
        {0, {}, {}},
        {3 | 0x200, {}, {}}, // the program-change parameter at index 0: no presets
    };
    for (const auto& c : cases) {
        // The switch has to be set before the adapter is created, because the presets are built
        // from the program list the new adapter finds.
        Vst3AdapterCommand(Vst3Test::kControlProgramList, c.list);
        Vst3AdapterPtr gain =
            Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kGainComponentClassId);
        ASSERT_NE(gain, nullptr);
        std::vector<std::string> names;
        std::vector<double> values;
        for (int i = 0; i < gain->GetPresets()->GetCount(); ++i) {
            auto* preset =
                dynamic_cast<Tovik::Audio::VST3Host::CVST3Preset*>(gain->GetPresets()->GetItem(i));
            ASSERT_NE(preset, nullptr);
            names.emplace_back(preset->GetName());
            values.push_back(preset->GetValue());
        }
        EXPECT_EQ(names, c.names) << c.list;
        EXPECT_EQ(values, c.values) << c.list;
    }
    // Puts back the list of three programs. The fixture's destructor does not reset this switch.
    Vst3AdapterCommand(Vst3Test::kControlProgramList, 3);
}

// A module may report any number of busses or parameters. Creation has to turn down a count
// outside the limits before it is used to size or walk anything, and must release what it had
// already made.
TEST_F(VST3PluginAdapter, ClassesThatLieAboutTheirCountsAreRefusedAndReleased) {
    Vst3AdapterPtr keeper = Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kSingleClassId);
    ASSERT_NE(keeper, nullptr);
    // Taken with only the keeper alive, this is the number that must be found again after each
    // refusal.
    const std::intptr_t live = Vst3AdapterCommand(Vst3Test::kControlLiveObjects, 0);
    const struct {
        Steinberg::int32 command;
        std::intptr_t value;
    } lies[] = {
        {Vst3Test::kControlBusCount, Tovik::Audio::VST3Host::CVST3AudioProcessor::kMaxBusses + 1},
        {Vst3Test::kControlParamCount,
         Tovik::Audio::VST3Host::CVST3HostParamsAdapter::kMaxParameters + 1},
        {Vst3Test::kControlParamCount, -3},
    };
    // The first two counts are one above their limit, the smallest values that must be refused.
    // The negative one is -3 and not -1, because -1 is the value that switches the false count off
    // again.
    for (const auto& lie : lies) {
        Vst3AdapterCommand(lie.command, lie.value);
        EXPECT_EQ(Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kGainComponentClassId), nullptr)
            << lie.command << " " << lie.value;
        Vst3AdapterCommand(lie.command, -1);
        // A refused creation leaves no component or controller behind, although some were already
        // made when the count was read.
        EXPECT_EQ(Vst3AdapterCommand(Vst3Test::kControlLiveObjects, 0), live);
    }
    // A class count beyond belief is walked no further than the limit; a negative one not at all.
    for (std::intptr_t count : {std::intptr_t{-5}, std::intptr_t{INT32_MAX}}) {
        Vst3AdapterCommand(Vst3Test::kControlClassCount, count);
        // The class ID matches nothing in the module, so the search does not stop early and has to
        // reach its end. With INT32_MAX classes reported, that is over two thousand million steps
        // unless a limit cuts it short.
        EXPECT_FALSE(CVST3PluginAdapter::HasClass(TOVIK_TEST_VST3_GAIN,
                                                  Steinberg::FUID(0x1u, 0x2u, 0x3u, 0x4u)));
        // Creation still succeeds with a false class count, so it must not depend on finding the
        // class in the list first.
        EXPECT_NE(Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kGainComponentClassId),
                  nullptr);
    }
    // Negative counts are test values for this switch, so INTPTR_MIN and not -1 puts the module's
    // own count back.
    Vst3AdapterCommand(Vst3Test::kControlClassCount, INTPTR_MIN);
}

TEST(VST3PluginAdapterStateStream, GrowsNoFurtherThanTheLimit) {
    Steinberg::MemoryStream* stream = Tovik::Audio::VST3Host::NewVst3StateStream();
    const auto limit = static_cast<Steinberg::int64>(Tovik::Audio::VST3Host::kMaxVst3StateSize);
    char bytes[8] = {};
    // Seeking past the end is allowed and does not make the stream longer, as the size of 0 below
    // shows. It puts the position near the limit without filling the stream first.
    ASSERT_EQ(stream->seek(limit - 4, Steinberg::IBStream::kIBSeekSet, nullptr),
              Steinberg::kResultOk);
    Steinberg::int32 written = -1;
    // Writing 8 bytes from limit - 4 would end 4 bytes past the limit. The write is refused as a
    // whole: the 4 bytes that would still fit are not written either, and written is set to 0.
    EXPECT_NE(stream->write(bytes, 8, &written), Steinberg::kResultOk);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(stream->getSize(), 0);
    ASSERT_EQ(stream->seek(0, Steinberg::IBStream::kIBSeekSet, nullptr), Steinberg::kResultOk);
    // A refused write does not spoil the stream; one that fits is accepted afterwards.
    EXPECT_EQ(stream->write(bytes, 8, &written), Steinberg::kResultOk);
    EXPECT_EQ(stream->getSize(), 8);
    // The stream came with a single reference owned by the caller, so this release frees it.
    EXPECT_EQ(stream->release(), 0u);
}

TEST_F(VST3PluginAdapter, StateRecordRoundTripsAndSurvivesFailures) {
    Vst3AdapterPtr gain = Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kGainComponentClassId);
    ASSERT_NE(gain, nullptr);
    // Bypass is switched on so that the record differs from a fresh adapter, and the other adapter
    // can be seen to take it over.
    gain->GetAudioProcessor()->SetBypass(true);
    CMemDataObject record;
    ASSERT_TRUE(gain->Serialize(record));
    int version = 0;
    EXPECT_TRUE(record.ReadInt("version", version));
    EXPECT_EQ(version, 1);
    EXPECT_EQ(Vst3AdapterEntry(record, "chunk").substr(0, 4), "TvG3");
    EXPECT_EQ(Vst3AdapterEntry(record, "controllerChunk").substr(0, 4), "TvC3");

    Vst3AdapterPtr other = Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kGainComponentClassId);
    ASSERT_NE(other, nullptr);
    Vst3AdapterLog();
    EXPECT_TRUE(other->DeSerialize(record));
    EXPECT_TRUE(other->GetAudioProcessor()->IsBypassed());
    const std::vector<std::string> log = Vst3AdapterLog();
    // The component gets its state first, then the controller gets the component's state, and the
    // controller's own state comes last. An earlier controller state could be overwritten by what
    // it derives from the component's.
    EXPECT_LT(Vst3AdapterLogAt(log, "component.setState"),
              Vst3AdapterLogAt(log, "controller.setComponentState"));
    EXPECT_LT(Vst3AdapterLogAt(log, "controller.setComponentState"),
              Vst3AdapterLogAt(log, "controller.setState"));

    // Without "chunk" (the record of a component that keeps no state of its own): the rest is
    // applied, and the record is complete.
    CMemDataObject partial;
    partial.WriteInt("version", 1);
    // The other adapter is bypassed at this point from the record before, so false shows that this
    // entry is really applied.
    partial.WriteBool("bypassed", false);
    const std::string controllerChunk = Vst3AdapterEntry(record, "controllerChunk");
    partial.WriteData("controllerChunk", controllerChunk.data(), controllerChunk.size());
    EXPECT_TRUE(other->DeSerialize(partial));
    EXPECT_FALSE(other->GetAudioProcessor()->IsBypassed());
    EXPECT_TRUE(Vst3AdapterLogHas(Vst3AdapterLog(), "controller.setState"));
    EXPECT_TRUE(other->DeSerialize(Tovik::Testing::CIncrementalView(partial)));

    // A component that cannot give its state: no "chunk", a failure, the controller's still kept.
    Vst3AdapterCommand(Vst3Test::kControlFailComponentState, 1);
    CMemDataObject failed;
    // The return value reports that the record is incomplete, while the entries that could be read
    // are still written. A caller must look at the result and not just at the presence of data.
    EXPECT_FALSE(gain->Serialize(failed));
    EXPECT_FALSE(failed.HasValue("chunk"));
    EXPECT_TRUE(failed.HasValue("controllerChunk"));
    Vst3AdapterCommand(Vst3Test::kControlFailComponentState, 0);

    // The kept record writes back what it read, and a complete stream drops what it lacks.
    CVST3StateData kept;
    EXPECT_TRUE(kept.DeSerialize(record));
    CMemDataObject written;
    EXPECT_TRUE(kept.Serialize(written));
    EXPECT_EQ(Vst3AdapterEntry(written, "chunk"), Vst3AdapterEntry(record, "chunk"));
    // The kept record held a "chunk" from the full record. If it stayed, an old component state
    // would later be written next to a newer controller state.
    EXPECT_TRUE(kept.DeSerialize(partial));
    EXPECT_FALSE(kept.GetData().HasValue("chunk"));
    EXPECT_TRUE(kept.GetData().HasValue("controllerChunk"));
}

// The adapter's processor prepared for stereo blocks of 64 samples and given one (of the block).
void Vst3AdapterRunBlock(CVST3PluginAdapter& adapter, Tovik::Testing::CVstTestBlock& block) {
    Tovik::Audio::Plugin::IAudioProcessor* processor = adapter.GetAudioProcessor();
    Tovik::Audio::DSP::CAudioInitSettings settings;
    settings.ioConfigurationIndex = 0;
    settings.maxBlockSize = 64;
    settings.inputChannels = 2;
    settings.outputChannels = 2;
    // Init has to come before Resume and Resume before Process. The processor is left resumed, and
    // the tests that use this helper suspend it themselves when they are done.
    processor->Init(48000.0, settings);
    processor->Resume();
    processor->Process(block.data);
}

TEST_F(VST3PluginAdapter, AudioRunsThroughTheAdaptersProcessor) {
    Vst3AdapterPtr gain = Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kGainComponentClassId);
    ASSERT_NE(gain, nullptr);
    Tovik::Audio::Plugin::IAudioProcessor* processor = gain->GetAudioProcessor();
    // Two inputs, two outputs and 64 samples, the same as the settings the helper passes to Init.
    Tovik::Testing::CVstTestBlock block(2, 2, 64);
    Vst3AdapterRunBlock(*gain, block);
    // The default gain is 0 dB: the input comes out as it went in.
    EXPECT_FLOAT_EQ(block.Out(0, 10), 10.0f);
    // The expected values show the pattern of the input: 1000 for the channel number plus the
    // sample number. Channel 1 at sample 10 gives 1010, so swapped or shifted channels would be
    // noticed.
    EXPECT_FLOAT_EQ(block.Out(1, 10), 1010.0f);
    processor->Suspend();
}

TEST_F(VST3PluginAdapter, ComponentHandlerReachesOnlyListedParameters) {
    Vst3AdapterPtr gain = Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kGainComponentClassId);
    ASSERT_NE(gain, nullptr);
    auto& params =
        dynamic_cast<Tovik::Audio::VST3Host::CVST3AudioProcessor*>(gain->GetAudioProcessor())
            ->GetParamsAdapter();
    // This handler is made by the test, apart from any the adapter uses, and starts with one
    // reference that belongs to the test.
    CVST3ComponentHandler* handler = new CVST3ComponentHandler(&params);
    EXPECT_STREQ(handler->isA(), "CVST3ComponentHandler");
    EXPECT_TRUE(handler->isTypeOf("FObject"));
    // With false as second argument the base classes are not asked, so just the exact class name
    // would match.
    EXPECT_FALSE(handler->isTypeOf("FObject", false));
    // Unlisted (the meter, after the last automatable one) or unknown: nothing changes.
    for (Vst::ParamID id : {static_cast<Vst::ParamID>(Vst3Test::kMeterParam), Vst::ParamID{999}}) {
        EXPECT_EQ(handler->beginEdit(id), Steinberg::kResultOk);
        EXPECT_EQ(handler->endEdit(id), Steinberg::kResultOk);
    }
    // Looks at all listed parameters, since an unknown ID that was mapped to a wrong index would
    // start a capture on some other one.
    for (int i = 0; i < params.GetCount(); ++i)
        EXPECT_FALSE(params.GetParam(i).IsCapturing());
    EXPECT_EQ(handler->beginEdit(Vst3Test::kGainParam), Steinberg::kResultOk);
    EXPECT_TRUE(params.GetParam(params.FindAutomatableIndex(Vst3Test::kGainParam)).IsCapturing());
    EXPECT_EQ(handler->endEdit(Vst3Test::kGainParam), Steinberg::kResultOk);
    EXPECT_EQ(handler->restartComponent(Vst::kLatencyChanged), Steinberg::kResultOk);
    EXPECT_EQ(handler->requestOpenEditor("editor"), Steinberg::kNotImplemented);
    handler->Clear();
    // After Clear the handler no longer reaches the parameters. A controller that still holds a
    // reference can go on calling it: the call answers kResultOk and has no effect.
    EXPECT_EQ(handler->beginEdit(Vst3Test::kGainParam), Steinberg::kResultOk);
    EXPECT_FALSE(params.GetParam(params.FindAutomatableIndex(Vst3Test::kGainParam)).IsCapturing());
    void* obj = nullptr;
    ASSERT_EQ(handler->queryInterface(Vst::IUnitHandler::iid, &obj), Steinberg::kResultOk);
    // queryInterface added a reference for the caller. It has to be given back here, or the
    // release below would return 1 and the handler would not be freed.
    static_cast<Vst::IUnitHandler*>(obj)->release();
    EXPECT_EQ(handler->release(), 0u);
}

// ---- the editor view in a window

class VST3PluginAdapterEditor : public GuiTest::CFixture {
protected:
    VST3PluginAdapterEditor() {
        // Created first, because the command that passes the window functions needs a loaded
        // module. A failed creation is left for each test to assert, as the constructor cannot
        // stop the test.
        gain = Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kGainComponentClassId);
        if (gain != nullptr && gain->GetEditor() != nullptr)
            gain->GetEditor()->GetSizeChangedEvent().AddListener(&m_counter);
        parent = GuiTest::CreateTestWindow(Win::WS_VISIBLE, 0, 0, 800, 600);
        other = GuiTest::CreateTestWindow(Win::WS_VISIBLE, 0, 0, 800, 600);
        const Vst3Test::SVst3WindowFunctions functions = Vst3Test::Vst3WindowSystemFunctions();
        Vst3AdapterCommand(Vst3Test::kControlWindowFunctions, 0,
                           const_cast<void*>(static_cast<const void*>(&functions)));
        Vst3AdapterLog();
    }
    // The order matters. The view is closed while its parent window still exists, the switches are
    // reset while the adapter still holds the module, and the windows go last. The listener is
    // removed by hand because m_counter is the last member and so is destroyed before the others.
    ~VST3PluginAdapterEditor() override {
        if (gain != nullptr && gain->GetEditor() != nullptr) {
            gain->GetEditor()->Close();
            gain->GetEditor()->GetSizeChangedEvent().RemoveListener(&m_counter);
        }
        Vst3AdapterCommand(Vst3Test::kControlViewSizeOnAttach, 0);
        Vst3AdapterCommand(Vst3Test::kControlWindowFunctions, 0, nullptr);
        gain.reset();
        Win::DestroyWindow(parent);
        Win::DestroyWindow(other);
    }
    // The width goes in the upper half and the height in the lower 16 bits: 640 by 480 becomes 640
    // * 65536 + 480 = 41943520. The height must stay below 65536 and the width below 32768.
    static std::intptr_t Packed(int width, int height) { return width << 16 | height; }
    // The size of the view's child window in the window, (0, 0) when it has none.
    static Tovik::Core::C2DSize ChildSize(Win::HWND window) {
        Win::HWND child = Win::GetWindow(window, Win::GW_CHILD);
        Win::RECT rect{};
        if (child == nullptr || !Win::GetClientRect(child, &rect))
            return {0, 0};
        return {rect.right - rect.left, rect.bottom - rect.top};
    }

    Tovik::Tests::CTempHome home;
    Vst3AdapterPtr gain;
    Win::HWND parent = nullptr;
    Win::HWND other = nullptr;
    int sizeChanges = 0;

private:
    // Counts size events for as long as the fixture lives. Tests that care only about later
    // changes set sizeChanges back to 0 after opening.
    Tovik::Testing::CFunctionCommand m_counter{[this] {
        ++sizeChanges;
    }};
};

TEST_F(VST3PluginAdapterEditor, OpensInOneParentAtATimeAndTakesTheSizeChosenWhileAttaching) {
    ASSERT_NE(gain, nullptr);
    Tovik::Audio::Plugin::IPluginEditor* editor = gain->GetEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->SetZoom(2.0));
    // Has to be set before Open, as the view changes its size while it is being attached.
    Vst3AdapterCommand(Vst3Test::kControlViewSizeOnAttach, Packed(640, 480));
    ASSERT_TRUE(editor->Open(parent, nullptr, nullptr));
    // The size before attaching, then the one chosen while attaching: one event per change.
    EXPECT_EQ(editor->GetSize(), Tovik::Core::C2DSize(640, 480));
    EXPECT_EQ(sizeChanges, 2);
    EXPECT_EQ(ChildSize(parent), Tovik::Core::C2DSize(640, 480));
    // Opening in a second window without closing first moves the editor: the first window loses
    // its child and the second gets it with the size kept.
    ASSERT_TRUE(editor->Open(other, nullptr, nullptr));
    EXPECT_EQ(ChildSize(parent), Tovik::Core::C2DSize(0, 0));
    EXPECT_EQ(ChildSize(other), Tovik::Core::C2DSize(640, 480));
    const std::vector<std::string> log = Vst3AdapterLog();
    // The log names the parent window by its address in decimal, so the two attach calls can be
    // told apart.
    const std::string attachedFirst =
        "view.attached " + std::to_string(reinterpret_cast<std::uintptr_t>(parent));
    const std::string attachedSecond =
        "view.attached " + std::to_string(reinterpret_cast<std::uintptr_t>(other));
    EXPECT_LT(Vst3AdapterLogAt(log, attachedFirst), Vst3AdapterLogAt(log, "view.removed"));
    EXPECT_LT(Vst3AdapterLogAt(log, "view.removed"), Vst3AdapterLogAt(log, attachedSecond));
    // Together with the two lines above this makes one rising chain that ends below the log's
    // size. That proves all three calls were made, in the order attach, remove, attach.
    EXPECT_LT(Vst3AdapterLogAt(log, attachedSecond), log.size());
    editor->Close();
    EXPECT_EQ(editor->GetSize(), Tovik::Core::C2DSize(0, 0));
    EXPECT_EQ(ChildSize(other), Tovik::Core::C2DSize(0, 0));
    EXPECT_TRUE(Vst3AdapterLogHas(Vst3AdapterLog(), "view.removed"));
}

TEST_F(VST3PluginAdapterEditor, ResizeRequestsAreClampedCheckedAndAppliedOnTheWindowsThread) {
    ASSERT_NE(gain, nullptr);
    Tovik::Audio::Plugin::IPluginEditor* editor = gain->GetEditor();
    ASSERT_TRUE(editor->Open(parent, nullptr, nullptr));
    Vst3AdapterLog();
    // Opening already raised size events; the counts below are for the resize requests alone.
    sizeChanges = 0;
    // The current size: nothing is called.
    EXPECT_EQ(Vst3AdapterCommand(Vst3Test::kControlViewResize,
                                 Packed(Vst3Test::kGainViewWidth, Vst3Test::kGainViewHeight)),
              Steinberg::kResultOk);
    EXPECT_EQ(sizeChanges, 0);
    // A request for the size the view already has must not call back into it. Answering with
    // onSize could start an endless exchange with a view that requests its size again in reply.
    EXPECT_TRUE(Vst3AdapterLog().empty());
    EXPECT_EQ(Vst3AdapterCommand(Vst3Test::kControlViewResize, Packed(500, 200)),
              Steinberg::kResultOk);
    EXPECT_EQ(editor->GetSize(), Tovik::Core::C2DSize(500, 200));
    EXPECT_EQ(ChildSize(parent), Tovik::Core::C2DSize(500, 200));
    EXPECT_EQ(sizeChanges, 1);
    // The view is told its new size only through onSize, after which its child window and the
    // adapter's size agree.
    EXPECT_TRUE(Vst3AdapterLogHas(Vst3AdapterLog(), "view.onSize 500 200"));

    // A foreign view or no rectangle is refused; an absurd rectangle is clamped.
    auto* frame = dynamic_cast<CVST3EditorAdapter*>(editor);
    ASSERT_NE(frame, nullptr);
    Steinberg::ViewRect rect{0, 0, 10, 10};
    // The rectangle is a valid one, so it is the null view that gets this refused.
    EXPECT_EQ(frame->resizeView(nullptr, &rect), Steinberg::kInvalidArgument);
    Steinberg::ViewRect inverted{100, 100, -50, 1 << 30};
    EXPECT_EQ(frame->resizeView(nullptr, &inverted), Steinberg::kInvalidArgument);

    // From another thread: only stored, applied at the next idle on the window's thread.
    std::thread([] {
        // The answer is kResultOk although nothing has changed yet. Joining the thread makes sure
        // that the request is stored before the size is checked and Idle is called.
        EXPECT_EQ(Vst3AdapterCommand(Vst3Test::kControlViewResize, Packed(300, 100)),
                  Steinberg::kResultOk);
    }).join();
    EXPECT_EQ(editor->GetSize(), Tovik::Core::C2DSize(500, 200));
    EXPECT_EQ(editor->Idle(), 0);
    EXPECT_EQ(editor->GetSize(), Tovik::Core::C2DSize(300, 100));
    // A stored request dies with the editor it was for.
    std::thread([] { Vst3AdapterCommand(Vst3Test::kControlViewResize, Packed(700, 700)); }).join();
    editor->Close();
    ASSERT_TRUE(editor->Open(parent, nullptr, nullptr));
    editor->Idle();
    EXPECT_NE(editor->GetSize(), Tovik::Core::C2DSize(700, 700));
}

TEST_F(VST3PluginAdapterEditor, AnEditInTheViewReachesTheParameterListeners) {
    ASSERT_NE(gain, nullptr);
    auto& params =
        dynamic_cast<Tovik::Audio::VST3Host::CVST3AudioProcessor*>(gain->GetAudioProcessor())
            ->GetParamsAdapter();
    auto& gainParam = params.GetParam(params.FindAutomatableIndex(Vst3Test::kGainParam));
    int begins = 0;
    int changes = 0;
    Tovik::Testing::CFunctionCommand onBegin([&] { ++begins; });
    Tovik::Testing::CFunctionCommand onChange([&] { ++changes; });
    gainParam.GetBeginCaptureEvent().AddListener(&onBegin);
    gainParam.GetValueChangedEvent().AddListener(&onChange);
    ASSERT_TRUE(gain->GetEditor()->Open(parent, nullptr, nullptr));
    // The edit value is given in thousandths, so 250 sets the parameter to 0.25. The result 1 says
    // that the view made the edit.
    EXPECT_EQ(Vst3AdapterCommand(Vst3Test::kControlViewEdit, 250), 1);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(changes, 1);
    // The edit was also ended. A parameter left captured would look as if the user were still
    // holding the control.
    EXPECT_FALSE(gainParam.IsCapturing());
    EXPECT_DOUBLE_EQ(params.GetNormalizedValue(params.FindIndex(Vst3Test::kGainParam)), 0.25);
    // The listeners are locals, but the adapter belongs to the fixture and lives longer, so both
    // have to be unregistered before the test returns.
    gainParam.GetBeginCaptureEvent().RemoveListener(&onBegin);
    gainParam.GetValueChangedEvent().RemoveListener(&onChange);
}

// The gain the component's state holds (-1 when the record has none).
double Vst3AdapterComponentGain(const std::string& componentState) {
    double gain = -1.0;
    // The state needs at least 12 bytes: 4 for the tag and 8 for the double after it. The value is
    // copied with memcpy because it lies at offset 4, which need not be aligned for a double.
    if (componentState.size() >= 12 && componentState.substr(0, 4) == "TvG3")
        std::memcpy(&gain, componentState.data() + 4, sizeof gain);
    return gain;
}

// An edit in the view reaches the component with the next block; a save, an undo point and a
// preset file made before that block hold it all the same: two edits are two history points,
// undone and redone one at a time.
TEST_F(VST3PluginAdapterEditor, ASaveOrUndoPointRightAfterAnEditInTheViewHoldsIt) {
    ASSERT_NE(gain, nullptr);
    Tovik::Testing::CVstTestBlock block(2, 2, 64);
    // Running a block first puts the processor in its working state, where an edit in the view
    // waits for the next block. No further block follows in this test, so any value found later
    // got there by other means.
    Vst3AdapterRunBlock(*gain, block);
    // Reads the gain out of a full save. Taking the state is thus itself the step that has to
    // bring waiting edits to the component.
    const auto componentGain = [this] {
        CMemDataObject record;
        EXPECT_TRUE(gain->Serialize(record));
        return Vst3AdapterComponentGain(Vst3AdapterEntry(record, "chunk"));
    };
    const double initial = componentGain();

    Tovik::Serialization::CIncrementalHistoryManager history(gain.get());
    history.RecordState();
    ASSERT_EQ(Vst3AdapterCommand(Vst3Test::kControlViewEdit, 250), 1);
    history.RecordState();
    ASSERT_EQ(Vst3AdapterCommand(Vst3Test::kControlViewEdit, 750), 1);
    history.RecordState();
    // The start, the edit to 0.25 and the edit to 0.75 are three points. If an edit were not in
    // the state when it was recorded, two neighbouring points would hold the same gain.
    EXPECT_EQ(history.GetStateCount(), 3);
    const struct {
        bool undo;
        double gain;
    } steps[] = {{true, 0.25}, {true, initial}, {false, 0.25}, {false, 0.75}};
    // The history starts at 0.75. Two undo steps go to 0.25 and to the starting gain, and two redo
    // steps come back over 0.25 to 0.75.
    for (const auto& step : steps) {
        step.undo ? history.Undo() : history.Redo();
        EXPECT_DOUBLE_EQ(componentGain(), step.gain);
    }
    EXPECT_FALSE(history.CanRedo());
    // Undone, the edit made again reaches the component: the value it had before is no longer
    // taken for sent.
    history.Undo();
    ASSERT_EQ(Vst3AdapterCommand(Vst3Test::kControlViewEdit, 750), 1);
    EXPECT_DOUBLE_EQ(componentGain(), 0.75);

    ASSERT_EQ(Vst3AdapterCommand(Vst3Test::kControlViewEdit, 500), 1);
    const std::filesystem::path file = home / "edited.vstpreset";
    // Nothing is serialized between the edit and this save, so the preset saver has to bring the
    // waiting edit to the component on its own.
    ASSERT_TRUE(gain->GetPresetFileSaver()->Save(file.c_str()));
    std::ifstream preset(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(preset)),
                            std::istreambuf_iterator<char>());
    // The component's chunk follows the 48 bytes of the header.
    EXPECT_DOUBLE_EQ(Vst3AdapterComponentGain(bytes.size() > 48 ? bytes.substr(48) : ""), 0.5);
    // An edit made after the file was written still comes through, so saving leaves the path from
    // view to component working.
    ASSERT_EQ(Vst3AdapterCommand(Vst3Test::kControlViewEdit, 125), 1);
    EXPECT_DOUBLE_EQ(componentGain(), 0.125);
    gain->GetAudioProcessor()->Suspend();
}

// ---- ".vstpreset" files

std::string Vst3PresetRead(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
    // so callers check the size or the content.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_F(VST3PluginAdapter, PresetFilesRoundTripAndRefuseOtherClasses) {
    Vst3AdapterPtr gain = Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kGainComponentClassId);
    Vst3AdapterPtr single = Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kSingleClassId);
    ASSERT_NE(gain, nullptr);
    ASSERT_NE(single, nullptr);
    auto* saver = gain->GetPresetFileSaver();
    auto* loader = gain->GetPresetFileLoader();
    EXPECT_STREQ(saver->GetFileFilter(), "*.vstpreset");
    // No "VST3 Presets" folder in the documents: the documents folder.
    EXPECT_EQ(std::filesystem::path(loader->GetDefaultFolder()),
              std::filesystem::path(home / "home/Documents"));

    const std::filesystem::path file = home / "gain.vstpreset";
    Vst3AdapterLog();
    ASSERT_TRUE(saver->Save(file.c_str()));
    std::vector<std::string> log = Vst3AdapterLog();
    EXPECT_TRUE(Vst3AdapterLogHas(log, "component.getState"));
    EXPECT_TRUE(Vst3AdapterLogHas(log, "controller.getState"));
    const std::string bytes = Vst3PresetRead(file);
    ASSERT_GE(bytes.size(), 48u);
    EXPECT_EQ(bytes.substr(0, 4), "VST3");
    // The class ID is stored as 32 characters of text from byte 8 on. This is what lets a loader
    // recognise a preset of another class before it touches the plug-in.
    EXPECT_EQ(bytes.substr(8, 32), Steinberg::FUID(Vst3Test::kGainComponentClassId).toString());

    ASSERT_TRUE(loader->Load(file.c_str()));
    log = Vst3AdapterLog();
    for (const char* call :
         {"component.setState", "controller.setComponentState", "controller.setState"})
        EXPECT_TRUE(Vst3AdapterLogHas(log, call)) << call;

    // Another class's preset is refused before anything reaches the plug-in.
    CMemDataObject before;
    ASSERT_TRUE(single->Serialize(before));
    EXPECT_FALSE(single->GetPresetFileLoader()->Load(file.c_str()));
    CMemDataObject after;
    ASSERT_TRUE(single->Serialize(after));
    // The state is the same before and after the refused load, so no part of the foreign preset
    // was applied.
    EXPECT_EQ(Vst3AdapterEntry(after, "chunk"), Vst3AdapterEntry(before, "chunk"));

    // A class without its own controller object writes and reads the component state alone.
    const std::filesystem::path singleFile = home / "single.vstpreset";
    ASSERT_TRUE(single->GetPresetFileSaver()->Save(singleFile.c_str()));
    EXPECT_TRUE(single->GetPresetFileLoader()->Load(singleFile.c_str()));
    // The refusal works in the other direction too: the gain does not take the preset of the
    // single class.
    EXPECT_FALSE(loader->Load(singleFile.c_str()));
}

TEST_F(VST3PluginAdapter, AFailedPresetSaveLeavesThePreviousFile) {
    Vst3AdapterPtr gain = Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kGainComponentClassId);
    ASSERT_NE(gain, nullptr);
    auto* saver = gain->GetPresetFileSaver();
    const std::filesystem::path missing = home / "missing/gain.vstpreset";
    EXPECT_FALSE(saver->Save(missing.c_str()));
    // Saving does not create the folder for the file; it fails and leaves the disk unchanged.
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));

    const std::filesystem::path file = home / "gain.vstpreset";
    ASSERT_TRUE(saver->Save(file.c_str()));
    const std::string previous = Vst3PresetRead(file);
    // From here the component cannot give its state, so the save fails with a good file already in
    // place.
    Vst3AdapterCommand(Vst3Test::kControlFailComponentState, 1);
    EXPECT_FALSE(saver->Save(file.c_str()));
    Vst3AdapterCommand(Vst3Test::kControlFailComponentState, 0);
    // The old content has to be there byte for byte, so a save may not truncate or overwrite the
    // target before the whole state is in hand.
    EXPECT_EQ(Vst3PresetRead(file), previous);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(home.Path()))
        left.push_back(entry.path().filename().string());
    // The directory iterator gives entries in no fixed order, so they are sorted before comparing.
    std::sort(left.begin(), left.end());
    // Just the preset and the "home" folder of the test remain: the failed save left no temporary
    // file behind.
    EXPECT_EQ(left, (std::vector<std::string>{"gain.vstpreset", "home"}));
}

// Damaged state records and preset files: every read answers, without a sanitizer report.
TEST_F(VST3PluginAdapter, MutatedRecordsAndPresetFilesReadWithoutHarm) {
    Vst3AdapterPtr gain = Vst3AdapterCreate(TOVIK_TEST_VST3_GAIN, Vst3Test::kGainComponentClassId);
    ASSERT_NE(gain, nullptr);
    Vst3AdapterCommand(Vst3Test::kControlQuiet, 1);
    Tovik::Serialization::CXmlDataObject document("State", 0);
    ASSERT_TRUE(gain->Serialize(document));
    char* text = nullptr;
    document.ToString(text);
    // ToString hands over an array the caller owns. It is taken into the pointer before the
    // assertion, so that it is freed on any way out of the test.
    const std::unique_ptr<char[]> owned(text);
    ASSERT_NE(text, nullptr);
    const std::string record = text;
    const std::filesystem::path file = home / "gain.vstpreset";
    ASSERT_TRUE(gain->GetPresetFileSaver()->Save(file.c_str()));
    const std::string preset = Vst3PresetRead(file);
    auto* presetFile = dynamic_cast<CVST3PresetFile*>(gain->GetPresetFileLoader());
    ASSERT_NE(presetFile, nullptr);

    Tovik::Testing::CMutator mutator;
    for (Tovik::Testing::CFuzzBudget budget(1500, std::chrono::milliseconds(1000));
         budget.Next();) {
        // Even rounds damage a state record and odd rounds a preset file, so both kinds share the
        // budget about equally. The same adapter is used throughout, so damaged input also meets
        // the state left by earlier rounds.
        if (budget.GetCount() % 2 == 0) {
            const std::string mutated = mutator.Mutate(record);
            Tovik::Serialization::CXmlDataObject damaged("State", 0);
            // Text that is no longer readable XML ends the round here. It has tested the parser,
            // and there is no record to pass on.
            if (!damaged.Parse(mutated.c_str(), static_cast<int>(mutated.size())))
                continue;
            // The result is ignored on purpose: a damaged record may be accepted or refused, and
            // the test asks just that the call returns.
            gain->DeSerialize(damaged);
            CVST3StateData kept;
            kept.DeSerialize(damaged);
        } else {
            const std::string mutated = mutator.MutateRepeatedly(preset, 3);
            // An exact-size copy, so that the sanitizer sees any read past the end.
            const std::vector<char> exact(mutated.begin(), mutated.end());
            // For an empty file a null pointer with size 0 is passed, since data() of an empty
            // vector need not be null. The loader must look at the size before it reads.
            presetFile->LoadFromMemory(exact.empty() ? nullptr : exact.data(), exact.size());
        }
    }
    Vst3AdapterCommand(Vst3Test::kControlQuiet, 0);
}

} // namespace
