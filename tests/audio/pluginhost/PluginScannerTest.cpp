// The plug-in scanner: the program the build placed beside the library lists, checks and tries
// VST2 libraries in a child process; hostile libraries are refused with a reason while this
// process lives on; answers are kept per file as it is; stand-in programs that answer badly give
// failures.

#include "core/Sanitizers.h"
#include "core/files/TempFolder.h"
#include "plugins/vst2/Vst2TestControl.h"
#include "plugins/vst3/Vst3TestControl.h"

#include "audio/pluginhost/scan/PluginScanFormat.h"
#include "audio/pluginhost/scan/PluginScanner.h"
#include "audio/pluginhost/vst/VSTPluginAdapter.h"
#include "audio/pluginhost/vst3/VST3PluginAdapter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Tovik::Audio::PluginHost::CPluginScanner;
using Tovik::Audio::PluginHost::SPluginScanResult;
using EScanStatus = Tovik::Audio::PluginHost::SPluginScanResult::EStatus;
namespace Vst2 = Tovik::Testing::Vst2;

// Both macros are used as values here, not in an #if, so the tests can branch on the result and
// every branch is compiled in each build.
constexpr bool kScannerUnderSanitizer = TOVIK_ADDRESS_SANITIZER || TOVIK_THREAD_SANITIZER;

// An executable shell script standing in for the scanner program.
std::string ScannerScript(const Tovik::Tests::CTempFolder& folder, const std::string& body) {
    // The file name is the same on each call, so a new script replaces the one before it and only
    // the latest can be run. The folder has to live as long as the script is in use.
    const std::string path = folder / "scanner";
    folder.MakeFile("scanner", "#!/bin/sh\n" + body + "\n");
    // The scanner starts this path as a program, so the owner needs the right to execute it.
    chmod(path.c_str(), 0700);
    return path;
}

// The kind is the file name without its extension, so the tables of cases below name the libraries
// directly.
std::string HostileLibrary(const char* kind) {
    return std::string(TOVIK_TEST_VST2_HOSTILE_DIR) + "/" + kind + ".dll";
}

using SScannerEntry = std::pair<int, std::string>;

// Keeps the order of the result, so comparing two lists also compares the order of the plug-ins.
std::vector<SScannerEntry> ScannedEntries(const SPluginScanResult& result) {
    std::vector<SScannerEntry> entries;
    for (const auto& plugin : result.plugins)
        entries.emplace_back(plugin.id, plugin.name);
    return entries;
}

// The reference answer, obtained by loading the library into the test's own process. It may be
// used only on well-behaved libraries, as a crash here would end the test program.
std::vector<SScannerEntry> InProcessListing(const char* path) {
    Tovik::Audio::VSTHost::CVSTPluginAdapter::CVSTShellIterator iterator(path);
    std::vector<SScannerEntry> entries;
    for (iterator.First(); !iterator.IsEnd(); iterator.Next())
        entries.emplace_back(iterator.GetID(), iterator.GetName());
    return entries;
}

class PluginScanner : public ::testing::Test {
protected:
    // The scanner is one object for the whole process and keeps its answers. Forgetting them
    // before and after each test keeps one test's refusals out of the next. The run counter is not
    // assumed to restart, so tests compare it with a value taken earlier.
    void SetUp() override { CPluginScanner::Get().Forget(); }
    void TearDown() override { CPluginScanner::Get().Forget(); }

    CPluginScanner& scanner = CPluginScanner::Get();
    // Null removes an outer setting, so tests start with the program beside the library and the
    // default time limit. A test that needs others opens a nested scope.
    Tovik::Tests::CScopedEnvironment program{"TOVIK_PLUGIN_SCANNER", nullptr};
    Tovik::Tests::CScopedEnvironment timeLimit{"TOVIK_PLUGIN_SCAN_TIMEOUT_MS", nullptr};
};

TEST_F(PluginScanner, ListsChecksAndTriesThroughTheProgramBesideTheLibrary) {
    const std::string found = CPluginScanner::GetProgram();
    EXPECT_EQ(std::filesystem::path(found).filename(), "tovik-plugin-scan");
    EXPECT_EQ(access(found.c_str(), X_OK), 0) << found;

    for (const char* library : {TOVIK_TEST_VST2_GAIN, TOVIK_TEST_VST2_SHELL}) {
        SCOPED_TRACE(library);
        const SPluginScanResult listed = scanner.List("vst2", library);
        ASSERT_EQ(listed.status, EScanStatus::Done) << listed.reason;
        // The child's answer must equal the in-process one in ids, names and order, for a library
        // with a single plug-in as well as for a shell.
        EXPECT_EQ(ScannedEntries(listed), InProcessListing(library));
    }

    // Asked for one member of the shell, the answer holds that member alone and not the whole
    // list.
    const SPluginScanResult member =
        scanner.Check("vst2", TOVIK_TEST_VST2_SHELL, Vst2::kShellSecondId);
    ASSERT_EQ(member.status, EScanStatus::Done) << member.reason;
    EXPECT_TRUE(member.matches);
    EXPECT_EQ(ScannedEntries(member),
              (std::vector<SScannerEntry>{{Vst2::kShellSecondId, "Tovik Shell Two"}}));
    // The gain library makes its one plug-in whatever it is asked for.
    const SPluginScanResult other = scanner.Check("vst2", TOVIK_TEST_VST2_GAIN, 1234);
    ASSERT_EQ(other.status, EScanStatus::Done) << other.reason;
    // Done tells only that the child answered. Whether the plug-in is the one asked for is in
    // matches, so callers need to look at both.
    EXPECT_FALSE(other.matches);
    EXPECT_EQ(ScannedEntries(other),
              (std::vector<SScannerEntry>{{Vst2::kGainId, "Tovik Test Gain"}}));
    // Same unknown id as above, other outcome: the shell makes nothing for it, so the answer is
    // NotAPlugin instead of Done with matches false.
    const SPluginScanResult unknown = scanner.Check("vst2", TOVIK_TEST_VST2_SHELL, 1234);
    EXPECT_EQ(unknown.status, EScanStatus::NotAPlugin);
    EXPECT_EQ(unknown.reason, "not a plug-in: the entry point gave no plug-in");

    // Id 0 names no particular plug-in; the answer carries the real id of the one that was made.
    const SPluginScanResult tried = scanner.Try("vst2", TOVIK_TEST_VST2_GAIN, 0);
    ASSERT_EQ(tried.status, EScanStatus::Done) << tried.reason;
    EXPECT_EQ(ScannedEntries(tried),
              (std::vector<SScannerEntry>{{Vst2::kGainId, "Tovik Test Gain"}}));
    EXPECT_FALSE(scanner.IsRefused(TOVIK_TEST_VST2_GAIN));
}

// Each hostile library is refused with its reason (or found no plug-in), and stays refused for
// every later query without another child. Under the sanitizers a crash is the sanitizer's exit:
// the reason's wording is checked in the plain build only.
TEST_F(PluginScanner, RefusesEveryHostileLibraryWhileTheHostLivesOn) {
    using Tovik::Audio::PluginHost::EPluginScanMode;
    // Each library is queried in the mode that reaches its fault: List and Check for those failing
    // at the entry point, Try for those that fail only once a plug-in is opened or run.
    const struct {
        const char* kind;
        EPluginScanMode mode;
        EScanStatus status;
        const char* reason;
        bool hangs = false; // killed at a limit far below the default
    } cases[] = {
        {"crash-entry", EPluginScanMode::List, EScanStatus::Refused, "crashed (signal 11)"},
        {"hang-entry", EPluginScanMode::List, EScanStatus::Refused, "did not answer within 1 s",
         true},
        {"exit-entry", EPluginScanMode::List, EScanStatus::Refused,
         "exited (code 0) before its answer ended"},
        {"null-entry", EPluginScanMode::List, EScanStatus::NotAPlugin,
         "not a plug-in: the entry point gave no plug-in"},
        {"no-entry", EPluginScanMode::Check, EScanStatus::NotAPlugin,
         "not a plug-in: no entry point"},
        {"crash-open", EPluginScanMode::Try, EScanStatus::Refused, "crashed (signal 11)"},
        {"hang-process", EPluginScanMode::Try, EScanStatus::Refused, "did not answer within 1 s",
         true},
        {"crash-chunk", EPluginScanMode::Try, EScanStatus::Refused, "crashed (signal 11)"},
        {"bad-counts", EPluginScanMode::Try, EScanStatus::NotAPlugin,
         "not a plug-in: impossible counts"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.kind);
        // Lives for one pass of the loop, so the short limit does not reach the next library. The
        // 1000 ms here are the "1 s" in the expected reason.
        const Tovik::Tests::CScopedEnvironment limit("TOVIK_PLUGIN_SCAN_TIMEOUT_MS",
                                                     entry.hangs ? "1000" : nullptr);
        const std::string library = HostileLibrary(entry.kind);
        const SPluginScanResult result = scanner.Scan(entry.mode, "vst2", library.c_str(), "0");
        EXPECT_EQ(result.status, entry.status) << result.reason;
        EXPECT_TRUE(result.plugins.empty());
        // A NotAPlugin reason is compared in each build, since there the child survives and words
        // the answer itself.
        if (!kScannerUnderSanitizer || entry.status == EScanStatus::NotAPlugin) {
            EXPECT_EQ(result.reason, entry.reason);
        }
        const bool refused = entry.status == EScanStatus::Refused;
        std::string reason;
        // Only Refused counts as refused. A file that was cleanly found to be no plug-in is not
        // reported by IsRefused.
        EXPECT_EQ(scanner.IsRefused(library.c_str(), &reason), refused);
        if (refused) {
            EXPECT_EQ(reason, result.reason);
            const unsigned long long runs = scanner.GetRunCount();
            // Another mode and another id than in the first query, yet the same reason comes back
            // and the run counter stands still: a refusal holds for the file, not for the
            // question.
            const SPluginScanResult again = scanner.Check("vst2", library.c_str(), 7);
            EXPECT_EQ(again.status, EScanStatus::Refused);
            EXPECT_EQ(again.reason, result.reason);
            EXPECT_EQ(scanner.GetRunCount(), runs);
        }
    }

    // A shell whose list never ends is listed up to the bound.
    const SPluginScanResult endless = scanner.List("vst2", HostileLibrary("endless-shell").c_str());
    ASSERT_EQ(endless.status, EScanStatus::Done) << endless.reason;
    ASSERT_EQ(endless.plugins.size(), std::size_t(Tovik::Audio::PluginHost::kPluginScanMaxEntries));
    EXPECT_EQ(endless.plugins.back().id, 1000 + Tovik::Audio::PluginHost::kPluginScanMaxEntries);
    // Ids count up from 1001, so with a bound of 4096 the last id is 5096. The number in this name
    // is written out, so it has to follow if the bound changes.
    EXPECT_EQ(endless.plugins.back().name, "Endless 4096");
}

TEST_F(PluginScanner, KeepsAnswersUntilTheFileChanges) {
    const Tovik::Tests::CTempFolder folder;
    const std::string library = folder / "Copy.dll";
    // Works on a copy, because the test overwrites the file and changes its time.
    std::filesystem::copy_file(HostileLibrary("crash-entry"), library);
    const unsigned long long start = scanner.GetRunCount();
    EXPECT_EQ(scanner.List("vst2", library.c_str()).status, EScanStatus::Refused);
    EXPECT_EQ(scanner.List("vst2", library.c_str()).status, EScanStatus::Refused);
    // Two queries, one child: the second refusal came from the kept answer.
    EXPECT_EQ(scanner.GetRunCount(), start + 1);

    // Another library in its place: asked again, and its answer kept.
    std::filesystem::copy_file(TOVIK_TEST_VST2_GAIN, library,
                               std::filesystem::copy_options::overwrite_existing);
    // The refusal belonged to the earlier file at this path. Asking this starts no child either:
    // the count below rises by one only, for the first List.
    EXPECT_FALSE(scanner.IsRefused(library.c_str()));
    EXPECT_EQ(scanner.List("vst2", library.c_str()).status, EScanStatus::Done);
    EXPECT_EQ(scanner.List("vst2", library.c_str()).status, EScanStatus::Done);
    EXPECT_EQ(scanner.GetRunCount(), start + 2);
    // The same bytes touched: asked again.
    const auto time = std::filesystem::last_write_time(library);
    // The step is five seconds so that even a file system with coarse times shows the change. As
    // the bytes are the same, the new run proves that the time counts and not just the content.
    std::filesystem::last_write_time(library, time + std::chrono::seconds(5));
    EXPECT_EQ(scanner.List("vst2", library.c_str()).status, EScanStatus::Done);
    EXPECT_EQ(scanner.GetRunCount(), start + 3);

    // A file that does not exist is answered without starting a child, so the counter stays where
    // it was.
    const SPluginScanResult missing = scanner.List("vst2", (folder / "None.dll").c_str());
    EXPECT_EQ(missing.status, EScanStatus::NotAPlugin);
    EXPECT_EQ(scanner.GetRunCount(), start + 3);
}

// VST3 plug-ins are told apart by the class id as text, so this pairs classID with the name where
// the VST2 helper takes the number.
std::vector<std::pair<std::string, std::string>>
ScannedVst3Classes(const SPluginScanResult& result) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& plugin : result.plugins)
        entries.emplace_back(plugin.classID, plugin.name);
    return entries;
}

// The in-process reference for VST3. The raw class id goes through FUID::toString so that it has
// the same text form as the scanner's answer. As with VST2, only for modules that do not crash.
std::vector<std::pair<std::string, std::string>> InProcessVst3Classes(const char* path) {
    Tovik::Audio::VST3Host::CVST3PluginAdapter::CVST3ShellIterator iterator(path);
    std::vector<std::pair<std::string, std::string>> entries;
    for (iterator.Reset(); !iterator.IsDone(); iterator.Next())
        entries.emplace_back(Steinberg::FUID(iterator.GetClassInfo().cid).toString(),
                             iterator.GetClassInfo().name);
    return entries;
}

TEST_F(PluginScanner, ListsChecksAndTriesVst3Modules) {
    namespace Vst3 = Tovik::Testing::Vst3;
    const std::string gain = Steinberg::FUID(Vst3::kGainComponentClassId).toString();
    const std::string single = Steinberg::FUID(Vst3::kSingleClassId).toString();
    for (const char* module : {TOVIK_TEST_VST3_GAIN, TOVIK_TEST_VST3_GAIN_ONLY}) {
        SCOPED_TRACE(module);
        const SPluginScanResult listed = scanner.List("vst3", module);
        ASSERT_EQ(listed.status, EScanStatus::Done) << listed.reason;
        EXPECT_EQ(ScannedVst3Classes(listed), InProcessVst3Classes(module));
    }
    // Checks the number by itself, since the comparison above would also hold if both sides missed
    // the same class.
    EXPECT_EQ(scanner.List("vst3", TOVIK_TEST_VST3_GAIN).plugins.size(), 3u);

    // The same class id is asked of two modules, one that has it and one that lacks it. Both
    // queries end as Done and differ only in matches.
    const SPluginScanResult has = scanner.Check("vst3", TOVIK_TEST_VST3_GAIN, single);
    ASSERT_EQ(has.status, EScanStatus::Done) << has.reason;
    EXPECT_TRUE(has.matches);
    const SPluginScanResult lacks = scanner.Check("vst3", TOVIK_TEST_VST3_GAIN_ONLY, single);
    ASSERT_EQ(lacks.status, EScanStatus::Done) << lacks.reason;
    EXPECT_FALSE(lacks.matches);

    // The module offers three classes, but trying one of them reports that one alone.
    const SPluginScanResult tried = scanner.Try("vst3", TOVIK_TEST_VST3_GAIN, gain);
    ASSERT_EQ(tried.status, EScanStatus::Done) << tried.reason;
    EXPECT_EQ(ScannedVst3Classes(tried),
              (std::vector<std::pair<std::string, std::string>>{{gain, Vst3::kGainName}}));
    // No run for an identifier that is not one.
    const unsigned long long runs = scanner.GetRunCount();
    // One digit is cut off, which leaves 31. The identifier is checked before a child is started,
    // so the counter must not move.
    EXPECT_EQ(scanner.Try("vst3", TOVIK_TEST_VST3_GAIN, gain.substr(1)).status,
              EScanStatus::NotAPlugin);
    EXPECT_EQ(scanner.GetRunCount(), runs);
}

// Each hostile module is refused with its reason, or found to be no plug-in, while this process
// lives on.
TEST_F(PluginScanner, RefusesEveryHostileVst3Module) {
    using Tovik::Audio::PluginHost::EPluginScanMode;
    const std::string gain =
        Steinberg::FUID(Tovik::Testing::Vst3::kGainComponentClassId).toString();
    // Kept in a string of its own to keep the table below short; the reason field is a std::string
    // so that it can take it.
    const std::string noClass = "not a plug-in: the module gives no plug-in of the class";
    const struct {
        const char* kind;
        EPluginScanMode mode;
        EScanStatus status;
        std::string reason;
        bool hangs = false;
    } cases[] = {
        {"crash-factory", EPluginScanMode::List, EScanStatus::Refused, "crashed (signal 11)"},
        {"hang-init", EPluginScanMode::List, EScanStatus::Refused, "did not answer within 1 s",
         true},
        {"false-init", EPluginScanMode::List, EScanStatus::NotAPlugin,
         "not a plug-in: the module offers no audio class"},
        {"no-factory", EPluginScanMode::Try, EScanStatus::NotAPlugin,
         "not a plug-in: the module gives no factory"},
        {"null-factory", EPluginScanMode::List, EScanStatus::NotAPlugin,
         "not a plug-in: the module offers no audio class"},
        {"no-processor", EPluginScanMode::Try, EScanStatus::NotAPlugin, noClass},
        {"fail-initialize", EPluginScanMode::Try, EScanStatus::NotAPlugin,
         "not a plug-in: its component refuses to initialise"},
        {"bad-class-count", EPluginScanMode::List, EScanStatus::NotAPlugin,
         "not a plug-in: the module offers no audio class"},
        {"bad-bus-count", EPluginScanMode::Try, EScanStatus::NotAPlugin,
         "not a plug-in: impossible counts"},
        {"bad-param-count", EPluginScanMode::Try, EScanStatus::NotAPlugin,
         "not a plug-in: impossible counts"},
        {"crash-state", EPluginScanMode::Try, EScanStatus::Refused, "crashed (signal 11)"},
        {"hang-arrangement", EPluginScanMode::Try, EScanStatus::Refused,
         "did not answer within 1 s", true},
        {"throw-factory", EPluginScanMode::Try, EScanStatus::NotAPlugin,
         "not a plug-in: its factory failed: it threw: the test module has no factory for you"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.kind);
        const Tovik::Tests::CScopedEnvironment limit("TOVIK_PLUGIN_SCAN_TIMEOUT_MS",
                                                     entry.hangs ? "1000" : nullptr);
        const std::string module =
            std::string(TOVIK_TEST_VST3_HOSTILE_DIR) + "/" + entry.kind + ".vst3";
        // The class id goes along in List mode too, where the question is not about one class, so
        // that all cases share one call.
        const SPluginScanResult result = scanner.Scan(entry.mode, "vst3", module.c_str(), gain);
        EXPECT_EQ(result.status, entry.status) << result.reason;
        if (!kScannerUnderSanitizer || entry.status == EScanStatus::NotAPlugin) {
            EXPECT_EQ(result.reason, entry.reason);
        }
        EXPECT_EQ(scanner.IsRefused(module.c_str()), entry.status == EScanStatus::Refused);
        // The modules that do not crash or hang are refused by the adapter in this process too.
        if (!entry.hangs && std::string(entry.kind).find("crash") == std::string::npos) {
            std::unique_ptr<Tovik::Audio::Plugin::IAudioPlugin> plugin(
                Tovik::Audio::VST3Host::CVST3PluginAdapter::Create(
                    module.c_str(), Steinberg::FUID(Tovik::Testing::Vst3::kGainComponentClassId)));
            // One exception: for "bad-class-count" the listing finds no audio class, yet creating
            // the known class directly gives a plug-in. Comparing with a std::string compares the
            // text and not the addresses.
            EXPECT_EQ(plugin == nullptr, entry.kind != std::string("bad-class-count"));
        }
    }
}

// Stand-in programs that answer badly refuse the library; a missing one leaves the caller to do
// without (nothing kept).
TEST_F(PluginScanner, StandInProgramsThatAnswerBadlyGiveFailures) {
    const Tovik::Tests::CTempFolder folder;
    const std::string header = Tovik::Audio::PluginHost::kPluginScanHeader;
    // The bodies pass through two readers. A doubled backslash before n in the source reaches
    // printf as \n and becomes a line break; four of them before x5c reach the scanner as \x5c, an
    // escape it has to undo itself.
    const struct {
        const char* name;
        std::string body;
        EScanStatus status;
        const char* reason;
    } cases[] = {
        {"garbage", "echo hello; echo end", EScanStatus::Refused, "answered garbage: no header"},
        {"too much", "while :; do echo plugin 1 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa; done",
         EScanStatus::Refused, "answered too much"},
        {"nothing", "exit 0", EScanStatus::Refused, "exited (code 0) before its answer ended"},
        {"no end line", "printf '" + header + "\\nplugin 1 One\\n'", EScanStatus::Refused,
         "exited (code 0) before its answer ended"},
        {"bad escape", "printf '" + header + "\\nplugin 1 O\\\\xZZ\\nend\\n'", EScanStatus::Refused,
         "answered garbage: a malformed plug-in line"},
        {"bad identifier", "printf '" + header + "\\nplugin 1x One\\nend\\n'", EScanStatus::Refused,
         "answered garbage: a malformed plug-in line"},
        {"other exit", "printf '" + header + "\\nend\\n'; exit 3", EScanStatus::Refused,
         "exited with code 3"},
        {"signal", "kill -SEGV $$", EScanStatus::Refused, "crashed (signal 11)"},
        {"unknown lines and escapes",
         "printf '" + header + "\\nlater news\\nplugin -5 A\\\\x5cB\\\\x0aC\\nend\\n'",
         EScanStatus::Done, ""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // All cases ask about the same library, so a refusal kept from the last case would answer
        // this one without running its script.
        scanner.Forget();
        // The script is written again for each case, and the variable points the scanner to it
        // until the end of the pass.
        const Tovik::Tests::CScopedEnvironment stand("TOVIK_PLUGIN_SCANNER",
                                                     ScannerScript(folder, entry.body).c_str());
        const SPluginScanResult result = scanner.List("vst2", TOVIK_TEST_VST2_GAIN);
        EXPECT_EQ(result.status, entry.status);
        EXPECT_EQ(result.reason, entry.reason);
        if (entry.status == EScanStatus::Done) {
            // The line "later news" is skipped, not refused. The name A\x5cB\x0aC reads back as A,
            // a backslash, B, a line break and C, and the id may be negative.
            EXPECT_EQ(ScannedEntries(result), (std::vector<SScannerEntry>{{-5, "A\\B\nC"}}));
        }
    }

    scanner.Forget();
    // Nothing was ever written under this name, so the path leads to no program.
    const Tovik::Tests::CScopedEnvironment missing("TOVIK_PLUGIN_SCANNER",
                                                   (folder / "none").c_str());
    const unsigned long long runs = scanner.GetRunCount();
    const SPluginScanResult result = scanner.List("vst2", TOVIK_TEST_VST2_GAIN);
    // Unavailable says that no verdict was reached. Unlike Refused it leaves no mark on the
    // library, which the IsRefused check below confirms.
    EXPECT_EQ(result.status, EScanStatus::Unavailable);
    EXPECT_EQ(result.reason, "scanner not found");
    EXPECT_EQ(scanner.GetRunCount(), runs);
    EXPECT_FALSE(scanner.IsRefused(TOVIK_TEST_VST2_GAIN));
    // Nor does a format the program does not know.
    const Tovik::Tests::CScopedEnvironment found("TOVIK_PLUGIN_SCANNER", nullptr);
    // The program is there this time, but the unknown format is turned down before any run.
    EXPECT_EQ(scanner.List("aax", TOVIK_TEST_VST2_GAIN).status, EScanStatus::Unavailable);
    EXPECT_EQ(scanner.GetRunCount(), runs);
    EXPECT_FALSE(scanner.IsRefused(TOVIK_TEST_VST2_GAIN));
}

TEST(PluginScanFormat, EscapedTextsReadBackAndStayBounded) {
    using namespace Tovik::Audio::PluginHost;
    std::string text;
    // A plain name, one with a backslash and control characters, and one in UTF-8 with bytes above
    // 0x7f. Each must come back byte for byte.
    for (const std::string& original : {std::string("plain name"), std::string("a\\b\nc\x7f\x01"),
                                        std::string("\xc3\xa9t\xc3\xa9")}) {
        const std::string line = EscapePluginScanText(original);
        // The answer is read line by line, so a line break left in a name would split one
        // plug-in's entry in two.
        EXPECT_EQ(line.find_first_of("\n\r"), std::string::npos);
        ASSERT_TRUE(UnescapePluginScanText(line, text)) << line;
        EXPECT_EQ(text, original);
    }
    // Writing cuts a text that is too long, here 5000 characters, down to the bound. Reading, just
    // below, refuses one that is a single character over.
    EXPECT_EQ(EscapePluginScanText(std::string(5000, 'x')).size(), kPluginScanMaxText);
    EXPECT_FALSE(UnescapePluginScanText(std::string(kPluginScanMaxText + 1, 'x'), text));
    // In turn: a backslash at the end, no digits, one digit where two are needed, a letter that
    // starts no escape, and a digit that is not hexadecimal.
    for (const char* bad : {"\\", "\\x", "\\x4", "\\y41", "\\xg1"})
        EXPECT_FALSE(UnescapePluginScanText(bad, text)) << bad;

    // Identifiers: a decimal int for VST2, exactly 32 hexadecimal digits for VST3.
    const std::string digits = "54764733000000018000C0DE0000a001";
    // Each refused id breaks one rule where possible. Replacing the last digit with "g" keeps the
    // length at 32, so only the letter is at fault, while cutting or adding a digit tests the
    // length alone. For "aax" the format itself is unknown.
    const struct {
        const char* format;
        std::string id;
        bool valid;
    } ids[] = {
        {"vst2", "-5", true},          {"vst2", "12x", false},
        {"vst2", "", false},           {"vst2", digits, false},
        {"vst3", digits, true},        {"vst3", digits.substr(1), false},
        {"vst3", digits + "0", false}, {"vst3", digits.substr(1) + "g", false},
        {"vst3", "12", false},         {"aax", "12", false},
    };
    for (const auto& id : ids)
        EXPECT_EQ(IsPluginScanID(id.format, id.id), id.valid) << id.format << " " << id.id;
}

} // namespace
