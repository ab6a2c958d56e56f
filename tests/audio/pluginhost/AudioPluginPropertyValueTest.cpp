/*
 * Exercises the value that hosts a plug-in: which channel configuration it starts the processor
 * with, when it initialises or reloads, what clones share, and how its settings survive storage. A
 * small subclass supplies the plug-in, and the tests read the outcome from the list of
 * initialisations its processor records. Settings arrive as a requested record, which an optional
 * AudioInitConfig from the metadata factory may turn into a different effective record; the
 * channel map and the oversampling ratio shape the result further. A processor starts only once
 * both a plug-in and a record with a positive sample rate are there, in either order.
 */
#include "audio/pluginhost/AudioPluginPropertyValue.h"

#include "audio/dsp/AudioInitConfig.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/pluginhost/AudioPluginWrapper.h"
#include "audio/pluginhost/TestPlugin.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "serialization/MemDataObject.h"
#include "support/IncrementalView.h"
#include "support/MutatedRecords.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

using namespace Tovik;
using namespace Tovik::Audio;
using Tovik::Audio::DSP::CAudioSettingsRecord;
using Tovik::Audio::DSP::CProcessorIOMap;
using Tovik::Audio::PluginHost::CAudioPluginPropertyValue;
using Tovik::Testing::CTestPlugin;

namespace {

// The least a hosted value adds to the base: a test plug-in of four symmetric configurations
// (1/1 .. 4/4, main 4/4) loaded again on Reload, and the base's settings as its whole state.
class CTestValue : public CAudioPluginPropertyValue {
public:
    CTestValue() = default;
    // Clone relies on this copy. It copies m_loaded as a plain pointer, so the clone's accessors
    // reach the same plug-in as the original's.
    CTestValue(const CTestValue&) = default;

    // Keeps a plain pointer for the tests before ownership passes to SetPlugin. The process
    // information goes in first because initialisation needs it to choose a configuration. A
    // plug-in loaded after Init is initialised here at once; with no record yet, the sample rate
    // is not positive and the start is left to a later Init.
    void Load() {
        auto plugin = std::make_unique<CTestPlugin>(4, 4);
        plugin->GetProcessor().SetProcessInfo(DSP::CreateSymmetricProcessInfo(4));
        m_loaded = plugin.get();
        SetPlugin(plugin.release());
        if (GetRequestedSettings().sampleRate > 0.0)
            InitPlugin(false);
    }
    // Any plug-in, owned from here on.
    void LoadOther(Plugin::IAudioPlugin* plugin) { SetPlugin(plugin); }
    // The plug-in last loaded (inside the oversampling wrapper when there is one).
    CTestPlugin& Loaded() { return *m_loaded; }
    // Goes through m_loaded rather than GetPlugin, so it reaches the test processor even when the
    // plug-in sits inside the oversampling wrapper.
    Testing::CTestProcessor& Processor() { return m_loaded->GetProcessor(); }
    int GetReloadCount() const { return m_reloads; }

    using CAudioPluginPropertyValue::InitPlugin;
    using CAudioPluginPropertyValue::ReadSettings;

    // Releases the old plug-in before loading the next. Loaded() and Processor() then name a new
    // object, so a reference taken before a reload must be fetched again.
    bool Reload() override {
        ++m_reloads;
        ReleasePlugin();
        Load();
        return true;
    }
    Core::CCharString GetPluginName() const override { return "Pass-through"; }
    DataModel::Objects::IDynamicPropertyValue* Clone() const override {
        return new CTestValue(*this);
    }
    const char* GetClassGUID() const override { return "{7D7AB1C4-3E55-4A38-9F0B-2D7F3A4C1E01}"; }
    void ConnectPreferences(Runtime::INamedObjectsFactory&) override {}
    void DisconnectPreferences() override {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        return WriteSettings(stream);
    }
    // Drops the result of ReadSettings, which tells whether a reload is needed and not whether
    // reading worked. Tests that care about it call ReadSettings directly.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        ReadSettings(stream);
        return true;
    }

private:
    // Not owned: the plug-in belongs to the base once SetPlugin has it.
    CTestPlugin* m_loaded = nullptr;
    int m_reloads = 0;
};

// Asks for one output whatever the host offers.
class COneOutputConfig : public DSP::IAudioInitConfig {
public:
    // Changes only the copy in result, so a test can tell the effective record (one output) from
    // the requested one (still two).
    CAudioSettingsRecord* Configure(CAudioSettingsRecord& result, const DSP::IProcessInfo&,
                                    const CAudioSettingsRecord& requested) override {
        result = requested;
        result.connectedOutputsCount = 1;
        return &result;
    }
};

// The metadata of the plug-in property: makes "AudioInitConfig" and counts what comes back.
class CMetadata : public Runtime::INamedObjectsFactory {
public:
    // The object leaves as a void pointer to IAudioInitConfig, and DestroyObject casts back to
    // that same type before deleting. The two casts must match, or the delete would act on a wrong
    // address.
    void* CreateObject(const char* name, const char* interfaceGUID) override {
        if (std::strcmp(name, "AudioInitConfig") != 0 ||
            std::strcmp(interfaceGUID, Runtime::TTypeInfoTraits<DSP::IAudioInitConfig>::GUID) != 0)
            return nullptr;
        ++created;
        return static_cast<DSP::IAudioInitConfig*>(new COneOutputConfig);
    }
    bool DestroyObject(void* object, const char*) override {
        ++destroyed;
        delete static_cast<DSP::IAudioInitConfig*>(object);
        return true;
    }
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() override { return nullptr; }

    int created = 0;
    int destroyed = 0;
};

// A plug-in whose processor is missing, or has no process information.
class CHollowPlugin : public CTestPlugin {
public:
    // Hands out its own processor instead of the base's. With false GetAudioProcessor answers
    // null; with true there is a processor whose process information is null.
    explicit CHollowPlugin(bool withProcessor)
        : CTestPlugin(2, 2)
        , m_processor(withProcessor ? new CHollowProcessor : nullptr) {}
    Plugin::IAudioProcessor* GetAudioProcessor() override { return m_processor.get(); }

private:
    class CHollowProcessor : public Testing::CTestProcessor {
    public:
        CHollowProcessor()
            : CTestProcessor(2, 2) {}
        const DSP::IProcessInfo* GetProcessInfo() const override { return nullptr; }
    };
    std::unique_ptr<Plugin::IAudioProcessor> m_processor;
};

// The positive sample rate matters: it is what lets Load initialise a plug-in that arrives after
// the record. A channel count of -1 asks for every channel.
CAudioSettingsRecord MakeRecord(int inputs, int outputs, int inputBusses = 0,
                                int outputBusses = 0) {
    return {48000.0, 256, inputs, outputs, inputBusses, outputBusses};
}

} // namespace

TEST(AudioPluginPropertyValueTest, ProcessorIsInitialisedWithTheBestConfiguration) {
    struct SCase {
        const char* what;
        CAudioSettingsRecord record;
        int mapInputs;
        int mapOutputs;
        bool reset;
        int index;
        int inputs;
        int outputs;
    };
    // Configurations 1/1 to 4/4 have the indexes 0 to 3, and the smallest one that covers the
    // larger side wins. Three inputs with the map's single output need 3/3, index 2, yet the
    // processor is still told 3 and 1. A map of 8/8 is cut to the main 4/4, index 3. A host count
    // of -5 is taken as -1, which also selects index 3.
    const SCase cases[] = {
        {"host channels", MakeRecord(2, 2), -1, -1, false, 1, 2, 2},
        {"every channel", MakeRecord(-1, -1), -1, -1, false, 3, -1, -1},
        {"one output, the host's inputs", MakeRecord(3, 2), -1, 1, false, 2, 3, 1},
        {"map above the main configuration", MakeRecord(2, 2), 8, 8, false, 3, 4, 4},
        {"host count below -1", MakeRecord(-5, 2), -1, -1, false, 3, -1, 2},
        {"reset asked", MakeRecord(1, 1), -1, -1, true, 0, 1, 1},
    };
    for (const SCase& test : cases) {
        CTestValue value;
        value.Load();
        CProcessorIOMap map;
        map.SetInputsCount(test.mapInputs);
        map.SetOutputsCount(test.mapOutputs);
        value.SetIOMap(map);
        value.Init(test.record);
        // Init has already started the processor without a reset, so this adds a second
        // initialisation; the checks therefore look at the last entry.
        if (test.reset)
            value.InitPlugin(true);
        const auto& inits = value.Processor().GetInits();
        ASSERT_FALSE(inits.empty()) << test.what;
        const auto& init = inits.back();
        EXPECT_EQ(init.sampleRate, 48000.0) << test.what;
        EXPECT_EQ(init.settings.resetInputsToDefaults, test.reset) << test.what;
        EXPECT_EQ(init.settings.maxBlockSize, 256) << test.what;
        EXPECT_EQ(init.settings.subBlockCount, 2) << test.what;
        EXPECT_EQ(init.settings.ioConfigurationIndex, test.index) << test.what;
        EXPECT_EQ(init.settings.inputChannels, test.inputs) << test.what;
        EXPECT_EQ(init.settings.outputChannels, test.outputs) << test.what;
        EXPECT_FALSE(init.settings.offline) << test.what;
    }
}

TEST(AudioPluginPropertyValueTest, InitRunsOnlyWhenTheSettingsChange) {
    CTestValue value;
    // Without a plug-in the records are only stored.
    value.Init(MakeRecord(2, 2));
    EXPECT_TRUE(value.GetRequestedSettings() == MakeRecord(2, 2));
    // The record stored above has a sample rate, so loading performs the first initialisation
    // without another Init.
    value.Load();
    EXPECT_EQ(value.Processor().GetInits().size(), 1u);

    value.Init(MakeRecord(2, 2));
    EXPECT_EQ(value.Processor().GetInits().size(), 1u);
    // Only the bus counts differ from the previous record, and that is enough to initialise again.
    value.Init(MakeRecord(2, 2, 1, 1));
    EXPECT_EQ(value.Processor().GetInits().size(), 2u);

    // An unchanged map leaves the plug-in alone; a changed one re-initialises it.
    value.SetIOMap(value.GetIOMap());
    EXPECT_EQ(value.Processor().GetInits().size(), 2u);
    CProcessorIOMap map;
    map.SetMuteUnusedChannels(true);
    value.SetIOMap(map);
    EXPECT_EQ(value.Processor().GetInits().size(), 3u);
}

TEST(AudioPluginPropertyValueTest, APluginWithoutProcessorOrProcessInfoStaysUninitialised) {
    for (bool withProcessor : {false, true}) {
        // Declared before the value so that it outlives it: the value gives its AudioInitConfig
        // back to this factory when its last holder goes.
        CMetadata metadata;
        CTestValue value;
        value.ConnectMetadata(metadata);
        auto* plugin = new CHollowPlugin(withProcessor);
        value.LoadOther(plugin);
        value.Init(MakeRecord(2, 2));
        value.InitPlugin(true);
        // Nothing to adjust for: the record is taken as requested.
        EXPECT_TRUE(value.GetEffectiveSettings() == MakeRecord(2, 2)) << withProcessor;
        auto* processor = dynamic_cast<Testing::CTestProcessor*>(plugin->GetAudioProcessor());
        // With no processor the cast gives null and there is nothing to inspect.
        if (processor) {
            EXPECT_TRUE(processor->GetInits().empty());
        }
    }
}

TEST(AudioPluginPropertyValueTest, AudioInitConfigAdjustsTheRecordUntilDisconnected) {
    CMetadata metadata;
    CTestValue value;
    value.Load();
    value.ConnectMetadata(metadata);
    value.Init(MakeRecord(2, 2));
    EXPECT_EQ(value.Processor().GetInits().back().settings.outputChannels, 1);
    // The requested record must stay as the host gave it, since later initialisations start from
    // it again.
    EXPECT_TRUE(value.GetRequestedSettings() == MakeRecord(2, 2));
    EXPECT_EQ(value.GetEffectiveSettings().connectedOutputsCount, 1);

    // A clone shares the configuration: it goes back to the factory with the last holder.
    {
        std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> clone(value.Clone());
        // The value lets go first while the clone still holds the configuration, so nothing is
        // destroyed until the clone leaves this scope.
        value.DisconnectMetadata();
        EXPECT_EQ(metadata.destroyed, 0);
    }
    EXPECT_EQ(metadata.destroyed, 1);
    // Without the configuration the next start uses the requested record again, which brings the
    // second output back.
    value.InitPlugin(false);
    EXPECT_EQ(value.Processor().GetInits().back().settings.outputChannels, 2);

    // Connecting again replaces the configuration.
    value.ConnectMetadata(metadata);
    value.ConnectMetadata(metadata);
    // One creation came before the clone and two from the calls above. The second of those calls
    // gives back the object of the first, which makes two destroyed, and the final disconnect
    // makes three.
    EXPECT_EQ(metadata.created, 3);
    EXPECT_EQ(metadata.destroyed, 2);
    value.DisconnectMetadata();
    EXPECT_EQ(metadata.destroyed, 3);
}

TEST(AudioPluginPropertyValueTest, OversamplingReloadsIntoAndOutOfTheWrapper) {
    CTestValue value;
    value.Load();
    // These are the values a new value already has, so the call must not cost a reload.
    value.SetOversampling(1.0, 1);
    EXPECT_EQ(value.GetReloadCount(), 0);

    value.SetOversampling(2.0, 1);
    EXPECT_EQ(value.GetReloadCount(), 1);
    // The item now holds the wrapper, with the freshly loaded plug-in inside it. Returning to 1.0
    // below reloads once more and leaves the plug-in bare.
    auto* wrapper = dynamic_cast<PluginHost::CAudioPluginWrapper*>(value.GetPlugin()->Get());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(&wrapper->GetInnerPlugin(), static_cast<Plugin::IAudioPlugin*>(&value.Loaded()));
    EXPECT_EQ(value.GetOversamplingRatio(), 2.0);

    value.SetOversampling(1.0, 1);
    EXPECT_EQ(value.GetReloadCount(), 2);
    EXPECT_EQ(value.GetPlugin()->Get(), static_cast<Plugin::IAudioPlugin*>(&value.Loaded()));

    // Ratios a stored document could not hold either are taken as none.
    for (const double ratio : {std::nan(""), 0.5, 16.5, HUGE_VAL, -2.0}) {
        SCOPED_TRACE(ratio);
        // Starts each round from a wrapped plug-in, so that ending at 1.0 without a wrapper proves
        // the bad ratio was acted on and not just ignored.
        value.SetOversampling(4.0, 1);
        value.SetOversampling(ratio, 1);
        EXPECT_EQ(value.GetOversamplingRatio(), 1.0);
        EXPECT_EQ(value.GetPlugin()->Get(), static_cast<Plugin::IAudioPlugin*>(&value.Loaded()));
    }
}

TEST(AudioPluginPropertyValueTest, ClonesShareThePluginWhichOutlivesThemWhileHeld) {
    auto value = std::make_unique<CTestValue>();
    value->Load();
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> clone(value->Clone());
    auto& cloned = dynamic_cast<CAudioPluginPropertyValue&>(*clone);
    // Both values hold the same reference-counted item, not two plug-ins.
    ASSERT_EQ(cloned.GetPlugin(), value->GetPlugin());
    EXPECT_FALSE(value->IsEqual(*clone));
    EXPECT_FALSE(clone->IsEqual(*value));
    // Comparison answers false even for a value against itself, so equality can't be used to
    // detect that two values share a plug-in.
    EXPECT_FALSE(value->IsEqual(*value));

    PluginHost::PluginItem* held = value->GetPlugin();
    // This extra reference keeps the plug-in alive once both values are gone. The count of 1 then
    // shows that each of them gave up its own, and the Release at the end drops the last.
    held->AddRef();
    value.reset();
    clone.reset();
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_STREQ(held->Get()->GetProductInfo()->GetVendor(), "Test Vendor");
    held->Release();
}

TEST(AudioPluginPropertyValueTest, InterfacesAnswerGUIDByGUID) {
    CTestValue value;
    struct SCase {
        const char* guid;
        const void* expected;
    };
    // The answers are untyped pointers, so each expected address is cast to the exact interface
    // first; with several bases these addresses can differ within one object. The plug-in's own
    // GUID answers null here because nothing is loaded yet, and a null GUID is accepted and
    // answers null.
    const SCase cases[] = {
        {"{5E522DDD-C426-466f-ACBD-6CBAA35C2FE6}", static_cast<CAudioPluginPropertyValue*>(&value)},
        {"{1CB9A905-C305-400d-8779-1D74B17255AB}",
         static_cast<PluginHost::IAudioPluginPropertyValue*>(&value)},
        {"{8A9E5CCD-CA2F-4624-9AB6-BFC70768FEBE}", static_cast<DSP::IAudioInit*>(&value)},
        {"{E00CA5A9-58FA-4e78-B724-556D1F9F9E2D}",
         static_cast<Plugin::IPreferencesConnect*>(&value)},
        {"{0C7CC0AC-17AF-464C-B487-4463DAC47516}", static_cast<Plugin::IMetadataConnect*>(&value)},
        {"{E900AD5C-B0A3-480f-A963-328411029EE6}", nullptr},
        {"{9CBE95AB-0FFA-4D53-BDC3-E36467C9CCC0}", &value.GetIOMap()},
        {"{CCD5643C-6A94-401C-97AB-8FDC61E96F56}",
         static_cast<Plugin::IAudioProcessingOptions*>(&value)},
        {"{00000000-0000-0000-0000-000000000000}", nullptr},
        {nullptr, nullptr},
    };
    for (const SCase& test : cases) {
        const char* what = test.guid ? test.guid : "null";
        EXPECT_EQ(value.GetInterface(test.guid), test.expected) << what;
        EXPECT_EQ(std::as_const(value).GetConstInterface(test.guid), test.expected) << what;
    }
    value.Load();
    // The same GUID that gave null above now leads to the hosted plug-in instead of to the value.
    EXPECT_EQ(value.GetInterface("{E900AD5C-B0A3-480f-A963-328411029EE6}"),
              static_cast<Plugin::IAudioPlugin*>(&value.Loaded()));
}

TEST(AudioPluginPropertyValueTest, SettingsRoundTripAndMissingKeysFollowTheStream) {
    // Every setting is moved off its default, so a key that was not written or not read would show
    // up as a default in the copy.
    CTestValue original;
    CProcessorIOMap map;
    map.SetOutputsCount(1);
    map.SetOutputChannel(0, 3);
    original.SetIOMap(map);
    original.SetOversampling(4.0, 2);
    original.SetInfiniteTail(true);
    original.SetLatency(64);
    Serialization::CMemDataObject stored;
    EXPECT_TRUE(original.Serialize(stored));

    CTestValue read;
    // True reports a change that needs a reload, here from the default ratio 1.0 to 4.0. Reading
    // works without any plug-in loaded.
    EXPECT_TRUE(read.ReadSettings(stored));
    EXPECT_TRUE(read.GetIOMap() == map);
    EXPECT_EQ(read.GetOversamplingRatio(), 4.0);
    EXPECT_EQ(read.GetOversamplingQuality(), 2);
    EXPECT_TRUE(read.IsInfiniteTail());
    EXPECT_EQ(read.GetLatency(), 64);
    // Reading the same again changes nothing that needs a reload.
    EXPECT_FALSE(read.ReadSettings(stored));

    // An absent key has two meanings. An incremental stream leaves the current latency of 64
    // alone, while a complete stream takes the absence as the default, -1.
    stored.RemoveValue("latency");
    read.ReadSettings(Testing::CIncrementalView(stored));
    EXPECT_EQ(read.GetLatency(), 64);
    read.ReadSettings(stored);
    EXPECT_EQ(read.GetLatency(), -1);

    // A complete stream without any key brings every default back.
    Serialization::CMemDataObject empty;
    // Going back from ratio 4.0 to 1.0 needs a reload again, hence true.
    EXPECT_TRUE(read.ReadSettings(empty));
    EXPECT_TRUE(read.GetIOMap() == CProcessorIOMap());
    EXPECT_EQ(read.GetOversamplingRatio(), 1.0);
    EXPECT_EQ(read.GetOversamplingQuality(), 1);
    EXPECT_FALSE(read.IsInfiniteTail());
}

TEST(AudioPluginPropertyValueTest, OutOfRangeSettingsReadAsDefaults) {
    struct SCase {
        const char* what;
        double ratio;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Both ends of the range 1 to 16 are valid, so 16 is kept as it is. A value outside falls back
    // to 1.0 and is not moved to the nearest limit: 17 gives 1, not 16.
    const SCase cases[] = {
        {"not a number", nan, 1.0}, {"infinite", infinity, 1.0}, {"below 1", 0.5, 1.0},
        {"negative", -2.0, 1.0},    {"above 16", 17.0, 1.0},     {"16", 16.0, 16.0},
    };
    for (const SCase& test : cases) {
        CTestValue value;
        Serialization::CMemDataObject stored;
        // Writes a complete valid record first; the writes below then replace single keys, so the
        // bad values stand among good ones.
        value.Serialize(stored);
        stored.WriteDouble("oversamplingRatio", test.ratio);
        stored.WriteInt("latency", -7);
        // An input count below -1 in the stored map.
        struct SBadMap : Serialization::ISerialize {
            bool Serialize(Serialization::IWriteDataStream& stream) const override {
                stream.WriteInt("inputsCount", -3);
                return stream.WriteInt("outputsCount", -1);
            }
        };
        stored.WriteObject("ioMap", SBadMap());
        value.ReadSettings(stored);
        EXPECT_EQ(value.GetOversamplingRatio(), test.expected) << test.what;
        EXPECT_EQ(value.GetLatency(), -1) << test.what;
        EXPECT_TRUE(value.GetIOMap() == CProcessorIOMap()) << test.what;
    }
}

TEST(AudioPluginPropertyValueTest, MutatedSettingsReadWithinRange) {
    CTestValue original;
    CProcessorIOMap map;
    map.SetInputsCount(2);
    map.SetOutputsCount(3);
    map.SetOutputChannel(1, 7);
    original.SetIOMap(map);
    original.SetOversampling(2.0, 0);
    original.SetLatency(12);
    Testing::ForEachMutatedRecord(
        original, "v", 3, Testing::CFuzzBudget(500, std::chrono::milliseconds(1000)),
        [](const Serialization::IReadDataStream& record, const std::string& text) {
            // A new value for each record keeps one mutation from affecting the next. It is loaded
            // and initialised before reading, so the settings meet a running plug-in.
            CTestValue read;
            read.Load();
            read.Init(MakeRecord(2, 2));
            read.ReadSettings(record);
            const double ratio = read.GetOversamplingRatio();
            // Written as two comparisons that must hold, so a ratio that is not a number fails
            // here too. A failed ASSERT leaves only this callback, not the whole test.
            ASSERT_TRUE(ratio >= 1.0 && ratio <= 16.0) << text;
            ASSERT_GE(read.GetLatency(), -1) << text;
            const CProcessorIOMap& readMap = read.GetIOMap();
            ASSERT_GE(readMap.GetInputsCount(), -1) << text;
            ASSERT_LE(readMap.GetOutputsCount(), CProcessorIOMap::kMaxChannels) << text;
            // The settings as read drive the plug-in without harm.
            read.InitPlugin(false);
            const auto& init = read.Processor().GetInits().back().settings;
            ASSERT_GE(init.inputChannels, -1) << text;
            // The map may ask for as many as kMaxChannels outputs, but the test plug-in has four,
            // so a larger count must have been cut before it reached the processor.
            ASSERT_LE(init.outputChannels, 4) << text;
        });
}
