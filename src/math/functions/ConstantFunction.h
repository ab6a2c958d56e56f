#pragma once

#include "math/functions/Function.h"

namespace Tovik::Math {

// The curve that has one value for every x: the default value of the data model's curves, and
// the bindable parameter of curve formulas. Stored as one double entry "value".
//
// Evaluate may run on any thread while nothing sets or reads the value; SetValue and DeSerialize
// change the object and must not overlap other calls on it (its holder arranges that).
class CConstantFunction : public virtual IFunction {
public:
    static constexpr const char* ClassGUID = "{72E2E475-5248-41cb-BBE2-9E1F1E4BAF30}";

    explicit CConstantFunction(double value = 0.0)
        : m_value(value) {}
    CConstantFunction(const CConstantFunction& other)
        : m_value(other.m_value) {}
    CConstantFunction& operator=(const CConstantFunction&) = delete;

    double Evaluate(double) const override { return m_value; }
    IFunction* Clone() const override;
    const char* GetClassGUID() const override { return ClassGUID; }
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // A missing "value" resets it to 0 and fails on a complete stream, and keeps it on an
    // incremental one.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    double GetValue() const { return m_value; }
    // Parametrized formulas set their named parameters through this.
    void SetValue(double value) { m_value = value; }

private:
    double m_value;
};

// The surface that has one value for every (x, y): the default value of the data model's
// surfaces, and the bindable parameter of surface formulas. Same form and rules as
// CConstantFunction.
class CConstantBinaryFunction : public virtual IBinaryFunction {
public:
    static constexpr const char* ClassGUID = "{D21815E0-885C-4996-B493-90E08E953055}";

    explicit CConstantBinaryFunction(double value = 0.0)
        : m_value(value) {}
    CConstantBinaryFunction(const CConstantBinaryFunction& other)
        : m_value(other.m_value) {}
    CConstantBinaryFunction& operator=(const CConstantBinaryFunction&) = delete;

    double Evaluate(double, double) const override { return m_value; }
    IBinaryFunction* Clone() const override;
    const char* GetClassGUID() const override { return ClassGUID; }
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    double GetValue() const { return m_value; }
    void SetValue(double value) { m_value = value; }

private:
    double m_value;
};

namespace Detail {

// The read shared by the single-number objects: the stored "value" when there is one; otherwise
// 0 with a failure on a complete stream, the current value with success on an incremental one.
bool ReadSingleValue(const Serialization::IReadDataStream& stream, double& value);

} // namespace Detail

} // namespace Tovik::Math
