/*
 * Checks the WAV writer byte by byte and then through other programs that read its output. Fill
 * builds the audio data, the writer puts a file into a temporary folder, and ReadFile, U32 and
 * Floats take it apart again, while the Append helpers build the bytes it should contain. The
 * tests cover the header, interleaving, silent and short channels, empty data and formats that
 * must be refused. The last test runs sox and python3, so both must be installed.
 */
#include "audio/dsp/wav/WAVFile.h"

#include "audio/dsp/wav/AudioData.h"
#include "core/files/Shell.h"
#include "core/files/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

using Tovik::Audio::CAudioData;
using Tovik::Audio::WriteWAVFile;
using Tovik::Audio::DSP::CAudioStream;
using Tovik::Tests::CTempFolder;

namespace {

using Bytes = std::vector<unsigned char>;

// Data whose channel c holds the given samples, each channel owning a copy of them.
void Fill(CAudioData& data, double rate, const std::vector<std::vector<float>>& channels) {
    data.SetSampleRate(rate);
    // The data's length comes from the first channel alone, so a later channel can be made shorter
    // than the data on purpose.
    data.SetLength(channels.empty() ? 0 : static_cast<std::int64_t>(channels[0].size()));
    data.SetChannelCount(static_cast<int>(channels.size()));
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const auto length = static_cast<int>(channels[c].size());
        // The extra float keeps the allocation from having size zero for an empty channel; the
        // stream's length does not count it. The final true hands the array over to the stream,
        // which then releases it.
        float* samples = new float[channels[c].size() + 1];
        std::copy(channels[c].begin(), channels[c].end(), samples);
        data.GetChannel(static_cast<int>(c)) = CAudioStream(samples, length, 0, 1, true);
    }
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian. The top byte is widened to unsigned before its shift, since 128 or more shifted
// by 24 would not fit a signed int.
std::uint32_t U32(const Bytes& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void AppendU32(Bytes& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void AppendText(Bytes& bytes, const char* text) {
    bytes.insert(bytes.end(), text, text + std::strlen(text));
}

// Takes the float's bit pattern unchanged and leaves the byte order to AppendU32, so the result
// does not depend on the host.
void AppendFloat(Bytes& bytes, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    AppendU32(bytes, bits);
}

// Assumes that from is not past the end, because the unsigned subtraction would wrap. Up to three
// trailing bytes are dropped.
std::vector<float> Floats(const Bytes& bytes, std::size_t from) {
    std::vector<float> values((bytes.size() - from) / 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint32_t bits = U32(bytes, from + 4 * i);
        std::memcpy(&values[i], &bits, 4);
    }
    return values;
}

std::string RunCommand(const std::string& command) {
    std::string output;
    const unsigned code = Tovik::System::ExecuteCommand(command.c_str(), &output);
    // A failing command is recorded with its output, but the test goes on and the caller still
    // gets the text.
    EXPECT_EQ(code, 0u) << command << "\n" << output;
    return output;
}

// Reads a WAV file the way Python programs do without a float-capable wave module (its wave
// reader takes PCM only): walks the RIFF chunks and decodes the samples with struct. Prints the
// format fields and writes the decoded samples as raw little-endian floats.
constexpr const char* PythonReader = R"(import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[0:4] == b'RIFF' and data[8:12] == b'WAVE', 'not RIFF WAVE'
assert struct.unpack('<I', data[4:8])[0] == len(data) - 8, 'RIFF size'
pos, chunks, fmt, samples = 12, [], None, None
while pos < len(data):
    name, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
    body = data[pos + 8:pos + 8 + size]
    chunks.append(name.decode())
    if name == b'fmt ':
        fmt = struct.unpack('<HHIIHH', body)
    elif name == b'data':
        samples = struct.unpack('<%df' % (size // 4), body)
    pos += 8 + size + (size & 1)
tag, channels, rate, byte_rate, align, bits = fmt
print(' '.join(chunks), tag, channels, rate, byte_rate, align, bits, len(samples) // channels)
open(sys.argv[2], 'wb').write(struct.pack('<%df' % len(samples), *samples))
)";

} // namespace

TEST(WAVFile, TwoChannelsOfThreeFramesGiveTheSixtyEightByteFile) {
    CTempFolder folder;
    CAudioData data;
    Fill(data, 44100.0, {{0.5f, -1.0f, 0.25f}, {1.5f, 2.0f, -0.125f}});
    ASSERT_TRUE(WriteWAVFile((folder / "a.wav").c_str(), data));

    Bytes expected;
    AppendText(expected, "RIFF");
    // The RIFF size leaves out its own eight-byte chunk header: 68 - 8 = 60.
    AppendU32(expected, 60);
    AppendText(expected, "WAVEfmt ");
    AppendU32(expected, 16);
    // Two 16-bit fields in one little-endian word, the low half first: the bytes are 3, 0, 2, 0.
    AppendU32(expected, 3 | 2 << 16); // format tag 3, 2 channels
    AppendU32(expected, 44100);
    // Bytes per second: 44100 frames of 2 channels with 4 bytes each.
    AppendU32(expected, 352800);
    AppendU32(expected, 8 | 32 << 16); // block align 8, 32 bits
    AppendText(expected, "data");
    AppendU32(expected, 24);
    // Samples go frame by frame, the first of each channel and then the second. Values beyond 1
    // must come through without clipping.
    for (float sample : {0.5f, 1.5f, -1.0f, 2.0f, 0.25f, -0.125f})
        AppendFloat(expected, sample);
    EXPECT_EQ(ReadFile(folder / "a.wav"), expected);
}

TEST(WAVFile, TruncatesTheRateAndWritesSilenceAsZeros) {
    CTempFolder folder;
    CAudioData data;
    Fill(data, 48000.7, {{1.0f, 2.0f, 3.0f, 4.0f}, {5.0f, 6.0f, 7.0f, 8.0f}, {9.0f, 9.0f}});
    // A silent channel whose memory still holds values, and a channel shorter than the data.
    float stale[4] = {7.0f, 7.0f, 7.0f, 7.0f};
    data.GetChannel(1) = CAudioStream(stale, 4, 0, 1, false);
    // Deferral must be set before the silent flag, or the sevens would be zeroed at once and the
    // test could not show that the writer heeds the silence.
    data.GetChannel(1).SetDeferredClear(true);
    data.GetChannel(1).SetSilent(true);
    ASSERT_TRUE(WriteWAVFile((folder / "b.wav").c_str(), data));

    const Bytes bytes = ReadFile(folder / "b.wav");
    ASSERT_EQ(bytes.size(), 44u + 4 * 3 * 4);
    EXPECT_EQ(U32(bytes, 24), 48000u);
    // The byte rate is built from the truncated rate: 48000 * 12 = 576000.
    EXPECT_EQ(U32(bytes, 28), 48000u * 3 * 4);
    // Four frames of three channels: the silent second channel gives 0 throughout, and the third
    // runs out after two nines and is padded with zeros.
    EXPECT_EQ(Floats(bytes, 44), (std::vector<float>{1, 0, 9, 2, 0, 9, 3, 0, 0, 4, 0, 0}));
}

TEST(WAVFile, EmptyDataLeavesAHeaderOnlyFileAndFails) {
    CTempFolder folder;
    CAudioData data;
    Fill(data, 44100.0, {{}, {}});
    // Failure is reported, yet the header is on disk: 44 bytes with a RIFF size of 44 - 8 = 36 and
    // a data size of 0.
    EXPECT_FALSE(WriteWAVFile((folder / "empty.wav").c_str(), data));

    const Bytes bytes = ReadFile(folder / "empty.wav");
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(U32(bytes, 4), 36u);
    EXPECT_EQ(U32(bytes, 40), 0u);
}

TEST(WAVFile, RefusesWhatNoFileCanHoldAndCreatesNothing) {
    CTempFolder folder;
    CAudioData good;
    Fill(good, 44100.0, {{1.0f}});
    EXPECT_FALSE(WriteWAVFile(nullptr, good));
    EXPECT_FALSE(WriteWAVFile((folder / "missing/folder.wav").c_str(), good));

    struct SCase {
        const char* name;
        double rate;
        int channels;
        std::int64_t length;
    };
    // The last two cases break only a derived value. A rate of 2e9 fits in 32 bits, but four bytes
    // per frame make 8e9; and 2^29 frames of 8 bytes make 2^32, one more than a 32-bit size can
    // hold.
    const SCase cases[] = {
        {"no channels", 44100.0, 0, 1},
        {"rate below 1 Hz", 0.5, 1, 1},
        {"negative rate", -44100.0, 1, 1},
        {"NaN rate", std::numeric_limits<double>::quiet_NaN(), 1, 1},
        {"rate beyond 32 bits", 5e9, 1, 1},
        {"byte rate beyond 32 bits", 2e9, 1, 1},
        {"more than 4 GiB", 44100.0, 2, std::int64_t{1} << 29},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAudioData data;
        data.SetSampleRate(c.rate);
        data.SetChannelCount(c.channels);
        data.SetLength(c.length);
        const std::string path = folder / (std::string(c.name) + ".wav");
        EXPECT_FALSE(WriteWAVFile(path.c_str(), data));
        // Unlike empty data, a refused format must be detected before the file is created.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST(WAVFile, SoxAndPythonReadBackTheExactSamples) {
    CTempFolder folder;
    // sox warns that the 16-byte "fmt " of a float file lacks the extension field (-V1 keeps
    // that quiet). It works on 32-bit integers internally: samples in [-1, 1) on a 2^-23 grid pass
    // exactly.
    std::mt19937 random(34);
    // These integers have at most 24 significant bits, so the conversion to float is exact, and
    // scaling by 2^-23 only moves the exponent.
    std::uniform_int_distribution<int> step(-(1 << 23), (1 << 23) - 1);
    std::vector<std::vector<float>> channels(3, std::vector<float>(1001));
    for (auto& channel : channels)
        for (float& value : channel)
            value = std::ldexp(static_cast<float>(step(random)), -23);
    // Makes sure that the lower bound itself, which the random values may miss, is part of the
    // data.
    channels[2][7] = -1.0f;
    CAudioData data;
    Fill(data, 22050.0, channels);
    const std::string wav = folder / "c.wav";
    ASSERT_TRUE(WriteWAVFile(wav.c_str(), data));

    Bytes interleaved;
    for (std::size_t i = 0; i < 1001; ++i)
        for (const auto& channel : channels)
            AppendFloat(interleaved, channel[i]);

    EXPECT_EQ(RunCommand("sox --i -V1 -c '" + wav + "'"), "3\n");
    EXPECT_EQ(RunCommand("sox --i -V1 -r '" + wav + "'"), "22050\n");
    EXPECT_EQ(RunCommand("sox --i -V1 -s '" + wav + "'"), "1001\n");
    EXPECT_EQ(RunCommand("sox --i -V1 -e '" + wav + "'"), "Floating Point PCM\n");
    // Converts to headerless little-endian 32-bit floats, which can be compared directly with the
    // interleaved samples.
    RunCommand("sox -V1 '" + wav + "' -t f32 -e floating-point -L '" + (folder / "sox.raw") + "'");
    EXPECT_EQ(ReadFile(folder / "sox.raw"), interleaved);

    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before python3 starts.
    std::ofstream(folder / "reader.py") << PythonReader;
    // The chunk name "fmt " brings its own trailing space, hence the two spaces in the expected
    // line. The byte rate is 22050 * 12 = 264600.
    EXPECT_EQ(RunCommand("python3 '" + (folder / "reader.py") + "' '" + wav + "' '" +
                         (folder / "python.raw") + "'"),
              "fmt  data 3 3 22050 264600 12 32 1001\n");
    EXPECT_EQ(ReadFile(folder / "python.raw"), interleaved);
}
