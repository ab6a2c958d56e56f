#pragma once

#include "math/functions/Function.h"

namespace Tovik::Math {

// The plain constant: one number. Formulas use it for literal numbers and for the named
// parameters of parametrized formulas (set later through SetValue); the combinations use it as
// their default operand. Stored as one double entry "value".
//
// GetValue may run on any thread while nothing sets or reads the value; SetValue and DeSerialize
// change the object and must not overlap other calls on it (its holder arranges that).
class CConstant : public virtual IConstant {
public:
    static constexpr const char* ClassGUID = "{8794ACBA-1CC8-4ab8-902F-3A2C352E66CE}";

    explicit CConstant(double value = 0.0)
        : m_value(value) {}
    CConstant(const CConstant& other)
        : m_value(other.m_value) {}
    CConstant& operator=(const CConstant&) = delete;

    double GetValue() const override { return m_value; }
    void SetValue(double value) { m_value = value; }

    IConstant* Clone() const override;
    const char* GetClassGUID() const override { return ClassGUID; }
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // A missing "value" resets it to 0 and fails on a complete stream, and keeps it on an
    // incremental one.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    double m_value;
};

// A process-wide constant of value 0, the borrowed operand of factory-made constant
// combinations and If constants. Built on first use (from any thread) and never destroyed, so
// that no user outlives it; callers never delete it or change it, and clone it to own one.
const IConstant& GetZeroConstant();

} // namespace Tovik::Math
