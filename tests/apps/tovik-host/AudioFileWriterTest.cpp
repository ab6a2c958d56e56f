// The output writer against the 32-bit size mark of classic WAV and AIFF files. The mark is the
// writer's seam: the product writes against 4 GB, the tests against a few kilobytes, so that no
// test writes gigabytes.

#include "tovik-host/AudioFile.h"
#include "tovik-host/HostError.h"
#include "tovik-host/PendingFile.h"

#include "HostRun.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace HostRun;
using Tovik::Host::CAudioFileWriter;
using Tovik::Host::CHostError;
using Tovik::Host::CPendingFile;

class AudioFileWriterTest : public TovikHostTest {};

// A WAV output that may pass the mark (its length unknown, or promised past it) takes the wide
// way: RF64, which stays a classic WAV (extensible) below the mark; one known to stay below is the
// classic WAV it always was. An AIFF output is refused before the mark: at once when its length
// is promised past it, else by the write that would pass it, with nothing written past the mark
// and nothing left behind; so is a WAV of an encoding RF64 does not hold, by the bytes it writes.
TEST_F(AudioFileWriterTest, LongOutputsAreWrittenWholeOrRefusedBeforeTheSizeMark) {
    constexpr std::uint64_t kSmallMark = 64 * 1024; // 16-bit stereo: some 16380 frames
    constexpr std::uint64_t kRealMark = Tovik::Host::k32BitSizeMark;
    struct SCase {
        const char* name;
        int format;
        std::int64_t promised; // -1: unknown
        std::int64_t frames;   // written, 4096 at a time
        std::uint64_t mark;
        int readsAs; // the container read back; 0 when the output is refused
    };
    const SCase cases[] = {
        {"short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000, 1000, kRealMark, SF_FORMAT_WAV},
        {"promised-long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 20000, 20000, kSmallMark,
         SF_FORMAT_WAVEX},
        {"unknown.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, -1, 20000, kRealMark, SF_FORMAT_WAVEX},
        {"fits.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16000, 16000, kSmallMark, SF_FORMAT_AIFF},
        {"promised-long.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 20000, 20000, kSmallMark, 0},
        {"unknown.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, -1, 20000, kSmallMark, 0},
        // Encodings without fixed sample bytes are held to the mark by the bytes they write.
        {"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, -1, 80000, kSmallMark, 0},
        {"ms.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 80000, 80000, kSmallMark, 0},
        {"ima.aiff", SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM, -1, 80000, kSmallMark, 0},
    };
    for (const SCase& each : cases) {
        SCOPED_TRACE(each.name);
        const std::string path = PathOf(each.name);
        std::vector<float> block(4096 * 2);
        std::string refusal;
        std::int64_t written = 0;
        std::uint64_t largest = 0; // the file's size on disk after each write
        try {
            CPendingFile pending(path);
            CAudioFileWriter writer(pending, {48000, 2, each.format, each.promised}, each.mark);
            for (; written < each.frames; written += 4096) {
                const int frames =
                    static_cast<int>(std::min<std::int64_t>(4096, each.frames - written));
                for (int i = 0; i < frames; ++i) {
                    block[2 * i] = Sample(written + i, 0);
                    block[2 * i + 1] = Sample(written + i, 1);
                }
                writer.Write(block.data(), frames);
                struct stat status {};
                fstat(pending.Descriptor(), &status);
                largest = std::max(largest, static_cast<std::uint64_t>(status.st_size));
            }
            writer.Close();
            pending.Commit();
        } catch (const CHostError& error) {
            EXPECT_EQ(error.Status(), Tovik::Host::EExitStatus::kOutput);
            refusal = error.what();
        }
        EXPECT_LE(largest, each.mark);
        if (each.readsAs == 0) {
            std::smatch at;
            ASSERT_TRUE(std::regex_search(
                refusal, at,
                std::regex("^output " + std::regex_replace(path, std::regex("[.]"), "[.]") +
                           " cannot hold this run's audio: (an AIFF|a classic WAV) file's sizes "
                           "count 32 bits, so it ends at 4 GB [(]65536 bytes[)], which the audio "
                           "passes at frame ([0-9]+) [(]")))
                << refusal;
            const std::int64_t fit = std::stoll(at[2]);
            EXPECT_GT(fit, 16000);
            // Promised past the mark in fixed sample bytes: refused before the first frame; else
            // by the write that would pass it.
            if (each.promised > 0 && Tovik::Host::WholeNumberBits(each.format) > 0) {
                EXPECT_EQ(written, 0);
            } else {
                EXPECT_LE(written, fit);
                EXPECT_GT(written + 4096, fit);
            }
            EXPECT_TRUE(Listing().empty());
            continue;
        }
        ASSERT_EQ(refusal, "");
        const SAudio audio = ReadAudio(path);
        EXPECT_EQ(audio.info.format & SF_FORMAT_TYPEMASK, each.readsAs);
        ASSERT_EQ(audio.info.frames, each.frames);
        for (std::size_t i = 0; i < audio.samples.size(); ++i)
            ASSERT_NEAR(audio.samples[i], Sample(static_cast<std::int64_t>(i / 2), i % 2),
                        1.0 / 32768)
                << i;
        // RF64's peak chunk keeps no time of writing: equal audio, equal bytes.
        const std::string bytes = Bytes(path);
        if (const auto peak = bytes.find("PEAK"); peak != std::string::npos && peak < 200) {
            EXPECT_EQ(bytes.substr(peak + 12, 4), std::string(4, '\0'));
        }
        fs::remove(path);
    }
    // RF64 holds no ADPCM: a WAV of it stays classic, whatever its length.
    {
        CPendingFile pending(PathOf("adpcm.wav"));
        CAudioFileWriter writer(pending, {48000, 2, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, -1});
        writer.Write(std::vector<float>(2 * 4096).data(), 4096);
        writer.Close();
        pending.Commit();
    }
    EXPECT_EQ(ReadAudio(PathOf("adpcm.wav")).info.format, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
}

// Through the product: a sparse Wave64 input that promises 4.4 GB of float stereo (95 minutes at
// 96 kHz, a few kilobytes on disk) is refused as an AIFF output before a frame runs, with nothing
// left behind.
TEST_F(AudioFileWriterTest, AnAIFFOutputPastTheMarkIsRefusedBeforeTheRun) {
    const std::string input =
        WriteAudio("small.w64", 2, 10, SF_FORMAT_W64 | SF_FORMAT_FLOAT, 96000);
    std::string bytes = Bytes(input);
    const auto data = bytes.find("data", 40);
    ASSERT_NE(data, std::string::npos);
    constexpr std::uint64_t kAudioBytes = 4400000000u;
    const auto le64 = [&bytes](std::size_t at, std::uint64_t value) {
        for (int i = 0; i < 8; ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    le64(data + 16, kAudioBytes + 24);
    le64(16, data + 24 + kAudioBytes);
    bytes.resize(data + 24);
    WriteText("big.w64", bytes);
    fs::resize_file(PathOf("big.w64"), data + 24 + kAudioBytes);
    fs::remove(input);

    const SRun run = Host({"process", PathOf("big.w64"), PathOf("out.aiff")});
    EXPECT_EQ(run.status, 4) << run.output;
    EXPECT_NE(run.output.find("output " + PathOf("out.aiff") +
                              " cannot hold this run's audio: an AIFF file's sizes count 32 bits, "
                              "so it ends at 4 GB (4294967295 bytes), which the audio passes at "
                              "frame 536870898 (5592.405 s); nothing was written"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(Listing(), std::vector<std::string>{"big.w64"});
}

} // namespace
