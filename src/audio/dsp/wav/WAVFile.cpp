/*
 * Saves a recording as a float WAV file in one pass. BuildFormat first turns the data into header
 * fields and rejects what they cannot hold, so the later steps compute sizes without checking for
 * overflow. The header goes out with a data size of 0, then the interleaved frames in one write,
 * and last PatchSize seeks back to put in the sizes that match the frames written.
 */
#include "audio/dsp/wav/WAVFile.h"

#include "audio/dsp/streams/AudioStreamOperations.h"
#include "audio/dsp/streams/AudioStreams.h"
#include "audio/dsp/wav/AudioData.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace Tovik::Audio {

namespace {

constexpr std::uint16_t IEEEFloatFormat = 3;
constexpr std::uint16_t BitsPerSample = 32;
constexpr std::uint32_t BytesPerSample = BitsPerSample / 8;
// Byte positions of the two size fields; MakeHeader and PatchSize must agree on them.
constexpr long RiffSizeOffset = 4;
constexpr long DataSizeOffset = 40;
// What the RIFF size counts besides the samples: "WAVE", the "fmt " chunk and the "data" header.
constexpr std::uint32_t HeaderBytesAfterRiffSize = 36;
constexpr std::size_t HeaderSize = 44;

// blockAlign is the bytes of one frame over all channels, 8 for stereo.
struct SFormat {
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t blockAlign = 0;
    std::uint32_t dataBytes = 0;
};

// The header fields, or false when the data cannot be stored in a WAV file at all.
bool BuildFormat(const DSP::IAudioData& data, SFormat& format) {
    const int channels = data.GetStreams().GetCount();
    const double rate = data.GetSampleRate();
    constexpr std::uint32_t maxU32 = std::numeric_limits<std::uint32_t>::max();
    // Dividing by 4 keeps blockAlign within its 16-bit header field: 16383 channels give 65532
    // bytes.
    if (channels < 1 || channels > std::numeric_limits<std::uint16_t>::max() / 4)
        return false;
    // Written as a negation so that a NaN rate is refused too.
    if (!(rate >= 1.0) || rate >= static_cast<double>(maxU32) + 1.0)
        return false;
    format.channels = static_cast<std::uint16_t>(channels);
    format.sampleRate = static_cast<std::uint32_t>(rate);
    format.blockAlign = format.channels * BytesPerSample;
    // Keeps the bytes per second, sampleRate * blockAlign, within 32 bits for MakeHeader.
    if (format.sampleRate > maxU32 / format.blockAlign)
        return false;
    // Stream lengths are ints, and the RIFF size must still fit in 32 bits.
    const std::int64_t frames = data.GetLength() > 0 ? data.GetLength() : 0;
    // For stereo the limit is (4294967295 - 36) / 8 = 536870907 frames.
    if (frames > std::numeric_limits<int>::max() ||
        frames > (maxU32 - HeaderBytesAfterRiffSize) / format.blockAlign)
        return false;
    format.dataBytes = static_cast<std::uint32_t>(frames) * format.blockAlign;
    return true;
}

void Put16(unsigned char* at, std::uint16_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void Put32(unsigned char* at, std::uint32_t value) {
    // Shifting gives low byte first on any machine: 44100 (0xAC44) becomes 44 AC 00 00.
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::array<unsigned char, HeaderSize> MakeHeader(const SFormat& format, std::uint32_t dataBytes) {
    std::array<unsigned char, HeaderSize> header{};
    unsigned char* h = header.data();
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 100 stereo frames are 800 data bytes, so it
    // is 836 in a file of 844.
    Put32(h + RiffSizeOffset, HeaderBytesAfterRiffSize + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, IEEEFloatFormat);
    Put16(h + 22, format.channels);
    Put32(h + 24, format.sampleRate);
    Put32(h + 28, format.sampleRate * format.blockAlign);
    Put16(h + 32, static_cast<std::uint16_t>(format.blockAlign));
    Put16(h + 34, BitsPerSample);
    std::memcpy(h + 36, "data", 4);
    Put32(h + DataSizeOffset, dataBytes);
    return header;
}

bool PatchSize(std::FILE* file, long offset, std::uint32_t value) {
    unsigned char bytes[4];
    Put32(bytes, value);
    return std::fseek(file, offset, SEEK_SET) == 0 && std::fwrite(bytes, 1, 4, file) == 4;
}

// Interleaves the channels into one zeroed buffer: channel c of frame i lands at i * channels + c.
std::unique_ptr<float[]> Interleave(const DSP::IAudioData& data, const SFormat& format,
                                    int frames) {
    const std::size_t count = static_cast<std::size_t>(frames) * format.channels;
    // The zeros matter: CopyAudioStreams may only flag a destination as silent without writing to
    // it, and a short source leaves the rest untouched. A failed allocation gives null instead of
    // throwing.
    std::unique_ptr<float[]> samples(new (std::nothrow) float[count]());
    if (!samples)
        return nullptr;
    std::vector<DSP::CAudioStream> channels;
    channels.reserve(format.channels);
    for (int c = 0; c < format.channels; ++c)
        channels.emplace_back(samples.get(), frames, c, format.channels, false);
    // Borrows the array, which the vector frees; data() is taken after the last emplace_back, so
    // the pointer stays valid.
    DSP::CAudioStreams destination(format.channels, channels.data(), false);
    DSP::CopyAudioStreams(data.GetStreams(), destination, frames);
    // On a big-endian machine each sample's bytes are reversed in place, since the buffer is
    // written to the file as it is.
    if constexpr (std::endian::native != std::endian::little) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t bits;
            std::memcpy(&bits, &samples[i], 4);
            unsigned char bytes[4];
            Put32(bytes, bits);
            std::memcpy(&samples[i], bytes, 4);
        }
    }
    return samples;
}

} // namespace

bool WriteWAVFile(const char* path, const DSP::IAudioData& data) {
    SFormat format;
    if (path == nullptr || !BuildFormat(data, format))
        return false;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;

    // The sizes stay 0 until the frames are on disk, so a cut-off write never claims samples.
    const auto header = MakeHeader(format, 0);
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    // Fits an int because BuildFormat bounded the frame count.
    const int frames = static_cast<int>(format.dataBytes / format.blockAlign);
    std::size_t written = 0;
    if (ok && frames > 0) {
        const std::unique_ptr<float[]> samples = Interleave(data, format, frames);
        ok = samples != nullptr;
        if (ok) {
            // The item size is one frame, so written counts whole frames only and a partly written
            // frame stays out of the sizes.
            written = std::fwrite(samples.get(), format.blockAlign,
                                  static_cast<std::size_t>(frames), file);
            ok = written == static_cast<std::size_t>(frames);
        }
    } else {
        ok = false;
    }
    const auto dataBytes = static_cast<std::uint32_t>(written * format.blockAlign);
    // Also runs after a short write, so the frames that did get out are declared although the
    // result is false.
    if (written > 0) {
        // The call stands before "&& ok" so that it is made even when ok is already false.
        ok = PatchSize(file, DataSizeOffset, dataBytes) && ok;
        ok = PatchSize(file, RiffSizeOffset, HeaderBytesAfterRiffSize + dataBytes) && ok;
    }
    // fclose comes first so that the file is closed in every case; a failure to flush the last
    // bytes also gives false.
    return std::fclose(file) == 0 && ok;
}

} // namespace Tovik::Audio
