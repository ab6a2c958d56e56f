/*
 * Keeps timed clones of a curve in a ring and evaluates them as a surface over time offset and x.
 * Times and curves lie in two arrays of equal size that share slot numbers and one set of
 * counters; the SweptRing helpers do the slot arithmetic and the time search, while cloning and
 * deleting curves happens here. SetBufferSize has to run before AddCurve can store anything.
 * Evaluate calls through the curves it is pointed to without a null test, so every change must
 * leave a curve in each retained slot, and DeSerialize discards a ring that breaks this.
 */
#include "math/functions/SweptCurvesFunction.h"

#include "core/runtime/ObjectsFactory.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/FunctionList.h"
#include "serialization/DataStream.h"
#include "serialization/TypeSerializer.h"

namespace Tovik::Math {

CSweptCurvesFunction::CSweptCurvesFunction()
    : m_defaultValue(new CConstantFunction(0.0)) {}

CSweptCurvesFunction::CSweptCurvesFunction(const CSweptCurvesFunction& other)
    : m_defaultValue(other.m_defaultValue->Clone())
    , m_times(other.m_times)
    , m_counters(other.m_counters) {
    // The curves are cloned one by one because copying the array would share pointers that both
    // objects delete. Slots without a curve in the source stay null.
    const int size = other.m_values.GetSize();
    m_values.SetSize(size, true);
    for (int i = 0; i < size; ++i)
        m_values[i] = nullptr;
    for (int i = 0; i < size; ++i)
        if (other.m_values[i])
            m_values[i] = other.m_values[i]->Clone();
}

CSweptCurvesFunction::~CSweptCurvesFunction() {
    DeleteCurves();
    delete m_defaultValue;
}

// Keeps the array size and nulls the slots, so a second call is harmless. The counters are
// untouched: a caller must reset them before the next Evaluate.
void CSweptCurvesFunction::DeleteCurves() {
    for (int i = 0; i < m_values.GetSize(); ++i) {
        delete m_values[i];
        m_values[i] = nullptr;
    }
}

void CSweptCurvesFunction::SetBufferSize(unsigned n) {
    DeleteCurves();
    m_values.SetSize(0, true);
    m_times.SetSize(0, true);
    // A request of 5 gives 8 slots, 8 stays 8, and 0 or 1 gives 2.
    const int size = Detail::GetSweptRingSize(n);
    m_values.SetSize(size, true);
    m_times.SetSize(size, true);
    // The whole ring is stored, unfilled slots included, so none is left uninitialised.
    for (int i = 0; i < size; ++i) {
        m_values[i] = nullptr;
        m_times[i] = 0.0;
    }
    // With index -1 the first sample lands in slot (-1 + 1) & mask = 0. The old pointsPerSecond
    // may stay, since it is used only from two samples on and the second sample recomputes it.
    m_counters.pointsCount = 0;
    m_counters.mask = size - 1;
    m_counters.currentIndex = -1;
}

bool CSweptCurvesFunction::AddCurve(double time, const IFunction& curve) {
    if (m_times.GetSize() == 0)
        return false;
    // Cloned before the ring is touched: if Clone throws, no time is recorded without its curve.
    IFunction* copy = curve.Clone();
    const int index = Detail::AddSweptSample(m_times, m_counters, time);
    if (index < 0) {
        delete copy;
        return false;
    }
    // The slot is null or holds the sample being overwritten. In a full ring of 4 with the newest
    // in slot 3, the index is (3 + 1) & 3 = 0, where the oldest curve lies.
    delete m_values[index];
    m_values[index] = copy;
    return true;
}

void CSweptCurvesFunction::SetDefaultCurve(const IFunction& curve) {
    // Cloned first, so the argument may be the current default curve itself.
    IFunction* copy = curve.Clone();
    delete m_defaultValue;
    m_defaultValue = copy;
}

double CSweptCurvesFunction::Evaluate(double t, double x) const {
    int lower = 0;
    int upper = 0;
    double fraction = 0.0;
    // With times 10, 11 and 12, t = -0.5 means 11.5: lower is the sample at 11, upper the one at
    // 12, and fraction 0.5, so curve values 4 and 6 give 5. An offset of -3 falls before the
    // oldest sample and takes the default curve, as does a NaN offset or any negative one while
    // there is a single sample.
    switch (Detail::LocateSweptTime(m_times, m_counters, t, lower, upper, fraction)) {
    case Detail::ESweptLookup::Newest:
        return m_values[m_counters.currentIndex]->Evaluate(x);
    case Detail::ESweptLookup::Between: {
        const double b = m_values[upper]->Evaluate(x);
        const double a = m_values[lower]->Evaluate(x);
        return (b - a) * fraction + a;
    }
    case Detail::ESweptLookup::Default:
        break;
    }
    return m_defaultValue->Evaluate(x);
}

IBinaryFunction* CSweptCurvesFunction::Clone() const {
    return new CSweptCurvesFunction(*this);
}

bool CSweptCurvesFunction::Serialize(Serialization::IWriteDataStream& stream) const {
    bool ok = stream.WriteInt("version", 1);
    // Each write stands before && ok, so it still runs after an earlier one has failed.
    ok = Detail::WriteFunctionList<IFunction>(stream, "values", "value", m_values) && ok;
    ok = stream.WriteObject("times", Detail::CDoubleRingSerializer(m_times, "time")) && ok;
    ok = Detail::WriteSweptCounters(stream, m_counters) && ok;
    ok = stream.WriteObject("defaultValue", Serialization::CTypeSerializer(m_defaultValue)) && ok;
    return ok;
}

bool CSweptCurvesFunction::ReadDefaultCurve(const Serialization::IReadDataStream& stream) {
    IFunction* candidate = m_defaultValue;
    Serialization::TRuntimeDeSerializer<IFunction> reader(&candidate);
    // A stored null counts as a failed read: the default curve is never null.
    if (stream.ReadObject("defaultValue", reader) && candidate) {
        // An unchanged pointer means the curve was read in place; deleting it here would destroy
        // the result.
        if (candidate != m_defaultValue) {
            delete m_defaultValue;
            m_defaultValue = candidate;
        }
        return true;
    }
    // A complete stream must not leave the earlier curve behind, so it falls back to constant 0;
    // an incremental one keeps the curve.
    if (!stream.IsIncremental()) {
        delete m_defaultValue;
        m_defaultValue = new CConstantFunction(0.0);
    }
    return false;
}

bool CSweptCurvesFunction::DeSerialize(const Serialization::IReadDataStream& stream) {
    const bool incremental = stream.IsIncremental();
    int version = 0;
    stream.ReadInt("version", version);
    int read =
        Detail::ReadFunctionList<IFunction>(stream, "values", "value", m_values, true) ? 1 : 0;
    Detail::CDoubleRingDeSerializer timesReader(m_times, "time");
    if (stream.ReadObject("times", timesReader))
        ++read;
    else if (!incremental)
        m_times.SetSize(0, true);
    read += Detail::ReadSweptCounters(stream, m_counters);
    read += ReadDefaultCurve(stream) ? 1 : 0;

    // Checked only after all parts are read, since an incremental stream may change one of them
    // and leave it at odds with the others.
    bool consistent =
        Detail::IsSweptRingConsistent(m_values.GetSize(), m_times.GetSize(), m_counters);
    // Every retained sample must have its curve, or evaluation would call through null.
    for (int k = 0; consistent && k < m_counters.pointsCount; ++k)
        consistent = m_values[(m_counters.currentIndex - k) & m_counters.mask] != nullptr;
    if (!consistent) {
        Discard();
        return incremental;
    }
    // Eight is the curves, the times, five counters and the default curve. An incremental stream
    // may omit any of them.
    return read == 8 || incremental;
}

void CSweptCurvesFunction::Discard() {
    DeleteCurves();
    m_values.SetSize(0, true);
    m_times.SetSize(0, true);
    // Index -1, mask 0 and no points with empty arrays is the one ringless state that
    // IsSweptRingConsistent accepts, so it can be stored and read back. AddCurve then refuses
    // samples until SetBufferSize.
    m_counters.currentIndex = -1;
    m_counters.mask = 0;
    m_counters.pointsCount = 0;
    delete m_defaultValue;
    m_defaultValue = new CConstantFunction(0.0);
}

} // namespace Tovik::Math

template class Tovik::Runtime::TStaticFactory<Tovik::Math::CSweptCurvesFunction,
                                              Tovik::Math::IBinaryFunction>;
