// The VST3 plug-in value over the test modules, copied into a temporary default VST3 folder
// (renamed, moved to sub-folders): stored paths, modules found again after a move, the path cache,
// the state kept while a module is missing or refused, the class identifier's text, reloads, the
// file loader.

#include "audio/pluginhost/PluginLoaderTestSupport.h"
#include "core/files/TempFolder.h"
#include "datamodel/capture/MetadataTestSupport.h"
#include "plugins/vst3/Vst3TestControl.h"
#include "support/IncrementalView.h"
#include "support/MutatedRecords.h"

#include "audio/plugin/AudioPlugin.h"
#include "audio/pluginhost/vst3/VST3PluginPropertyValue.h"
#include "core/files/FolderPaths.h"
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

using Tovik::Audio::VST3Host::CVST3PluginFileChecker;
using Tovik::Audio::VST3Host::CVST3PluginPropertyLoader;
using Tovik::Audio::VST3Host::CVST3PluginPropertyValue;
using Tovik::DataModel::Objects::IDynamicPropertyValue;
namespace Vst3Test = Tovik::Testing::Vst3;
namespace fs = std::filesystem;
namespace Win = Tovik::Platform::Win;

const Steinberg::FUID kVst3ValueGain(Vst3Test::kGainComponentClassId);
const Steinberg::FUID kVst3ValueWide(Vst3Test::kWideComponentClassId);
const Steinberg::FUID kVst3ValueSingle(Vst3Test::kSingleClassId);

std::string Vst3ValueWrite(const CVST3PluginPropertyValue& value, bool* ok = nullptr) {
    Tovik::Serialization::CXmlDataObject document("v", 0);
    const bool written = value.Serialize(document);
    if (ok)
        *ok = written;
    char* text = nullptr;
    document.ToString(text);
    const std::unique_ptr<char[]> owned(text);
    return text ? text : "";
}

bool Vst3ValueRead(CVST3PluginPropertyValue& value, const std::string& text,
                   bool incremental = false) {
    Tovik::Serialization::CXmlDataObject document("v", 0);
    EXPECT_TRUE(document.Parse(text.c_str())) << text;
    if (incremental)
        return value.DeSerialize(Tovik::Testing::CIncrementalView(document));
    return value.DeSerialize(document);
}

Tovik::Audio::Plugin::IAudioPlugin* Vst3ValueHeld(const CVST3PluginPropertyValue& value) {
    auto* item = value.GetPlugin();
    return item ? item->Get() : nullptr;
}

// The state the tests tell apart: the plug-in's bypass, set through its state record.
void Vst3ValueBypass(CVST3PluginPropertyValue& value) {
    std::string text = Vst3ValueWrite(value);
    const std::size_t at = text.find("bypassed=\"0\"");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, 12, "bypassed=\"1\"");
    ASSERT_TRUE(Vst3ValueRead(value, text));
}

bool Vst3ValueBypassed(const CVST3PluginPropertyValue& value) {
    auto* plugin = Vst3ValueHeld(value);
    return plugin && plugin->GetAudioProcessor()->IsBypassed();
}

// The default VST3 folder, emptied before and after each test. Each copy is a new file to the
// plug-in scanner, whose child runs cost time: the tests that are not about it load in this
// process.
class VST3PluginPropertyValueTest : public ::testing::Test {
protected:
    VST3PluginPropertyValueTest() {
        Tovik::Testing::PluginTestProgramsFolder();
        vst3Folder = Tovik::Audio::VST3Host::GetDefaultVST3Folder();
        fs::remove_all(vst3Folder);
        fs::create_directories(vst3Folder);
    }
    ~VST3PluginPropertyValueTest() override { fs::remove_all(vst3Folder); }

    void UseScanner() { inProcess.reset(); }

    // A copy in the default folder (relative) or anywhere (absolute).
    std::string Copy(const char* module, const std::string& where) const {
        const std::string target = where[0] == '/' ? where : vst3Folder + "/" + where;
        fs::create_directories(fs::path(target).parent_path());
        // A new file, never the loaded one rewritten in place under the mapping.
        fs::remove(target);
        fs::copy_file(module, target);
        return target;
    }

    std::string vst3Folder;
    Tovik::Tests::CTempFolder outside;
    std::optional<Tovik::Tests::CScopedEnvironment> inProcess{std::in_place, "TOVIK_PLUGIN_SCANNER",
                                                              (outside / "no-scanner").c_str()};
};

TEST_F(VST3PluginPropertyValueTest, StoredPathsAreRelativeToTheDefaultFolder) {
    EXPECT_EQ(vst3Folder, Tovik::Testing::PluginTestProgramsFolder() / "Common Files/VST3");
    const std::string inside = Copy(TOVIK_TEST_VST3_GAIN, "Sub/Name.vst3");
    const std::string elsewhere = Copy(TOVIK_TEST_VST3_GAIN, outside / "Else/Out.vst3");
    const struct {
        std::string module;
        std::string stored;
    } cases[] = {
        {inside, "Sub/Name"},
        {elsewhere, outside / "Else/Out"},
    };
    for (const auto& test : cases) {
        CVST3PluginPropertyValue value;
        ASSERT_TRUE(value.Load(test.module.c_str(), kVst3ValueGain)) << test.module;
        EXPECT_EQ(std::string(value.GetStoredPath()), test.stored);
        const std::string text = Vst3ValueWrite(value);
        EXPECT_NE(text.find("pluginID=\"" + kVst3ValueGain.toString() + "\""), std::string::npos)
            << text;

        // The stored form reads back to the module, with '\' read as a separator too.
        for (const bool backslash : {false, true}) {
            std::string read = text;
            if (backslash)
                read.replace(read.find(test.stored) + test.stored.rfind('/'), 1, "\\");
            CVST3PluginPropertyValue back;
            EXPECT_TRUE(Vst3ValueRead(back, read)) << read;
            EXPECT_EQ(std::string(back.GetModulePath()), test.module) << read;
            EXPECT_NE(Vst3ValueHeld(back), nullptr);
        }
    }
}

TEST_F(VST3PluginPropertyValueTest, AMovedModuleIsFoundAgainAndRememberedInTheCache) {
    const std::string original = Copy(TOVIK_TEST_VST3_GAIN, "Old/Gain.vst3");
    CVST3PluginPropertyValue source;
    ASSERT_TRUE(source.Load(original.c_str(), kVst3ValueGain));
    Vst3ValueBypass(source);
    const std::string text = Vst3ValueWrite(source);
    fs::remove(original);
    const std::string moved = Copy(TOVIK_TEST_VST3_GAIN, "Deep/Deeper/Gain.vst3");

    CVST3PluginPropertyValue found;
    EXPECT_TRUE(Vst3ValueRead(found, text));
    EXPECT_EQ(std::string(found.GetModulePath()), moved);
    EXPECT_TRUE(Vst3ValueBypassed(found));

    // A decoy of the same name that a new search would find first: the next document naming the
    // missing path takes the cached answer instead.
    Tovik::System::FolderList folders{vst3Folder.c_str()};
    std::string decoy;
    for (const char* name : {"A", "Z", "M", "0", "z"}) {
        decoy = Copy(TOVIK_TEST_VST3_GAIN, std::string(name) + "/Gain.vst3");
        Tovik::Core::CCharString search(original.c_str());
        Tovik::System::FindFileInFolders(folders, search, -1, nullptr);
        if (decoy == std::string(search))
            break;
        fs::remove_all(fs::path(decoy).parent_path());
        decoy.clear();
    }
    CVST3PluginPropertyValue cached;
    EXPECT_TRUE(Vst3ValueRead(cached, text));
    EXPECT_EQ(std::string(cached.GetModulePath()), moved) << "decoy " << decoy;
}

TEST_F(VST3PluginPropertyValueTest, ACloseNameIsAcceptedOnlyWhenTheModuleHasTheClass) {
    UseScanner();
    EXPECT_EQ(CVST3PluginFileChecker("/x/MyPlugin.vst3", kVst3ValueGain).GetThreshold(), 4);
    // The module of the gain classes alone: it has no single-component class.
    const std::string closeName = Copy(TOVIK_TEST_VST3_GAIN_ONLY, "Sub/MyPlugin 2.vst3");
    Copy(TOVIK_TEST_VST3_GAIN_ONLY, "MyPl.vst3");       // too short a shared prefix
    Copy(TOVIK_TEST_VST3_GAIN_ONLY, "MyPlugin 3.vst2"); // another extension
    CVST3PluginFileChecker checker((outside / "Gone/MyPlugin.vst3").c_str(), kVst3ValueGain);
    EXPECT_TRUE(checker.Check((vst3Folder + "/Sub").c_str(), "MyPlugin 2.vst3"));
    EXPECT_FALSE(checker.Check(vst3Folder.c_str(), "MyPl.vst3"));
    EXPECT_FALSE(checker.Check(vst3Folder.c_str(), "MyPlugin 3.vst2"));
    CVST3PluginFileChecker otherClass((outside / "Gone/MyPlugin.vst3").c_str(), kVst3ValueSingle);
    EXPECT_FALSE(otherClass.Check((vst3Folder + "/Sub").c_str(), "MyPlugin 2.vst3"));

    for (const Steinberg::FUID& classId : {kVst3ValueGain, kVst3ValueSingle}) {
        const std::string gone = outside / ("Gone" + classId.toString() + "/MyPlugin");
        const std::string text =
            "<v path=\"" + gone + "\" pluginID=\"" + classId.toString() + "\" savedState=\"0\"/>";
        CVST3PluginPropertyValue value;
        Vst3ValueRead(value, text);
        if (classId == kVst3ValueGain) {
            EXPECT_EQ(std::string(value.GetModulePath()), closeName);
            EXPECT_NE(Vst3ValueHeld(value), nullptr);
        } else {
            EXPECT_EQ(std::string(value.GetModulePath()), gone + ".vst3");
            EXPECT_EQ(Vst3ValueHeld(value), nullptr);
        }
    }
}

TEST_F(VST3PluginPropertyValueTest, AnIncrementalDocumentWithOnlyTheClassLoadsItFromThePath) {
    const std::string module = Copy(TOVIK_TEST_VST3_GAIN, "Gain.vst3");
    CVST3PluginPropertyValue value;
    ASSERT_TRUE(value.Load(module.c_str(), kVst3ValueGain));
    EXPECT_TRUE(Vst3ValueRead(value, "<v pluginID=\"" + kVst3ValueWide.toString() + "\"/>", true));
    EXPECT_EQ(std::string(value.GetModulePath()), module);
    EXPECT_EQ(value.GetClassId(), kVst3ValueWide);
    EXPECT_EQ(std::string(value.GetPluginName()), Vst3Test::kWideName);
}

// Only exactly 32 hexadecimal digits are a class identifier: other texts fail the read and leave
// the identifier as the read started it, never partly parsed.
TEST_F(VST3PluginPropertyValueTest, TheClassIdentifierIsReadOnlyFromThirtyTwoDigits) {
    const std::string module = Copy(TOVIK_TEST_VST3_GAIN, "Gain.vst3");
    const std::string digits = kVst3ValueGain.toString();
    std::string lower = digits;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const struct {
        std::string id;
        bool read;
    } cases[] = {
        {digits, true},
        {lower, true},
        {digits.substr(0, 31), false},
        {digits + "0", false},
        {digits.substr(0, 31) + "G", false},
        {digits.substr(0, 16) + " " + digits.substr(17), false},
    };
    for (const auto& test : cases) {
        for (const bool incremental : {false, true}) {
            SCOPED_TRACE(test.id + (incremental ? " incremental" : ""));
            CVST3PluginPropertyValue value;
            ASSERT_TRUE(value.Load(module.c_str(), kVst3ValueWide));
            const std::string text = "<v path=\"" + module.substr(0, module.size() - 5) +
                                     "\" pluginID=\"" + test.id + "\" savedState=\"0\"/>";
            const bool result = Vst3ValueRead(value, text, incremental);
            EXPECT_EQ(result, test.read || incremental);
            // A failed read starts from zero (an incremental one from the value's own class).
            const Steinberg::FUID expected =
                test.read ? kVst3ValueGain : (incremental ? kVst3ValueWide : Steinberg::FUID());
            EXPECT_EQ(value.GetClassId().toString(), expected.toString());
        }
    }
}

TEST_F(VST3PluginPropertyValueTest, AMissingOrRefusedModuleKeepsItsDocumentByteForByte) {
    UseScanner();
    for (const char* replacement : {"", "crash-factory.vst3"}) {
        SCOPED_TRACE(replacement);
        const std::string module = Copy(TOVIK_TEST_VST3_GAIN, "Kept/Gain.vst3");
        CVST3PluginPropertyValue source;
        ASSERT_TRUE(source.Load(module.c_str(), kVst3ValueGain));
        Vst3ValueBypass(source);
        const std::string text = Vst3ValueWrite(source);
        const std::string key = "plugin" + kVst3ValueGain.toString();
        ASSERT_NE(text.find(key), std::string::npos) << text;
        if (*replacement)
            Copy((std::string(TOVIK_TEST_VST3_HOSTILE_DIR) + "/" + replacement).c_str(),
                 "Kept/Gain.vst3");
        else
            fs::remove(module);

        CVST3PluginPropertyValue missing;
        EXPECT_TRUE(Vst3ValueRead(missing, text));
        EXPECT_EQ(Vst3ValueHeld(missing), nullptr);
        EXPECT_TRUE(missing.HasSavedState());
        EXPECT_EQ(missing.GetClassId(), kVst3ValueGain);
        EXPECT_EQ(std::string(missing.GetPluginName()), Vst3Test::kGainName);
        bool ok = false;
        EXPECT_EQ(Vst3ValueWrite(missing, &ok), text);
        EXPECT_TRUE(ok);
        const std::size_t record = text.find("<" + key);
        for (const char* entry : {"version=", "bypassed=\"1\"", "chunk=", "controllerChunk="})
            EXPECT_NE(text.find(entry, record), std::string::npos) << entry;

        // The module back, picked by the user at another place: the kept state goes to the
        // plug-in.
        EXPECT_FALSE(missing.Relocate((outside / "Nowhere.vst3").c_str()));
        const std::string picked = Copy(TOVIK_TEST_VST3_GAIN, outside / "Picked/Gain.vst3");
        EXPECT_TRUE(missing.Relocate(picked.c_str()));
        EXPECT_FALSE(missing.HasSavedState());
        EXPECT_EQ(std::string(missing.GetModulePath()), picked);
        EXPECT_TRUE(Vst3ValueBypassed(missing));
        fs::remove(module);
    }
}

TEST_F(VST3PluginPropertyValueTest, EditorScalingAndOversamplingReloadWithTheState) {
    const std::string module = Copy(TOVIK_TEST_VST3_GAIN, "Gain.vst3");
    CVST3PluginPropertyValue value;
    ASSERT_TRUE(value.Load(module.c_str(), kVst3ValueGain));
    Vst3ValueBypass(value);
    auto* first = Vst3ValueHeld(value);
    value.SetAutoScaleEditor(false); // unchanged: no reload
    EXPECT_EQ(Vst3ValueHeld(value), first);
    // A reloaded plug-in may be made at the address its predecessor had: only "no reload" is
    // told by the address, a reload by the state going through the saved state.
    value.SetAutoScaleEditor(true);
    EXPECT_TRUE(value.IsAutoScaleEditor());
    EXPECT_TRUE(Vst3ValueBypassed(value));
    EXPECT_NE(Vst3ValueWrite(value).find("autoScaleEditor=\"1\""), std::string::npos);

    value.SetOversampling(2.0, 1);
    EXPECT_EQ(value.GetOversamplingRatio(), 2.0);
    EXPECT_TRUE(Vst3ValueBypassed(value));
    value.SetOversampling(1.0, 1);
    EXPECT_TRUE(Vst3ValueBypassed(value));

    // Clones share the plug-in, copy the kept state and never compare equal.
    std::unique_ptr<IDynamicPropertyValue> clone(value.Clone());
    auto* vst3Clone = static_cast<CVST3PluginPropertyValue*>(
        clone->GetInterface(CVST3PluginPropertyValue::ClassGUID));
    ASSERT_NE(vst3Clone, nullptr);
    EXPECT_EQ(vst3Clone->GetPlugin(), value.GetPlugin());
    EXPECT_FALSE(value.IsEqual(*clone));
    EXPECT_NE(clone->GetInterface(CVST3PluginPropertyValue::EditorScalingGUID), nullptr);
}

TEST_F(VST3PluginPropertyValueTest, MutatedRecordsReadWithoutACrash) {
    const std::string module = Copy(TOVIK_TEST_VST3_GAIN, "Sub/Gain.vst3");
    CVST3PluginPropertyValue source;
    ASSERT_TRUE(source.Load(module.c_str(), kVst3ValueGain));
    Vst3ValueBypass(source);
    Tovik::Testing::ForEachMutatedRecord(
        source, "v", 3, Tovik::Testing::CFuzzBudget(150, std::chrono::milliseconds(1500)),
        [](const Tovik::Serialization::IReadDataStream& record, const std::string& text) {
            CVST3PluginPropertyValue value;
            value.DeSerialize(record);
            // What a value holds after any read writes back, and reads into what it wrote.
            CVST3PluginPropertyValue again;
            Vst3ValueRead(again, Vst3ValueWrite(value));
            const std::string written = Vst3ValueWrite(again);
            CVST3PluginPropertyValue third;
            Vst3ValueRead(third, written);
            ASSERT_EQ(Vst3ValueWrite(third), written) << text;
        });
}

// The file loader: a module of one audio class loads without asking, one of several offers them,
// a module that the scanner refused or whose class does not load gets the load-error box with the
// reason.
class VST3PluginPropertyLoaderTest : public Tovik::Testing::CPluginLoaderFixture {
protected:
    VST3PluginPropertyLoaderTest() { Tovik::Testing::PluginTestProgramsFolder(); }
};

TEST_F(VST3PluginPropertyLoaderTest, LoadsOneChoosesAmongClassesAndReportsFailures) {
    CVST3PluginPropertyLoader loader;
    std::unique_ptr<IDynamicPropertyValue> single(loader.Load(TOVIK_TEST_VST3_GAIN_ONLY));
    ASSERT_NE(single, nullptr);
    EXPECT_TRUE(driver.Agent().TakeRequests().empty());

    for (const bool cancel : {false, true}) {
        int items = 0;
        AnswerChoice(1, cancel, items);
        std::unique_ptr<IDynamicPropertyValue> chosen(loader.Load(TOVIK_TEST_VST3_GAIN));
        EXPECT_EQ(items, 3);
        EXPECT_TRUE(driver.Agent().TakeRequests().empty()) << cancel;
        if (cancel) {
            EXPECT_EQ(chosen, nullptr);
        } else {
            ASSERT_NE(chosen, nullptr);
            auto* value = static_cast<CVST3PluginPropertyValue*>(
                chosen->GetInterface(CVST3PluginPropertyValue::ClassGUID));
            EXPECT_EQ(value->GetClassId(), kVst3ValueWide);
        }
    }

    folder.MakeFile("Notes.vst3", "not a module");
    const std::string hostile = std::string(TOVIK_TEST_VST3_HOSTILE_DIR) + "/";
    for (const std::string& path :
         {folder / "Notes.vst3", hostile + "crash-factory.vst3", hostile + "no-processor.vst3"})
        ExpectLoadError(loader, path);
}

} // namespace
