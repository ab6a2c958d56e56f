// The reader against every container and encoding it supports, walked from libsndfile's own lists
// of major formats and subtypes (not a hand list), and against the inputs that those lists do not
// show: joined Ogg streams, a FLAC behind an ID3v2 tag, ADPCM and FLAC files cut short, blocked
// stereo 8SVX and sox's Wave64 to a pipe. Each row checks the frames read against sox's; an input
// read less than whole is refused or warned with frames and time.

#include "tovik-host/AudioFile.h"
#include "tovik-host/HostError.h"

#include "HostRun.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace HostRun;
using Tovik::Host::CAudioFileReader;
using Tovik::Host::CHostError;

class InputTable : public TovikHostTest {
protected:
    // The frames sox reads from a file of so many channels; -1 when sox does not read it.
    std::int64_t SoxFrames(const std::string& path, int channels) const {
        const std::string raw = PathOf("sox.raw");
        const int status = std::system(
            ("sox " + Quoted(path) + " -t s32 " + Quoted(raw) + " 2>/dev/null").c_str());
        if (!fs::exists(raw))
            return -1;
        const auto bytes = static_cast<std::int64_t>(fs::file_size(raw));
        fs::remove(raw);
        // sox writes what it decoded before it stopped at damage or a cut.
        return bytes == 0 && status != 0 ? -1 : bytes / 4 / channels;
    }

    // The frames mpg123 decodes from a stereo MP3 (without the encoder's gaps, as it reads one
    // by default); -1 when it reads none.
    std::int64_t Mpg123Frames(const std::string& path) const {
        const std::string raw = PathOf("mpg123.raw");
        const int status = std::system(
            ("mpg123 -q -s " + Quoted(path) + " > " + Quoted(raw) + " 2>/dev/null").c_str());
        const auto bytes = fs::exists(raw) ? static_cast<std::int64_t>(fs::file_size(raw)) : 0;
        fs::remove(raw);
        return status != 0 || bytes == 0 ? -1 : bytes / 4;
    }

    void Shell(const std::string& command) const {
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // The product on an input, by its name or piped into standard input, with a FLAC output.
    SRun ProcessInput(const std::string& input, bool piped) const {
        return piped ? Host({"process", "-", PathOf("out.flac")}, false,
                            "cat " + Quoted(PathOf(input)) + " |")
                     : Host({"process", PathOf(input), PathOf("out.flac")});
    }

    // An MP3 that libsndfile writes, stereo at 44.1 kHz: loud noise, then a quiet tone, so that the
    // first frames are the largest and a decoder's estimate of the length from them falls far
    // short (it stops a few frames in).
    void WriteMp3(const std::string& name, double seconds, bool variable) const {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        SNDFILE* file = sf_open(PathOf(name).c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        int mode = variable ? SF_BITRATE_MODE_VARIABLE : SF_BITRATE_MODE_CONSTANT;
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
        const auto frames = static_cast<std::int64_t>(seconds * info.samplerate);
        std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
        std::uint32_t noise = 1;
        for (std::int64_t i = 0; i < frames; ++i) {
            for (int c = 0; c < 2; ++c) {
                noise = noise * 1103515245u + 12345u;
                const bool loud = i < 4000;
                samples[static_cast<std::size_t>(i * 2 + c)] =
                    (loud ? 0.5f : 0.0f) *
                        (static_cast<float>((noise >> 8) & 0xFFFF) / 32768.0f - 1.0f) +
                    (loud ? 0.2f : 0.01f) * Sample(i, c);
            }
        }
        ASSERT_EQ(sf_writef_float(file, samples.data(), frames), frames);
        sf_close(file);
    }

    // What the reader makes of a file, as the run reads it.
    struct SRead {
        std::int64_t frames = 0;
        std::int64_t length = 0; // as the reader tells it before the read
        std::int64_t missing = 0;
        bool cut = false;
        std::string refusal;
        float peak = 0.0f;
        std::uint64_t unclaimed = 0;
        std::size_t warnings = 0; // of what the input held inside
    };
    // What the reader makes of an input by its name and through a named pipe (copied whole
    // first, as standard input through a pipe is), each given to check.
    void ReadNamedAndPiped(const std::string& input,
                           const std::function<void(const SRead&)>& check) const {
        const std::string fifo = PathOf("fifo");
        if (!fs::exists(fifo)) {
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        }
        for (const bool piped : {false, true}) {
            SCOPED_TRACE(input + (piped ? " piped" : ""));
            if (piped)
                Shell("cat " + Quoted(PathOf(input)) + " > " + Quoted(fifo) + " &");
            check(ReadAll(piped ? fifo : PathOf(input)));
        }
    }

    static SRead ReadAll(const std::string& path) {
        SRead result;
        try {
            CAudioFileReader reader(path);
            result.length = reader.Format().frames;
            const int channels = reader.Format().channels;
            std::vector<float> block(4096 * static_cast<std::size_t>(channels));
            while (const int read = reader.Read(block.data(), 4096)) {
                for (int i = 0; i < read * channels; ++i)
                    result.peak = std::max(result.peak, std::abs(block[i]));
            }
            result.frames = reader.FramesRead();
            result.missing = reader.MissingFrames();
            result.cut = reader.CutInFrame();
            result.unclaimed = reader.UnclaimedBytes();
            result.warnings = reader.Warnings().size();
        } catch (const CHostError& error) {
            result.refusal = error.what();
        }
        return result;
    }
};

// Every (major format, subtype) that libsndfile writes, mono at 8 kHz, reads whole without a
// warning and as many frames as sox reads (where sox reads the file at all: else as many as were
// written). An encoding of fixed sample bytes reads exactly; a block codec within a block, for
// readers differ in the padding of the last block.
TEST_F(InputTable, EveryFormatTheReaderListsReadsAsSoxReadsIt) {
    constexpr std::int64_t kFrames = 4000;
    constexpr std::int64_t kBlock = 512;
    int majors = 0, subtypes = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &majors, sizeof majors);
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &subtypes, sizeof subtypes);
    ASSERT_GT(majors, 10);
    ASSERT_GT(subtypes, 10);
    int rows = 0;
    for (int m = 0; m < majors; ++m) {
        SF_FORMAT_INFO major{};
        major.format = m;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &major, sizeof major);
        for (int s = 0; s < subtypes; ++s) {
            SF_FORMAT_INFO subtype{};
            subtype.format = s;
            sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &subtype, sizeof subtype);
            SF_INFO info{};
            info.samplerate = 8000;
            info.channels = 1;
            info.format = major.format | subtype.format;
            // Headerless audio tells no reader its format, and SD2 keeps it in a resource fork
            // beside the file, which no reader of one stream sees.
            if (!sf_format_check(&info) || major.format == SF_FORMAT_RAW ||
                major.format == SF_FORMAT_SD2)
                continue;
            const std::string name =
                "walk-" + std::to_string(m) + "-" + std::to_string(s) + "." + major.extension;
            SCOPED_TRACE(std::string(major.name) + ", " + subtype.name + ": " + name);
            SNDFILE* file = sf_open(PathOf(name).c_str(), SFM_WRITE, &info);
            if (!file)
                continue; // a codec that the library lists but was built without
            std::vector<float> samples(kFrames);
            for (std::int64_t i = 0; i < kFrames; ++i)
                samples[i] = 0.5f * Sample(i, 0);
            const sf_count_t written = sf_writef_float(file, samples.data(), kFrames);
            sf_close(file);
            // Some pairs pass the library's check and then write nothing (DWVW in AIFF).
            if (written != kFrames) {
                fs::remove(PathOf(name));
                continue;
            }
            ++rows;
            const SRead read = ReadAll(PathOf(name));
            ASSERT_EQ(read.refusal, "");
            EXPECT_EQ(read.missing, 0);
            EXPECT_FALSE(read.cut);
            const std::int64_t sox = SoxFrames(PathOf(name), 1);
            const std::int64_t expected = sox >= 0 ? sox : kFrames;
            const bool fixedBytes = Tovik::Host::WholeNumberBits(info.format) > 0 ||
                                    (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT ||
                                    (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE;
            if (fixedBytes && major.format != SF_FORMAT_FLAC) {
                EXPECT_EQ(read.frames, expected) << "sox: " << sox;
            } else {
                EXPECT_NEAR(read.frames, expected, kBlock) << "sox: " << sox;
            }
            fs::remove(PathOf(name));
        }
    }
    EXPECT_GT(rows, 50);
}

// Through the product, the inputs whose whole the decoder alone would not read, each with what
// the run says and the frames it keeps against sox's: a joined Ogg file (its first link empty
// too) reads every link; a FLAC behind an ID3v2 tag is checked for damage as one without; one of
// open length cut inside its last frame, and ADPCM and GSM WAVs cut short, are warned with
// frames and time; stereo 8SVX (its channels one after the other) is refused; sox's Wave64 to a
// pipe reads its audio without the headers around it.
TEST_F(InputTable, WhatTheDecoderAloneWouldCutOrScrambleIsReadWholeOrTold) {
    const std::string synth = "sox -R -n -r 48000 -c 2 ";
    Shell(synth + Quoted(PathOf("first.ogg")) + " synth 2 pinknoise gain -6");
    Shell(synth + Quoted(PathOf("second.ogg")) + " synth 0.5 sine 660 gain -6");
    Shell(synth + Quoted(PathOf("empty.ogg")) + " trim 0 0");
    Shell("cat " + Quoted(PathOf("first.ogg")) + " " + Quoted(PathOf("second.ogg")) + " > " +
          Quoted(PathOf("joined.ogg")));
    Shell("cat " + Quoted(PathOf("empty.ogg")) + " " + Quoted(PathOf("second.ogg")) + " > " +
          Quoted(PathOf("empty-first.ogg")));
    const std::int64_t joined =
        SoxFrames(PathOf("first.ogg"), 2) + SoxFrames(PathOf("second.ogg"), 2);
    ASSERT_EQ(joined, 120000);

    // A tag of a kilobyte before the stream, as taggers write it (size in 7-bit bytes).
    const std::string tag =
        std::string("ID3\x04\x00\x00\x00\x00\x08\x00", 10) + std::string(1024, '\0');
    Shell(synth + "-b 16 " + Quoted(PathOf("plain.flac")) + " synth 1 pinknoise gain -6");
    const std::string flac = Bytes(PathOf("plain.flac"));
    WriteText("tagged.flac", tag + flac);
    std::string damaged = flac;
    for (std::size_t i = damaged.size() / 3; i < damaged.size() / 3 + 64; ++i)
        damaged[i] = static_cast<char>(0x55);
    WriteText("tagged-damaged.flac", tag + damaged);
    // Written to a pipe, a FLAC promises no length.
    Shell(synth + "-b 16 -t flac - synth 1 pinknoise gain -6 | cat > " +
          Quoted(PathOf("open.flac")));
    const std::string open = Bytes(PathOf("open.flac"));
    WriteText("open-cut.flac", open.substr(0, open.size() * 3 / 4));

    for (const char* encoding : {"ima-adpcm", "ms-adpcm", "gsm-full-rate"}) {
        const std::string name = std::string("cut-") + encoding + ".wav";
        Shell("sox -R -n -r 8000 -c 1 -e " + std::string(encoding) + " " + Quoted(PathOf(name)) +
              " synth 0.5 sine 440 gain -6");
        const std::string bytes = Bytes(PathOf(name));
        WriteText(name, bytes.substr(0, bytes.size() * 3 / 4));
    }
    Shell(synth + Quoted(PathOf("blocked.8svx")) + " synth 0.1 sine 440 sine 660");
    Shell(synth + "-b 16 -t w64 - synth 0.1 sine 440 gain -6 | cat > " +
          Quoted(PathOf("piped.w64")));
    Shell(synth + "-b 16 " + Quoted(PathOf("reference.wav")) + " synth 0.1 sine 440 gain -6");

    struct SRow {
        std::string input;
        int status;
        std::string says;
        std::int64_t frames;   // the output's, from sox's count; 0: no output
        std::int64_t near = 0; // how far it may be from them (block codecs)
    };
    const std::string cutShort = " is cut short: its header promises 4000 frames";
    const std::vector<SRow> rows = {
        {"joined.ogg", 0, "120000 frames", joined},
        {"empty-first.ogg", 0, "24000 frames", SoxFrames(PathOf("second.ogg"), 2)},
        {"tagged.flac", 0, "48000 frames", SoxFrames(PathOf("tagged.flac"), 2)},
        {"tagged-damaged.flac", 3, " is damaged: its FLAC stream lost sync ", 0},
        {"open-cut.flac", 0, " is cut short: it ends inside a frame, after frame ",
         SoxFrames(PathOf("open-cut.flac"), 2)},
        {"cut-ima-adpcm.wav", 0, cutShort, SoxFrames(PathOf("cut-ima-adpcm.wav"), 1), 512},
        {"cut-ms-adpcm.wav", 0, cutShort, SoxFrames(PathOf("cut-ms-adpcm.wav"), 1), 512},
        {"cut-gsm-full-rate.wav", 0, cutShort, SoxFrames(PathOf("cut-gsm-full-rate.wav"), 1), 512},
        {"blocked.8svx", 3, " is a stereo 8SVX file: it holds its left channel whole", 0},
        {"piped.w64", 0, "4800 frames", SoxFrames(PathOf("reference.wav"), 2)},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.input);
        const SRun run = Host({"process", PathOf(row.input), PathOf("out.wav")});
        EXPECT_EQ(run.status, row.status) << run.output;
        EXPECT_NE(run.output.find(row.says), std::string::npos) << run.output;
        EXPECT_EQ(fs::exists(PathOf("out.wav")), row.frames > 0);
        if (row.frames > 0) {
            EXPECT_NEAR(ReadAudio(PathOf("out.wav")).info.frames, row.frames, row.near);
            // Time goes with the frames of every warning.
            if (run.output.find("warning") != std::string::npos) {
                EXPECT_NE(run.output.find(" s)"), std::string::npos) << run.output;
            }
        }
        fs::remove(PathOf("out.wav"));
    }
    // The audio of the Wave64 from a pipe is sox's, with no header bytes read as samples.
    ASSERT_EQ(Host({"process", PathOf("piped.w64"), PathOf("out.wav")}).status, 0);
    EXPECT_EQ(ReadAudio(PathOf("out.wav")).samples, ReadAudio(PathOf("reference.wav")).samples);
}

// An .aiff output is plain AIFF (whole numbers or floats) whatever the input's encoding: what
// would be an AIFC form of companded, ADPCM, GSM or unsigned 8-bit samples becomes whole numbers
// as wide as the input's samples, which sox reads.
TEST_F(InputTable, AnAIFFOutputIsAFormItsReadersTake) {
    int subtypes = 0;
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &subtypes, sizeof subtypes);
    for (int s = 0; s < subtypes; ++s) {
        SF_FORMAT_INFO subtype{};
        subtype.format = s;
        sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &subtype, sizeof subtype);
        SCOPED_TRACE(subtype.name);
        const int chosen = Tovik::Host::ChooseOutputFormat(
            "out.aiff", {8000, 1, SF_FORMAT_WAV | subtype.format, 100});
        EXPECT_EQ(chosen & SF_FORMAT_TYPEMASK, SF_FORMAT_AIFF);
        const int encoding = chosen & SF_FORMAT_SUBMASK;
        EXPECT_TRUE(encoding == SF_FORMAT_PCM_S8 || encoding == SF_FORMAT_PCM_16 ||
                    encoding == SF_FORMAT_PCM_24 || encoding == SF_FORMAT_PCM_32 ||
                    encoding == SF_FORMAT_FLOAT)
            << std::hex << encoding;
    }
    struct SRow {
        const char* encoding; // sox's
        const char* bits;
        int expected;
    };
    const SRow rows[] = {{"u-law", "8", SF_FORMAT_PCM_16},
                         {"a-law", "8", SF_FORMAT_PCM_16},
                         {"ima-adpcm", "4", SF_FORMAT_PCM_16},
                         {"gsm-full-rate", "", SF_FORMAT_PCM_16},
                         {"unsigned-integer", "8", SF_FORMAT_PCM_S8}};
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.encoding);
        Shell("sox -R -n -r 8000 -c 1 -e " + std::string(row.encoding) +
              (*row.bits ? std::string(" -b ") + row.bits : std::string()) + " " +
              Quoted(PathOf("in.wav")) + " synth 0.2 sine 440 gain -6");
        const SRun run = Host({"process", PathOf("in.wav"), PathOf("out.aiff")});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(Bytes(PathOf("out.aiff")).substr(8, 4), "AIFF");
        EXPECT_EQ(ReadAudio(PathOf("out.aiff")).info.format, SF_FORMAT_AIFF | row.expected);
        // Within a block: sox reads the padding of an ADPCM file's last block, which its fact
        // chunk leaves out.
        EXPECT_NEAR(SoxFrames(PathOf("out.aiff"), 1), SoxFrames(PathOf("in.wav"), 1), 512);
        EXPECT_EQ(SoxFrames(PathOf("out.aiff"), 1), ReadAudio(PathOf("out.aiff")).info.frames);
    }
}

} // namespace

namespace {

// The samples the reader gives, as the run reads them.
std::vector<float> ReadSamples(const std::string& path) {
    CAudioFileReader reader(path);
    const int channels = reader.Format().channels;
    std::vector<float> samples;
    std::vector<float> block(4096 * static_cast<std::size_t>(channels));
    while (const int read = reader.Read(block.data(), 4096))
        samples.insert(samples.end(), block.begin(), block.begin() + read * channels);
    return samples;
}

} // namespace

// An MP3 whose decoder stops early reads on: joined MP3s read whole, each as it reads alone, and a
// variable-bitrate MP3 without its info frame (cut off, or with zero counts as an encoder writing
// to a pipe leaves it) reads every frame, the same samples as with it, without a seam where the
// decoder went on.
TEST_F(InputTable, AnMP3ReadsOnWhereItsDecoderStopsEarly) {
    const auto write = [this](const std::string& name, double seconds, bool variable) {
        WriteMp3(name, seconds, variable);
    };
    write("first.mp3", 1.5, false);
    write("second.mp3", 1.0, true);
    write("variable.mp3", 6.0, true);
    Shell("cat " + Quoted(PathOf("first.mp3")) + " " + Quoted(PathOf("second.mp3")) + " > " +
          Quoted(PathOf("joined.mp3")));
    // The info frame is the first frame: its name lies in it, after the side information.
    const std::string variable = Bytes(PathOf("variable.mp3"));
    const std::size_t info = variable.find("Xing");
    ASSERT_LT(info, 64u);
    std::size_t second = 4;
    while ((static_cast<unsigned char>(variable[second]) != 0xFF ||
            (static_cast<unsigned char>(variable[second + 1]) & 0xE0) != 0xE0))
        ++second;
    WriteText("no-info.mp3", variable.substr(second));
    std::string zero = variable;
    std::fill(zero.begin() + static_cast<std::ptrdiff_t>(info) + 8,
              zero.begin() + static_cast<std::ptrdiff_t>(info) + 16, '\0');
    WriteText("zero-counts.mp3", zero);

    const std::vector<float> first = ReadSamples(PathOf("first.mp3"));
    const std::vector<float> joined = ReadSamples(PathOf("joined.mp3"));
    std::vector<float> both = first;
    const std::vector<float> secondSamples = ReadSamples(PathOf("second.mp3"));
    both.insert(both.end(), secondSamples.begin(), secondSamples.end());
    // The decoder alone stops after the first.
    EXPECT_EQ(ReadAudio(PathOf("joined.mp3")).info.frames * 2,
              static_cast<sf_count_t>(first.size()));
    EXPECT_EQ(joined, both);

    const std::vector<float> whole = ReadSamples(PathOf("variable.mp3"));
    ASSERT_EQ(whole.size(), 6u * 44100 * 2);
    for (const char* name : {"no-info.mp3", "zero-counts.mp3"}) {
        SCOPED_TRACE(name);
        const std::vector<float> read = ReadSamples(PathOf(name));
        // Without the info frame, the decoder keeps the encoder's delay and padding: less than
        // two frames of 1152.
        ASSERT_GE(read.size(), whole.size());
        ASSERT_LT(read.size(), whole.size() + 2 * 2304);
        std::size_t delay = 0;
        while (delay < 2304 &&
               !std::equal(whole.begin() + 100000, whole.begin() + 100100,
                           read.begin() + 100000 + static_cast<std::ptrdiff_t>(2 * delay)))
            ++delay;
        ASSERT_LT(delay, 2304u);
        EXPECT_TRUE(std::equal(whole.begin(), whole.end(),
                               read.begin() + static_cast<std::ptrdiff_t>(2 * delay)));
    }
    // The decoder alone stops at its estimate.
    EXPECT_LT(ReadAudio(PathOf("no-info.mp3")).info.frames, 44100);

    // Through the product, from a file and from a pipe.
    const std::int64_t noInfo =
        static_cast<std::int64_t>(ReadSamples(PathOf("no-info.mp3")).size() / 2);
    const struct {
        const char* input;
        std::int64_t frames;
        bool piped;
    } rows[] = {{"joined.mp3", static_cast<std::int64_t>(both.size() / 2), false},
                {"no-info.mp3", noInfo, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        const SRun run = ProcessInput(row.input, row.piped);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(std::to_string(row.frames) + " frames"), std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("warning"), std::string::npos) << run.output;
        EXPECT_EQ(ReadAudio(PathOf("out.flac")).info.frames, row.frames);
    }
}

// From a file and from a pipe, the inputs whose promise or end the decoder alone takes wrongly: a
// stereo IMA ADPCM WAV that libsndfile writes (its fact chunk counts frames divided by channels),
// the host's own output of one included, reads whole; sox's ADPCM Wave64 to a pipe reads its audio,
// not its headers as noise; an ADPCM WAV cut short ends at its last whole block, without noise; a
// joined Ogg cut inside its last link, and an Ogg or Opus stream cut inside a page, are warned; a
// FLAC cut short is warned through a pipe as by name; joined FLACs read link by link, or are
// refused naming the link that differs.
TEST_F(InputTable, PromisesAndEndsHoldFromFilesAndPipes) {
    const std::string synth = "sox -R -n -r 8000 -c 2 ";
    WriteAudio("ima.wav", 2, 20000, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 8000);
    ASSERT_EQ(Host({"process", PathOf("ima.wav"), PathOf("own.wav")}).status, 0);
    for (const char* encoding : {"ima-adpcm", "ms-adpcm"}) {
        const std::string name = std::string(encoding) + ".w64";
        Shell(synth + "-e " + encoding + " -t w64 - synth 0.5 sine 440 gain -6 | cat > " +
              Quoted(PathOf(name)));
        Shell(synth + "-e " + encoding + " " + Quoted(PathOf(std::string(encoding) + ".wav")) +
              " synth 0.5 sine 440 gain -6");
        const std::string wav = Bytes(PathOf(std::string(encoding) + ".wav"));
        WriteText(std::string("cut-") + encoding + ".wav", wav.substr(0, wav.size() * 3 / 4));
    }
    const std::string noise = "sox -R -n -r 48000 -c 2 ";
    Shell(noise + Quoted(PathOf("first.ogg")) + " synth 2 pinknoise gain -6");
    const std::string first = Bytes(PathOf("first.ogg"));
    WriteText("cut.ogg", first.substr(0, first.size() / 2));
    WriteText("joined-cut.ogg", first + Bytes(PathOf("cut.ogg")));
    // Long enough that its first half holds pages of audio after its headers.
    WriteAudio("whole.opus", 2, 144000, SF_FORMAT_OGG | SF_FORMAT_OPUS);
    const std::string opus = Bytes(PathOf("whole.opus"));
    WriteText("cut.opus", opus.substr(0, opus.size() / 2));
    Shell(noise + "-b 16 " + Quoted(PathOf("long.flac")) + " synth 2 pinknoise gain -6");
    Shell(noise + "-b 16 " + Quoted(PathOf("short.flac")) + " synth 1 sine 660 gain -6");
    Shell("sox -R -n -r 44100 -c 1 -b 16 " + Quoted(PathOf("mono.flac")) + " synth 1 sine 660");
    const std::string longer = Bytes(PathOf("long.flac"));
    const std::string shorter = Bytes(PathOf("short.flac"));
    WriteText("long-short.flac", longer + shorter);
    WriteText("short-long.flac", shorter + longer);
    WriteText("long-mono.flac", longer + Bytes(PathOf("mono.flac")));
    WriteText("cut.flac", longer.substr(0, longer.size() / 2));

    struct SRow {
        std::string input;
        std::int64_t frames;   // 0: refused
        bool warned;           // cut short
        std::int64_t near = 0; // how far the frames may be (block codecs, a cut FLAC frame)
        float peak = 0.75f;    // the largest sample: inputs at -6 dB give no full-scale noise
    };
    const std::int64_t ima = SoxFrames(PathOf("ima.wav"), 2);
    ASSERT_GE(ima, 20000);
    const std::int64_t cutOgg = SoxFrames(PathOf("cut.ogg"), 2);
    const std::vector<SRow> rows = {
        {"ima.wav", ima, false, 0, 0.95f},
        {"own.wav", ima, false, 0, 0.95f},
        {"ima-adpcm.w64", ReadAll(PathOf("ima-adpcm.wav")).frames, false, 512},
        {"ms-adpcm.w64", ReadAll(PathOf("ms-adpcm.wav")).frames, false, 512},
        {"cut-ima-adpcm.wav", SoxFrames(PathOf("cut-ima-adpcm.wav"), 2), true, 512},
        {"cut-ms-adpcm.wav", SoxFrames(PathOf("cut-ms-adpcm.wav"), 2), true, 512},
        {"joined-cut.ogg", SoxFrames(PathOf("first.ogg"), 2) + cutOgg, true},
        {"cut.ogg", cutOgg, true},
        {"cut.opus", ReadAll(PathOf("cut.opus")).frames, true, 0, 1.0f},
        {"cut.flac", SoxFrames(PathOf("cut.flac"), 2), true, 4608},
        {"long-short.flac", 144000, false},
        {"short-long.flac", 144000, false},
        {"long-mono.flac", 0, false},
    };
    for (const SRow& row : rows) {
        ReadNamedAndPiped(row.input, [&row](const SRead& read) {
            EXPECT_EQ(read.refusal.empty(), row.frames > 0) << read.refusal;
            if (row.frames == 0)
                return;
            EXPECT_NEAR(read.frames, row.frames, row.near);
            EXPECT_EQ(read.missing > 0 || read.cut, row.warned)
                << read.missing << " missing, cut " << read.cut;
            EXPECT_LT(read.peak, row.peak);
        });
    }
    EXPECT_NE(ReadAll(PathOf("long-mono.flac"))
                  .refusal.find(" cannot be read whole: link 2 of its 2 joined FLAC streams (at "
                                "byte " +
                                std::to_string(longer.size()) +
                                ", after frame 96000, 2.000 s) has 1 channels"),
              std::string::npos);

    // What the run says, with frames and time, from a file and from a pipe.
    const struct {
        const char* input;
        bool piped;
        std::string says;
    } runs[] = {
        {"own.wav", false, std::to_string(ima) + " frames, "},
        {"cut.flac", true,
         "warning: input standard input is cut short: its header promises 96000 frames, the "
         "file holds "},
        {"joined-cut.ogg", true,
         "warning: input standard input is cut short: its Ogg stream ends before its last page "
         "is whole, after frame "},
        {"cut.opus", false,
         "warning: input " + PathOf("cut.opus") +
             " is cut short: its Ogg stream ends before its last page is whole"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.input);
        const SRun result = ProcessInput(run.input, run.piped);
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_NE(result.output.find(run.says), std::string::npos) << result.output;
        if (run.says.find("warning") != std::string::npos) {
            EXPECT_NE(result.output.find(" s)"), std::string::npos) << result.output;
        } else {
            EXPECT_EQ(result.output.find("warning"), std::string::npos) << result.output;
        }
    }
}

namespace {

// Little-endian fields of a header, as a test writes one.
std::string LE(std::uint64_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i)
        text += static_cast<char>((value >> (8 * i)) & 0xFF);
    return text;
}

std::string Chunk(const std::string& name, const std::string& body) {
    return name + LE(body.size(), 4) + body + (body.size() % 2 != 0 ? std::string(1, '\0') : "");
}

} // namespace

// An MP3 stream in a WAV file, as encoders write it in both layouts of its format chunk (ffmpeg's,
// with a block of 1152 bytes, and the ACM's, with a block of 1 byte and the frame's bytes in its
// extension), reads as the stream reads alone: from a file up to its fact chunk's count, and from
// a pipe (no fact chunk, sizes left open) to the decoder's end, where a variable bitrate makes the
// decoder's estimate fall far short.
TEST_F(InputTable, AnMP3InAWAVReadsAsItsStream) {
    WriteMp3("variable.mp3", 4.0, true);
    const std::string mp3 = Bytes(PathOf("variable.mp3"));
    // Encoders write no info frame into a WAV: the stream starts at the frame after it.
    ASSERT_LT(mp3.find("Xing"), 64u);
    std::size_t second = 4;
    while (static_cast<unsigned char>(mp3[second]) != 0xFF ||
           (static_cast<unsigned char>(mp3[second + 1]) & 0xE0) != 0xE0)
        ++second;
    const std::string stream = mp3.substr(second);
    WriteText("stream.mp3", stream);
    const std::vector<float> alone = ReadSamples(PathOf("stream.mp3"));
    const auto frames = static_cast<std::int64_t>(alone.size() / 2);
    ASSERT_GT(frames, 4 * 44100);
    // A count a little short of the decoder's frames, as encoders leave the last frame's padding
    // out of it.
    const std::int64_t fact = frames - 300;

    struct SLayout {
        const char* name;
        std::uint32_t averageBytes, blockAlign, blockSize;
    };
    for (const SLayout& layout :
         {SLayout{"ffmpeg", 0, 1152, 1152}, SLayout{"acm", 16000, 1, 418}}) {
        const std::string format = LE(0x55, 2) + LE(2, 2) + LE(44100, 4) +
                                   LE(layout.averageBytes, 4) + LE(layout.blockAlign, 2) +
                                   LE(0, 2) + LE(12, 2) + LE(1, 2) + LE(2, 4) +
                                   LE(layout.blockSize, 2) + LE(1, 2) + LE(1393, 2);
        const std::string counted = Chunk("fmt ", format) + Chunk("fact", LE(fact, 4)) +
                                    Chunk("data", stream) + Chunk("LIST", "INFOISFT");
        WriteText(std::string(layout.name) + ".wav",
                  "RIFF" + LE(4 + counted.size(), 4) + "WAVE" + counted);
        const std::string open = Chunk("fmt ", format) + "data" + LE(0xFFFFFFFFu, 4) + stream;
        WriteText(std::string(layout.name) + "-open.wav",
                  "RIFF" + LE(0xFFFFFFFFu, 4) + "WAVE" + open);
    }
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char* name : {"ffmpeg.wav", "acm.wav", "ffmpeg-open.wav", "acm-open.wav"}) {
        const bool open = std::string(name).find("open") != std::string::npos;
        for (const bool piped : {false, true}) {
            SCOPED_TRACE(std::string(name) + (piped ? " piped" : ""));
            if (piped)
                Shell("cat " + Quoted(PathOf(name)) + " > " + Quoted(fifo) + " &");
            CAudioFileReader reader(piped ? fifo : PathOf(name));
            std::vector<float> read;
            std::vector<float> block(4096 * 2);
            while (const int got = reader.Read(block.data(), 4096))
                read.insert(read.end(), block.begin(), block.begin() + got * 2);
            const std::int64_t expected = open ? frames : fact;
            ASSERT_EQ(static_cast<std::int64_t>(read.size() / 2), expected);
            EXPECT_TRUE(std::equal(read.begin(), read.end(), alone.begin()));
            EXPECT_EQ(reader.MissingFrames(), 0);
            EXPECT_EQ(reader.UnclaimedBytes(), 0u);
        }
    }
    // Through the product, from a pipe: no warning, every frame.
    const SRun run = ProcessInput("acm-open.wav", true);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(std::to_string(frames) + " frames"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("warning"), std::string::npos) << run.output;
}

// The WAV-family headers whose sizes their writers left open or stated short, from files and
// pipes: a Wave64 whose extensible format says floats or doubles (ffmpeg's) reads them as they
// are; a Wave64 or WAV size left open (ffmpeg's largest count, lame's 0x7FFFFFFF, mpg123's 0)
// promises nothing and reads whole; a WAV data chunk that states less than the file holds is
// read as stated and told, while chunks, an ID3v1 tag or an empty data chunk after it are not.
TEST_F(InputTable, WaveSizesLeftOpenOrStatedShortReadWholeOrAreTold) {
    constexpr std::int64_t kFrames = 12000;
    WriteAudio("pcm.w64", 2, kFrames, SF_FORMAT_W64 | SF_FORMAT_PCM_16, 8000);
    WriteAudio("pcm.wav", 1, kFrames, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000);
    const std::string w64 = Bytes(PathOf("pcm.w64"));
    const std::string wav = Bytes(PathOf("pcm.wav"));
    const std::size_t w64Data = w64.find("data");
    const std::size_t wavData = wav.find("data");
    ASSERT_NE(w64Data, std::string::npos);
    ASSERT_EQ(wav.size(), wavData + 8 + 2 * kFrames);

    // Wave64 names its chunks by GUIDs: the name, then what follows "wave" in its own.
    const std::string riff = w64.substr(0, 16);
    const std::string suffix = w64.substr(28, 12);
    const auto extensible = [&](int bits, bool open) {
        const int bytes = bits / 8;
        const std::string subformat(
            "\x03\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
        const std::string format = LE(0xFFFE, 2) + LE(2, 2) + LE(8000, 4) +
                                   LE(8000 * 2 * bytes, 4) + LE(2 * bytes, 2) + LE(bits, 2) +
                                   LE(22, 2) + LE(bits, 2) + LE(3, 4) + subformat;
        std::string samples;
        for (std::int64_t i = 0; i < kFrames; ++i) {
            for (int c = 0; c < 2; ++c) {
                const float value = 0.5f * Sample(i, c);
                if (bits == 32) {
                    samples.append(reinterpret_cast<const char*>(&value), sizeof value);
                } else {
                    const double wide = value;
                    samples.append(reinterpret_cast<const char*>(&wide), sizeof wide);
                }
            }
        }
        const std::uint64_t dataSize = open ? 0x7FFFFFFFFFFFFFFFull : 24 + samples.size();
        const std::string chunks = "fmt " + suffix + LE(24 + format.size(), 8) + format + "data" +
                                   suffix + LE(dataSize, 8) + samples;
        return riff + LE(open ? ~std::uint64_t{0} : 40 + chunks.size(), 8) + "wave" + suffix +
               chunks;
    };
    WriteText("f32.w64", extensible(32, false));
    WriteText("f64.w64", extensible(64, false));
    WriteText("f32-open.w64", extensible(32, true));
    WriteText("pcm-open.w64", w64.substr(0, 16) + LE(~std::uint64_t{0}, 8) +
                                  w64.substr(24, w64Data + 16 - 24) + LE(0x7FFFFFFFFFFFFFFFull, 8) +
                                  w64.substr(w64Data + 24));
    const auto sized = [&](std::uint32_t riffSize, std::uint32_t dataSize) {
        return "RIFF" + LE(riffSize, 4) + wav.substr(8, wavData + 4 - 8) + LE(dataSize, 4) +
               wav.substr(wavData + 8);
    };
    WriteText("lame.wav", sized(0x7FFFFFFFu + 36, 0x7FFFFFFFu));
    WriteText("mpg123.wav", sized(36, 0));
    // A header a writer stopped updating after an eighth of the audio.
    WriteText("short.wav", sized(36 + kFrames / 4, kFrames / 4));
    WriteText("list-after.wav",
              wav + Chunk("LIST", "INFOICMT" + LE(6000, 4) + std::string(6000, 'x')));
    WriteText("id3v1.wav", wav + "TAG" + std::string(125, ' '));
    const std::string empty = wav.substr(8, wavData - 8) + Chunk("data", "") +
                              Chunk("LIST", "INFOICMT" + LE(6000, 4) + std::string(6000, 'x'));
    WriteText("empty-then-list.wav", "RIFF" + LE(empty.size(), 4) + empty);

    struct SRow {
        const char* input;
        std::int64_t frames;
        // The largest sample: the floats at half scale are read as they are, not as whole
        // numbers (a buzz near full scale).
        float peak = 0.91f;
        bool unclaimed = false; // told of bytes after the stated audio
    };
    const SRow rows[] = {
        {"f32.w64", kFrames, 0.46f},
        {"f64.w64", kFrames, 0.46f},
        {"f32-open.w64", kFrames, 0.46f},
        {"pcm-open.w64", kFrames},
        {"lame.wav", kFrames},
        {"mpg123.wav", kFrames},
        {"short.wav", kFrames / 8, 0.91f, true},
        {"list-after.wav", kFrames},
        {"id3v1.wav", kFrames},
        {"empty-then-list.wav", 0},
    };
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const SRow& row : rows) {
        for (const bool piped : {false, true}) {
            SCOPED_TRACE(std::string(row.input) + (piped ? " piped" : ""));
            if (piped)
                Shell("cat " + Quoted(PathOf(row.input)) + " > " + Quoted(fifo) + " &");
            const SRead read = ReadAll(piped ? fifo : PathOf(row.input));
            EXPECT_EQ(read.refusal, "");
            EXPECT_EQ(read.frames, row.frames);
            EXPECT_EQ(read.missing, 0);
            EXPECT_EQ(read.unclaimed > 0, row.unclaimed) << read.unclaimed;
            EXPECT_LT(read.peak, row.peak);
        }
    }
    // The samples themselves, and what the run says, from a pipe.
    const std::vector<float> floats = ReadSamples(PathOf("f64.w64"));
    ASSERT_EQ(floats.size(), 2u * kFrames);
    for (std::size_t i = 0; i < floats.size(); ++i)
        ASSERT_EQ(floats[i],
                  0.5f * Sample(static_cast<std::int64_t>(i / 2), static_cast<int>(i % 2)))
            << i;
    const struct {
        const char* input;
        std::string says;
    } runs[] = {
        {"f32-open.w64", std::to_string(kFrames) + " frames"},
        {"mpg123.wav", std::to_string(kFrames) + " frames"},
        {"short.wav", "warning: input standard input holds more than its header promises: " +
                          std::to_string(kFrames * 2 * 7 / 8) +
                          " bytes (10500 frames, 1.312 s, "
                          "as its audio reads) that no chunk "
                          "claims follow the 1500 frames "
                          "(0.188 s)"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.input);
        const SRun result = Host({"process", "-", PathOf("out.wav")}, false,
                                 "cat " + Quoted(PathOf(run.input)) + " |");
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_NE(result.output.find(run.says), std::string::npos) << result.output;
        if (run.says.find("warning") == std::string::npos) {
            EXPECT_EQ(result.output.find("warning"), std::string::npos) << result.output;
        }
    }
    // A float input gives a float output, the same samples (the test plug-in's gain is 1).
    ASSERT_EQ(Host({"process", PathOf("f32.w64"), PathOf("out.wav")}).status, 0);
    const SAudio output = ReadAudio(PathOf("out.wav"));
    EXPECT_EQ(output.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    EXPECT_EQ(output.samples, ReadSamples(PathOf("f32.w64")));
}

namespace {

// The frames an MP3's info frame counts (its first frame's "Xing" or "Info" header).
std::int64_t InfoFrameCount(const std::string& mp3) {
    const std::size_t name = std::min(mp3.find("Xing"), mp3.find("Info"));
    EXPECT_LT(name, 64u);
    if (name >= 64u)
        return 0;
    std::int64_t count = 0;
    for (int i = 0; i < 4; ++i)
        count = (count << 8) | static_cast<unsigned char>(mp3[name + 8 + i]);
    return count;
}

// An MP3 without its info frame (the first frame, whose length its MPEG-1 Layer III header
// tells), as an encoder that cannot go back to its start (lame -t, lame and ffmpeg to a pipe)
// writes it.
std::string WithoutInfoFrame(const std::string& mp3) {
    constexpr int kBitrates[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    const auto byte = [&mp3](int i) {
        return static_cast<unsigned char>(mp3[i]);
    };
    EXPECT_EQ(byte(0), 0xFF);
    EXPECT_EQ(byte(1) & 0xFE, 0xFA); // MPEG-1 Layer III
    EXPECT_EQ(byte(2) & 0x0C, 0);    // 44.1 kHz
    const std::size_t length = 144 * 1000 * kBitrates[byte(2) >> 4] / 44100 + ((byte(2) >> 1) & 1);
    EXPECT_EQ(byte(static_cast<int>(length)), 0xFF);
    return mp3.substr(length);
}

} // namespace

// MP3s joined as the common encoders write them read each part once: ffmpeg's parts (an ID3v2
// tag, no info frame; constant and variable bitrate), lame -t parts and lame's to a pipe (neither),
// a variable-bitrate part with its info frame after one without. A part without an info frame
// reads every frame (a variable bitrate one alone too, as ffmpeg writes it to a pipe), one with
// reads what it counts; a join's length is the sum of its parts' counts, unknown where a part
// counts none. A join cut inside its last part is warned by that part's count; an ID3v2 tag after
// the last frame is noted. From files and pipes, and through the product.
TEST_F(InputTable, JoinedMP3sReadEachPartOnce) {
    WriteMp3("cbr.mp3", 1.0, false);
    WriteMp3("vbr.mp3", 1.5, true);
    const std::string cbr = Bytes(PathOf("cbr.mp3"));
    const std::string vbr = Bytes(PathOf("vbr.mp3"));
    // ffmpeg's tag is short; a tagger's is a kilobyte or more.
    const std::string tag =
        std::string("ID3\x04\x00\x00\x00\x00\x08\x00", 10) + std::string(1024, '\0');
    const std::string bareCbr = WithoutInfoFrame(cbr); // lame -t, lame to a pipe
    const std::string taggedCbr = tag + bareCbr;       // ffmpeg to a pipe
    const std::string taggedVbr = tag + WithoutInfoFrame(vbr);
    const std::string cutVbr = vbr.substr(0, vbr.size() / 2);
    WriteText("cut-vbr.mp3", cutVbr);

    // Without an info frame, every frame; with one, what it counts (as the decoder reads it).
    const std::int64_t cbrAll = InfoFrameCount(cbr) * 1152;
    const std::int64_t vbrAll = InfoFrameCount(vbr) * 1152;
    const std::int64_t vbrCounted = ReadAudio(PathOf("vbr.mp3")).info.frames;
    const std::int64_t cutRead = ReadAll(PathOf("cut-vbr.mp3")).frames;
    ASSERT_GT(vbrCounted, 60000);
    ASSERT_GT(cutRead, 10000);
    ASSERT_LT(cutRead, vbrCounted - 10000);
    constexpr std::int64_t kUnknown = std::numeric_limits<sf_count_t>::max();

    struct SRow {
        std::string name;
        std::vector<std::string> parts;
        std::int64_t frames;
        std::int64_t length; // the reader's length before the read
        bool cut = false;    // warned
        // The samples are each part's read alone (a join with no tag or info frame between its
        // parts is one stream to the decoder, which carries its state over the seam).
        bool asParts = true;
    };
    const std::vector<SRow> rows = {
        {"ffmpeg-cbr.mp3", {taggedCbr, taggedCbr}, 2 * cbrAll, kUnknown},
        {"ffmpeg-vbr.mp3", {taggedVbr, taggedVbr}, 2 * vbrAll, kUnknown},
        {"ffmpeg-vbr-alone.mp3", {taggedVbr}, vbrAll, kUnknown},
        {"lame-t.mp3", {bareCbr, bareCbr}, 2 * cbrAll, kUnknown, false, false},
        {"lame-pipe-tagged.mp3", {bareCbr, taggedCbr}, 2 * cbrAll, kUnknown},
        {"cbr-then-vbr.mp3", {bareCbr, vbr}, cbrAll + vbrCounted, kUnknown},
        {"vbr-vbr.mp3", {vbr, vbr}, 2 * vbrCounted, 2 * vbrCounted},
        {"vbr-then-tagged.mp3", {vbr, taggedCbr}, vbrCounted + cbrAll, kUnknown},
        {"trailing-tag.mp3", {vbr, tag}, vbrCounted, vbrCounted},
        {"cut-last.mp3", {vbr, cutVbr}, vbrCounted + cutRead, 2 * vbrCounted, true},
        {"cut-last-of-open.mp3", {bareCbr, cutVbr}, cbrAll + cutRead, kUnknown, true},
    };
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const SRow& row : rows) {
        std::string joined;
        std::vector<float> expected;
        for (const std::string& part : row.parts) {
            joined += part;
            if (part == tag)
                continue;
            WriteText("part.mp3", part);
            const std::vector<float> samples = ReadSamples(PathOf("part.mp3"));
            expected.insert(expected.end(), samples.begin(), samples.end());
        }
        WriteText(row.name, joined);
        for (const bool piped : {false, true}) {
            SCOPED_TRACE(row.name + (piped ? " piped" : ""));
            if (piped)
                Shell("cat " + Quoted(PathOf(row.name)) + " > " + Quoted(fifo) + " &");
            const SRead read = ReadAll(piped ? fifo : PathOf(row.name));
            ASSERT_EQ(read.refusal, "");
            EXPECT_EQ(read.length, row.length);
            EXPECT_EQ(read.frames, row.frames);
            EXPECT_EQ(read.missing > 0 || read.cut, row.cut)
                << read.missing << " missing, cut " << read.cut;
        }
        if (row.asParts) {
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(ReadSamples(PathOf(row.name)) == expected);
        }
    }

    // What the run says, with frames and time.
    const struct {
        const char* input;
        bool piped;
        std::string says;
    } runs[] = {
        {"ffmpeg-cbr.mp3", true, std::to_string(2 * cbrAll) + " frames, "},
        {"cut-last-of-open.mp3", true,
         "warning: input standard input is cut short: its last joined MPEG stream holds " +
             std::to_string(cutRead) + " of the " + std::to_string(vbrCounted) +
             " frames its info frame counts, after frame " + std::to_string(cbrAll + cutRead) +
             " ("},
        {"trailing-tag.mp3", false,
         "note: input " + PathOf("trailing-tag.mp3") +
             " has an ID3v2 tag after its last frame; the run took the audio before it"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.input);
        const SRun result = ProcessInput(run.input, run.piped);
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_NE(result.output.find(run.says), std::string::npos) << result.output;
    }
}

namespace {

// An MPEG-1 program stream as muxers write one: a pack header before each packet, then a packet
// of video (a video CD's; none when empty) and one of the audio's next 2,028 bytes.
std::string ProgramStream(const std::string& audio, const std::string& video) {
    const std::string pack("\0\0\1\xBA\x21\x00\x01\x00\x01\x80\x02\xD3", 12);
    const auto packet = [](char stream, const std::string& payload) {
        const std::size_t length = payload.size() + 1;
        return std::string("\0\0\1", 3) + stream + static_cast<char>(length >> 8) +
               static_cast<char>(length & 0xFF) + '\x0F' + payload; // no time stamps
    };
    std::string stream;
    for (std::size_t at = 0; at < audio.size(); at += 2028) {
        stream += pack;
        if (!video.empty())
            stream += packet('\xE0', video);
        stream += packet('\xC0', audio.substr(at, 2028));
    }
    return stream + std::string("\0\0\1\xB9", 4);
}

} // namespace

// MP3s cut, padded or begun mid-stream read as other readers read them, from files and pipes,
// beside the peers they must not change (a plain MP3 with or without its info frame or with an
// ID3v1 tag, MP3s joined, an MP3 in a WAV whole, a FLAC with zeros after it): each part ends at
// its last whole frame, with a note of the bytes after it that are no audio (at the end or
// between two parts of a join); an MP3 in a WAV cut inside a frame is warned against its fact
// chunk or as cut inside a frame; a joined part that holds less than its info frame counts is
// warned by name; an input that does not begin with a frame or a tag is read from the first of a
// run of frames, while bytes that merely hold sync words stay unrecognised.
TEST_F(InputTable, AnMP3CutPaddedOrBegunMidStreamReadsAsOtherReadersReadIt) {
    WriteMp3("plain.mp3", 2.0, true);
    const std::string plain = Bytes(PathOf("plain.mp3"));
    const std::string bare = WithoutInfoFrame(plain); // lame -t, lame or ffmpeg to a pipe
    WriteText("bare.mp3", bare);
    const std::int64_t plainFrames = ReadAll(PathOf("plain.mp3")).frames;
    const std::int64_t bareFrames = ReadAll(PathOf("bare.mp3")).frames;
    ASSERT_GT(plainFrames, 80000);
    ASSERT_GT(bareFrames, plainFrames);
    const std::string zeros(4096, '\0');
    std::string junk;
    for (int i = 0; junk.size() < 4096; ++i)
        junk += "no audio " + std::to_string(i) + "\n";
    const std::string tag =
        std::string("ID3\x04\x00\x00\x00\x00\x08\x00", 10) + std::string(1024, '\0');
    // A tag that states 512 bytes and holds 1,024, one whose footer flag promises 10 bytes more
    // than it holds, and one that padding follows.
    const std::string shortTag =
        std::string("ID3\x03\x00\x00\x00\x00\x04\x00", 10) + std::string(1024, 'x');
    const std::string footerTag =
        std::string("ID3\x04\x00\x10\x00\x00\x08\x00", 10) + std::string(1024, '\0');
    WriteText("id3v1.mp3", plain + "TAG" + std::string(125, ' '));
    WriteText("zeros-after-bare.mp3", bare + zeros);
    WriteText("junk-after-bare.mp3", bare + junk);
    WriteText("zeros-after-plain.mp3", plain + zeros);
    WriteText("junk-between.mp3", tag + bare + junk + tag + bare);
    WriteText("joined.mp3", plain + plain);
    // A counted part cut inside a frame between two that count none (a -V2 MP3 cut at 60 %).
    const std::string cut = plain.substr(0, plain.size() * 3 / 5);
    WriteText("cut.mp3", cut);
    const std::int64_t cutFrames = ReadAll(PathOf("cut.mp3")).frames;
    WriteText("cut-between.mp3", bare + cut + bare);
    // The pieces of split -b: the second begins inside a frame.
    WriteText("piece-1.mp3", plain.substr(0, plain.size() / 3));
    WriteText("piece-2.mp3", plain.substr(plain.size() / 3));
    const std::int64_t firstPiece = ReadAll(PathOf("piece-1.mp3")).frames;
    WriteText("zeros-first.mp3", zeros + plain);
    WriteText("padded-tag.mp3", tag + zeros + plain);
    WriteText("footer-flag.mp3", footerTag + plain);
    WriteText("wrong-tag-size.mp3", shortTag + plain);
    // Bytes that are no audio with sync words here and there, and a single frame among them.
    std::string noise(65536, '\0');
    std::uint32_t state = 7;
    for (char& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    for (std::size_t at = 1000; at + 4 < noise.size(); at += 5000)
        noise.replace(at, 4, plain.substr(plain.find("\xFF\xFB"), 4));
    WriteText("noise.bin", noise);
    WriteText("one-frame.bin", junk + plain.substr(0, 600) + junk);
    // What is no audio though it holds runs of frame headers: programs and libraries (a lazily
    // bound program's table of jumps repeats a Layer I header every 16 bytes), and the program
    // streams whose audio packets hold MPEG frames (a video CD's, of Layer II frames of silence).
    fs::create_symlink(TOVIK_HOST_PROGRAM, PathOf("program"));
    fs::create_symlink(TOVIK_TEST_PLUGIN, PathOf("shared.so"));
    fs::create_symlink(TOVIK_HOST_ARCHIVE, PathOf("static.a"));
    WriteText("program-stream.mpg", ProgramStream(bare, ""));
    std::string silence;
    for (int i = 0; i < 200; ++i)
        silence += std::string("\xFF\xFD\xB0\x04", 4) + std::string(727, '\0');
    const std::string sequence =
        std::string("\0\0\1\xB3\x16\x00\xF0\x13\xFF\xFF\xE0\x18", 12) + std::string(1000, '\0');
    WriteText("vcd.mpg", ProgramStream(silence, sequence));
    // An MP3 stream in a WAV (ffmpeg's layout), with its fact chunk and with sizes left open,
    // whole and cut inside a frame.
    const std::string stream = bare;
    const std::string format = LE(0x55, 2) + LE(2, 2) + LE(44100, 4) + LE(0, 4) + LE(1152, 2) +
                               LE(0, 2) + LE(12, 2) + LE(1, 2) + LE(2, 4) + LE(1152, 2) + LE(1, 2) +
                               LE(1393, 2);
    const std::string counted =
        Chunk("fmt ", format) + Chunk("fact", LE(bareFrames, 4)) + Chunk("data", stream);
    const std::string wav = "RIFF" + LE(4 + counted.size(), 4) + "WAVE" + counted;
    const std::string open = "RIFF" + LE(0xFFFFFFFFu, 4) + "WAVE" + Chunk("fmt ", format) + "data" +
                             LE(0xFFFFFFFFu, 4) + stream;
    const std::string stated = Chunk("fmt ", format) + Chunk("data", stream);
    WriteText("whole.wav", wav);
    WriteText("cut.wav", wav.substr(0, wav.size() * 3 / 5));
    WriteText("cut-without-fact.wav",
              ("RIFF" + LE(4 + stated.size(), 4) + "WAVE" + stated).substr(0, wav.size() * 3 / 5));
    WriteText("open-cut.wav", open.substr(0, open.size() * 3 / 5));
    WriteText("bare-cut.mp3", bare.substr(0, bare.size() * 3 / 5));
    const std::int64_t bareCut = ReadAll(PathOf("bare-cut.mp3")).frames;
    Shell("sox -R -n -r 44100 -c 2 -b 16 " + Quoted(PathOf("plain.flac")) +
          " synth 1 sine 440 gain -6");
    WriteText("zeros-after.flac", Bytes(PathOf("plain.flac")) + zeros);

    struct SRow {
        std::string input;
        std::int64_t frames;   // 0: refused
        bool warned = false;   // cut short
        std::int64_t near = 0; // a frame block where the decoder's start or end differ
        std::string says = ""; // what the run says, from a pipe (standard input)
    };
    const std::string note = "note: input standard input ";
    const std::vector<SRow> rows = {
        {"plain.mp3", plainFrames},
        {"bare.mp3", bareFrames},
        {"id3v1.mp3", plainFrames},
        {"joined.mp3", 2 * plainFrames},
        {"whole.wav", bareFrames},
        {"zeros-after.flac", 44100, false, 0, note + "has zero padding after its last frame"},
        {"zeros-after-bare.mp3", bareFrames, false, 0,
         note + "has 4096 bytes of zero padding after its last frame"},
        {"junk-after-bare.mp3", bareFrames, false, 1152,
         " bytes that are no audio after its last frame"},
        {"zeros-after-plain.mp3", plainFrames, false, 0, note + "has 4096 bytes of zero padding"},
        {"junk-between.mp3", 2 * bareFrames, false, 1152,
         " after its MPEG part 1 of 2 (from byte " + std::to_string(tag.size()) + "), at frame "},
        {"cut-between.mp3", 2 * bareFrames + cutFrames, true, 1152,
         "warning: input standard input is cut short inside: its MPEG part 2 of 3 (from byte " +
             std::to_string(bare.size()) + ") holds " + std::to_string(cutFrames) + " of the " +
             std::to_string(plainFrames) + " frames its info frame counts"},
        {"piece-2.mp3", plainFrames - firstPiece, false, 2304,
         note + "does not begin with an MPEG frame: the run read it from its first frame, at "
                "byte "},
        {"zeros-first.mp3", plainFrames, false, 0,
         note + "does not begin with an MPEG frame: the run read it from its first frame, at "
                "byte 4096, past zeros"},
        {"padded-tag.mp3", plainFrames, false, 0, "past an ID3v2 tag"},
        {"footer-flag.mp3", plainFrames},
        {"wrong-tag-size.mp3", plainFrames, false, 0, "past an ID3v2 tag"},
        {"cut.wav", bareCut, true, 1152,
         "warning: input standard input is cut short: its header promises " +
             std::to_string(bareFrames) + " frames"},
        {"cut-without-fact.wav", bareCut, true, 1152,
         "warning: input standard input is cut short: its data chunk states " +
             std::to_string(stream.size()) + " bytes of MPEG audio, the file holds "},
        {"open-cut.wav", bareCut, true, 1152,
         "warning: input standard input is cut short: its MPEG stream ends inside a frame, after "
         "frame "},
        {"noise.bin", 0, false, 0, "Format not recognised"},
        {"one-frame.bin", 0, false, 0, "Format not recognised"},
        {"program", 0, false, 0, "Format not recognised"},
        {"shared.so", 0, false, 0, "Format not recognised"},
        {"static.a", 0, false, 0, "Format not recognised"},
        {"program-stream.mpg", 0, false, 0, "Format not recognised"},
        {"vcd.mpg", 0, false, 0, "Format not recognised"},
    };
    for (const SRow& row : rows) {
        ReadNamedAndPiped(row.input, [&row](const SRead& read) {
            EXPECT_EQ(read.refusal.empty(), row.frames > 0) << read.refusal;
            if (row.frames == 0)
                return;
            EXPECT_NEAR(read.frames, row.frames, row.near);
            EXPECT_EQ(read.missing > 0 || read.cut || read.warnings > 0, row.warned)
                << read.missing << " missing, cut " << read.cut;
        });
        SCOPED_TRACE(row.input + " through the product");
        // A refused input leaves an earlier output as it was.
        const std::string earlier = "an earlier output";
        WriteText("out.flac", earlier);
        const SRun run = ProcessInput(row.input, true);
        EXPECT_EQ(run.status, row.frames > 0 ? 0 : 3) << run.output;
        if (row.frames == 0) {
            EXPECT_EQ(Bytes(PathOf("out.flac")), earlier);
        }
        EXPECT_EQ(run.output.find("warning") != std::string::npos, row.warned) << run.output;
        if (row.says.empty()) {
            EXPECT_EQ(run.output.find("note"), std::string::npos) << run.output;
        } else {
            EXPECT_NE(run.output.find(row.says), std::string::npos) << run.output;
        }
        if (row.frames > 0) {
            EXPECT_NEAR(ReadAudio(PathOf("out.flac")).info.frames, row.frames, row.near);
        }
        fs::remove(PathOf("out.flac"));
    }
}

namespace {

// The tags that players and taggers write after an MP3's last frame, as they lay them out.
std::string Id3v1Tag() {
    std::string tag = "TAG" + std::string(125, '\0');
    tag.replace(3, 5, "Title");
    tag.back() = '\xFF'; // no genre
    return tag;
}

// An APEv2 tag of ReplayGain items, with its header (as most writers put it) or its footer only.
std::string ApeTag(bool header) {
    std::string items;
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"REPLAYGAIN_TRACK_GAIN", "-6.50 dB"},
          {"REPLAYGAIN_TRACK_PEAK", "0.501187"}})
        items += LE(value.size(), 4) + LE(0, 4) + key + '\0' + value;
    const auto frame = [&items](std::uint32_t flags) {
        return "APETAGEX" + LE(2000, 4) + LE(items.size() + 32, 4) + LE(2, 4) + LE(flags, 4) +
               std::string(8, '\0');
    };
    const std::uint32_t hasHeader = header ? 1u << 31 : 0;
    return (header ? frame(hasHeader | 1u << 29) : std::string()) + items + frame(hasHeader);
}

// A Lyrics3 v2 tag, which an ID3v1 tag follows.
std::string Lyrics3Tag() {
    const std::string body =
        "LYRICSBEGIN" + std::string("IND00002") + "10" + "LYR00011" + "hello world";
    char size[8];
    std::snprintf(size, sizeof size, "%06zu", body.size());
    return body + size + "LYRICS200" + Id3v1Tag();
}

} // namespace

// An MP3 whose last frame is followed by a tag of players and taggers (an APEv2 tag with its
// header or its footer only, APEv2 before ID3v1, Lyrics3) or by other bytes (a container's
// trailer) reads every frame, as mpg123 reads it: counted (an info frame) or not, alone and
// joined, by name and through a pipe, from the reader and through the product, without a warning
// and with the count exactly.
TEST_F(InputTable, AnMP3EndingInATagReadsEveryFrameAsMpg123ReadsIt) {
    WriteMp3("cbr.mp3", 1.0, false);
    WriteMp3("vbr.mp3", 1.5, true);
    const std::string cbr = Bytes(PathOf("cbr.mp3"));
    const std::string vbr = Bytes(PathOf("vbr.mp3"));
    const std::string bare = WithoutInfoFrame(cbr);
    const std::string trailer = Chunk("LIST", "INFOISFT" + LE(14, 4) + "Lavf59.27.100");
    const std::vector<std::pair<std::string, std::string>> files = {
        {"cbr-ape.mp3", cbr + ApeTag(true)},
        {"vbr-ape-footer.mp3", vbr + ApeTag(false)},
        {"bare-ape.mp3", bare + ApeTag(true)},
        {"cbr-ape-id3v1.mp3", cbr + ApeTag(true) + Id3v1Tag()},
        {"bare-ape-id3v1.mp3", bare + ApeTag(false) + Id3v1Tag()},
        {"vbr-lyrics3.mp3", vbr + Lyrics3Tag()},
        {"bare-lyrics3.mp3", bare + Lyrics3Tag()},
        {"vbr-trailer.mp3", vbr + trailer},
    };
    // mpg123 reads a join's later parts on as frames of the first: each part counts as it reads
    // alone, as the host reads it.
    std::map<std::string, std::int64_t> counts;
    for (const auto& [name, bytes] : files) {
        WriteText(name, bytes);
        counts[name] = Mpg123Frames(PathOf(name));
    }
    ASSERT_EQ(counts["cbr-ape.mp3"], 44100);
    ASSERT_EQ(counts["vbr-lyrics3.mp3"], 66150);
    const std::vector<std::vector<std::string>> joins = {
        {"cbr-ape.mp3", "cbr-ape.mp3"},
        {"bare-ape-id3v1.mp3", "bare-ape-id3v1.mp3"},
        {"vbr-lyrics3.mp3", "bare-ape.mp3", "cbr-ape-id3v1.mp3", "vbr-ape-footer.mp3"},
    };
    std::vector<std::string> inputs;
    for (const auto& [name, bytes] : files)
        inputs.push_back(name);
    for (const auto& parts : joins) {
        std::string name = "join", bytes;
        std::int64_t frames = 0;
        for (const std::string& part : parts) {
            name += "-" + part.substr(0, part.size() - 4);
            bytes += Bytes(PathOf(part));
            frames += counts[part];
        }
        name += ".mp3";
        WriteText(name, bytes);
        counts[name] = frames;
        inputs.push_back(name);
    }
    for (const std::string& input : inputs) {
        const std::int64_t expected = counts[input];
        ReadNamedAndPiped(input, [expected](const SRead& read) {
            ASSERT_EQ(read.refusal, "");
            EXPECT_EQ(read.frames, expected);
            EXPECT_EQ(read.missing, 0);
            EXPECT_FALSE(read.cut);
            EXPECT_EQ(read.warnings, 0u);
        });
        for (const bool piped : {false, true}) {
            SCOPED_TRACE(input + (piped ? " through the product, piped" : " through the product"));
            const SRun run = ProcessInput(input, piped);
            ASSERT_EQ(run.status, 0) << run.output;
            EXPECT_NE(run.output.find(std::to_string(expected) + " frames, "), std::string::npos)
                << run.output;
            EXPECT_EQ(run.output.find("warning"), std::string::npos) << run.output;
            // Tags are no news; a trailer is bytes that are no audio.
            EXPECT_EQ(run.output.find("note") != std::string::npos,
                      input.find("trailer") != std::string::npos)
                << run.output;
            EXPECT_EQ(ReadAudio(PathOf("out.flac")).info.frames, expected);
            fs::remove(PathOf("out.flac"));
        }
    }
}
