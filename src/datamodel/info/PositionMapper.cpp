/*
 * Converts between parameter values and control positions with a linear, a logarithmic and a
 * function-shaped curve. Each direction passes the value through QuantizeParamValue: before the
 * curve on the way to a position, after it on the way back. Divisors that depend on the bounds are
 * worked out ahead of evaluation, so they must stay in step with the bounds.
 */
#include "datamodel/info/PositionMapper.h"

#include "datamodel/info/ValueRounding.h"
#include "math/functions/UnaryFunctions.h"

#include <cmath>

namespace Tovik::DataModel::Objects {

namespace {

// Null is replaced by a fresh clone of the shared identity, not the identity itself, because the
// mapper deletes whatever pointer it stores.
Math::IFunction* OrIdentity(Math::IFunction* function) {
    return function ? function : Math::GetIdentityFunction().Clone();
}

} // namespace

CLinearPositionMapper::CLinearPositionMapper(int type, double min, double max)
    : m_type(type)
    , m_min(min)
    , m_max(max) {
    UpdateRange();
}

double CLinearPositionMapper::ValueToPosition(double value) const {
    return (QuantizeParamValue(value, m_min, m_max, m_type) - m_min) / m_range;
}

double CLinearPositionMapper::PositionToValue(double position) const {
    return QuantizeParamValue(m_min + (m_max - m_min) * position, m_min, m_max, m_type);
}

IParamPositionMapper* CLinearPositionMapper::Clone() const {
    return new CLinearPositionMapper(*this);
}

void CLinearPositionMapper::SetMin(double min) {
    m_min = min;
    UpdateRange();
}

void CLinearPositionMapper::SetMax(double max) {
    m_max = max;
    UpdateRange();
}

// Must run after each change of a bound, since ValueToPosition divides by m_range. Equal bounds
// give 1 instead of 0, which avoids a division by zero.
void CLinearPositionMapper::UpdateRange() {
    m_range = m_max != m_min ? m_max - m_min : 1;
}

CLogPositionMapper::CLogPositionMapper(int type, double min, double max)
    : m_type(type)
    , m_min(min)
    , m_max(max)
    , m_factor(min != 0 && min != max ? 1 / std::log(max / min) : 1) {}

double CLogPositionMapper::ValueToPosition(double value) const {
    const double quantized = QuantizeParamValue(value, m_min, m_max, m_type);
    if (m_min == 0)
        return value == m_max ? 1 : 0;
    return std::log(quantized / m_min) * m_factor;
}

double CLogPositionMapper::PositionToValue(double position) const {
    // For bounds 20 and 20000, position 0.5 gives sqrt(20 * 20000), about 632.5, before
    // quantizing. With a minimum of 0, positions from 0 up to but not including 1 give 0, and
    // position 1 gives the maximum because pow(0, 0) is 1.
    const double value = std::pow(m_min, 1 - position) * std::pow(m_max, position);
    return QuantizeParamValue(value, m_min, m_max, m_type);
}

IParamPositionMapper* CLogPositionMapper::Clone() const {
    return new CLogPositionMapper(*this);
}

CFunctionPositionMapper::CFunctionPositionMapper(int type, double min, double max,
                                                 Math::IFunction* positionToValue,
                                                 Math::IFunction* valueToPosition)
    : m_type(type)
    , m_min(min)
    , m_max(max)
    , m_inverseRange(max != min ? 1 / (max - min) : 1)
    , m_positionToValue(OrIdentity(positionToValue))
    , m_valueToPosition(OrIdentity(valueToPosition)) {}

// Both functions are cloned because each mapper deletes its own pair.
CFunctionPositionMapper::CFunctionPositionMapper(const CFunctionPositionMapper& other)
    : IParamPositionMapper()
    , m_type(other.m_type)
    , m_min(other.m_min)
    , m_max(other.m_max)
    , m_inverseRange(other.m_inverseRange)
    , m_positionToValue(other.m_positionToValue->Clone())
    , m_valueToPosition(other.m_valueToPosition->Clone()) {}

CFunctionPositionMapper::~CFunctionPositionMapper() {
    delete m_positionToValue;
    delete m_valueToPosition;
}

double CFunctionPositionMapper::ValueToPosition(double value) const {
    const double quantized = QuantizeParamValue(value, m_min, m_max, m_type);
    return m_valueToPosition->Evaluate((quantized - m_min) * m_inverseRange);
}

double CFunctionPositionMapper::PositionToValue(double position) const {
    // With bounds 10 and 30, a function result of 0.25 gives 15 before quantizing.
    const double value = m_min + (m_max - m_min) * m_positionToValue->Evaluate(position);
    return QuantizeParamValue(value, m_min, m_max, m_type);
}

IParamPositionMapper* CFunctionPositionMapper::Clone() const {
    return new CFunctionPositionMapper(*this);
}

} // namespace Tovik::DataModel::Objects
