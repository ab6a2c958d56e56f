#pragma once

#include "core/DynamicVector.h"
#include "math/functions/Function.h"
#include "math/functions/SweptRing.h"

namespace Tovik::Math {

// The recent history of a curve as a surface: (time, curve) samples in a ring of a power-of-two
// size. Evaluate(t, x) answers for the time offset t (as for CSweptValues) the curves around that
// moment evaluated at x and interpolated linearly; before the oldest sample, or without samples,
// the default curve at x. The data model's surface that records a curve over time adds a sample
// on each tick of its timer.
//
// Ownership: the object owns the default curve (never null) and every curve of the ring (clones
// of the curves it was given). Evaluate only reads and allocates nothing; SetBufferSize, AddCurve,
// the setters and DeSerialize change the object and must not overlap any other call on it (its
// owner arranges that). AddCurve allocates the clone of its curve.
class CSweptCurvesFunction : public virtual IBinaryFunction {
public:
    static constexpr const char* ClassGUID = "{D4E5AB2C-72BD-446e-BC18-BA7745DCA94A}";

    // No ring yet (capacity 0) and a constant 0 as default curve; refuses samples until
    // SetBufferSize.
    CSweptCurvesFunction();
    CSweptCurvesFunction(const CSweptCurvesFunction& other);
    CSweptCurvesFunction& operator=(const CSweptCurvesFunction&) = delete;
    ~CSweptCurvesFunction() override;

    // Deletes every curve of the ring and sets up an empty ring of n rounded up to a power of
    // two of at least 2 (at most 2^30).
    void SetBufferSize(unsigned n);
    // Appends a clone of the curve; false, changing nothing, when there is no ring yet or time is
    // NaN or not later than the newest sample's. Once the ring is full each sample replaces (and
    // deletes) the oldest.
    bool AddCurve(double time, const IFunction& curve);
    void SetDuration(double seconds) { m_counters.duration = seconds; }
    // Replaces the default curve by a clone of the given one.
    void SetDefaultCurve(const IFunction& curve);

    double Evaluate(double t, double x) const override;
    IBinaryFunction* Clone() const override;
    const char* GetClassGUID() const override { return ClassGUID; }
    // "version", the ring of curves "values" (typed pointers, item "value"), the ring "times"
    // (item "time"), the counters and the default curve "defaultValue" (a typed pointer).
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Replaces the whole state, reading a stored curve of the same class into the existing one.
    // A stored ring that is inconsistent is discarded: no ring, and a constant 0 as default.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    void DeleteCurves();
    bool ReadDefaultCurve(const Serialization::IReadDataStream& stream);
    void Discard();

    IFunction* m_defaultValue;
    // The list type that the stored function lists read and write (FunctionList.h).
    Core::TDynamicVector<IFunction*, Core::CExpGrowthStrategy, Core::TEqualOperatorCopier> m_values;
    Detail::CDoubleRing m_times;
    Detail::SSweptCounters m_counters;
};

} // namespace Tovik::Math
