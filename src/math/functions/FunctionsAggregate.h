#pragma once

#include "core/ContainerInterfaces.h"
#include "core/DynamicVector.h"
#include "math/functions/BinaryFunctions.h"
#include "math/functions/Function.h"

// Aggregates: one curve made of an ordered list of curves. The composition feeds x through the
// list ([f, g] gives g(f(x))); the operations evaluate every curve at x and fold the values left
// to right with Sum, Difference, Product or Division (a Difference over [f, g, h] gives
// f(x) - g(x) - h(x)). Null entries are skipped.
//
// Ownership: the flag given at construction says whether the aggregate owns its non-null entries
// (1) or borrows them (any other value; their owner keeps them alive while the aggregate
// evaluates them). Copying, cloning and every read that completes make the aggregate own all its
// entries: borrowed entries are then replaced by clones, never taken over.
//
// Threads: Evaluate and GetCount only read and may run on several threads at once, also on the
// audio thread (no allocation). SetCount, SetFunction and DeSerialize change the list and must not
// overlap any other call on the same aggregate; its holder arranges that.

namespace Tovik::Math {

template <class I>
class TNFunctionsAggregate : public virtual I, public virtual Containers::ICount {
public:
    // count null entries; the caller fills them with SetFunction.
    explicit TNFunctionsAggregate(int count = 0, int ownership = 0);
    // A deep copy that owns clones of the other's entries, whatever the other's flag.
    TNFunctionsAggregate(const TNFunctionsAggregate& other);
    TNFunctionsAggregate& operator=(const TNFunctionsAggregate&) = delete;
    ~TNFunctionsAggregate() override;

    int GetCount() const override { return m_functions.GetSize(); }
    // Resizes the list to count entries (a negative count counts as 0): dropped entries are
    // deleted when owned, new ones are null. Returns the resulting count.
    int SetCount(int count) override;
    // Stores function at index as given (not cloned); the flag decides whether it is owned. The
    // entry it replaces is deleted when owned and not the same object. An index outside the list
    // changes nothing.
    void SetFunction(int index, I* function);
    // The entry at index (null for a null entry or an index outside the list), for readers.
    const I* GetFunction(int index) const {
        return index >= 0 && index < m_functions.GetSize() ? m_functions[index] : nullptr;
    }

    // One object "functions": the list with item name "item" (itemCount, then one typed pointer
    // per entry, null entries as null typed pointers).
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Reads the list back, reusing an owned entry whose stored class is its own. A failed read
    // empties the list on a complete stream and keeps it on an incremental one.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

protected:
    using CFunctions =
        Core::TDynamicVector<I*, Core::CExpGrowthStrategy, Core::TEqualOperatorCopier>;

    bool OwnsEntries() const { return m_ownership == 1; }

    CFunctions m_functions;
    int m_ownership;
};

extern template class TNFunctionsAggregate<IFunction>;

// The composition: each entry's output is the next one's input; an empty list gives x.
class CFunctionsComposition : public TNFunctionsAggregate<IFunction> {
public:
    static constexpr const char* ClassGUID = "{C6B18AB7-10C4-46c3-975E-91255060ECA9}";

    explicit CFunctionsComposition(int count = 0, int ownership = 0)
        : TNFunctionsAggregate(count, ownership) {}
    CFunctionsComposition(const CFunctionsComposition&) = default;

    double Evaluate(double x) const override {
        IFunction* const* entry = m_functions.GetData();
        IFunction* const* const end = entry + m_functions.GetSize();
        for (; entry != end; ++entry)
            if (*entry)
                x = (*entry)->Evaluate(x);
        return x;
    }
    IFunction* Clone() const override { return new CFunctionsComposition(*this); }
    const char* GetClassGUID() const override { return ClassGUID; }
};

// The class GUID of TFunctionsOperation<Op>; one specialisation per fold.
template <BinaryLibraryFunction Op>
struct TFunctionsOperationClassGUID;

template <>
struct TFunctionsOperationClassGUID<&FunctionsLibrary::Sum> {
    static constexpr const char* Value = "{B8280134-87FF-44ae-809E-1B645160B214}";
};
template <>
struct TFunctionsOperationClassGUID<&FunctionsLibrary::Difference> {
    static constexpr const char* Value = "{F95377FF-6828-4a2d-8CB9-2A63C47EA65D}";
};
template <>
struct TFunctionsOperationClassGUID<&FunctionsLibrary::Product> {
    static constexpr const char* Value = "{3D5E106B-C306-476c-8817-24E755168A5C}";
};
template <>
struct TFunctionsOperationClassGUID<&FunctionsLibrary::Division> {
    static constexpr const char* Value = "{41B8F3B2-540C-4c85-B874-FFA435C71129}";
};

// The fold: r = entry 0 at x (0 when the list is empty or entry 0 is null), then r = Op(r, entry
// i at x) for every further non-null entry. The library function is called directly.
template <BinaryLibraryFunction Op>
class TFunctionsOperation : public TNFunctionsAggregate<IFunction> {
public:
    static constexpr const char* ClassGUID = TFunctionsOperationClassGUID<Op>::Value;

    explicit TFunctionsOperation(int count = 0, int ownership = 0)
        : TNFunctionsAggregate(count, ownership) {}
    TFunctionsOperation(const TFunctionsOperation&) = default;

    double Evaluate(double x) const override {
        const int count = m_functions.GetSize();
        if (count == 0)
            return 0.0;
        IFunction* const* entries = m_functions.GetData();
        double result = entries[0] ? entries[0]->Evaluate(x) : 0.0;
        for (int i = 1; i < count; ++i)
            if (entries[i])
                result = Op(result, entries[i]->Evaluate(x));
        return result;
    }
    IFunction* Clone() const override { return new TFunctionsOperation(*this); }
    const char* GetClassGUID() const override { return ClassGUID; }
};

extern template class TFunctionsOperation<&FunctionsLibrary::Sum>;
extern template class TFunctionsOperation<&FunctionsLibrary::Difference>;
extern template class TFunctionsOperation<&FunctionsLibrary::Product>;
extern template class TFunctionsOperation<&FunctionsLibrary::Division>;

} // namespace Tovik::Math
