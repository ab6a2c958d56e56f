#include "tovik-host/AudioFile.h"
#include "tovik-host/BufferedFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What every whole-number output must hold for a float sample: rounded to the nearest step (ties
// to even), clipped at full scale, a NaN as silence.
struct SQuantizeReference {
    std::int32_t word;
    double magnitude; // in steps
    bool clipped;
};

SQuantizeReference QuantizeReference(float sample, int bits) {
    const double scale = std::ldexp(1.0, bits - 1);
    double value = std::nearbyint(static_cast<double>(sample) * scale);
    bool clipped = false;
    if (std::isnan(value)) {
        value = 0.0;
    } else if (value > scale - 1.0 || value < -scale) {
        value = std::clamp(value, -scale, scale - 1.0);
        clipped = true;
    }
    return {static_cast<std::int32_t>(static_cast<std::int64_t>(value) * (1ll << (32 - bits))),
            std::fabs(value), clipped};
}

TEST(AudioFileTest, StoredSamplesRoundToNearestClipAtFullScaleAndAreMeasured) {
    const float inf = std::numeric_limits<float>::infinity();
    for (const int bits : {8, 16, 24, 32}) {
        const float step = std::ldexp(1.0f, 1 - bits);
        const std::vector<float> edges = {
            0.0f,
            -0.0f,
            0.5f * step, // a tie: to the even step, 0
            1.5f * step, // a tie: to 2
            -2.5f * step,
            0.49f * step,
            1.0f - step,
            1.0f - 0.5f * step,
            1.0f,
            -1.0f,
            -1.0f - step,
            4.0f,
            -1e30f,
            inf,
            -inf,
            std::nanf(""),
            0.3f,
            -0.7f,
            0.123456789f,
            -1.0f - 0.5f * step, // a tie below full scale: to the even step, -full scale
            300.0f,
            -300.0f, // past every whole 32-bit number once scaled
            1e-40f}; // subnormal
        // Every length up to a few past the widest step, so that each sample takes each place.
        for (std::size_t count = 0; count <= edges.size(); ++count) {
            std::vector<float> samples(edges.begin(), edges.begin() + count);
            std::rotate(samples.begin(), samples.begin() + count / 2, samples.end());
            std::vector<std::int32_t> words(count, 12345);
            Tovik::Host::SStoredLevel level{0.25f, 3};
            Tovik::Host::QuantizeSamples(samples.data(), count, bits, words.data(), level);
            double peak = 0.0;
            std::int64_t clipped = 3;
            for (std::size_t i = 0; i < count; ++i) {
                const SQuantizeReference expected = QuantizeReference(samples[i], bits);
                ASSERT_EQ(words[i], expected.word)
                    << bits << " bits, sample " << samples[i] << " of " << count;
                peak = std::max(peak, expected.magnitude);
                clipped += expected.clipped;
            }
            // The level adds to what it held.
            EXPECT_EQ(level.peak,
                      std::max(0.25f, static_cast<float>(peak / std::ldexp(1.0, bits - 1))))
                << bits << " bits, " << count << " samples";
            EXPECT_EQ(level.clipped, clipped) << bits << " bits, " << count << " samples";

            // Stored as they are, the samples keep what lies beyond full scale.
            Tovik::Host::SStoredLevel floats{0.25f, 3};
            Tovik::Host::MeasureSamples(samples.data(), count, floats);
            float floatPeak = 0.25f;
            std::int64_t beyond = 3;
            for (const float sample : samples) {
                floatPeak = std::isnan(sample) ? floatPeak : std::max(floatPeak, std::fabs(sample));
                beyond += std::fabs(sample) > 1.0f;
            }
            EXPECT_EQ(floats.peak, floatPeak) << count << " samples";
            EXPECT_EQ(floats.clipped, beyond) << count << " samples";
        }

        // Many samples alike: any bit pattern (every class of float), and audio around full scale.
        std::mt19937 random(bits);
        std::vector<float> samples(4099);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const std::uint32_t bitsOf = random();
            if (i % 2 == 0)
                std::memcpy(&samples[i], &bitsOf, sizeof bitsOf);
            else
                samples[i] = static_cast<float>(bitsOf) * 0x1p-31f * 1.2f - 1.2f;
        }
        std::vector<std::int32_t> words(samples.size());
        Tovik::Host::SStoredLevel level;
        Tovik::Host::QuantizeSamples(samples.data(), samples.size(), bits, words.data(), level);
        std::int64_t clipped = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const SQuantizeReference expected = QuantizeReference(samples[i], bits);
            ASSERT_EQ(words[i], expected.word) << bits << " bits, sample " << samples[i];
            clipped += expected.clipped;
        }
        EXPECT_EQ(level.clipped, clipped) << bits << " bits";
    }
}

// A temporary file, removed with the object.
class CAudioFileTestFile {
public:
    CAudioFileTestFile() {
        m_path = (testing::TempDir() + "audio-file-test-XXXXXX");
        m_descriptor = mkstemp(m_path.data());
    }
    ~CAudioFileTestFile() {
        close(m_descriptor);
        unlink(m_path.c_str());
    }
    int Descriptor() const { return m_descriptor; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_descriptor = -1;
};

std::vector<char> AudioFileTestBytes(std::size_t size, int seed) {
    std::vector<char> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(seed)) >> 3);
    return bytes;
}

TEST(AudioFileTest, ABufferedFileWritesAndReadsWhatItIsGivenWherever) {
    const CAudioFileTestFile file;
    ASSERT_GE(file.Descriptor(), 0);
    // Bytes before the start stay untouched: a redirected standard input begins at its offset.
    const std::vector<char> before = AudioFileTestBytes(100, 7);
    ASSERT_EQ(pwrite(file.Descriptor(), before.data(), before.size(), 0), 100);

    // As libsndfile writes: a header, data in pieces of every size (one larger than the buffer),
    // then the header again at the start.
    const std::vector<char> header = AudioFileTestBytes(44, 1);
    const std::vector<char> data = AudioFileTestBytes(700 * 1024 + 17, 2);
    const std::vector<char> rewritten = AudioFileTestBytes(44, 3);
    {
        Tovik::Host::CBufferedFile writer(file.Descriptor(), 100);
        EXPECT_EQ(writer.Write(header.data(), 44), 44);
        std::size_t at = 0;
        for (const std::size_t piece : {1u, 3000u, 300u * 1024u, 5u, 8192u}) {
            EXPECT_EQ(writer.Write(data.data() + at, static_cast<std::int64_t>(piece)),
                      static_cast<std::int64_t>(piece));
            at += piece;
        }
        EXPECT_EQ(writer.Write(data.data() + at, static_cast<std::int64_t>(data.size() - at)),
                  static_cast<std::int64_t>(data.size() - at));
        EXPECT_EQ(writer.Tell(), static_cast<std::int64_t>(44 + data.size()));
        EXPECT_EQ(writer.Length(), static_cast<std::int64_t>(44 + data.size()));
        EXPECT_EQ(writer.Seek(0, SEEK_SET), 0);
        EXPECT_EQ(writer.Write(rewritten.data(), 44), 44);
        EXPECT_EQ(writer.Seek(0, SEEK_END), static_cast<std::int64_t>(44 + data.size()));
        EXPECT_EQ(writer.Seek(-1, SEEK_SET), -1);
        EXPECT_EQ(writer.Flush(), 0);
    }

    Tovik::Host::CBufferedFile reader(file.Descriptor(), 100);
    EXPECT_EQ(reader.Length(), static_cast<std::int64_t>(44 + data.size()));
    std::vector<char> read(44 + data.size() + 10);
    // Small reads, a seek back into what the buffer holds, then the rest in one read past the end.
    ASSERT_EQ(reader.Read(read.data(), 20), 20);
    ASSERT_EQ(reader.Seek(-10, SEEK_CUR), 10);
    ASSERT_EQ(reader.Read(read.data() + 10, 30), 30);
    const std::int64_t rest = static_cast<std::int64_t>(read.size()) - 40;
    EXPECT_EQ(reader.Read(read.data() + 40, rest), rest - 10);
    EXPECT_EQ(reader.Read(read.data(), 1), 0);
    EXPECT_EQ(reader.Error(), 0);
    EXPECT_TRUE(std::equal(rewritten.begin(), rewritten.end(), read.begin()));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), read.begin() + 44));

    std::vector<char> start(100);
    ASSERT_EQ(pread(file.Descriptor(), start.data(), 100, 0), 100);
    EXPECT_EQ(start, before);
}

TEST(AudioFileTest, ABufferedFileReportsAFailedWrite) {
    const CAudioFileTestFile file;
    const int readOnly = open(file.Path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    Tovik::Host::CBufferedFile writer(readOnly, 0);
    // The bytes wait in the buffer: the failure shows when they are written, and stays.
    const std::vector<char> data = AudioFileTestBytes(1000, 4);
    EXPECT_EQ(writer.Write(data.data(), 1000), 1000);
    EXPECT_EQ(writer.Flush(), EBADF);
    EXPECT_EQ(writer.Write(data.data(), 1000), 0);
    EXPECT_EQ(writer.Error(), EBADF);
    close(readOnly);
}

} // namespace
