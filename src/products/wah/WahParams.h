#pragma once

#include "core/ContainerInterfaces.h"

#include <algorithm>

namespace Tovik::Audio::DSP::Filters {

// The wah's 22 input parameters: their numbers, ranges and defaults, and the table that holds
// them in the units the signal path uses.
enum EWahParam : int {
    kWahInGain = 0,
    kWahOutGain,
    kWahPosition,
    kWahAutoMode,
    kWahDepth,
    kWahSensitivity,
    kWahAttack,
    kWahRelease,
    kWahLoFreq,
    kWahLoBW,
    kWahLoPeak,
    kWahLoGain,
    kWahHiFreq,
    kWahHiBW,
    kWahHiPeak,
    kWahHiGain,
    kWahAutoType,
    kWahRate,
    kWahSyncRate,
    kWahSwing,
    kWahSync,
    kWahPhase,
    kWahParamCount
};

struct SWahParamRange {
    double min;
    double max;
    double defaultValue;
};

// Indexed by EWahParam.
extern const SWahParamRange kWahParamRanges[kWahParamCount];

// Three slots of the 22 parameters in internal units: slot 0 holds the current values, slot k+1
// the per-frame ramp step applied to slot k. Values that arrive from documents or hosts are kept
// inside their ranges (NaN becomes the default) before conversion, and ramping never leaves the
// converted range, so no NaN or infinity reaches the filter design.
//
// Owned by the wah; used on the processing thread only. Nothing here allocates.
class CWahParamTable {
public:
    static constexpr int kSlotCount = 3;

    CWahParamTable() noexcept { Clear(); }

    void Clear() noexcept;

    // Converts a block of parameter values into slot `slot` (0: values, 1 and 2: ramp steps).
    // sampleRate converts times to samples and frequencies to radians per sample. Slots outside
    // 0..2 are ignored; missing values read as 0 (steps) or the default (slot 0).
    void Read(const Containers::IConstValueVector<double>& values, int slot,
              double sampleRate) noexcept;

    // Applies slot n+1 to slot n for every ramped parameter (multiplying or adding, by parameter),
    // keeping slot 0 within the converted ranges.
    void Ramp(int n) noexcept;

    // The parameters that ramping slot 0 by slot 1 actually moves: the others (a step of 1 for a
    // multiplied value, of 0 for an added one, on a value inside its range) keep their bits, so
    // skipping them gives what Ramp (0) gives.
    struct SMovingRamps {
        int multiplied[kWahParamCount];
        int multipliedCount = 0;
        int added[kWahParamCount];
        int addedCount = 0;

        bool Contains(int param) const noexcept {
            return std::find(multiplied, multiplied + multipliedCount, param) !=
                       multiplied + multipliedCount ||
                   std::find(added, added + addedCount, param) != added + addedCount;
        }
    };
    void GetMovingRamps(SMovingRamps& moving) const noexcept;
    // Ramp (0) for the moving parameters only: the same operations, the same bits.
    void RampMoving(const SMovingRamps& moving) noexcept {
        double* values = m_slots[0];
        const double* steps = m_slots[1];
        for (int k = 0; k < moving.multipliedCount; ++k) {
            const int i = moving.multiplied[k];
            values[i] = std::clamp(values[i] * steps[i], m_low[i], m_high[i]);
        }
        for (int k = 0; k < moving.addedCount; ++k) {
            const int i = moving.added[k];
            values[i] = std::clamp(values[i] + steps[i], m_low[i], m_high[i]);
        }
    }

    // count ramp steps of the moving parameters at once, the same bits as count RampMoving:
    // tracks[param][k] receives the value of param before step k (tracks[param] must not be null
    // for a moving parameter). Each value stays in a register for the whole run.
    void RampTracks(const SMovingRamps& moving, int count, double* const* tracks) noexcept;

    double Get(int param, int slot = 0) const noexcept { return m_slots[slot][param]; }
    double operator[](int param) const noexcept { return m_slots[0][param]; }

private:
    double m_slots[kSlotCount][kWahParamCount];
    // Converted bounds of slot 0, for ramping (sample-rate dependent, set by Read of slot 0).
    double m_low[kWahParamCount];
    double m_high[kWahParamCount];
};

} // namespace Tovik::Audio::DSP::Filters
