#pragma once

#include "core/ContainerInterfaces.h"
#include "core/ValueArray.h"

namespace Tovik::Audio::DSP {

// A block of parameter values (one double per parameter index) whose count is fixed when it is
// built: the slope limits that the plug-in internals keep per input parameter, a filter's small
// fixed blocks, the empty answer of queries without values. Indices outside 0..count-1 read 0.0
// and are ignored on writing, so callers that walk another block's indices stay safe.
//
// The block owns its storage; copies have their own. No lock: the owner serialises access.
// GetCount, GetValue and SetValue never allocate (one bounds test each), so they are safe on the
// audio thread; only construction allocates.
class CParamsValues : public Containers::IValueVector<double> {
public:
    // count values, copied from values[0..count-1] when values is given, 0.0 otherwise. A count of
    // 0 or less gives an empty block without storage.
    explicit CParamsValues(int count, const double* values = nullptr)
        : m_values(count, values, nullptr) {}

    CParamsValues(const CParamsValues& other)
        : Containers::IValueVector<double>()
        , m_values(other.m_values.GetSize(), other.m_values.GetData(), nullptr) {}

    // The count never changes after construction.
    CParamsValues& operator=(const CParamsValues&) = delete;

    int GetCount() const override { return m_values.GetSize(); }
    double GetValue(int index) const override { return IsInRange(index) ? m_values[index] : 0.0; }
    void SetValue(int index, double value) override {
        if (IsInRange(index))
            m_values[index] = value;
    }

private:
    bool IsInRange(int index) const noexcept {
        return static_cast<unsigned>(index) < static_cast<unsigned>(m_values.GetSize());
    }

    Core::CValueArray<double> m_values;
};

} // namespace Tovik::Audio::DSP
