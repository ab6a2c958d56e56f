/*
 * Copies, stores and reads back the single-number constant and keeps the shared zero; reading goes
 * through Detail::ReadSingleValue, which the constant curve and surface use too, so all three
 * treat a missing entry alike.
 */
#include "math/functions/Constant.h"

#include "core/NeverDestroyed.h"
#include "core/runtime/ObjectsFactory.h"
#include "math/functions/ConstantFunction.h"
#include "serialization/DataStream.h"

namespace Tovik::Math {

IConstant* CConstant::Clone() const {
    return new CConstant(*this);
}

bool CConstant::Serialize(Serialization::IWriteDataStream& stream) const {
    // ReadSingleValue looks for this same entry name.
    return stream.WriteDouble("value", m_value);
}

bool CConstant::DeSerialize(const Serialization::IReadDataStream& stream) {
    return Detail::ReadSingleValue(stream, m_value);
}

const IConstant& GetZeroConstant() {
    static Core::TNeverDestroyed<CConstant> instance(0.0);
    return instance.Get();
}

} // namespace Tovik::Math

template class Tovik::Runtime::TStaticFactory<Tovik::Math::CConstant, Tovik::Math::IConstant>;
