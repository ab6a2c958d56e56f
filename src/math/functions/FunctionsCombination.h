#pragma once

#include "math/functions/Function.h"

// Combinations: two operands of one kind joined by a binary function, as in the formula a + b
// where a and b are both constants, curves or surfaces. func1's value is the first argument of
// the combining function, func2's the second.
//
// Ownership: one flag for the three members. 1 means that the object owns them; any other value
// means that they are borrowed (the shared defaults of a factory-made object, or objects whose
// owner keeps them alive). Copying, cloning and every read that completes make the object own
// private members: borrowed ones are then replaced by clones, never taken over.
//
// Threads: GetValue and Evaluate only read (three virtual calls, no allocation) and may run on
// several threads at once; DeSerialize must not overlap any other call on the same object.

namespace Tovik::Math {

template <class T>
class TNFunctionsCombination : public virtual T {
public:
    // Stores the three members as given; none may be null.
    TNFunctionsCombination(T* func1, T* func2, IBinaryFunction* combineFunction, int ownership);
    TNFunctionsCombination(const TNFunctionsCombination& other);
    TNFunctionsCombination& operator=(const TNFunctionsCombination&) = delete;
    ~TNFunctionsCombination() override;

    // The operand that replaces one that cannot be read from a complete stream; the caller owns
    // it.
    virtual T* CreateDefaultFunction() const = 0;

    // "func1", "func2" and "combineFunction" as typed pointers; every entry is attempted.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Reads the three members, an owned member of the stored class in place. A member that cannot
    // be read is replaced by the default on a complete stream (and the result is false) and kept
    // on an incremental one. A stored null keeps the current member.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // The members, for readers of the tree (never null).
    const T* GetFunc1() const { return m_func1; }
    const T* GetFunc2() const { return m_func2; }
    const IBinaryFunction* GetCombineFunction() const { return m_combineFunction; }

protected:
    T* m_func1;
    T* m_func2;
    IBinaryFunction* m_combineFunction;
    int m_ownership;
};

extern template class TNFunctionsCombination<IConstant>;
extern template class TNFunctionsCombination<IFunction>;
extern template class TNFunctionsCombination<IBinaryFunction>;

// Two constants: GetValue = combine(func1, func2). Factory-made: two borrowed constants 0 and
// the shared average, so its value is 0.
class CConstantsCombination : public TNFunctionsCombination<IConstant> {
public:
    static constexpr const char* ClassGUID = "{5145420A-1DCF-449e-8AC4-0006CF96D0F2}";

    CConstantsCombination();
    CConstantsCombination(IConstant* func1, IConstant* func2, IBinaryFunction* combineFunction,
                          int ownership)
        : TNFunctionsCombination(func1, func2, combineFunction, ownership) {}
    CConstantsCombination(const CConstantsCombination&) = default;

    double GetValue() const override {
        return m_combineFunction->Evaluate(m_func1->GetValue(), m_func2->GetValue());
    }
    IConstant* Clone() const override { return new CConstantsCombination(*this); }
    const char* GetClassGUID() const override { return ClassGUID; }
    // A new constant 0.
    IConstant* CreateDefaultFunction() const override;
};

// Two curves: Evaluate(x) = combine(func1(x), func2(x)). Factory-made: the shared identity twice
// and the shared average, so it evaluates to x.
class CFunctionsCombination : public TNFunctionsCombination<IFunction> {
public:
    static constexpr const char* ClassGUID = "{FA439331-DF20-4e00-8922-1FEEE83F9B39}";

    CFunctionsCombination();
    CFunctionsCombination(IFunction* func1, IFunction* func2, IBinaryFunction* combineFunction,
                          int ownership)
        : TNFunctionsCombination(func1, func2, combineFunction, ownership) {}
    CFunctionsCombination(const CFunctionsCombination&) = default;

    double Evaluate(double x) const override {
        return m_combineFunction->Evaluate(m_func1->Evaluate(x), m_func2->Evaluate(x));
    }
    IFunction* Clone() const override { return new CFunctionsCombination(*this); }
    const char* GetClassGUID() const override { return ClassGUID; }
    // A clone of the shared identity.
    IFunction* CreateDefaultFunction() const override;
};

// Two surfaces: Evaluate(x, y) = combine(func1(x, y), func2(x, y)). Factory-made: the shared
// average three times, so it evaluates to (x + y) / 2.
class CBinaryFunctionsCombination : public TNFunctionsCombination<IBinaryFunction> {
public:
    static constexpr const char* ClassGUID = "{A8FBFEF4-0FFE-41a6-83AC-D8B94B84AABF}";

    CBinaryFunctionsCombination();
    CBinaryFunctionsCombination(IBinaryFunction* func1, IBinaryFunction* func2,
                                IBinaryFunction* combineFunction, int ownership)
        : TNFunctionsCombination(func1, func2, combineFunction, ownership) {}
    CBinaryFunctionsCombination(const CBinaryFunctionsCombination&) = default;

    double Evaluate(double x, double y) const override {
        return m_combineFunction->Evaluate(m_func1->Evaluate(x, y), m_func2->Evaluate(x, y));
    }
    IBinaryFunction* Clone() const override { return new CBinaryFunctionsCombination(*this); }
    const char* GetClassGUID() const override { return ClassGUID; }
    // A clone of the shared average.
    IBinaryFunction* CreateDefaultFunction() const override;
};

} // namespace Tovik::Math
