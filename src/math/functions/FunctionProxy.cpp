/*
 * Stores and restores the one function that each proxy forwards to, under the entry "value".
 * Construction and reads leave the holder with a function, falling back to a shared default that
 * is borrowed, so Evaluate can dereference it unchecked.
 */
#include "math/functions/FunctionProxy.h"

#include "core/runtime/ObjectsFactory.h"
#include "math/functions/BinaryFunctions.h"
#include "math/functions/OwnershipTypeDeSerializer.h"
#include "math/functions/UnaryFunctions.h"

namespace Tovik::Math {

using Serialization::CTypeSerializer;
using Serialization::TOwnershipWithCloneTypeDeSerializer;

// The flag is dropped for a null argument: (nullptr, true) must not make the holder delete the
// shared identity.
CFunctionProxy::CFunctionProxy(const IFunction* function, bool owned)
    : m_value(function ? function : &GetIdentityFunction(), function && owned) {}

bool CFunctionProxy::Serialize(Serialization::IWriteDataStream& stream) const {
    return stream.WriteObject("value", CTypeSerializer(m_value.Get()));
}

bool CFunctionProxy::DeSerialize(const Serialization::IReadDataStream& stream) {
    TOwnershipWithCloneTypeDeSerializer<IFunction> reader(m_value);
    if (stream.ReadObject("value", reader))
        return true;
    // An update without a readable value leaves the present binding and counts as success.
    if (stream.IsIncremental())
        return true;
    m_value.Set(&GetIdentityFunction(), false);
    return false;
}

CBinaryFunctionProxy::CBinaryFunctionProxy(const IBinaryFunction* function, bool owned)
    : m_value(function ? function : &GetAverageBinaryFunction(), function && owned) {}

bool CBinaryFunctionProxy::Serialize(Serialization::IWriteDataStream& stream) const {
    return stream.WriteObject("value", CTypeSerializer(m_value.Get()));
}

bool CBinaryFunctionProxy::DeSerialize(const Serialization::IReadDataStream& stream) {
    TOwnershipWithCloneTypeDeSerializer<IBinaryFunction> reader(m_value);
    if (stream.ReadObject("value", reader))
        return true;
    if (stream.IsIncremental())
        return true;
    // The proxy stays usable after the false result: it now averages, so Evaluate(2, 4) gives 3.
    m_value.Set(&GetAverageBinaryFunction(), false);
    return false;
}

} // namespace Tovik::Math

template class Tovik::Runtime::TStaticFactory<Tovik::Math::CFunctionProxy, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<Tovik::Math::CBinaryFunctionProxy,
                                              Tovik::Math::IBinaryFunction>;
