/*
 * Seeding fills a block of words, and draws hand them out in turn, recomputing the block in place
 * once it is used up. Seeding and drawing change the block and position under one mutex.
 */
#include "scripting/engine/MersenneTwister.h"

#include <ctime>

namespace Tovik::AngelScriptEngine {

namespace {

constexpr int kTwisterShift = 397;
constexpr std::uint32_t kTwisterMatrix = 0x9908b0dfu;
constexpr std::uint32_t kTwisterUpperMask = 0x80000000u;
constexpr std::uint32_t kTwisterLowerMask = 0x7fffffffu;

} // namespace

CMersenneTwister::CMersenneTwister() {
    SeedWithTime();
}

void CMersenneTwister::SeedWithTime() {
    const std::int64_t seconds = static_cast<std::int64_t>(std::time(nullptr));
    Seed(static_cast<std::uint32_t>(seconds % 4294967295LL));
}

void CMersenneTwister::Seed(std::uint32_t seed) {
    const std::lock_guard lock(m_mutex);
    m_state[0] = seed;
    for (int i = 1; i < kStateWords; ++i) {
        const std::uint32_t previous = m_state[i - 1];
        // Adding i keeps a zero seed from leaving the block all zero: word 1 becomes 1.
        m_state[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<std::uint32_t>(i);
    }
    m_index = kStateWords;
}

// Takes no lock itself: NextUInt32 already holds the mutex, which is not recursive.
void CMersenneTwister::Regenerate() {
    for (int i = 0; i < kStateWords; ++i) {
        const std::uint32_t bits =
            (m_state[i] & kTwisterUpperMask) | (m_state[(i + 1) % kStateWords] & kTwisterLowerMask);
        // The ascending order matters: from i = 227 on, (227 + 397) % 624 = 0 reads words this
        // pass has already replaced.
        std::uint32_t next = m_state[(i + kTwisterShift) % kStateWords] ^ (bits >> 1);
        if (bits & 1u)
            next ^= kTwisterMatrix;
        m_state[i] = next;
    }
    m_index = 0;
}

std::uint32_t CMersenneTwister::NextUInt32() {
    std::uint32_t word;
    {
        const std::lock_guard lock(m_mutex);
        if (m_index >= kStateWords)
            Regenerate();
        word = m_state[m_index++];
    }
    // Scrambles only the local copy, so it needs no lock.
    word ^= word >> 11;
    word ^= (word << 7) & 0x9d2c5680u;
    word ^= (word << 15) & 0xefc60000u;
    word ^= word >> 18;
    return word;
}

double CMersenneTwister::MapToRange(std::uint32_t draw, double min, double max) {
    return static_cast<double>(draw) * (1.0 / 4294967295.0) * (max - min) + min;
}

} // namespace Tovik::AngelScriptEngine
