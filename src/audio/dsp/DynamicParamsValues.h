#pragma once

#include "core/ContainerInterfaces.h"
#include "core/DynamicVector.h"

namespace Tovik::Audio::DSP {

// A growable block of parameter values (one double per parameter index), exposed as a value
// vector. Filter property sets hold their parameter values in one. Resizing keeps the first
// min(old, new) values; values of elements that were never written are unspecified, so whoever
// grows the block writes the new elements. Copies have their own storage.
//
// No lock: the owner serialises access. GetCount, GetValue and SetValue never allocate and do not
// check the index (callers stay within 0..GetCount()-1), so they are safe on the audio thread;
// only construction, assignment and SetSize allocate.
class CDynamicParamsValues : public Containers::IValueVector<double> {
public:
    // count values, copied from source[0..count-1] when source is given.
    explicit CDynamicParamsValues(int count = 0, const double* source = nullptr)
        : m_values(count, source) {}

    int GetCount() const override { return m_values.GetSize(); }
    double GetValue(int index) const override { return m_values[index]; }
    void SetValue(int index, double value) override { m_values[index] = value; }

    // Sets the count; the storage shrinks only with shrink set and where the growth rule allows.
    void SetSize(int count, bool shrink) { m_values.SetSize(count, shrink); }

private:
    Core::TDynamicVector<double, Core::CStepGrowthStrategy, Core::TMemoryCopier> m_values;
};

} // namespace Tovik::Audio::DSP
