/*
 * Supplies small taper and display delegates for parameter tests, one mapping real values to
 * normalized ones and back, the other values to text and back. A clone of either is a new object
 * that the caller owns.
 */
#pragma once

#include "aax/Parameter.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Tovik::Testing {

// A linear taper over [minimum, maximum] that rounds to whole numbers when asked.
class CLinearTaper final : public AAX_ITaperDelegate<double> {
public:
    // The maximum must differ from the minimum, because RealToNormalized divides by their
    // difference.
    CLinearTaper(double minimum, double maximum, bool whole = false)
        : m_min(minimum)
        , m_max(maximum)
        , m_whole(whole) {}
    CLinearTaper* Clone() const override { return new CLinearTaper(*this); }
    double Maximum() const override { return m_max; }
    double Minimum() const override { return m_min; }
    double Constrain(double value) const override {
        value = value < m_min ? m_min : (value > m_max ? m_max : value);
        // Rounds after clamping, by adding 0.5 and dropping the fraction: 2.5 becomes 3, 2.4
        // becomes 2.
        return m_whole ? static_cast<double>(static_cast<long long>(value + 0.5)) : value;
    }
    double NormalizedToReal(double normalized) const override {
        return m_min + normalized * (m_max - m_min);
    }
    double RealToNormalized(double real) const override { return (real - m_min) / (m_max - m_min); }

private:
    double m_min, m_max;
    bool m_whole;
};

// "%g" followed by a unit; reads numbers back.
class CNumberDisplay final : public AAX_IDisplayDelegate<double> {
public:
    explicit CNumberDisplay(std::string unit = "")
        : m_unit(std::move(unit)) {}
    CNumberDisplay* Clone() const override { return new CNumberDisplay(*this); }
    bool ValueToText(double value, AAX_CString* text) const override {
        char buffer[64];
        // %g drops trailing zeros, and snprintf cuts a text of more than 63 characters to fit the
        // buffer.
        std::snprintf(buffer, sizeof buffer, "%g%s", value, m_unit.c_str());
        *text = buffer;
        return true;
    }
    bool ValueToText(double value, std::int32_t maxChars, AAX_CString* text) const override {
        ValueToText(value, text);
        text->resize(std::min<std::size_t>(text->size(), static_cast<std::size_t>(maxChars)));
        return true;
    }
    bool TextToValue(const AAX_CString& text, double* value) const override {
        char* end = nullptr;
        *value = std::strtod(text.c_str(), &end);
        // strtod leaves end at the start when it finds no number. Text after a number, such as a
        // unit, is ignored.
        return end != text.c_str();
    }

private:
    std::string m_unit;
};

} // namespace Tovik::Testing
