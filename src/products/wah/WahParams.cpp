/*
 * Holds the parameter limits and turns incoming values into the units the signal path uses, then
 * moves them frame by frame. Read fills slot 0 with clamped, converted values and their converted
 * bounds, and the other slots with ramp steps; Ramp or RampTracks then applies the steps. RampRule
 * and Convert work as a pair: a decibel value becomes a factor, so its step multiplies, while a
 * linearly converted value has its step added. Slot 0 and slot 1 must both be read before ramping,
 * as the bounds and the steps come from there.
 */
#include "products/wah/WahParams.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Tovik::Audio::DSP::Filters {

// Rows follow EWahParam and hold minimum, maximum and default. The minimum must not exceed the
// maximum, which std::clamp requires, and the default must lie between them because Sanitize
// returns it without clamping.
const SWahParamRange kWahParamRanges[kWahParamCount] = {
    {-20.0, 20.0, 0.0},      // In Gain
    {-20.0, 20.0, 0.0},      // Out Gain
    {0.0, 100.0, 0.0},       // Position
    {0.0, 1.0, 0.0},         // Auto Mode
    {-100.0, 100.0, 0.0},    // Depth
    {0.0, 100.0, 50.0},      // Sensitivity
    {0.1, 1000.0, 10.0},     // Attack
    {30.0, 2000.0, 500.0},   // Release
    {20.0, 22000.0, 400.0},  // Lo Freq
    {0.01, 5.0, 1.0},        // Lo BW
    {-40.0, 40.0, 0.0},      // Lo Peak
    {-40.0, 40.0, 0.0},      // Lo Gain
    {20.0, 22000.0, 2200.0}, // Hi Freq
    {0.01, 5.0, 1.0},        // Hi BW
    {-40.0, 40.0, 0.0},      // Hi Peak
    {-40.0, 40.0, 0.0},      // Hi Gain
    {0.0, 1.0, 0.0},         // Auto Type
    {0.0, 10.0, 0.5},        // Rate
    {0.0, 23.0, 13.0},       // Sync Rate
    {-100.0, 100.0, 0.0},    // Swing
    {0.0, 1.0, 0.0},         // Sync
    {0.0, 100.0, 0.0},       // Phase
};

namespace {

constexpr double kTwoPi = 6.283185307179586;

enum class ERamp { None, Multiply, Add };

// Must agree with Convert: the parameters that go through std::pow are the multiplied ones. Those
// under default, such as Depth and Attack, ignore their steps and change only when slot 0 is read
// again.
ERamp RampRule(int param) {
    switch (param) {
    case kWahInGain:
    case kWahOutGain:
    case kWahLoPeak:
    case kWahLoGain:
    case kWahHiPeak:
    case kWahHiGain:
        return ERamp::Multiply;
    case kWahPosition:
    case kWahLoFreq:
    case kWahLoBW:
    case kWahHiFreq:
    case kWahHiBW:
    case kWahRate:
    case kWahSyncRate:
    case kWahSwing:
    case kWahPhase:
        return ERamp::Add;
    default:
        return ERamp::None;
    }
}

// The internal value of v (a value or, the conversion being the same, a ramp step).
double Convert(int param, double v, double sampleRate) {
    // The linear cases have no offset, so converting a step and adding it equals converting the
    // sum. In the decibel cases the sum turns into a product, and a step of 0 dB becomes the
    // factor 1.
    switch (param) {
    case kWahInGain:
    case kWahOutGain:
    case kWahLoGain:
    case kWahHiGain:
        return std::pow(10.0, v / 20.0);
    case kWahLoPeak:
    case kWahHiPeak:
        // Half the decibels, thus the square root of the gain: 40 dB gives 10, not 100.
        return std::pow(10.0, (v * 0.5) / 20.0);
    case kWahPosition:
    case kWahSwing:
        return v * 0.01;
    case kWahDepth:
        return v * 0.02;
    case kWahSensitivity:
        return v * 0.05;
    case kWahAttack:
    case kWahRelease:
        // Milliseconds to samples: 10 ms at 48000 Hz is 480.
        return v * sampleRate * 0.001;
    case kWahLoFreq:
    case kWahHiFreq:
        return v * kTwoPi / sampleRate;
    case kWahLoBW:
    case kWahHiBW:
        return v * 0.5;
    case kWahPhase:
        // The sign flips, so 0 to 100 becomes 0 to -1 and a zero becomes -0.0.
        return v * -0.01;
    default:
        return v;
    }
}

double Sanitize(int param, double v) {
    const SWahParamRange& range = kWahParamRanges[param];
    // Tested first because std::clamp would hand a NaN back unchanged. Infinities need no test, as
    // clamping brings them to a limit.
    if (std::isnan(v)) {
        return range.defaultValue;
    }
    return std::clamp(v, range.min, range.max);
}

} // namespace

// Zeroes the bounds and the multiplying steps as well, so ramping a cleared table keeps the values
// at 0 until Read has run.
void CWahParamTable::Clear() noexcept {
    for (auto& slot : m_slots) {
        std::fill(std::begin(slot), std::end(slot), 0.0);
    }
    std::fill(std::begin(m_low), std::end(m_low), 0.0);
    std::fill(std::begin(m_high), std::end(m_high), 0.0);
}

void CWahParamTable::Read(const Containers::IConstValueVector<double>& values, int slot,
                          double sampleRate) noexcept {
    // Written as a negated comparison so that a NaN rate is refused too; the slot then keeps its
    // former contents.
    if (slot < 0 || slot >= kSlotCount || !(sampleRate > 0.0)) {
        return;
    }
    const int count = values.GetCount();
    for (int i = 0; i < kWahParamCount; ++i) {
        if (slot == 0) {
            const double v = i < count ? values.GetValue(i) : kWahParamRanges[i].defaultValue;
            m_slots[0][i] = Convert(i, Sanitize(i, v), sampleRate);
            const double a = Convert(i, kWahParamRanges[i].min, sampleRate);
            const double b = Convert(i, kWahParamRanges[i].max, sampleRate);
            // Sorted after conversion, because Phase converts its minimum to -0.0 and its maximum
            // to -1.
            m_low[i] = std::min(a, b);
            m_high[i] = std::max(a, b);
            continue;
        }
        // A step is not held to the parameter's range, since it is a change and may well be
        // negative. A missing or non-finite one becomes 0, which means no movement under either
        // rule.
        double step = i < count ? values.GetValue(i) : 0.0;
        if (!std::isfinite(step)) {
            step = 0.0;
        }
        double converted = Convert(i, step, sampleRate);
        // A finite decibel step can still overflow: 10000 dB would be 10^500. It is replaced by
        // the step that changes nothing, 1 or 0.
        if (!std::isfinite(converted)) {
            converted = RampRule(i) == ERamp::Multiply ? 1.0 : 0.0;
        }
        m_slots[slot][i] = converted;
    }
}

void CWahParamTable::GetMovingRamps(SMovingRamps& moving) const noexcept {
    moving.multipliedCount = 0;
    moving.addedCount = 0;
    for (int i = 0; i < kWahParamCount; ++i) {
        const double value = m_slots[0][i];
        const double step = m_slots[1][i];
        // NaN fails the range test, so it counts as moving.
        const bool inRange = value >= m_low[i] && value <= m_high[i];
        switch (RampRule(i)) {
        case ERamp::Multiply:
            // A value outside its bounds is listed even with a neutral step, because the clamp
            // would change it.
            if (!(inRange && step == 1.0)) {
                moving.multiplied[moving.multipliedCount++] = i;
            }
            break;
        case ERamp::Add:
            // v + (-0) is v for every v; v + (+0) is v except for v = -0.
            if (!(inRange && step == 0.0 && (std::signbit(step) || !std::signbit(value)))) {
                moving.added[moving.addedCount++] = i;
            }
            break;
        case ERamp::None:
            break;
        }
    }
}

namespace {

// Up to four parameters side by side, each in its own register chain.
template <bool Multiply>
void RampGroup(const int* params, int n, int count, double* values, const double* steps,
               const double* low, const double* high, double* const* tracks) {
    // Unused lanes stay at zero and write to a one-element dummy with stride 0, so the inner loops
    // can run a fixed four lanes whatever n is.
    constexpr int width = 4;
    double v[width] = {};
    double s[width] = {};
    double lo[width] = {};
    double hi[width] = {};
    double* track[width] = {};
    double unused[1];
    for (int g = 0; g < width; ++g) {
        if (g < n) {
            const int i = params[g];
            v[g] = values[i];
            s[g] = steps[i];
            lo[g] = low[i];
            hi[g] = high[i];
            track[g] = tracks[i];
        } else {
            track[g] = unused;
        }
    }
    const int stride[width] = {1, n > 1 ? 1 : 0, n > 2 ? 1 : 0, n > 3 ? 1 : 0};
    // Clamping a value inside its range changes nothing, so a run that never leaves the ranges
    // is the same without the clamps, whose latency would add to every step's.
    double end[width];
    // The run advances end and leaves v at the starting values, which the clamped pass needs if
    // this one is discarded.
    for (int g = 0; g < width; ++g) {
        end[g] = v[g];
    }
    for (int k = 0; k < count; ++k) {
#pragma GCC unroll 4
        for (int g = 0; g < width; ++g) {
            track[g][k * stride[g]] = end[g];
            end[g] = Multiply ? end[g] * s[g] : end[g] + s[g];
        }
    }
    bool inside = true;
    for (int g = 0; g < n; ++g) {
        // Finite values and steps give no NaN, so the extremes tell (NaN fails both comparisons).
        double least = end[g];
        double most = end[g];
        // Starts at 1 because element 0 is the starting value, written the same way by both
        // passes; only results of a step can need clamping.
        for (int k = 1; k < count; ++k) {
            least = std::min(least, track[g][k]);
            most = std::max(most, track[g][k]);
        }
        inside =
            inside && std::isfinite(v[g]) && std::isfinite(s[g]) && least >= lo[g] && most <= hi[g];
    }
    // Overwrites the tracks from the start with clamping. With a limit of 10, a value of 9 and a
    // step of 1.1, the first pass records 9, 9.9, 10.89 and this one 9, 9.9, 10.
    if (!inside) {
        for (int k = 0; k < count; ++k) {
#pragma GCC unroll 4
            for (int g = 0; g < width; ++g) {
                track[g][k * stride[g]] = v[g];
                v[g] = std::clamp(Multiply ? v[g] * s[g] : v[g] + s[g], lo[g], hi[g]);
            }
        }
        std::copy(v, v + width, end);
    }
    for (int g = 0; g < n; ++g) {
        values[params[g]] = end[g];
    }
}

} // namespace

void CWahParamTable::RampTracks(const SMovingRamps& moving, int count,
                                double* const* tracks) noexcept {
    // Takes the list in groups of four, the last one possibly shorter: nine parameters run as 4, 4
    // and 1.
    for (int k = 0; k < moving.multipliedCount; k += 4) {
        RampGroup<true>(moving.multiplied + k, std::min(4, moving.multipliedCount - k), count,
                        m_slots[0], m_slots[1], m_low, m_high, tracks);
    }
    for (int k = 0; k < moving.addedCount; k += 4) {
        RampGroup<false>(moving.added + k, std::min(4, moving.addedCount - k), count, m_slots[0],
                         m_slots[1], m_low, m_high, tracks);
    }
}

void CWahParamTable::Ramp(int n) noexcept {
    // The last slot has no step slot above it, so only n = 0 and n = 1 do anything.
    if (n < 0 || n + 1 >= kSlotCount) {
        return;
    }
    double* values = m_slots[n];
    const double* steps = m_slots[n + 1];
    for (int i = 0; i < kWahParamCount; ++i) {
        switch (RampRule(i)) {
        case ERamp::Multiply:
            values[i] *= steps[i];
            break;
        case ERamp::Add:
            values[i] += steps[i];
            break;
        case ERamp::None:
            continue;
        }
        // The bounds describe values, not steps: applied to slot 1, they would turn a falling
        // frequency's negative step into a positive one.
        if (n == 0) {
            values[i] = std::clamp(values[i], m_low[i], m_high[i]);
        }
    }
}

} // namespace Tovik::Audio::DSP::Filters
