// The host program end to end: tovik-host runs as a user runs it, against the test plug-in
// library (a gain effect, tests/apps/gain-plugin), on files made here.

#include "core/files/TempFolder.h"
#include "system/Process.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct SRun {
    int status = -1;
    std::string output; // standard output and standard error together
};

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A test signal: a different value on every frame and channel, inside [-0.9, 0.9].
float Sample(std::int64_t frame, int channel) {
    return 0.9f * std::sin(0.013f * static_cast<float>(frame) + 1.7f * channel);
}

class TovikHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = fs::temp_directory_path() /
                   ("tovik-host-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string PathOf(const std::string& name) const { return (m_folder / name).string(); }

    // Runs tovik-host with the arguments; the test plug-in unless the arguments name another
    // (or leavePluginOut).
    SRun Host(const std::vector<std::string>& arguments, bool leavePluginOut = false) const {
        std::string command = Quoted(TOVIK_HOST_PROGRAM);
        for (const std::string& argument : arguments)
            command += " " + Quoted(argument);
        const bool named =
            std::find(arguments.begin(), arguments.end(), "--plugin") != arguments.end();
        if (!leavePluginOut && !named)
            command += " --plugin " + Quoted(TOVIK_TEST_PLUGIN);
        SRun run;
        EXPECT_TRUE(Tovik::Platform::RunShellCommand(command.c_str(), &run.output, run.status));
        return run;
    }

    std::string WriteAudio(const std::string& name, int channels, std::int64_t frames,
                           int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT, int rate = 48000) const {
        const std::string path = PathOf(name);
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        std::vector<float> samples(static_cast<std::size_t>(frames * channels));
        for (std::int64_t i = 0; i < frames; ++i) {
            for (int c = 0; c < channels; ++c)
                samples[i * channels + c] = Sample(i, c);
        }
        sf_writef_float(file, samples.data(), frames);
        sf_close(file);
        return path;
    }

    struct SAudio {
        SF_INFO info{};
        std::vector<float> samples;
    };
    static SAudio ReadAudio(const std::string& path) {
        SAudio audio;
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &audio.info);
        EXPECT_NE(file, nullptr) << path;
        if (!file)
            return audio;
        audio.samples.resize(static_cast<std::size_t>(audio.info.frames * audio.info.channels));
        sf_readf_float(file, audio.samples.data(), audio.info.frames);
        sf_close(file);
        return audio;
    }

    static std::string Bytes(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    void WriteText(const std::string& name, const std::string& text) const {
        std::ofstream(PathOf(name), std::ios::binary) << text;
    }

    // Every sample of the output is the input's times the gain.
    static void ExpectGain(const SAudio& output, double gain, const std::string& what) {
        ASSERT_GT(output.info.channels, 0) << what;
        for (std::size_t i = 0; i < output.samples.size(); ++i) {
            const float expected = static_cast<float>(gain) *
                                   Sample(static_cast<std::int64_t>(i) / output.info.channels,
                                          static_cast<int>(i) % output.info.channels);
            ASSERT_NEAR(output.samples[i], expected, 1e-6) << what << " at sample " << i;
        }
    }

    // The names in the folder (temporary files included).
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_folder;
};

double Decibels(double dB) {
    return std::pow(10.0, dB / 20.0);
}

TEST_F(TovikHostTest, DescribeListsNamesComponentsAndParameters) {
    const SRun run = Host({"describe"});
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* line : {
             "Effect      com.tovik.test.gain\n",
             "Names       Test Gain | TGain\n",
             "Maker       Tovik Tests\n",
             "Package     Test Gain, version 1\n",
             "Categories  0x00000002\n",
             "Components  2\n",
             "  mono in (0x00000001), mono out (0x00000001), type '0000'\n",
             "  stereo in (0x00010002), stereo out (0x00010002), type '0001'\n",
             "Parameters  2 (of a stereo instance at 48000 Hz)\n",
             "  \"Gain\" [Gain]: -24.0 dB .. 12.0 dB, default 0.0 dB (normalized 0.666667), 128 "
             "steps\n",
             "  \"Phase\" [Phase]: Normal .. Inverted, default Normal (normalized 0), 2 steps\n",
         })
        EXPECT_NE(run.output.find(line), std::string::npos) << "missing: " << line << run.output;
}

TEST_F(TovikHostTest, DescribeFindsTheProductLibraryBesideTheProgram) {
    const SRun run = Host({"describe"}, true);
    // The product's describe routine may still be to come; the library itself must load.
    EXPECT_NE(
        run.output.find((fs::path(TOVIK_HOST_PROGRAM).parent_path() / "libtovik.so").string()),
        std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("cannot be loaded"), std::string::npos) << run.output;
}

TEST_F(TovikHostTest, SetsParametersByTextOrByNumberBeforeTheFirstFrame) {
    const std::string input = WriteAudio("in.wav", 2, 3000);
    struct SCase {
        std::vector<std::string> settings;
        double gain;
    } cases[] = {
        {{}, 1.0},
        {{"Gain=-6"}, Decibels(-6.0)},
        {{"Gain=-6.0 dB"}, Decibels(-6.0)},
        {{"Phase=Inverted"}, -1.0},
        {{"Gain=12", "Phase=Inverted"}, -Decibels(12.0)},
        {{"Gain=-6", "Gain=3"}, Decibels(3.0)}, // the last one given wins
        {{"Gain=40"}, Decibels(12.0)},          // the parameter keeps to its range
    };
    for (const SCase& c : cases) {
        std::vector<std::string> arguments = {"process", input, PathOf("out.wav")};
        std::string what;
        for (const std::string& setting : c.settings) {
            arguments.insert(arguments.end(), {"--set", setting});
            what += setting + " ";
        }
        const SRun run = Host(arguments);
        ASSERT_EQ(run.status, 0) << what << run.output;
        const SAudio output = ReadAudio(PathOf("out.wav"));
        EXPECT_EQ(output.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        EXPECT_EQ(output.info.samplerate, 48000);
        EXPECT_EQ(output.info.channels, 2);
        EXPECT_EQ(output.info.frames, 3000);
        ExpectGain(output, c.gain, what);
    }
}

TEST_F(TovikHostTest, EndsWithASummaryOfFramesAudioTimeAndRealTimeFactor) {
    const std::string input = WriteAudio("in.wav", 1, 24000);
    const SRun run = Host({"process", input, PathOf("out.wav")});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::regex_search(
        run.output, std::regex("^24000 frames, 0\\.500 s of audio, wall time [0-9.]+ s, "
                               "real-time factor [0-9.]+ \\([0-9.]+ times real time\\)\n$")))
        << run.output;
    // Not a terminal: no progress line.
    EXPECT_EQ(run.output.find("processing"), std::string::npos);
}

TEST_F(TovikHostTest, EveryBlockSizeGivesTheSameFile) {
    const std::string input = WriteAudio("in.wav", 2, 5000);
    std::string first;
    for (const char* block : {"512", "1", "37", "1024"}) {
        const SRun run =
            Host({"process", input, PathOf("out.wav"), "--block", block, "--set", "Gain=-3"});
        ASSERT_EQ(run.status, 0) << run.output;
        ExpectGain(ReadAudio(PathOf("out.wav")), Decibels(-3.0), block);
        const std::string bytes = Bytes(PathOf("out.wav"));
        if (first.empty())
            first = bytes;
        EXPECT_EQ(bytes, first) << "block " << block;
    }
}

TEST_F(TovikHostTest, KeepsTheSampleFormatAndPassesWholeNumberSamplesUnchanged) {
    const std::string input =
        WriteAudio("in.wav", 1, 4000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100);
    const SRun run = Host({"process", input, PathOf("out.wav"), "--block", "100"});
    ASSERT_EQ(run.status, 0) << run.output;
    const SAudio output = ReadAudio(PathOf("out.wav"));
    EXPECT_EQ(output.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(output.info.samplerate, 44100);
    EXPECT_EQ(output.info.channels, 1);
    const std::vector<float> in = ReadAudio(input).samples;
    EXPECT_EQ(in, output.samples);

    // Four times louder: what goes past full scale stays at it instead of wrapping around.
    ASSERT_EQ(Host({"process", input, PathOf("loud.wav"), "--set", "Gain=12"}).status, 0);
    const std::vector<float> loud = ReadAudio(PathOf("loud.wav")).samples;
    ASSERT_EQ(loud.size(), in.size());
    int clipped = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        ASSERT_TRUE(in[i] * loud[i] >= 0.0f) << "sample " << i << " wrapped";
        clipped += std::fabs(loud[i]) >= 32767.0f / 32768.0f;
    }
    EXPECT_GT(clipped, 100);
}

TEST_F(TovikHostTest, AnEmptyInputGivesAnEmptyOutput) {
    const std::string input = WriteAudio("in.wav", 2, 0);
    const SRun run = Host({"process", input, PathOf("out.wav")});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadAudio(PathOf("out.wav")).info.frames, 0);
}

TEST_F(TovikHostTest, ARestoredStateGivesTheSameOutputBytes) {
    const std::string input = WriteAudio("in.wav", 2, 4000);
    SRun run = Host({"process", input, PathOf("plain.wav")});
    ASSERT_EQ(run.status, 0) << run.output;
    run = Host({"process", input, PathOf("saved.wav"), "--set", "Gain=-7.3", "--set",
                "Phase=Inverted", "--state-out", PathOf("s.state")});
    ASSERT_EQ(run.status, 0) << run.output;
    run = Host({"process", input, PathOf("restored.wav"), "--state-in", PathOf("s.state"),
                "--block", "37"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Bytes(PathOf("restored.wav")), Bytes(PathOf("saved.wav")));
    EXPECT_NE(Bytes(PathOf("restored.wav")), Bytes(PathOf("plain.wav")));

    // --set overrides what the state restored.
    run = Host({"process", input, PathOf("over.wav"), "--state-in", PathOf("s.state"), "--set",
                "Phase=Normal"});
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectGain(ReadAudio(PathOf("over.wav")), Decibels(-7.3), "state then --set");
}

TEST_F(TovikHostTest, APresetReachesThePlugInAndSetOverridesIt) {
    const std::string input = WriteAudio("in.wav", 1, 2000);
    WriteText("half.preset", "gain=0.5;phase=1"); // 0.5 of -24 .. 12 dB is -6 dB
    SRun run = Host({"process", input, PathOf("out.wav"), "--preset", PathOf("half.preset")});
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectGain(ReadAudio(PathOf("out.wav")), -Decibels(-6.0), "preset");
    run = Host({"process", input, PathOf("out.wav"), "--preset", PathOf("half.preset"), "--set",
                "Gain=0"});
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectGain(ReadAudio(PathOf("out.wav")), -1.0, "preset then --set");
}

TEST_F(TovikHostTest, TheTransportOptionsRun) {
    const std::string input = WriteAudio("in.wav", 2, 3000);
    const SRun run =
        Host({"process", input, PathOf("out.wav"), "--tempo", "132", "--meter", "7/8"});
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectGain(ReadAudio(PathOf("out.wav")), 1.0, "with a transport");
}

// Each problem: its exit status, a message that names it, and no output file (an older file of
// the output's name stays as it was; no temporary file stays behind).
TEST_F(TovikHostTest, ErrorsNameTheProblemAndLeaveNoOutput) {
    const std::string stereo = WriteAudio("in.wav", 2, 1000);
    const std::string surround = WriteAudio("six.wav", 6, 100);
    WriteText("text.wav", "not audio");
    WriteText("bad.preset", "gain=loud");
    WriteText("bad.state", "TVKSTATE but not really");
    ASSERT_EQ(
        Host({"process", stereo, PathOf("x.wav"), "--state-out", PathOf("good.state")}).status, 0);
    fs::remove(PathOf("x.wav"));
    std::string good = Bytes(PathOf("good.state"));
    // The second chunk's identifier ('gtst') becomes one the plug-in does not keep.
    std::string foreign = good;
    const auto at = foreign.find("tstg"); // 'gtst', lowest byte first
    ASSERT_NE(at, std::string::npos);
    foreign[at] = 'x';
    WriteText("foreign.state", foreign);
    WriteText("short.state", good.substr(0, good.size() - 3));
    WriteText("old.wav", "an older file");

    const std::string out = PathOf("old.wav");
    struct SCase {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    } cases[] = {
        {{"process", PathOf("missing.wav"), out}, 3, "missing.wav cannot be read"},
        {{"process", PathOf("text.wav"), out}, 3, "text.wav cannot be read"},
        {{"process", surround, out}, 3, "has 6 channels"},
        {{"process", stereo, PathOf("no/such/folder/out.wav")}, 4, "cannot be created"},
        {{"process", stereo, out, "--state-out", PathOf("no/s.state")}, 4, "cannot be created"},
        {{"process", stereo, out, "--set", "Volume=3"}, 6, "unknown parameter \"Volume\""},
        {{"process", stereo, out, "--set", "Phase=Sideways"}, 6, "cannot read the value"},
        {{"process", stereo, out, "--set", "Gain=-6 Hz"}, 6, "does not take the unit \"Hz\""},
        {{"process", stereo, out, "--set", "Gain=0", "--set", "Phase=?"}, 6, "\"Phase\""},
        {{"process", stereo, out, "--preset", PathOf("bad.preset")}, 7, "refused the preset"},
        {{"process", stereo, out, "--preset", PathOf("none.preset")}, 7, "cannot be read"},
        {{"process", stereo, out, "--state-in", PathOf("bad.state")}, 7, "is malformed"},
        {{"process", stereo, out, "--state-in", PathOf("short.state")}, 7, "is malformed"},
        {{"process", stereo, out, "--state-in", PathOf("foreign.state")}, 7, "does not keep"},
        {{"process", stereo, out, "--plugin", PathOf("text.wav")}, 5, "cannot be loaded"},
        {{"process", stereo, out, "--block", "0"}, 2, "--block"},
        {{"process", stereo, out, "--meter", "5/6"}, 2, "--meter"},
        {{"process", stereo}, 2, "an input and an output"},
        {{"describe", "--plugin", PathOf("missing.so")}, 5, "missing.so: cannot be loaded"},
    };
    const std::vector<std::string> before = Listing();
    for (const SCase& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments)
            line += argument + " ";
        const SRun run = Host(c.arguments);
        EXPECT_EQ(run.status, c.status) << line << "\n" << run.output;
        EXPECT_NE(run.output.find("tovik-host: "), std::string::npos) << line;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << line << "\n" << run.output;
        EXPECT_EQ(Bytes(out), "an older file") << line;
        EXPECT_EQ(Listing(), before) << line;
    }
}

TEST_F(TovikHostTest, HelpPrintsTheUsage) {
    SRun run = Host({"help"}, true);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("tovik-host process IN.wav OUT.wav"), std::string::npos);
    run = Host({}, true);
    EXPECT_EQ(run.status, 2);
}

// ---- The product itself (libtovik.so beside the program) through the host ----

// The wah's modulation at a meter: a steady 1 kHz sine through the tempo-synced LFO wah with
// both peaks raised, so the output's level follows the sweep.
std::vector<std::string> LFOWahSettings(const std::string& meter) {
    return {"--tempo", "120",           "--meter", meter,
            "--set",   "Auto Mode=On",  "--set",   "Auto Type=LFO Wah",
            "--set",   "Depth=100",     "--set",   "Sync=On",
            "--set",   "Sync Rate=1/4", "--set",   "Lo Peak=20",
            "--set",   "Hi Peak=20"};
}

// Times (in 10 ms windows) of the level's peaks: windows whose largest magnitude is the largest
// within 300 ms either side.
std::vector<int> LevelPeaks(const std::vector<float>& samples, int channels) {
    constexpr int kWindow = 480;
    constexpr int kReach = 30;
    std::vector<float> level;
    for (std::size_t start = 0; start + kWindow * channels <= samples.size();
         start += kWindow * channels) {
        float peak = 0.0f;
        for (std::size_t i = start; i < start + kWindow * channels; ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        level.push_back(peak);
    }
    std::vector<int> peaks;
    for (int k = kReach; k + kReach < static_cast<int>(level.size()); ++k) {
        const auto first = level.begin() + (k - kReach);
        if (level[k] == *std::max_element(first, first + 2 * kReach + 1))
            peaks.push_back(k);
    }
    return peaks;
}

TEST_F(TovikHostTest, TheProductDescribesItsNamesComponentsAndEveryParameter) {
    const SRun run = Host({"describe"}, true);
    ASSERT_EQ(run.status, 0) << run.output;
    for (const std::string& line : {
             std::string("Names       Orvalis's Fenno Wah"),
             std::string("mono in (0x00000001), mono out (0x00000001)"),
             std::string("stereo in (0x00010002), stereo out (0x00010002)"),
             std::string("\"Bypass\" [MasterBypassID]: Off .. On, default Off"),
             std::string("\"Auto Type\" [Auto Type]: Auto Wah .. LFO Wah, default Auto Wah"),
             std::string("\"Sync Rate\" [Sync Rate]: 4x .. 1/64T, default 1/4"),
             std::string("\"Phase\" [Phase]:"),
         })
        EXPECT_NE(run.output.find(line), std::string::npos) << "missing: " << line << run.output;
}

TEST_F(TovikHostTest, TheProductRunsWithParametersAndARestoredStateGivesTheSameBytes) {
    const std::string in = WriteAudio("in.wav", 2, 48000 * 2);
    std::vector<std::string> first = LFOWahSettings("6/8");
    first.insert(first.begin(), {"process", in, PathOf("first.wav")});
    first.insert(first.end(), {"--state-out", PathOf("state")});
    SRun run = Host(first, true);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("96000 frames"), std::string::npos) << run.output;

    run = Host({"process", in, PathOf("plain.wav")}, true);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(Bytes(PathOf("first.wav")), Bytes(PathOf("plain.wav")));

    run = Host({"process", in, PathOf("restored.wav"), "--tempo", "120", "--meter", "6/8",
                "--state-in", PathOf("state"), "--state-out", PathOf("state2")},
               true);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Bytes(PathOf("restored.wav")), Bytes(PathOf("first.wav")));
    EXPECT_EQ(Bytes(PathOf("state2")), Bytes(PathOf("state")));
}

TEST_F(TovikHostTest, TheSyncedModulationCyclesOncePerSecondAtSixAndSevenEighths) {
    // At 120 quarter notes a minute and a meter in eighths, "1/4" gives one cycle per second.
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    const std::string in = PathOf("sine.wav");
    SNDFILE* file = sf_open(in.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> sine(48000 * 10);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.25f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
    sf_writef_float(file, sine.data(), static_cast<sf_count_t>(sine.size()));
    sf_close(file);

    for (const char* meter : {"6/8", "7/8"}) {
        std::vector<std::string> arguments = LFOWahSettings(meter);
        arguments.insert(arguments.begin(), {"process", in, PathOf("lfo.wav")});
        const SRun run = Host(arguments, true);
        ASSERT_EQ(run.status, 0) << run.output;
        const SAudio out = ReadAudio(PathOf("lfo.wav"));
        const std::vector<int> peaks = LevelPeaks(out.samples, 1);
        // The sweep passes the sine twice per cycle: every second peak starts a cycle. Once
        // settled (after 4 s), each cycle lasts 100 windows of 10 ms.
        int cycles = 0;
        for (std::size_t i = 0; i + 2 < peaks.size(); ++i) {
            if (peaks[i] < 400)
                continue;
            EXPECT_NEAR(peaks[i + 2] - peaks[i], 100, 1) << meter << " at window " << peaks[i];
            ++cycles;
        }
        EXPECT_GE(cycles, 8) << meter;
    }
}

// A new instance starts from the user's default preset: the product run without settings sounds
// as the run whose state became that preset.
TEST_F(TovikHostTest, TheProductStartsFromTheUsersDefaultPreset) {
    const Tovik::Tests::CTempHome home; // the programs run here inherit it
    const std::string in = WriteAudio("in.wav", 2, 48000);
    std::vector<std::string> set = LFOWahSettings("6/8");
    set.insert(set.begin(), {"process", in, PathOf("set.wav")});
    set.insert(set.end(), {"--state-out", PathOf("state")});
    SRun run = Host(set, true);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> plain = {"--tempo", "120", "--meter", "6/8"};
    auto runPlain = [&](const std::string& out) {
        std::vector<std::string> arguments = plain;
        arguments.insert(arguments.begin(), {"process", in, PathOf(out)});
        const SRun plainRun = Host(arguments, true);
        EXPECT_EQ(plainRun.status, 0) << plainRun.output;
    };
    runPlain("plain.wav");
    ASSERT_NE(Bytes(PathOf("plain.wav")), Bytes(PathOf("set.wav")));

    // The saved state's document becomes the user's default preset.
    const std::string state = Bytes(PathOf("state"));
    const std::size_t begin = state.find("<Preset");
    const std::size_t end = state.find("</Preset>", begin);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const fs::path presets =
        fs::path(home / "home") / "Documents" / "Orvalis Audio" / "Orvalis's Fenno Wah" / "Presets";
    ASSERT_TRUE(fs::is_directory(presets));
    std::ofstream(presets / "Default.preset", std::ios::binary)
        << state.substr(begin, end + std::strlen("</Preset>") - begin);
    runPlain("default.wav");
    EXPECT_EQ(Bytes(PathOf("default.wav")), Bytes(PathOf("set.wav")));
}

} // namespace
