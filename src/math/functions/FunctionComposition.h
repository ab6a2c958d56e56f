#pragma once

#include "core/Ownership.h"
#include "math/functions/Function.h"

// Compositions: a curve applied to the value of a constant or of a surface, as in the formula
// sqrt(a) where a is a constant, or sqrt(x * y) for a surface.
//
// Ownership: each member sits in its own holder with its own flag; a copy or a clone owns clones
// of both members. The shared identity and average functions serve as borrowed defaults and are
// never deleted. No member is ever null: a null given to a constructor, or stored in a read,
// stands for the member's default.
//
// Threads: GetValue and Evaluate only read (two virtual calls, no allocation) and may run on
// several threads at once; DeSerialize must not overlap any other call on the same object.

namespace Tovik::Math {

// GetValue = function(constFunction). Factory-made: owned clones of the identity and of a
// constant 0, so its value is 0.
class CConstantComposition : public virtual IConstant {
public:
    static constexpr const char* ClassGUID = "{83F37E7C-0ABF-4083-9F35-DD6310CC0951}";

    CConstantComposition();
    // Both holders take the flag; a null member stands for its default.
    CConstantComposition(const IFunction* function, const IConstant* constFunction, bool owned);
    CConstantComposition(const CConstantComposition&) = default;
    CConstantComposition& operator=(const CConstantComposition&) = delete;

    double GetValue() const override { return m_function->Evaluate(m_constFunction->GetValue()); }
    IConstant* Clone() const override { return new CConstantComposition(*this); }
    const char* GetClassGUID() const override { return ClassGUID; }
    // "function" and "constFunction" as typed pointers; both are attempted.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // A member that cannot be read is replaced by its default on a complete stream (the shared
    // identity, borrowed; a new constant 0) and kept on an incremental one. True only when both
    // entries were read, on any stream.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // The members, for readers of the tree (never null).
    const IFunction* GetFunction() const { return m_function.Get(); }
    const IConstant* GetConstFunction() const { return m_constFunction.Get(); }

private:
    Core::TOwnershipWithClone<const IFunction> m_function;
    Core::TOwnershipWithClone<const IConstant> m_constFunction;
};

// Evaluate(x, y) = function(binaryFunction(x, y)). Factory-made: the shared identity and average,
// borrowed, so it evaluates to (x + y) / 2.
class CBinaryFunctionComposition : public virtual IBinaryFunction {
public:
    static constexpr const char* ClassGUID = "{D9BEEC6F-C530-46c7-A19C-FF009E5E2C26}";

    CBinaryFunctionComposition();
    // Both holders take the flag; a null member stands for its default.
    CBinaryFunctionComposition(const IFunction* function, const IBinaryFunction* binaryFunction,
                               bool owned);
    CBinaryFunctionComposition(const CBinaryFunctionComposition&) = default;
    CBinaryFunctionComposition& operator=(const CBinaryFunctionComposition&) = delete;

    double Evaluate(double x, double y) const override {
        return m_function->Evaluate(m_binaryFunction->Evaluate(x, y));
    }
    IBinaryFunction* Clone() const override { return new CBinaryFunctionComposition(*this); }
    const char* GetClassGUID() const override { return ClassGUID; }
    // "function" and "binaryFunction" as typed pointers; both are attempted.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // A member that cannot be read is replaced by its shared default on a complete stream and
    // kept on an incremental one; true when both entries were read or the stream is incremental.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // The members, for readers of the tree (never null).
    const IFunction* GetFunction() const { return m_function.Get(); }
    const IBinaryFunction* GetBinaryFunction() const { return m_binaryFunction.Get(); }

private:
    Core::TOwnershipWithClone<const IFunction> m_function;
    Core::TOwnershipWithClone<const IBinaryFunction> m_binaryFunction;
};

} // namespace Tovik::Math
