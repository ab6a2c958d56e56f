/*
 * Builds, copies, writes, reads and destroys objects that join two operands through a binary
 * function. The template does this once for constants, curves and surfaces; the derived classes
 * supply the starting members and, through CreateDefaultFunction, the operand used when a read
 * fails. One ownership flag covers all three members and decides what the destructor deletes and
 * whether DeSerialize may read into the present objects. A read gathers three candidates before it
 * commits them.
 */
#include "math/functions/FunctionsCombination.h"

#include "core/runtime/ObjectsFactory.h"
#include "math/functions/BinaryFunctions.h"
#include "math/functions/Constant.h"
#include "math/functions/MemberReader.h"
#include "math/functions/SharedDefaults.h"
#include "math/functions/UnaryFunctions.h"

namespace Tovik::Math {

template <class T>
TNFunctionsCombination<T>::TNFunctionsCombination(T* func1, T* func2,
                                                  IBinaryFunction* combineFunction, int ownership)
    : m_func1(func1)
    , m_func2(func2)
    , m_combineFunction(combineFunction)
    , m_ownership(ownership) {}

// The flag is 1 whatever the other's was, because the clones belong to this object alone.
template <class T>
TNFunctionsCombination<T>::TNFunctionsCombination(const TNFunctionsCombination& other)
    : m_func1(other.m_func1->Clone())
    , m_func2(other.m_func2->Clone())
    , m_combineFunction(other.m_combineFunction->Clone())
    , m_ownership(1) {}

template <class T>
TNFunctionsCombination<T>::~TNFunctionsCombination() {
    // Borrowed members can be one object held several times, as in the default constructors below,
    // so they must not be deleted here.
    if (m_ownership == 1) {
        delete m_func1;
        delete m_func2;
        delete m_combineFunction;
    }
}

template <class T>
bool TNFunctionsCombination<T>::Serialize(Serialization::IWriteDataStream& stream) const {
    bool ok = stream.WriteObject("func1", Serialization::CTypeSerializer(m_func1));
    // The write stands left of &&, so an earlier failure does not stop it.
    ok = stream.WriteObject("func2", Serialization::CTypeSerializer(m_func2)) && ok;
    ok = stream.WriteObject("combineFunction", Serialization::CTypeSerializer(m_combineFunction)) &&
         ok;
    return ok;
}

template <class T>
bool TNFunctionsCombination<T>::DeSerialize(const Serialization::IReadDataStream& stream) {
    const bool incremental = stream.IsIncremental();
    // An incremental update changes private copies, never shared or borrowed objects.
    if (m_ownership != 1 && incremental) {
        m_func1 = m_func1->Clone();
        m_func2 = m_func2->Clone();
        m_combineFunction = m_combineFunction->Clone();
        m_ownership = 1;
    }
    // Always true on an incremental stream after the step above. With borrowed members on a
    // complete stream the candidates start as null, so nothing is read into objects that belong to
    // others.
    const bool owned = m_ownership == 1;

    T* func1 = owned ? m_func1 : nullptr;
    T* func2 = owned ? m_func2 : nullptr;
    IBinaryFunction* combine = owned ? m_combineFunction : nullptr;

    const bool read1 = Detail::ReadMemberCandidate(stream, "func1", func1);
    if (!read1 && !incremental)
        func1 = CreateDefaultFunction();
    const bool read2 = Detail::ReadMemberCandidate(stream, "func2", func2);
    if (!read2 && !incremental)
        func2 = CreateDefaultFunction();
    const bool read3 = Detail::ReadMemberCandidate(stream, "combineFunction", combine);
    if (!read3 && !incremental)
        combine = GetAverageBinaryFunction().Clone();

    // The commits need the flag as it was before the read, so m_ownership becomes 1 only after
    // them.
    Detail::CommitMember(m_func1, func1, owned);
    Detail::CommitMember(m_func2, func2, owned);
    Detail::CommitMember(m_combineFunction, combine, owned);
    m_ownership = 1;
    // A complete stream without func2 gives false although a default took its place; an
    // incremental one gives true.
    return (read1 && read2 && read3) || incremental;
}

template class TNFunctionsCombination<IConstant>;
template class TNFunctionsCombination<IFunction>;
template class TNFunctionsCombination<IBinaryFunction>;

CConstantsCombination::CConstantsCombination()
    : TNFunctionsCombination(SharedZero(), SharedZero(), SharedAverage(), 0) {}

// Returns a new object each time, since one read may need it for both operands, which are deleted
// separately.
IConstant* CConstantsCombination::CreateDefaultFunction() const {
    return new CConstant(0.0);
}

CFunctionsCombination::CFunctionsCombination()
    : TNFunctionsCombination(SharedIdentity(), SharedIdentity(), SharedAverage(), 0) {}

IFunction* CFunctionsCombination::CreateDefaultFunction() const {
    return GetIdentityFunction().Clone();
}

// One shared object is both operands and the combiner: at (2, 6) the operands give 4 and 4, and
// their average is 4.
CBinaryFunctionsCombination::CBinaryFunctionsCombination()
    : TNFunctionsCombination(SharedAverage(), SharedAverage(), SharedAverage(), 0) {}

IBinaryFunction* CBinaryFunctionsCombination::CreateDefaultFunction() const {
    return GetAverageBinaryFunction().Clone();
}

} // namespace Tovik::Math

template class Tovik::Runtime::TStaticFactory<Tovik::Math::CConstantsCombination,
                                              Tovik::Math::IConstant>;
template class Tovik::Runtime::TStaticFactory<Tovik::Math::CFunctionsCombination,
                                              Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<Tovik::Math::CBinaryFunctionsCombination,
                                              Tovik::Math::IBinaryFunction>;
