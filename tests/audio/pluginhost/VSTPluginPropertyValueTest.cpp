// The VST2 plug-in value over the test plug-ins, copied into temporary search folders (renamed,
// moved to sub-folders): stored paths, libraries found again after a move, the path cache, the
// state kept while a library is missing or refused, relocation, reloads, the file loader.

#include "audio/pluginhost/PluginLoaderTestSupport.h"
#include "core/files/TempFolder.h"
#include "datamodel/capture/MetadataTestSupport.h"
#include "plugins/vst2/Vst2TestControl.h"
#include "support/MutatedRecords.h"

#include "audio/plugin/AudioPlugin.h"
#include "audio/pluginhost/PluginPathCache.h"
#include "audio/pluginhost/scan/PluginScanner.h"
#include "audio/pluginhost/vst/VSTPluginAdapter.h"
#include "audio/pluginhost/vst/VSTPluginPropertyValue.h"
#include "serialization/xml/XmlDataObject.h"
#include "win/Dialogs.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

using Tovik::Audio::PluginHost::CPluginPathCache;
using Tovik::Audio::PluginHost::CPluginScanner;
using Tovik::Audio::VSTHost::CVSTPluginFileChecker;
using Tovik::Audio::VSTHost::CVSTPluginPropertyLoader;
using Tovik::Audio::VSTHost::CVSTPluginPropertyValue;
using Tovik::DataModel::Objects::IDynamicPropertyValue;
namespace Vst2 = Tovik::Testing::Vst2;
namespace fs = std::filesystem;
namespace Win = Tovik::Platform::Win;

// The preference string as the preferences hand it out; the text may change while a value holds
// the string.
class CVstValuePreferences : public Tovik::Runtime::INamedObjectsFactory {
public:
    // The item reads the factory's text through a reference, so assigning the factory's text
    // member changes what GetValue returns to a value that connected earlier.
    class CItem final : public virtual Tovik::DataModel::IConstCaptureString {
    public:
        explicit CItem(const std::string& text)
            : m_text(text) {}
        // One event object serves as all three events. Assigning the text raises nothing, so new
        // folders are seen only when GetValue is called again.
        Tovik::Core::IEventProvider& GetValueChangedEvent() const override { return m_event; }
        const char* GetValue() const override { return m_text.c_str(); }
        Tovik::Core::IEventProvider& GetBeginCaptureEvent() const override { return m_event; }
        Tovik::Core::IEventProvider& GetEndCaptureEvent() const override { return m_event; }
        bool IsCapturing() const override { return false; }
        // There is no info object to return by reference, so a call ends the test program instead
        // of giving a made-up answer.
        const Tovik::DataModel::Objects::IConstStringInfo& GetInfo() const override {
            std::abort();
        }
        const Tovik::DataModel::Objects::IConstStringInfo& GetInfo() override { std::abort(); }
        char* GetValueAsText() const override { return nullptr; }

    private:
        const std::string& m_text;
        // Mutable because the const getters hand it out as a non-const reference.
        mutable Tovik::Core::CEventProvider m_event;
    };

    // In text(std::move(text)) the outer name is the member and the inner one the parameter.
    CVstValuePreferences(std::string name, std::string text)
        : m_name(std::move(name))
        , text(std::move(text)) {}

    // Answers only when both the name and the interface GUID match, with a null pointer compared
    // as an empty string. Each match makes a new item, which goes back through DestroyObject.
    void* CreateObject(const char* name, const char* interfaceGUID) override {
        if (m_name != (name ? name : "") ||
            std::string(interfaceGUID ? interfaceGUID : "") !=
                Tovik::Runtime::TTypeInfoTraits<Tovik::DataModel::IConstCaptureString>::GUID)
            return nullptr;
        // The pointer is turned into the interface type before it becomes void*. With virtual
        // inheritance the interface may lie at another address than the CItem, and DestroyObject
        // casts back to exactly this type.
        Tovik::DataModel::IConstCaptureString* item = new CItem(text);
        return item;
    }
    bool DestroyObject(void* object, const char*) override {
        delete static_cast<Tovik::DataModel::IConstCaptureString*>(object);
        return true;
    }
    Tovik::Containers::IConstValueIterator<const char*>* CreateNamesIterator() override {
        return nullptr;
    }

private:
    std::string m_name;

public:
    std::string text;
};

// Writes the value into an element named v and returns its text. The text is returned even when
// Serialize reports false, so a caller that cares about the result has to pass ok.
std::string VstValueWrite(const CVSTPluginPropertyValue& value, bool* ok = nullptr) {
    Tovik::Serialization::CXmlDataObject document("v", 0);
    const bool written = value.Serialize(document);
    if (ok)
        *ok = written;
    char* text = nullptr;
    document.ToString(text);
    // Takes ownership of the buffer that ToString allocated. The returned string is built from
    // text before this local is destroyed, so the copy comes before the release.
    const std::unique_ptr<char[]> owned(text);
    return text ? text : "";
}

// Text that does not parse is recorded as a test failure but does not stop the read. The return
// value is that of DeSerialize alone, so each test decides whether a refusal matters.
bool VstValueRead(CVSTPluginPropertyValue& value, const std::string& text) {
    Tovik::Serialization::CXmlDataObject document("v", 0);
    EXPECT_TRUE(document.Parse(text.c_str())) << text;
    return value.DeSerialize(document);
}

// Null covers both cases: the value has no plug-in item, or it has an item with nothing in it.
Tovik::Audio::Plugin::IAudioPlugin* VstValueHeld(const CVSTPluginPropertyValue& value) {
    auto* item = value.GetPlugin();
    return item ? item->Get() : nullptr;
}

// Gives -1.0 when no plug-in is held. The tests compare with numbers between 0 and 1, so a missing
// plug-in fails the comparison instead of dereferencing null.
double VstValueParam(const CVSTPluginPropertyValue& value, int index) {
    auto* plugin = VstValueHeld(value);
    return plugin ? plugin->GetAudioProcessor()->GetParams()->GetItem(index)->GetValue() : -1.0;
}

// Has no null check, unlike VstValueParam: the value must hold a plug-in. The tests make sure of
// it with ASSERT_TRUE on Load before they call this.
void VstValueSetParam(const CVSTPluginPropertyValue& value, int index, double number) {
    VstValueHeld(value)->GetAudioProcessor()->GetParams()->GetItem(index)->SetValue(number);
}

// Search folders with copies of the test plug-ins. Each copy is a new file to the plug-in
// scanner, whose child runs cost time: the tests that are not about it load in this process.
class VSTPluginPropertyValueTest : public ::testing::Test {
protected:
    VSTPluginPropertyValueTest() { Tovik::Testing::PluginTestProgramsFolder(); }

    // Ends the TOVIK_PLUGIN_SCANNER override that the fixture starts with. A test calls it first,
    // before anything is loaded or checked, so that all its libraries go through the scanner.
    void UseScanner() { inProcess.reset(); }

    // Puts a copy of the library at a path relative to the temporary folder, making sub-folders as
    // needed, and returns the full path. A file already there is replaced.
    std::string Copy(const char* library, const std::string& relative) const {
        const std::string target = folder / relative;
        fs::create_directories(fs::path(target).parent_path());
        // A new file, never the loaded one rewritten in place under the mapping.
        fs::remove(target);
        // Without options copy_file fails when the target exists, so the remove before it is also
        // what lets a test put another library at a path already used, as with Kept/Gain.dll.
        fs::copy_file(library, target);
        return target;
    }
    // Each call destroys the factory of the call before, which ends the reference returned then.
    // To change the folders under a connected value, assign the text member instead.
    CVstValuePreferences& Preferences(const std::string& text) {
        preferences = std::make_unique<CVstValuePreferences>("vst_plugins_paths", text);
        return *preferences;
    }

    // Declared first because the initializer of inProcess uses it. Members are destroyed in
    // reverse order, so the override and the preferences go before the folder does.
    Tovik::Tests::CTempFolder folder;
    std::unique_ptr<CVstValuePreferences> preferences;
    // Names a file in the temporary folder that no test creates. It is optional so that UseScanner
    // can end the override before the fixture is destroyed.
    std::optional<Tovik::Tests::CScopedEnvironment> inProcess{std::in_place, "TOVIK_PLUGIN_SCANNER",
                                                              (folder / "no-scanner").c_str()};
};

TEST_F(VSTPluginPropertyValueTest, StoredPathsAreRelativeToTheFirstSearchFolderThatHoldsThem) {
    const std::string delay = Copy(TOVIK_TEST_VST2_GAIN, "E/More VST/Sub/Delay.dll");
    const std::string other = Copy(TOVIK_TEST_VST2_GAIN, "D/Other.dll");
    struct SCase {
        std::string preference;
        std::string library;
        std::string stored;
    };
    // Folders are separated by semicolons. In the first case D does not hold Delay.dll but E/More
    // VST does, so that folder and the extension are cut off, which leaves Sub/Delay. In the last
    // case E does not hold Other.dll, so the full path is stored, still without the extension.
    const SCase cases[] = {
        {folder / "D;" + folder / "E/More VST", delay, "Sub/Delay"},
        {folder / "D;" + folder / "E/More VST", other, "Other"},
        // After the preference changed, only the new folders count.
        {folder / "E", delay, "More VST/Sub/Delay"},
        {folder / "E", other, folder / "D/Other"},
    };
    CVstValuePreferences& prefs = Preferences("");
    CVSTPluginPropertyValue value;
    // Connected once, while the text is still empty. The cases then change only the text, so they
    // pass only if the value reads the string again and keeps no folder list from this call.
    value.ConnectPreferences(prefs);
    for (const SCase& test : cases) {
        prefs.text = test.preference;
        ASSERT_TRUE(value.Load(test.library.c_str(), 0)) << test.library;
        EXPECT_EQ(std::string(value.GetStoredPath()), test.stored) << test.preference;

        // The stored form reads back to the library, with '\' read as a separator too.
        std::string text = VstValueWrite(value);
        CVSTPluginPropertyValue read;
        // A relative stored path can be resolved only against the search folders, so the reading
        // value needs the same preferences as the writing one.
        read.ConnectPreferences(prefs);
        EXPECT_TRUE(VstValueRead(read, text)) << text;
        EXPECT_EQ(std::string(read.GetLibraryPath()), test.library) << test.stored;
        EXPECT_NE(VstValueHeld(read), nullptr);
    }
    prefs.text = folder / "E/More VST";
    CVSTPluginPropertyValue backslash;
    backslash.ConnectPreferences(prefs);
    backslash.Load(delay.c_str(), 0);
    std::string text = VstValueWrite(backslash);
    // Both spellings are nine characters long, as the doubled backslash is one character in
    // memory. Should the stored path not be in the text, find gives npos and replace throws.
    text.replace(text.find("Sub/Delay"), 9, "Sub\\Delay");
    CVSTPluginPropertyValue read;
    read.ConnectPreferences(prefs);
    EXPECT_TRUE(VstValueRead(read, text));
    EXPECT_EQ(std::string(read.GetLibraryPath()), delay);

    // Without a preference the default folder (none in this process's programs folder).
    CVSTPluginPropertyValue unconnected;
    EXPECT_TRUE(unconnected.GetSearchFolders().empty());
}

TEST_F(VSTPluginPropertyValueTest, AMovedLibraryIsFoundAgainAndRememberedInTheCache) {
    const std::string original = Copy(TOVIK_TEST_VST2_GAIN, "Old/Delay.dll");
    // No preferences are connected, so the document names the library by its full old path.
    CVSTPluginPropertyValue source;
    ASSERT_TRUE(source.Load(original.c_str(), 0));
    VstValueSetParam(source, 0, 0.75);
    const std::string text = VstValueWrite(source);
    // The old file has to go before the document is read, or the read would simply load it from
    // there and never search.
    fs::remove(original);
    const std::string moved = Copy(TOVIK_TEST_VST2_GAIN, "VST/Deep/Deeper/Delay.dll");

    CVSTPluginPropertyValue found;
    // The search starts at VST and has to go down two levels, to Deep/Deeper, to find a file of
    // the same name.
    found.ConnectPreferences(Preferences(folder / "VST"));
    EXPECT_TRUE(VstValueRead(found, text));
    EXPECT_EQ(std::string(found.GetLibraryPath()), moved);
    EXPECT_DOUBLE_EQ(VstValueParam(found, 0), 0.75);

    // The next document naming the missing path needs no search: the folders hold nothing now.
    CVSTPluginPropertyValue cached;
    // The folder Empty is never created, so a search can find nothing. The moved path can only
    // come from the pair remembered during the read above, which is why that read must come first.
    cached.ConnectPreferences(Preferences(folder / "Empty"));
    EXPECT_TRUE(VstValueRead(cached, text));
    EXPECT_EQ(std::string(cached.GetLibraryPath()), moved);
}

TEST_F(VSTPluginPropertyValueTest, ACloseNameIsAcceptedOnlyWithTheSameIdentifier) {
    UseScanner();
    EXPECT_EQ(CVSTPluginFileChecker("/x/MyDelay.dll", Vst2::kGainId).GetThreshold(), 3);
    const std::string closeName = Copy(TOVIK_TEST_VST2_GAIN, "VST/Sub/MyDelay 2.dll");
    Copy(TOVIK_TEST_VST2_GAIN, "VST/MyD.dll");       // too short a shared prefix
    Copy(TOVIK_TEST_VST2_GAIN, "VST/MyDelay 3.vst"); // another extension
    // The path names a file that does not exist. The checker works from the wanted name and
    // identifier, and Check is given the folder and the file name of each candidate.
    CVSTPluginFileChecker checker((folder / "Gone/MyDelay.dll").c_str(), Vst2::kGainId);
    EXPECT_TRUE(checker.Check((folder / "VST/Sub").c_str(), "MyDelay 2.dll"));
    EXPECT_FALSE(checker.Check((folder / "VST").c_str(), "MyD.dll"));
    EXPECT_FALSE(checker.Check((folder / "VST").c_str(), "MyDelay 3.vst"));
    // The same candidate as the accepted one, with only the wanted identifier changed, so the
    // refusal can come from nothing but the identifier.
    CVSTPluginFileChecker otherID((folder / "Gone/MyDelay.dll").c_str(), Vst2::kSynthId);
    EXPECT_FALSE(otherID.Check((folder / "VST/Sub").c_str(), "MyDelay 2.dll"));

    for (const int id : {Vst2::kGainId, Vst2::kSynthId}) {
        // The folder name contains the identifier, so each turn asks for a different missing path.
        // With one shared path, the pair remembered in the gain turn could answer the synth turn
        // from the cache.
        const std::string gone = folder / ("Gone" + std::to_string(id) + "/MyDelay.dll");
        // Cuts off the four characters of .dll, because documents store the path without its
        // extension.
        const std::string text = "<v path=\"" + gone.substr(0, gone.size() - 4) + "\" pluginID=\"" +
                                 std::to_string(id) + "\" savedState=\"0\"/>";
        CVSTPluginPropertyValue value;
        value.ConnectPreferences(Preferences(folder / "VST"));
        VstValueRead(value, text);
        if (id == Vst2::kGainId) {
            EXPECT_EQ(std::string(value.GetLibraryPath()), closeName);
            EXPECT_NE(VstValueHeld(value), nullptr);
        } else {
            // With no match, the value keeps the path it was given, with the extension added
            // again.
            EXPECT_EQ(std::string(value.GetLibraryPath()), gone);
            EXPECT_EQ(VstValueHeld(value), nullptr);
        }
    }
}

TEST_F(VSTPluginPropertyValueTest, AMissingOrRefusedLibraryKeepsItsDocumentByteForByte) {
    UseScanner();
    // The empty string stands for a deleted library. Any other entry is a library copied over the
    // path, so the file exists but does not load.
    for (const char* replacement : {"", "crash-entry.dll"}) {
        const std::string library = Copy(TOVIK_TEST_VST2_GAIN, "Kept/Gain.dll");
        CVSTPluginPropertyValue source;
        ASSERT_TRUE(source.Load(library.c_str(), 0));
        VstValueSetParam(source, 0, 0.25);
        VstValueSetParam(source, 1, 1.0);
        const std::string text = VstValueWrite(source);
        // Guards the comparison further down: if the plug-in's record were not in this text, an
        // equal text later would say nothing about the state being kept.
        ASSERT_NE(text.find("plugin" + std::to_string(Vst2::kGainId)), std::string::npos) << text;
        if (*replacement)
            Copy((std::string(TOVIK_TEST_VST2_HOSTILE_DIR) + "/" + replacement).c_str(),
                 "Kept/Gain.dll");
        else
            fs::remove(library);

        CVSTPluginPropertyValue missing;
        EXPECT_TRUE(VstValueRead(missing, text)) << replacement;
        EXPECT_EQ(VstValueHeld(missing), nullptr) << replacement;
        EXPECT_TRUE(missing.HasSavedState());
        // No plug-in is loaded at this point, so the identifier and the name can only come from
        // the document.
        EXPECT_EQ(missing.GetPluginID(), Vst2::kGainId);
        EXPECT_EQ(std::string(missing.GetPluginName()), "Tovik Test Gain");
        bool ok = false;
        EXPECT_EQ(VstValueWrite(missing, &ok), text) << replacement;
        EXPECT_TRUE(ok);

        // The library back: the kept state goes to the plug-in.
        Copy(TOVIK_TEST_VST2_GAIN, "Kept/Gain.dll");
        // Reload tries the unchanged library path again. On success the kept state moves into the
        // plug-in, so HasSavedState turns false and parameter 0 is back at 0.25.
        EXPECT_TRUE(missing.Reload());
        EXPECT_FALSE(missing.HasSavedState());
        EXPECT_DOUBLE_EQ(VstValueParam(missing, 0), 0.25);
        fs::remove(library);
    }
}

TEST_F(VSTPluginPropertyValueTest, RelocateTakesOnlyALibraryOfTheSamePlugin) {
    const std::string gain = Copy(TOVIK_TEST_VST2_GAIN, "A/Gain.dll");
    CVSTPluginPropertyValue value;
    ASSERT_TRUE(value.Load(gain.c_str(), 0));
    VstValueSetParam(value, 0, 0.5);
    // Taking the plug-in away while giving a path and its identifier leaves the value like one
    // read from a document whose library is missing: the 0.5 set above now lives in the saved
    // state.
    value.SetPlugin(nullptr, (folder / "Gone/Gain.dll").c_str(), value.GetPluginID());
    ASSERT_TRUE(value.HasSavedState());

    // The synth is copied under the name Gain.dll, so its file name matches and only the
    // identifier can tell it from the wanted library.
    const std::string synth = Copy(TOVIK_TEST_VST2_SYNTH, "B/Gain.dll");
    EXPECT_FALSE(value.Relocate(synth.c_str()));
    EXPECT_FALSE(value.Relocate((folder / "Nowhere.dll").c_str()));
    // A refused relocation must leave both the path and the saved state as they were, or the
    // successful one below would have no 0.5 to restore.
    EXPECT_EQ(std::string(value.GetLibraryPath()), folder / "Gone/Gain.dll");
    EXPECT_TRUE(value.HasSavedState());

    EXPECT_TRUE(value.Relocate(gain.c_str()));
    EXPECT_EQ(std::string(value.GetLibraryPath()), gain);
    EXPECT_DOUBLE_EQ(VstValueParam(value, 0), 0.5);
}

TEST_F(VSTPluginPropertyValueTest, OversamplingAndEditorScalingReloadWithTheState) {
    const std::string gain = Copy(TOVIK_TEST_VST2_GAIN, "Gain.dll");
    CVSTPluginPropertyValue value;
    ASSERT_TRUE(value.Load(gain.c_str(), 0));
    // VST2 parameters are single precision floats. A number such as 0.625 is exact in a float, so
    // it comes back equal when compared as a double.
    VstValueSetParam(value, 0, 0.625);
    // A reloaded plug-in may be made at the address its predecessor had: only "no reload" is
    // told by the address.
    value.SetAutoScaleEditor(true);
    EXPECT_TRUE(value.IsAutoScaleEditor());
    // Taken after the first change, so it is the plug-in that the repeated, unchanged setting must
    // leave in place.
    auto* second = VstValueHeld(value);
    EXPECT_DOUBLE_EQ(VstValueParam(value, 0), 0.625);
    value.SetAutoScaleEditor(true); // unchanged: no reload
    EXPECT_EQ(VstValueHeld(value), second);

    // Going to 2.0 and back to 1.0 makes two changes. The parameter is checked after the second,
    // so the state has to survive both.
    value.SetOversampling(2.0, 1);
    EXPECT_EQ(value.GetOversamplingRatio(), 2.0);
    EXPECT_NE(VstValueWrite(value).find("autoScaleEditor=\"1\""), std::string::npos);
    value.SetOversampling(1.0, 1);
    EXPECT_DOUBLE_EQ(VstValueParam(value, 0), 0.625);
}

TEST_F(VSTPluginPropertyValueTest, ClonesShareThePluginAndPreferencesAndNeverCompareEqual) {
    const std::string gain = Copy(TOVIK_TEST_VST2_GAIN, "VST/Gain.dll");
    CVstValuePreferences& prefs = Preferences(folder / "VST");
    auto value = std::make_unique<CVSTPluginPropertyValue>();
    value->ConnectPreferences(prefs);
    ASSERT_TRUE(value->Load(gain.c_str(), 0));
    std::unique_ptr<IDynamicPropertyValue> clone(value->Clone());
    // GetInterface returns an untyped pointer, and ClassGUID asks for the class itself, which
    // makes this cast the matching one. The clone still owns the object.
    auto* vstClone = static_cast<CVSTPluginPropertyValue*>(
        clone->GetInterface(CVSTPluginPropertyValue::ClassGUID));
    ASSERT_NE(vstClone, nullptr);
    // The two values share one plug-in item, so a state read into the clone also changes the
    // plug-in for the other value. Even so, IsEqual gives false.
    EXPECT_EQ(vstClone->GetPlugin(), value->GetPlugin());
    EXPECT_FALSE(value->IsEqual(*clone));
    EXPECT_NE(clone->GetInterface(CVSTPluginPropertyValue::EditorScalingGUID), nullptr);
    // The preference string outlives the first value with the clone.
    value.reset();
    // The folder Other does not hold the library, so the clone must now give the full path. Had it
    // kept the old folder VST, the stored path would be just Gain.
    prefs.text = folder / "Other";
    EXPECT_EQ(std::string(vstClone->GetStoredPath()), folder / "VST/Gain");

    // A document of the same library and identifier brings its state into the loaded plug-in.
    CVSTPluginPropertyValue other;
    other.ConnectPreferences(prefs);
    ASSERT_TRUE(other.Load(gain.c_str(), 0));
    VstValueSetParam(other, 0, 0.125);
    const std::string text = VstValueWrite(other);
    // The clone already holds this library, so only the state has to arrive: parameter 0 becomes
    // 0.125.
    EXPECT_TRUE(VstValueRead(*vstClone, text));
    EXPECT_DOUBLE_EQ(VstValueParam(*vstClone, 0), 0.125);
}

TEST(VSTPluginPathCache, KeepsTheMostRecentlyUsedPairs) {
    CPluginPathCache cache;
    // Fills the cache with 64 pairs, k0 being the oldest and k63 the newest.
    for (int i = 0; i < 64; ++i)
        cache.Remember(("k" + std::to_string(i)).c_str(), ("v" + std::to_string(i)).c_str());
    Tovik::Core::CCharString found;
    // A lookup counts as a use: k0 moves from oldest to newest, which leaves k1 as the oldest.
    ASSERT_TRUE(cache.Lookup("k0", found));
    // Replacing the text of k1 adds no pair, so the size stays 64 and k2 is now the oldest. Adding
    // k64 then pushes out k2.
    cache.Remember("k1", "again"); // replaced and made recent
    cache.Remember("k64", "v64");
    EXPECT_EQ(cache.GetSize(), 64u);
    EXPECT_FALSE(cache.Lookup("k2", found)); // the least recently used one went
    EXPECT_TRUE(cache.Lookup("k0", found));
    EXPECT_STREQ(found, "v0");
    EXPECT_TRUE(cache.Lookup("k1", found));
    EXPECT_STREQ(found, "again");
    EXPECT_EQ(cache.Trim(), 0u);
}

TEST_F(VSTPluginPropertyValueTest, MutatedRecordsReadWithoutACrash) {
    const std::string gain = Copy(TOVIK_TEST_VST2_GAIN, "VST/Gain.dll");
    CVSTPluginPropertyValue source;
    ASSERT_TRUE(source.Load(gain.c_str(), 0));
    VstValueSetParam(source, 0, 0.5);
    Tovik::Testing::ForEachMutatedRecord(
        source, "v", 3, Tovik::Testing::CFuzzBudget(150, std::chrono::milliseconds(1500)),
        [](const Tovik::Serialization::IReadDataStream& record, const std::string& text) {
            CVSTPluginPropertyValue value;
            // The result is ignored because a changed record may be refused. What counts is that
            // the value can still be written afterwards.
            value.DeSerialize(record);
            // What a value holds after any read writes back, and reads into what it wrote.
            CVSTPluginPropertyValue again;
            VstValueRead(again, VstValueWrite(value));
            const std::string written = VstValueWrite(again);
            CVSTPluginPropertyValue third;
            VstValueRead(third, written);
            // The text compared is that of the second write, not the first, so one round trip may
            // still tidy up what a changed record left behind. After that, reading and writing
            // must change nothing. A failed ASSERT leaves only this lambda.
            ASSERT_EQ(VstValueWrite(third), written) << text;
        });
}

// The file loader: one plug-in loads without asking, a shell offers its plug-ins, a file that is
// no plug-in or that the scanner refused gets the load-error box with the reason.
class VSTPluginPropertyLoaderTest : public Tovik::Testing::CPluginLoaderFixture {
protected:
    VSTPluginPropertyLoaderTest() { Tovik::Testing::PluginTestProgramsFolder(); }
};

TEST_F(VSTPluginPropertyLoaderTest, LoadsOneChoosesInAShellAndReportsFailures) {
    CVSTPluginPropertyLoader loader;
    // Load hands over ownership of a raw pointer, so the result goes straight into a unique_ptr.
    // No answer is prepared, and the check below makes sure that no box was asked for.
    std::unique_ptr<IDynamicPropertyValue> single(loader.Load(TOVIK_TEST_VST2_GAIN));
    ASSERT_NE(single, nullptr);
    EXPECT_TRUE(driver.Agent().TakeRequests().empty());

    for (const bool cancel : {false, true}) {
        int items = 0;
        // The answer has to be prepared before Load, which asks for the choice while it runs.
        // Index 1 picks the second entry, hence kShellSecondId below. The count in items is
        // expected to be 2 on cancel too.
        AnswerChoice(1, cancel, items);
        std::unique_ptr<IDynamicPropertyValue> chosen(loader.Load(TOVIK_TEST_VST2_SHELL));
        EXPECT_EQ(items, 2);
        EXPECT_TRUE(driver.Agent().TakeRequests().empty()) << cancel;
        if (cancel) {
            // Cancelling gives null just as a failure does, but without a load-error box, as the
            // empty request list above shows.
            EXPECT_EQ(chosen, nullptr);
        } else {
            ASSERT_NE(chosen, nullptr);
            auto* value = static_cast<CVSTPluginPropertyValue*>(
                chosen->GetInterface(CVSTPluginPropertyValue::ClassGUID));
            EXPECT_EQ(value->GetPluginID(), Vst2::kShellSecondId);
        }
    }

    // The name has the extension of a library but the content is plain text, so the refusal has to
    // come from the content.
    folder.MakeFile("Notes.dll", "not a library");
    const std::string hostile = std::string(TOVIK_TEST_VST2_HOSTILE_DIR) + "/crash-entry.dll";
    for (const std::string& path : {folder / "Notes.dll", hostile})
        ExpectLoadError(loader, path);
}

} // namespace
