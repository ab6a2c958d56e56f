#include "math/functions/FunctionsAggregate.h"

#include "core/runtime/ObjectsFactory.h"
#include "serialization/ContainerSerializer.h"
#include "serialization/DataStream.h"
#include "serialization/TypeSerializer.h"

#include <vector>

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
    if (OwnsEntries() && entry && entry != function)
        delete entry;
    entry = function;
}

template <class I>
bool TNFunctionsAggregate<I>::Serialize(Serialization::IWriteDataStream& stream) const {
    std::vector<Serialization::CTypeSerializer> writers;
    writers.reserve(static_cast<std::size_t>(m_functions.GetSize()));
    for (int i = 0; i < m_functions.GetSize(); ++i)
        writers.emplace_back(m_functions[i]);
    const Serialization::TStdContainerSerializer<std::vector<Serialization::CTypeSerializer>>
        listWriter(writers, "item");
    return stream.WriteObject("functions", listWriter);
}

template <class I>
bool TNFunctionsAggregate<I>::DeSerialize(const Serialization::IReadDataStream& stream) {
    using CReader = Serialization::TRuntimeDeSerializer<I>;
    const bool incremental = stream.IsIncremental();

    // An incremental update changes private copies only, never borrowed entries.
    if (!OwnsEntries() && incremental) {
        for (int i = 0; i < m_functions.GetSize(); ++i)
            if (m_functions[i])
                m_functions[i] = m_functions[i]->Clone();
        m_ownership = 1;
    }

    const int count = m_functions.GetSize();
    // Each reader of an owned entry starts from it, so that a stored entry of the same class is
    // read into the existing object; borrowed entries are never read into.
    std::vector<CReader> readers(static_cast<std::size_t>(count));
    if (OwnsEntries())
        for (int i = 0; i < count; ++i)
            readers[static_cast<std::size_t>(i)].SetObject(m_functions[i]);

    Serialization::TStdContainerDeSerializer<CReader, std::vector<CReader>> listReader(readers,
                                                                                       "item");
    if (!stream.ReadObject("functions", listReader)) {
        // Objects that this read created go; the entries stay until the list is emptied below.
        for (std::size_t i = 0; i < readers.size(); ++i) {
            I* object = readers[i].GetObject();
            const bool isEntry = static_cast<int>(i) < count && object == m_functions[i];
            if (object && !isEntry)
                delete object;
        }
        if (!incremental)
            SetCount(0);
        return incremental;
    }

    const int stored = static_cast<int>(readers.size());
    const bool owned = OwnsEntries();
    if (owned)
        for (int i = stored; i < count; ++i)
            delete m_functions[i];
    // Entries beyond the stored count leave the list without being deleted here: the owned ones
    // went above, the borrowed ones belong to someone else.
    for (int i = stored; i < count; ++i)
        m_functions[i] = nullptr;
    m_functions.SetSize(stored, true);
    for (int i = count; i < stored; ++i)
        m_functions[i] = nullptr;

    for (int i = 0; i < stored; ++i) {
        I* object = readers[static_cast<std::size_t>(i)].GetObject();
        I*& entry = m_functions[i];
        if (object) {
            if (owned && i < count && entry && entry != object)
                delete entry;
            entry = object;
        } else if (!owned && entry) {
            // A stored null keeps the previous entry; the aggregate is about to own every entry,
            // so a borrowed one (possibly a shared instance) is replaced by its own copy.
            entry = entry->Clone();
        }
    }
    m_ownership = 1;
    return true;
}

template class TNFunctionsAggregate<IFunction>;
template class TFunctionsOperation<&FunctionsLibrary::Sum>;
template class TFunctionsOperation<&FunctionsLibrary::Difference>;
template class TFunctionsOperation<&FunctionsLibrary::Product>;
template class TFunctionsOperation<&FunctionsLibrary::Division>;

} // namespace Tovik::Math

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
