#pragma once

#include "audio/dsp/DynamicParamsValues.h"
#include "audio/dsp/FilterProperties.h"
#include "core/Collection.h"

namespace Tovik::Audio::DSP {

class IFilter;

// The block's input values as a filter reads them: the values at the start and at the end of
// the block, and per kind a variation set: empty when nothing of the kind varies in this block,
// otherwise one vector with one value per object. For parameters the value is the change per
// sample (ramping a parameter by it for the whole block reaches the end value); for the other
// kinds it is 1 / block length for an object changed in this block and 0 for the others.
// Read-only for the filter, during the block only.
class IConstFilterPropertiesVariations {
public:
    using IVariationSet = Containers::IConstVector<Containers::IConstValueVector<double>>;

    virtual const IConstFilterProperties* GetStartProperties() const = 0;
    virtual const IConstFilterProperties* GetEndProperties() const = 0;
    // The variation set of a kind (EFilterObjectKind); any other kind gets a shared empty set.
    virtual const IVariationSet& GetVariations(int kind) const = 0;

    virtual ~IConstFilterPropertiesVariations() = default;
};

// How many variation sets a filter can take per block: the storage prepared per kind is capped at
// this, so a wild sub-block count never sizes storage beyond what any filter reads.
constexpr int kMaxFilterVariationSets = 2;

// Carries a filter's inputs from one block to the next in two snapshots that swap roles on
// Commit, and computes the per-block variations between them, limited per parameter to a
// largest slope when the owner asks. One instance belongs to the plug-in internals.
//
// Driving it (the plug-in core): Resize / ResetToDefaults when it initialises; per block, write
// the newest values and dirty flags into the end snapshot, then ComputeVariations (or, for the
// first block after initialisation, Commit(false)); after the block, Commit(true);
// ReleaseObjectValues when it uninitialises.
//
// Threads: no lock; the owner serialises access. Construction, Resize and ResetToDefaults
// allocate and run at initialisation. Once they have prepared the storage for the current filter,
// ComputeVariations, Commit and the getters never allocate, so they are safe on the audio thread
// (Commit may free an object value whose last reference it drops).
class CFilterPropertiesVariations : public virtual IConstFilterPropertiesVariations {
public:
    CFilterPropertiesVariations();
    CFilterPropertiesVariations(const CFilterPropertiesVariations&) = delete;
    CFilterPropertiesVariations& operator=(const CFilterPropertiesVariations&) = delete;
    ~CFilterPropertiesVariations() override;

    const IConstFilterProperties* GetStartProperties() const override { return m_start; }
    const IConstFilterProperties* GetEndProperties() const override { return m_end; }
    const IVariationSet& GetVariations(int kind) const override;

    // The owner writes new values into the end snapshot and clears the start snapshot's flags
    // through these.
    CFilterProperties& GetStartSnapshot() noexcept { return *m_start; }
    CFilterProperties& GetEndSnapshot() noexcept { return *m_end; }

    // Sizes both snapshots to the filter's inputs (values kept, storage never given back) and
    // prepares setsCount variation sets per kind, then leaves every set empty. setsCount is
    // brought into 1..kMaxFilterVariationSets, so that ComputeVariations always finds storage.
    void Resize(const IFilter& filter, int setsCount);
    void Resize(const IConstFilterDescriptions& descriptions, int setsCount);
    // Both snapshots take the filter's defaults; only the start snapshot keeps its flags set.
    // The sets are prepared as by Resize.
    void ResetToDefaults(const IFilter& filter, int setsCount);
    void ResetToDefaults(const IConstFilterDescriptions& descriptions, int setsCount);

    // Fills the sets for a block of samplesCount samples (a count below 1 gives zero variations)
    // from the end snapshot's flags. risingLimits and fallingLimits (may be null) hold the largest
    // change per sample of each parameter, positive; 0, a missing entry or a missing vector means
    // no limit. A limited parameter's end value becomes what the block reaches.
    void ComputeVariations(int samplesCount,
                           const Containers::IConstValueVector<double>* risingLimits,
                           const Containers::IConstValueVector<double>* fallingLimits);

    // The start snapshot takes every changed value of the end snapshot, the snapshots swap, the
    // new end snapshot's flags are cleared (and the new start snapshot's too with clearAll), and
    // every set is emptied.
    void Commit(bool clearAll);

    // Releases the string, curve, surface and custom-property values of both snapshots.
    void ReleaseObjectValues();

private:
    using CVariationSet =
        CoreUtilities::TDynamicCollection<CDynamicParamsValues,
                                          Containers::IConstValueVector<double>, IVariationSet>;

    void PrepareSets(const IConstFilterDescriptions& descriptions, int setsCount);
    void ComputeParamVariations(int samplesCount, double inverse,
                                const Containers::IConstValueVector<double>* risingLimits,
                                const Containers::IConstValueVector<double>* fallingLimits);
    void ComputeChangeMarks(int kind, double inverse);
    void EmptySets();

    CFilterProperties m_snapshotA;
    CFilterProperties m_snapshotB;
    CFilterProperties* m_start;
    CFilterProperties* m_end;
    CVariationSet m_sets[kFilterObjectKindCount];
};

} // namespace Tovik::Audio::DSP
