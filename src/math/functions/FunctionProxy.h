#pragma once

#include "core/Ownership.h"
#include "math/functions/Function.h"

// Proxies: a curve or surface that evaluates whatever function it holds. Parametrized formulas
// use them for the curves and surfaces that the owner binds later by name, through the value
// holder (TOwnership::Set, which deletes the function the holder owned before).
//
// Ownership: the holder has its own flag; a copy or a clone owns a clone of the held function.
// Unbound, a proxy borrows the shared identity (curves) or the shared average (surfaces), which
// are never deleted. A null given to the constructor, or stored in a read, stands for that
// default.
//
// Threads: Evaluate only reads (one virtual call, no allocation); binding, and DeSerialize, must
// not overlap any other call on the same proxy (the owner's lock or thread arranges that).

namespace Tovik::Math {

class CFunctionProxy : public virtual IFunction {
public:
    static constexpr const char* ClassGUID = "{709DCE8B-8C2B-44c4-AF00-EF02D7F53121}";

    explicit CFunctionProxy(const IFunction* function = nullptr, bool owned = false);
    CFunctionProxy(const CFunctionProxy&) = default;
    CFunctionProxy& operator=(const CFunctionProxy&) = delete;

    double Evaluate(double x) const override { return m_value->Evaluate(x); }
    IFunction* Clone() const override { return new CFunctionProxy(*this); }
    const char* GetClassGUID() const override { return ClassGUID; }
    // "value" as a typed pointer.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // A value that cannot be read becomes the shared identity on a complete stream (result
    // false) and stays on an incremental one (result true).
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // The holder of the function, open to the proxy's user for binding; it must never be set to
    // null.
    Core::TOwnershipWithClone<const IFunction>& GetValueHolder() { return m_value; }
    // The function evaluated now (never null).
    const IFunction& GetValue() const { return *m_value.Get(); }

private:
    Core::TOwnershipWithClone<const IFunction> m_value;
};

class CBinaryFunctionProxy : public virtual IBinaryFunction {
public:
    static constexpr const char* ClassGUID = "{3F409A8F-20F5-4531-80DA-99441215C125}";

    explicit CBinaryFunctionProxy(const IBinaryFunction* function = nullptr, bool owned = false);
    CBinaryFunctionProxy(const CBinaryFunctionProxy&) = default;
    CBinaryFunctionProxy& operator=(const CBinaryFunctionProxy&) = delete;

    double Evaluate(double x, double y) const override { return m_value->Evaluate(x, y); }
    IBinaryFunction* Clone() const override { return new CBinaryFunctionProxy(*this); }
    const char* GetClassGUID() const override { return ClassGUID; }
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // As CFunctionProxy, with the shared average as default.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    Core::TOwnershipWithClone<const IBinaryFunction>& GetValueHolder() { return m_value; }
    const IBinaryFunction& GetValue() const { return *m_value.Get(); }

private:
    Core::TOwnershipWithClone<const IBinaryFunction> m_value;
};

} // namespace Tovik::Math
