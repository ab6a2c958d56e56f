/*
 * Keeps a list of function pointers under one ownership flag for the whole list, and clones,
 * resizes, stores and reads it. Slots may be null, and new ones are cleared before use. A copy and
 * a successful read both end with a list that owns its entries, whatever the flag was before.
 */
#include "math/functions/FunctionsAggregate.h"

#include "core/runtime/ObjectsFactory.h"
#include "math/functions/FunctionList.h"

namespace Tovik::Math {

template <class I>
TNFunctionsAggregate<I>::TNFunctionsAggregate(int count, int ownership)
    : m_ownership(ownership) {
    SetCount(count);
}

template <class I>
TNFunctionsAggregate<I>::TNFunctionsAggregate(const TNFunctionsAggregate& other)
    : m_ownership(1) {
    const int count = other.m_functions.GetSize();
    m_functions.SetSize(count, true);
    for (int i = 0; i < count; ++i)
        m_functions[i] = nullptr;
    for (int i = 0; i < count; ++i)
        if (other.m_functions[i])
            m_functions[i] = other.m_functions[i]->Clone();
}

// A pointer may stand in only one slot of an owning list, or it would be deleted twice here.
template <class I>
TNFunctionsAggregate<I>::~TNFunctionsAggregate() {
    if (OwnsEntries())
        for (int i = 0; i < m_functions.GetSize(); ++i)
            delete m_functions[i];
}

template <class I>
int TNFunctionsAggregate<I>::SetCount(int count) {
    if (count < 0)
        count = 0;
    const int current = m_functions.GetSize();
    if (count == current)
        return count;
    // Shrinking releases the tail before SetSize drops it: from 5 to 3, slots 3 and 4 go. From 2
    // to 4 this loop is idle and the last one nulls slots 2 and 3.
    for (int i = count; i < current; ++i) {
        if (OwnsEntries())
            delete m_functions[i];
        m_functions[i] = nullptr;
    }
    m_functions.SetSize(count, true);
    for (int i = current; i < count; ++i)
        m_functions[i] = nullptr;
    return count;
}

template <class I>
void TNFunctionsAggregate<I>::SetFunction(int index, I* function) {
    if (index < 0 || index >= m_functions.GetSize())
        return;
    I*& entry = m_functions[index];
    // Setting the same pointer again must not delete it, or the slot would keep a dead object.
    if (OwnsEntries() && entry && entry != function)
        delete entry;
    entry = function;
}

template <class I>
bool TNFunctionsAggregate<I>::Serialize(Serialization::IWriteDataStream& stream) const {
    return Detail::WriteFunctionList<I>(stream, "functions", "item", m_functions);
}

template <class I>
bool TNFunctionsAggregate<I>::DeSerialize(const Serialization::IReadDataStream& stream) {
    const bool incremental = stream.IsIncremental();

    // An incremental update changes private copies only, never borrowed entries.
    if (!OwnsEntries() && incremental) {
        for (int i = 0; i < m_functions.GetSize(); ++i)
            if (m_functions[i])
                m_functions[i] = m_functions[i]->Clone();
        // Set before the read, so that ReadFunctionList may update the clones in place and delete
        // those it replaces.
        m_ownership = 1;
    }

    if (!Detail::ReadFunctionList<I>(stream, "functions", "item", m_functions, OwnsEntries())) {
        if (!incremental)
            SetCount(0);
        return incremental;
    }
    // The reader has cloned the borrowed entries it kept, so all are owned now. With three
    // borrowed entries and two stored, the second null, slot 0 takes the read object, slot 1 its
    // own clone, and slot 2 is dropped undeleted.
    m_ownership = 1;
    return true;
}

template class TNFunctionsAggregate<IFunction>;
template class TFunctionsOperation<&FunctionsLibrary::Sum>;
template class TFunctionsOperation<&FunctionsLibrary::Difference>;
template class TFunctionsOperation<&FunctionsLibrary::Product>;
template class TFunctionsOperation<&FunctionsLibrary::Division>;

} // namespace Tovik::Math

// An explicit instantiation must stand in a namespace that encloses its template, so these follow
// the end of Tovik::Math.
template class Tovik::Runtime::TStaticFactory<Tovik::Math::CFunctionsComposition,
                                              Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunctionsOperation<&Tovik::Math::FunctionsLibrary::Sum>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunctionsOperation<&Tovik::Math::FunctionsLibrary::Difference>,
    Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunctionsOperation<&Tovik::Math::FunctionsLibrary::Product>,
    Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunctionsOperation<&Tovik::Math::FunctionsLibrary::Division>,
    Tovik::Math::IFunction>;
