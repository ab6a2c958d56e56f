// The host program end to end: tovik-host runs as a user runs it, against the test plug-in
// library (a gain effect, tests/apps/gain-plugin), on files made here.

#include "HostRun.h"

#include "core/files/TempFolder.h"
#include "system/Process.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <signal.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace HostRun;

TEST_F(TovikHostTest, DescribeListsNamesComponentsAndParameters) {
    const SRun run = Host({"describe", "--raw"});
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

TEST_F(TovikHostTest, DescribeListsEachParameterAsSetTakesIt) {
    const SRun run = Host({"describe"});
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* line : {
             "Parameters  2, for --set \"NAME=VALUE\"\n",
             "  Gain   -24 .. 12 dB; default 0 dB\n",
             "  Phase  0 Normal, 1 Inverted; default Normal\n",
         })
        EXPECT_NE(run.output.find(line), std::string::npos) << "missing: " << line << run.output;
    // The raw view's internals stay behind --raw.
    EXPECT_EQ(run.output.find("normalized"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("0x"), std::string::npos) << run.output;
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
        {{"Gain=+12"}, Decibels(12.0)},
        {{"Gain=-2.4e1"}, Decibels(-24.0)},
        // Units joined or apart, in any case.
        {{"Gain=-6dB"}, Decibels(-6.0)},
        {{"Gain=-6 DB"}, Decibels(-6.0)},
        {{"Gain=-6.0db"}, Decibels(-6.0)},
        {{"Phase=inverted"}, -1.0}, // entries in any case
        {{"Phase=1"}, -1.0},        // or by number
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
                               "real-time factor [0-9.]+ \\([0-9.]+ times real time\\), "
                               "peak -0\\.9 dBFS\n$")))
        << run.output;
    // Not a terminal: no progress line.
    EXPECT_EQ(run.output.find("processing"), std::string::npos);
    // A tiny input runs slower than real time, mostly loading the plug-in: the figure still
    // reads as the factor says (the wall time is printed rounded to the millisecond, too coarse
    // to check it against).
    const SRun tiny = Host({"process", WriteAudio("tiny.wav", 1, 48), PathOf("out.wav")});
    std::smatch figures;
    ASSERT_TRUE(std::regex_search(tiny.output, figures,
                                  std::regex("real-time factor ([0-9.]+) "
                                             "\\(([0-9.]+) times real time\\)")))
        << tiny.output;
    const double factor = std::stod(figures[1].str());
    ASSERT_GT(factor, 0.0) << tiny.output;
    EXPECT_NEAR(std::stod(figures[2].str()), 1.0 / factor, 0.05 / factor) << tiny.output;
}

TEST_F(TovikHostTest, EveryBlockSizeGivesTheSameFile) {
    const std::string input = WriteAudio("in.wav", 2, 20000);
    std::string first;
    for (const char* block : {"512", "1", "37", "1024", "8192"}) {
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
    WriteText("empty.preset", "");
    WriteText("binary.preset", std::string("gain=0.5\0;phase=0", 18));
    WriteText("state.preset", "<?xml version=\"1.0\"?>\n<State version=\"4\"/>\n");
    const std::string product = Product();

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
        {{"process", stereo, out, "--set", "Phase=Sideways"},
         6,
         "\"Phase\" does not take \"Sideways\": no entry has that name; it takes one of Normal "
         "(0), Inverted (1)"},
        {{"process", stereo, out, "--set", "Phase=2"},
         6,
         "does not take \"2\": no entry has that number"},
        {{"process", stereo, out, "--set", "Gain=40"},
         6,
         "\"Gain\" does not take \"40\": above its maximum, 12 dB; it takes a number from -24 to "
         "12 dB"},
        // However close: no value outside the range is rounded into it.
        {{"process", stereo, out, "--set", "Gain=12.001"}, 6, "above its maximum, 12 dB"},
        {{"process", stereo, out, "--set", "Gain=-24.1"},
         6,
         "does not take \"-24.1\": below its minimum, -24 dB"},
        {{"process", stereo, out, "--set", "Gain=nan"}, 6, "does not take \"nan\": not a number"},
        {{"process", stereo, out, "--set", "Gain=loud"}, 6, "does not take \"loud\": not a number"},
        {{"process", stereo, out, "--set", "Gain=-inf"}, 6, "does not take \"-inf\""},
        {{"process", stereo, out, "--set", "Gain=0x10"}, 6, "does not take \"0x10\""},
        {{"process", stereo, out, "--set", "Gain=-6abc"}, 6, "does not take \"-6abc\""},
        {{"process", stereo, out, "--set", "Gain=-0,5"}, 6, "does not take \"-0,5\""},
        {{"process", stereo, out, "--set", "Gain=1e999"},
         6,
         "does not take \"1e999\": the number is too large"},
        {{"process", stereo, out, "--plugin", product, "--set", "Sync Rate=1/4th"},
         6,
         "\"Sync Rate\" does not take \"1/4th\": no entry has that name; it takes one of 1/64T "
         "(0),"},
        {{"process", stereo, out, "--plugin", product, "--set", "Sync Rate=1/8 triplet"},
         6,
         "does not take \"1/8 triplet\""},
        {{"process", stereo, out, "--plugin", product, "--set", "Sync Rate=1/4 T"},
         6,
         "does not take \"1/4 T\""},
        {{"process", stereo, out, "--plugin", product, "--set", "Rate=0,5"},
         6,
         "\"Rate\" does not take \"0,5\": \",5\" is not its unit, Hz; it takes a number from 0 "
         "to 10 Hz"},
        {{"process", stereo, out, "--plugin", product, "--set", "Attack=0.05"},
         6,
         "\"Attack\" does not take \"0.05\": below its minimum, 0.1 ms"},
        {{"process", stereo, out, "--plugin", product, "--set", "Lo Freq=22001"},
         6,
         "above its maximum, 22000 Hz"},
        // "MHZ" could be milli or mega hertz.
        {{"process", stereo, out, "--plugin", product, "--set", "Lo Freq=400 MHZ"},
         6,
         "\"MHZ\" is not its unit, Hz"},
        {{"process", stereo, out, "--plugin", product, "--set", "Lo Freq=30 kHz"},
         6,
         "it takes a number from 20 to 22000 Hz"},
        {{"process", stereo, out, "--plugin", product, "--preset", PathOf("bad.preset")},
         7,
         "refused the preset"},
        {{"process", stereo, out, "--plugin", product, "--preset", PathOf("state.preset")},
         7,
         "refused the preset"},
        {{"process", stereo, out, "--preset", PathOf("empty.preset")}, 7, "is empty"},
        {{"process", stereo, out, "--preset", PathOf("binary.preset")}, 7, "binary data"},
        {{"process", stereo, PathOf("out.mp3")}, 4, "\".mp3\" is none of .wav, .flac, .ogg"},
        {{"process", stereo, PathOf("out")}, 4, "none of .wav"},
        {{"process", stereo, out, "--state-out", out}, 2, "name the same file"},
        {{"process", stereo, out, "--state-out", stereo}, 2, "name the same file"},
        {{"process", stereo, out, "--set", "Gain=-6 Hz"}, 6, "\"Hz\" is not its unit, dB"},
        {{"process", stereo, out, "--set", "Gain=0", "--set", "Phase=?"}, 6, "\"Phase\""},
        {{"process", stereo, out, "--preset", PathOf("bad.preset")}, 7, "refused the preset"},
        {{"process", stereo, out, "--preset", PathOf("none.preset")}, 7, "no such file"},
        {{"process", stereo, out, "--state-in", PathOf("bad.state")}, 7, "is malformed"},
        {{"process", stereo, out, "--state-in", PathOf("short.state")}, 7, "is malformed"},
        {{"process", stereo, out, "--state-in", PathOf("foreign.state")}, 7, "does not keep"},
        // The file is checked before the plug-in loads: a damaged one is refused first.
        {{"process", stereo, out, "--plugin", PathOf("missing.so"), "--state-in",
          PathOf("short.state")},
         7,
         "is malformed"},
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

TEST_F(TovikHostTest, HelpAndVersionAnswer) {
    struct SCase {
        std::vector<std::string> arguments;
        std::vector<std::string> texts;
    } cases[] = {
        {{"help"}, {"tovik-host process IN OUT", "tovik-host describe", "Exit status"}},
        {{"--help"}, {"tovik-host presets", "\"Lo Peak\", \"Hi Peak\") are 0 dB"}},
        {{"process", "--help"}, {"tovik-host process IN OUT", "--preset-out FILE", "Lo Peak=18"}},
        {{"describe", "--help"}, {"tovik-host describe [--raw]"}},
        {{"presets", "--help"}, {"tovik-host presets"}},
        {{"--version"}, {"tovik-host 1."}},
    };
    for (const SCase& c : cases) {
        const SRun run = Host(c.arguments, true);
        EXPECT_EQ(run.status, 0) << c.arguments[0] << run.output;
        for (const std::string& text : c.texts)
            EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
    }
    EXPECT_EQ(Host({"process", "--help"}, true).output.find("tovik-host describe"),
              std::string::npos);
    // Every line as wide as the rest at most, so that none wraps where the others do not; the
    // product's parameters too.
    for (const char* command : {"--help", "describe"}) {
        std::istringstream help(Host({command}, true).output);
        int lines = 0;
        for (std::string line; std::getline(help, line); ++lines)
            EXPECT_LE(line.size(), 95u) << line;
        EXPECT_GT(lines, 20) << command;
    }
    EXPECT_EQ(Host({}, true).status, 2);
}

TEST_F(TovikHostTest, TheSummaryGivesThePeakAndCountsClippedSamples) {
    const std::string input = WriteAudio("in.wav", 1, 4000);
    // Floating point keeps what lies beyond full scale: the count is what the file holds there.
    SRun run = Host({"process", input, PathOf("loud.wav"), "--set", "Gain=12"});
    ASSERT_EQ(run.status, 0) << run.output;
    const SAudio loud = ReadAudio(PathOf("loud.wav"));
    float peak = 0.0f;
    int beyond = 0;
    for (const float sample : loud.samples) {
        peak = std::max(peak, std::fabs(sample));
        beyond += std::fabs(sample) > 1.0f;
    }
    ASSERT_GT(beyond, 100);
    char expected[96];
    // The summary says how much headroom was missing.
    std::snprintf(expected, sizeof expected,
                  ", peak %+.1f dBFS, %d samples above full scale (%.1f dB of headroom missing)\n",
                  20.0 * std::log10(peak), beyond, std::ceil(200.0 * std::log10(peak)) / 10.0);
    EXPECT_NE(run.output.find(expected), std::string::npos) << expected << run.output;

    // Whole numbers clip at full scale; quiet audio has nothing to count.
    const std::string pcm = WriteAudio("pcm.wav", 1, 4000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    run = Host({"process", pcm, PathOf("pcm-loud.wav"), "--set", "Gain=12"});
    EXPECT_NE(run.output.find(std::to_string(beyond) + " samples clipped ("), std::string::npos)
        << run.output;
    run = Host({"process", pcm, PathOf("pcm-quiet.wav"), "--set", "Gain=-6"});
    EXPECT_NE(run.output.find(", peak -6.9 dBFS\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("clipped"), std::string::npos) << run.output;
}

TEST_F(TovikHostTest, TheOutputsExtensionChoosesItsTypeAndKeepsTheSampleFormatItCan) {
    const std::string floats = WriteAudio("float.wav", 2, 3000);
    const std::string pcm16 = WriteAudio("pcm16.wav", 2, 3000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string flac = WriteAudio("in.flac", 2, 3000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    struct SCase {
        std::string input, output;
        int format;
    } cases[] = {
        {floats, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {floats, "out.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
        {floats, "OUT.AIF", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
        {floats, "out.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {pcm16, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {flac, "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {flac, "out.Wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    };
    for (const SCase& c : cases) {
        const SRun run = Host({"process", c.input, PathOf(c.output)});
        ASSERT_EQ(run.status, 0) << c.output << run.output;
        const SAudio output = ReadAudio(PathOf(c.output));
        EXPECT_EQ(output.info.format, c.format) << c.input << " -> " << c.output;
        EXPECT_EQ(output.info.frames, 3000) << c.output;
        fs::remove(PathOf(c.output));
    }
}

TEST_F(TovikHostTest, SoxReadsAFloatOutputWithoutAWarning) {
    const std::string input = WriteAudio("in.wav", 2, 3000);
    ASSERT_EQ(Host({"process", input, PathOf("out.wav")}).status, 0);
    SRun sox;
    ASSERT_TRUE(Tovik::Platform::RunShellCommand(
        ("sox " + Quoted(PathOf("out.wav")) + " -n stat").c_str(), &sox.output, sox.status));
    ASSERT_EQ(sox.status, 0) << sox.output;
    EXPECT_EQ(sox.output.find("WARN"), std::string::npos) << sox.output;
    EXPECT_NE(sox.output.find("Samples read:              6000"), std::string::npos) << sox.output;
    ExpectGain(ReadAudio(PathOf("out.wav")), 1.0, "read back");
}

TEST_F(TovikHostTest, ATruncatedInputIsProcessedWithAWarning) {
    const std::string input = WriteAudio("in.wav", 2, 4000);
    // The last 1000 frames of 2 channels of 4 bytes go; the header still promises 4000.
    fs::resize_file(input, fs::file_size(input) - 1000 * 2 * 4);
    const SRun run = Host({"process", input, PathOf("out.wav")});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(
        run.output.find("warning: input " + input +
                        " is cut short: its header promises 4000 frames, the file holds 3000"),
        std::string::npos)
        << run.output;
    EXPECT_EQ(ReadAudio(PathOf("out.wav")).info.frames, 3000);
    // A whole file gives no warning.
    EXPECT_EQ(Host({"process", WriteAudio("whole.wav", 2, 4000), PathOf("out.wav")})
                  .output.find("warning"),
              std::string::npos);
}

// The input is read ahead and the output written behind the plug-in: a failure on either side
// part way through still ends the run as reading and writing block by block would, with the
// first failure in the file's order, and leaves no output behind.
TEST_F(TovikHostTest, AFailureMidFileEndsTheRunWithTheFirstProblemInTheFilesOrder) {
    // 200000 frames of 16-bit stereo, 800000 bytes of output, written out 256 KiB at a time: a
    // limit of 480000 bytes fails the write that takes the output past 512 KiB (frame 131072). A
    // damage at 70 % of the input (frame 140000) lies a few chunks on, where the reader is before
    // the writer fails.
    const std::string input = WriteAudio("in.flac", 2, 200000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const std::string whole = Bytes(input);
    // The encoded stream gets a run of zero bytes at a fraction of its length: the decoder loses
    // its way there.
    const auto damaged = [&](int percent) {
        std::string bytes = whole;
        const std::size_t from = bytes.size() * percent / 100;
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), 2000, '\0');
        const std::string name = "damaged-" + std::to_string(percent) + ".flac";
        WriteText(name, bytes);
        return PathOf(name);
    };
    // Files grow to 937 blocks of 512 bytes; an ignored SIGXFSZ makes the write fail instead of the
    // signal ending the program.
    const std::string limited = "ulimit -f 937; trap '' XFSZ;";
    const std::string out = PathOf("old.wav");
    const struct {
        std::string input;
        std::string environment;
        int status; // 3: the input's failure is told; 4: the output's
    } cases[] = {
        {damaged(30), "", 3},
        {damaged(70), "", 3},
        {input, limited, 4},
        // Read first, yet later in the file than the output's failure.
        {damaged(70), limited, 4},
        {damaged(30), limited, 3},
    };
    for (const auto& c : cases) {
        const std::string line = c.input + " " + c.environment;
        WriteText("old.wav", "an older file");
        const std::vector<std::string> before = Listing();
        // Short blocks keep the plug-in slowest: the reader is as far ahead as it goes.
        for (const char* block : {"512", "7"}) {
            const SRun run =
                Host({"process", c.input, out, "--block", block}, false, c.environment);
            EXPECT_EQ(run.status, c.status) << line << " block " << block << "\n" << run.output;
            const std::string message =
                c.status == 3
                    ? "input " + c.input + " is damaged: its FLAC stream lost sync at frame "
                    : "output " + out + " cannot be written: File too large";
            EXPECT_NE(run.output.find("tovik-host: " + message), std::string::npos)
                << line << " block " << block << "\n"
                << run.output;
            EXPECT_EQ(Bytes(out), "an older file") << line;
            EXPECT_EQ(Listing(), before) << line;
        }
    }
}

TEST_F(TovikHostTest, AnInputOrOutputOfADashIsAStandardStream) {
    const std::string input = WriteAudio("in.wav", 2, 5000);
    ASSERT_EQ(Host({"process", input, PathOf("file.wav"), "--set", "Gain=-3"}).status, 0);
    SRun run;
    const std::string command = "cat " + Quoted(input) + " | " + Quoted(TOVIK_HOST_PROGRAM) +
                                " process - - --set Gain=-3 --plugin " + Quoted(TOVIK_TEST_PLUGIN) +
                                " > " + Quoted(PathOf("piped.wav")) + " 2> " +
                                Quoted(PathOf("summary.txt"));
    ASSERT_TRUE(Tovik::Platform::RunShellCommand(command.c_str(), &run.output, run.status));
    ASSERT_EQ(run.status, 0) << Bytes(PathOf("summary.txt"));
    // Standard output holds the audio alone; the summary goes to standard error.
    EXPECT_EQ(Bytes(PathOf("piped.wav")), Bytes(PathOf("file.wav")));
    EXPECT_NE(Bytes(PathOf("summary.txt")).find("5000 frames"), std::string::npos);
}

// A "-" on a standard stream that the parent left closed is refused before the run, with the
// stream named: the run would read nothing, or write its audio to the /dev/null that stands in
// for the stream and report success. Files beside closed streams, and "-" on open ones, still
// run.
TEST_F(TovikHostTest, ADashOnAClosedStandardStreamIsRefusedBeforeTheRun) {
    const std::string input = WriteAudio("in.wav", 2, 5000);
    const std::string program = Quoted(TOVIK_HOST_PROGRAM) + " process ";
    const std::string plugin = " --plugin " + Quoted(TOVIK_TEST_PLUGIN);
    const std::string out = Quoted(PathOf("out.wav"));
    const std::string closedOutput = "tovik-host: output \"-\" names standard output, which is "
                                     "closed; nothing was written";
    const std::string closedInput = "tovik-host: input \"-\" names standard input, which is closed";
    const struct {
        std::string command;
        int status;
        std::string says;
    } rows[] = {
        {"(" + program + Quoted(input) + " -" + plugin + " >&-)", 4, closedOutput},
        {"(" + program + "- " + out + plugin + " <&-)", 3, closedInput},
        {"(" + program + "- -" + plugin + " <&- >&-)", 3, closedInput},
        {"(" + program + Quoted(input) + " " + out + plugin + " <&- 2>&1 >&-)", 0, ""},
        {"(" + program + "- -" + plugin + " < " + Quoted(input) + " 2>&1 > /dev/null)", 0,
         "5000 frames"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        SRun run;
        ASSERT_TRUE(Tovik::Platform::RunShellCommand(row.command.c_str(), &run.output, run.status));
        EXPECT_EQ(run.status, row.status) << run.output;
        EXPECT_NE(run.output.find(row.says), std::string::npos) << run.output;
        EXPECT_EQ(fs::exists(PathOf("out.wav")),
                  row.status == 0 && row.command.find(out) != std::string::npos);
        fs::remove(PathOf("out.wav"));
    }
}

// On a terminal the progress line counts the percent of a known length, and the seconds done
// of an unknown one (a FLAC written to a pipe, which states no length).
TEST_F(TovikHostTest, TheProgressLineCountsSecondsWhereTheLengthIsUnknown) {
    SRun terminal;
    if (!Tovik::Platform::RunShellCommand("script -qec true /dev/null", &terminal.output,
                                          terminal.status) ||
        terminal.status != 0)
        GTEST_SKIP() << "no terminal for the test: " << terminal.output;
    ASSERT_EQ(std::system(("sox -R -n -r 48000 -c 2 -b 16 -t flac - synth 3 sine 440 | cat > " +
                           Quoted(PathOf("open.flac")))
                              .c_str()),
              0);
    WriteAudio("known.wav", 2, 3 * 48000);
    const struct {
        const char* input;
        const char* shows;
        const char* never;
    } rows[] = {{"open.flac", "processing 2 s", "%"}, {"known.wav", "processing 100%", " s\r"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        const std::string run = Quoted(TOVIK_HOST_PROGRAM) + " process " +
                                Quoted(PathOf(row.input)) + " " + Quoted(PathOf("out.wav")) +
                                " --plugin " + Quoted(TOVIK_TEST_PLUGIN);
        SRun shown;
        ASSERT_TRUE(Tovik::Platform::RunShellCommand(
            ("script -qec " + Quoted(run) + " /dev/null").c_str(), &shown.output, shown.status));
        EXPECT_EQ(shown.status, 0) << shown.output;
        EXPECT_NE(shown.output.find(row.shows), std::string::npos) << shown.output;
        EXPECT_EQ(shown.output.find(row.never), std::string::npos) << shown.output;
    }
}

TEST_F(TovikHostTest, ASignalLeavesNoOutput) {
    const std::string input = WriteAudio("in.wav", 2, 5000);
    // The input stays open without its last frames, so the run waits with its output pending (for
    // as long as a loaded machine may take to start the run: the feeder is ended after the run).
    // With job control the background run takes SIGINT as a foreground run does. The input comes
    // through a named pipe from a job of its own: "wait" waits for every process of a job, and a
    // feeder in the run's own pipeline would hold the wait until its pause ends.
    const std::string folder = m_folder.string();
    const std::string scriptPath =
        (fs::temp_directory_path() / ("signal-" + std::to_string(getpid()) + ".sh")).string();
    const std::string feed = scriptPath + ".feed";
    const std::string script =
        "set -m\nrm -f " + Quoted(feed) + "\nmkfifo " + Quoted(feed) + "\n{ head -c 20000 " +
        Quoted(input) + "; sleep 120 >/dev/null; } >" + Quoted(feed) +
        " 2>/dev/null &\nfeeder=$!\n" + Quoted(TOVIK_HOST_PROGRAM) + " process - " +
        Quoted(PathOf("out.wav")) + " --plugin " + Quoted(TOVIK_TEST_PLUGIN) + " <" + Quoted(feed) +
        " &\nhost=$!\nfor i in $(seq 1000); do ls -l /proc/$host/fd 2>/dev/null | grep -q " +
        Quoted(folder + "/#") + " && break; sleep 0.1; done\n{ ls -l /proc/$host/fd; ls -a " +
        Quoted(folder) + "; } > " + Quoted(PathOf("during.txt")) +
        "\nkill -$1 $host\nwait $host\necho status=$?\nkill -- -$feeder 2>/dev/null\nrm -f " +
        Quoted(feed) + "\n";
    std::ofstream(scriptPath) << script;
    // A test program started in the background of a shell without job control inherits SIGINT
    // ignored, which no shell it starts can take back: the run is given the default, as a
    // program started from a terminal has it.
    struct sigaction interruptDefault {};
    interruptDefault.sa_handler = SIG_DFL;
    struct sigaction interruptBefore {};
    sigaction(SIGINT, &interruptDefault, &interruptBefore);
    for (const auto& [signal, status] : {std::pair{"TERM", "143"}, std::pair{"INT", "130"}}) {
        SRun run;
        ASSERT_TRUE(Tovik::Platform::RunShellCommand(
            ("bash " + Quoted(scriptPath) + " " + signal + " 2>&1").c_str(), &run.output,
            run.status));
        // The pending output is open without a name: nothing shows in the folder.
        const std::string during = Bytes(PathOf("during.txt"));
        EXPECT_NE(during.find(folder + "/#"), std::string::npos)
            << signal << ": no pending output\n"
            << during;
        EXPECT_EQ(during.find(".out.wav."), std::string::npos) << signal << during;
        EXPECT_NE(run.output.find(std::string("status=") + status), std::string::npos)
            << signal << run.output;
        fs::remove(PathOf("during.txt"));
        EXPECT_EQ(Listing(), std::vector<std::string>{"in.wav"}) << signal;
    }
    sigaction(SIGINT, &interruptBefore, nullptr);
    fs::remove(scriptPath);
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
    SRun run = Host({"describe", "--raw"}, true);
    ASSERT_EQ(run.status, 0) << run.output;
    for (const std::string& line : {
             std::string("Names       Orvalis's Fenno Wah"),
             std::string("mono in (0x00000001), mono out (0x00000001)"),
             std::string("stereo in (0x00010002), stereo out (0x00010002)"),
             std::string("\"Bypass\" [MasterBypassID]: Off .. On, default Off"),
             std::string("\"Auto Type\" [Auto Type]: Auto Wah .. LFO Wah, default Auto Wah"),
             // Low end first, as every range; the normalized values run the other way.
             std::string("\"Sync Rate\" [Sync Rate]: 1/64T .. 4x (normalized 1 .. 0), default 1/4"),
             std::string("\"Phase\" [Phase]:"),
         })
        EXPECT_NE(run.output.find(line), std::string::npos) << "missing: " << line << run.output;

    // As a user types the values: ranges in units with the prefixes folded in, every entry with
    // its number, and what makes the wah heard.
    run = Host({"describe"}, true);
    ASSERT_EQ(run.status, 0) << run.output;
    for (const std::string& line : {
             std::string("Names       Orvalis's Fenno Wah | "),
             std::string("Channels    mono and stereo\n"),
             std::string("  Bypass       0 Off, 1 On; default Off\n"),
             std::string("  Lo Freq      20 .. 22000 Hz; default 400 Hz\n"),
             std::string("  Lo BW        0.01 .. 5 Oct; default 1 Oct\n"),
             std::string("  Attack       0.1 .. 1000 ms; default 10 ms\n"),
             std::string("  Sync Rate    0 1/64T, 1 1/64,"),
             std::string(" 13 1/4, "),
             std::string(" 23 4x;"),
             std::string(" default 1/4\n"),
             std::string("both peaks (\"Lo Peak\", \"Hi Peak\") are 0 dB"),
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

// The library leaves OpenGL to its first 3D view and librsvg to its first SVG document: with the
// off-screen renderer and librsvg unloadable (files of their names that are no libraries found
// first), the product still loads and runs audio.
TEST_F(TovikHostTest, TheProductRunsWithoutTheOffScreenOpenGLLibrary) {
    std::ofstream(PathOf("libOSMesa.so.8")) << "not a library\n";
    std::ofstream(PathOf("librsvg-2.so.2")) << "not a library\n";
    const std::string in = WriteAudio("in.wav", 2, 4800);
    std::vector<std::string> arguments = LFOWahSettings("4/4");
    arguments.insert(arguments.begin(), {"process", in, PathOf("out.wav")});
    const SRun run = Host(arguments, true, "LD_LIBRARY_PATH=" + Quoted(m_folder.string()));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("4800 frames"), std::string::npos) << run.output;
    EXPECT_NE(Bytes(PathOf("out.wav")), Bytes(in));
}

// A record of a state file: where its data-byte count starts, that count, its identifier.
struct SStateRecord {
    std::size_t start;
    std::uint32_t held;
    std::string id;

    std::size_t Header() const { return start + 4; }
    std::size_t Data() const { return start + 60; }
    std::size_t End() const { return Data() + held; }
};

std::uint32_t GetNumber(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

void PutNumber(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::vector<SStateRecord> StateRecords(const std::string& bytes) {
    std::vector<SStateRecord> records;
    for (std::size_t at = 16; at < bytes.size();) {
        SStateRecord record{at, GetNumber(bytes, at), ""};
        for (int i = 3; i >= 0; --i) // the identifier's first character is its highest byte
            record.id += bytes.at(record.Header() + 20 + i);
        records.push_back(record);
        at = record.End();
    }
    return records;
}

// Hostile state files, as a damaged disk or a forged project can hold them: each is refused as a
// whole with exit 7 and a message, before any output or state file is written; the plug-in's
// chunks may come in any order.
TEST_F(TovikHostTest, HostileStateFilesAreRefusedWholeAndOrderDoesNotMatter) {
    const std::string in = WriteAudio("in.wav", 2, 4800);
    std::vector<std::string> save = LFOWahSettings("6/8");
    save.insert(save.begin(), {"process", in, PathOf("saved.wav")});
    save.insert(save.end(), {"--state-out", PathOf("saved.state")});
    ASSERT_EQ(Host(save, true).status, 0);
    ASSERT_EQ(Host({"process", in, PathOf("gain.wav"), "--state-out", PathOf("gain.state")}).status,
              0);
    const std::string good = Bytes(PathOf("saved.state"));
    const std::string gain = Bytes(PathOf("gain.state"));
    const std::vector<SStateRecord> records = StateRecords(good);
    ASSERT_EQ(records.size(), 2u);
    const SStateRecord& pval = records[0];
    const SStateRecord& orvl = records[1];
    ASSERT_EQ(pval.id + orvl.id, "pvalorvl");
    const SStateRecord gtst = StateRecords(gain).back();
    ASSERT_EQ(gtst.id, "gtst");

    auto record = [](const std::string& bytes, const SStateRecord& r) {
        return bytes.substr(r.start, r.End() - r.start);
    };
    // A file of the given records after the heading, its count set to their number.
    auto file = [&](const std::vector<std::string>& parts) {
        std::string bytes = good.substr(0, 16);
        PutNumber(bytes, 12, static_cast<std::uint32_t>(parts.size()));
        for (const std::string& part : parts)
            bytes += part;
        return bytes;
    };
    auto edited = [&](std::size_t at, const std::string& with) {
        std::string bytes = good;
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    auto sized = [&](const SStateRecord& r, std::uint32_t size) {
        std::string bytes = good;
        PutNumber(bytes, r.Header(), size);
        return bytes;
    };
    auto claim = [](const SStateRecord& r, std::int64_t size) {
        return "chunk '" + r.id + "' claims " + std::to_string(size) + " data bytes but holds " +
               std::to_string(r.held);
    };
    const std::string refusedOrvl = "the plug-in refused its chunk 'orvl'";
    struct SCase {
        std::string what;
        std::string bytes;
        std::string message;
    };
    std::vector<SCase> cases = {
        {"size 1 byte past the data", sized(pval, pval.held + 1), claim(pval, pval.held + 1)},
        {"size 1 MiB past the data", sized(orvl, orvl.held + (1u << 20)),
         claim(orvl, orvl.held + (1 << 20))},
        {"negative size", sized(pval, 0xFFFFFFFFu), claim(pval, -1)},
        {"size smaller than the header", sized(orvl, 55), refusedOrvl},
        {"count 0", file({}), "holds no chunk"},
        {"a chunk missing", file({record(good, pval)}), "lacks the chunk 'orvl'"},
        {"a chunk repeated", file({record(good, pval), record(good, orvl), record(good, pval)}),
         "holds the chunk 'pval' more than once"},
        {"a chunk of another plug-in",
         file({record(good, pval), record(good, orvl), record(gain, gtst)}),
         "holds a chunk 'gtst' that the plug-in does not keep"},
        {"a reserved word used", edited(pval.Header() + 8, "x"), "reserved words"},
        {"the 'pval' name changed", edited(pval.Header() + 24, "x"),
         "the plug-in refused its chunk 'pval'"},
        {"no 'orvl' name", edited(orvl.Header() + 24, std::string(32, '\0')), refusedOrvl},
        {"a byte after the 'orvl' name", edited(orvl.Header() + 24 + 30, "x"), refusedOrvl},
        {"a spare byte after the 'orvl' text", edited(orvl.End() - 1, "x"), refusedOrvl},
    };
    // Cut at every boundary of the heading and of each record's fields.
    std::vector<std::size_t> cuts = {0, 8, 12, 16};
    for (const SStateRecord& r : records)
        cuts.insert(cuts.end(), {r.Header(), r.Data(), r.End()});
    cuts.pop_back(); // the whole file
    for (const std::size_t cut : cuts)
        cases.push_back({"cut at " + std::to_string(cut), good.substr(0, cut), "is malformed"});

    WriteText("old.wav", "an older file");
    WriteText("hostile.state", "");
    const std::vector<std::string> before = Listing();
    for (const SCase& c : cases) {
        WriteText("hostile.state", c.bytes);
        const SRun run = Host({"process", in, PathOf("old.wav"), "--state-in",
                               PathOf("hostile.state"), "--state-out", PathOf("out.state")},
                              true);
        EXPECT_EQ(run.status, 7) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find("hostile.state"), std::string::npos) << c.what;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_EQ(Bytes(PathOf("old.wav")), "an older file") << c.what;
        EXPECT_EQ(Listing(), before) << c.what;
    }

    // The same records in the other order restore the same state.
    WriteText("swapped.state", file({record(good, orvl), record(good, pval)}));
    const SRun run =
        Host({"process", in, PathOf("swapped.wav"), "--tempo", "120", "--meter", "6/8",
              "--state-in", PathOf("swapped.state"), "--state-out", PathOf("again.state")},
             true);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Bytes(PathOf("again.state")), good);
    EXPECT_EQ(Bytes(PathOf("swapped.wav")), Bytes(PathOf("saved.wav")));

    // The state's document as a preset file gives the same parameter values (the preset's name
    // and path then become the current preset's, so the plug-in's own chunk differs there).
    WriteText("state.preset", good.substr(orvl.Data(), orvl.held - 61));
    ASSERT_EQ(Host({"process", in, PathOf("preset.wav"), "--tempo", "120", "--meter", "6/8",
                    "--preset", PathOf("state.preset"), "--state-out", PathOf("preset.state")},
                   true)
                  .status,
              0);
    EXPECT_EQ(Bytes(PathOf("preset.state")).substr(0, pval.End()), good.substr(0, pval.End()));
    EXPECT_EQ(Bytes(PathOf("preset.wav")), Bytes(PathOf("saved.wav")));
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

TEST_F(TovikHostTest, TheProductTakesEveryFormOfAValueAlike) {
    // A tenth of a second: every setting the test changes already shows in the output, and the
    // states hold the values exactly (each frame costs the sanitized product some 15 us).
    const std::string in = WriteAudio("in.wav", 2, 4800);
    // Each run loads the product afresh, which under the sanitizers is most of its time: pairs
    // of different parameters share a run, and the saved states, which hold every parameter's
    // value exactly, show that each pair's forms were taken alike (the outputs too). A setting
    // that several runs share runs once.
    struct SResult {
        std::string output;
        std::string state;
    };
    std::map<std::vector<std::string>, SResult> results;
    const auto run = [&](const std::vector<std::string>& settings) {
        if (const auto known = results.find(settings); known != results.end())
            return known->second;
        std::vector<std::string> arguments = LFOWahSettings("4/4");
        arguments.insert(arguments.begin(), {"process", in, PathOf("out.wav")});
        for (const std::string& setting : settings)
            arguments.insert(arguments.end(), {"--set", setting});
        arguments.insert(arguments.end(), {"--state-out", PathOf("out.state")});
        const SRun result = Host(arguments, true);
        EXPECT_EQ(result.status, 0) << testing::PrintToString(settings) << result.output;
        return results[settings] = {Bytes(PathOf("out.wav")), Bytes(PathOf("out.state"))};
    };
    const std::pair<const char*, const char*> alike[] = {
        {"Sync Rate=1/4", "Sync Rate=13"},
        {"Sync Rate=1/8T", "Sync Rate=1/8t"},
        {"Sync Rate=1/2 dot", "Sync Rate=1/2 Dot"},
        {"Lo Freq=2200", "Lo Freq=2.2 kHz"},
        {"Lo Freq=2200", "Lo Freq=2.2 k Hz"},
        {"Lo BW=0.01", "Lo BW=10 mOct"},
        {"Depth=-50", "Depth=-50.0 %"},
        {"Depth=-50", "Depth=-50%"},
        {"Lo Freq=400", "Lo Freq=400Hz"},
        {"Lo Freq=400", "Lo Freq=400 hz"},
        {"Lo Freq=2200", "Lo Freq=2.2 KHZ"},
        {"Lo BW=1", "Lo BW=1 oct"},
        {"Lo Peak=12", "Lo Peak=12dB"},
        {"Lo Peak=12", "lo peak=12"},
        {"Lo Peak=12", "LO PEAK=12"},
        {"Attack=1000", "Attack=1 s"},
        {"Attack=0.5", "Attack=500 us"},
    };
    // Each pair goes to the first round that sets none of its parameter yet.
    const auto parameter = [](const std::string& setting) {
        std::string name = setting.substr(0, setting.find('='));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return name;
    };
    struct SRound {
        std::vector<std::string> parameters, first, second;
    };
    std::vector<SRound> rounds;
    for (const auto& [first, second] : alike) {
        const std::string name = parameter(first);
        auto round = std::find_if(rounds.begin(), rounds.end(), [&](const SRound& r) {
            return std::find(r.parameters.begin(), r.parameters.end(), name) == r.parameters.end();
        });
        if (round == rounds.end())
            round = rounds.insert(rounds.end(), SRound{});
        round->parameters.push_back(name);
        round->first.push_back(first);
        round->second.push_back(second);
    }
    for (const SRound& round : rounds) {
        const SResult first = run(round.first), second = run(round.second);
        const std::string pairs =
            testing::PrintToString(round.first) + " and " + testing::PrintToString(round.second);
        EXPECT_EQ(first.state, second.state) << pairs;
        EXPECT_EQ(first.output, second.output) << pairs;
    }
    // Each setting counts.
    EXPECT_NE(run({"Sync Rate=1/4"}).output, run({"Sync Rate=1/8"}).output);
    EXPECT_NE(run({"Lo Freq=2200"}).output, run({"Lo Freq=2000"}).output);
    EXPECT_NE(run({"lo peak=12"}).output, run({"Lo Peak=20"}).output);
}

TEST_F(TovikHostTest, TheTransportPlaysAt120In4By4WithoutOptions) {
    // The synced LFO wah needs a playing transport; without one its sweep would stand still.
    const std::string in = WriteAudio("in.wav", 2, 48000);
    const std::vector<std::string> settings = {
        "--set", "Auto Mode=On", "--set", "Auto Type=LFO Wah", "--set", "Depth=100",
        "--set", "Sync=On",      "--set", "Lo Peak=20",        "--set", "Hi Peak=20"};
    const auto run = [&](std::vector<std::string> transport) {
        transport.insert(transport.begin(), {"process", in, PathOf("out.wav")});
        transport.insert(transport.end(), settings.begin(), settings.end());
        const SRun result = Host(transport, true);
        EXPECT_EQ(result.status, 0) << result.output;
        return Bytes(PathOf("out.wav"));
    };
    const std::string byDefault = run({});
    EXPECT_EQ(byDefault, run({"--tempo", "120", "--meter", "4/4"}));
    EXPECT_NE(byDefault, run({"--tempo", "90"}));
}

TEST_F(TovikHostTest, APresetLoadsAsThePlugInLoadsItAndKeepsTheLockedGains) {
    const std::string in = WriteAudio("in.wav", 2, 12000);
    // At the defaults the wah passes the sound: only Out Gain changes it here.
    SRun run = Host({"process", in, PathOf("plain.wav")}, true);
    ASSERT_EQ(run.status, 0) << run.output;
    run =
        Host({"process", in, PathOf("quiet.wav"), "--set", "Out Gain=-10", "--set", "Lo Freq=1000",
              "--preset-out", PathOf("quiet.preset"), "--state-out", PathOf("quiet.state")},
             true);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(Bytes(PathOf("quiet.wav")), Bytes(PathOf("plain.wav")));
    const std::string preset = Bytes(PathOf("quiet.preset"));
    EXPECT_EQ(preset.find("<?xml"), 0u) << preset;
    EXPECT_NE(preset.find("<Preset version=\"4\""), std::string::npos) << preset;
    EXPECT_NE(preset.find("p2=\"-10\""), std::string::npos) << preset;

    // Out Gain is locked against presets: the preset leaves it, a state restores it.
    run = Host({"process", in, PathOf("preset.wav"), "--preset", PathOf("quiet.preset"),
                "--preset-out", PathOf("again.preset")},
               true);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Bytes(PathOf("preset.wav")), Bytes(PathOf("plain.wav")));
    const std::string again = Bytes(PathOf("again.preset"));
    EXPECT_NE(again.find("p2=\"0\""), std::string::npos) << again;
    EXPECT_NE(again.find("p9=\"1000\""), std::string::npos) << again; // the rest was loaded
    run = Host({"process", in, PathOf("state.wav"), "--state-in", PathOf("quiet.state")}, true);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Bytes(PathOf("state.wav")), Bytes(PathOf("quiet.wav")));
}

TEST_F(TovikHostTest, TheFactoryPresetsAreListedAndEachMakesTheWahHeard) {
    SRun run = Host({"presets"}, true);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string folder =
        (fs::path(TOVIK_HOST_PROGRAM).parent_path() / "libtovik data" / "Presets").string();
    EXPECT_NE(run.output.find("Factory presets in " + folder + ": 3\n"), std::string::npos)
        << run.output;
    const std::string in = WriteAudio("in.wav", 2, 24000);
    ASSERT_EQ(Host({"process", in, PathOf("plain.wav")}, true).status, 0);
    std::vector<std::string> outputs;
    for (const char* name : {"Manual Wah", "Envelope Wah", "Synced LFO Wah"}) {
        const std::string path = folder + "/" + name + ".preset";
        EXPECT_NE(run.output.find("  " + std::string(name) + "\n      --preset \"" + path + "\"\n"),
                  std::string::npos)
            << run.output;
        const SRun process = Host({"process", in, PathOf("out.wav"), "--preset", path}, true);
        ASSERT_EQ(process.status, 0) << name << process.output;
        outputs.push_back(Bytes(PathOf("out.wav")));
        EXPECT_NE(outputs.back(), Bytes(PathOf("plain.wav"))) << name;
        // Heard, yet below full scale for audio that reaches it.
        EXPECT_EQ(process.output.find("clipped"), std::string::npos) << name << process.output;
    }
    EXPECT_NE(outputs[0], outputs[1]);
    EXPECT_NE(outputs[1], outputs[2]);
}

TEST_F(TovikHostTest, TheProductRunsBlocksUpTo8192FramesAlike) {
    const std::string in = WriteAudio("in.wav", 2, 30000);
    const std::string preset = (fs::path(TOVIK_HOST_PROGRAM).parent_path() / "libtovik data" /
                                "Presets" / "Envelope Wah.preset")
                                   .string();
    std::string first;
    for (const char* block : {"512", "8192", "3000"}) {
        const SRun run =
            Host({"process", in, PathOf("out.wav"), "--block", block, "--preset", preset}, true);
        ASSERT_EQ(run.status, 0) << block << run.output;
        if (first.empty())
            first = Bytes(PathOf("out.wav"));
        EXPECT_EQ(Bytes(PathOf("out.wav")), first) << block;
    }
}

// ---- What a user meets: output formats, strict values and presets, standard input ----

// A whole-number sample as every container must store it: the float result rounded to the
// nearest step (ties to even), clipped at full scale, in the top bits of a 32-bit word.
std::int32_t Quantized(float sample, int bits) {
    const double scale = std::ldexp(1.0, bits - 1);
    const double value = std::clamp(std::nearbyint(sample * scale), -scale, scale - 1.0);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(value) * (1ll << (32 - bits)));
}

std::vector<std::int32_t> ReadWords(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path;
    if (!file)
        return {};
    std::vector<std::int32_t> words(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_int(file, words.data(), info.frames);
    sf_close(file);
    return words;
}

TEST_F(TovikHostTest, EveryWholeNumberOutputRoundsTheFloatResultAlike) {
    const std::string input = WriteAudio("in.wav", 2, 6000);
    // Four times louder than the input: a floating-point output keeps what exceeds full scale.
    SRun run = Host({"process", input, PathOf("float.wav"), "--set", "Gain=12", "--bits", "float"});
    ASSERT_EQ(run.status, 0) << run.output;
    const SAudio floats = ReadAudio(PathOf("float.wav"));
    ASSERT_EQ(floats.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_GT(*std::max_element(floats.samples.begin(), floats.samples.end()), 3.0f);

    const struct {
        const char* name;
        const char* bits;
        int format;
    } cases[] = {
        {"out.wav", "16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"out.flac", "16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"out.aiff", "16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {"out.wav", "24", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {"out.flac", "24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {"out.aiff", "24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
        {"out.wav", "32", SF_FORMAT_WAV | SF_FORMAT_PCM_32},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.name) + " --bits " + c.bits;
        run = Host({"process", input, PathOf(c.name), "--set", "Gain=12", "--bits", c.bits});
        ASSERT_EQ(run.status, 0) << what << run.output;
        EXPECT_EQ(ReadAudio(PathOf(c.name)).info.format, c.format) << what;
        const std::vector<std::int32_t> words = ReadWords(PathOf(c.name));
        ASSERT_EQ(words.size(), floats.samples.size()) << what;
        int clipped = 0;
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::int32_t expected = Quantized(floats.samples[i], std::atoi(c.bits));
            ASSERT_EQ(words[i], expected) << what << " at sample " << i;
            clipped += std::fabs(floats.samples[i]) >= 1.0f;
        }
        // The summary counts what the file clipped, at a peak of full scale.
        EXPECT_NE(
            run.output.find(", peak +0.0 dBFS, " + std::to_string(clipped) + " samples clipped ("),
            std::string::npos)
            << what << run.output;
        fs::remove(PathOf(c.name));
    }
}

TEST_F(TovikHostTest, BitsRefusesWhatTheContainerCannotHold) {
    const std::string input = WriteAudio("in.wav", 1, 100);
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    } cases[] = {
        {{PathOf("out.flac"), "--bits", "32"}, 4, "a .flac file cannot hold 32-bit samples"},
        {{PathOf("out.flac"), "--bits", "float"}, 4, "cannot hold floating-point samples"},
        {{PathOf("out.ogg"), "--bits", "16"}, 4, "a .ogg file cannot hold 16-bit samples"},
        {{PathOf("out.wav"), "--bits", "12"}, 2, "--bits takes 16, 24, 32 or float"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"process", input};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const SRun run = Host(arguments);
        EXPECT_EQ(run.status, c.status) << c.message << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(Listing(), std::vector<std::string>{"in.wav"}) << c.message;
    }
}

// Standard input behaves alike through a redirection and a pipe, for every container read.
TEST_F(TovikHostTest, StandardInputReadsAlikeRedirectedOrPiped) {
    const std::string flac = WriteAudio("in.flac", 2, 5000, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    const std::string pcm24 = WriteAudio("in.wav", 2, 4000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    ASSERT_EQ(Host({"process", flac, PathOf("named.wav")}).status, 0);
    const std::string cut = PathOf("cut.wav");
    fs::copy_file(pcm24, cut);
    fs::resize_file(cut, fs::file_size(cut) - 1000 * 2 * 3); // 1000 frames of 24 bits go
    const std::string host = Quoted(TOVIK_HOST_PROGRAM) + " process - " +
                             Quoted(PathOf("out.wav")) + " --plugin " + Quoted(TOVIK_TEST_PLUGIN);
    const struct {
        std::string command;
        std::string output;
        std::string warning; // "" for none
    } cases[] = {
        {host + " < " + Quoted(flac), Bytes(PathOf("named.wav")), ""},
        {"cat " + Quoted(flac) + " | " + host, Bytes(PathOf("named.wav")), ""},
        {host + " < " + Quoted(cut), "", "input standard input is cut short"},
        // A stated length is held through a pipe as in a file (a writer that cannot go back to
        // its header leaves the length open instead).
        {"cat " + Quoted(cut) + " | " + host, "", "input standard input is cut short"},
        {Quoted(TOVIK_HOST_PROGRAM) + " process " + Quoted(cut) + " " + Quoted(PathOf("out.wav")) +
             " --plugin " + Quoted(TOVIK_TEST_PLUGIN),
         "", "is cut short: its header promises 4000 frames, the file holds 3000"},
    };
    for (const auto& c : cases) {
        SRun run;
        ASSERT_TRUE(Tovik::Platform::RunShellCommand((c.command + " 2>&1").c_str(), &run.output,
                                                     run.status));
        ASSERT_EQ(run.status, 0) << c.command << "\n" << run.output;
        if (!c.output.empty()) {
            EXPECT_EQ(Bytes(PathOf("out.wav")), c.output) << c.command;
        }
        if (c.warning.empty()) {
            EXPECT_EQ(run.output.find("warning"), std::string::npos) << c.command << run.output;
        } else {
            EXPECT_NE(run.output.find(c.warning), std::string::npos) << c.command << run.output;
        }
        if (c.output.empty()) {
            EXPECT_EQ(ReadAudio(PathOf("out.wav")).info.frames, 3000) << c.command;
        }
    }
}

std::string ManualWahWith(const std::string& attribute, const std::string& value) {
    const std::string path = (fs::path(TOVIK_HOST_PROGRAM).parent_path() / "libtovik data" /
                              "Presets" / "Manual Wah.preset")
                                 .string();
    std::ifstream file(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::size_t at = text.find(" " + attribute + "=\"");
    EXPECT_NE(at, std::string::npos) << attribute;
    const std::size_t begin = at + attribute.size() + 3;
    return text.replace(begin, text.find('"', begin) - begin, value);
}

// A preset is checked as strictly as --set before the plug-in loads it.
TEST_F(TovikHostTest, TheProductRefusesAPresetValueThatSetWouldRefuse) {
    const std::string in = WriteAudio("in.wav", 2, 2000);
    const struct {
        std::string attribute, value, message;
    } cases[] = {
        {"p9", "nan", "attribute p9 (parameter \"Lo Freq\") holds \"nan\": not a number"},
        {"p9", "inf", "holds \"inf\": not a number"},
        {"p11", "1e9", "(parameter \"Lo Peak\") holds \"1e9\": above its maximum, 40 dB"},
        {"p11", "12dB", "holds \"12dB\": not a number"},
        {"p11", "loud", "holds \"loud\": not a number"},
        {"p9", "22001", "above its maximum, 22000 Hz"},
        {"p7", "0.05", "(parameter \"Attack\") holds \"0.05\": below its minimum, 0.1 ms"},
        {"p19", "99", "(parameter \"Sync Rate\") holds \"99\": not the number of an entry"},
        {"p4", "2.5", "(parameter \"Auto Mode\") holds \"2.5\": not the number of an entry"},
        {"p23", "1", "attribute p23 names no parameter: the plug-in has 23 (p0 to p22)"},
    };
    WriteText("old.wav", "an older file");
    for (const auto& c : cases) {
        std::string text = ManualWahWith(c.attribute == "p23" ? "p22" : c.attribute, c.value);
        if (c.attribute == "p23")
            text.replace(text.find(" p22="), 0, " p23=\"1\"");
        WriteText("bad.preset", text);
        const SRun run =
            Host({"process", in, PathOf("old.wav"), "--preset", PathOf("bad.preset")}, true);
        EXPECT_EQ(run.status, 7) << c.message << run.output;
        EXPECT_NE(run.output.find(PathOf("bad.preset") + ": " +
                                  (c.message.rfind("attribute", 0) == 0 ? "" : "attribute ")),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(Bytes(PathOf("old.wav")), "an older file");
    }
    // A preset of fewer parameters sets those it names; the others take their defaults.
    WriteText("few.preset",
              "<?xml version=\"1.0\"?>\n<Preset version=\"4\"><inputParams count=\"1\" "
              "p9=\"1000\"/></Preset>\n");
    const SRun run = Host({"process", in, PathOf("out.wav"), "--set", "Lo Peak=6", "--preset",
                           PathOf("few.preset"), "--preset-out", PathOf("out.preset")},
                          true);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string saved = Bytes(PathOf("out.preset"));
    EXPECT_NE(saved.find(" p9=\"1000"), std::string::npos) << saved;
    EXPECT_NE(saved.find(" p11=\"6\""), std::string::npos) << saved; // --set comes after
}

// Runs tovik-host in a folder, as a user does with relative paths.
SRun HostIn(const fs::path& folder, const std::vector<std::string>& arguments) {
    std::string command = "cd " + Quoted(folder.string()) + " && " + Quoted(TOVIK_HOST_PROGRAM);
    for (const std::string& argument : arguments)
        command += " " + Quoted(argument);
    SRun run;
    EXPECT_TRUE(Tovik::Platform::RunShellCommand(command.c_str(), &run.output, run.status));
    return run;
}

TEST_F(TovikHostTest, TheProductTakesPresetsByPathOrNameAndItsStatesRestore) {
    const Tovik::Tests::CTempHome home;
    WriteAudio("in.wav", 2, 4800);
    ASSERT_EQ(HostIn(m_folder, {"process", "in.wav", "x.wav", "--set", "Lo Freq=1000", "--set",
                                "Lo Peak=12", "--preset-out", "my.preset"})
                  .status,
              0);
    // A preset given by a relative path, by name, or updated in place: the state saved after it
    // restores the same run.
    const std::vector<std::vector<std::string>> presets = {
        {"--preset", "my.preset"},
        {"--preset", "./my.preset"},
        {"--preset", "Manual Wah"},
        {"--preset", "my.preset", "--preset-out", "my.preset", "--set", "Hi Peak=6"},
    };
    for (const std::vector<std::string>& preset : presets) {
        const std::string what = preset[1] + (preset.size() > 2 ? " in place" : "");
        std::vector<std::string> first = {"process", "in.wav", "first.wav", "--state-out",
                                          "my.state"};
        first.insert(first.end(), preset.begin(), preset.end());
        SRun run = HostIn(m_folder, first);
        ASSERT_EQ(run.status, 0) << what << run.output;
        run = HostIn(m_folder, {"process", "in.wav", "again.wav", "--state-in", "my.state",
                                "--state-out", "my.state"});
        ASSERT_EQ(run.status, 0) << what << run.output;
        EXPECT_EQ(Bytes(PathOf("again.wav")), Bytes(PathOf("first.wav"))) << what;
    }
    EXPECT_NE(Bytes(PathOf("my.preset")).find(" p15=\"6\""), std::string::npos)
        << "updated in place";
    // The factory preset by name sounds as by its path.
    const std::string factory = (fs::path(TOVIK_HOST_PROGRAM).parent_path() / "libtovik data" /
                                 "Presets" / "Manual Wah.preset")
                                    .string();
    ASSERT_EQ(HostIn(m_folder, {"process", "in.wav", "path.wav", "--preset", factory}).status, 0);
    ASSERT_EQ(HostIn(m_folder, {"process", "in.wav", "name.wav", "--preset", "Manual Wah"}).status,
              0);
    EXPECT_EQ(Bytes(PathOf("path.wav")), Bytes(PathOf("name.wav")));

    // presets lists the user's presets too, and --preset takes their names.
    const fs::path user =
        fs::path(home / "home") / "Documents" / "Orvalis Audio" / "Orvalis's Fenno Wah" / "Presets";
    ASSERT_TRUE(fs::is_directory(user));
    fs::copy_file(PathOf("my.preset"), user / "Mine.preset");
    const SRun list = HostIn(m_folder, {"presets"});
    ASSERT_EQ(list.status, 0) << list.output;
    EXPECT_NE(list.output.find("User presets in " + user.string() + ": 1\n  Mine\n"),
              std::string::npos)
        << list.output;
    ASSERT_EQ(HostIn(m_folder, {"process", "in.wav", "mine.wav", "--preset", "Mine"}).status, 0);
    const SRun missing = HostIn(m_folder, {"process", "in.wav", "y.wav", "--preset", "Nobody"});
    EXPECT_EQ(missing.status, 7);
    EXPECT_NE(missing.output.find("Nobody: no such file, and no factory or user preset has that "
                                  "name"),
              std::string::npos)
        << missing.output;
}

TEST_F(TovikHostTest, TheProductTellsWhenEachParameterActs) {
    const SRun run = Host({"describe"}, true);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string mode = "Auto Mode is On";
    const std::string lfo = "Auto Mode is On and Auto Type is LFO Wah";
    const struct {
        const char* parameter;
        std::string when; // "" acts in every mode
    } cases[] = {
        {"Lo Freq", ""},
        {"Position", ""},
        {"Depth", mode},
        {"Auto Type", mode},
        {"Sensitivity", "Auto Mode is On and Auto Type is Auto Wah"},
        {"Attack", "Auto Mode is On and Auto Type is Auto Wah"},
        {"Release", "Auto Mode is On and Auto Type is Auto Wah"},
        {"Sync", lfo},
        {"Swing", lfo},
        {"Rate", "Auto Mode is On, Auto Type is LFO Wah and Sync is Off"},
        {"Sync Rate", "Auto Mode is On, Auto Type is LFO Wah and Sync is On"},
        {"Phase", "Auto Mode is On, Auto Type is LFO Wah and Sync is On"},
    };
    for (const auto& c : cases) {
        // The parameter's line and the indented lines that go on with it.
        // Two spaces end the name column ("Sync" is not "Sync Rate").
        const std::size_t line = run.output.find("\n  " + std::string(c.parameter) + "  ");
        ASSERT_NE(line, std::string::npos) << c.parameter;
        std::size_t next = line + 1;
        do
            next = run.output.find('\n', next) + 1;
        while (run.output.compare(next, 3, "   ") == 0);
        const std::string text = run.output.substr(line, next - line);
        const std::size_t acts = text.find("acts only when ");
        if (c.when.empty()) {
            EXPECT_EQ(acts, std::string::npos) << text;
        } else {
            EXPECT_NE(text.find("acts only when " + c.when + "\n"), std::string::npos) << text;
        }
    }
    EXPECT_NE(run.output.find("A negative \"Depth\" moves the wah down from \"Position\": it "
                              "needs \"Position\" above 0."),
              std::string::npos)
        << run.output;
}

} // namespace
