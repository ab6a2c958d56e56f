// The host program as a user meets it: what a run says it did not apply or chose, the advice of
// a run that clips, outputs replaced as sox replaces them, a killed run, inputs cut short, the
// command line's small forms, values saved as set, and the helper programs. One row per case: the
// command, the exit status, the key words of what the run says, and what the output holds.

#include "HostRun.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace HostRun;

struct SCase {
    std::vector<std::string> arguments; // "process" and the files included
    int status;
    std::vector<std::string> says;         // key words of what the run prints
    std::function<void()> holds = nullptr; // checks what the output holds
};

class HostUserCases : public TovikHostTest {
protected:
    void RunCases(const std::vector<SCase>& cases, bool product) {
        for (const SCase& each : cases) {
            std::string command;
            for (const std::string& argument : each.arguments)
                command += argument + " ";
            SCOPED_TRACE(command);
            const SRun run = Host(each.arguments, product);
            EXPECT_EQ(run.status, each.status) << run.output;
            for (const std::string& words : each.says)
                EXPECT_NE(run.output.find(words), std::string::npos)
                    << "missing \"" << words << "\" in\n"
                    << run.output;
            if (each.holds)
                each.holds();
        }
    }

    // Shell commands, for what a run's arguments cannot say (pipes, redirections, a user): each
    // with its exit status, the key words of what it prints (standard error included) and what
    // it leaves.
    struct SShellCase {
        std::string command;
        int status;
        std::string says;
        std::function<void(const SRun&)> holds = nullptr;
    };
    void RunShellCases(const std::vector<SShellCase>& cases) {
        for (const SShellCase& each : cases) {
            SCOPED_TRACE(each.command);
            SRun run;
            ASSERT_TRUE(Tovik::Platform::RunShellCommand((each.command + " 2>&1").c_str(),
                                                         &run.output, run.status));
            EXPECT_EQ(run.status, each.status) << run.output;
            EXPECT_NE(run.output.find(each.says), std::string::npos) << run.output;
            if (each.holds)
                each.holds(run);
        }
    }

    // The command that runs a command in a mount namespace of its own (as root, or as a user
    // mapped to root), or "" where none can be made.
    static std::string MountNamespace() {
        for (const char* way : {"unshare --mount", "unshare --user --map-root-user --mount"}) {
            if (std::system((std::string(way) + " true >/dev/null 2>&1").c_str()) == 0)
                return way;
        }
        return "";
    }

    mode_t Mode(const std::string& name) const {
        struct stat status {};
        lstat(PathOf(name).c_str(), &status);
        return status.st_mode;
    }
};

// Each thing a run did not apply or chose for the user gets a line of its own.
TEST_F(HostUserCases, ARunSaysWhatItDidNotApplyOrChose) {
    const Tovik::Tests::CTempHome home;
    const std::string in = WriteAudio("in.wav", 2, 4800);
    const std::string out = PathOf("out.wav");
    // A preset saved with the gains set: loading it keeps the gains the run has.
    ASSERT_EQ(Host({"process", in, out, "--set", "Out Gain=-12", "--set", "In Gain=3", "--set",
                    "Lo Peak=12", "--preset-out", PathOf("gains.preset")},
                   true)
                  .status,
              0);
    ASSERT_EQ(Host({"process", in, out, "--state-out", PathOf("s.state")}, true).status, 0);
    const std::string preset = Bytes(PathOf("gains.preset"));
    const auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = preset;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    WriteText("v99.preset", edited("version=\"4\"", "version=\"99\""));
    WriteText("count.preset", edited("count=\"", "count=\"1"));
    const fs::path user =
        fs::path(home / "home") / "Documents" / "Orvalis Audio" / "Orvalis's Fenno Wah" / "Presets";
    const std::string userManual = (user / "Manual Wah.preset").string();

    const std::vector<SCase> cases = {
        {{"process", in, out, "--preset", PathOf("gains.preset")},
         0,
         {"note: the preset's In Gain 3 dB, Out Gain -12 dB not applied: the plug-in keeps them "
          "against presets (add --set \"In Gain=3\" --set \"Out Gain=-12\" to apply them)"}},
        // What the run sets itself is neither the preset's to note nor to ask for again.
        {{"process", in, out, "--preset", PathOf("gains.preset"), "--set", "out gain=-12"},
         0,
         {"note: the preset's In Gain 3 dB not applied: the plug-in keeps them against presets "
          "(add --set \"In Gain=3\" to apply them)"}},
        {{"process", in, out, "--preset", "Manual Wah", "--state-in", PathOf("s.state")},
         0,
         {"note: --preset Manual Wah is not applied: --state-in " + PathOf("s.state")}},
        {{"process", in, out, "--set", "Rate=5"},
         0,
         {"note: \"Rate\" does nothing in this run: it acts only when Auto Mode is On, Auto Type "
          "is LFO Wah and Sync is Off"}},
        {{"process", in, out, "--preset", PathOf("v99.preset")},
         0,
         {"warning: " + PathOf("v99.preset") + ": version \"99\" is not the preset version 4"}},
        {{"process", in, out, "--preset", PathOf("count.preset")},
         0,
         {"values; the values it holds are read"}},
    };
    RunCases(cases, true);
    // Nothing to say of a plain run.
    SRun run = Host({"process", in, out, "--set", "Auto Mode=On", "--set", "Depth=50"}, true);
    EXPECT_EQ(run.output.find("note:"), std::string::npos) << run.output;

    // A user preset named as a factory one, and the user's default preset.
    fs::copy_file(PathOf("gains.preset"), userManual);
    fs::copy_file(PathOf("gains.preset"), user / "Default.preset");
    RunCases(
        {{{"process", in, out, "--preset", "Manual Wah"},
          0,
          {"note: the run starts from your default preset " + (user / "Default.preset").string(),
           "your preset of that name is taken by its path: --preset \"" + userManual + "\""}}},
        true);
}

TEST_F(HostUserCases, NonFiniteInputSamplesAreNamed) {
    const std::string in = PathOf("nan.wav");
    SF_INFO info{0, 48000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, 0};
    SNDFILE* file = sf_open(in.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> samples(1000, 0.25f);
    samples[10] = std::numeric_limits<float>::quiet_NaN();
    samples[500] = std::numeric_limits<float>::infinity();
    sf_writef_float(file, samples.data(), 1000);
    sf_close(file);
    RunCases({{{"process", in, PathOf("out.wav")},
               0,
               {"note: input " + in + " holds 2 samples that are not finite numbers"}}},
             false);
}

// The summary of a run that clips names what would not have: following it gives a run that
// does not clip.
TEST_F(HostUserCases, AClippingRunNamesTheOutGainThatWouldNotClip) {
    const Tovik::Tests::CTempHome home;
    // The README's example on a -6 dBFS tone at the low peak's frequency.
    const std::string in = PathOf("tone.wav");
    SF_INFO info{0, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0, 0};
    SNDFILE* file = sf_open(in.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> samples(2 * 48000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            0.5f * std::sin(2.0f * 3.14159265f * 400.0f * static_cast<float>(i / 2) / 48000.0f);
    sf_writef_float(file, samples.data(), 48000);
    sf_close(file);
    const std::vector<std::string> wah = {"--set", "Lo Peak=18", "--set", "Hi Peak=18"};
    std::vector<std::string> arguments = {"process", in, PathOf("out.wav")};
    arguments.insert(arguments.end(), wah.begin(), wah.end());
    arguments.insert(arguments.end(), {"--set", "Out Gain=-6"});
    SRun run = Host(arguments, true);
    ASSERT_EQ(run.status, 0) << run.output;
    std::smatch advice;
    ASSERT_TRUE(std::regex_search(run.output, advice,
                                  std::regex("samples clipped \\(([0-9.]+) dB of headroom "
                                             "missing: Out Gain=(-[0-9.]+) or lower would not "
                                             "clip\\)")))
        << run.output;
    arguments.back() = "Out Gain=" + advice[2].str();
    run = Host(arguments, true);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("clipped"), std::string::npos) << run.output;
    // The test plug-in has no Out Gain: the headroom alone.
    RunCases({{{"process", WriteAudio("in.wav", 1, 4000, SF_FORMAT_WAV | SF_FORMAT_PCM_16),
                PathOf("loud.wav"), "--set", "Gain=12"},
               0,
               {"samples clipped (", " dB of headroom missing)\n"}}},
             false);
}

// An existing output is replaced as sox replaces it, and only a regular file is.
TEST_F(HostUserCases, OutputsAreReplacedAsSoxReplacesThem) {
    const std::string in = WriteAudio("in.wav", 2, 1000);
    const std::string fresh = Bytes(in);
    WriteText("private.wav", "old");
    fs::permissions(PathOf("private.wav"), fs::perms::owner_read | fs::perms::owner_write);
    WriteText("readonly.wav", "old");
    fs::permissions(PathOf("readonly.wav"), fs::perms::owner_read | fs::perms::group_read);
    WriteText("real.wav", "old");
    fs::create_symlink(PathOf("real.wav"), PathOf("link.wav"));
    fs::create_symlink("missing.wav", PathOf("dangling.wav"));
    ASSERT_EQ(mkfifo(PathOf("fifo.wav").c_str(), 0644), 0);
    fs::create_directory(PathOf("folder.wav"));
    const auto unchanged = [this](const std::string& name) {
        return [this, name] {
            EXPECT_EQ(Bytes(PathOf(name)), "old") << name;
        };
    };
    const std::vector<SCase> cases = {
        {{"process", in, PathOf("private.wav")},
         0,
         {"1000 frames"},
         [&] {
             EXPECT_EQ(Mode("private.wav") & 0777, 0600u);
             EXPECT_EQ(ReadAudio(PathOf("private.wav")).info.frames, 1000);
         }},
        {{"process", in, PathOf("readonly.wav")},
         4,
         {"output " + PathOf("readonly.wav") + " is read-only; nothing was changed"},
         unchanged("readonly.wav")},
        {{"process", in, PathOf("link.wav")},
         0,
         {"1000 frames"},
         [&] {
             EXPECT_TRUE(S_ISLNK(Mode("link.wav")));
             EXPECT_EQ(ReadAudio(PathOf("real.wav")).info.frames, 1000);
         }},
        {{"process", in, PathOf("dangling.wav")},
         0,
         {"1000 frames"},
         [&] {
             EXPECT_TRUE(S_ISLNK(Mode("dangling.wav")));
             EXPECT_EQ(ReadAudio(PathOf("missing.wav")).info.frames, 1000);
         }},
        {{"process", in, PathOf("fifo.wav")},
         4,
         {"is a FIFO, not a regular file; only regular files are replaced, nothing was changed"},
         [&] {
             EXPECT_TRUE(S_ISFIFO(Mode("fifo.wav")));
         }},
        {{"process", in, PathOf("folder.wav")},
         4,
         {"is a folder, not a file; nothing was changed"},
         [&] {
             EXPECT_TRUE(fs::is_empty(PathOf("folder.wav")));
         }},
        {{"process", in, PathOf("out.wav"), "--state-out", "/dev/full"},
         4,
         {"state file /dev/full is a device"},
         [&] {
             EXPECT_TRUE(fs::is_character_file("/dev/full"));
             EXPECT_FALSE(fs::exists(PathOf("out.wav")));
         }},
    };
    RunCases(cases, false);
    EXPECT_EQ(Bytes(in), fresh);
}

// An existing output on a file system mounted read-only is named for the file system, not the
// file (which may well be writable). The mount is made in a namespace of the test's own; where
// none can be made, there is nothing to try.
TEST_F(HostUserCases, AnOutputOnAReadOnlyMountIsNamedForTheFileSystem) {
    const std::string in = WriteAudio("in.wav", 2, 1000);
    const std::string mounted = PathOf("mounted");
    fs::create_directory(mounted);
    const std::string unshare = MountNamespace();
    if (unshare.empty())
        GTEST_SKIP() << "no mount namespace can be made here";
    const std::string script = "mount -t tmpfs none " + Quoted(mounted) + " && echo old > " +
                               Quoted(mounted + "/out.wav") + " && mount -o remount,ro " +
                               Quoted(mounted) + " && " + Quoted(TOVIK_HOST_PROGRAM) + " process " +
                               Quoted(in) + " " + Quoted(mounted + "/out.wav") + " --plugin " +
                               Quoted(TOVIK_TEST_PLUGIN);
    SRun run;
    ASSERT_TRUE(Tovik::Platform::RunShellCommand(
        (unshare + " sh -c " + Quoted(script) + " 2>&1").c_str(), &run.output, run.status));
    EXPECT_EQ(run.status, 4) << run.output;
    EXPECT_NE(run.output.find("output " + mounted +
                              "/out.wav cannot be replaced: the file system it is on is mounted "
                              "read-only; nothing was changed"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("is read-only"), std::string::npos) << run.output;
}

// A run killed outright leaves nothing: its output has no name until the run succeeds.
TEST_F(HostUserCases, AKilledRunLeavesNothing) {
    const std::string input = WriteAudio("in.wav", 2, 48000);
    const std::string folder = m_folder.string();
    const std::string feed = PathOf("feed");
    ASSERT_EQ(mkfifo(feed.c_str(), 0600), 0);
    // The run waits for the rest of its input with its output and its state open; the script
    // waits until both are open (as unnamed files in the folder), then kills it.
    const std::string script =
        "{ head -c 20000 " + Quoted(input) + "; sleep 30; } >" + Quoted(feed) +
        " 2>/dev/null &\nfeeder=$!\n" + Quoted(TOVIK_HOST_PROGRAM) + " process - " +
        Quoted(PathOf("out.wav")) + " --state-out " + Quoted(PathOf("s.state")) + " --plugin " +
        Quoted(TOVIK_TEST_PLUGIN) + " <" + Quoted(feed) +
        " &\nhost=$!\nfor i in $(seq 300); do [ \"$(ls -l /proc/$host/fd 2>/dev/null | grep -c " +
        Quoted(folder + "/#") +
        ")\" = 2 ] && break; sleep 0.1; done\nls -l /proc/$host/fd | grep -c " +
        Quoted(folder + "/#") + "\nkill -KILL $host\nwait $host\necho status=$?\nkill $feeder\n";
    SRun run;
    ASSERT_TRUE(Tovik::Platform::RunShellCommand(("bash -c " + Quoted(script) + " 2>&1").c_str(),
                                                 &run.output, run.status));
    EXPECT_NE(run.output.find("2\n"), std::string::npos) << "not waiting with both files open\n"
                                                         << run.output;
    EXPECT_NE(run.output.find("status=137"), std::string::npos) << run.output;
    EXPECT_EQ(Listing(), (std::vector<std::string>{"feed", "in.wav"}));
}

// A run whose state file cannot be put in place at its end (its folder went away during the run)
// changes no file: the older output stays, a link output stays a link to its older file, and the
// message names the file that failed and the output kept.
TEST_F(HostUserCases, AFailureAtTheEndKeepsTheOlderFiles) {
    const std::string input = WriteAudio("in.wav", 2, 48000);
    WriteText("old.wav", "old");
    WriteText("real.wav", "old");
    fs::create_symlink(PathOf("real.wav"), PathOf("link.wav"));
    const std::string feed = PathOf("feed");
    ASSERT_EQ(mkfifo(feed.c_str(), 0600), 0);
    for (const std::string output : {"old.wav", "link.wav"}) {
        SCOPED_TRACE(output);
        const std::string state = PathOf("state");
        fs::create_directory(state);
        // The run reads its input from the FIFO with its files open: once the state file is open
        // in its folder, the folder goes, and the rest of the input ends the run.
        const std::string script =
            Quoted(TOVIK_HOST_PROGRAM) + " process - " + Quoted(PathOf(output)) + " --state-out " +
            Quoted(state + "/s.state") + " --plugin " + Quoted(TOVIK_TEST_PLUGIN) + " <" +
            Quoted(feed) + " >" + Quoted(PathOf("log")) + " 2>&1 &\nhost=$!\nexec 3>" +
            Quoted(feed) + "\nhead -c 20000 " + Quoted(input) +
            " >&3\nfor i in $(seq 300); do ls -l /proc/$host/fd 2>/dev/null | grep -q " +
            Quoted(state + "/") + " && break; sleep 0.1; done\nrm -r " + Quoted(state) +
            "\ntail -c +20001 " + Quoted(input) + " >&3\nexec 3>&-\nwait $host\necho status=$?\n";
        SRun run;
        ASSERT_TRUE(Tovik::Platform::RunShellCommand(("bash -c " + Quoted(script)).c_str(),
                                                     &run.output, run.status));
        const std::string log = Bytes(PathOf("log"));
        EXPECT_NE(run.output.find("status=4"), std::string::npos) << run.output << log;
        EXPECT_NE(log.find("state file " + state +
                           "/s.state cannot be put in place: No such file or directory; output " +
                           PathOf(output) + " was not written (the file there is kept as it was)"),
                  std::string::npos)
            << log;
        EXPECT_EQ(Bytes(PathOf(output)), "old");
        EXPECT_TRUE(fs::is_symlink(PathOf("link.wav")));
        EXPECT_EQ(Bytes(PathOf("real.wav")), "old");
    }
    EXPECT_EQ(Listing(), (std::vector<std::string>{"feed", "in.wav", "link.wav", "log", "old.wav",
                                                   "real.wav"}));
}

// A standard stream that the parent left closed is no place for the run's files: the output is
// what the same run gives with the streams open, whatever the run says on the way (a warning
// of a cut input) and however it reads (the MP3 decoder, whose notes are silenced).
TEST_F(HostUserCases, AClosedStandardStreamIsNoPlaceForTheRunsFiles) {
    const std::string cut = WriteAudio("cut.wav", 2, 4000);
    fs::resize_file(cut, fs::file_size(cut) - 1000 * 2 * 4);
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open(PathOf("in.mp3").c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(2 * 44100);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = Sample(static_cast<std::int64_t>(i), 0);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    for (const std::string& input : {cut, PathOf("in.mp3")}) {
        const std::string run = Quoted(TOVIK_HOST_PROGRAM) + " process " + Quoted(input) + " ";
        const std::string plugin = " --plugin " + Quoted(TOVIK_TEST_PLUGIN);
        SRun open;
        ASSERT_TRUE(Tovik::Platform::RunShellCommand(
            (run + Quoted(PathOf("open.wav")) + plugin + " 2>/dev/null").c_str(), &open.output,
            open.status));
        ASSERT_EQ(open.status, 0) << input;
        for (const std::string closing : {"2>&-", "<&- >&- 2>&-"}) {
            SCOPED_TRACE(input + " " + closing);
            SRun closed;
            ASSERT_TRUE(Tovik::Platform::RunShellCommand(
                ("(" + run + Quoted(PathOf("closed.wav")) + plugin + " " + closing + ")").c_str(),
                &closed.output, closed.status));
            EXPECT_EQ(closed.status, 0) << closed.output;
            // Bytes that differ are audio, not worth printing.
            EXPECT_TRUE(Bytes(PathOf("closed.wav")) == Bytes(PathOf("open.wav")));
        }
    }
}

// --preset-out has the plug-in save its preset in a folder of the temporary folder first: where
// $TMPDIR names none, or one that takes no folder, /tmp serves; where /tmp takes none either, the
// message names the folders and the system's reason. The read-only folders are mounted in a
// namespace of the test's own; where none can be made, only the missing $TMPDIR is tried.
TEST_F(HostUserCases, ThePresetOutputFindsATemporaryFolderOrNamesWhyNot) {
    const Tovik::Tests::CTempHome home;
    const std::string in = WriteAudio("in.wav", 2, 1000);
    const SRun missing = Host({"process", in, PathOf("a.wav"), "--preset-out", PathOf("a.preset")},
                              true, "TMPDIR=" + Quoted(PathOf("missing")));
    EXPECT_EQ(missing.status, 0) << missing.output;
    EXPECT_NE(Bytes(PathOf("a.preset")).find("<Preset"), std::string::npos);
    const std::string unshare = MountNamespace();
    if (unshare.empty())
        GTEST_SKIP() << "no mount namespace can be made here";
    // The run goes on in the test's folder once /tmp is covered: it is the working folder. A
    // build under /tmp (a copy unpacked there) would be covered with it: /tmp is not covered then.
    const std::string run = Quoted(TOVIK_HOST_PROGRAM) + " process in.wav ";
    const bool buildUnderTmp = std::string_view(TOVIK_HOST_PROGRAM).starts_with("/tmp/");
    std::string script =
        "cd " + Quoted(m_folder.string()) +
        " && mkdir ro && mount -t tmpfs -o ro none ro && TMPDIR=" + Quoted(PathOf("ro")) + " " +
        run + "b.wav --preset-out b.preset; echo status=$?";
    if (!buildUnderTmp)
        script += " && mount -t tmpfs -o ro none /tmp && env -u TMPDIR " + run +
                  "c.wav --preset-out c.preset; echo status=$?";
    SRun ran;
    ASSERT_TRUE(Tovik::Platform::RunShellCommand(
        (unshare + " sh -c " + Quoted(script) + " 2>&1").c_str(), &ran.output, ran.status));
    EXPECT_NE(ran.output.find("status=0\n"), std::string::npos) << ran.output;
    EXPECT_NE(Bytes(PathOf("b.preset")).find("<Preset"), std::string::npos) << ran.output;
    if (buildUnderTmp)
        GTEST_SKIP() << "the build lies under /tmp: a /tmp that takes no folder was not tried";
    EXPECT_NE(ran.output.find("--preset-out c.preset cannot be written: the plug-in saves its "
                              "preset in a temporary folder first, and none can be made in /tmp "
                              "(Read-only file system); TMPDIR names the temporary folder\n"
                              "status=4"),
              std::string::npos)
        << ran.output;
    EXPECT_FALSE(fs::exists(PathOf("c.wav")));
}

// Every container whose header promises a length names an input cut short, and the run keeps
// what the file holds: its audio found wherever its header puts it (a broadcast WAV's chunks
// take kilobytes), RF64's wide sizes included.
TEST_F(HostUserCases, ACutShortInputIsNamedInEveryContainer) {
    struct SContainer {
        const char* name;
        int format;
        std::uint32_t junk = 0; // bytes of a JUNK chunk before the others
    };
    const SContainer containers[] = {
        {"extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24},
        {"broadcast.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8192},
        {"cut.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24},
        {"cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {"cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"cut.au", SF_FORMAT_AU | SF_FORMAT_PCM_16},
        {"cut.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT},
    };
    for (const SContainer& container : containers) {
        SCOPED_TRACE(container.name);
        const std::string input = WriteAudio(container.name, 2, 48000, container.format);
        if (container.junk > 0) {
            std::string bytes = Bytes(input);
            const auto le32 = [](std::uint32_t value) {
                std::string text(4, '\0');
                for (int i = 0; i < 4; ++i)
                    text[i] = static_cast<char>(value >> (8 * i));
                return text;
            };
            bytes.insert(12, "JUNK" + le32(container.junk) + std::string(container.junk, '\0'));
            bytes.replace(4, 4, le32(static_cast<std::uint32_t>(bytes.size() - 8)));
            WriteText(container.name, bytes);
        }
        fs::resize_file(input, fs::file_size(input) * 3 / 4);
        const SRun run = Host({"process", input, PathOf("out.wav")});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("warning: input " + input +
                                  " is cut short: its header promises 48000 frames"),
                  std::string::npos)
            << run.output;
        const std::int64_t frames = ReadAudio(PathOf("out.wav")).info.frames;
        EXPECT_GT(frames, 48000 / 2);
        EXPECT_LT(frames, 48000);
        fs::remove(PathOf("out.wav"));
    }
}

// A FLAC stream damaged before its end ends the run where the decoder lost it; a stream's header
// is not held to the size its writer could not go back to correct (sox's to a pipe), and a named
// stream reads as standard input does; what holds no audio is named for what it is.
TEST_F(HostUserCases, DamagedStreamedAndOtherInputsAreToldApart) {
    const std::string flac = WriteAudio("in.flac", 2, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    ASSERT_EQ(Host({"process", flac, PathOf("named.wav")}).status, 0);
    std::string damaged = Bytes(flac);
    for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i)
        damaged[i] = static_cast<char>(0x55);
    WriteText("damaged.flac", damaged);
    fs::create_directory(PathOf("folder.wav"));
    const std::string host = Quoted(TOVIK_HOST_PROGRAM) + " process ";
    const std::string tail =
        " " + Quoted(PathOf("out.wav")) + " --plugin " + Quoted(TOVIK_TEST_PLUGIN);
    const std::string sox = "sox -n -b 16 -c 2 -r 48000 -t ";
    const std::string tone = " - synth 0.5 sine 440 gain -6 | ";
    // Nothing to warn of; the output holds the frames (none: there is no output), and the same
    // bytes as the named file's run when it holds all of them.
    const auto output = [this](std::int64_t frames) {
        return [this, frames](const SRun& run) {
            EXPECT_EQ(run.output.find("warning"), std::string::npos) << run.output;
            EXPECT_EQ(fs::exists(PathOf("out.wav")), frames > 0);
            if (frames > 0) {
                EXPECT_EQ(ReadAudio(PathOf("out.wav")).info.frames, frames);
            }
            if (frames == 48000) {
                EXPECT_EQ(Bytes(PathOf("out.wav")), Bytes(PathOf("named.wav")));
            }
            fs::remove(PathOf("out.wav"));
        };
    };
    RunShellCases({
        {host + Quoted(PathOf("damaged.flac")) + tail, 3,
         "input " + PathOf("damaged.flac") + " is damaged: its FLAC stream lost sync at frame ",
         output(0)},
        {sox + "wav" + tone + host + "-" + tail, 0, "24000 frames", output(24000)},
        {sox + "aiff" + tone + host + "-" + tail, 0, "24000 frames", output(24000)},
        {"bash -c " + Quoted(host + "<(cat " + Quoted(flac) + ")" + tail), 0, "48000 frames",
         output(48000)},
        {"cat " + Quoted(flac) + " | " + host + "/dev/stdin" + tail, 0, "48000 frames",
         output(48000)},
        {host + Quoted(PathOf("folder.wav")) + tail, 3,
         "input " + PathOf("folder.wav") + " is a folder, not an audio file", output(0)},
        {host + "/dev/zero" + tail, 3, "input /dev/zero is a device, not an audio file", output(0)},
    });
}

// A compressed input ends where its frames end and is refused where they do not: a FLAC stream
// that loses sync with frames after it is damaged whether or not its header promises a length,
// one that loses it after its last frame ends there (a tag or padding after it noted, however
// the reads line up against its end), one cut short ends at the cut; an Ogg stream with pages
// lost in its middle is named for its gap, from a file or a pipe, where one cut short ends with a
// warning; a
// header that says the audio is empty while the audio follows it (sox's CAF to a pipe) is
// refused; and sox's AIFF and WAV to a pipe, saved as files, hold their audio whole. An input of
// unknown length gives a WAV that holds any length, on standard output too.
TEST_F(HostUserCases, CompressedInputsEndWhereTheirFramesEndAndAreRefusedWhereDamaged) {
    const std::string host = Quoted(TOVIK_HOST_PROGRAM) + " process ";
    const std::string tail =
        " " + Quoted(PathOf("out.wav")) + " --plugin " + Quoted(TOVIK_TEST_PLUGIN);
    const std::string sox = "sox -n -b 16 -c 2 -r 48000 -t ";
    const std::string tone = " - synth 2 sine 440 gain -6 | ";
    const auto damage = [this](const std::string& from, const std::string& to) {
        std::string bytes = Bytes(PathOf(from));
        for (std::size_t i = bytes.size() * 4 / 10; i < bytes.size() * 4 / 10 + 64; ++i)
            bytes[i] = static_cast<char>(0x55);
        WriteText(to, bytes);
    };
    const auto cut = [this](const std::string& from, const std::string& to) {
        const std::string bytes = Bytes(PathOf(from));
        WriteText(to, bytes.substr(0, bytes.size() * 3 / 4));
    };
    const auto file = [&](const std::string& name) {
        return host + Quoted(PathOf(name)) + tail;
    };
    const auto piped = [&](const std::string& name) {
        return "cat " + Quoted(PathOf(name)) + " | " + host + "-" + tail;
    };
    // Every FLAC written to a pipe promises no length.
    ASSERT_EQ(std::system((sox + "flac" + tone + "cat > " + Quoted(PathOf("open.flac"))).c_str()),
              0);
    damage("open.flac", "damaged-open.flac");
    cut("open.flac", "cut-open.flac");
    WriteAudio("tag.flac", 2, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    WriteText("tag.flac", Bytes(PathOf("tag.flac")) + "TAG" + std::string(125, 'x'));
    // Frames in whole chunks of the reads: the stream ends on a read it filled.
    WriteAudio("padded.flac", 2, 49152, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    WriteText("padded.flac", Bytes(PathOf("padded.flac")) + std::string(4096, '\0'));
    // Noise, so that the stream spans pages enough for a cut and a gap to fall between them.
    ASSERT_EQ(std::system(("sox -R -n -c 2 -r 48000 -t ogg - synth 2 pinknoise gain -6 | cat > " +
                           Quoted(PathOf("in.ogg")))
                              .c_str()),
              0);
    damage("in.ogg", "damaged.ogg");
    cut("in.ogg", "cut.ogg");
    ASSERT_EQ(std::system((sox + "caf" + tone + "cat > " + Quoted(PathOf("piped.caf"))).c_str()),
              0);
    // 24-bit stereo: sox rounds the size it leaves open down to whole frames of 6 bytes.
    for (const char* type : {"aiff", "wav"}) {
        const std::string name = std::string("piped.") + type;
        ASSERT_EQ(std::system(("sox -n -b 24 -c 2 -r 48000 -t " + std::string(type) + tone +
                               "cat > " + Quoted(PathOf(name)))
                                  .c_str()),
                  0);
    }

    // What the output holds: no warning, and the frames given (none: no output; -1: fewer than
    // the whole 96000).
    const auto output = [this](std::int64_t frames) {
        return [this, frames](const SRun& run) {
            EXPECT_EQ(run.output.find("warning"), std::string::npos) << run.output;
            EXPECT_EQ(fs::exists(PathOf("out.wav")), frames != 0);
            if (frames > 0) {
                EXPECT_EQ(ReadAudio(PathOf("out.wav")).info.frames, frames);
            } else if (frames < 0) {
                EXPECT_GT(ReadAudio(PathOf("out.wav")).info.frames, 96000 / 2);
                EXPECT_LT(ReadAudio(PathOf("out.wav")).info.frames, 96000);
            }
            fs::remove(PathOf("out.wav"));
        };
    };
    const std::string flacDamage = " is damaged: its FLAC stream lost sync ";
    const std::string oggGap = " is damaged: its Ogg stream has a gap after frame ";
    const std::string noAudio = " decodes to no audio, yet ";
    RunShellCases({
        {file("damaged-open.flac"), 3, "input " + PathOf("damaged-open.flac") + flacDamage,
         output(0)},
        {piped("damaged-open.flac"), 3, "input standard input" + flacDamage, output(0)},
        // Cut inside its last frame, it is warned of; what it held is kept.
        {file("cut-open.flac"), 0,
         "warning: input " + PathOf("cut-open.flac") +
             " is cut short: it ends inside a frame, after frame ",
         [this](const SRun&) {
             EXPECT_GT(ReadAudio(PathOf("out.wav")).info.frames, 96000 / 2);
             EXPECT_LT(ReadAudio(PathOf("out.wav")).info.frames, 96000);
             fs::remove(PathOf("out.wav"));
         }},
        {file("tag.flac"), 0,
         "note: input " + PathOf("tag.flac") +
             " has an ID3v1 tag after its last frame; the run took the audio before it",
         output(48000)},
        {file("padded.flac"), 0, "has zero padding after its last frame", output(49152)},
        {file("damaged.ogg"), 3, "input " + PathOf("damaged.ogg") + oggGap, output(0)},
        {piped("damaged.ogg"), 3, "input standard input" + oggGap, output(0)},
        // Cut inside a page, it is warned of, from a file or a pipe; what it held is kept.
        {file("cut.ogg"), 0,
         "warning: input " + PathOf("cut.ogg") +
             " is cut short: its Ogg stream ends before its last page is whole, after frame ",
         [this](const SRun&) {
             EXPECT_GT(ReadAudio(PathOf("out.wav")).info.frames, 96000 / 2);
             EXPECT_LT(ReadAudio(PathOf("out.wav")).info.frames, 96000);
             fs::remove(PathOf("out.wav"));
         }},
        {piped("cut.ogg"), 0,
         "warning: input standard input is cut short: its Ogg stream ends before its last page",
         [this](const SRun&) {
             fs::remove(PathOf("out.wav"));
         }},
        {file("piped.caf"), 3, "input " + PathOf("piped.caf") + noAudio, output(0)},
        {sox + "caf" + tone + host + "-" + tail, 3, "input standard input" + noAudio, output(0)},
        {file("piped.aiff"), 0, "96000 frames", output(96000)},
        {file("piped.wav"), 0, "96000 frames", output(96000)},
        // A length not known ahead takes the WAV that holds any length, on standard output too.
        {"(" + piped("open.flac").substr(0, piped("open.flac").size() - tail.size()) +
             " - --plugin " + Quoted(TOVIK_TEST_PLUGIN) + " > " + Quoted(PathOf("stdout.wav")) +
             ")",
         0, "96000 frames",
         [this](const SRun&) {
             const SAudio audio = ReadAudio(PathOf("stdout.wav"));
             EXPECT_EQ(audio.info.frames, 96000);
             EXPECT_EQ(audio.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAVEX);
         }},
    });
}

// A message names what the user gave and the system's reason.
TEST_F(HostUserCases, MessagesNameWhatTheUserGaveAndWhy) {
    const std::string in = WriteAudio("in.wav", 2, 1000);
    // A folder the user may not add a file to, holding a file the user may write. The
    // superuser may add files anywhere: the run is an ordinary user's.
    fs::create_directory(PathOf("locked"));
    WriteText("locked/out.wav", "old");
    fs::permissions(PathOf("locked/out.wav"), fs::perms::all);
    fs::permissions(PathOf("locked"),
                    fs::perms::all & ~(fs::perms::owner_write | fs::perms::group_write |
                                       fs::perms::others_write));
    fs::permissions(m_folder, fs::perms::all);
    const std::string user =
        geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const std::string plugin = " --plugin " + Quoted(TOVIK_TEST_PLUGIN);
    const std::string host = Quoted(TOVIK_HOST_PROGRAM) + " process " + Quoted(in) + " ";
    RunShellCases({
        {"(" + host + "-" + plugin + " >/dev/full)", 4,
         "standard output cannot be written: No space left on device"},
        {host + "''" + plugin, 4, "output \"\" names no file"},
        {user + host + Quoted(PathOf("locked/out.wav")) + plugin, 4,
         "output " + PathOf("locked/out.wav") + " cannot be replaced: its folder " +
             PathOf("locked") + " takes no new file: Permission denied"},
    });
    fs::permissions(PathOf("locked"), fs::perms::all);
    EXPECT_EQ(Bytes(PathOf("locked/out.wav")), "old");
}

// The Out Gain that the help, describe and the README advise is one number, and it keeps the
// README's example below full scale for material that peaks at -6 dBFS, steady square waves
// (the closest to full scale of the steady tones) across the range the README names included; the
// demo's check of a summary tells a run that clips in either wording.
TEST_F(HostUserCases, TheAdviceIsOneNumberAndHoldsForSquareWaves) {
    const Tovik::Tests::CTempHome home;
    const std::regex advised("\"Out Gain=(-[0-9.]+)\"");
    std::smatch found;
    const std::string help = Host({"help", "process"}, true).output;
    ASSERT_TRUE(std::regex_search(help, found, advised)) << help;
    const std::string gain = found[1].str();
    const std::string describe = Host({"describe"}, true).output;
    ASSERT_TRUE(std::regex_search(describe, found, advised)) << describe;
    EXPECT_EQ(found[1].str(), gain);
    const std::string readme = Bytes(std::string(TOVIK_TESTS_FOLDER) + "/../README.md");
    ASSERT_TRUE(std::regex_search(readme, found, advised));
    EXPECT_EQ(found[1].str(), gain);

    // Half a second (a sweep) of each tone at -6 dBFS, in 16 bits.
    std::string synth = "sox -n -r 48000 -b 16 -c 2 " + Quoted(PathOf("squares.wav"));
    for (const int frequency : {100, 400, 700, 1000, 1300, 1600, 2200, 3500, 5000})
        synth += std::string(frequency == 100 ? "" : " :") + " synth 0.5 square " +
                 std::to_string(frequency) + " vol 0.5";
    SRun made;
    ASSERT_TRUE(
        Tovik::Platform::RunShellCommand((synth + " 2>&1").c_str(), &made.output, made.status));
    ASSERT_EQ(made.status, 0) << made.output;
    const std::vector<std::string> readmeExample = {
        "--set", "Auto Mode=On", "--set", "Auto Type=LFO Wah", "--set", "Sync=On",
        "--set", "Depth=100",    "--set", "Lo Peak=18",        "--set", "Hi Peak=18"};
    const auto summary = [&](const std::string& outGain) {
        std::vector<std::string> arguments = {"process", PathOf("squares.wav"), PathOf("out.wav"),
                                              "--bits", "float"};
        arguments.insert(arguments.end(), readmeExample.begin(), readmeExample.end());
        arguments.insert(arguments.end(), {"--set", "Out Gain=" + outGain});
        const SRun run = Host(arguments, true);
        EXPECT_EQ(run.status, 0) << run.output;
        return run.output;
    };
    const auto clips = [](const std::string& text) {
        SRun check;
        EXPECT_TRUE(Tovik::Platform::RunShellCommand(
            ("printf '%s\\n' " + Quoted(text) + " | bash " +
             Quoted(std::string(TOVIK_TESTS_FOLDER) + "/../scripts/summary-clips.sh"))
                .c_str(),
            &check.output, check.status));
        return check.status == 0;
    };
    const std::string advisedRun = summary(gain);
    EXPECT_FALSE(clips(advisedRun)) << advisedRun;
    // Without the advice the float output keeps what is above full scale, and the check sees it.
    const std::string loud = summary("0");
    EXPECT_NE(loud.find("samples above full scale"), std::string::npos) << loud;
    EXPECT_TRUE(clips(loud)) << loud;
}

TEST_F(HostUserCases, TheCommandLineTakesItsSmallForms) {
    const Tovik::Tests::CTempHome home;
    const std::string in = WriteAudio("in.wav", 2, 100);
    // A preset value with spaces around it reads as --set reads one.
    ASSERT_EQ(Host({"process", in, PathOf("set.wav"), "--set", "Lo Peak= 12 ", "--preset-out",
                    PathOf("p.preset")},
                   true)
                  .status,
              0);
    std::string preset = Bytes(PathOf("p.preset"));
    const auto at = preset.find("=\"12\"");
    ASSERT_NE(at, std::string::npos) << preset;
    WriteText("spaced.preset", preset.replace(at, 5, "=\" 12 \""));
    const std::vector<SCase> cases = {
        {{"process", in, PathOf("out.wav"), "-q"}, 2, {"unknown option -q for process"}},
        {{"help", "process"}, 0, {"tovik-host process IN OUT"}},
        {{"help", "editor"}, 0, {"tovik-host editor OUT.png"}},
        {{"help", "nothing"}, 2, {"help knows no command \"nothing\""}},
        {{"describe", "--plugin", PathOf("none.so")},
         5,
         {"cannot be loaded", "(--plugin PATH names the plug-in library)"}},
        {{"process", in, PathOf("out.wav"), "--bits", "Float"}, 0, {"100 frames"}},
        {{"process", in, PathOf("spaced.wav"), "--preset", PathOf("spaced.preset")},
         0,
         {"100 frames"},
         [&] {
             EXPECT_EQ(Bytes(PathOf("spaced.wav")), Bytes(PathOf("set.wav")));
         }},
    };
    RunCases(cases, true);
}

// A value set is the value saved, in the shortest text that reads back as it; presets saved with
// more digits read as before; describe spells the entries as the plug-in defines them.
TEST_F(HostUserCases, WhatIsSetIsWhatIsSavedAndShown) {
    const Tovik::Tests::CTempHome home;
    const std::string in = WriteAudio("in.wav", 2, 100);
    const std::string out = PathOf("out.wav");
    const auto holds = [this](const std::string& name, std::vector<std::string> texts) {
        return [this, name, texts] {
            const std::string preset = Bytes(PathOf(name));
            for (const std::string& text : texts)
                EXPECT_NE(preset.find(text), std::string::npos) << text << " in\n" << preset;
        };
    };
    std::string older = Bytes(
        (fs::path(Product()).parent_path() / "libtovik data" / "Presets" / "Manual Wah.preset")
            .string());
    const std::string factory = "p9=\"400\"";
    const auto at = older.find(factory);
    ASSERT_NE(at, std::string::npos) << older;
    WriteText("older.preset", older.replace(at, factory.size(), "p9=\"333.3000000000001819\""));
    const std::vector<SCase> cases = {
        {{"process", in, out, "--set", "Lo Freq=333.3", "--set", "Attack=12.34", "--set",
          "Rate=0.37", "--preset-out", PathOf("set.preset")},
         0,
         {"100 frames"},
         holds("set.preset", {"p7=\"12.34\"", "p9=\"333.3\"", "p18=\"0.37\""})},
        {{"process", in, out, "--preset", PathOf("older.preset"), "--preset-out",
          PathOf("again.preset")},
         0,
         {"100 frames"},
         holds("again.preset", {"p9=\"333.3000000000002\""})},
        {{"describe"}, 0, {" 18 1/2 dot, 19 1/1, 20 1/1 dot, 21 2x"}},
    };
    RunCases(cases, true);
}

// The demo trusts its check of the summary only when the check answers (0: clips, 1: does not): a
// check missing or failing fails the demo instead of passing for "no clip". The demo runs in a
// copy of its tree where the installer, the build, sox and the host stand in (the host prints
// the summary it is given).
TEST_F(HostUserCases, TheDemoTrustsItsClipCheckOnlyWhenItAnswers) {
    const fs::path tree = m_folder / "tree";
    const std::string scripts = std::string(TOVIK_TESTS_FOLDER) + "/../scripts/";
    fs::create_directories(tree / "scripts");
    fs::create_directories(tree / "bin");
    fs::create_directories(tree / "build/release");
    fs::copy_file(scripts + "demo.sh", tree / "scripts/demo.sh");
    const auto script = [&tree](const std::string& name, const std::string& text) {
        std::ofstream(tree / name) << text;
        fs::permissions(tree / name, fs::perms::owner_all);
    };
    for (const char* stand : {"scripts/install-deps.sh", "bin/cmake", "bin/sox"})
        script(stand, "#!/bin/sh\nexit 0\n");
    script("build/release/tovik-host", "#!/bin/sh\nprintf '%s\\n' \"$DEMO_SUMMARY\"\n");
    const std::string check = Bytes(scripts + "summary-clips.sh");
    const std::string clean = "768000 frames, 16.000 s of audio, peak -3.1 dBFS";
    const struct {
        std::string check; // empty: none
        std::string summary;
        int status;
        std::string says;
    } cases[] = {
        {"", clean, 1, "the clip check scripts/summary-clips.sh did not answer (exit status 127)"},
        {"exit 2\n", clean, 1, "did not answer (exit status 2)"},
        {check, clean, 0, "Editor: demo/editor.png"},
        {check, clean + ", 12 samples above full scale", 1, "demo/output.wav clips"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.check + " " + each.summary);
        fs::remove(tree / "scripts/summary-clips.sh");
        if (!each.check.empty())
            script("scripts/summary-clips.sh", each.check);
        SRun run;
        ASSERT_TRUE(Tovik::Platform::RunShellCommand(
            ("cd " + Quoted(tree.string()) + " && PATH=" + Quoted((tree / "bin").string()) +
             ":\"$PATH\" DEMO_SUMMARY=" + Quoted(each.summary) + " bash scripts/demo.sh 2>&1")
                .c_str(),
            &run.output, run.status));
        EXPECT_EQ(run.status, each.status) << run.output;
        EXPECT_NE(run.output.find(each.says), std::string::npos) << run.output;
    }
}

// The helper programs answer a person: their usage with --help, a missing file by name, a plug-in
// that hangs or ends the scanner.
TEST_F(HostUserCases, TheHelperProgramsAnswerAPerson) {
    const fs::path folder = fs::path(TOVIK_HOST_PROGRAM).parent_path();
    const std::string scan = Quoted((folder / "tovik-plugin-scan").string());
    const std::string check = Quoted((folder / "tovik-script-check").string());
    // Run in the test's folder, where an answer that drew images would leave a folder.
    const std::string images =
        "cd " + Quoted(m_folder.string()) + " && " + Quoted(TOVIK_SKIN_IMAGES_PROGRAM);
    const std::string missing = PathOf("missing.so");
    const std::string hostile = TOVIK_TEST_VST2_HOSTILE_DIR;
    const struct {
        std::string command;
        int status;
        std::string says;
    } cases[] = {
        {scan + " --help", 0, "Usage: tovik-plugin-scan MODE FORMAT PATH [ID]"},
        {scan + " list vst2 " + Quoted(missing), 2, "refused no such file: " + missing},
        {scan + " list", 1, "a command line it does not know"},
        {"TOVIK_PLUGIN_SCAN_TIME_LIMIT=1 " + scan + " list vst2 " +
             Quoted(hostile + "/hang-entry.dll"),
         2, "refused the library did not answer within 1 s"},
        {"TOVIK_PLUGIN_SCAN_TIME_LIMIT=0.5 " + scan + " list vst2 " + Quoted(missing), 1,
         "TOVIK_PLUGIN_SCAN_TIME_LIMIT takes whole seconds from 1 to 86400"},
        // The library's own exit code stays (the host's client tells an ended program by it).
        {scan + " list vst2 " + Quoted(hostile + "/exit-entry.dll"), 0,
         "the library ended the program while it was asked, before the answer: it is not a "
         "plug-in a host can use"},
        {check + " --help", 0, "Usage: tovik-script-check REQUEST"},
        {check + " " + Quoted(missing), 2, missing + ": no such file"},
        {check + " " + Quoted(PathOf("in.wav")), 2, "is not a request file"},
        {images + " --help", 0, "Usage: tovik-skin-images FOLDER"},
    };
    WriteText("in.wav", "not a request");
    for (const auto& each : cases) {
        SCOPED_TRACE(each.command);
        SRun run;
        ASSERT_TRUE(Tovik::Platform::RunShellCommand((each.command + " 2>&1").c_str(), &run.output,
                                                     run.status));
        EXPECT_EQ(run.status, each.status) << run.output;
        EXPECT_NE(run.output.find(each.says), std::string::npos) << run.output;
    }
    // --help made no folder of that name.
    EXPECT_EQ(Listing(), std::vector<std::string>{"in.wav"});
}

} // namespace
