#pragma once

// A WAV file as the impulse capture writes it (32-bit float, a 44-byte header), read back by
// the tests that check a capture.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace Tovik::Testing {

// A WAV file as the capture writes it: the header's values and the interleaved samples.
struct SWave {
    int format = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<float> samples;
    std::int64_t Frames() const { return channels ? std::int64_t(samples.size()) / channels : 0; }
};

inline std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

inline std::optional<SWave> ReadWave(const std::string& path) {
    const std::string bytes = FileBytes(path);
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0)
        return std::nullopt;
    auto u16 = [&](std::size_t at) {
        return int(std::uint8_t(bytes[at])) | int(std::uint8_t(bytes[at + 1])) << 8;
    };
    auto u32 = [&](std::size_t at) {
        return u16(at) | u16(at + 2) << 16;
    };
    SWave wave;
    wave.format = u16(20);
    wave.channels = u16(22);
    wave.rate = u32(24);
    wave.bits = u16(34);
    wave.samples.resize((bytes.size() - 44) / 4);
    if (!wave.samples.empty())
        std::memcpy(wave.samples.data(), bytes.data() + 44, wave.samples.size() * 4);
    return wave;
}

} // namespace Tovik::Testing
