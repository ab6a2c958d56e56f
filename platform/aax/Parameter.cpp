/*
 * Stores a parameter as one atomic normalized value and derives its real value and text through
 * the cloned taper and display delegates. Real values coming in are constrained first, then
 * normalized, then clamped. The ways of storing differ in whether they set the notification mark,
 * and SetValue alone may ask the automation delegate instead of storing.
 */
#include "aax/Parameter.h"

#include "aax/Controller.h"

#include <cmath>

namespace {

// A host value outside [0, 1] is clamped; a value that is not a number changes nothing.
bool ClampNormalized(double& value) {
    // Tested first because a NaN compares false with both bounds and would pass through the clamp
    // unchanged. Otherwise 1.5 becomes 1.0 and -0.2 becomes 0.0.
    if (std::isnan(value))
        return false;
    value = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
    return true;
}

} // namespace

AAX_CParameter<double>::AAX_CParameter(const char* identifier, const char* name,
                                       double defaultValue, const AAX_ITaperDelegate<double>& taper,
                                       const AAX_IDisplayDelegate<double>& display,
                                       bool automatable)
    : m_identifier(identifier ? identifier : "")
    , m_name(name ? name : "")
    , m_taper(taper.Clone())
    , m_display(display.Clone())
    , m_automatable(automatable) {
    // The default takes the same path as later real values, so one outside the taper's range is
    // constrained. The value is stored without a mark.
    double normalized = m_taper->RealToNormalized(m_taper->Constrain(defaultValue));
    if (!ClampNormalized(normalized))
        normalized = 0.0;
    m_normalizedDefault = normalized;
    m_normalized.store(normalized);
}

AAX_CParameter<double>::~AAX_CParameter() = default;

AAX_CString AAX_CParameter<double>::ShortenedName(std::int32_t length) const {
    if (length < 0)
        length = 0;
    const auto limit = static_cast<std::size_t>(length);
    if (m_name.size() <= limit)
        return m_name;
    // For the name "Frequency" with short names "Frq" and "Freq", a length of 5 picks "Freq",
    // while 2 fits neither and gives "Fr". Among equally long candidates the first added wins, as
    // the comparison is strict.
    const AAX_CString* best = nullptr;
    for (const AAX_CString& candidate : m_shortenedNames) {
        if (candidate.size() <= limit && (!best || candidate.size() > best->size()))
            best = &candidate;
    }
    return best ? *best : m_name.substr(0, limit);
}

void AAX_CParameter<double>::SetNormalizedValue(double normalizedValue) {
    if (!ClampNormalized(normalizedValue))
        return;
    // The value goes in before the mark, so a thread that sees the mark also finds this value or a
    // newer one.
    m_normalized.store(normalizedValue);
    m_marked.store(true);
}

void AAX_CParameter<double>::SetNormalizedValueSilently(double normalizedValue) {
    if (ClampNormalized(normalizedValue))
        m_normalized.store(normalizedValue);
}

bool AAX_CParameter<double>::GetNormalizedValueText(double normalizedValue, std::int32_t maxChars,
                                                    AAX_CString* text) const {
    if (!text)
        return false;
    // Works on the value passed in, not the stored one, so a host can ask for the text of any
    // position without moving the parameter.
    const double value = m_taper->NormalizedToReal(normalizedValue);
    return maxChars > 0 ? m_display->ValueToText(value, maxChars, text)
                        : m_display->ValueToText(value, text);
}

bool AAX_CParameter<double>::GetNormalizedValueFromText(const AAX_CString& text,
                                                        double* normalizedValue) const {
    double value = 0.0;
    // On failure the caller's output is left untouched. A parsed value beyond the range is not
    // refused but constrained below.
    if (!normalizedValue || !m_display->TextToValue(text, &value))
        return false;
    *normalizedValue = m_taper->RealToNormalized(m_taper->Constrain(value));
    return true;
}

void AAX_CParameter<double>::Touch() {
    if (m_automation)
        m_automation->PostTouchRequest(Identifier());
}

void AAX_CParameter<double>::Release() {
    if (m_automation)
        m_automation->PostReleaseRequest(Identifier());
}

double AAX_CParameter<double>::GetValue() const {
    return m_taper->NormalizedToReal(m_normalized.load());
}

void AAX_CParameter<double>::SetValue(double value) {
    double normalized = m_taper->RealToNormalized(m_taper->Constrain(value));
    if (!ClampNormalized(normalized))
        return;
    // With a delegate this method stores nothing itself, so GetValue may still give the old value
    // after it returns. The touch and release frame the request as a complete gesture.
    if (m_automation) {
        Touch();
        m_automation->PostSetValueRequest(Identifier(), normalized);
        Release();
        return;
    }
    m_normalized.store(normalized);
    m_marked.store(true);
}

void AAX_CParameter<double>::InitializeValue(double value) {
    double normalized = m_taper->RealToNormalized(m_taper->Constrain(value));
    // A result that is not a number leaves the previous value in place. The delegate is bypassed
    // even when one is set.
    if (ClampNormalized(normalized))
        m_normalized.store(normalized);
}
