/*
 * Builds, stores and reads the two compositions, each a pair of holders for an outer curve and the
 * inner constant or surface it is applied to. Constructors and reads keep both holders filled,
 * which lets evaluation call through them without a null test. Each default comes with its own
 * ownership flag: a shared default is borrowed, a newly made one is owned.
 */
#include "math/functions/FunctionComposition.h"

#include "core/runtime/ObjectsFactory.h"
#include "math/functions/BinaryFunctions.h"
#include "math/functions/Constant.h"
#include "math/functions/OwnershipTypeDeSerializer.h"
#include "math/functions/UnaryFunctions.h"

namespace Tovik::Math {

using Serialization::CTypeSerializer;
using Serialization::TOwnershipWithCloneTypeDeSerializer;

CConstantComposition::CConstantComposition()
    : m_function(GetIdentityFunction().Clone(), true)
    , m_constFunction(new CConstant(0.0), true) {}

// The flags differ because the defaults do. The identity is shared, so it is borrowed even when
// owned is true; the CConstant is new, so it is owned even when owned is false. With (nullptr,
// nullptr, false) the function flag is false and the constant flag true.
CConstantComposition::CConstantComposition(const IFunction* function,
                                           const IConstant* constFunction, bool owned)
    : m_function(function ? function : &GetIdentityFunction(), function && owned)
    , m_constFunction(constFunction ? constFunction : new CConstant(0.0), !constFunction || owned) {
}

bool CConstantComposition::Serialize(Serialization::IWriteDataStream& stream) const {
    bool ok = stream.WriteObject("function", CTypeSerializer(m_function.Get()));
    // The call stands before && ok so that a failed first write does not skip it.
    ok = stream.WriteObject("constFunction", CTypeSerializer(m_constFunction.Get())) && ok;
    return ok;
}

bool CConstantComposition::DeSerialize(const Serialization::IReadDataStream& stream) {
    const bool incremental = stream.IsIncremental();
    TOwnershipWithCloneTypeDeSerializer<IFunction> functionReader(m_function);
    const bool function = stream.ReadObject("function", functionReader);
    if (!function && !incremental)
        m_function.Set(&GetIdentityFunction(), false);
    TOwnershipWithCloneTypeDeSerializer<IConstant> constantReader(m_constFunction);
    const bool constant = stream.ReadObject("constFunction", constantReader);
    // The new constant has no other owner, so its flag is true; the shared identity above gets
    // false.
    if (!constant && !incremental)
        m_constFunction.Set(new CConstant(0.0), true);
    return function && constant;
}

CBinaryFunctionComposition::CBinaryFunctionComposition()
    : m_function(&GetIdentityFunction(), false)
    , m_binaryFunction(&GetAverageBinaryFunction(), false) {}

// Both defaults are shared objects, so each flag also needs a non-null argument: (nullptr,
// surface, true) borrows the identity and owns surface.
CBinaryFunctionComposition::CBinaryFunctionComposition(const IFunction* function,
                                                       const IBinaryFunction* binaryFunction,
                                                       bool owned)
    : m_function(function ? function : &GetIdentityFunction(), function && owned)
    , m_binaryFunction(binaryFunction ? binaryFunction : &GetAverageBinaryFunction(),
                       binaryFunction && owned) {}

bool CBinaryFunctionComposition::Serialize(Serialization::IWriteDataStream& stream) const {
    bool ok = stream.WriteObject("function", CTypeSerializer(m_function.Get()));
    ok = stream.WriteObject("binaryFunction", CTypeSerializer(m_binaryFunction.Get())) && ok;
    return ok;
}

bool CBinaryFunctionComposition::DeSerialize(const Serialization::IReadDataStream& stream) {
    const bool incremental = stream.IsIncremental();
    TOwnershipWithCloneTypeDeSerializer<IFunction> functionReader(m_function);
    const bool function = stream.ReadObject("function", functionReader);
    if (!function && !incremental)
        m_function.Set(&GetIdentityFunction(), false);
    TOwnershipWithCloneTypeDeSerializer<IBinaryFunction> binaryReader(m_binaryFunction);
    const bool binary = stream.ReadObject("binaryFunction", binaryReader);
    if (!binary && !incremental)
        m_binaryFunction.Set(&GetAverageBinaryFunction(), false);
    // A complete stream with only "function" gives false and the average as surface; an
    // incremental one gives true and keeps the old surface.
    return (function && binary) || incremental;
}

} // namespace Tovik::Math

template class Tovik::Runtime::TStaticFactory<Tovik::Math::CConstantComposition,
                                              Tovik::Math::IConstant>;
template class Tovik::Runtime::TStaticFactory<Tovik::Math::CBinaryFunctionComposition,
                                              Tovik::Math::IBinaryFunction>;
