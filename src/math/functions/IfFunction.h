#pragma once

#include "math/functions/Function.h"

// If functions: the value of the formula call if(condition, a, b) for constants, curves and
// surfaces. The condition is evaluated with the same arguments; when its value is neither 0
// (either sign) nor NaN the then-part is evaluated, otherwise the else-part. Only the chosen part
// is evaluated.
//
// Ownership: one flag for the three parts. 1 means that the object owns them; any other value
// means that they are borrowed (the shared defaults of a factory-made object, or objects whose
// owner keeps them alive). Copying, cloning and every read that completes make the object own
// private parts: borrowed ones are then replaced by clones, never taken over.
//
// Threads: evaluation only reads (no allocation) and may run on several threads at once;
// DeSerialize must not overlap any other call on the same object.

namespace Tovik::Math {

namespace Detail {

// True when a condition's value selects the then-part: neither 0 nor NaN.
inline bool IsConditionTrue(double value) {
    return value < 0.0 || value > 0.0;
}

} // namespace Detail

template <class T>
class TIfFunction : public virtual T {
public:
    // Stores the three parts as given (the formula builders pass owned parts); none may be null.
    TIfFunction(T* condition, T* thenPart, T* elsePart, int ownership);
    TIfFunction(const TIfFunction& other);
    TIfFunction& operator=(const TIfFunction&) = delete;
    ~TIfFunction() override;

    // The part that replaces one that cannot be read from a complete stream; the caller owns it.
    virtual T* CreateDefaultFunction() const = 0;

    // "func1" (the condition), "func2" (then) and "func3" (else) as typed pointers; every entry is
    // attempted.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Reads the three parts, an owned part of the stored class in place. A part that cannot be
    // read is replaced by the default on a complete stream (and the result is false) and kept on
    // an incremental one. A stored null keeps the current part.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // The parts, for readers of the tree (never null).
    const T* GetCondition() const { return m_condition; }
    const T* GetThenPart() const { return m_then; }
    const T* GetElsePart() const { return m_else; }

protected:
    T* m_condition;
    T* m_then;
    T* m_else;
    int m_ownership;
};

extern template class TIfFunction<IConstant>;
extern template class TIfFunction<IFunction>;
extern template class TIfFunction<IBinaryFunction>;

// Factory-made: a process-wide constant 0 three times, borrowed; its value is 0.
class CConstantsIf : public TIfFunction<IConstant> {
public:
    static constexpr const char* ClassGUID = "{549EE09F-9F56-4242-88D7-AE4A6F915E8B}";

    CConstantsIf();
    CConstantsIf(IConstant* condition, IConstant* thenPart, IConstant* elsePart, int ownership)
        : TIfFunction(condition, thenPart, elsePart, ownership) {}
    CConstantsIf(const CConstantsIf&) = default;

    double GetValue() const override {
        return Detail::IsConditionTrue(m_condition->GetValue()) ? m_then->GetValue()
                                                                : m_else->GetValue();
    }
    IConstant* Clone() const override { return new CConstantsIf(*this); }
    const char* GetClassGUID() const override { return ClassGUID; }
    // A new constant 0.
    IConstant* CreateDefaultFunction() const override;
};

// Factory-made: the shared identity three times, borrowed; it evaluates to x.
class CFunctionsIf : public TIfFunction<IFunction> {
public:
    static constexpr const char* ClassGUID = "{73BD765D-A0CB-4069-8B58-A08ABA3A88F7}";

    CFunctionsIf();
    CFunctionsIf(IFunction* condition, IFunction* thenPart, IFunction* elsePart, int ownership)
        : TIfFunction(condition, thenPart, elsePart, ownership) {}
    CFunctionsIf(const CFunctionsIf&) = default;

    double Evaluate(double x) const override {
        return Detail::IsConditionTrue(m_condition->Evaluate(x)) ? m_then->Evaluate(x)
                                                                 : m_else->Evaluate(x);
    }
    IFunction* Clone() const override { return new CFunctionsIf(*this); }
    const char* GetClassGUID() const override { return ClassGUID; }
    // A clone of the shared identity.
    IFunction* CreateDefaultFunction() const override;
};

// Factory-made: the shared average three times, borrowed; it evaluates to (x + y) / 2.
class CBinaryFunctionsIf : public TIfFunction<IBinaryFunction> {
public:
    static constexpr const char* ClassGUID = "{3CBEA486-8961-436A-8448-1A70D5E80E37}";

    CBinaryFunctionsIf();
    CBinaryFunctionsIf(IBinaryFunction* condition, IBinaryFunction* thenPart,
                       IBinaryFunction* elsePart, int ownership)
        : TIfFunction(condition, thenPart, elsePart, ownership) {}
    CBinaryFunctionsIf(const CBinaryFunctionsIf&) = default;

    double Evaluate(double x, double y) const override {
        return Detail::IsConditionTrue(m_condition->Evaluate(x, y)) ? m_then->Evaluate(x, y)
                                                                    : m_else->Evaluate(x, y);
    }
    IBinaryFunction* Clone() const override { return new CBinaryFunctionsIf(*this); }
    const char* GetClassGUID() const override { return ClassGUID; }
    // A clone of the shared average.
    IBinaryFunction* CreateDefaultFunction() const override;
};

} // namespace Tovik::Math
