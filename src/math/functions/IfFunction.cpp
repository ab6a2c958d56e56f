/*
 * Manages the three parts of a conditional value: construction, deep copying, storage and
 * destruction, written once as a template for constants, curves and surfaces. The derived classes
 * choose the shared parts a default object borrows and the replacement for a part that cannot be
 * read. DeSerialize works on candidate pointers, commits them together at the end and leaves the
 * object owning its parts.
 */
#include "math/functions/IfFunction.h"

#include "core/runtime/ObjectsFactory.h"
#include "math/functions/BinaryFunctions.h"
#include "math/functions/Constant.h"
#include "math/functions/MemberReader.h"
#include "math/functions/SharedDefaults.h"
#include "math/functions/UnaryFunctions.h"

namespace Tovik::Math {

template <class T>
TIfFunction<T>::TIfFunction(T* condition, T* thenPart, T* elsePart, int ownership)
    : m_condition(condition)
    , m_then(thenPart)
    , m_else(elsePart)
    , m_ownership(ownership) {}

template <class T>
TIfFunction<T>::TIfFunction(const TIfFunction& other)
    : m_condition(other.m_condition->Clone())
    , m_then(other.m_then->Clone())
    , m_else(other.m_else->Clone())
    , m_ownership(1) {}

template <class T>
TIfFunction<T>::~TIfFunction() {
    // A default object holds one shared part three times with flag 0; only flag 1 promises three
    // separate objects that can each be deleted.
    if (m_ownership == 1) {
        delete m_condition;
        delete m_then;
        delete m_else;
    }
}

template <class T>
bool TIfFunction<T>::Serialize(Serialization::IWriteDataStream& stream) const {
    bool ok = stream.WriteObject("func1", Serialization::CTypeSerializer(m_condition));
    ok = stream.WriteObject("func2", Serialization::CTypeSerializer(m_then)) && ok;
    ok = stream.WriteObject("func3", Serialization::CTypeSerializer(m_else)) && ok;
    return ok;
}

template <class T>
bool TIfFunction<T>::DeSerialize(const Serialization::IReadDataStream& stream) {
    const bool incremental = stream.IsIncremental();
    // An incremental update changes private copies, never shared defaults.
    if (m_ownership != 1 && incremental) {
        m_condition = m_condition->Clone();
        m_then = m_then->Clone();
        m_else = m_else->Clone();
        m_ownership = 1;
    }
    const bool owned = m_ownership == 1;

    // Copies of the pointers: the members change only at the commits below. The order must match
    // names, as one index serves both.
    T* parts[3] = {owned ? m_condition : nullptr, owned ? m_then : nullptr,
                   owned ? m_else : nullptr};
    static constexpr const char* names[3] = {"func1", "func2", "func3"};
    bool all = true;
    for (int i = 0; i < 3; ++i) {
        if (Detail::ReadMemberCandidate(stream, names[i], parts[i]))
            continue;
        // The loop goes on after a failure. If func2 is missing from a complete stream, the
        // then-part becomes a default, func3 is still read and the result is false.
        all = false;
        if (!incremental)
            parts[i] = CreateDefaultFunction();
    }

    Detail::CommitMember(m_condition, parts[0], owned);
    Detail::CommitMember(m_then, parts[1], owned);
    Detail::CommitMember(m_else, parts[2], owned);
    // Set after the commits, which still need to know whether the old parts were owned.
    m_ownership = 1;
    return all || incremental;
}

template class TIfFunction<IConstant>;
template class TIfFunction<IFunction>;
template class TIfFunction<IBinaryFunction>;

CConstantsIf::CConstantsIf()
    : TIfFunction(SharedZero(), SharedZero(), SharedZero(), 0) {}

// Each call makes a separate object, because one read may replace all three parts.
IConstant* CConstantsIf::CreateDefaultFunction() const {
    return new CConstant(0.0);
}

CFunctionsIf::CFunctionsIf()
    : TIfFunction(SharedIdentity(), SharedIdentity(), SharedIdentity(), 0) {}

IFunction* CFunctionsIf::CreateDefaultFunction() const {
    return GetIdentityFunction().Clone();
}

CBinaryFunctionsIf::CBinaryFunctionsIf()
    : TIfFunction(SharedAverage(), SharedAverage(), SharedAverage(), 0) {}

IBinaryFunction* CBinaryFunctionsIf::CreateDefaultFunction() const {
    return GetAverageBinaryFunction().Clone();
}

} // namespace Tovik::Math

// The factories pair each concrete class with the interface its Clone returns.
template class Tovik::Runtime::TStaticFactory<Tovik::Math::CConstantsIf, Tovik::Math::IConstant>;
template class Tovik::Runtime::TStaticFactory<Tovik::Math::CFunctionsIf, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<Tovik::Math::CBinaryFunctionsIf,
                                              Tovik::Math::IBinaryFunction>;
