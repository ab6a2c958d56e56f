/*
 * Turns the difference between two snapshots of filter inputs into per-sample steps for one block,
 * then makes that block's end the next block's start. The end snapshot's dirty flags drive this:
 * ComputeVariations reads them to fill the sets, and Commit reads them again to copy values before
 * clearing them, so Commit comes last for a block. m_start and m_end only point at the two member
 * snapshots, which lets Commit swap roles without copying unchanged values.
 */
#include "audio/dsp/filter/FilterPropertiesVariations.h"

#include "audio/dsp/filter/FilterDescriptions.h"

#include <algorithm>

namespace Tovik::Audio::DSP {

namespace {

using Containers::IConstValueVector;
using Containers::IConstVector;
using Containers::IValueVector;

// A kind without its own case gets the custom-property count, so a number out of range is not
// reported; PrepareSets only passes kinds below kFilterObjectKindCount.
int ObjectCount(const IConstFilterDescriptions& descriptions, int kind) {
    switch (kind) {
    case kKindParams:
        return descriptions.GetParamsInfo().GetCount();
    case kKindStrings:
        return descriptions.GetStringsInfo().GetCount();
    case kKindCurves:
        return descriptions.GetCurvesInfo().GetCount();
    case kKindSurfaces:
        return descriptions.GetSurfacesInfo().GetCount();
    default:
        return descriptions.GetPropertiesInfo().GetCount();
    }
}

// Copies the flagged values; for object values the destination takes a reference to the same
// item and drops its own.
template <typename T>
void TakeChangedValues(const IConstValueVector<T>& from, IValueVector<T>& to,
                       const IConstVector<Core::IDirty>& flags) {
    // The shortest of the three vectors bounds the loop, so no index runs past any of them when
    // their sizes differ.
    const int count = std::min({flags.GetCount(), from.GetCount(), to.GetCount()});
    for (int i = 0; i < count; ++i) {
        if (flags.GetItem(i)->IsDirty()) {
            to.SetValue(i, from.GetValue(i));
        }
    }
}

// A limit entry that applies: given, present, positive (0 or NaN means none).
bool FindLimit(const IConstValueVector<double>* limits, int index, double& limit) {
    if (limits == nullptr || index >= limits->GetCount()) {
        return false;
    }
    // The out value is written even when the answer is false, so a caller may use it only after
    // true.
    limit = limits->GetValue(index);
    return limit > 0.0;
}

} // namespace

// Both pointers aim into this same object; a memberwise copy would point at the original's
// snapshots.
CFilterPropertiesVariations::CFilterPropertiesVariations()
    : m_start(&m_snapshotA)
    , m_end(&m_snapshotB) {}

CFilterPropertiesVariations::~CFilterPropertiesVariations() = default;

const IConstFilterPropertiesVariations::IVariationSet&
CFilterPropertiesVariations::GetVariations(int kind) const {
    // The range check comes before the array access. The fallback is a function-local static, so
    // the returned reference stays valid after the call.
    if (kind < 0 || kind >= kFilterObjectKindCount) {
        static const CVariationSet empty;
        return empty;
    }
    return m_sets[kind];
}

void CFilterPropertiesVariations::Resize(const IFilter& filter, int setsCount) {
    // The temporary adapter lives only until the inner call returns, so that overload must not
    // keep a reference to it.
    Resize(CFilterInputDescriptions(filter), setsCount);
}

void CFilterPropertiesVariations::Resize(const IConstFilterDescriptions& descriptions,
                                         int setsCount) {
    m_snapshotA.Resize(descriptions);
    m_snapshotB.Resize(descriptions);
    PrepareSets(descriptions, setsCount);
}

void CFilterPropertiesVariations::ResetToDefaults(const IFilter& filter, int setsCount) {
    ResetToDefaults(CFilterInputDescriptions(filter), setsCount);
}

void CFilterPropertiesVariations::ResetToDefaults(const IConstFilterDescriptions& descriptions,
                                                  int setsCount) {
    m_snapshotA.InitFromDescriptions(descriptions);
    m_snapshotB.InitFromDescriptions(descriptions);
    // This goes through m_end rather than a fixed snapshot, because after an odd number of commits
    // the end is m_snapshotA.
    m_end->ClearDirtyFlags();
    PrepareSets(descriptions, setsCount);
}

// Every element that a set can hold is built and sized now; the sets then shrink to nothing but
// keep their storage, so a block only moves a set's size between 0 and 1.
void CFilterPropertiesVariations::PrepareSets(const IConstFilterDescriptions& descriptions,
                                              int setsCount) {
    // A request for 0 sets becomes 1, and 5 becomes 2.
    setsCount = std::clamp(setsCount, 1, kMaxFilterVariationSets);
    for (int kind = 0; kind < kFilterObjectKindCount; ++kind) {
        const int objects = ObjectCount(descriptions, kind);
        CVariationSet& set = m_sets[kind];
        set.SetSize(setsCount, false);
        for (int i = 0; i < setsCount; ++i) {
            set[i].SetSize(objects, false);
        }
        set.SetSize(0, false);
    }
}

void CFilterPropertiesVariations::ComputeVariations(
    int samplesCount, const IConstValueVector<double>* risingLimits,
    const IConstValueVector<double>* fallingLimits) {
    if (samplesCount < 0) {
        samplesCount = 0;
    }
    // A block of 200 samples gives 0.005. An empty block gives 0 instead of a division by zero; a
    // kind with flagged objects still gets its vector then, filled with zeros.
    const double inverse = samplesCount != 0 ? 1.0 / samplesCount : 0.0;
    ComputeParamVariations(samplesCount, inverse, risingLimits, fallingLimits);
    // Parameters were handled above because they need real slopes. A new kind numbered below
    // kKindStrings would get no marks from this loop.
    for (int kind = kKindStrings; kind < kFilterObjectKindCount; ++kind) {
        ComputeChangeMarks(kind, inverse);
    }
}

void CFilterPropertiesVariations::ComputeParamVariations(
    int samplesCount, double inverse, const IConstValueVector<double>* risingLimits,
    const IConstValueVector<double>* fallingLimits) {
    const IConstVector<Core::IDirty>& flags = m_end->GetDirtyFlags(kKindParams);
    const IConstValueVector<double>& start = m_start->GetParamValues();
    IValueVector<double>& end = m_end->GetParamValues();
    const int count = std::min({flags.GetCount(), start.GetCount(), end.GetCount()});
    CVariationSet& set = m_sets[kKindParams];
    // The set is opened before it is known whether anything changed, and closed again at the end
    // if no flag was found. The vector may hold an earlier block's values, so the loop writes
    // every element, zeros included.
    set.SetSize(1, false);
    CDynamicParamsValues& variations = set[0];
    variations.SetSize(count, false);
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        double variation = 0.0;
        if (flags.GetItem(i)->IsDirty()) {
            // The flag decides, not the slope: a parameter flagged with an unchanged value still
            // leaves the set non-empty, with a variation of 0.
            changed = true;
            const double from = start.GetValue(i);
            // Going from 0 to 1 in 100 samples gives 0.01 per sample. With a rising limit of 0.004
            // the step becomes 0.004 and the end value 0.4, which Commit carries into the next
            // block's start. The rest of the way is covered only if the owner writes and flags the
            // target again.
            variation = (end.GetValue(i) - from) * inverse;
            double limit = 0.0;
            if (variation > 0.0 && FindLimit(risingLimits, i, limit)) {
                // A slope equal to the limit passes untouched, so its end value is not recomputed
                // and picks up no rounding.
                if (limit < variation) {
                    variation = limit;
                    end.SetValue(i, from + samplesCount * variation);
                }
            } else if (variation < 0.0 && FindLimit(fallingLimits, i, limit)) {
                // Falling limits are positive, so the magnitude is compared and the sign put back:
                // from 1 to 0 in 100 samples with limit 0.002 gives -0.002 and an end value of
                // 0.8.
                if (-variation > limit) {
                    variation = -limit;
                    end.SetValue(i, from + samplesCount * variation);
                }
            }
        }
        variations.SetValue(i, variation);
    }
    if (!changed) {
        set.SetSize(0, false);
    }
}

// With 200 samples and only the second of three objects flagged, the marks are 0, 0.005, 0; a mark
// summed over the whole block reaches 1.
void CFilterPropertiesVariations::ComputeChangeMarks(int kind, double inverse) {
    const IConstVector<Core::IDirty>& flags = m_end->GetDirtyFlags(kind);
    const int count = flags.GetCount();
    CVariationSet& set = m_sets[kind];
    set.SetSize(1, false);
    CDynamicParamsValues& marks = set[0];
    marks.SetSize(count, false);
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        const bool dirty = flags.GetItem(i)->IsDirty();
        changed = changed || dirty;
        marks.SetValue(i, dirty ? inverse : 0.0);
    }
    if (!changed) {
        set.SetSize(0, false);
    }
}

// The copies must precede the swap and the clearing, since they read the flags of m_end.
// Afterwards both snapshots agree on every value copied, so the owner need only write what changes
// next.
void CFilterPropertiesVariations::Commit(bool clearAll) {
    TakeChangedValues(m_end->GetParamValues(), m_start->GetParamValues(),
                      m_end->GetDirtyFlags(kKindParams));
    TakeChangedValues(m_end->GetStringValues(), m_start->GetStringValues(),
                      m_end->GetDirtyFlags(kKindStrings));
    TakeChangedValues(m_end->GetCurveValues(), m_start->GetCurveValues(),
                      m_end->GetDirtyFlags(kKindCurves));
    TakeChangedValues(m_end->GetSurfaceValues(), m_start->GetSurfaceValues(),
                      m_end->GetDirtyFlags(kKindSurfaces));
    TakeChangedValues(m_end->GetCustomPropertyValues(), m_start->GetCustomPropertyValues(),
                      m_end->GetDirtyFlags(kKindCustomProperties));
    std::swap(m_start, m_end);
    // Without clearAll the flags of this block stay readable in the new start snapshot; the next
    // Commit clears them at the latest, when that snapshot becomes the end.
    if (clearAll) {
        m_start->ClearDirtyFlags();
    }
    m_end->ClearDirtyFlags();
    EmptySets();
}

// Commit can leave both snapshots referring to the same objects, so releasing only one could keep
// them alive.
void CFilterPropertiesVariations::ReleaseObjectValues() {
    m_snapshotA.ReleaseValues();
    m_snapshotB.ReleaseValues();
}

void CFilterPropertiesVariations::EmptySets() {
    for (CVariationSet& set : m_sets) {
        set.SetSize(0, false);
    }
}

} // namespace Tovik::Audio::DSP
