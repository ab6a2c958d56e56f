// Hosted plug-ins and plug-in files that try to take the host down: pin counts raised after the
// plug-in was made, effects without their processing functions, preset "files" that are pipes,
// folders or devices, mapping documents that state huge counts, and offline blocks. Each is met
// without a large allocation, a hang or a call through a null function.

#include "HostedTestBlock.h"
#include "VSTTestHost.h"
#include "support/AllocationCounter.h"

#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/pluginhost/mapping/ParamsMappingTable.h"
#include "audio/pluginhost/vst/VSTPluginAdapter.h"
#include "audio/pluginhost/vst3/VST3PluginAdapter.h"
#include "core/files/TempFolder.h"
#include "plugins/vst3/Vst3TestControl.h"
#include "serialization/xml/XmlDataObject.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <climits>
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

} // namespace
