#pragma once

#include "core/ContainerInterfaces.h"
#include "core/DynamicVector.h"

namespace Tovik::Audio::DSP {

// A growable block of parameter values (one double per parameter index), exposed as a value
// vector. Filter property sets and their variations hold their parameter values in one and pass
// them on by assignment. Resizing keeps the first min(old, new) values; values of elements that
// were never written are unspecified, so whoever grows the block writes the new elements. Copies
// have their own storage.
//
// No lock: the owner serialises access. GetCount, GetValue and SetValue never allocate and do not
// check the index (callers stay within 0..GetCount()-1), so they are safe on the audio thread;
// only construction, SetSize and an assignment that changes the capacity allocate.
class CDynamicParamsValues : public Containers::IValueVector<double> {
public:
    // count values, copied from source[0..count-1] when source is given. A count of 0 or less
    // gives an empty block without storage.
    explicit CDynamicParamsValues(int count = 0, const double* source = nullptr)
        : m_values(count, source) {}

    CDynamicParamsValues(const CDynamicParamsValues&) = default;

    // Takes the other block's count and values. The capacity follows the step rule both ways
    // (it shrinks too), and a reallocation does not carry the old values, which are all replaced;
    // between blocks of one count nothing is allocated.
    CDynamicParamsValues& operator=(const CDynamicParamsValues& other) {
        if (this != &other) {
            const int count = other.GetCount();
            m_values.SetSize(0, false); // keeps the storage; nothing left to carry over
            m_values.SetSize(count, true);
            Core::TMemoryCopier<double>::Copy(m_values.GetData(), other.m_values.GetData(), count);
        }
        return *this;
    }

    int GetCount() const override { return m_values.GetSize(); }
    double GetValue(int index) const override { return m_values[index]; }
    void SetValue(int index, double value) override { m_values[index] = value; }

    // Sets the count; the storage shrinks only with shrink set and where the growth rule allows.
    void SetSize(int count, bool shrink) { m_values.SetSize(count, shrink); }

private:
    Core::TDynamicVector<double, Core::CStepGrowthStrategy, Core::TMemoryCopier> m_values;
};

} // namespace Tovik::Audio::DSP
