// A hosted VST2 plug-in's programs in program and bank files: the published layouts written and
// read, files that break them refused before anything is applied, and saves that fail leaving
// the previous file as it was.

#include "audio/pluginhost/vst/VSTPresetFile.h"
#include "audio/pluginhost/Vst2HostedTestEffect.h"
#include "core/files/TempFolder.h"
#include "support/Mutation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace Vst2 = Tovik::Testing::Vst2;
using Tovik::Audio::VSTHost::CVSTPresetFile;

// Answers the version query with 2400, which announces VST 2.4, and everything else with 0, so a
// plug-in under test gets no time, sample rate or block size from this host.
VstIntPtr VstPresetTestHost(AEffect* /*effect*/, VstInt32 opcode, VstInt32 /*index*/,
                            VstIntPtr /*value*/, void* /*ptr*/, float /*opt*/) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The counts an adapter would have checked for the effect.
Tovik::Audio::VSTHost::SVstCheckedCounts Counts(const AEffect* effect) {
    return {effect->numParams, effect->numPrograms};
}

// Hand-made files, field by field, big-endian.
struct SPresetBytes {
    std::string bytes;

    // Writes the highest byte first, with shifts of 24, 16, 8 and 0. The value goes through
    // unsigned first, so a negative count keeps its bit pattern: -1 becomes FF FF FF FF. Like the
    // other builders it returns the object, so fields can be chained in file order.
    SPresetBytes& Int(std::int32_t value) {
        const auto raw = static_cast<std::uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>(raw >> shift));
        return *this;
    }
    // Passes the float's bit pattern to Int, so 0.5f (0x3F000000) is written as 3F 00 00 00.
    SPresetBytes& Float(float value) {
        std::uint32_t raw = 0;
        std::memcpy(&raw, &value, 4);
        return Int(static_cast<std::int32_t>(raw));
    }
    // Always adds exactly size bytes: longer text is cut, shorter text is padded with zeros. Text
    // that fills the field gets no terminator. The std::min keeps the padding length from wrapping
    // below zero when the text is longer than the field.
    SPresetBytes& Text(const std::string& text, std::size_t size) {
        bytes += text.substr(0, size);
        bytes.append(size - std::min(size, text.size()), '\0');
        return *this;
    }
    // Writes seven fields of 4 bytes, 28 in all: magic at 0, format at 8, version at 12, plug-in
    // id at 16 and count at 24. The size field at 4 stays zero, so the tests that expect these
    // files to load also expect the loader to accept a zero there.
    SPresetBytes& Header(const char* format, std::int32_t count, const char* chunk = "CcnK",
                         std::int32_t version = 1) {
        return Text(chunk, 4).Int(0).Text(format, 4).Int(version).Int(0x41424344).Int(1).Int(count);
    }
    // Takes the count from the values given, so it matches the data. Two values make 28 + 28 + 2 *
    // 4 = 64 bytes, with the name at 28 and the values from 56.
    SPresetBytes& Program(const std::string& name, const std::vector<float>& values) {
        Header("FxCk", static_cast<std::int32_t>(values.size())).Text(name, 28);
        for (float value : values)
            Float(value);
        return *this;
    }
    // Writes only the 28-byte header and 128 zero bytes, 156 in all. The count is just a claim;
    // the caller appends the program records, or leaves some out to make a broken bank.
    SPresetBytes& Bank(std::int32_t programs) { return Header("FxBk", programs).Text("", 128); }
};

// Reads what SPresetBytes::Int writes. The cast to unsigned char stops bytes from 0x80 up from
// sign-extending over the higher ones, and at() throws when the offset runs past the end.
std::int32_t PresetIntAt(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
    return static_cast<std::int32_t>(value);
}

float PresetFloatAt(const std::string& bytes, std::size_t offset) {
    const auto raw = static_cast<std::uint32_t>(PresetIntAt(bytes, offset));
    float value = 0.0f;
    std::memcpy(&value, &raw, 4);
    return value;
}

// A file that can't be opened gives an empty string, so a comparison with the expected bytes fails
// instead of passing unnoticed.
std::string ReadPresetTestFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content. The temporary stream is closed at the end of the statement, so the
// file is complete before a test loads it.
void WritePresetTestFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The calls that change the plug-in: what a refused file must not make.
bool PresetLogChangesPlugin(const std::vector<Vst2::SCall>& log) {
    // Parameter changes are logged under an opcode of their own beside the dispatcher's, so one
    // scan covers both. Queries such as effGetProgramName don't count as changes.
    for (const Vst2::SCall& call : log)
        if (call.opcode == Vst2::kCallSetParameter || call.opcode == effSetProgram ||
            call.opcode == effSetProgramName || call.opcode == effSetChunk)
            return true;
    return false;
}

class VSTPresetFile : public ::testing::Test {
protected:
    // The members are built before this body runs, so whatever opening the plug-in and making
    // gainFile put in the log is dropped, and each test sees only its own calls.
    VSTPresetFile() { gain.TakeLog(); }

    bool LoadBytes(CVSTPresetFile& file, const std::string& bytes) {
        return file.LoadFromMemory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                   bytes.size());
    }
    float Parameter(AEffect* effect, int index) { return effect->getParameter(effect, index); }
    std::string ProgramName(Vst2::CHostedTestEffect& plugin) {
        char name[96] = {};
        plugin.Dispatch(effGetProgramName, 0, 0, name);
        return name;
    }

    Tovik::Tests::CTempHome home;
    Vst2::CHostedTestEffect gain{TOVIK_TEST_VST2_GAIN, &VstPresetTestHost};
    // Must stay declared after gain, whose effect pointer and counts it takes. Destruction runs in
    // reverse, so it also goes before the effect is closed.
    CVSTPresetFile gainFile{gain.effect, Counts(gain.effect)};
};

// Only the lower-case .fxb gives a bank, 156 + 3 * 64 = 348 bytes. Upper case, .fxp and no
// extension at all give the current program alone, 28 + 28 + 2 * 4 = 64 bytes.
TEST_F(VSTPresetFile, SavesABankOnlyForTheExactExtension) {
    struct SCase {
        const char* name;
        std::size_t size;
        const char* format;
    };
    // The gain plug-in: 3 programs of 2 parameters.
    const SCase cases[] = {{"a.fxb", 156 + 3 * 64, "FxBk"},
                           {"b.FXB", 64, "FxCk"},
                           {"c.fxp", 64, "FxCk"},
                           {"d", 64, "FxCk"}};
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(gainFile.Save((home / test.name).c_str()));
        const std::string bytes = ReadPresetTestFile(home / test.name);
        // Asserted rather than expected, because the offsets read below need a file of full
        // length.
        ASSERT_EQ(bytes.size(), test.size);
        EXPECT_EQ(bytes.substr(0, 4), "CcnK");
        EXPECT_EQ(bytes.substr(8, 4), test.format);
        EXPECT_EQ(PresetIntAt(bytes, 12), 1);
        EXPECT_EQ(PresetIntAt(bytes, 16), Vst2::kGainId);
    }
    EXPECT_EQ(std::string(gainFile.GetFileFilter()), "*.fxp;*.fxb");
    EXPECT_EQ(std::string(gainFile.GetDefaultFolder()), home / "home/Documents");
}

TEST_F(VSTPresetFile, BankRoundTripEndsOnTheCurrentProgramWithItsValuesFromTheFile) {
    AEffect* effect = gain.effect;
    // The program is chosen before the value is set, so 0.875 belongs to program 1 and not to the
    // one the plug-in started on.
    gain.Dispatch(effSetProgram, 0, 1);
    effect->setParameter(effect, 0, 0.875f);
    const std::string path = home / "bank.fxb";
    ASSERT_TRUE(gainFile.Save(path.c_str()));
    const std::string bytes = ReadPresetTestFile(path);
    ASSERT_EQ(bytes.size(), 348u);
    // Program 1's record holds what it had before the others were visited.
    EXPECT_EQ(bytes.substr(156 + 64 + 28, 6), std::string("Quiet\0", 6));
    EXPECT_FLOAT_EQ(PresetFloatAt(bytes, 156 + 64 + 56), 0.875f);
    EXPECT_FLOAT_EQ(PresetFloatAt(bytes, 156 + 2 * 64 + 56), 1.0f);
    // Writing a bank visits the other programs too, so the save has to return to program 1 with
    // its value unchanged.
    EXPECT_EQ(gain.Dispatch(effGetProgram), 1);
    EXPECT_FLOAT_EQ(Parameter(effect, 0), 0.875f);

    // Everything changed, and another program current: the file puts each program back.
    for (int program = 0; program < 3; ++program) {
        gain.Dispatch(effSetProgram, 0, program);
        effect->setParameter(effect, 0, 0.0625f);
    }
    gain.Dispatch(effSetProgram, 0, 1);
    // Empties the log, so that the one taken after the load holds nothing but the load's own
    // calls.
    gain.TakeLog();
    ASSERT_TRUE(gainFile.Load(path.c_str()));
    const std::vector<Vst2::SCall> log = gain.TakeLog();
    // Needed before log.back() below, which is undefined on an empty log.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(gain.Dispatch(effGetProgram), 1);
    EXPECT_FLOAT_EQ(Parameter(effect, 0), 0.875f);
    // The last program set is the current one, and its values come after it.
    int lastSet = -1;
    for (const Vst2::SCall& call : log)
        if (call.opcode == effSetProgram)
            lastSet = static_cast<int>(call.value);
    EXPECT_EQ(lastSet, 1);
    // If a program change came last, the plug-in could end on values other than those the file
    // holds for the current program.
    EXPECT_EQ(log.back().opcode, Vst2::kCallSetParameter);
    // Programs 0 and 2 were not edited before the save, so 0.5 and 1.0 are the values they started
    // with; 0.875 is the one set above. None of them can be left over from the 0.0625 written to
    // every program.
    const float expected[] = {0.5f, 0.875f, 1.0f};
    for (int program = 0; program < 3; ++program) {
        gain.Dispatch(effSetProgram, 0, program);
        EXPECT_FLOAT_EQ(Parameter(effect, 0), expected[program]) << program;
    }
}

TEST_F(VSTPresetFile, LongNameIsCutTo27CharactersAndAZero) {
    const std::string name(30, 'n');
    gain.Dispatch(effSetProgramName, 0, 0, const_cast<char*>(name.c_str()));
    const std::string path = home / "long.fxp";
    ASSERT_TRUE(gainFile.Save(path.c_str()));
    const std::string bytes = ReadPresetTestFile(path);
    // The name field is the 28 bytes from offset 28. Of the 30 characters 27 are kept, so the last
    // byte is still a terminator.
    EXPECT_EQ(bytes.substr(28, 28), std::string(27, 'n') + '\0');
}

// Files that break the layout are refused before the plug-in sees any of them.
TEST_F(VSTPresetFile, RefusesBrokenFilesWithoutTouchingThePlugin) {
    const std::string program = SPresetBytes().Program("P", {0.1f, 0.2f}).bytes;
    const std::string header = SPresetBytes().Header("FxCk", 2).bytes;
    // Always writes two records of two values, whatever the counts claim. So bank(3, 2, ...)
    // promises a record that isn't there, and bank(2, 1, ...) has a second record whose count
    // disagrees with the first.
    auto bank = [](std::int32_t programs, std::int32_t secondParams, const char* secondMagic) {
        SPresetBytes made;
        made.Bank(programs).Program("A", {0.1f, 0.2f});
        made.Header(secondMagic, secondParams).Text("B", 28);
        for (std::int32_t i = 0; i < 2; ++i)
            made.Float(0.3f);
        return made.bytes;
    };
    // The claimed chunk size and the bytes really written are set apart: opaque("FPCh", 6, 5)
    // promises one byte more than follows. The name field is 28 bytes for a program and 128 for a
    // bank.
    auto opaque = [](const char* format, std::int32_t chunkSize, std::size_t bytes) {
        SPresetBytes made;
        made.Header(format, 0).Text("", std::strcmp(format, "FPCh") == 0 ? 28 : 128);
        made.Int(chunkSize).Text("chunk", bytes);
        return made.bytes;
    };
    struct SCase {
        const char* what;
        std::string bytes;
    };
    // Each case breaks one rule. The count 0x7FFFFFFF times 4 bytes no longer fits 32 bits, and
    // neither does that chunk size plus the 60 bytes before it in a signed sum, so length checks
    // need wider arithmetic. The cut to 58 bytes leaves two of the four size bytes, and the cut
    // record ends at 280 of 284 bytes, inside its last value.
    const SCase cases[] = {
        {"27 bytes", program.substr(0, 27)},
        {"the 28-byte header alone", header.substr(0, 28)},
        {"format version 2", SPresetBytes().Header("FxCk", 0, "CcnK", 2).Text("P", 28).bytes},
        {"another chunk magic", SPresetBytes().Header("FxCk", 0, "RIFF").Text("P", 28).bytes},
        {"another format", SPresetBytes().Header("FxZz", 0).Text("P", 28).bytes},
        {"a value cut off", program.substr(0, program.size() - 1)},
        {"negative value count", SPresetBytes().Header("FxCk", -1).Text("P", 28).bytes},
        {"value count overflowing", SPresetBytes().Header("FxCk", 0x7FFFFFFF).Text("P", 28).bytes},
        {"program chunk past the end", opaque("FPCh", 6, 5)},
        {"program chunk of negative size", opaque("FPCh", -1, 5)},
        {"program chunk size overflowing", opaque("FPCh", 0x7FFFFFFF, 5)},
        {"program chunk size missing", opaque("FPCh", 0, 0).substr(0, 58)},
        {"bank chunk past the end", opaque("FBCh", 100, 5)},
        {"bank chunk of negative size", opaque("FBCh", -5, 5)},
        {"negative program count", SPresetBytes().Bank(-1).bytes},
        {"bank without its first record", SPresetBytes().Bank(1).bytes},
        {"bank record cut off", bank(2, 2, "FxCk").substr(0, 156 + 64 + 60)},
        {"bank with fewer records than counted", bank(3, 2, "FxCk")},
        {"bank records of different lengths", bank(2, 1, "FxCk")},
        {"bank record of another format", bank(2, 2, "FPCh")},
        {"bank of negative value counts",
         SPresetBytes().Bank(1).Header("FxCk", -1).bytes + std::string(28, '\0')},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_FALSE(LoadBytes(gainFile, test.bytes));
        // Taking the log here also empties it, so a call made for one case can't be blamed on the
        // next.
        EXPECT_FALSE(PresetLogChangesPlugin(gain.TakeLog()));
    }
    // The same makings, whole, are taken.
    EXPECT_TRUE(LoadBytes(gainFile, program));
    // Two records for a plug-in of three programs: a bank with fewer programs than the plug-in is
    // still accepted.
    EXPECT_TRUE(LoadBytes(gainFile, bank(2, 2, "FxCk")));
    EXPECT_TRUE(LoadBytes(gainFile, opaque("FPCh", 5, 5)));
    // A bank chunk of size zero with nothing after it is whole, and so is accepted.
    EXPECT_TRUE(LoadBytes(gainFile, opaque("FBCh", 0, 0)));
    // The synth takes chunks; its files are refused just as early.
    Vst2::CHostedTestEffect synth(TOVIK_TEST_VST2_SYNTH, &VstPresetTestHost);
    CVSTPresetFile synthFile(synth.effect, Counts(synth.effect));
    synth.TakeLog();
    EXPECT_FALSE(LoadBytes(synthFile, opaque("FPCh", 6, 5)));
    EXPECT_FALSE(PresetLogChangesPlugin(synth.TakeLog()));
}

TEST_F(VSTPresetFile, AcceptsReversedMagicsAndAppliesNoMoreThanThePluginHas) {
    // A name filling its field, no terminator; values and programs beyond the plug-in's counts.
    const std::string name(28, 'x');
    SPresetBytes reversed;
    // Only the two magics are reversed; the numbers stay big-endian. The count of 4 is twice what
    // the gain plug-in has.
    reversed.Header("kCxF", 4, "KncC").Text(name, 28);
    for (float value : {0.1f, 0.2f, 0.3f, 0.4f})
        reversed.Float(value);
    ASSERT_TRUE(LoadBytes(gainFile, reversed.bytes));
    std::vector<Vst2::SCall> log = gain.TakeLog();
    std::vector<int> indexes;
    for (const Vst2::SCall& call : log) {
        if (call.opcode == effSetProgramName) {
            // The field has no zero at its end, so the name must stop at 28 characters by the
            // field's length and not run on into the values.
            EXPECT_EQ(call.text, name);
        }
        if (call.opcode == Vst2::kCallSetParameter)
            indexes.push_back(call.index);
    }
    // Of the four values in the file only the first two are applied, once each and in order.
    EXPECT_EQ(indexes, (std::vector<int>{0, 1}));

    SPresetBytes bank;
    bank.Bank(5);
    for (int i = 0; i < 5; ++i)
        bank.Program("P" + std::to_string(i), {0.5f, 0.5f});
    ASSERT_TRUE(LoadBytes(gainFile, bank.bytes));
    for (const Vst2::SCall& call : gain.TakeLog())
        if (call.opcode == effSetProgram) {
            // With five records and three programs, the indexes 3 and 4 must never reach the
            // plug-in.
            EXPECT_GE(call.value, 0);
            EXPECT_LT(call.value, 3);
        }
}

TEST_F(VSTPresetFile, OpaqueChunksRoundTripAndAFailedSaveKeepsTheOldFile) {
    Vst2::CHostedTestEffect synth(TOVIK_TEST_VST2_SYNTH, &VstPresetTestHost);
    CVSTPresetFile synthFile(synth.effect, Counts(synth.effect));
    AEffect* effect = synth.effect;
    effect->setParameter(effect, 0, 0.5f);
    const std::string program = home / "synth.fxp";
    const std::string bank = home / "synth.fxb";
    ASSERT_TRUE(synthFile.Save(program.c_str()));
    ASSERT_TRUE(synthFile.Save(bank.c_str()));
    const std::string programBytes = ReadPresetTestFile(program);
    const std::string programChunk = "volume=0.5;tone=0.5";
    EXPECT_EQ(programBytes.substr(8, 4), "FPCh");
    EXPECT_EQ(programBytes.substr(28, 5), std::string("Soft\0", 5));
    // The chunk size follows the 28-byte header and the 28-byte name, at 56. It is 19 here, and
    // the data runs from 60 to the end of the file.
    EXPECT_EQ(PresetIntAt(programBytes, 56), static_cast<std::int32_t>(programChunk.size()));
    EXPECT_EQ(programBytes.substr(60), programChunk);
    const std::string bankBytes = ReadPresetTestFile(bank);
    EXPECT_EQ(bankBytes.substr(8, 4), "FBCh");
    // A bank has 128 bytes between header and size, so its chunk starts at 28 + 128 + 4 = 160.
    EXPECT_EQ(bankBytes.substr(160), "program=0;volume=0.5;tone=0.5");

    // Refused chunks: null with a size, negative, beyond what a file may hold.
    for (VstIntPtr refusal : {VstIntPtr{7}, VstIntPtr{-1}, (VstIntPtr{1} << 28) + 1}) {
        SCOPED_TRACE(refusal);
        // Both files hold good bytes from the saves above, so a save that opened its target before
        // checking the chunk would show as a changed or emptied file.
        synth.Control(Vst2::kControlRefuseChunk, 0, refusal);
        EXPECT_FALSE(synthFile.Save(program.c_str()));
        EXPECT_FALSE(synthFile.Save(bank.c_str()));
        EXPECT_EQ(ReadPresetTestFile(program), programBytes);
        EXPECT_EQ(ReadPresetTestFile(bank), bankBytes);
    }
    // A save that fails must also remove its temporary file, not only spare the target.
    for (const auto& entry : std::filesystem::directory_iterator(home.Path()))
        EXPECT_EQ(entry.path().string().find(".saving"), std::string::npos) << "left behind";
    synth.Control(Vst2::kControlRefuseChunk, 0, 0);

    // Moves the value away from the saved one, so 0.5 after the load can only come from the file.
    effect->setParameter(effect, 0, 0.125f);
    synth.TakeLog();
    ASSERT_TRUE(synthFile.Load(program.c_str()));
    EXPECT_FLOAT_EQ(Parameter(effect, 0), 0.5f);
    // Another plug-in's opaque program is handed over as it stands.
    std::string foreign = programBytes;
    // Offset 16 is the first byte of the plug-in id, so the file now names another plug-in while
    // its chunk is unchanged.
    foreign[16] = 'Z';
    WritePresetTestFile(home / "foreign.fxp", foreign);
    synth.TakeLog();
    ASSERT_TRUE(synthFile.Load((home / "foreign.fxp").c_str()));
    bool setChunk = false;
    for (const Vst2::SCall& call : synth.TakeLog())
        setChunk = setChunk ||
                   (call.opcode == effSetChunk && call.index == 1 && call.text == programChunk);
    // Index 1 marks the chunk as a single program rather than a bank, and the text must arrive
    // byte for byte.
    EXPECT_TRUE(setChunk);
}

TEST_F(VSTPresetFile, LoadRefusesMissingEmptyAndOversizedFiles) {
    const std::string empty = home / "empty.fxp";
    WritePresetTestFile(empty, "");
    const std::string huge = home / "huge.fxb";
    WritePresetTestFile(huge, SPresetBytes().Bank(0).bytes);
    // The 156-byte bank of no programs loads, so the refusal after resizing can only be due to the
    // length.
    EXPECT_TRUE(gainFile.Load(huge.c_str()));
    // Sparse: as long as the largest file taken and one byte more, read for nothing.
    std::filesystem::resize_file(huge, CVSTPresetFile::kMaxFileSize + 1);
    // The last path is the folder itself, which must be refused as well and not read as a file.
    for (const std::string& path : {home / "missing.fxp", empty, huge, home.Path()})
        EXPECT_FALSE(gainFile.Load(path.c_str())) << path;
}

// Damaged copies of good files: every load answers, nothing is read past the bytes (the address
// sanitizer watches), and the plug-in sees no index beyond its counts.
TEST_F(VSTPresetFile, MutatedFilesStayInsideTheirBytesAndThePluginsCounts) {
    Vst2::CHostedTestEffect synth(TOVIK_TEST_VST2_SYNTH, &VstPresetTestHost);
    CVSTPresetFile synthFile(synth.effect, Counts(synth.effect));
    std::vector<std::string> originals;
    for (const char* name : {"g.fxp", "g.fxb"}) {
        ASSERT_TRUE(gainFile.Save((home / name).c_str()));
        originals.push_back(ReadPresetTestFile(home / name));
    }
    for (const char* name : {"s.fxp", "s.fxb"}) {
        ASSERT_TRUE(synthFile.Save((home / name).c_str()));
        originals.push_back(ReadPresetTestFile(home / name));
    }
    Tovik::Testing::CMutator mutator;
    std::size_t next = 0;
    for (Tovik::Testing::CFuzzBudget budget(1500, std::chrono::milliseconds(1000));
         budget.Next();) {
        // Takes the four originals in turn, so program, bank and both opaque layouts all get
        // damaged.
        const std::string damaged =
            mutator.MutateRepeatedly(originals[next++ % originals.size()], 3);
        // An exact-size copy, so that the sanitizer sees any read past the end.
        const std::vector<unsigned char> exact(damaged.begin(), damaged.end());
        // An empty file is passed as a null pointer with size zero, so the loader must check the
        // size before it reads.
        const unsigned char* data = exact.empty() ? nullptr : exact.data();
        // The results are ignored because a damaged copy may still be valid. Both plug-ins get
        // each copy, so the gain plug-in also meets opaque files and the synth meets plain values.
        gainFile.LoadFromMemory(data, exact.size());
        synthFile.LoadFromMemory(data, exact.size());
        // Emptying both logs on each round ties a bad index to the copy that caused it.
        for (Vst2::CHostedTestEffect* plugin : {&gain, &synth})
            for (const Vst2::SCall& call : plugin->TakeLog()) {
                if (call.opcode == Vst2::kCallSetParameter) {
                    ASSERT_TRUE(call.index >= 0 && call.index < plugin->effect->numParams);
                }
                if (call.opcode == effSetProgram) {
                    ASSERT_TRUE(call.value >= 0 && call.value < plugin->effect->numPrograms);
                }
            }
    }
}

} // namespace
