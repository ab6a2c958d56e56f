/*
 * Clones, stores and reads back the curve and the surface that hold one number, and defines the
 * read helper behind them. Both write the entry "value" and both read it through
 * Detail::ReadSingleValue, so the name written and the name read must change together.
 */
#include "math/functions/ConstantFunction.h"

#include "core/runtime/ObjectsFactory.h"
#include "serialization/DataStream.h"

namespace Tovik::Math {

bool Detail::ReadSingleValue(const Serialization::IReadDataStream& stream, double& value) {
    if (stream.ReadDouble("value", value))
        return true;
    // Absence counts as no change here, so a value of 5 stays 5 and the read succeeds; on a
    // complete stream it becomes 0 and the read fails.
    if (stream.IsIncremental())
        return true;
    value = 0.0;
    return false;
}

IFunction* CConstantFunction::Clone() const {
    return new CConstantFunction(*this);
}

bool CConstantFunction::Serialize(Serialization::IWriteDataStream& stream) const {
    return stream.WriteDouble("value", m_value);
}

bool CConstantFunction::DeSerialize(const Serialization::IReadDataStream& stream) {
    return Detail::ReadSingleValue(stream, m_value);
}

IBinaryFunction* CConstantBinaryFunction::Clone() const {
    return new CConstantBinaryFunction(*this);
}

bool CConstantBinaryFunction::Serialize(Serialization::IWriteDataStream& stream) const {
    return stream.WriteDouble("value", m_value);
}

bool CConstantBinaryFunction::DeSerialize(const Serialization::IReadDataStream& stream) {
    return Detail::ReadSingleValue(stream, m_value);
}

} // namespace Tovik::Math

template class Tovik::Runtime::TStaticFactory<Tovik::Math::CConstantFunction,
                                              Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<Tovik::Math::CConstantBinaryFunction,
                                              Tovik::Math::IBinaryFunction>;
