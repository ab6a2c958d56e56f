#pragma once

#include <cstdint>
#include <mutex>

namespace Tovik::AngelScriptEngine {

// The 32-bit Mersenne Twister (MT19937, period 2^19937 - 1) behind the scripts' rand(). Each
// engine wrapper owns one, seeded from the calendar time when the wrapper is made and never
// seeded again, so its sequence runs on across engine rebuilds.
//
// Script threads share their engine's generator with the script that owns the engine: draws are
// serialised, so no draw can tear the state or move the position outside the block.
class CMersenneTwister {
public:
    static constexpr int kStateWords = 624;

    // Seeds with SeedWithTime.
    CMersenneTwister();

    // Seeds with the current calendar time in seconds modulo 4294967295 (not 2^32).
    void SeedWithTime();
    // The reference initialisation for the seed; the first draw after it regenerates the block.
    void Seed(std::uint32_t seed);

    // The next number of the reference sequence; every 624th draw regenerates the block.
    std::uint32_t NextUInt32();
    // A draw mapped onto the closed range from min to max: u * (1 / 4294967295) * (max - min) +
    // min, in that order, so a draw of 0 gives min and one of 4294967295 gives max. With max below
    // min the answer lies between max and min.
    double NextDouble(double min, double max) { return MapToRange(NextUInt32(), min, max); }
    static double MapToRange(std::uint32_t draw, double min, double max);

private:
    void Regenerate();

    std::uint32_t m_state[kStateWords] = {};
    std::int32_t m_index = kStateWords;
    std::mutex m_mutex;
};

} // namespace Tovik::AngelScriptEngine
