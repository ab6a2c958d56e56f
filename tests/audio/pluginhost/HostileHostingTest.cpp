// Hosted plug-ins and plug-in files that try to take the host down: pin counts raised after the
// plug-in was made, effects without their processing functions, preset "files" that are pipes,
// folders or devices, mapping documents that state huge counts, and offline blocks. Each is met
// without a large allocation, a hang or a call through a null function.

#include "HostedTestBlock.h"
#include "VSTTestHost.h"
#include "support/AllocationCounter.h"

#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/pluginhost/HostedPluginMessages.h"
#include "audio/pluginhost/mapping/ParamsMappingTable.h"
#include "audio/pluginhost/vst/VSTPluginAdapter.h"
#include "audio/pluginhost/vst/VSTPluginPropertyValue.h"
#include "audio/pluginhost/vst/VSTPresetFile.h"
#include "audio/pluginhost/vst3/VST3AudioProcessor.h"
#include "audio/pluginhost/vst3/VST3PluginAdapter.h"
#include "audio/pluginhost/vst3/VST3PluginPropertyValue.h"
#include "core/files/TempFolder.h"
#include "core/log/MessageLog.h"
#include "plugins/vst3/Vst3TestControl.h"
#include "serialization/MemDataObject.h"
#include "serialization/xml/XmlDataObject.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Tovik::Audio::DSP::CAudioInitSettings;
using Tovik::Audio::VSTHost::CVSTAudioProcessor;
using Tovik::Testing::CVstHostedPlugin;
using Tovik::Testing::CVstTestBlock;
namespace Vst2 = Tovik::Testing::Vst2;

CAudioInitSettings HostileAllChannels(bool offline = false) {
    CAudioInitSettings settings;
    settings.maxBlockSize = 64;
    settings.inputChannels = -1; // "all channels": sized from the plug-in's own pins
    settings.outputChannels = -1;
    settings.offline = offline;
    return settings;
}

std::vector<Vst2::SCall> HostileBlocks(const std::vector<Vst2::SCall>& log) {
    return CVstHostedPlugin::Calls(log, Vst2::kCallProcessReplacing);
}

// A reference of the test library of its own, for its control function.
struct CHostileLibrary {
    explicit CHostileLibrary(const char* path)
        : module(Tovik::Audio::PluginHost::LoadModule(path, nullptr))
        , control(reinterpret_cast<Vst2::ControlProc>(
              Tovik::Audio::PluginHost::GetModuleProc(module, Vst2::kControlProcName))) {}
    ~CHostileLibrary() { Tovik::Audio::PluginHost::FreeModule(module); }
    CHostileLibrary(const CHostileLibrary&) = delete;
    CHostileLibrary& operator=(const CHostileLibrary&) = delete;

    Tovik::Audio::PluginHost::ModuleHandle module;
    Vst2::ControlProc control;
};

struct CHostileMessages final : Tovik::Core::IMessageLog {
    void LogMessage(int, const char* text, unsigned) override { texts.emplace_back(text); }
    std::vector<std::string> texts;
};

// A plug-in that raises its pins after it was made (before the processor exists, or between two
// Init calls): nothing is sized from them and no arrangement is offered (the records would take
// 112 bytes a pin), the processor's own counts stay within its bound, and the plug-in is not
// called until an Init finds plausible pins again.
TEST(HostileHosting, RaisedPinsAreNeitherSizedNorProcessedUntilAPlausibleInit) {
    const struct {
        VstInt32 inputs;
        VstInt32 outputs;
        bool beforeTheProcessor;
    } cases[] = {{65, 65, false}, {2, 1000000, false}, {1000000, 2, true}, {INT_MAX, 65, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputs << " x " << c.outputs);
        CVstHostedPlugin host(TOVIK_TEST_VST2_GAIN);
        ASSERT_NE(host.effect, nullptr);
        if (c.beforeTheProcessor)
            host.Control(Vst2::kControlPins, c.inputs, c.outputs);
        CVSTAudioProcessor& processor = host.Open();
        processor.Init(44100.0, HostileAllChannels());
        host.Control(Vst2::kControlPins, c.inputs, c.outputs);
        host.TakeLog();
        processor.Init(44100.0, HostileAllChannels());
        EXPECT_TRUE(CVstHostedPlugin::Calls(host.TakeLog(), effSetSpeakerArrangement).empty());
        EXPECT_LE(processor.GetProcessInfo()->GetInputs().GetCount(), CVSTAudioProcessor::kMaxPins);
        EXPECT_LE(processor.GetProcessInfo()->GetOutputs().GetCount(),
                  CVSTAudioProcessor::kMaxPins);
        EXPECT_LE(processor.GetCurrentIOConfiguration()->GetOutputs().GetCount(),
                  CVSTAudioProcessor::kMaxPins);

        CVstTestBlock block(2, 2, 16);
        processor.Process(block.data);
        EXPECT_TRUE(HostileBlocks(host.TakeLog()).empty());
        EXPECT_EQ(block.Out(0, 5), 0.0f);

        host.Control(Vst2::kControlPins, 2, 2);
        processor.Init(44100.0, HostileAllChannels());
        const auto arrangements = CVstHostedPlugin::Calls(host.TakeLog(), effSetSpeakerArrangement);
        ASSERT_EQ(arrangements.size(), 1u);
        EXPECT_EQ(arrangements[0].arrangement,
                  (std::vector<VstInt32>{kSpeakerArrStereo, 2, kSpeakerArrStereo, 2}));
        CVstTestBlock next(2, 2, 16);
        processor.Process(next.data);
        EXPECT_EQ(HostileBlocks(host.TakeLog()).size(), 1u);
        EXPECT_EQ(next.Out(1, 5), 1005.0f);
    }
}

// The host calls processReplacing, getParameter and setParameter without asking: an effect
// without one of them is closed and its library released as it is made, in this process as in
// the scanner's.
TEST(HostileHosting, AnEffectWithoutItsProcessingFunctionsIsRefusedAsItIsMade) {
    using namespace Tovik::Audio::PluginHost;
    using Tovik::Audio::VSTHost::CVSTPluginAdapter;
    ModuleHandle module = LoadModule(TOVIK_TEST_VST2_GAIN, nullptr);
    auto control =
        reinterpret_cast<Vst2::ControlProc>(GetModuleProc(module, Vst2::kControlProcName));
    ASSERT_NE(control, nullptr);
    for (const char* function : {"processReplacing", "getParameter", "setParameter"}) {
        SCOPED_TRACE(function);
        const VstInt32 index = function[0] == 'p' ? 0 : function[0] == 'g' ? 1 : 2;
        control(nullptr, Vst2::kControlNextNullFunction, index, 0, nullptr);
        std::string failure;
        std::unique_ptr<CVSTPluginAdapter> adapter(
            CVSTPluginAdapter::Create(TOVIK_TEST_VST2_GAIN, 0, &failure));
        EXPECT_EQ(adapter, nullptr);
        EXPECT_EQ(failure, "no processing function");
        EXPECT_EQ(GetModuleLoadCount(module), 1u);
    }
    std::unique_ptr<CVSTPluginAdapter> whole(CVSTPluginAdapter::Create(TOVIK_TEST_VST2_GAIN, 0));
    EXPECT_NE(whole, nullptr);
    FreeModule(module);
}

// A plug-in that breaks its counts or clears a function as it opens, or throws from its entry
// point or as it opens, is refused with its reason (the one a failed load tells the user), closed
// and released: nothing is sized from what it opened with, and the host makes the next plug-in.
TEST(HostileHosting, AnEffectThatChangesOrThrowsAsItIsMadeIsRefusedWithItsReason) {
    using namespace Tovik::Audio::PluginHost;
    using Tovik::Audio::VSTHost::CVSTPluginAdapter;
    CHostileLibrary library(TOVIK_TEST_VST2_GAIN);
    const Vst2::ControlProc control = library.control;
    ASSERT_NE(control, nullptr);
    const struct {
        const char* what;
        Vst2::EControl command;
        VstInt32 index;
        VstIntPtr value;
        std::string failure;
    } cases[] = {
        {"numParams raised as it opens", Vst2::kControlNextCount, 2, INT_MAX, "impossible counts"},
        {"numPrograms raised as it opens", Vst2::kControlNextCount, 3, INT_MAX,
         "impossible counts"},
        {"numInputs raised as it opens", Vst2::kControlNextCount, 0, 100000, "impossible counts"},
        {"processReplacing cleared as it opens", Vst2::kControlNextNullFunction, 0, 0,
         "no processing function"},
        {"getParameter cleared as it opens", Vst2::kControlNextNullFunction, 1, 0,
         "no processing function"},
        {"the entry point throws", Vst2::kControlNextThrow, 0, 0,
         "the entry point failed: it threw: the test entry point throws"},
        {"it throws as it opens", Vst2::kControlNextThrow, 1, 0,
         "opening it failed: it threw: the test effect throws as it opens"},
        {"it throws as its adapter asks what it is", Vst2::kControlNextThrow, 2, 0,
         "making its adapter failed: it threw: the test effect throws in call 28"},
    };
    // Loaded as a host loads a user's choice, without a scanner program to refuse it first.
    Tovik::Tests::CTempFolder folder;
    const Tovik::Tests::CScopedEnvironment noScanner("TOVIK_PLUGIN_SCANNER",
                                                     (folder / "no-scanner").c_str());
    const Tovik::Audio::VSTHost::CVSTPluginPropertyValueFactory choice("Gain", TOVIK_TEST_VST2_GAIN,
                                                                       0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        control(nullptr, Vst2::kControlNextAtOpen, 0, 1, nullptr);
        control(nullptr, c.command, c.index, c.value, nullptr);
        const auto started = Tovik::Testing::ThreadTime();
        std::unique_ptr<IAudioPluginPropertyValue> value(choice.CreatePropertyValue());
        EXPECT_LT(Tovik::Testing::ThreadTime() - started, std::chrono::seconds(2));
        EXPECT_EQ(value, nullptr);
        EXPECT_EQ(choice.GetLoadFailure(), c.failure);
        EXPECT_EQ(GetModuleLoadCount(library.module), 1u);
        control(nullptr, Vst2::kControlNextAtOpen, 0, 0, nullptr);
        std::unique_ptr<CVSTPluginAdapter> next(CVSTPluginAdapter::Create(TOVIK_TEST_VST2_GAIN, 0));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->GetAudioProcessor()->GetParams()->GetCount(), 2);
    }
}

// A VST3 module whose factory function throws is refused with the reason by the adapter, and
// found to be no plug-in by the scanner program; this process lives on.
TEST(HostileHosting, AVST3ModuleWhoseFactoryThrowsIsRefusedWithItsReason) {
    const std::string module = std::string(TOVIK_TEST_VST3_HOSTILE_DIR) + "/throw-factory.vst3";
    std::string failure;
    std::unique_ptr<Tovik::Audio::Plugin::IAudioPlugin> plugin(
        Tovik::Audio::VST3Host::CVST3PluginAdapter::Create(
            module.c_str(), Steinberg::FUID(Tovik::Testing::Vst3::kGainComponentClassId),
            &failure));
    EXPECT_EQ(plugin, nullptr);
    EXPECT_EQ(failure, "its factory failed: it threw: the test module has no factory for you");
    Tovik::Audio::VST3Host::CVST3PluginAdapter::CVST3ShellIterator classes(module.c_str());
    classes.Reset();
    EXPECT_TRUE(classes.IsDone());
    EXPECT_STREQ(classes.GetFailure(), failure.c_str());
    classes.Close();
    // Listed in this process (no scanner program), as "Load VST3..." does: the same reason.
    Tovik::Tests::CTempFolder folder;
    const Tovik::Tests::CScopedEnvironment noScanner("TOVIK_PLUGIN_SCANNER",
                                                     (folder / "no-scanner").c_str());
    Tovik::Audio::VST3Host::CVST3PluginIterator listing(module.c_str());
    listing.First();
    EXPECT_TRUE(listing.IsEnd());
    EXPECT_EQ(std::string(listing.GetFailure()), failure);
}

// A made plug-in that raises its counts afterwards is still sized by the counts checked when it
// was made (parameters, programs, preset files); one that clears a function is not called while
// it lacks it: it stays silent and says so once, by name, until it has it again.
TEST(HostileHosting, AnEffectThatChangesAfterItWasMadeKeepsItsCheckedCounts) {
    using Tovik::Audio::VSTHost::CVSTPluginAdapter;
    using Tovik::Audio::VSTHost::CVSTPresetFile;
    std::unique_ptr<CVSTPluginAdapter> adapter(CVSTPluginAdapter::Create(TOVIK_TEST_VST2_GAIN, 0));
    ASSERT_NE(adapter, nullptr);
    CHostileLibrary library(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(library.control, nullptr);
    AEffect* effect = adapter->GetEffect();
    const int programs = adapter->GetPresets()->GetCount();
    std::string programFile;
    std::string bankFile;
    auto& file = dynamic_cast<CVSTPresetFile&>(*adapter->GetPresetFileSaver());
    ASSERT_TRUE(file.SaveToMemory(true, programFile));
    ASSERT_TRUE(file.SaveToMemory(false, bankFile));

    for (const VstInt32 raised : {INT_MAX, 50000000}) {
        SCOPED_TRACE(raised);
        library.control(effect, Vst2::kControlSetCount, 2, raised, nullptr);
        library.control(effect, Vst2::kControlSetCount, 3, raised, nullptr);
        const auto started = Tovik::Testing::ThreadTime();
        std::string program;
        std::string bank;
        EXPECT_TRUE(file.SaveToMemory(true, program));
        EXPECT_TRUE(file.SaveToMemory(false, bank));
        EXPECT_LT(Tovik::Testing::ThreadTime() - started, std::chrono::seconds(1));
        EXPECT_EQ(program, programFile);
        EXPECT_EQ(bank, bankFile);
        EXPECT_TRUE(
            file.LoadFromMemory(reinterpret_cast<const unsigned char*>(bank.data()), bank.size()));
        EXPECT_EQ(adapter->GetAudioProcessor()->GetParams()->GetCount(), 2);
        EXPECT_EQ(adapter->GetPresets()->GetCount(), programs);
        Tovik::Serialization::CMemDataObject record;
        EXPECT_TRUE(adapter->Serialize(record));
    }
    library.control(effect, Vst2::kControlSetCount, 2, 2, nullptr);
    library.control(effect, Vst2::kControlSetCount, 3, programs, nullptr);
    // Counts within the checks may still make a bank beyond the file bound (64K programs of 64K
    // values): it is refused before anything of it is built.
    CVSTPresetFile largest(effect, {CVSTPluginAdapter::kMaxCount, CVSTPluginAdapter::kMaxCount});
    std::string none;
    {
        Tovik::Testing::CAllocationCounter allocations;
        EXPECT_FALSE(largest.SaveToMemory(false, none));
        EXPECT_EQ(allocations.GetCount(), 0u);
    }

    Tovik::Audio::Plugin::IAudioProcessor& processor = *adapter->GetAudioProcessor();
    processor.Init(44100.0, HostileAllChannels());
    CHostileMessages messages;
    for (const VstInt32 function : {0, 1, 2}) {
        SCOPED_TRACE(function);
        library.control(effect, Vst2::kControlClearFunction, function, 1, nullptr);
        std::vector<Vst2::SCall> calls;
        library.control(effect, Vst2::kControlTakeLog, 0, 0, &calls);
        for (int i = 0; i < 2; ++i) {
            CVstTestBlock block(2, 2, 16);
            processor.Process(block.data);
            EXPECT_EQ(block.Out(0, 5), 0.0f);
        }
        if (function == 1) {
            EXPECT_EQ(processor.GetParams()->GetItem(0)->GetValue(), 0.0);
        }
        processor.SetParamValue(0, 0.25);
        processor.GetParams()->GetItem(1)->SetValue(0.75);
        library.control(effect, Vst2::kControlTakeLog, 0, 0, &calls);
        EXPECT_TRUE(CVstHostedPlugin::Calls(calls, Vst2::kCallProcessReplacing).empty());
        adapter->TakeHostedPluginMessages(messages);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0], std::string(adapter->GetProductInfo()->GetName()) +
                                         " has cleared a function the host calls: it stays "
                                         "silent until it has them all again.");
        messages.texts.clear();

        library.control(effect, Vst2::kControlClearFunction, function, 0, nullptr);
        CVstTestBlock block(2, 2, 16);
        processor.Process(block.data);
        library.control(effect, Vst2::kControlTakeLog, 0, 0, &calls);
        EXPECT_EQ(CVstHostedPlugin::Calls(calls, Vst2::kCallProcessReplacing).size(), 1u);
        adapter->TakeHostedPluginMessages(messages);
        EXPECT_TRUE(messages.texts.empty());
    }
}

// The process level the plug-in asks for from inside its processing follows the block's own
// offline flag as well as the one Init was given.
TEST(HostileHosting, AnOfflineBlockIsProcessedAtTheOfflineLevel) {
    const struct {
        bool offlineInit;
        bool offlineBlock;
        VstInt32 level;
    } cases[] = {{false, false, kVstProcessLevelUnknown},
                 {false, true, kVstProcessLevelOffline},
                 {true, false, kVstProcessLevelOffline},
                 {false, false, kVstProcessLevelUnknown}};
    CVstHostedPlugin host(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(host.effect, nullptr);
    CVSTAudioProcessor& processor = host.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offlineInit << " " << c.offlineBlock);
        processor.Init(44100.0, HostileAllChannels(c.offlineInit));
        CVstTestBlock block(2, 2, 8);
        block.data.hostFlag = c.offlineBlock;
        host.TakeLog();
        processor.Process(block.data);
        const auto blocks = HostileBlocks(host.TakeLog());
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].index, c.level);
    }
}

// "Load Preset..." of a hosted VST3 plug-in on what is no preset file, or one larger than any
// preset may be: refused at once. A pipe without a writer would hold an opening reader for good:
// the load runs beside the test, which frees it after a generous wait if it hangs.
TEST(HostileHosting, AVST3PresetThatIsNoRegularFileIsRefusedAtOnce) {
    namespace Vst3Test = Tovik::Testing::Vst3;
    Tovik::Tests::CTempHome home;
    std::unique_ptr<Tovik::Audio::Plugin::IAudioPlugin> gain(
        Tovik::Audio::VST3Host::CVST3PluginAdapter::Create(
            TOVIK_TEST_VST3_GAIN, Steinberg::FUID(Vst3Test::kGainComponentClassId)));
    ASSERT_NE(gain, nullptr);
    Tovik::System::IFileLoader* loader = gain->GetPresetFileLoader();
    const std::string fifo = home / "pipe.vstpreset";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = home / "folder.vstpreset";
    std::filesystem::create_directory(folder);
    const std::string huge = home / "huge.vstpreset";
    std::ofstream(huge).put('V');
    std::filesystem::resize_file(huge, Tovik::Audio::PluginHost::kMaxPluginFileSize + 1);
    for (const std::string& path : {fifo, folder, std::string("/dev/zero"), huge}) {
        SCOPED_TRACE(path);
        auto load = std::async(std::launch::async, [&] { return loader->Load(path.c_str()); });
        if (load.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the load waits on the file";
            const int writer = open(path.c_str(), O_WRONLY);
            if (writer >= 0)
                close(writer);
        }
        EXPECT_FALSE(load.get());
    }
}

// The peak of the process's resident memory since the last reset, and the reset, in kB.
long ResidentPeakKb(const char* field = "VmHWM:") {
    std::ifstream status("/proc/self/status");
    std::string name;
    long value = 0;
    while (status >> name) {
        if (name == field && status >> value)
            return value;
        status.ignore(1 << 12, '\n');
    }
    return -1;
}
bool ResetResidentPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// "Load Preset..." of a hosted plug-in reads a file in proportion to what it holds: a sparse
// file just within the bound that is no preset, one whose header states a regular bank far
// larger than names and values take, and a file whose size cannot be known (the kernel's page
// map measures 0 and reads without end) are refused at once, without taking their size in memory.
TEST(HostileHosting, APresetFileIsReadInProportionToWhatItHolds) {
    Tovik::Tests::CTempHome home;
    using Tovik::Audio::PluginHost::kMaxPluginFileSize;
    std::unique_ptr<Tovik::Audio::Plugin::IAudioPlugin> vst2(
        Tovik::Audio::VSTHost::CVSTPluginAdapter::Create(TOVIK_TEST_VST2_GAIN, 0));
    std::unique_ptr<Tovik::Audio::Plugin::IAudioPlugin> vst3(
        Tovik::Audio::VST3Host::CVST3PluginAdapter::Create(
            TOVIK_TEST_VST3_GAIN, Steinberg::FUID(Tovik::Testing::Vst3::kGainComponentClassId)));
    ASSERT_NE(vst2, nullptr);
    ASSERT_NE(vst3, nullptr);
    const auto sparse = [&](const std::string& name, const std::string& header) {
        const std::string path = home / name;
        std::ofstream(path, std::ios::binary) << header;
        std::filesystem::resize_file(path, kMaxPluginFileSize - 1);
        return path;
    };
    // A regular bank of 4096 programs of 4096 values: 64 MB of names and values.
    std::string bank = std::string("CcnK") + std::string(4, '\0') + "FxBk";
    for (const std::uint32_t field : {1u, 0x41424344u, 1u, 4096u})
        for (int shift = 24; shift >= 0; shift -= 8)
            bank.push_back(static_cast<char>(field >> shift));
    bank.resize(156);
    bank += std::string("CcnK") + std::string(4, '\0') + "FxCk" + std::string(12, '\0');
    bank += std::string{'\0', '\0', '\x10', '\0'};
    // A preset header stating a chunk list near the end, where the file holds nothing.
    std::string crafted = std::string("VST3") + std::string{'\1', '\0', '\0', '\0'} +
                          Steinberg::FUID(Tovik::Testing::Vst3::kGainComponentClassId).toString();
    for (int i = 0; i < 8; ++i)
        crafted.push_back(static_cast<char>((kMaxPluginFileSize - 64) >> (8 * i)));
    const std::string files[] = {sparse("zeros.fxp", ""), sparse("zeros.vstpreset", ""),
                                 sparse("bank.fxb", bank), "/proc/self/pagemap",
                                 sparse("crafted.vstpreset", crafted)};
    for (const std::string& path : files) {
        for (Tovik::Audio::Plugin::IAudioPlugin* plugin : {vst2.get(), vst3.get()}) {
            SCOPED_TRACE(path + " " + plugin->GetProductInfo()->GetName());
            const bool resetPeak = ResetResidentPeak();
            const long before = ResidentPeakKb("VmRSS:");
            const auto started = Tovik::Testing::ThreadTime();
            EXPECT_FALSE(plugin->GetPresetFileLoader()->Load(path.c_str()));
            EXPECT_LT(Tovik::Testing::ThreadTime() - started, std::chrono::milliseconds(500));
            if (resetPeak && before > 0) {
                EXPECT_LT(ResidentPeakKb() - before, 32 * 1024);
            }
        }
    }
}

// A small document that states the largest counts everywhere (about 90 KB, 4096 entries that
// each claim 4096 records and hold none) reads into a small table: no default stands in for
// what it lacks, and the records visited stay within the table's bound, so the clones and the
// state saves that follow stay small too.
TEST(HostileHosting, AMappingDocumentWithHugeCountsStaysSmall) {
    using Tovik::Audio::PluginHost::CParamsMappingTable;
    using Tovik::Serialization::CXmlDataObject;
    for (const bool withRecords : {false, true}) {
        SCOPED_TRACE(withRecords);
        std::string xml = "<r><map mCount=\"4096\">";
        for (int i = 0; i < CParamsMappingTable::kMaxCount; ++i) {
            const std::string entry = "m" + std::to_string(i);
            xml += "<" + entry + " pCount=\"4096\">";
            if (withRecords)
                xml += "<p0 pluginPropIndex=\"1\" paramIndex=\"" + std::to_string(i) + "\"/>";
            xml += "</" + entry + ">";
        }
        xml += "</map></r>";
        CXmlDataObject document("r", CXmlDataObject::kAttributeMode);
        ASSERT_TRUE(document.Parse(xml.c_str()));
        CParamsMappingTable table;
        EXPECT_FALSE(table.DeSerialize(document));
        std::size_t records = 0;
        for (std::size_t i = 0; i < table.GetEntryCount(); ++i)
            records += table.GetEntry(i).records.size();
        EXPECT_LE(records, CParamsMappingTable::kMaxRecords);
        // The first entry's claim takes the whole budget: it keeps its one record.
        EXPECT_EQ(records, withRecords ? 1u : 0u);
        EXPECT_EQ(table.GetEntryCount(), withRecords ? 1u : 0u);

        CXmlDataObject saved("r", CXmlDataObject::kAttributeMode);
        EXPECT_TRUE(table.Serialize(saved));
        char* text = nullptr;
        saved.ToString(text);
        const std::unique_ptr<char[]> owned(text);
        ASSERT_NE(text, nullptr);
        EXPECT_LT(std::string(text).size(), 1000u);
    }
}

// Records of the older form (one record's fields in the entry itself) take their places from
// the budget every record shares: old-form entries around an entry whose records take the rest
// read as the budget allows, and the table's own save reads back as the same table.
TEST(HostileHosting, OldFormMappingRecordsShareTheRecordBudget) {
    using Tovik::Audio::PluginHost::CParamsMappingTable;
    using Tovik::Serialization::CXmlDataObject;
    const auto oldForm = [](int i) {
        return "<m" + std::to_string(i) + " pluginPropIndex=\"1\" paramIndex=\"" +
               std::to_string(i) + "\"/>";
    };
    std::string xml = "<r><map mCount=\"4096\">";
    for (int i = 0; i < 2048; ++i)
        xml += oldForm(i);
    xml += "<m2048 pCount=\"4096\">";
    for (int i = 0; i < 4096; ++i)
        xml += "<p" + std::to_string(i) + " pluginPropIndex=\"2\" paramIndex=\"" +
               std::to_string(i) + "\"/>";
    xml += "</m2048>";
    for (int i = 2049; i < 4096; ++i)
        xml += oldForm(i);
    xml += "</map></r>";
    CXmlDataObject document("r", CXmlDataObject::kAttributeMode);
    ASSERT_TRUE(document.Parse(xml.c_str()));
    CParamsMappingTable table;
    EXPECT_FALSE(table.DeSerialize(document));
    const auto records = [](const CParamsMappingTable& read) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < read.GetEntryCount(); ++i)
            count += read.GetEntry(i).records.size();
        return count;
    };
    EXPECT_EQ(records(table), CParamsMappingTable::kMaxRecords);
    EXPECT_EQ(table.GetEntry(0).records.size(), 1u);
    EXPECT_EQ(table.GetEntry(2048).records.size(), 2048u);

    CXmlDataObject saved("r", CXmlDataObject::kAttributeMode);
    ASSERT_TRUE(table.Serialize(saved));
    CParamsMappingTable reloaded;
    EXPECT_TRUE(reloaded.DeSerialize(saved));
    EXPECT_TRUE(reloaded.IsEqual(table));
    EXPECT_EQ(reloaded.GetEntryCount(), table.GetEntryCount());
}

// A plug-in that clears a function inside a call of one operation (MIDI handed to it before the
// block, a program selected while a bank loads or saves) is not called through it afterwards in
// that operation: the block is silent and says so once, the bank goes on without it.
TEST(HostileHosting, AFunctionClearedInsideAnOperationIsNotCalledThroughAfterwards) {
    using Tovik::Audio::VSTHost::CVSTPluginAdapter;
    using Tovik::Audio::VSTHost::CVSTPresetFile;
    const struct {
        const char* what;
        VstInt32 opcode;
        int function;
    } cases[] = {
        {"processReplacing cleared as it takes MIDI", effProcessEvents, 0},
        {"setParameter cleared as a bank selects a program", effSetProgram, 2},
        {"getParameter cleared as a bank selects a program", effSetProgram, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CVSTPluginAdapter> adapter(
            CVSTPluginAdapter::Create(TOVIK_TEST_VST2_GAIN, 0));
        ASSERT_NE(adapter, nullptr);
        CHostileLibrary library(TOVIK_TEST_VST2_GAIN);
        AEffect* effect = adapter->GetEffect();
        auto& file = dynamic_cast<CVSTPresetFile&>(*adapter->GetPresetFileSaver());
        std::string bank;
        ASSERT_TRUE(file.SaveToMemory(false, bank));
        Tovik::Audio::Plugin::IAudioProcessor& processor = *adapter->GetAudioProcessor();
        processor.Init(44100.0, HostileAllChannels());
        library.control(effect, Vst2::kControlClearInCall, c.opcode, c.function, nullptr);
        if (c.opcode == effProcessEvents) {
            CVstTestBlock block(2, 2, 16);
            block.AddMIDI({0x90, 60, 100});
            processor.Process(block.data);
            EXPECT_EQ(block.Out(0, 5), 0.0f);
            CHostileMessages messages;
            adapter->TakeHostedPluginMessages(messages);
            ASSERT_EQ(messages.texts.size(), 1u);
            EXPECT_NE(messages.texts[0].find("has cleared a function"), std::string::npos);
        } else if (c.function == 2) {
            EXPECT_TRUE(file.LoadFromMemory(reinterpret_cast<const unsigned char*>(bank.data()),
                                            bank.size()));
        } else {
            std::string saved;
            EXPECT_TRUE(file.SaveToMemory(false, saved));
            EXPECT_EQ(saved.size(), bank.size());
        }
    }
}

// Pins raised between two blocks beyond what Init prepared silence the plug-in, and the user is
// told once, until an Init prepares them.
TEST(HostileHosting, PinsRaisedBetweenBlocksAreToldOnce) {
    using Tovik::Audio::VSTHost::CVSTPluginAdapter;
    std::unique_ptr<CVSTPluginAdapter> adapter(CVSTPluginAdapter::Create(TOVIK_TEST_VST2_GAIN, 0));
    ASSERT_NE(adapter, nullptr);
    CHostileLibrary library(TOVIK_TEST_VST2_GAIN);
    Tovik::Audio::Plugin::IAudioProcessor& processor = *adapter->GetAudioProcessor();
    processor.Init(44100.0, HostileAllChannels());
    library.control(adapter->GetEffect(), Vst2::kControlPins, 4, 4, nullptr);
    CHostileMessages messages;
    for (int i = 0; i < 3; ++i) {
        CVstTestBlock block(2, 2, 16);
        processor.Process(block.data);
        EXPECT_EQ(block.Out(0, 5), 0.0f);
        adapter->TakeHostedPluginMessages(messages);
    }
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], std::string(adapter->GetProductInfo()->GetName()) +
                                     " changed its pins to 4 inputs and 4 outputs since it was "
                                     "prepared: it stays silent until it is prepared again.");
    library.control(adapter->GetEffect(), Vst2::kControlPins, 2, 2, nullptr);
    processor.Init(44100.0, HostileAllChannels());
    CVstTestBlock block(2, 2, 16);
    processor.Process(block.data);
    EXPECT_EQ(block.Out(1, 5), 1005.0f);
    messages.texts.clear();
    adapter->TakeHostedPluginMessages(messages);
    EXPECT_TRUE(messages.texts.empty());
}

// A VST3 plug-in that throws in process on the idle flush (a parameter moved while no audio
// runs, on the processors' shared timer thread) is failed there: the process lives, the user is
// told, and deleting the plug-in returns.
TEST(HostileHosting, AVST3PluginThrowingOnTheIdleFlushIsFailedThere) {
    namespace Vst3 = Tovik::Testing::Vst3;
    using Tovik::Audio::VST3Host::CVST3AudioProcessor;
    std::unique_ptr<Tovik::Audio::Plugin::IAudioPlugin> plugin(
        Tovik::Audio::VST3Host::CVST3PluginAdapter::Create(
            TOVIK_TEST_VST3_GAIN, Steinberg::FUID(Vst3::kGainComponentClassId)));
    ASSERT_NE(plugin, nullptr);
    void* module = dlopen(TOVIK_TEST_VST3_GAIN, RTLD_NOW | RTLD_NOLOAD);
    auto control = reinterpret_cast<Vst3::ControlProc>(dlsym(module, Vst3::kControlProcName));
    ASSERT_NE(control, nullptr);
    auto& processor = dynamic_cast<CVST3AudioProcessor&>(*plugin->GetAudioProcessor());
    Tovik::Audio::DSP::CAudioInitSettings settings;
    settings.maxBlockSize = 64;
    settings.inputChannels = 2;
    settings.outputChannels = 2;
    processor.Init(44100.0, settings);
    control(Vst3::kControlThrowOn, 0, const_cast<char*>("component.process"));
    control(Vst3::kControlThrownCount, 0, nullptr);
    processor.GetParamsAdapter().GetParam(0).SetValue(-12.0);
    // Ticks without blocks end "processing active"; the flush then hands the change over.
    for (int i = 0; i <= CVST3AudioProcessor::kIdleTicksToStop + 1; ++i)
        processor.RunIdleFlush();
    EXPECT_EQ(control(Vst3::kControlThrownCount, 0, nullptr), 1);
    CHostileMessages messages;
    dynamic_cast<Tovik::Audio::PluginHost::IHostedPluginMessages&>(*plugin)
        .TakeHostedPluginMessages(messages);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("processing audio"), std::string::npos) << messages.texts[0];
    CVstTestBlock block(2, 2, 16);
    processor.Process(block.data);
    EXPECT_EQ(block.Out(0, 5), 0.0f);
    plugin.reset();
    control(Vst3::kControlThrowOn, 0, nullptr);
    dlclose(module);
}

// A session record of the other form than the plug-in keeps now (a chunk for a plug-in of
// parameter values, or values for one of chunks: another version of it, or a setting that
// switches its form) is refused with a message naming the plug-in, and nothing changes.
TEST(HostileHosting, ARecordOfTheOtherFormIsRefusedAndChangesNothing) {
    using Tovik::Audio::VSTHost::CVSTPluginAdapter;
    const struct {
        const char* path;
        bool recordHoldsChunk;
        const char* form;
    } cases[] = {{TOVIK_TEST_VST2_GAIN, true,
                  "keeps its state as parameter values, but the record "
                  "holds a chunk"},
                 {TOVIK_TEST_VST2_SYNTH, false,
                  "keeps its state as a chunk, but the record holds "
                  "parameter values"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::unique_ptr<CVSTPluginAdapter> adapter(CVSTPluginAdapter::Create(c.path, 0));
        ASSERT_NE(adapter, nullptr);
        Tovik::Audio::Plugin::IAudioProcessor& processor = *adapter->GetAudioProcessor();
        if (processor.GetParams()->GetCount() > 0)
            processor.GetParams()->GetItem(0)->SetValue(0.75);
        Tovik::Serialization::CMemDataObject before;
        ASSERT_TRUE(adapter->Serialize(before));
        CHostileLibrary library(c.path);
        std::vector<Vst2::SCall> calls;
        library.control(adapter->GetEffect(), Vst2::kControlTakeLog, 0, 0, &calls);

        Tovik::Serialization::CMemDataObject record;
        record.WriteInt("version", CVSTPluginAdapter::kStateVersion);
        record.WriteBool("bypassed", true);
        record.WriteInt("uniqueID", adapter->GetUniqueID());
        if (c.recordHoldsChunk)
            record.WriteData("chunk", "abc", 3);
        else
            record.WriteDouble("p0", 0.0);
        record.WriteInt("programNumber", 1);
        EXPECT_FALSE(adapter->DeSerialize(record));

        library.control(adapter->GetEffect(), Vst2::kControlTakeLog, 0, 0, &calls);
        // The plug-in is asked for its state (what a later save compares with), never given any
        // of the record.
        for (const Vst2::SCall& call : calls)
            EXPECT_TRUE(call.opcode == effGetChunk || call.opcode == effGetProgram ||
                        call.opcode == effGetProgramName)
                << call.opcode;
        EXPECT_FALSE(processor.IsBypassed());
        Tovik::Serialization::CMemDataObject after;
        ASSERT_TRUE(adapter->Serialize(after));
        const auto state = [](const Tovik::Serialization::CMemDataObject& saved) {
            double value = -1.0;
            saved.ReadDouble("p0", value);
            void* block = nullptr;
            int size = 0;
            saved.ReadDataWithIntSize("chunk", block, size);
            const std::unique_ptr<char[]> owned(static_cast<char*>(block));
            return std::to_string(value) + "/" + std::string(owned.get(), owned ? size : 0);
        };
        EXPECT_EQ(state(after), state(before));
        CHostileMessages messages;
        adapter->TakeHostedPluginMessages(messages);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0], std::string(adapter->GetProductInfo()->GetName()) + " " +
                                         c.form +
                                         ": the record is refused and the plug-in keeps its "
                                         "state.");
    }
}

// A thread of the plug-in that calls the host back after effClose returned, once its adapter is
// gone, with the effect the plug-in freed as it closed, gets the answers every plug-in gets
// without an adapter (the adapter's would be the prepared rate and block size), and the host
// reads nothing of the freed effect to give them (AddressSanitizer sees any read).
TEST(HostileHosting, AThreadCallingBackAfterTheEffectClosedFindsNoAdapter) {
    using Tovik::Audio::VSTHost::CVSTPluginAdapter;
    CHostileLibrary library(TOVIK_TEST_VST2_GAIN);
    for (const VstInt32 opcode : {audioMasterGetSampleRate, audioMasterGetBlockSize}) {
        SCOPED_TRACE(opcode);
        std::unique_ptr<CVSTPluginAdapter> adapter(
            CVSTPluginAdapter::Create(TOVIK_TEST_VST2_GAIN, 0));
        ASSERT_NE(adapter, nullptr);
        CAudioInitSettings settings = HostileAllChannels();
        settings.maxBlockSize = 256;
        adapter->GetAudioProcessor()->Init(48000.0, settings);
        ASSERT_NE(CVSTPluginAdapter::HostCallback(adapter->GetEffect(), opcode, 0, 0, nullptr, 0),
                  CVSTPluginAdapter::HostCallback(nullptr, opcode, 0, 0, nullptr, 0));
        library.control(adapter->GetEffect(), Vst2::kControlCallBackAfterClose, 0, opcode, nullptr);
        adapter.reset();
        EXPECT_EQ(library.control(nullptr, Vst2::kControlReleaseLateCall, 0, 0, nullptr),
                  CVSTPluginAdapter::HostCallback(nullptr, opcode, 0, 0, nullptr, 0));
    }
}

// Each save that fails is told, not only an instance's first: the user sees every save that
// kept the slot's earlier state.
TEST(HostileHosting, EachFailingSaveIsTold) {
    namespace Vst3 = Tovik::Testing::Vst3;
    std::unique_ptr<Tovik::Audio::Plugin::IAudioPlugin> created(
        Tovik::Audio::VST3Host::CVST3PluginAdapter::Create(
            TOVIK_TEST_VST3_GAIN, Steinberg::FUID(Vst3::kGainComponentClassId)));
    auto* plugin = dynamic_cast<Tovik::Audio::VST3Host::CVST3PluginAdapter*>(created.get());
    ASSERT_NE(plugin, nullptr);
    void* module = dlopen(TOVIK_TEST_VST3_GAIN, RTLD_NOW | RTLD_NOLOAD);
    auto control = reinterpret_cast<Vst3::ControlProc>(dlsym(module, Vst3::kControlProcName));
    ASSERT_NE(control, nullptr);
    control(Vst3::kControlFailComponentState, 1, nullptr);
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        Tovik::Serialization::CMemDataObject record;
        EXPECT_FALSE(plugin->Serialize(record));
        CHostileMessages messages;
        plugin->TakeHostedPluginMessages(messages);
        EXPECT_EQ(messages.texts,
                  std::vector<std::string>{Tovik::Audio::PluginHost::HostedSaveFailureMessage(
                      plugin->GetProductInfo()->GetName(), false)});
    }
    control(Vst3::kControlFailComponentState, 0, nullptr);
    created.reset();
    dlclose(module);
}

// A VST3 plug-in that raises its parameter and bus counts right after the host checked them is
// built from the counts checked: its parameters, programs and busses are those it had.
TEST(HostileHosting, AVST3PluginRaisingItsCountsAfterTheCheckKeepsTheCheckedOnes) {
    namespace Vst3 = Tovik::Testing::Vst3;
    using Tovik::Audio::VST3Host::CVST3AudioProcessor;
    std::unique_ptr<Tovik::Audio::Plugin::IAudioPlugin> probe(
        Tovik::Audio::VST3Host::CVST3PluginAdapter::Create(
            TOVIK_TEST_VST3_GAIN, Steinberg::FUID(Vst3::kGainComponentClassId)));
    ASSERT_NE(probe, nullptr);
    void* module = dlopen(TOVIK_TEST_VST3_GAIN, RTLD_NOW | RTLD_NOLOAD);
    auto control = reinterpret_cast<Vst3::ControlProc>(dlsym(module, Vst3::kControlProcName));
    ASSERT_NE(control, nullptr);
    control(Vst3::kControlRaiseCountsAfterCheck, 1 << 30, nullptr);
    std::unique_ptr<Tovik::Audio::Plugin::IAudioPlugin> plugin(
        Tovik::Audio::VST3Host::CVST3PluginAdapter::Create(
            TOVIK_TEST_VST3_GAIN, Steinberg::FUID(Vst3::kGainComponentClassId)));
    control(Vst3::kControlRaiseCountsAfterCheck, 0, nullptr);
    ASSERT_NE(plugin, nullptr);
    auto& processor = dynamic_cast<CVST3AudioProcessor&>(*plugin->GetAudioProcessor());
    EXPECT_EQ(processor.GetParamsAdapter().GetParameterCount(), Vst3::kGainParamCount);
    EXPECT_EQ(plugin->GetPresets()->GetCount(), probe->GetPresets()->GetCount());
    EXPECT_LE(processor.GetProcessInfo()->GetInputBusses().GetCount(),
              CVST3AudioProcessor::kMaxBusses);
    plugin.reset();
    probe.reset();
    dlclose(module);
}

} // namespace
