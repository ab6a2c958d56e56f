/*
 * Tests the plug-in's stored default settings: controller assignments, skin file, refresh rate,
 * program change channel and MIDI output switch. The fixture lays out a data folder and a user
 * folder inside a temporary folder, and Make builds settings over those paths with generated
 * parameter descriptions. The tests then set values, save and load the preference file, or write
 * that file by hand to stand for older, damaged or out-of-range content. They share the global
 * root folder, which must be set before a paths object is built, because the paths are composed in
 * its constructor.
 */
#include "audio/plugin/AudioPluginDefaultSettings.h"

#include "audio/plugin/AudioPluginConfig.h"
#include "audio/plugin/AudioPluginFilePaths.h"
#include "core/files/Files.h"
#include "core/files/TempFolder.h"
#include "datamodel/info/PositionMapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace Tovik;
using namespace Tovik::Audio::Plugin;
using DataModel::Objects::CLogPositionMapper;
using DataModel::Objects::CParamInfo;
using Tests::CTempFolder;

namespace {

std::string g_root; // the folder that CTestPaths lays its paths out in

// The data paths of a plug-in installed in g_root/data, with its user folder in g_root/user.
class CTestPaths : public CAudioPluginFilePathsBase {
public:
    // The package is not read, so nullptr serves. The data argument names the installed folder
    // below g_root, which lets one test pose as an installation at another place that still shares
    // the same user folder.
    explicit CTestPaths(const IPackageInfo* = nullptr, const std::string& data = "data") {
        m_dataFolder = (g_root + "/" + data).c_str();
        m_defaultSkinFile = (g_root + "/" + data + "/Skins/default.xml").c_str();
        m_globalSettingsFile = (g_root + "/user/global.pref").c_str();
    }
};

using CParamsInfo = CAudioPluginDefaultSettings::CParamsInfo;
using CCCSettings = CAudioPluginDefaultSettings::CCCSettings;

// count parameters; the first one is a frequency with a logarithmic mapper.
std::unique_ptr<CParamsInfo> MakeInfos(int count) {
    auto infos = std::make_unique<CParamsInfo>(count);
    // The bounds differ per index so that mixed-up records show: index 2 runs from -1 - 2 = -3 to
    // 10 + 2 = 12.
    for (int i = 0; i < count; ++i)
        (*infos)[i].Set(CParamInfo(2, -1.0 - i, 10.0 + i, 0.0));
    // An empty list has no first element to overwrite.
    if (count > 0)
        (*infos)[0].Set(CParamInfo(2, 20.0, 20000.0, 1000.0, "Freq", "Hz", nullptr, nullptr,
                                   new CLogPositionMapper(2, 20.0, 20000.0)));
    return infos;
}

// A file that cannot be opened gives an empty text, so a failed save shows up as a missing entry
// in the comparisons.
std::string ReadText(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CDefaultSettingsCounter : public Core::ICommand {
public:
    void Execute() override { ++count; }
    int count = 0;
};

class DefaultSettings : public ::testing::Test {
protected:
    // Settings over the paths with inputs and outputs parameters.
    std::unique_ptr<CAudioPluginDefaultSettings> Make(const CTestPaths& paths, int inputs = 3,
                                                      int outputs = 2) {
        // The settings are given the address of the paths, so the caller keeps the paths alive for
        // as long as it uses the settings.
        auto settings = std::make_unique<CAudioPluginDefaultSettings>(&paths);
        // Both lists are temporaries that end with this statement; the tests ask for mappings and
        // ranges afterwards, so they rely on SetParamsInfo being done with the lists when it
        // returns.
        settings->SetParamsInfo(*MakeInfos(inputs), *MakeInfos(outputs));
        return settings;
    }

    std::string SettingsFile() const { return m_temp / "user/global.pref"; }

    CTempFolder m_temp;
    // The comma expression sets the global root as a side effect of initializing this member.
    // Members are initialized in the order of declaration, so it has to stand after m_temp, whose
    // path it reads, and before m_paths, which builds its paths from the root.
    bool m_rooted = (g_root = m_temp.Path(), true); // before the paths are laid out
    CTestPaths m_paths;
};

struct CMapping {
    int channel, number;
};

// Fetches count records and checks the listed indices. The input flag both selects the list and
// gives the expected automation state: on for inputs, off for outputs. MIDI is expected to be off
// in either case.
void ExpectMapping(CAudioPluginDefaultSettings& settings, bool input, int count,
                   std::initializer_list<std::pair<int, CMapping>> expected) {
    CCCSettings records(count);
    if (input)
        settings.GetInputCCSettings(records);
    else
        settings.GetOutputCCSettings(records);
    for (const auto& [index, mapping] : expected) {
        EXPECT_EQ(records[index].GetChannel(), mapping.channel) << index;
        EXPECT_EQ(records[index].GetNumber(), mapping.number) << index;
        EXPECT_FALSE(records[index].IsMIDIEnabled()) << index;
        EXPECT_EQ(records[index].IsAutomationEnabled(), input) << index;
    }
}

} // namespace

TEST_F(DefaultSettings, DefaultMappingsCountControllersThroughTheChannels) {
    // With 17 inputs the channel stays 0 and the controller number equals the index. Outputs begin
    // at channel 1 with number 1, so index 2 has number 3.
    auto few = Make(m_paths, 17, 3);
    ExpectMapping(*few, true, 17, {{0, {0, 0}}, {1, {0, 1}}, {16, {0, 16}}});
    ExpectMapping(*few, false, 3, {{0, {1, 1}}, {1, {1, 2}}, {2, {1, 3}}});

    auto many = Make(m_paths, 200, 2100);
    // A long input list starts at channel 1 and moves on after 128 numbers: index 128 is channel
    // 2, number 0, and index 199 is number 199 - 128 = 71 on channel 2.
    ExpectMapping(*many, true, 200, {{0, {1, 0}}, {127, {1, 127}}, {128, {2, 0}}, {199, {2, 71}}});
    // Outputs are shifted by one, so index i sits at position i + 1. Index 127 gives 128, which is
    // channel 2, number 0; index 2046 gives 2047 = 15 * 128 + 127, the last number of channel 16;
    // index 2047 runs past the sixteenth channel and wraps round to channel 1, number 0.
    ExpectMapping(*many, false, 2100,
                  {{126, {1, 127}}, {127, {2, 0}}, {2046, {16, 127}}, {2047, {1, 0}}});
}

TEST_F(DefaultSettings, DefaultRangesSpanEachParameter) {
    auto settings = Make(m_paths, 3, 1);
    CCCSettings records(3);
    settings->GetInputCCSettings(records);
    // The first parameter has a logarithmic mapper, so its bounds are compared with a tolerance, a
    // wider one for the large upper bound.
    EXPECT_NEAR(records[0].GetMin(), 20.0, 1e-9);
    EXPECT_NEAR(records[0].GetMax(), 20000.0, 1e-6);
    EXPECT_DOUBLE_EQ(records[2].GetMin(), -3.0);
    EXPECT_DOUBLE_EQ(records[2].GetMax(), 12.0);
    EXPECT_EQ(records[2].GetCurve(), DataModel::Objects::kParamValueCurveLinear);
}

TEST_F(DefaultSettings, SaveAndLoadRoundTripWithTheSkinRelativeToTheDataFolder) {
    auto written = Make(m_paths);
    written->SetSkinFile((m_temp / "data/Skins/dark.xml").c_str());
    written->SetOutputRefreshRate(25.0);
    written->SetProgramChangeChannel(3);
    written->SetMIDIOutForInputParamsEnabled(true);
    CCCSettings inputs(3);
    // The records are read, changed at index 1 and written back as a whole, so the others keep
    // their defaults; record 2 is checked for that after loading.
    written->GetInputCCSettings(inputs);
    inputs[1].SetMIDIEnabled(true);
    inputs[1].SetChannel(7);
    inputs[1].SetCurve(DataModel::Objects::kParamValueCurveExp);
    written->SetInputCCSettings(inputs);
    written->Save();

    const std::string text = ReadText(SettingsFile());
    // The skin was set with its full path, yet the file holds the part below the data folder. That
    // is what lets the skin follow a moved installation.
    EXPECT_NE(text.find("<GlobalSettings version=\"4\" skinFile=\"Skins/dark.xml\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<inputCCSettings itemCount=\"3\">"), std::string::npos) << text;

    // Read back by an installation that moved: the skin follows the data folder.
    const CTestPaths moved(nullptr, "moved");
    auto read = Make(moved);
    read->Load();
    char* skin = nullptr;
    // GetSkinFile hands out an array that the caller releases with delete[], as each use here
    // does.
    read->GetSkinFile(skin);
    EXPECT_STREQ(skin, (m_temp / "moved/Skins/dark.xml").c_str());
    delete[] skin;
    EXPECT_EQ(read->GetOutputRefreshRate(), 25.0);
    EXPECT_EQ(read->GetProgramChangeChannel(), 3);
    EXPECT_TRUE(read->IsMIDIOutForInputParamsEnabled());
    CCCSettings readInputs(3);
    read->GetInputCCSettings(readInputs);
    EXPECT_TRUE(readInputs[1].IsMIDIEnabled());
    EXPECT_EQ(readInputs[1].GetChannel(), 7);
    EXPECT_EQ(readInputs[1].GetCurve(), DataModel::Objects::kParamValueCurveExp);
    EXPECT_EQ(readInputs[2].GetNumber(), 2);

    // A skin outside the data folder stays absolute.
    written->SetSkinFile("/elsewhere/skin.xml");
    written->Save();
    // The settings of the moved installation read the same preference file again; a path that was
    // stored absolute must not be joined to their data folder.
    read->Load();
    read->GetSkinFile(skin);
    EXPECT_STREQ(skin, "/elsewhere/skin.xml");
    delete[] skin;
}

TEST_F(DefaultSettings, OldVersionsAndAnyRootNameRead) {
    m_temp.MakeFile("user/global.pref",
                    R"(<Other version="2" skinFile="a.xml" outputRefreshRate="10" )"
                    R"(programChangeChannel="5" midiOutForInputParamsEnabled="1">)"
                    R"(<inputCCSettings itemCount="1"><item0 version="3" channel="4" )"
                    R"(number="9" midiEnabled="1" automationEnabled="1" curve="Linear" min="0" )"
                    R"(max="1" type="CC"/></inputCCSettings></Other>)");
    auto settings = Make(m_paths);
    // A value other than -1 is set first, so that the -1 after loading is known to come from the
    // load. The file's own channel 5 is passed over, just as its refresh rate 10 is.
    settings->SetProgramChangeChannel(8);
    settings->Load();
    EXPECT_EQ(settings->GetOutputRefreshRate(), 50.0); // version 2 predates the entry
    EXPECT_EQ(settings->GetProgramChangeChannel(), -1);
    EXPECT_TRUE(settings->IsMIDIOutForInputParamsEnabled());
    char* skin = nullptr;
    settings->GetSkinFile(skin);
    EXPECT_STREQ(skin, (m_temp / "data/a.xml").c_str());
    delete[] skin;
    // The file describes one input out of three, so record 0 comes from the file and record 1
    // shows what happens to an input without an entry.
    CCCSettings inputs(3);
    settings->GetInputCCSettings(inputs);
    EXPECT_EQ(inputs[0].GetChannel(), 4);
    EXPECT_EQ(inputs[1].GetChannel(), 0); // no entry: the default stays
    EXPECT_EQ(inputs[1].GetNumber(), 1);
}

// A record of the oldest generation (no "version": "enabled", no "type") reports false, yet
// what it holds is kept: the assignment a user made is not lost to a missing entry.
TEST_F(DefaultSettings, AnAssignmentOfTheOldestGenerationKeepsItsValues) {
    m_temp.MakeFile("user/global.pref",
                    R"(<GlobalSettings version="4"><inputCCSettings itemCount="1">)"
                    R"(<item0 channel="7" number="42" enabled="1" curve="Exp" min="0.5" )"
                    R"(max="2"/></inputCCSettings></GlobalSettings>)");
    auto settings = Make(m_paths);
    settings->Load();
    CCCSettings inputs(3);
    settings->GetInputCCSettings(inputs);
    // The record's "enabled" entry ends up as the MIDI switch, while the automation state and the
    // type have no entry and take a default.
    EXPECT_EQ(inputs[0].GetChannel(), 7);
    EXPECT_EQ(inputs[0].GetNumber(), 42);
    EXPECT_TRUE(inputs[0].IsMIDIEnabled());
    EXPECT_TRUE(inputs[0].IsAutomationEnabled()); // an input's default for old records
    EXPECT_EQ(inputs[0].GetCurve(), DataModel::Objects::kParamValueCurveExp);
    EXPECT_EQ(inputs[0].GetMin(), 0.5);
    EXPECT_EQ(inputs[0].GetMax(), 2.0);
    EXPECT_EQ(inputs[0].GetType(), 0);
}

TEST_F(DefaultSettings, ValuesOutsideTheirRangeAreRefused) {
    struct Case {
        const char* channel;
        const char* rate;
        int expectedChannel;
        double expectedRate;
    };
    // The channel values 16 and -1 are accepted as they stand, while 17, -5 and 99999 end at -1.
    // The rates 30 and 0.5 are accepted; zero, a negative rate and "nan" give the default 50.
    const Case cases[] = {
        {"16", "30", 16, 30.0},  {"-1", "0.5", -1, 0.5},     {"17", "0", -1, 50.0},
        {"-5", "-20", -1, 50.0}, {"99999", "nan", -1, 50.0},
    };
    for (const Case& c : cases) {
        // The assignment in this file has channel 99, which is refused as well: the record comes
        // back with channel -1 and MIDI off, although the file switches MIDI on.
        m_temp.MakeFile("user/global.pref",
                        std::string(R"(<GlobalSettings version="4" programChangeChannel=")") +
                            c.channel + R"(" outputRefreshRate=")" + c.rate + R"(">)" +
                            R"(<inputCCSettings><item0 version="3" channel="99" number="9" )" +
                            R"(midiEnabled="1" automationEnabled="1" curve="Linear" min="0" )" +
                            R"(max="1" type="CC"/></inputCCSettings></GlobalSettings>)");
        auto settings = Make(m_paths);
        // Setting 2 beforehand tells a refused channel, which becomes -1, from one that merely
        // kept its earlier value.
        settings->SetProgramChangeChannel(2);
        settings->Load();
        EXPECT_EQ(settings->GetProgramChangeChannel(), c.expectedChannel) << c.channel;
        EXPECT_EQ(settings->GetOutputRefreshRate(), c.expectedRate) << c.rate;
        CCCSettings inputs(1);
        settings->GetInputCCSettings(inputs);
        EXPECT_FALSE(inputs[0].IsMIDIEnabled());
        EXPECT_EQ(inputs[0].GetChannel(), -1);
    }
}

TEST_F(DefaultSettings, LoadWithoutAFileResetsToTheDefaults) {
    auto settings = Make(m_paths);
    settings->SetSkinFile("/x.xml");
    settings->SetOutputRefreshRate(5.0);
    settings->SetProgramChangeChannel(9);
    settings->SetMIDIOutForInputParamsEnabled(true);
    CCCSettings inputs(3);
    settings->GetInputCCSettings(inputs);
    inputs[0].SetNumber(100);
    settings->SetInputCCSettings(inputs);

    // The empty string writes no file, so the first pass loads with no file present. The other
    // passes put a cut-off document and plain text in its place. The edits above are made once, so
    // the first pass does the resetting and the later ones show that unreadable content leaves the
    // defaults standing.
    for (const char* content : {"", "<GlobalSettings", "not xml at all"}) {
        if (*content)
            m_temp.MakeFile("user/global.pref", content);
        settings->Load();
        char* skin = nullptr;
        settings->GetSkinFile(skin);
        EXPECT_STREQ(skin, (m_temp / "data/Skins/default.xml").c_str()) << content;
        delete[] skin;
        EXPECT_EQ(settings->GetOutputRefreshRate(), 50.0) << content;
        settings->GetInputCCSettings(inputs);
        EXPECT_EQ(inputs[0].GetNumber(), 0) << content;
        // Only a file changes these two.
        EXPECT_EQ(settings->GetProgramChangeChannel(), 9) << content;
        EXPECT_TRUE(settings->IsMIDIOutForInputParamsEnabled()) << content;
    }
}

TEST_F(DefaultSettings, SaveWithoutAFolderWritesNothing) {
    m_temp.MakeFile("user"); // a file where the folder should be
    auto settings = Make(m_paths);
    settings->Save();
    EXPECT_FALSE(System::FileExists(SettingsFile().c_str()));
}

TEST_F(DefaultSettings, EventsFireOnChangesOnlyAndListenersMayReadBack) {
    auto settings = Make(m_paths);
    CDefaultSettingsCounter rate;
    CDefaultSettingsCounter midiOut;
    settings->GetOutputRefreshRateChangedEvent().AddListener(&rate);
    settings->GetMIDIOutForInputParamsEnabledChangedEvent().AddListener(&midiOut);
    // The rate is already 50 and a NaN is refused, so neither call fires; the change to 60 is the
    // single notification. The switch below works alike: false is its current state, so the call
    // with true alone counts.
    settings->SetOutputRefreshRate(50.0);
    settings->SetOutputRefreshRate(std::nan(""));
    settings->SetOutputRefreshRate(60.0);
    settings->SetMIDIOutForInputParamsEnabled(false);
    settings->SetMIDIOutForInputParamsEnabled(true);
    EXPECT_EQ(rate.count, 1);
    EXPECT_EQ(midiOut.count, 1);
    EXPECT_EQ(settings->GetOutputRefreshRate(), 60.0);

    // A listener reads the records back on the notifying thread, inside the lock.
    class CReadBack : public Core::ICommand {
    public:
        explicit CReadBack(CAudioPluginDefaultSettings& settings)
            : m_settings(settings) {}
        // Runs while the setter is still notifying. If the settings could not be entered again by
        // the thread that holds the lock, this read would never return.
        void Execute() override {
            CCCSettings records(3);
            m_settings.GetInputCCSettings(records);
            number = records[0].GetNumber();
        }
        int number = -1;

    private:
        CAudioPluginDefaultSettings& m_settings;
    } readBack(*settings);
    settings->GetInputCCSettingsChangedEvent().AddListener(&readBack);
    // The list is shorter than the three described inputs, which the setter accepts. The listener
    // must already see the new number 42, so the records are stored before the event is raised.
    CCCSettings changed(1);
    changed[0].SetNumber(42);
    settings->SetInputCCSettings(changed);
    EXPECT_EQ(readBack.number, 42);
    // The listeners are locals registered by address and go out of scope before the settings do,
    // so they are removed first.
    settings->GetInputCCSettingsChangedEvent().RemoveListener(&readBack);
    settings->GetOutputRefreshRateChangedEvent().RemoveListener(&rate);
    settings->GetMIDIOutForInputParamsEnabledChangedEvent().RemoveListener(&midiOut);
}

TEST_F(DefaultSettings, TheConfigurationReadsTheFileOnceAndKeepsTheFirstDescriptions) {
    m_temp.MakeFile("user/global.pref", R"(<GlobalSettings version="4" outputRefreshRate="20"/>)");
    TAudioPluginConfig<CTestPaths> config(nullptr);
    EXPECT_STREQ(config.GetDataPath().GetDataFolder(), (m_temp / "data").c_str());
    config.InitDefaultSettings(*MakeInfos(2), *MakeInfos(1));
    EXPECT_EQ(config.GetDefaultSettings().GetOutputRefreshRate(), 20.0);

    m_temp.MakeFile("user/global.pref", R"(<GlobalSettings version="4" outputRefreshRate="30"/>)");
    // The second call comes with longer lists and a changed file, and neither is taken up: the
    // rate stays 20, and index 2 has no description because the first list held two inputs.
    config.InitDefaultSettings(*MakeInfos(5), *MakeInfos(5));
    EXPECT_EQ(config.GetDefaultSettings().GetOutputRefreshRate(), 20.0);
    CCCSettings inputs(5);
    config.GetDefaultSettings().GetInputCCSettings(inputs);
    EXPECT_EQ(inputs[1].GetNumber(), 1);
    EXPECT_EQ(inputs[2].GetNumber(), 0); // beyond the first descriptions: untouched
}
