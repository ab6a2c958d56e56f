#pragma once

namespace Tovik::Math {
class IFunction;
} // namespace Tovik::Math

namespace Tovik::DataModel::Objects {

// Converts a parameter's value to a normalised control position (0 at the low end of the range,
// 1 at the high end) and back, snapping values to what the parameter type holds (see
// QuantizeParamValue). Nothing is clamped: values outside the range give positions outside 0..1
// and the other way round.
//
// Evaluating is read-only, allocates nothing and takes no lock: any thread, the audio thread
// included, may evaluate while nobody changes the mapper.
class IParamPositionMapper {
public:
    virtual double ValueToPosition(double value) const = 0;
    virtual double PositionToValue(double position) const = 0;
    // A new mapper of the same class and state, owned by the caller.
    virtual IParamPositionMapper* Clone() const = 0;

    virtual ~IParamPositionMapper() = default;
};

// Linear mapping over the range; equal bounds map every value to 0 or above (a range of 1) and
// every position to the minimum. The built-in mapper of every parameter description, which keeps
// it at the parameter's type and range through the setters.
class CLinearPositionMapper : public virtual IParamPositionMapper {
public:
    CLinearPositionMapper(int type = 2, double min = 0, double max = 1);

    double ValueToPosition(double value) const override;
    double PositionToValue(double position) const override;
    IParamPositionMapper* Clone() const override;

    void SetType(int type) { m_type = type; }
    void SetMin(double min);
    void SetMax(double max);

private:
    void UpdateRange();

    int m_type;
    double m_min;
    double m_max;
    double m_range;
};

// Geometric mapping for frequency-like parameters: position ln(v / min) / ln(max / min), value
// min^(1 - p) * max^p. The bounds must have one sign; otherwise the results are NaN. With a
// minimum of 0, only the maximum has position 1 and every other value position 0. Immutable.
class CLogPositionMapper : public virtual IParamPositionMapper {
public:
    CLogPositionMapper(int type, double min, double max);

    double ValueToPosition(double value) const override;
    double PositionToValue(double position) const override;
    IParamPositionMapper* Clone() const override;

private:
    int m_type;
    double m_min;
    double m_max;
    double m_factor;
};

// Mapping shaped by two functions over normalised values: positionToValue takes a position and
// gives a normalised value (0..1 over the range), valueToPosition the inverse. The mapper owns
// both (a null function restores the identity). Immutable; Clone clones both functions.
class CFunctionPositionMapper : public virtual IParamPositionMapper {
public:
    CFunctionPositionMapper(int type, double min, double max, Math::IFunction* positionToValue,
                            Math::IFunction* valueToPosition);
    CFunctionPositionMapper(const CFunctionPositionMapper& other);
    CFunctionPositionMapper& operator=(const CFunctionPositionMapper&) = delete;
    ~CFunctionPositionMapper() override;

    double ValueToPosition(double value) const override;
    double PositionToValue(double position) const override;
    IParamPositionMapper* Clone() const override;

    const Math::IFunction& GetPositionToValue() const { return *m_positionToValue; }
    const Math::IFunction& GetValueToPosition() const { return *m_valueToPosition; }

private:
    int m_type;
    double m_min;
    double m_max;
    double m_inverseRange;
    Math::IFunction* m_positionToValue;
    Math::IFunction* m_valueToPosition;
};

} // namespace Tovik::DataModel::Objects
