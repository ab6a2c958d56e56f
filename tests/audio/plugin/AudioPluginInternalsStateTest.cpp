/*
 * Tests how a plug-in instance writes its state, reads it back and keeps it consistent with
 * presets, undo history, MIDI assignments, model and editor. Instance is the harness: it builds
 * the internals from a description, creates the host's parameters from the internals' own list and
 * connects the two. Its Write and Read pass the state through a document in the host, preset or
 * init context. The doubles for filter, paths, statics and editor supply known values or record
 * calls. Several tests register process-wide objects, which they put back before they end, and the
 * tests that compare preset indices rely on the files being written before the instance is built.
 */
#include "DocumentTextSupport.h"
#include "ModelDocumentsDouble.h"
#include "audio/dsp/filter/TestFilter.h"
#include "audio/plugin/AudioPluginConfig.h"
#include "audio/plugin/AudioPluginCoreWrapper.h"
#include "audio/plugin/AudioPluginInternals.h"
#include "audio/plugin/PluginStateDocument.h"
#include "core/files/TempFolder.h"
#include "core/log/MemMessageLog.h"
#include "datamodel/capture/DataModelPersistencyPolicy.h"
#include "datamodel/capture/MTSharedMetadata.h"
#include "datamodel/capture/MetadataItems.h"
#include "datamodel/capture/TestValues.h"
#include "datamodel/capture/persistence/ValueMetadata.h"
#include "math/functions/ConstantFunction.h"
#include "support/FunctionCommand.h"
#include "support/PluginEditorDouble.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::Audio::Plugin;
using Tovik::Testing::DocumentText;
using Tovik::Testing::FileText;
using Tovik::Testing::TakeText;
using Tovik::Tests::CTempFolder;

namespace {

// The filter's internal DSP state: one number.
class CNumberState : public virtual Serialization::ISerializable {
public:
    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        return stream.WriteInt("n", number);
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        // The number is cleared before reading, so a document without the entry leaves 0 rather
        // than the old value. The test of the DSP state property relies on this.
        number = 0;
        return stream.ReadInt("n", number);
    }
    int number = 0;
};

// Two parameters ("Gain", "P"), a string, a curve and a custom property; a DSP state when asked;
// parameter "P" locked when asked.
class CStateFilter : public Testing::CTestFilter {
public:
    CStateFilter(bool withState, bool lockedParam, bool selfPlugin)
        : CTestFilter(2, 2, 2)
        , m_withState(withState) {
        InputStringsInfo().SetSize(1, false);
        InputStringsInfo()[0] = DataModel::Objects::CStringInfo("Text", nullptr, "start");
        InputCurvesInfo().SetSize(1, false);
        InputCurvesInfo()[0] = DataModel::Objects::CCurveInfo("Curve");
        // The default curve is the constant 1, which the tests recognize as an unedited or reset
        // curve.
        InputCurvesInfo()[0].SetDefault(Math::CConstantFunction(1.0));
        InputPropertiesInfo().SetSize(1, false);
        if (selfPlugin) {
            DataModel::Objects::CMTSharedMetadata metadata;
            metadata.AddParam("self_plugin", DataModel::Objects::CParamInfo(0, 0, 1, 1, "Self"));
            InputPropertiesInfo()[0].SetObjectsFactory(&metadata);
        }
        if (lockedParam) {
            DataModel::Objects::CMTSharedMetadata metadata;
            // The filter's index 1 is the host's parameter 2, because the master bypass stands in
            // front of the filter's own parameters.
            metadata.AddLockedParam(true);
            InputParamsInfo()[1].SetObjectsFactory(&metadata);
        }
    }
    Serialization::ISerializable* GetInternalDSPState() override {
        // A null result tells the instance that the filter has no state to store, and the instance
        // then offers no property for it either.
        if (!m_withState)
            return nullptr;
        return &state;
    }
    CNumberState state;

private:
    bool m_withState;
};

class CPaths : public IAudioPluginDataPath {
public:
    CPaths(std::string factory, std::string user)
        : m_factory(std::move(factory))
        , m_user(std::move(user)) {}
    // Absent unless a test writes it.
    const char* GetModelFilePath() const override {
        // The path is kept in a member because the caller receives a bare pointer, which would
        // dangle if the string were local.
        m_model = m_user + "model.model";
        return m_model.c_str();
    }
    const char* GetSharedModelFilePath() const override { return ""; }
    const char* GetGlobalModelFilePath() const override { return ""; }
    const char* GetManualFilePath() const override { return ""; }
    const char* GetAboutFilePath() const override { return ""; }
    const char* GetDefaultSkinFilePath() const override { return ""; }
    const char* GetDataFolder() const override { return ""; }
    const char* GetFactoryPresetsFolder() const override { return m_factory.c_str(); }
    const char* GetFactorySkinsFolder() const override { return ""; }
    const char* GetLegalFolder() const override { return ""; }
    const char* GetGlobalSettingsFilePath() const override { return ""; }
    const char* GetUserDataFolder() const override { return ""; }
    const char* GetUserDocumentsFolder() const override { return ""; }
    const char* GetUserPresetsFolder() const override { return m_user.c_str(); }
    const char* GetUserSkinsFolder() const override { return ""; }
    const char* GetProductIdentifier() const override { return ""; }

private:
    std::string m_factory;
    std::string m_user;
    mutable std::string m_model;
};

class CStatics : public IStaticSettings {
public:
    // The separators are added here because CPaths appends file names directly to its folders.
    CStatics(const std::string& factory, const std::string& user)
        : m_paths(factory + "/", user + "/") {}
    // The descriptions are not passed on; the tests here need the settings for their refresh rate
    // and as a dependency of the instance.
    void InitDefaultSettings(const IConstParamsInfo&, const IConstParamsInfo&) override {}
    IAudioPluginDefaultSettings& GetDefaultSettings() override { return m_settings; }
    IAudioPluginDataPath& GetDataPath() override { return m_paths; }

private:
    CPaths m_paths;
    // The settings take the address of the paths, so the paths are declared first and destroyed
    // last.
    CAudioPluginDefaultSettings m_settings{&m_paths};
};

// The host's parameters over the instance's list, one live parameter per description.
using CPrivateOutputParams = CAudioPluginInternalsBase::PrivateOutputParams;

// Missing parent folders are created, so a bank such as "A/1.preset" needs no preparation. The
// default text is a valid document without entries, and loading it sends the parameters back to
// their defaults.
void WriteFile(const std::string& path, const std::string& text = "<Preset version=\"4\"/>") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// An editor that logs what the instance tells it. Each connection call reads through the
// connections given and through the ones it held until then, so a model not loaded yet, or a
// member the instance let go already (AddressSanitizer), shows. Its settings are one number.
class CRecordingEditor : public Testing::CPluginEditorDouble {
public:
    ~CRecordingEditor() override { ++s_deleted; }
    void SetGUIConnections(const IPluginGUIConnections* connections) override {
        std::string entry = connections ? std::string("connect ") + connections->GetHostName()
                                        : std::string("disconnect");
        // On a connection the new table is examined; on a disconnection it is the held one,
        // because that is where a model released too early would show.
        if (connections)
            entry += Loaded(connections->GetTable()) ? " loaded" : " unloaded";
        else if (m_held.GetTable().model)
            entry += Loaded(m_held.GetTable()) ? " loaded" : " unloaded";
        log.push_back(entry);
        // Taken over after the log entry is made, since a disconnection is judged by the
        // connections held until now.
        m_held.Assign(connections);
    }
    void BeginStateLoad() override {
        log.push_back("begin");
        // A counter rather than a flag, so that nested brackets would show: the read below is
        // accepted at a depth of exactly one.
        ++m_loading;
    }
    void EndStateLoad() override {
        log.push_back("end");
        --m_loading;
    }
    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        return stream.WriteInt("zoom", zoom);
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        log.push_back(m_loading == 1 ? "read" : "read outside the bracket");
        // A missing zoom resets to 100 when the document is complete, but keeps its value when the
        // document is incremental.
        if (!stream.ReadInt("zoom", zoom) && !stream.IsIncremental())
            zoom = 100;
        return true;
    }
    const PluginGUITable& Held() const { return m_held.GetTable(); }

    std::vector<std::string> log;
    int zoom = 100;
    // The count runs on across tests, so a test remembers it at the start and compares the
    // difference.
    static inline int s_deleted = 0;

private:
    static bool Loaded(const PluginGUITable& table) {
        // The null checks come first, as each later condition goes through the pointers before it.
        // Three parameters are the master bypass and the filter's two.
        return table.model && table.model->GetModel() && table.presetsManager &&
               table.inputParams && table.inputParams->GetCount() == 3;
    }

    CGUIConnections m_held;
    int m_loading = 0;
};

struct Instance {
    // Builds an instance that is connected and ready for use. The filter and the editor are passed
    // on as raw pointers and not deleted here; the filter pointer is kept so that tests can look
    // at its state.
    Instance(CStatics& statics, bool withState = false, AudioPluginOptions options = {},
             bool lockedParam = false, bool selfPlugin = false, IPluginGUI* editor = nullptr) {
        AudioPluginDescription description;
        filter = new CStateFilter(withState, lockedParam, selfPlugin);
        description.filter = filter;
        description.editor = editor;
        description.options = options;
        internals = std::make_unique<CAudioPluginInternalsBase>(description, "AAX", &statics);
        // The host's parameters are made from the internals' descriptions, so the internals must
        // exist before them, and the connection can only follow once both are there.
        params = std::make_unique<CPrivateOutputParams>(internals->GetParamsInfo());
        internals->Connect(params.get(), nullptr, nullptr, nullptr);
    }
    // The state as the host stores it (no context) or as a document of the given context.
    std::string Write(const char* context = nullptr) const {
        CPluginStateDocument document(context);
        EXPECT_TRUE(internals->Serialize(document));
        return DocumentText(document);
    }
    void Read(const std::string& text, const char* context = nullptr,
              bool hostControllerLocked = false) {
        CPluginStateDocument document(context);
        // The attribute belongs to the document's context and not to its text, so the same chunk
        // can be read with or without the host's lock. It has to be set before the state is read.
        if (hostControllerLocked)
            document.GetContext().SetAttribute("host_controller_locked", "true");
        // A failed assertion leaves this function alone; the calling test goes on with its next
        // line.
        ASSERT_TRUE(document.Parse(text.c_str()));
        EXPECT_TRUE(internals->DeSerialize(document));
    }
    // The editor's table (filled again with the host's parameters).
    const PluginGUITable& Table() { return internals->GetGUIConnections(params.get()).GetTable(); }
    double Param(int index) const { return params->GetItem(index)->GetValue(); }
    void SetParam(int index, double value) { params->GetItem(index)->SetValue(value); }
    std::string String() { return TakeText(internals->GetInputStrings().GetElement(0).GetValue()); }
    double Curve() {
        // The curve belongs to the caller once fetched. The tests use constant curves, so any
        // argument to Evaluate would do.
        std::unique_ptr<Math::IFunction> curve(
            internals->GetInputCurves().GetElement(0).GetValue());
        return curve->Evaluate(0.0);
    }

    CStateFilter* filter = nullptr;
    // The host's parameters outlive the instance (and the values that refer to them).
    std::unique_ptr<CPrivateOutputParams> params;
    // Declared after the parameters because members are destroyed in reverse order, so the
    // instance goes first while the parameters it refers to still exist.
    std::unique_ptr<CAudioPluginInternalsBase> internals;
};

// The hosting layer's value of a built-in plug-in, shared by its copies.
class CSelfValue : public Testing::CNumberProperty {
public:
    explicit CSelfValue(std::shared_ptr<IAudioPlugin> plugin)
        : plugin(std::move(plugin)) {}
    // A clone shares the plug-in instead of duplicating it, and equality means the same plug-in
    // object, so a copied value still compares equal to its source.
    IDynamicPropertyValue* Clone() const override { return new CSelfValue(plugin); }
    bool IsEqual(const IDynamicPropertyValue& other) const override {
        const auto* self = dynamic_cast<const CSelfValue*>(&other);
        return self && self->plugin == plugin;
    }
    std::shared_ptr<IAudioPlugin> plugin;
};

DataModel::Objects::IDynamicPropertyValue* MakeSelfValue(IAudioPlugin* plugin, void*) {
    // The shared pointer takes over the plug-in, which is deleted when the last copy of the value
    // goes.
    return new CSelfValue(std::shared_ptr<IAudioPlugin>(plugin));
}

class AudioPluginInternalsStateTest : public ::testing::Test {
protected:
    // Changes every kind of value away from its default.
    void Edit(Instance& instance) {
        // These are the master bypass and the filter's two parameters, whose defaults are 0, 1 and
        // 0.5. The values chosen differ from them, so a reset and a restore cannot be confused.
        instance.SetParam(0, 1.0);
        instance.SetParam(1, 7.5);
        instance.SetParam(2, 2.25);
        instance.internals->GetInputStrings().GetElement(0).SetValue("edited");
        instance.internals->GetInputCurves().GetElement(0).SetValue(Math::CConstantFunction(3.5));
        instance.internals->GetCycleNextPrevPresetInBank().SetValue(true);
        instance.internals->GetMIDIProgramChangeChannel().SetValue(5);
    }
    std::string Factory(const std::string& name) const { return factory.Path() + "/" + name; }
    std::string User(const std::string& name) const { return user.Path() + "/" + name; }

    CTempFolder factory;
    CTempFolder user;
    // Built from the paths of the two temporary folders, which therefore have to be declared
    // before it.
    CStatics statics{factory.Path(), user.Path()};
};

} // namespace

TEST_F(AudioPluginInternalsStateTest, TheChunkRoundTripsByteForByteIntoAFreshInstance) {
    WriteFile(User("Bank/Warm.preset"));
    Instance source(statics, true);
    source.internals->ReloadUserPresets();
    Edit(source);
    source.filter->state.number = 42;
    // Selecting the file also gives the program its name, "Warm", which the chunk is then expected
    // to carry.
    source.internals->SetCurrentPresetFilePath(User("Bank/Warm.preset").c_str());
    const std::string chunk = source.Write();

    // Entries in the document's order; the path is relative to the user presets root.
    const char* keys[] = {"version=\"4\"",
                          "progName=\"Warm\"",
                          "currentPresetFilePath=\"Bank/Warm.preset\"",
                          "currentPresetFileRoot=\"1\"",
                          "MIDIInputDefault",
                          "MIDIOutputDefault",
                          "MIDIProgramChangeChannel=\"5\"",
                          "cycleNextPrevPresetInBank=\"1\"",
                          "<inputParams",
                          "<inputStrings",
                          "<inputCurves",
                          "<inputCustomProperties",
                          "<internalDSPState n=\"42\"",
                          "<model"};
    // Each search starts at the previous match, so the loop proves the order of the entries and
    // not just their presence.
    std::size_t at = 0;
    for (const char* key : keys) {
        const std::size_t found = chunk.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " in " << chunk;
        at = found;
    }

    Instance target(statics, true);
    target.Read(chunk);
    // Comparing the whole text also covers the entries that the checks below do not look at one by
    // one.
    EXPECT_EQ(target.Write(), chunk);
    EXPECT_EQ(target.Param(0), 1.0);
    EXPECT_EQ(target.Param(1), 7.5);
    EXPECT_EQ(target.String(), "edited");
    EXPECT_EQ(target.Curve(), 3.5);
    EXPECT_EQ(target.filter->state.number, 42);
    EXPECT_EQ(TakeText(target.internals->GetProgramName()), "Warm");
    // The chunk stored a path relative to the user presets root, and the reading instance turns it
    // into a full path again. Its index is 0 because the factory folder is empty and the user
    // folder holds this one preset.
    EXPECT_EQ(TakeText(target.internals->GetCurrentPresetFilePath()), User("Bank/Warm.preset"));
    EXPECT_EQ(target.internals->GetCurrentPreset(), 0);
    EXPECT_TRUE(target.internals->GetCycleNextPrevPresetInBank().GetValue());
    EXPECT_EQ(target.internals->GetMIDIProgramChangeChannel().GetValue(), 5);
}

TEST_F(AudioPluginInternalsStateTest, ContextsSelectTheEntriesAndTheLocksHoldForPresetsOnly) {
    Instance source(statics);
    Edit(source);
    const std::string preset = source.Write(StateDocument::kPresetContext);
    const std::string init = source.Write(StateDocument::kInitContext);
    // These entries describe the instance rather than the sound, so a preset leaves them out while
    // the init document carries them.
    for (const char* key : {"progName", "currentPresetFile", "MIDIProgramChangeChannel",
                            "cycleNextPrevPresetInBank"}) {
        EXPECT_EQ(preset.find(key), std::string::npos) << key;
        EXPECT_NE(init.find(key), std::string::npos) << key;
    }

    Instance target(statics);
    // The preset has no entry for this channel, so 9 must survive it. The init document then
    // brings the source's 5.
    target.internals->GetMIDIProgramChangeChannel().SetValue(9);
    target.Read(preset, StateDocument::kPresetContext);
    EXPECT_EQ(target.Param(0), 0.0) << "the master bypass is locked against presets";
    EXPECT_EQ(target.Param(1), 7.5);
    EXPECT_EQ(target.String(), "edited");
    EXPECT_EQ(TakeText(target.internals->GetProgramName()), "Default Settings");
    EXPECT_EQ(target.internals->GetMIDIProgramChangeChannel().GetValue(), 9);

    target.Read(init, StateDocument::kInitContext);
    EXPECT_EQ(target.internals->GetMIDIProgramChangeChannel().GetValue(), 5);
    EXPECT_EQ(target.Param(0), 1.0) << "the lock holds for presets only";
    // The bypass is cleared first, so the 1.0 that follows must come from the host's chunk.
    target.SetParam(0, 0.0);
    target.Read(source.Write());
    EXPECT_EQ(target.Param(0), 1.0) << "the host chunk restores the bypass";
}

TEST_F(AudioPluginInternalsStateTest, LockedParametersAndTheHostControllerLockKeepTheirValues) {
    Instance source(statics, false, {}, true);
    Edit(source);
    const std::string preset = source.Write(StateDocument::kPresetContext);
    EXPECT_NE(preset.find("p2=\"2.25\""), std::string::npos) << "written, though not read";
    // The target has the same locked parameter, so the preset's 7.5 arrives at parameter 1 while
    // parameter 2 stays at its default of 0.5.
    Instance target(statics, false, {}, true);
    target.Read(preset, StateDocument::kPresetContext);
    EXPECT_EQ(target.Param(1), 7.5);
    EXPECT_EQ(target.Param(2), 0.5) << "the locked parameter keeps its value";
    // Unlocked by a chunk (its ".meta" record), the parameter follows presets again.
    auto paramLock = Serialization::GetLockedMetadata(
        source.filter->GetInputParamsInfo().GetItem(1)->GetObjectsFactory());
    ASSERT_TRUE(paramLock);
    // A lock is a number in the parameter's metadata, with 0 for open and 1 for closed. It is
    // changed in the source here and has to reach the target through the chunk.
    paramLock->SetValue(0.0);
    const std::string unlocked = source.Write();
    EXPECT_NE(unlocked.find("p2.meta"), std::string::npos) << unlocked;
    target.Read(unlocked);
    target.Read(preset, StateDocument::kPresetContext);
    EXPECT_EQ(target.Param(2), 2.25);

    // The host keeps the MIDI controller's lock and the navigation settings.
    auto locked = Serialization::GetLockedMetadata(
        source.internals->GetMIDIControllerInfo().GetObjectsFactory());
    ASSERT_TRUE(locked);
    locked->SetValue(1.0);
    const std::string chunk = source.Write();
    EXPECT_NE(chunk.find("MIDIController.meta"), std::string::npos) << chunk;
    // The source's setting is true, so a false that remains after the read shows that the chunk's
    // entry was held off.
    target.internals->GetCycleNextPrevPresetInBank().SetValue(false);
    target.Read(chunk, nullptr, true);
    // The start value is neither 0 nor 1, so a lookup that finds nothing cannot pass for an open
    // lock.
    double targetLocked = -1;
    DataModel::ReadMetadataNumber(target.internals->GetMIDIControllerInfo().GetObjectsFactory(),
                                  "locked", targetLocked);
    EXPECT_EQ(targetLocked, 0.0);
    EXPECT_FALSE(target.internals->GetCycleNextPrevPresetInBank().GetValue());
    // The same chunk without the host's lock is the counter-check: now both the lock and the
    // navigation setting are taken over.
    target.Read(chunk);
    DataModel::ReadMetadataNumber(target.internals->GetMIDIControllerInfo().GetObjectsFactory(),
                                  "locked", targetLocked);
    EXPECT_EQ(targetLocked, 1.0);
    EXPECT_TRUE(target.internals->GetCycleNextPrevPresetInBank().GetValue());
}

TEST_F(AudioPluginInternalsStateTest, OlderAndIncompleteDocumentsResetWhatTheyLack) {
    // A row gives a document and the expected parameter 1, string, curve and DSP number after
    // reading it. The defaults are 1.0, "start" and 1.0; a DSP number of 7 means that the state
    // was left as it was. In the row with p1="99" the value ends at 10, the top of the range, and
    // the entries beyond the known parameters do no harm.
    struct Case {
        const char* document;
        double p1;
        const char* text;
        double curve;
        int dspState;
    } cases[] = {
        // Version 2: strings and curves go back to their defaults even when present.
        {"<Preset version=\"2\"><inputParams count=\"3\" p1=\"4\"/><inputStrings count=\"1\" "
         "s0=\"kept\"/></Preset>",
         4.0, "start", 1.0, 7},
        // Version 3 never restores the DSP state.
        {"<Preset version=\"3\"><inputStrings count=\"1\" s0=\"kept\"/><internalDSPState "
         "n=\"9\"/></Preset>",
         1.0, "kept", 1.0, 7},
        // More entries than parameters, and values out of range or not numbers.
        {"<Preset version=\"4\"><inputParams count=\"9\" p1=\"99\" p2=\"x\" p7=\"1\"/>"
         "<internalDSPState n=\"9\"/></Preset>",
         10.0, "start", 1.0, 9},
        // A curve of a class nobody registered, entries of the wrong kind.
        {"<Preset version=\"4\" inputParams=\"3\"><inputCurves count=\"1\"><obj0 "
         "isNull=\"0\" type=\"{00000000-0000-0000-0000-000000000000}\"/></inputCurves>"
         "<inputStrings count=\"x\"/></Preset>",
         1.0, "start", 1.0, 7},
        // Nothing at all: every value back to its default.
        {"<Other/>", 1.0, "start", 1.0, 7},
    };
    for (const Case& c : cases) {
        Instance instance(statics, true);
        // Starting from edited values makes a reset visible: without it, 1.0 and "start" would
        // also be found if the document had been ignored altogether.
        Edit(instance);
        instance.filter->state.number = 7;
        instance.Read(c.document);
        EXPECT_EQ(instance.Param(1), c.p1) << c.document;
        EXPECT_EQ(instance.String(), c.text) << c.document;
        EXPECT_EQ(instance.Curve(), c.curve) << c.document;
        EXPECT_EQ(instance.filter->state.number, c.dspState) << c.document;
        // The loading flag must be down again even after a document that was incomplete or wrong.
        EXPECT_FALSE(instance.internals->IsLoadingState());
    }
    Instance instance(statics);
    CPluginStateDocument malformed;
    // The text breaks off inside a tag, so parsing fails. Reading the state from that document
    // still reports success.
    EXPECT_FALSE(malformed.Parse("<Preset version=\"4\"><inputParams"));
    EXPECT_TRUE(instance.internals->DeSerialize(malformed));
}

TEST_F(AudioPluginInternalsStateTest, UndoAndRedoRestoreThroughTheHistory) {
    Instance instance(statics);
    auto& history = instance.internals->GetHistory();
    EXPECT_EQ(instance.Table().historyManager, &history);
    instance.Table().midiInputDefault->SetValue(false); // the assignments travel with the state
    auto& assignment = *instance.internals->GetMIDIController().GetInputCCSettings().GetItem(1);
    // Set before the first record, so both recorded states have this curve and an undo keeps it.
    // The minimum is changed between the two records and therefore returns to 0.0.
    assignment.SetCurve(DataModel::Objects::kParamValueCurveExp);
    history.RecordState();
    instance.SetParam(1, 3.0);
    instance.internals->GetInputStrings().GetElement(0).SetValue("one");
    assignment.SetMin(0.5);
    history.RecordState();
    // Changed after the last record. The recorded states do not contain this setting, so the undo
    // must leave it on.
    instance.internals->GetCycleNextPrevPresetInBank().SetValue(true);
    history.Undo();
    EXPECT_EQ(instance.Param(1), 1.0);
    EXPECT_EQ(instance.String(), "start");
    EXPECT_EQ(assignment.GetMin(), 0.0);
    EXPECT_EQ(assignment.GetCurve(), DataModel::Objects::kParamValueCurveExp);
    EXPECT_TRUE(instance.internals->GetCycleNextPrevPresetInBank().GetValue())
        << "an incremental restore leaves what it does not mention";
    history.Redo();
    EXPECT_EQ(instance.Param(1), 3.0);
    EXPECT_EQ(instance.String(), "one");
}

TEST_F(AudioPluginInternalsStateTest, PresetsWithBanksLoadSaveAndStep) {
    for (const char* name : {"A.preset", "B.preset", "Factory Presets/Default.preset"})
        WriteFile(Factory(name));
    for (const char* name : {"A/1.preset", "A/2.preset", "B/3.preset", "Own.preset"})
        WriteFile(User(name));
    AudioPluginOptions options;
    ASSERT_EQ(options.defaultPresetMode, 2);
    // The files are in place before this, so both lists are filled from the start. Factory presets
    // take indices 0 to 2, then the user's follow: A/1 is 3, A/2 is 4, B/3 is 5 and Own is 6. The
    // user bank starts 3, 5 and 6 follow from that.
    Instance instance(statics, false, options);
    auto& manager = *instance.internals;
    EXPECT_EQ(manager.GetDefaultPresetMode(), 1) << "the factory Default lies in Factory...";
    ASSERT_EQ(manager.GetFactoryPresets().GetCount(), 3);
    ASSERT_EQ(manager.GetUserPresets().GetCount(), 4);
    EXPECT_EQ(manager.GetPresets().GetUserBankStarts(), (std::vector<int>{3, 5, 6}));
    EXPECT_EQ(manager.GetUserPresetsFolder().GetFolderCount(), 2);
    EXPECT_EQ(instance.Table().presetsManager, &manager);

    Edit(instance);
    // Saving over an existing file makes it the current preset, index 3, and stores the edited 7.5
    // in it.
    EXPECT_TRUE(manager.SavePresetFile(User("A/1.preset").c_str(), nullptr));
    EXPECT_EQ(manager.GetCurrentPreset(), 3);
    // The value is moved away from the saved one, so the 7.5 found on coming back must have been
    // read from the file.
    instance.SetParam(1, 0.0);
    manager.SelectNextPreset(); // A/2: an empty document resets the parameters
    EXPECT_EQ(manager.GetCurrentPreset(), 4);
    EXPECT_EQ(instance.Param(1), 1.0);
    manager.SelectPreviousPreset();
    EXPECT_EQ(manager.GetCurrentPreset(), 3);
    EXPECT_EQ(instance.Param(1), 7.5);
    EXPECT_EQ(TakeText(manager.GetProgramName()), "1");

    // The user's default preset: saved as "Init", then the default preset, then gone again.
    instance.SetParam(1, 6.0);
    EXPECT_TRUE(manager.SaveUserDefaultPreset());
    const std::string saved = FileText(User("Default.preset"));
    // A program name in the file shows that it was written in the init context, as a preset
    // document has none.
    EXPECT_NE(saved.find("progName"), std::string::npos) << saved;
    // Moved away from 6.0 first, so that loading has something to restore.
    instance.SetParam(1, 1.0);
    EXPECT_TRUE(manager.LoadInitPreset());
    EXPECT_EQ(instance.Param(1), 6.0);
    manager.DeleteUserDefaultPreset();
    EXPECT_FALSE(std::filesystem::exists(User("Default.preset")));
    // The list held four user presets before the default was saved, so the deleted file must have
    // left the list as well as the disk.
    EXPECT_EQ(manager.GetUserPresets().GetCount(), 4);
}

TEST_F(AudioPluginInternalsStateTest, InitPresetWithoutADefaultResetsTheInputs) {
    Instance instance(statics);
    Edit(instance);
    // Success is reported although no default preset exists: the inputs go back to their defaults,
    // and so does the master bypass, which an ordinary preset would leave alone.
    EXPECT_TRUE(instance.internals->LoadInitPreset());
    EXPECT_EQ(instance.Param(0), 0.0);
    EXPECT_EQ(instance.Param(1), 1.0);
    EXPECT_EQ(instance.Param(2), 0.5);
    EXPECT_EQ(instance.String(), "start");
    EXPECT_EQ(instance.Curve(), 1.0);
}

TEST_F(AudioPluginInternalsStateTest, ADisabledStateWritesNothing) {
    AudioPluginOptions options;
    options.stateEnabled = false;
    Instance instance(statics, false, options);
    CPluginStateDocument chunk;
    // Switching the state off is not an error. The calls report success, and the missing version
    // entry shows that the state itself was not written.
    EXPECT_TRUE(instance.internals->SerializeIfEnabled(chunk));
    EXPECT_EQ(DocumentText(chunk).find("version=\"4\""), std::string::npos);
    EXPECT_TRUE(instance.internals->SavePresetFile(User("Empty.preset").c_str(), nullptr));
    EXPECT_EQ(FileText(User("Empty.preset")).find("version=\"4\""), std::string::npos);
}

TEST_F(AudioPluginInternalsStateTest, TheDSPStatePropertyIsOfferedOnlyForAFilterWithAState) {
    Instance plain(statics);
    EXPECT_EQ(plain.Table().dspStateProperty, nullptr);
    Instance stateful(statics, true);
    ICustomPropertyFactory* factory = stateful.Table().dspStateProperty;
    // The instance acts as the factory itself, so the table's entry must point at the same object.
    ASSERT_EQ(factory, stateful.internals.get());
    stateful.filter->state.number = 5;
    // The new property belongs to the caller. Creating it reads an empty state into the filter,
    // and CNumberState clears its number before reading, so the 5 becomes 0.
    std::unique_ptr<DataModel::ICaptureCustomProperty> property(factory->CreateCustomProperty());
    ASSERT_TRUE(property);
    EXPECT_EQ(stateful.filter->state.number, 0) << "a new property sets an empty state";
}

TEST_F(AudioPluginInternalsStateTest, SelfPluginPropertiesPresentTheInstanceAndKeepIt) {
    // The hosting layer registers its maker when the library loads; it comes back afterwards.
    const SelfPluginValueMaker found = GetSelfPluginValueMaker();
    SetSelfPluginValueMaker(&MakeSelfValue);
    {
        // The connection step presents the instance.
        Instance instance(statics, false, {}, false, true);
        // The value was put in place by the connection in Instance's constructor; the test has
        // made no call of its own for it.
        auto& element = instance.internals->GetInputProperties().GetElement(0);
        std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> value(element.GetValue());
        auto* self = dynamic_cast<CSelfValue*>(value.get());
        ASSERT_NE(self, nullptr);
        IAudioPlugin& plugin = *self->plugin;
        EXPECT_EQ(plugin.GetPresetsManager(), instance.internals.get());
        // The change goes through the presented plug-in and is looked for in the host's parameter,
        // which shows that the property stands for this very instance and not for a second one.
        plugin.GetAudioProcessor()->SetBypass(true);
        EXPECT_EQ(instance.Param(0), 1.0);

        // Neither the initial preset nor an old document replaces the instance's own value.
        EXPECT_TRUE(instance.internals->LoadInitPreset());
        // A version 2 document resets other inputs to their defaults. The self value must come
        // through with the same plug-in pointer, since replacing it would cut the property off
        // from its instance.
        instance.Read("<Preset version=\"2\"/>");
        std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> after(element.GetValue());
        ASSERT_NE(dynamic_cast<CSelfValue*>(after.get()), nullptr);
        EXPECT_EQ(dynamic_cast<CSelfValue*>(after.get())->plugin.get(), &plugin);
    }
    SetSelfPluginValueMaker(nullptr);
    Instance without(statics, false, {}, false, true);
    // Without a registered maker there is nothing to build a value with, so connecting leaves the
    // property without a self value.
    without.internals->ConnectSelfPlugins();
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> value(
        without.internals->GetInputProperties().GetElement(0).GetValue());
    EXPECT_EQ(dynamic_cast<CSelfValue*>(value.get()), nullptr);
    // The maker is process-wide, so the one found at the start is put back for the tests that
    // follow.
    SetSelfPluginValueMaker(found);
}

TEST_F(AudioPluginInternalsStateTest, MIDISettingsTravelWithTheChunkUnlessTheHostLocksThem) {
    Instance source(statics);
    CMIDIController& controller = source.internals->GetMIDIController();
    const auto& table = source.Table();
    // With these switches off, the instance's own assignments are written into the chunk instead
    // of being left to the default settings.
    table.midiInputDefault->SetValue(false);
    table.midiOutputDefault->SetValue(false);
    controller.GetInputCCSettings().GetItem(1)->SetChannel(3);
    controller.GetInputCCSettings().GetItem(1)->SetNumber(74);
    controller.GetInputCCSettings().GetItem(1)->SetMIDIEnabled(true);
    controller.GetNextPresetSetting().SetNumber(20);
    controller.GetNextPresetSetting().SetMIDIEnabled(true);
    controller.SetMIDIOutForInputParamsEnabled(true);
    controller.SetMIDIOutForBankSelectEnabled(true);
    const std::string chunk = source.Write();
    const char* keys[] = {"MIDIInputDefault=\"0\"",
                          "MIDIOutputDefault=\"0\"",
                          "midiOutForInputParamsEnabled=\"1\"",
                          "<MIDIInputSettings settingCount",
                          "<MIDIOutputSettings",
                          "<MIDINextPresetSetting",
                          "<MIDIPrevBankSetting"};
    for (const char* key : keys)
        EXPECT_NE(chunk.find(key), std::string::npos) << key << " in " << chunk;
    // A preset takes the controller assignments along but not the triggers for stepping through
    // presets, which belong to the instance.
    const std::string preset = source.Write(StateDocument::kPresetContext);
    EXPECT_EQ(preset.find("MIDINextPresetSetting"), std::string::npos);
    EXPECT_NE(preset.find("MIDIInputSettings"), std::string::npos);

    Instance locked(statics);
    // With the host's lock set, the assignments, the triggers and the bank select switch of the
    // chunk are all passed over.
    locked.Read(chunk, nullptr, true);
    CMIDIController& kept = locked.internals->GetMIDIController();
    EXPECT_NE(kept.GetInputCCSettings().GetItem(1)->GetNumber(), 74);
    EXPECT_FALSE(kept.GetNextPresetSetting().IsMIDIEnabled());
    EXPECT_FALSE(kept.IsMIDIOutForBankSelectEnabled());

    Instance target(statics);
    target.Read(chunk);
    // Equal text shows that nothing of the MIDI settings is lost on the way; the checks below then
    // look at single values.
    EXPECT_EQ(target.Write(), chunk);
    CMIDIController& read = target.internals->GetMIDIController();
    EXPECT_EQ(read.GetInputCCSettings().GetItem(1)->GetNumber(), 74);
    EXPECT_EQ(read.GetInputCCSettings().GetItem(1)->GetChannel(), 3);
    EXPECT_EQ(read.GetNextPresetSetting().GetNumber(), 20);
    EXPECT_TRUE(read.IsMIDIOutForInputParamsEnabled());
    EXPECT_TRUE(read.IsMIDIOutForBankSelectEnabled());

    // A complete document without them gives default triggers and switches off.
    target.Read("<Preset version=\"4\"/>");
    EXPECT_FALSE(read.GetNextPresetSetting().IsMIDIEnabled());
    EXPECT_FALSE(read.IsMIDIOutForBankSelectEnabled());
    EXPECT_EQ(read.GetInputCCSettings().GetItem(1)->GetNumber(), 74) << "the settings stay";
}

// A state whose assignment record is of the oldest generation (no "version": "enabled", no
// "type"): the record's read reports false, and its values are kept all the same.
TEST_F(AudioPluginInternalsStateTest, AnAssignmentOfTheOldestGenerationKeepsItsValues) {
    Instance source(statics);
    // The assignments are written only when the defaults are not in use, so without this there
    // would be no record to replace.
    source.Table().midiInputDefault->SetValue(false);
    // Replaces the complete record with an old one. The pattern stops at the first closing
    // bracket, so the neighbouring records stay as they were.
    const std::string chunk = std::regex_replace(
        source.Write(), std::regex("<setting1 [^>]*/>"),
        R"(<setting1 channel="7" number="42" enabled="1" curve="Exp" min="0.5" max="2"/>)");
    // Had the pattern found nothing, the text would be unchanged and the test would not deal with
    // an old record at all.
    ASSERT_NE(chunk.find("enabled=\"1\" curve=\"Exp\""), std::string::npos) << chunk;

    Instance target(statics);
    CPluginStateDocument document(nullptr);
    ASSERT_TRUE(document.Parse(chunk.c_str()));
    // The return value is not checked here, unlike in Instance::Read, because this test is about
    // the values that remain after a record has reported false.
    target.internals->DeSerialize(document);
    const IMIDICCSetting& read =
        *target.internals->GetMIDIController().GetInputCCSettings().GetItem(1);
    EXPECT_EQ(read.GetChannel(), 7);
    EXPECT_EQ(read.GetNumber(), 42);
    EXPECT_TRUE(read.IsMIDIEnabled());
    // The old record says nothing about automation, so this is the default that an input gets.
    EXPECT_TRUE(read.IsAutomationEnabled());
    EXPECT_EQ(read.GetCurve(), DataModel::Objects::kParamValueCurveExp);
    EXPECT_EQ(read.GetMin(), 0.5);
    EXPECT_EQ(read.GetMax(), 2.0);
}

TEST_F(AudioPluginInternalsStateTest, MIDIProgramChangesSelectPresetsOfTheirBank) {
    for (const char* name : {"F0.preset", "F1.preset"})
        WriteFile(Factory(name));
    for (const char* name : {"A/1.preset", "A/2.preset", "B/3.preset"})
        WriteFile(User(name));
    // The factory presets have indices 0 and 1 and form bank 0. Bank A follows as bank 1 with
    // indices 2 and 3, and bank B as bank 2 with index 4.
    Instance instance(statics);
    auto& internals = *instance.internals;
    // Bank 1 starts at index 2, so its program 1 is index 3.
    EXPECT_TRUE(internals.SelectBankProgram(1, 1));
    EXPECT_EQ(internals.GetCurrentPreset(), 3);
    EXPECT_EQ(internals.GetMIDI().GetRequestBank(), 1) << "later changes stay in this bank";
    EXPECT_TRUE(internals.SelectBankProgram(0, 1));
    EXPECT_EQ(internals.GetCurrentPreset(), 1);
    EXPECT_FALSE(internals.SelectBankProgram(2, 1)) << "bank 2 holds one preset";
    // There is no bank 3. A refused request, like the one before it, leaves the current preset
    // where it was.
    EXPECT_FALSE(internals.SelectBankProgram(3, 0));
    EXPECT_EQ(internals.GetCurrentPreset(), 1);
    // Stepping from bank 0 to bank 1 selects that bank's first preset, index 2. The step back by
    // one preset then crosses the border between the banks and ends at index 1.
    EXPECT_TRUE(internals.StepBanks(1));
    EXPECT_EQ(internals.GetCurrentPreset(), 2);
    EXPECT_TRUE(internals.StepPresets(-1));
    EXPECT_EQ(internals.GetCurrentPreset(), 1);
}

// Connecting the instance loads its model, with the instance's connections; shutting it down
// unloads it.
TEST_F(AudioPluginInternalsStateTest, ConnectingLoadsTheModelThatHasADocument) {
    Testing::CTestDocuments documents;
    // Registered before the instance is built, because connecting already loads the model. The
    // object is a local, so the registration is withdrawn at the end of the test.
    SetPluginModelDocuments(&documents);
    WriteFile(User("model.model"), "instance");
    {
        Instance instance(statics);
        // The shared and global model paths are empty in CPaths, so the instance's own file is the
        // one document made.
        EXPECT_EQ(documents.created, 1);
        IAudioPluginModel* model = instance.Table().model;
        ASSERT_NE(model, nullptr);
        EXPECT_NE(model->GetModel(), nullptr);
        // The counter is static and may hold counts from earlier tests, so the check looks for an
        // increase of one.
        const int destroyed = Testing::CTestSkinModel::s_destroyed;
        instance.internals->Shutdown();
        EXPECT_EQ(Testing::CTestSkinModel::s_destroyed, destroyed + 1);
    }
    SetPluginModelDocuments(nullptr);
}

// The product's output refresh rate is the default settings' default.
TEST_F(AudioPluginInternalsStateTest, TheDescriptionsRefreshRateIsTheDefault) {
    AudioPluginDescription description;
    description.filter = new CStateFilter(false, false, false);
    description.defaultOutputRefreshRate = 25.0;
    // Built without the harness and never connected: the rate must reach the settings during
    // construction, and shutting down has to work without a connection.
    CAudioPluginInternalsBase internals(description, "AAX", &statics);
    EXPECT_EQ(statics.GetDefaultSettings().GetDefaultOutputRefreshRate(), 25.0);
    internals.Shutdown();
}

// The editor hears of the connection step after the model has loaded, with the host's
// parameters; a second step is refused with a message and changes nothing that the model, the
// editor or the instance hold; shutdown disconnects the editor once, while the model it held is
// still loaded, and its settings changes reach the host until then.
TEST_F(AudioPluginInternalsStateTest, TheEditorIsConnectedAfterTheModelAndLetGoFirst) {
    Testing::CTestDocuments documents;
    SetPluginModelDocuments(&documents);
    WriteFile(User("model.model"), "instance");
    const int deleted = CRecordingEditor::s_deleted;
    {
        // The instance deletes the editor at its own end, so this pointer stays usable up to the
        // end of the block, even after the shutdown.
        auto* editor = new CRecordingEditor();
        Instance instance(statics, false, {}, false, false, editor);
        // One entry that reads "loaded" shows that the model was there when the editor first heard
        // of the connection.
        EXPECT_EQ(editor->log, std::vector<std::string>{"connect AAX loaded"});
        EXPECT_EQ(editor->Held().inputParams, instance.params.get());

        // A second set of parameters is offered, so that a refused connection which still took
        // something over would show in the table the editor holds.
        CPrivateOutputParams replaced(instance.internals->GetParamsInfo());
        CoreUtilities::CMemMessageLog refusal;
        const int created = documents.created;
        EXPECT_FALSE(instance.internals->Connect(&replaced, nullptr, nullptr, nullptr, &refusal));
        EXPECT_EQ(refusal.GetMessagesCount(0), 1u);
        // The refusal must also work when no message log is given.
        EXPECT_FALSE(instance.internals->Connect(&replaced, nullptr, nullptr, nullptr));
        EXPECT_EQ(editor->log.size(), 1u);
        EXPECT_EQ(editor->Held().inputParams, instance.params.get());
        EXPECT_EQ(documents.created, created);

        int heard = 0;
        Testing::CFunctionCommand count([&heard] { ++heard; });
        instance.internals->GetStateChangedEvent().AddListener(&count);
        // The editor's own event has to come out at the instance's state event, which is how a
        // change of the editor's settings reaches the host.
        editor->stateChanged.Notify();
        EXPECT_EQ(heard, 1);

        instance.internals->Shutdown();
        EXPECT_EQ(editor->log.back(), "disconnect loaded");
        // After the shutdown the editor still exists but is no longer listened to, so the count
        // stays at 1.
        editor->stateChanged.Notify();
        EXPECT_EQ(heard, 1);
        // The listener is destroyed before the instance at the end of the block, so it is taken
        // out first.
        instance.internals->GetStateChangedEvent().RemoveListener(&count);
        // One connection and one disconnection make two entries; the refused attempts in between
        // added none.
        EXPECT_EQ(editor->log.size(), 2u);
        EXPECT_EQ(CRecordingEditor::s_deleted, deleted);
    }
    // The instance's end shuts down no second time, and deletes the editor.
    EXPECT_EQ(CRecordingEditor::s_deleted, deleted + 1);
    SetPluginModelDocuments(nullptr);
}

// The editor writes its own "GUI" entry and reads it back inside the load bracket; a complete
// state without one resets it through an empty entry.
TEST_F(AudioPluginInternalsStateTest, TheEditorsSettingsTravelAsTheGUIEntry) {
    auto* sourceEditor = new CRecordingEditor();
    sourceEditor->zoom = 150;
    Instance source(statics, false, {}, false, false, sourceEditor);
    const std::string withGUI = source.Write();
    EXPECT_NE(withGUI.find("<GUI zoom=\"150\""), std::string::npos) << withGUI;
    // An instance without an editor writes no "GUI" entry, which gives the second half of the test
    // its complete state without one.
    Instance plain(statics);
    const std::string withoutGUI = plain.Write();
    ASSERT_EQ(withoutGUI.find("<GUI"), std::string::npos);

    auto* editor = new CRecordingEditor();
    Instance target(statics, false, {}, false, false, editor);
    // Drops the entry made when the editor was connected, so the comparison covers the load alone.
    editor->log.clear();
    target.Read(withGUI);
    EXPECT_EQ(editor->zoom, 150);
    EXPECT_EQ(editor->log, (std::vector<std::string>{"begin", "read", "end"}));

    editor->log.clear();
    // The editor is still asked to read, this time from an empty entry. The zoom is missing there
    // and the state is complete, so it goes from 150 back to 100.
    target.Read(withoutGUI);
    EXPECT_EQ(editor->zoom, 100);
    EXPECT_EQ(editor->log, (std::vector<std::string>{"begin", "read", "end"}));
}
