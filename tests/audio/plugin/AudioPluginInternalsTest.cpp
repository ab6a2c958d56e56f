#include "audio/plugin/AudioPluginInternals.h"
#include "audio/dsp/AudioInit.h"
#include "audio/dsp/ConnectInterfaces.h"
#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/filter/TestFilter.h"
#include "audio/plugin/PluginStateDocument.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "datamodel/capture/CustomPropertyDelayLoadHandler.h"
#include "datamodel/capture/MTSharedMetadata.h"
#include "datamodel/capture/MetadataItems.h"
#include "datamodel/capture/TestValues.h"
#include "datamodel/info/ParamValueToText.h"
#include "support/PluginEditorDouble.h"
#include "support/WindowMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Tovik;
using namespace Tovik::Audio::Plugin;

namespace {

// The test filter, counting its deletions.
class CCountedFilter : public Testing::CTestFilter {
public:
    CCountedFilter(int params, int strings, int* deletions, int properties = 0,
                   bool referenceProperties = false)
        : CTestFilter(2, 2, params)
        , m_deletions(deletions) {
        InputPropertiesInfo().SetSize(properties, false);
        if (referenceProperties) {
            // A stored property value reads into the one the property holds.
            DataModel::Objects::CMTSharedMetadata metadata;
            metadata.AddParam("is_reference",
                              DataModel::Objects::CParamInfo(0, 0, 1, 1, "Reference"));
            for (int i = 0; i < properties; ++i)
                InputPropertiesInfo()[i].SetObjectsFactory(&metadata);
        }
        InputStringsInfo().SetSize(strings, false);
        for (int i = 0; i < strings; ++i)
            InputStringsInfo()[i] = DataModel::Objects::CStringInfo("Text", nullptr, "start");
    }
    ~CCountedFilter() override { ++*m_deletions; }

private:
    int* m_deletions;
};

// A property value that counts the disconnections of its copies from their metadata.
class CConnectedProperty : public Testing::CNumberProperty, public Audio::Plugin::IMetadataConnect {
public:
    using CNumberProperty::CNumberProperty;
    CConnectedProperty(const CConnectedProperty& other)
        : CNumberProperty(other)
        , IMetadataConnect() {}
    void* GetInterface(const char* guid) override {
        if (guid && std::string_view(guid) == Runtime::TTypeInfoTraits<IMetadataConnect>::GUID)
            return static_cast<IMetadataConnect*>(this);
        return CNumberProperty::GetInterface(guid);
    }
    IDynamicPropertyValue* Clone() const override { return new CConnectedProperty(*this); }
    void ConnectMetadata(Runtime::INamedObjectsFactory&) override {}
    void DisconnectMetadata() override { ++s_disconnected; }
    static inline int s_disconnected = 0;
};

// A property value that takes the audio settings it is given (copies keep them).
class CSettingsProperty : public Testing::CNumberProperty, public Audio::DSP::IAudioInit {
public:
    using CNumberProperty::CNumberProperty;
    CSettingsProperty(const CSettingsProperty& other)
        : CNumberProperty(other)
        , IAudioInit()
        , sampleRate(other.sampleRate) {}
    void* GetInterface(const char* guid) override {
        if (guid &&
            std::string_view(guid) == Runtime::TTypeInfoTraits<Audio::DSP::IAudioInit>::GUID)
            return static_cast<Audio::DSP::IAudioInit*>(this);
        return CNumberProperty::GetInterface(guid);
    }
    IDynamicPropertyValue* Clone() const override { return new CSettingsProperty(*this); }
    void Init(const Audio::DSP::CAudioSettingsRecord& settings) override {
        sampleRate = settings.sampleRate;
    }
    double sampleRate = 0.0;
};

// A property value whose content finishes loading later: the listener registered last is the
// one that hears of it.
class CDelayedProperty : public Testing::CNumberProperty,
                         public DataModel::Objects::IDynamicPropertyValueDelayLoader {
public:
    using CNumberProperty::CNumberProperty;
    CDelayedProperty(const CDelayedProperty& other)
        : CNumberProperty(other)
        , IDynamicPropertyValueDelayLoader() {}
    void* GetInterface(const char* guid) override {
        if (guid && std::string_view(guid) == IDynamicPropertyValueDelayLoader::InterfaceGUID)
            return static_cast<IDynamicPropertyValueDelayLoader*>(this);
        return CNumberProperty::GetInterface(guid);
    }
    IDynamicPropertyValue* Clone() const override { return new CDelayedProperty(*this); }
    Core::IDestroy* Listen(Core::TIArgCommand<IDynamicPropertyValue*>* listener) override {
        s_listener = listener;
        struct CRegistration : Core::IDestroy {
            ~CRegistration() override { s_listener = nullptr; }
        };
        return new CRegistration();
    }
    static inline Core::TIArgCommand<IDynamicPropertyValue*>* s_listener = nullptr;
};

struct SCountedInstance {
    explicit SCountedInstance(int params = 2, int strings = 0, const char* hostName = "AAX",
                              AudioPluginOptions options = {}, int properties = 0,
                              bool referenceProperties = false) {
        AudioPluginDescription description;
        description.filter =
            new CCountedFilter(params, strings, &deletions, properties, referenceProperties);
        description.options = options;
        internals = std::make_unique<CAudioPluginInternalsBase>(description, hostName, nullptr);
    }
    // Connected with host parameters and initialised, as the host adapter leaves an instance.
    void ConnectAndInit(double sampleRate, int maxBlockSize) {
        hostParams = std::make_unique<CAudioPluginInternalsBase::PrivateOutputParams>(
            internals->GetParamsInfo());
        internals->Connect(hostParams.get(), nullptr, nullptr, nullptr);
        Audio::DSP::CAudioInitSettings settings;
        settings.maxBlockSize = maxBlockSize;
        internals->Init(sampleRate, settings);
    }

    int deletions = 0;
    // The host's parameters outlive the instance.
    std::unique_ptr<CAudioPluginInternalsBase::PrivateOutputParams> hostParams;
    std::unique_ptr<CAudioPluginInternalsBase> internals;
};

std::string Text(const DataModel::Objects::IConstParamInfo& info, double value) {
    char* text = nullptr;
    info.GetValueToText()->ValueToText(value, text);
    std::string result = text ? text : "";
    delete[] text;
    return result;
}

// The value of a description's "locked" metadata; -1 without it.
double Locked(const DataModel::IConstObjectInfo& info) {
    double value = -1;
    DataModel::ReadMetadataNumber(info.GetObjectsFactory(), "locked", value);
    return value;
}

} // namespace

TEST(AudioPluginInternals, TheMasterBypassIsLockedAndTheMIDISettingsAreNot) {
    SCountedInstance instance(1);
    EXPECT_EQ(Locked(*instance.internals->GetParamsInfo().GetItem(0)), 1.0);
    EXPECT_EQ(Locked(instance.internals->GetMIDIControllerInfo()), 0.0);
    EXPECT_STREQ(instance.internals->GetMIDIControllerInfo().GetName(), "MIDIController");
}

TEST(AudioPluginInternals, TheMasterBypassComesBeforeTheFilterParameters) {
    for (int params : {0, 3}) {
        SCountedInstance instance(params);
        const auto& infos = instance.internals->GetParamsInfo();
        ASSERT_EQ(infos.GetCount(), params + 1);
        const auto& bypass = *infos.GetItem(0);
        EXPECT_STREQ(bypass.GetName(), "Bypass");
        EXPECT_EQ(bypass.GetType(), 0);
        EXPECT_EQ(bypass.GetMin(), 0.0);
        EXPECT_EQ(bypass.GetMax(), 1.0);
        EXPECT_EQ(bypass.GetDefault(), 0.0);
        EXPECT_EQ(Text(bypass, 0.0), "Off");
        EXPECT_EQ(Text(bypass, 1.0), "On");
        const auto& filterInfos = instance.internals->GetFilter()->GetInputParamsInfo();
        for (int i = 0; i < params; ++i)
            EXPECT_EQ(infos.GetItem(i + 1), filterInfos.GetItem(i));
    }
}

TEST(AudioPluginInternals, TheHostNameKeepsRoomForItsTerminator) {
    const std::string longName(300, 'h');
    const std::string fullName(255, 'x');
    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {{"AAX", "AAX"},
                 {nullptr, ""},
                 {longName.c_str(), std::string(255, 'h')},
                 {fullName.c_str(), fullName}};
    for (const auto& c : cases) {
        CGUIConnections connections;
        connections.SetHostName(c.name);
        EXPECT_EQ(connections.GetHostName(), c.expected);
    }
    SCountedInstance instance(1, 0, longName.c_str());
    EXPECT_EQ(std::string(instance.internals->GetGUIConnections().GetHostName()).size(), 255u);
}

TEST(AudioPluginInternals, TheEditorTableFollowsTheOptions) {
    AudioPluginOptions options;
    options.ioConfigurationSelectable = true;
    SCountedInstance selectable(1, 0, "AAX", options);
    SCountedInstance plain(1);
    const auto& table = plain.internals->GetGUIConnections().GetTable();
    EXPECT_EQ(table.ioConfigurationParam, nullptr);
    EXPECT_EQ(table.cpuLoad, nullptr);
    EXPECT_EQ(table.packageInfo, nullptr);
    EXPECT_EQ(table.connectNotify, plain.internals.get());
    EXPECT_EQ(table.inputStrings, &plain.internals->GetInputStrings());
    EXPECT_NE(selectable.internals->GetGUIConnections().GetTable().ioConfigurationParam, nullptr);
    EXPECT_STREQ(plain.internals->GetProductInfo()->GetName(), "Test Filter");
}

// The host adapter's engine control reaches the table as the processing status and the CPU
// meter follows its flag; a copy takes every entry, and assigning null empties it again.
TEST(AudioPluginInternals, TheProcessingStatusAndTheCpuMeterReachTheTableAndItsCopies) {
    Testing::CEngineDouble engine;
    AudioPluginDescription description;
    description.filter = new Testing::CTestFilter(2, 2, 1);
    description.processingStatus = &engine;
    description.options.hasCpuMeter = true;
    description.options.undoHistorySize = 7;
    CAudioPluginInternalsBase internals(description, "AAX", nullptr);
    const CGUIConnections& connections = internals.GetGUIConnections();
    EXPECT_EQ(connections.GetTable().processingStatus, &engine);
    EXPECT_EQ(connections.GetTable().cpuLoad, static_cast<ICpuMeter*>(&internals));

    CGUIConnections copy;
    copy.Assign(&connections);
    EXPECT_EQ(copy.GetTable().processingStatus, &engine);
    EXPECT_EQ(copy.GetTable().cpuLoad, connections.GetTable().cpuLoad);
    EXPECT_EQ(copy.GetTable().model, connections.GetTable().model);
    EXPECT_EQ(copy.GetTable().guiSettings.undoHistorySize, 7);
    EXPECT_TRUE(copy.GetTable().guiSettings.editorOption3);
    EXPECT_STREQ(copy.GetHostName(), "AAX");

    copy.Assign(nullptr);
    const PluginGUITable& empty = copy.GetTable();
    EXPECT_EQ(empty.productInfo, nullptr);
    EXPECT_EQ(empty.model, nullptr);
    EXPECT_EQ(empty.midiController, nullptr);
    EXPECT_EQ(empty.editorTickCommand, nullptr);
    EXPECT_EQ(empty.processingStatus, nullptr);
    EXPECT_EQ(empty.connectNotify, nullptr);
    EXPECT_EQ(empty.cpuLoad, nullptr);
    EXPECT_EQ(empty.guiSettings.undoHistorySize, 128);
    EXPECT_FALSE(empty.guiSettings.hasCpuMeter);
    EXPECT_STREQ(copy.GetHostName(), "");
    internals.Shutdown();
}

// Connections that reach no instance, new or emptied, hold the empty record's switches (true,
// false, true, false, false), where a product's options start from (true, true, true, false,
// false).
TEST(AudioPluginInternals, EmptyConnectionsHoldTheEmptyRecordsEditorSwitches) {
    SCountedInstance instance(1);
    CGUIConnections emptied;
    emptied.Assign(&instance.internals->GetGUIConnections());
    emptied.Assign(nullptr);
    const CGUIConnections fresh;
    for (const CGUIConnections* connections : {&fresh, &std::as_const(emptied)}) {
        const AudioPluginOptions& settings = connections->GetTable().guiSettings;
        EXPECT_EQ((std::vector<bool>{settings.editorOption2, settings.editorOption3,
                                     settings.editorOption4, settings.editorOption5,
                                     settings.editorOption6}),
                  (std::vector<bool>{true, false, true, false, false}));
    }
    EXPECT_TRUE(AudioPluginOptions().editorOption3);
}

// A copy keeps at most 255 characters of the source's format name and none of a null one,
// whatever it held before.
TEST(AudioPluginInternals, ACopyOfTheConnectionsLimitsTheFormatName) {
    struct CSource : IPluginGUIConnections {
        const PluginGUITable& GetTable() const override { return table; }
        const char* GetHostName() const override { return name; }
        PluginGUITable table;
        const char* name = nullptr;
    };
    const std::string longName(300, 'f');
    const std::pair<const char*, std::string> cases[] = {
        {longName.c_str(), std::string(255, 'f')}, {nullptr, ""}, {"App", "App"}};
    for (const auto& [name, expected] : cases) {
        CSource source;
        source.name = name;
        CGUIConnections copy;
        copy.SetHostName("before");
        copy.Assign(&source);
        EXPECT_EQ(copy.GetHostName(), expected);
    }
}

TEST(AudioPluginInternals, ShutdownIsIdempotentAndTheFilterIsDeletedOnce) {
    SCountedInstance instance(1, 1);
    instance.internals->Shutdown();
    EXPECT_TRUE(instance.internals->IsShutDown());
    EXPECT_EQ(instance.deletions, 1);
    instance.internals->Shutdown();
    instance.internals.reset();
    EXPECT_EQ(instance.deletions, 1);

    SCountedInstance neverShutDown(1);
    neverShutDown.internals.reset();
    EXPECT_EQ(neverShutDown.deletions, 1);
}

// With custom properties on the main thread, the periodic release leaves their values alone
// until the editor's first tick binds the main-thread invoker, then frees them through it.
TEST(AudioPluginInternals, TheCustomPropertiesReleaseGoesThroughTheMainThread) {
    AudioPluginOptions options;
    options.customPropertiesOnMainThread = true;
    SCountedInstance instance(1, 0, "AAX", options, 1);
    auto& internals = *instance.internals;
    auto& element = internals.GetInputProperties().GetElement(0);
    element.SetValue(Testing::CNumberProperty(1));
    // A reader held the value while it was replaced: it waits for a release.
    auto* held = element.GetCurrentItem();
    held->AddRef();
    element.SetValue(Testing::CNumberProperty(2));
    held->Release();
    const int superseded = element.GetSupersededCount();
    ASSERT_GT(superseded, 0);
    auto releaseOnTheLoop = [&] {
        std::thread([&] { internals.CollectGarbage(); }).join();
    };
    releaseOnTheLoop();
    EXPECT_EQ(element.GetSupersededCount(), superseded);

    internals.GetEditorTickCommand().Execute();
    releaseOnTheLoop();
    // This thread ticked: with a window-based invoker, the release runs as it serves its queue.
    for (int wait = 0; wait < 200 && element.GetSupersededCount() > 0; ++wait) {
        Tests::DispatchPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(element.GetSupersededCount(), 0);
    internals.Shutdown();
}

// A property value read from a state that finishes loading later reaches its property when it
// does; after shutdown it no longer listens.
TEST(AudioPluginInternals, AStateValueThatLoadsLaterReachesItsProperty) {
    SCountedInstance instance(1, 0, "AAX", {}, 1, true);
    auto& internals = *instance.internals;
    auto& element = internals.GetInputProperties().GetElement(0);
    element.SetValue(CDelayedProperty(1));
    CPluginStateDocument document;
    ASSERT_TRUE(document.Parse(
        (std::string("<Preset version=\"4\"><inputCustomProperties count=\"1\"><obj0 "
                     "isNull=\"0\" type=\"") +
         Testing::CNumberProperty::ClassGUID +
         "\"><content/></obj0></inputCustomProperties></Preset>")
            .c_str()));
    internals.DeSerialize(document);
    ASSERT_NE(CDelayedProperty::s_listener, nullptr);

    CDelayedProperty::s_listener->Execute(new Testing::CNumberProperty(7));
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> value(element.GetValue());
    EXPECT_TRUE(value->IsEqual(Testing::CNumberProperty(7)));

    element.SetValue(CDelayedProperty(2));
    internals.DeSerialize(document);
    ASSERT_NE(CDelayedProperty::s_listener, nullptr);
    internals.Shutdown();
    EXPECT_EQ(CDelayedProperty::s_listener, nullptr);
}

// Without a filter (shut down) the product information is the process-wide empty one.
TEST(AudioPluginInternals, AShutDownInstanceDescribesAnEmptyProduct) {
    SCountedInstance instance(1);
    instance.internals->Shutdown();
    const auto* info = instance.internals->GetProductInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCategory(), 13);
    EXPECT_STREQ(info->GetName(), "");
}

// Every value an input custom property makes for itself meets the audio settings of that moment
// (the initialiser the instance installs on each property), and the editor's table hands out
// initialisers that do the same for the values it makes.
TEST(AudioPluginInternals, NewCustomPropertyValuesMeetTheAudioSettings) {
    SCountedInstance instance(1, 0, "AAX", {}, 1);
    auto& internals = *instance.internals;
    instance.ConnectAndInit(44100.0, 256);

    auto& element = internals.GetInputProperties().GetElement(0);
    element.SetValue(CSettingsProperty(2));
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> value(element.GetValue());
    EXPECT_EQ(dynamic_cast<CSettingsProperty&>(*value).sampleRate, 44100.0);

    auto* factory =
        internals.GetGUIConnections(instance.hostParams.get()).GetTable().customPropertyInitFactory;
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<DataModel::Objects::ICustomPropertyInit> init(
        factory->CreateCustomPropertyInit(element.GetInfo().GetDefault()));
    init->Connect(&element.GetInfo());
    CSettingsProperty made(5);
    init->Execute(&made);
    EXPECT_EQ(made.sampleRate, 44100.0);
    internals.Shutdown();
}

TEST(AudioPluginInternals, OnlyAFilterWithInputObjectsGetsTheReleaseTimer) {
    SCountedInstance withoutObjects(1, 0);
    SCountedInstance withString(1, 1);
    EXPECT_FALSE(withoutObjects.internals->HasGarbageTimer());
    EXPECT_TRUE(withString.internals->HasGarbageTimer());
}

TEST(AudioPluginInternals, InstancesShareOneMessageLoopThread) {
    using Loop = Core::TSingletonInstance<System::CMessageLoopThread, CAudioPluginInternalsBase,
                                          System::CCriticalSection>;
    const int before = Loop::GetHoldersCount();
    auto first = std::make_unique<SCountedInstance>(1);
    auto second = std::make_unique<SCountedInstance>(1);
    EXPECT_EQ(Loop::GetHoldersCount(), before + 2);
    first.reset();
    EXPECT_EQ(Loop::GetHoldersCount(), before + 1);
    second.reset();
    EXPECT_EQ(Loop::GetHoldersCount(), before);
}

TEST(AudioPluginInternals, StateChangesOfInputsReachTheHostUntilShutdown) {
    SCountedInstance instance(1, 1);
    Testing::CListener changes(instance.internals->GetStateChangedEvent());
    instance.internals->GetInputStrings().GetElement(0).SetValue("changed");
    EXPECT_EQ(changes.GetCount(), 1);
    instance.internals->Shutdown();
    instance.internals->GetInputStrings().GetElement(0).SetValue("after");
    EXPECT_EQ(changes.GetCount(), 1);
}

TEST(AudioPluginInternals, ShutdownDisconnectsPropertyValuesAndRestoresTheirDefaults) {
    SCountedInstance instance(1, 0, "AAX", {}, 1);
    auto& element = instance.internals->GetInputProperties().GetElement(0);
    element.SetValue(CConnectedProperty(3));
    // A reader keeps the value past the next store: it is disconnected too.
    auto* held = element.GetCurrentItem();
    held->AddRef();
    element.SetValue(CConnectedProperty(4));
    const int before = CConnectedProperty::s_disconnected;
    instance.internals->Shutdown();
    EXPECT_EQ(CConnectedProperty::s_disconnected, before + 2);
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> value(element.GetValue());
    EXPECT_TRUE(value->IsEqual(element.GetInfo().GetDefault()));
    held->Release();
}

// Runs under ThreadSanitizer too: the instance connected and initialised as the host adapter
// leaves it; an editor thread writes inputs, ticks and reports its connection while the shared
// loop runs its timers, and goes on doing so while the main thread shuts the instance down.
TEST(AudioPluginInternalsConcurrency, ShutdownWhileTheEditorAndTheTimersRun) {
    SCountedInstance instance(1, 1);
    auto& internals = *instance.internals;
    instance.ConnectAndInit(48000.0, 512);

    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread editor([&] {
        for (int i = 0; !stop.load(); ++i) {
            internals.GetEditorTickCommand().Execute();
            internals.GetInputStrings().GetElement(0).SetValue(i % 2 ? "a" : "b");
            internals.SetConnected(i % 2 == 0);
            // The thread that ticked serves its queue, as an editor's thread does: a window-based
            // invoker's jobs run here, and its window closes here after the shutdown.
            Tests::DispatchPendingMessages();
            ++rounds;
        }
    });
    for (int i = 0; i < 10; ++i) {
        internals.CollectGarbage();
        (void)internals.IsEditorConnected();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const int before = rounds.load();
    internals.Shutdown();
    // The editor still runs after the shutdown: what it touches stays valid.
    while (rounds.load() < before + 100)
        std::this_thread::yield();
    stop = true;
    editor.join();
    EXPECT_EQ(internals.GetMainThreadInvoker(), nullptr);
    internals.CollectGarbage();
    EXPECT_EQ(internals.GetInputStrings().GetElement(0).GetSupersededCount(), 0);
}
